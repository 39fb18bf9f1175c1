#include "core/Money.h"
#include "data/TDm.h"
#include "data/YearGlance.h"
#include "support/LedgerBuilder.h"
#include "support/TestSupport.h"

#include <QTest>

using namespace LedgerBuilder;

namespace {
struct VoucherSpec
{
    double total;
    const char *date; // the commitment date; "" for none
    const char *flag = "F";
    double paid = 0.0;
    const char *flag2 = "";
    const char *flagnull = "";
};

void addDatedVoucher(TDm &dm, const VoucherSpec &v, qint64 supplier = 0)
{
    addVoucher(dm, v.total, supplier);
    Table &t = dm.ttBuoni;
    t.edit();
    t.field("Data_Rendiconto").setAsDate(Date::fromText(QString::fromLatin1(v.date)));
    t.field("flag").setAsString(QString::fromLatin1(v.flag));
    t.field("Imp_Pag").setAsFloat(v.paid);
    t.field("flag2").setAsString(QString::fromLatin1(v.flag2));
    t.field("flagnull").setAsString(QString::fromLatin1(v.flagnull));
    t.post();
}

void setRegistered(TDm &dm, bool registered)
{
    dm.ttRendiconto.edit();
    dm.ttRendiconto.field("Registrato").setAsString(registered ? "1" : "0");
    dm.ttRendiconto.post();
}

// A year of 1000,00 with two statements: the first registered, with a payment made after its
// registration; the second open, with a partial payment, a supply not carried out and a voucher
// without its date.
void writeYear(TDm &dm)
{
    addYear(dm, 2017, 1000.0);
    const qint64 alfa = addSupplier(dm, "ALFA SRL");
    const qint64 beta = addSupplier(dm, "BETA SPA");
    const qint64 gamma = addSupplier(dm, "GAMMA");
    addStatement(dm);
    addDatedVoucher(dm, {100.0, "15/01/2017", "E", 100.0}, alfa);
    addDatedVoucher(dm, {50.10, "20/01/2017", "E", 50.10, "D"}, beta);
    addDatedVoucher(dm, {30.0, "03/02/2017"}, gamma);
    setRegistered(dm, true);
    addStatement(dm);
    addDatedVoucher(dm, {200.0, "10/03/2017", "E", 150.0}, alfa);
    addDatedVoucher(dm, {80.0, "12/03/2017", "F", 0.0, "", "1"}, gamma);
    addDatedVoucher(dm, {40.0, ""});
}

// The cash situation of every statement of the year, as the statement window computes it on
// the statement it stands on.
QVector<CashTotals> statementTotals(TDm &dm)
{
    QVector<CashTotals> totals;
    for (int row = 0; row < dm.ttRendiconto.recordCount(); ++row) {
        dm.ttRendiconto.moveTo(row);
        dm.ComputeCashSituation();
        totals << dm.cashTotals;
    }
    return totals;
}
} // namespace

// The year at a glance: its figures are those of the cash situation and of the management
// statement of the same ledger, and its suppliers those the year spent most with.
class TestYearGlance : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TempAppDir> m_dir;
    RecordingHost m_host;

private slots:
    void initTestCase() { pinTestEnvironment(); }
    void init() { m_dir = std::make_unique<TempAppDir>(); }
    void cleanup() { m_dir.reset(); }

    void figuresAreThoseOfTheCashSituation()
    {
        TDm dm(m_dir->path(), m_host);
        writeYear(dm);
        dm.ttBuoni.first();
        const qint64 voucher = dm.ttBuoni.field("ID_BUONO").asInteger();

        const YearGlance glance = dm.ComputeYearGlance();
        // Read from the files: the statement and the voucher the user stands on stay.
        QCOMPARE(dm.ttRendiconto.recNo(), 1);
        QCOMPARE(dm.ttBuoni.field("ID_BUONO").asInteger(), voucher);

        const QVector<CashTotals> cash = statementTotals(dm);
        QCOMPARE(glance.anno, 2017);
        QCOMPARE(glance.anticipazione, 1000.0);
        QCOMPARE(glance.impegnato, cash[0].Impegnato + cash[1].Impegnato);
        QCOMPARE(glance.pagato, cash[0].PagatoTot + cash[1].PagatoTot);
        QCOMPARE(glance.pagatoDopoApprovazione,
                 cash[0].PagatoDopoApprovazione + cash[1].PagatoDopoApprovazione);
        QCOMPARE(glance.giacenza, cash[1].Giacenza);
        QCOMPARE(glance.disponibile, cash[1].Disponibile);
        QCOMPARE(glance.openStatement, 2);
        // The same figures as the office reads them.
        QCOMPARE(formatMoney(glance.impegnato), QStringLiteral("500,10"));
        QCOMPARE(formatMoney(glance.pagato), QStringLiteral("250,00"));
        QCOMPARE(formatMoney(glance.pagatoDopoApprovazione), QStringLiteral("50,10"));
        QCOMPARE(formatMoney(glance.giacenza), QStringLiteral("850,00"));
        QCOMPARE(formatMoney(glance.disponibile), QStringLiteral("680,00"));
    }

    // The money held follows the state of the year.
    void cashHeld_data()
    {
        QTest::addColumn<bool>("allRegistered");
        QTest::addColumn<bool>("advanceReturned");
        QTest::addColumn<QString>("giacenza");
        QTest::addColumn<qint64>("openStatement");
        QTest::newRow("a statement open") << false << false << "850,00" << qint64(2);
        // As the last statement's "Totali" page shows it: not yet reimbursed.
        QTest::newRow("every statement registered") << true << false << "850,00" << qint64(0);
        QTest::newRow("the advance given back") << true << true << "0,00" << qint64(0);
    }
    void cashHeld()
    {
        QFETCH(bool, allRegistered);
        QFETCH(bool, advanceReturned);
        QFETCH(QString, giacenza);
        QFETCH(qint64, openStatement);
        TDm dm(m_dir->path(), m_host);
        writeYear(dm);
        if (allRegistered)
            setRegistered(dm, true);
        if (advanceReturned) {
            dm.ttEsercizi.edit();
            dm.ttEsercizi.field("REVERSALE_REST").setAsInteger(7);
            dm.ttEsercizi.post();
        }
        const YearGlance glance = dm.ComputeYearGlance();
        QCOMPARE(formatMoney(glance.giacenza), giacenza);
        QCOMPARE(glance.openStatement, openStatement);
        QCOMPARE(glance.closed, advanceReturned);
    }

    void monthsAreThoseOfTheManagementStatement()
    {
        TDm dm(m_dir->path(), m_host);
        writeYear(dm);
        const YearGlance glance = dm.ComputeYearGlance();
        const ManagementGrid grid = dm.ComputeManagementGrid();
        double committed = 0.0;
        double paid = 0.0;
        for (int m = 0; m < 12; ++m) {
            const MonthVouchers &month = glance.months[m];
            QCOMPARE(month.committed > 0 ? formatMoney(month.committed) : QStringLiteral("-"),
                     grid.cell[m][5]);
            committed += month.committed;
            paid += month.paid;
        }
        QCOMPARE(committed, grid.pagamenti);
        // Payments in the month of their voucher, counted as the cash situation counts them:
        // January's second payment came after the registration, December holds the voucher
        // without a date.
        const QList<double> paidByMonth {100, 0, 150, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        for (int m = 0; m < 12; ++m)
            QCOMPARE(glance.months[m].paid, paidByMonth.at(m));
        QCOMPARE(glance.months[11].committed, 40.0);
        QCOMPARE(paid, glance.pagato);
    }

    // A statement just opened has no voucher yet, but it is the year's last statement and the
    // open one: the one before it is reimbursed within the year.
    void statementWithoutVouchers()
    {
        TDm dm(m_dir->path(), m_host);
        writeYear(dm);
        dm.ttRendiconto.edit();
        dm.ttRendiconto.field("Registrato").setAsString("1");
        dm.ttRendiconto.field("Data_Determ").setAsDate(Date::fromText("20/04/2017"));
        dm.ttRendiconto.post();
        addStatement(dm);

        const YearGlance glance = dm.ComputeYearGlance();
        QCOMPARE(glance.openStatement, 3);
        QCOMPARE(glance.cashStatement, 3);
        QCOMPARE(glance.giacenza, 1000.0);
        QCOMPARE(glance.disponibile, 1000.0);
        QCOMPARE(formatMoney(glance.impegnato), QStringLiteral("500,10"));

        // The second statement's 320,00 come back in April: March's cash of 750,00 grows to
        // 1070,00 in the second quarter.
        const std::array<QuarterRow, 4> quarters = dm.ComputeQuarterFigures();
        QCOMPARE(quarters[0].sommeGiacenti, 750.0);
        QCOMPARE(quarters[1].sommeGiacenti, 1070.0);
        const ManagementGrid grid = dm.ComputeManagementGrid();
        QCOMPARE(grid.cell[3][2], formatMoney(320.0));
        QCOMPARE(grid.riscossioni, 1320.0);
    }

    void withoutAYearNothing()
    {
        TDm dm(m_dir->path(), m_host);
        const YearGlance glance = dm.ComputeYearGlance();
        QVERIFY(!glance.hasYear());
        QVERIFY(glance.topSuppliers.isEmpty());
    }

    // Vouchers as "SUPPLIER=amount"; after the amount "!" for a supply not carried out, "@2016"
    // for a voucher of the year before, "-" for a supplier since gone from the registry.
    void topSuppliers_data()
    {
        QTest::addColumn<QStringList>("vouchers");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("fewer than five, highest first")
            << QStringList {"BETA=20", "ALFA=10", "GAMMA=30", "ALFA=15"}
            << QStringList {"GAMMA=30,00", "ALFA=25,00", "BETA=20,00"};
        QTest::newRow("five of seven")
            << QStringList {"A=1", "B=7", "C=3", "D=6", "E=5", "F=2", "G=4"}
            << QStringList {"B=7,00", "D=6,00", "E=5,00", "G=4,00", "C=3,00"};
        // 0.1 + 0.2 is not 0.3 in binary, but it is to the cent.
        QTest::newRow("equal amounts by name")
            << QStringList {"zeta=0.3", "Beta=0.1", "Beta=0.2", "alfa=0.3", "DELTA=1"}
            << QStringList {"DELTA=1,00", "alfa=0,30", "Beta=0,30", "zeta=0,30"};
        QTest::newRow("a tie for the fifth place")
            << QStringList {"A=9", "B=8", "C=7", "D=6", "Z=5", "Y=5", "X=5"}
            << QStringList {"A=9,00", "B=8,00", "C=7,00", "D=6,00", "X=5,00"};
        QTest::newRow("what does not count")
            << QStringList {"ALFA=50",       "ALFA=100!", "BETA=60",
                            "BETA=500@2016", "GAMMA=70!", "EX=90-"}
            << QStringList {"BETA=60,00", "ALFA=50,00"};
        QTest::newRow("no vouchers") << QStringList {} << QStringList {};
    }
    void topSuppliers()
    {
        QFETCH(QStringList, vouchers);
        QFETCH(QStringList, expected);
        TDm dm(m_dir->path(), m_host);
        const qint64 before = addYear(dm, 2016);
        addStatement(dm);
        const qint64 year = addYear(dm, 2017);
        addStatement(dm);
        QHash<QString, qint64> suppliers;
        QStringList gone;
        for (QString v : vouchers) {
            qint64 statementYear = year;
            if (v.endsWith("@2016")) {
                v.chop(5);
                statementYear = before;
            }
            const bool notMade = v.endsWith('!');
            const bool removed = v.endsWith('-');
            if (notMade || removed)
                v.chop(1);
            const QString name = v.section('=', 0, 0);
            if (!suppliers.contains(name))
                suppliers[name] = addSupplier(dm, name);
            if (removed)
                gone << name;
            dm.ttEsercizi.locate("ID_ESERCIZIO", statementYear);
            dm.ttRendiconto.first();
            addDatedVoucher(dm,
                            {v.section('=', 1).toDouble(), "", "F", 0.0, "", notMade ? "1" : ""},
                            suppliers[name]);
        }
        for (const QString &name : gone) {
            QVERIFY(dm.ttDitte.locate("RagSoc", name));
            dm.ttDitte.remove();
        }
        dm.ttEsercizi.locate("ID_ESERCIZIO", year);
        QStringList top;
        for (const SupplierSpending &s : dm.ComputeYearGlance().topSuppliers)
            top << s.name + '=' + formatMoney(s.amount);
        QCOMPARE(top, expected);
    }
};

QTEST_GUILESS_MAIN(TestYearGlance)
#include "tst_yearglance.moc"
