#include "data/Budget.h"
#include "data/Database.h"
#include "data/Ledger.h"
#include "data/OfficeRules.h"
#include "data/RegularityCheck.h"
#include "data/TDm.h"
#include "support/LedgerBuilder.h"
#include "support/TestSupport.h"

#include <QTest>

using namespace LedgerBuilder;
using F = OfficeRules::Finding;

namespace {

// A voucher as the fixture plants it: every field the check reads, clean unless told.
struct Planted
{
    int number = 0;
    double total = 100.0;
    const char *issued = "2026-03-05";
    const char *paidOn = "2026-03-06";
    qint64 supplier = 0;
    QStringList items {QStringLiteral("Toner per stampante laser")};
    bool extras = true;
    const char *mission = "01";
    const char *programme = "02";
    const char *title = "1";
    const char *macroAggregate = "03";
    const char *accountCode = "U.1.03.01.02.001";
    const char *toComplete = "";
    qint64 commitment = 0; // of 2026
    const char *cig = "";
    const char *exemption = "Spesa economale esente (art. 3 L. 136/2010)";
    qint64 kind = 0;
    const char *documented = "S";
    const char *means = "B"; // bank transfer
};

QVariant textOrNull(const char *text)
{
    return *text ? QVariant(QString::fromUtf8(text)) : QVariant();
}

void run(Database &db, const QString &sql, const QVariantList &values)
{
    Statement s = db.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        s.bind(i + 1, values.at(i));
    s.step();
}

// Writes the voucher into the current statement, its items and its extras, the way the voucher
// editor leaves them.
qint64 plant(TDm &dm, const Planted &p)
{
    const qint64 id = addVoucher(dm, p.total, p.supplier);
    Table &t = dm.ttBuoni;
    t.edit();
    t.field("N_Buono").setAsInteger(p.number);
    t.field("Data_B").setAsDate(Date::fromIso(QString::fromLatin1(p.issued)));
    if (*p.paidOn) {
        t.field("Data_pag").setAsDate(Date::fromIso(QString::fromLatin1(p.paidOn)));
        t.field("flag").setAsString("E");
        t.field("Imp_Pag").setAsFloat(p.total);
    }
    t.post();
    for (const QString &product : p.items)
        run(dm.DataBase,
            QStringLiteral(
                "INSERT INTO buoni_items (ID_BUONO, Prodotto, Imp_Tot) VALUES (?1, ?2, 1)"),
            {id, product});
    if (p.extras)
        run(dm.DataBase,
            QStringLiteral(
                "INSERT INTO BUONI_AGGIUNTIVI (ID_BUONO, CAPITOLO, ARTICOLO, ANNO_IMPEGNO,"
                " NUMERO_IMPEGNO, MISSIONE, PROGRAMMA, TITOLO, MACROAGGREGATO, PIANO_CONTI,"
                " DA_COMPLETARE, CIG, ESENZIONE_CIG, ID_TIPO_SPESA, DOCUMENTATA, MEZZO_PAGAMENTO)"
                " VALUES (?1, '1043', NULL, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
                "?14)"),
            {id, p.commitment ? 2026 : 0, p.commitment, textOrNull(p.mission),
             textOrNull(p.programme), textOrNull(p.title), textOrNull(p.macroAggregate),
             textOrNull(p.accountCode), textOrNull(p.toComplete), textOrNull(p.cig),
             textOrNull(p.exemption), p.kind, textOrNull(p.documented), textOrNull(p.means)});
    return id;
}

QString detailOf(const QList<RegularityCheck::Finding> &found, int number, F finding)
{
    for (const RegularityCheck::Finding &f : found)
        if (f.voucherNumber == number && f.finding == finding)
            return f.detail;
    return QStringLiteral("(none)");
}

using Found = QList<QPair<qint64, F>>;

Found pairs(const QList<RegularityCheck::Finding> &found)
{
    Found out;
    for (const RegularityCheck::Finding &f : found)
        out.append({f.voucherNumber, f.finding});
    return out;
}

} // namespace

// The check before certification on a small ledger where each voucher plants one finding:
// exactly those are found, on the right vouchers, with the figures behind them. Where each
// rule's boundary lies is OfficeRules' own concern.
class TestRegularity : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TempAppDir> m_dir;
    RecordingHost m_host;
    qint64 m_year = 0;
    qint64 m_first = 0;
    qint64 m_second = 0;

    void writeLedger(TDm &dm)
    {
        // The year before, with a voucher that would be found on every count: not this year's.
        addYear(dm, 2025);
        addStatement(dm);
        plant(dm, {.number = 1, .issued = "2025-05-05", .extras = false});

        m_year = addYear(dm, 2026);
        const qint64 alfa = addSupplier(dm, QStringLiteral("ALFA SRL"));
        const qint64 beta = addSupplier(dm, QStringLiteral("BETA SNC"));
        run(dm.Registers,
            QStringLiteral("INSERT INTO IMPEGNI (ANNO, NUMERO, CAPITOLO, IMPORTO, DESCRIZIONE)"
                           " VALUES (2026, ?1, '1043', ?2, 'Cancelleria')"),
            {7, 300.0});
        run(dm.Registers,
            QStringLiteral("INSERT INTO IMPEGNI (ANNO, NUMERO, CAPITOLO, IMPORTO, DESCRIZIONE)"
                           " VALUES (2026, ?1, '1043', ?2, 'Cancelleria')"),
            {8, 1000.0});
        run(dm.Registers,
            QStringLiteral("INSERT INTO TIPI_SPESA (ID_TIPO_SPESA, DESCRIZIONE, MASSIMALE,"
                           " MASSIMALE_NON_DOC) VALUES (3, 'Carburante', 100, 50)"),
            {});

        m_first = addStatement(dm);
        // Clean, though one of its items is vague: the other says what was bought.
        plant(dm,
              {.number = 1,
               .total = 80.0,
               .supplier = alfa,
               .items = {QStringLiteral("Varie"), QStringLiteral("Toner")},
               .commitment = 8,
               .kind = 3,
               .means = "C"});
        plant(dm, {.number = 2, .mission = "", .accountCode = ""});
        plant(dm, {.number = 3, .programme = "", .toComplete = "S"});
        // Commitment 7 (300,00) by the vouchers' numbers: 4 takes 200,00, 5 goes beyond it
        // (350,00) and 6 comes after it. In the tables' order (4, 6, then 5 in the second
        // statement) 6 would still fit.
        plant(dm, {.number = 4, .total = 200.0, .commitment = 7});
        plant(dm, {.number = 6, .total = 90.0, .commitment = 7});
        plant(dm, {.number = 7, .total = 60.0, .kind = 3, .documented = "N"});

        m_second = addStatement(dm);
        plant(dm, {.number = 5, .total = 150.0, .commitment = 7});
        plant(
            dm,
            {.number = 8, .total = 5000.0, .paidOn = "2026-04-20", .supplier = alfa, .means = "C"});
        // Paid in cash to the same supplier on the same day, together 5.500,00.
        plant(
            dm,
            {.number = 9, .total = 3000.0, .paidOn = "2026-04-10", .supplier = beta, .means = "C"});
        plant(dm,
              {.number = 10,
               .total = 2500.0,
               .issued = "2026-04-09",
               .paidOn = "2026-04-10",
               .supplier = beta,
               .means = "C"});
        plant(dm, {.number = 11, .exemption = ""});
        plant(
            dm,
            {.number = 12, .items = {QStringLiteral("Varie"), QStringLiteral("materiale vario.")}});
        plant(dm, {.number = 13, .issued = "2025-12-31", .paidOn = "2026-01-02"});
        plant(dm, {.number = 14, .issued = "2026-03-05", .paidOn = "2026-03-01"});
    }

private slots:
    void initTestCase() { pinTestEnvironment(QDate(2026, 6, 1)); }
    void init() { m_dir = std::make_unique<TempAppDir>(); }
    void cleanup() { m_dir.reset(); }

    void eachPlantedFindingIsFound()
    {
        TDm dm(m_dir->path(), m_host);
        writeLedger(dm);
        const QList<RegularityCheck::Finding> found
            = RegularityCheck::checkYear(dm, m_year).findings;
        // By statement, then by voucher number; 1 is clean.
        const Found expected {
            {2, F::CodingMissing},       {3, F::CodingToComplete},   {6, F::CommitmentExceeded},
            {7, F::CeilingExceeded},     {5, F::CommitmentExceeded}, {8, F::CashOverThreshold},
            {9, F::CashSplit},           {10, F::CashSplit},         {11, F::CigMissing},
            {12, F::GenericDescription}, {13, F::DateOutsideYear},   {14, F::PaidBeforeIssued},
        };
        QCOMPARE(pairs(found), expected);

        // What each row says of its voucher, and the figures behind the findings.
        const RegularityCheck::Finding &cash = found.at(5);
        QCOMPARE(cash.statementNumber, 2);
        QCOMPARE(cash.voucherNumber, 8);
        QCOMPARE(cash.supplier, QStringLiteral("ALFA SRL"));
        QCOMPARE(cash.amount, 5000.0);
        QCOMPARE(cash.date, Date::fromIso(QStringLiteral("2026-03-05")));
        QCOMPARE(cash.text(), OfficeRules::findingText(F::CashOverThreshold));
        QCOMPARE(cash.detail, OfficeRules::cashRefusal(Budget::PaymentMeans::Cash, 5000.0, 5000.0));

        Budget::Commitment seven;
        seven.year = 2026;
        seven.number = 7;
        seven.chapter = QStringLiteral("1043");
        seven.amount = 300.0;
        QCOMPARE(detailOf(found, 5, F::CommitmentExceeded),
                 OfficeRules::commitmentWarning(seven, 200.0, 150.0));
        QCOMPARE(detailOf(found, 6, F::CommitmentExceeded),
                 OfficeRules::commitmentWarning(seven, 350.0, 90.0));
        QCOMPARE(detailOf(found, 9, F::CashSplit),
                 OfficeRules::splitCashWarning(3000.0, {2500.0}, 5000.0));
        QCOMPARE(detailOf(found, 2, F::CodingMissing),
                 QStringLiteral("mancano la missione e il piano dei conti"));
        QCOMPARE(detailOf(found, 3, F::CodingToComplete), QStringLiteral("manca il programma"));
        QCOMPARE(detailOf(found, 12, F::GenericDescription),
                 QStringLiteral("«Varie», «materiale vario.»"));
        QCOMPARE(detailOf(found, 14, F::PaidBeforeIssued),
                 QStringLiteral("pagato il 01/03/2026, emesso il 05/03/2026"));
    }

    // A statement's check keeps its own vouchers, measured against the whole year's: 5 goes
    // beyond the commitment that 4, in the first statement, had mostly taken.
    void aStatementIsMeasuredAgainstTheYear()
    {
        TDm dm(m_dir->path(), m_host);
        writeLedger(dm);
        const Found first {{2, F::CodingMissing},
                           {3, F::CodingToComplete},
                           {6, F::CommitmentExceeded},
                           {7, F::CeilingExceeded}};
        QCOMPARE(pairs(RegularityCheck::checkStatement(dm, m_year, m_first).findings), first);
        const QList<RegularityCheck::Finding> second
            = RegularityCheck::checkStatement(dm, m_year, m_second).findings;
        QCOMPARE(second.size(), 8);
        QCOMPARE(pairs(second).first(), qMakePair(qint64(5), F::CommitmentExceeded));
    }

    // A voucher issued before the office coded its vouchers has no extras: nothing coded and
    // no CIG; the words of the settings decide what is vague.
    void aVoucherWithoutExtrasAndTheOfficesWords()
    {
        TDm dm(m_dir->path(), m_host);
        m_year = addYear(dm, 2026);
        addStatement(dm);
        plant(dm, {.number = 1, .extras = false});
        plant(dm, {.number = 2, .items = {QStringLiteral("Spese varie")}});
        plant(dm, {.number = 3, .items = {}});
        const Found before {{1, F::CodingMissing}, {1, F::CigMissing}, {3, F::GenericDescription}};
        const QList<RegularityCheck::Finding> found
            = RegularityCheck::checkYear(dm, m_year).findings;
        QCOMPARE(pairs(found), before);
        QCOMPARE(found.first().detail, QStringLiteral("nessuna codifica"));
        QCOMPARE(found.last().detail, QStringLiteral("il buono non ha voci"));

        Budget::Settings settings;
        settings.genericWords << QStringLiteral("spese varie");
        Ledger(dm).storeSettings(settings);
        const Found after {{1, F::CodingMissing},
                           {1, F::CigMissing},
                           {2, F::GenericDescription},
                           {3, F::GenericDescription}};
        QCOMPARE(pairs(RegularityCheck::checkYear(dm, m_year).findings), after);
    }
};

QTEST_MAIN(TestRegularity)
#include "tst_regularity.moc"
