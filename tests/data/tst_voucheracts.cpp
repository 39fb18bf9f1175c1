/*
 * Tests the voucher operations of the ledger: issue, change, payment and annulment, each done
 * through the ledger without any windows. Small helpers build a voucher with a total and items,
 * put a temporary trigger on the connection so the engine refuses one write, and recompute the
 * cash situation from the stored rows. Each test opens a data module on a new temporary directory
 * and usually seeds it with start(), and with budget() where budget data is needed. After every
 * operation the test checks the raw tables through SQL, checks that no transaction is left open,
 * and checks that the cash situation the module keeps equals a fresh computation. When the budget
 * rules or the engine refuse, the tests expect nothing to be stored.
 */
#include "core/Error.h"
#include "core/Money.h"
#include "data/Budget.h"
#include "data/CashSituation.h"
#include "data/Ledger.h"
#include "data/LedgerTables.h"
#include "data/TDm.h"
#include "support/LedgerBuilder.h"
#include "support/TestSupport.h"

#include <QTest>

using namespace LedgerBuilder;

// Registers the enum with the meta-type system so QTest data columns can carry it.
Q_DECLARE_METATYPE(Budget::PaymentMeans)

namespace {
// Builds one item with quantity 1; the VAT amount and the gross total are derived from the taxable
// amount. For example, taxable 40 at VAT 22 gives 8.8 and 48.8. A key is set only when id is
// positive, so a zero id marks an item to be added.
VoucherItem item(const char *product, double taxable, double vat, qint64 id = 0)
{
    VoucherItem i;
    if (id > 0)
        i.setInteger(QStringLiteral("ID_ITEM"), id);
    i.setText(QStringLiteral("Prodotto"), QString::fromLatin1(product));
    i.setInteger(QStringLiteral("Quantita"), 1);
    i.setReal(QStringLiteral("Imp_Un"), taxable);
    i.setReal(QStringLiteral("Imp_Tot"), taxable);
    i.setReal(QStringLiteral("IVA"), vat);
    i.setReal(QStringLiteral("Imp_Iva"), taxable * vat / 100.0);
    i.setReal(QStringLiteral("Imp_Ivato"), taxable + taxable * vat / 100.0);
    return i;
}

// Sets both total fields to the same amount and gives the voucher the protocol "P1"; the voucher
// is taken by value, so the caller's copy is unchanged.
Voucher withTotal(Voucher v, double total)
{
    v.setReal(QStringLiteral("Totale"), total);
    v.setReal(QStringLiteral("Totale1"), total);
    v.setText(QStringLiteral("Prot_B"), QStringLiteral("P1"));
    return v;
}

// Adds a TEMP trigger named refuse that aborts the given event. It lives only on this connection,
// and because the name is fixed a test can use it once.
void refuse(TDm &dm, const char *event)
{
    dm.DataBase.exec(QStringLiteral("CREATE TEMP TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, "
                                    "'disco pieno'); END")
                         .arg(QString::fromLatin1(event)));
}

// The situation of the current statement as a whole walk of what the files hold gives it.
CashSituation walkOfTheFiles(TDm &dm)
{
    QVector<VoucherAmounts> amounts;
    // Reads the current statement's vouchers ordered by ID_BUONO and feeds their amounts and
    // flags, with the current year's ANTICIPAZIONE, to computeCashSituation. The result is
    // independent of what the module keeps in memory.
    Statement stmt = dm.DataBase.prepare(
        QStringLiteral("SELECT Totale1, Imp_Pag, flag, flag2 FROM ARCHIVIO_BUONI WHERE "
                       "id_rendiconto = %1 ORDER BY ID_BUONO")
            .arg(dm.ttRendiconto.field(QStringLiteral("ID_RENDICONTO")).asInteger()));
    while (stmt.step())
        amounts.append({stmt.column(0).toDouble(), stmt.column(1).toDouble(),
                        stmt.column(2).toString(), stmt.column(3).toString()});
    return computeCashSituation(dm.ttEsercizi.field(QStringLiteral("ANTICIPAZIONE")).asFloat(),
                                amounts);
}
} // namespace

// The acts on vouchers, without windows: what each stores, what it refuses, and that a failure
// of the engine in the middle leaves every table as it was.
class TestVoucherActs : public QObject
{
    Q_OBJECT
private:
    // Each test builds its own data module, through start() or directly; init() only makes the
    // directory.
    std::unique_ptr<TempAppDir> m_dir;
    RecordingHost m_host;
    std::unique_ptr<TDm> m_dm;

    // 2017 with 1.000,00 and an open statement of vouchers of 100 (with two items) and 40.
    void start()
    {
        // Seeds year 2017 and one open statement. Voucher 1 (100,00) gets the two items, because
        // it is current when they are appended; voucher 2 (40,00) follows. Then the cash situation
        // is computed.
        m_dm = std::make_unique<TDm>(m_dir->path(), m_host);
        addYear(*m_dm, 2017, 1000.0, 500.0);
        addStatement(*m_dm);
        addVoucher(*m_dm, 100.0);
        for (const char *product : {"CARTA", "PENNE"}) {
            m_dm->ttBuoni_Items.append();
            m_dm->ttBuoni_Items.field("Prodotto").setAsString(QString::fromLatin1(product));
            m_dm->ttBuoni_Items.post();
        }
        addVoucher(*m_dm, 40.0);
        m_dm->ComputeCashSituation();
    }
    QVariant value(const QString &sql)
    {
        // First column of the first row, or an invalid QVariant when the query returns nothing.
        Statement stmt = m_dm->DataBase.prepare(sql);
        return stmt.step() ? stmt.column(0) : QVariant();
    }
    int count(const char *table)
    {
        return value(QStringLiteral("SELECT count(*) FROM %1").arg(QString::fromLatin1(table)))
            .toInt();
    }
    // Makes the voucher with this number current, failing the test if it is not found.
    void select(int number) { QVERIFY(m_dm->ttBuoni.locate("N_Buono", number)); }
    // What the program shows after an act equals a whole walk of the files.
    void checkCashSituation()
    {
        // The module recomputes first; then every row of mtSitEco and each total must equal the
        // fresh walk, row by row.
        m_dm->ComputeCashSituation();
        const CashSituation expected = walkOfTheFiles(*m_dm);
        QCOMPARE(m_dm->mtSitEco.recordCount(), expected.rows.size());
        for (int row = 0; row < expected.rows.size(); ++row) {
            QCOMPARE(
                m_dm->mtSitEco.rowValue(row, m_dm->mtSitEco.fieldIndex("Disponibilita")).toDouble(),
                expected.rows.at(row).disponibilita);
            QCOMPARE(m_dm->mtSitEco.rowValue(row, m_dm->mtSitEco.fieldIndex("Cassa")).toDouble(),
                     expected.rows.at(row).cassa);
        }
        QCOMPARE(m_dm->cashTotals.Disponibile, expected.totals.Disponibile);
        QCOMPARE(m_dm->cashTotals.PagatoTot, expected.totals.PagatoTot);
        QCOMPARE(m_dm->cashTotals.Giacenza, expected.totals.Giacenza);
        QCOMPARE(m_dm->cashTotals.PagatoDopoApprovazione, expected.totals.PagatoDopoApprovazione);
    }

    // The budget of 2017: chapter 1120 with its whole coding, commitment 15 of 1.000,00 on it,
    // and two kinds of expense, stationery (200,00 documented, 50,00 without a receipt) and
    // one without ceilings.
    Budget::Chapter m_chapter;
    // Keys of the two stored expense kinds, set by budget() and used by the extras tests.
    qint64 m_stationery = 0;
    qint64 m_unbounded = 0;
    void budget()
    {
        // Stores the chapter, the commitment and the two kinds through the ledger. m_chapter keeps
        // the chapter as stored, so coded() can copy its coding.
        Ledger ledger(*m_dm);
        Budget::Chapter chapter;
        chapter.chapter = QStringLiteral("1120");
        chapter.description = QStringLiteral("Cancelleria e stampati");
        chapter.mission = QStringLiteral("01");
        chapter.programme = QStringLiteral("02");
        chapter.title = QStringLiteral("1");
        chapter.macroAggregate = QStringLiteral("03");
        chapter.accountCode = QStringLiteral("U.1.03.01.02.001");
        m_chapter = ledger.storeChapter(chapter);
        Budget::Commitment commitment;
        commitment.year = 2017;
        commitment.number = 15;
        commitment.chapter = QStringLiteral("1120");
        commitment.amount = 1000.0;
        commitment.description = QStringLiteral("Cancelleria degli uffici");
        ledger.storeCommitment(commitment);
        Budget::ExpenseKind stationery;
        stationery.description = QStringLiteral("Cancelleria");
        stationery.ceiling = 200.0;
        stationery.undocumentedCeiling = 50.0;
        m_stationery = ledger.storeExpenseKind(stationery).id;
        Budget::ExpenseKind unbounded;
        unbounded.description = QStringLiteral("Valori bollati");
        m_unbounded = ledger.storeExpenseKind(unbounded).id;
    }
    // Extras coded on chapter 1120 and commitment 15, exempt from the CIG.
    Budget::VoucherExtras coded() const
    {
        Budget::VoucherExtras extras;
        // The coding is copied from the stored chapter, so it matches the account code the extras
        // test expects in PIANO_CONTI.
        extras.takeCoding(m_chapter);
        extras.commitmentYear = 2017;
        extras.commitmentNumber = 15;
        extras.cigExemption = QStringLiteral("Spesa economale, esclusa dalla tracciabilità");
        return extras;
    }
    // Every value of the extras table, to see that an act left it as it was.
    QString extrasTable()
    {
        // Each row becomes its column values joined by '|', with NULL spelled out, so two
        // snapshots compare as plain strings.
        QStringList rows;
        Statement stmt = m_dm->DataBase.prepare(
            QStringLiteral("SELECT * FROM BUONI_AGGIUNTIVI ORDER BY ID_AGGIUNTIVO"));
        while (stmt.step()) {
            QStringList values;
            for (int c = 0; c < stmt.columnCount(); ++c)
                values << (stmt.columnIsNull(c) ? QStringLiteral("NULL") : stmt.columnString(c));
            rows << values.join(QLatin1Char('|'));
        }
        return rows.join(QLatin1Char('\n'));
    }
    qint64 currentId() { return m_dm->ttBuoni.field("ID_BUONO").asInteger(); }

private slots:
    void initTestCase() { pinTestEnvironment(); }
    void init() { m_dir = std::make_unique<TempAppDir>(); }
    void cleanup()
    {
        m_dm.reset();
        m_dir.reset();
    }

    void issuing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("stored") << "stored";
        QTest::newRow("into the next statement") << "next";
        QTest::newRow("engine refuses an item") << "engine";
    }
    void issuing()
    {
        QFETCH(QString, how);
        start();
        Ledger ledger(*m_dm);
        // With vouchers 1 and 2 from start(), the draft proposes number 3, payment code "F" and
        // today's date.
        const Voucher draft = ledger.draftVoucher();
        QCOMPARE(draft.number(), 3);
        QCOMPARE(draft.paymentCode(), QStringLiteral("F"));
        QCOMPARE(draft.date("Data_B"), Date::today());
        // Someone else's voucher takes the drafted number meanwhile: a voucher left without a
        // number takes the next one when it is stored.
        addVoucher(*m_dm, 10.0);
        if (how == "engine")
            refuse(*m_dm, "BEFORE INSERT ON buoni_items");
        const Attachments::Voucher pending = ledger.placeForNewDocuments();
        Voucher unnumbered = withTotal(draft, 61.0);
        // The number is cleared, so the ledger assigns one when it stores the voucher.
        unnumbered.clear(QStringLiteral("N_Buono"));
        const auto act = [&] {
            return ledger.issueVoucher(unnumbered,
                                       {item("TONER", 40.0, 22.0), item("CAVI", 10.0, 4.0)},
                                       pending, how == "next");
        };
        if (how == "engine") {
            QVERIFY_THROWS_EXCEPTION(Error, act());
            // The item insert failed, so neither the voucher nor its items stay: three vouchers
            // and the two items of voucher 1, as before. The next number is still 4.
            QCOMPARE(count("ARCHIVIO_BUONI"), 3);
            QCOMPARE(count("buoni_items"), 2);
            QCOMPARE(m_dm->ttBuoni.recordCount(), 3);
            QCOMPARE(m_dm->NextVoucherNumber(1), 4);
            QVERIFY(!m_dm->DataBase.inTransaction());
            checkCashSituation();
            return;
        }
        const Ledger::VoucherStored stored = act();
        QCOMPARE(value(QStringLiteral("SELECT N_Buono || ' ' || Totale1 || ' ' || id_rendiconto "
                                      "FROM ARCHIVIO_BUONI WHERE ID_BUONO = %1")
                           .arg(stored.voucherId))
                     .toString(),
                 how == "next" ? QStringLiteral("4 61.0 2") : QStringLiteral("4 61.0 1"));
        QCOMPARE(value(QStringLiteral("SELECT group_concat(Prodotto, ',') FROM buoni_items "
                                      "WHERE ID_BUONO = %1")
                           .arg(stored.voucherId))
                     .toString(),
                 QStringLiteral("TONER,CAVI"));
        if (how == "next") {
            // The old statement registered with its three vouchers, not the one that left.
            QCOMPARE(stored.openedStatementNumber, 2);
            // Statement 1 is registered with 100 + 40 + 10 = 150,00; the 61,00 voucher that moved
            // to statement 2 is not counted.
            QCOMPARE(value("SELECT Registrato || ' ' || Impegni FROM Rendiconto WHERE "
                           "ID_RENDICONTO = 1")
                         .toString(),
                     QStringLiteral("1 150.0"));
            QCOMPARE(count("RIMBORSI"), 3);
            // The new statement is left current.
            QCOMPARE(m_dm->ttRendiconto.field("N_Rendiconto").asInteger(), 2);
        }
        // The stored voucher is left current.
        QCOMPARE(m_dm->ttBuoni.field("ID_BUONO").asInteger(), stored.voucherId);
        checkCashSituation();
    }

    // The number the user typed in the editor is the one stored.
    void aTypedNumberIsKept()
    {
        start();
        Ledger ledger(*m_dm);
        Voucher voucher = withTotal(ledger.draftVoucher(), 5.0);
        voucher.setInteger(QStringLiteral("N_Buono"), 40);
        const qint64 id
            = ledger.issueVoucher(voucher, {}, ledger.placeForNewDocuments(), false).voucherId;
        QCOMPARE(
            value(QStringLiteral("SELECT N_Buono FROM ARCHIVIO_BUONI WHERE ID_BUONO = %1").arg(id))
                .toInt(),
            40);
    }

    // Items with a key are changed in place, those without are added, those left out removed;
    // a failure at the voucher's own store leaves the items as they were.
    void changing_data()
    {
        QTest::addColumn<bool>("engineRefuses");
        QTest::newRow("stored") << false;
        QTest::newRow("engine refuses the voucher") << true;
    }
    void changing()
    {
        QFETCH(bool, engineRefuses);
        start();
        select(1);
        Ledger ledger(*m_dm);
        const Voucher voucher = ledger.currentVoucher();
        // Voucher 1's items come back in the order CARTA, PENNE.
        QList<VoucherItem> items = ledger.itemsOf(voucher.id());
        QCOMPARE(items.size(), 2);
        VoucherItem paper = items.at(0);
        paper.setText(QStringLiteral("Prodotto"), QStringLiteral("CARTA A4"));
        if (engineRefuses)
            refuse(*m_dm, "BEFORE UPDATE ON ARCHIVIO_BUONI");
        const auto act = [&] {
            // CARTA keeps its key and is renamed; PENNE is left out; BUSTE has no key. The voucher
            // total becomes 120.
            ledger.changeVoucher(withTotal(voucher, 120.0), {paper, item("BUSTE", 20.0, 0.0)});
        };
        if (engineRefuses) {
            QVERIFY_THROWS_EXCEPTION(Error, act());
            QCOMPARE(value("SELECT group_concat(Prodotto, ',') FROM buoni_items").toString(),
                     QStringLiteral("CARTA,PENNE"));
            QCOMPARE(value("SELECT Totale1 FROM ARCHIVIO_BUONI WHERE N_Buono = 1").toDouble(),
                     100.0);
            QVERIFY(!m_dm->DataBase.inTransaction());
        } else {
            act();
            QCOMPARE(value("SELECT group_concat(ID_ITEM || ':' || Prodotto, ',') FROM buoni_items")
                         .toString(),
                     QStringLiteral("1:CARTA A4,3:BUSTE"));
            QCOMPARE(value("SELECT Totale1 FROM ARCHIVIO_BUONI WHERE N_Buono = 1").toDouble(),
                     120.0);
        }
        checkCashSituation();
    }

    void changingAPaidVoucherIsRefused()
    {
        start();
        select(2);
        Ledger ledger(*m_dm);
        Ledger::Payment paid;
        paid.paid = true;
        paid.paidOn = Date::today();
        // Voucher 2 is paid first; a change to it is then refused, and the voucher count stays at
        // 2.
        ledger.recordPayment(m_dm->ttBuoni.field("ID_BUONO").asInteger(), paid);
        QVERIFY_THROWS_EXCEPTION(Error, ledger.changeVoucher(ledger.currentVoucher(), {}));
        QCOMPARE(count("ARCHIVIO_BUONI"), 2);
    }

    // The payment's codes, amount and date, and the statement's paid total with them.
    void payments_data()
    {
        QTest::addColumn<bool>("paidBefore");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<bool>("paid");
        // The expected result is flag, flag2, Imp_Pag and Data_pag joined by spaces, with '-' for
        // NULL, or else the text of the refusal.
        QTest::addColumn<QString>("stored"); // flag flag2 Imp_Pag Data_pag, or the refusal
        QTest::addColumn<double>("statementPaid");
        // Paying voucher 2 (40,00) sets flag E, stores the date as 2017-03-10 and adds 40 to the
        // statement's paid total.
        QTest::newRow("paid") << false << false << true << "E - 40.0 2017-03-10" << 40.0;
        QTest::newRow("taken back") << true << false << false << "F - 0.0 -" << 0.0;
        // Once the statement is registered, a payment is marked D in flag2 and is not added to the
        // statement's paid total.
        QTest::newRow("paid after registration")
            << false << true << true << "E D 40.0 2017-03-10" << 0.0;
        QTest::newRow("taken back after registration")
            << true << true << false
            << "Impossibile eseguire questa operazione su \nun "
               "Rendiconto già registrato"
            << 40.0;
    }
    void payments()
    {
        QFETCH(bool, paidBefore);
        QFETCH(bool, registered);
        QFETCH(bool, paid);
        QFETCH(QString, stored);
        QFETCH(double, statementPaid);
        start();
        select(2);
        Ledger ledger(*m_dm);
        const qint64 id = m_dm->ttBuoni.field("ID_BUONO").asInteger();
        Ledger::Payment payment;
        // "10/03/2017" is read day first, as the stored 2017-03-10 shows.
        payment.paidOn = Date::fromText("10/03/2017");
        payment.invoiceNumber = QStringLiteral("F 7");
        if (paidBefore) {
            payment.paid = true;
            ledger.recordPayment(id, payment);
        }
        if (registered) {
            m_dm->ComputeCashSituation();
            // The situation is computed before the statement is registered, as these tests always
            // do.
            m_dm->RegisterStatement();
        }
        payment.paid = paid;
        try {
            ledger.recordPayment(id, payment);
        } catch (const Error &error) {
            // The refusal keeps the earlier payment: flag stays E.
            QCOMPARE(error.message(), stored);
            QCOMPARE(value("SELECT flag FROM ARCHIVIO_BUONI WHERE ID_BUONO = 2").toString(),
                     QStringLiteral("E"));
            return;
        }
        QCOMPARE(value("SELECT flag || ' ' || ifnull(flag2, '-') || ' ' || Imp_Pag || ' ' || "
                       "ifnull(Data_pag, '-') FROM ARCHIVIO_BUONI WHERE ID_BUONO = 2")
                     .toString(),
                 stored);
        QCOMPARE(value("SELECT N_fattura FROM ARCHIVIO_BUONI WHERE ID_BUONO = 2").toString(),
                 QStringLiteral("F 7"));
        QCOMPARE(value("SELECT Pagato FROM Rendiconto").toDouble(), statementPaid);
        checkCashSituation();
    }

    void failedPaymentStoresNothing()
    {
        start();
        select(2);
        // The trigger refuses only a change to the statement's Pagato, so the voucher's own update
        // runs first and then must be undone.
        refuse(*m_dm, "BEFORE UPDATE OF Pagato ON Rendiconto");
        Ledger::Payment payment;
        payment.paid = true;
        QVERIFY_THROWS_EXCEPTION(
            Error,
            Ledger(*m_dm).recordPayment(m_dm->ttBuoni.field("ID_BUONO").asInteger(), payment));
        QCOMPARE(value("SELECT flag FROM ARCHIVIO_BUONI WHERE ID_BUONO = 2").toString(),
                 QStringLiteral("F"));
        // Both the file and the table row still show F after the failure.
        QCOMPARE(m_dm->ttBuoni.field("flag").asString(), QStringLiteral("F"));
        QVERIFY(!m_dm->DataBase.inTransaction());
        checkCashSituation();
    }

    // The kept cash situation follows every kind of change of the vouchers' rows, bit for bit
    // as a whole walk: a voucher changed in the middle, one added, one removed, a reload.
    void cashSituationFollowsTheRows()
    {
        start();
        for (int i = 0; i < 20; ++i)
            addVoucher(*m_dm, 0.1 * (i + 1) + 3.33);
        checkCashSituation();
        select(5);
        m_dm->ttBuoni.edit();
        // An edit in the middle: voucher 5 gets a new total and is marked paid.
        m_dm->ttBuoni.field("Totale1").setAsFloat(12.345);
        m_dm->ttBuoni.field("flag").setAsString("E");
        m_dm->ttBuoni.field("Imp_Pag").setAsFloat(12.345);
        m_dm->ttBuoni.post();
        checkCashSituation();
        addVoucher(*m_dm, 7.77);
        checkCashSituation();
        select(3);
        m_dm->ttBuoni.remove();
        checkCashSituation();
        // A change made outside the tables is picked up only by the refresh, which must bring the
        // kept situation back in line.
        m_dm->DataBase.exec(
            QStringLiteral("UPDATE ARCHIVIO_BUONI SET Totale1 = 1 WHERE N_Buono = 2"));
        m_dm->ttBuoni.refresh();
        checkCashSituation();
    }
    // What the editor hands over with a voucher is stored with it, one row per voucher, as the
    // reader gives it back; what the office's rules refuse stores nothing, in a new voucher as
    // in a change.
    void extras_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<double>("total");
        // For a refusal, each listed word must appear in the message.
        QTest::addColumn<QStringList>("refusal"); // what the refusal says; empty: stored
        const QStringList stored;
        QTest::newRow("coded") << "coded" << 120.0 << stored;
        QTest::newRow("coding incomplete") << "uncoded" << 120.0 << QStringList {"codifica"};
        QTest::newRow("codifica da completare") << "to complete" << 120.0 << stored;
        // A CIG of ten characters is accepted; nine characters, or small letters, are refused.
        QTest::newRow("CIG of ten") << "cig Z1A2B3C4D5" << 120.0 << stored;
        QTest::newRow("CIG of nine") << "cig Z1A2B3C4D" << 120.0 << QStringList {"CIG"};
        QTest::newRow("CIG in small letters") << "cig z1a2b3c4d5" << 120.0 << QStringList {"CIG"};
        QTest::newRow("the ceiling exactly") << "stationery" << 200.0 << stored;
        // The message holds both the ceiling, 200,00, and the amount, 200,01, in the local format.
        QTest::newRow("a cent over the ceiling")
            << "stationery" << 200.01 << QStringList {"200,00", "200,01"};
        QTest::newRow("a cent over the undocumented ceiling")
            << "stationery undocumented" << 50.01 << QStringList {"50,00", "50,01"};
        QTest::newRow("the undocumented ceiling exactly")
            << "stationery undocumented" << 50.0 << stored;
        QTest::newRow("a kind without ceilings") << "unbounded" << 9000.0 << stored;
        // The key is 100 past the last stored kind, so no such kind exists.
        QTest::newRow("a kind no longer in the catalogue")
            << "kind gone" << 10.0 << QStringList {"tipo di spesa"};
    }
    void extras()
    {
        QFETCH(QString, what);
        QFETCH(double, total);
        QFETCH(QStringList, refusal);
        start();
        budget();
        Budget::VoucherExtras extras = coded();
        if (what == "uncoded" || what == "to complete") {
            // Both variants drop the coding; only "to complete" marks it as pending, which turns a
            // refusal into an accepted voucher.
            extras = Budget::VoucherExtras();
            extras.codingToComplete = what == "to complete";
        } else if (what.startsWith("cig ")) {
            extras.cig = what.mid(4);
        } else if (what.startsWith("stationery")) {
            extras.expenseKindId = m_stationery;
            extras.documented = !what.endsWith("undocumented");
        } else if (what == "unbounded") {
            extras.expenseKindId = m_unbounded;
        } else if (what == "kind gone") {
            extras.expenseKindId = m_unbounded + 100;
        }
        Ledger ledger(*m_dm);
        const Voucher draft = withTotal(ledger.draftVoucher(), total);
        select(1);
        const Voucher first = withTotal(ledger.currentVoucher(), total);
        const auto issue = [&] {
            return ledger
                .issueVoucher(draft, {}, ledger.placeForNewDocuments(), false, std::nullopt, extras)
                .voucherId;
        };
        const auto change = [&] {
            ledger.changeVoucher(first, ledger.itemsOf(first.id()), std::nullopt, extras);
        };
        // The check alone gives the same answer as the operations that follow.
        QCOMPARE(ledger.voucherRefusal(draft, extras).isEmpty(), refusal.isEmpty());
        if (!refusal.isEmpty()) {
            // Both issuing and changing must be refused with the same message parts.
            for (const auto &act : {std::function<void()>(issue), std::function<void()>(change)}) {
                try {
                    act();
                    QFAIL("stored");
                } catch (const Ledger::Refusal &error) {
                    for (const QString &part : refusal)
                        QVERIFY2(error.message().contains(part), qPrintable(error.message()));
                }
            }
            // Nothing was stored by either attempt: still two vouchers, no extras, and voucher 1
            // still at 100,00.
            QCOMPARE(count("ARCHIVIO_BUONI"), 2);
            QCOMPARE(count("BUONI_AGGIUNTIVI"), 0);
            QCOMPARE(value("SELECT Totale1 FROM ARCHIVIO_BUONI WHERE N_Buono = 1").toDouble(),
                     100.0);
            QVERIFY(!m_dm->DataBase.inTransaction());
            return;
        }
        const qint64 issued = issue();
        select(1);
        change();
        // A second change replaces the row rather than adding one.
        select(1);
        change();
        // One row for the issued voucher and one for voucher 1, even after two changes.
        QCOMPARE(count("BUONI_AGGIUNTIVI"), 2);
        for (const qint64 id : {issued, first.id()}) {
            Budget::VoucherExtras expected = extras;
            // The stored extras read back equal to what was given, apart from the voucher key.
            expected.voucherId = id;
            QCOMPARE(Budget::extrasOf(*m_dm, id), expected);
        }
        // The query joins DA_COMPLETARE and PIANO_CONTI. When coded, "N" precedes the chapter's
        // account code. When to complete, the account code is NULL, so the whole join is NULL and
        // reads as empty.
        QCOMPARE(value(QStringLiteral("SELECT DA_COMPLETARE || PIANO_CONTI FROM BUONI_AGGIUNTIVI "
                                      "WHERE ID_BUONO = %1")
                           .arg(issued))
                     .toString(),
                 what == "to complete" ? QString() : QStringLiteral("NU.1.03.01.02.001"));
        if (what == "to complete")
            QCOMPARE(value("SELECT DA_COMPLETARE FROM BUONI_AGGIUNTIVI LIMIT 1").toString(),
                     QStringLiteral("S"));
        checkCashSituation();
    }

    // A failure of the engine in the middle of an act leaves the extras as they were, and the
    // annulment takes them with the voucher.
    void extrasFollowTheActs_data()
    {
        QTest::addColumn<QString>("act");
        // Each trigger refuses a write that comes after the extras have been written within the
        // same operation.
        QTest::addColumn<QString>("refused"); // the trigger, empty for none
        QTest::newRow("issue, extras refused") << "issue"
                                               << "BEFORE INSERT ON BUONI_AGGIUNTIVI";
        QTest::newRow("issue, statement refused after them") << "issue next"
                                                             << "BEFORE UPDATE ON Rendiconto";
        QTest::newRow("change, voucher refused after them") << "change"
                                                            << "BEFORE UPDATE ON ARCHIVIO_BUONI";
        QTest::newRow("payment, statement's total refused")
            << "payment"
            << "BEFORE UPDATE OF Pagato ON Rendiconto";
        QTest::newRow("annulment") << "annul"
                                   << "";
        QTest::newRow("annulment, history refused") << "annul"
                                                    << "BEFORE INSERT ON Storico";
        QTest::newRow("annulment, voucher refused") << "annul"
                                                    << "BEFORE DELETE ON ARCHIVIO_BUONI";
    }
    void extrasFollowTheActs()
    {
        QFETCH(QString, act);
        QFETCH(QString, refused);
        start();
        budget();
        Ledger ledger(*m_dm);
        select(1);
        const Voucher first = ledger.currentVoucher();
        // Voucher 1 gets coded extras first, so there is a row that a failed operation must leave
        // alone.
        ledger.changeVoucher(first, ledger.itemsOf(first.id()), std::nullopt, coded());
        const QString before = extrasTable();
        QVERIFY(!before.isEmpty());
        if (!refused.isEmpty())
            refuse(*m_dm, qPrintable(refused));
        Budget::VoucherExtras changed = coded();
        changed.cig = QStringLiteral("Z1A2B3C4D5");
        const auto run = [&] {
            if (act.startsWith("issue")) {
                ledger.issueVoucher(withTotal(ledger.draftVoucher(), 10.0), {},
                                    ledger.placeForNewDocuments(), act == "issue next",
                                    std::nullopt, changed);
            } else if (act == "change") {
                select(1);
                ledger.changeVoucher(withTotal(first, 90.0), ledger.itemsOf(first.id()),
                                     std::nullopt, changed);
            } else if (act == "payment") {
                select(1);
                Ledger::Payment payment;
                payment.paid = true;
                payment.paidOn = Date::fromText("10/03/2017");
                payment.means = Budget::PaymentMeans::BankTransfer;
                ledger.recordPayment(first.id(), payment);
            } else {
                select(1);
                ledger.annulVoucher(QStringLiteral("non più necessario"));
            }
        };
        if (refused.isEmpty()) {
            // An annulment that succeeds removes the voucher and its extras together: no extras
            // and one voucher left.
            run();
            QCOMPARE(count("BUONI_AGGIUNTIVI"), 0);
            QCOMPARE(count("ARCHIVIO_BUONI"), 1);
            return;
        }
        QVERIFY_THROWS_EXCEPTION(Error, run());
        // The snapshot of the extras table is unchanged, and both vouchers are still there.
        QCOMPARE(extrasTable(), before);
        QCOMPARE(count("ARCHIVIO_BUONI"), 2);
        QVERIFY(!m_dm->DataBase.inTransaction());
        checkCashSituation();
    }

    // What is left of a commitment counts the other vouchers that took from it, not the one
    // being changed; exactly what is left fits.
    void commitmentWarning_data()
    {
        QTest::addColumn<bool>("changing"); // the voucher of 600,00 itself, or a new one
        QTest::addColumn<double>("total");
        QTest::addColumn<QStringList>("warning");
        QTest::newRow("new, exactly what is left") << false << 400.0 << QStringList();
        QTest::newRow("new, a cent beyond") << false << 400.01 << QStringList {"400,00", "400,01"};
        QTest::newRow("changed, the whole commitment") << true << 1000.0 << QStringList();
        QTest::newRow("changed, a cent beyond")
            << true << 1000.01 << QStringList {"1.000,00", "1.000,01"};
    }
    void commitmentWarning()
    {
        QFETCH(bool, changing);
        QFETCH(double, total);
        QFETCH(QStringList, warning);
        start();
        budget();
        Ledger ledger(*m_dm);
        // A voucher of 600,00 drawn on commitment 15 of 1.000,00.
        const qint64 taker
            = ledger
                  .issueVoucher(withTotal(ledger.draftVoucher(), 600.0), {},
                                ledger.placeForNewDocuments(), false, std::nullopt, coded())
                  .voucherId;
        // 1000 − 600 = 400 is left for any other voucher; if the taker itself is left out, the
        // whole 1.000,00 is left. Commitment 16 is not in the register, so there is no value.
        QCOMPARE(ledger.commitmentLeft(2017, 15, 0).value_or(-1.0), 400.0);
        QCOMPARE(ledger.commitmentLeft(2017, 15, taker).value_or(-1.0), 1000.0);
        QVERIFY(!ledger.commitmentLeft(2017, 16, 0));
        Voucher voucher = withTotal(ledger.draftVoucher(), total);
        if (changing) {
            // Makes the taker current, so currentVoucher() returns it with its own key and it is
            // not counted against itself.
            QVERIFY(LedgerTables::show(m_dm->ttBuoni, taker));
            voucher = withTotal(ledger.currentVoucher(), total);
        }
        const QString text = ledger.commitmentWarning(voucher, coded());
        QCOMPARE(text.isEmpty(), warning.isEmpty());
        for (const QString &part : warning)
            QVERIFY2(text.contains(part), qPrintable(text));
        // A voucher on no commitment, or on one the register does not hold, is not warned.
        Budget::VoucherExtras elsewhere = coded();
        elsewhere.commitmentNumber = 16;
        QVERIFY(ledger.commitmentWarning(voucher, elsewhere).isEmpty());
        elsewhere.commitmentNumber = 0;
        QVERIFY(ledger.commitmentWarning(voucher, elsewhere).isEmpty());
    }

    // Cash of the threshold or more to one payee is refused; the payee of a voucher under
    // split payment receives the amount without the VAT. The means and the pagoPA notice are
    // stored with the payment, and leave with it.
    void paymentMeans_data()
    {
        using M = Budget::PaymentMeans;
        QTest::addColumn<M>("means");
        QTest::addColumn<double>("total");
        // The payee receives the total minus this VAT.
        QTest::addColumn<double>("retainedVat"); // under split payment when above 0
        QTest::addColumn<double>("threshold");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("refusal"); // part of it; empty: stored
        QTest::newRow("cash 4.999,99") << M::Cash << 4999.99 << 0.0 << 5000.0 << ""
                                       << "";
        // Cash equal to the threshold is refused; one cent below it is allowed.
        QTest::newRow("cash 5.000,00") << M::Cash << 5000.0 << 0.0 << 5000.0 << ""
                                       << "5.000,00";
        QTest::newRow("transfer 5.000,00") << M::BankTransfer << 5000.0 << 0.0 << 5000.0 << ""
                                           << "";
        QTest::newRow("prepaid card 7.000,00") << M::PrepaidCard << 7000.0 << 0.0 << 5000.0 << ""
                                               << "";
        QTest::newRow("cash at the office's own threshold")
            << M::Cash << 3000.0 << 0.0 << 3000.0 << ""
            << "3.000,00";
        QTest::newRow("cash a cent below it") << M::Cash << 2999.99 << 0.0 << 3000.0 << ""
                                              << "";
        QTest::newRow("cash, split payment leaves 4.999,99 to the supplier")
            << M::Cash << 6099.99 << 1100.0 << 5000.0 << ""
            << "";
        QTest::newRow("cash, split payment leaves 5.000,00 to the supplier")
            << M::Cash << 6100.0 << 1100.0 << 5000.0 << ""
            << "5.000,00";
        QTest::newRow("pagoPA with its notice")
            << M::PagoPa << 300.0 << 0.0 << 5000.0 << "301000000012345678"
            << "";
        QTest::newRow("pagoPA, a digit short")
            << M::PagoPa << 300.0 << 0.0 << 5000.0 << "30100000001234567"
            << "pagoPA";
        QTest::newRow("pagoPA without notice") << M::PagoPa << 300.0 << 0.0 << 5000.0 << ""
                                               << "pagoPA";
    }
    void paymentMeans()
    {
        QFETCH(Budget::PaymentMeans, means);
        QFETCH(double, total);
        QFETCH(double, retainedVat);
        QFETCH(double, threshold);
        QFETCH(QString, notice);
        QFETCH(QString, refusal);
        m_dm = std::make_unique<TDm>(m_dir->path(), m_host);
        addYear(*m_dm, 2017, 20000.0, 20000.0);
        addStatement(*m_dm);
        Ledger ledger(*m_dm);
        Budget::Settings settings;
        settings.cashThreshold = threshold;
        // The threshold comes from the office's settings, so 3.000,00 can replace 5.000,00.
        ledger.storeSettings(settings);
        Budget::VoucherExtras extras;
        // Coding left to complete, so the budget rules do not refuse the voucher.
        extras.codingToComplete = true;
        extras.splitPayment = retainedVat > 0;
        extras.retainedVat = retainedVat;
        const qint64 id
            = ledger
                  .issueVoucher(withTotal(ledger.draftVoucher(), total), {},
                                ledger.placeForNewDocuments(), false, std::nullopt, extras)
                  .voucherId;
        // The amount for the payee leaves out the retained VAT.
        QCOMPARE(ledger.amountToPayee(), total - retainedVat);
        Ledger::Payment payment;
        payment.paid = true;
        payment.paidOn = Date::fromText("10/03/2017");
        payment.means = means;
        payment.pagoPaNotice = notice;
        QCOMPARE(ledger.paymentRefusal(payment).isEmpty(), refusal.isEmpty());
        if (!refusal.isEmpty()) {
            try {
                ledger.recordPayment(id, payment);
                QFAIL("stored");
            } catch (const Ledger::Refusal &error) {
                QVERIFY2(error.message().contains(refusal), qPrintable(error.message()));
            }
            QCOMPARE(value("SELECT flag FROM ARCHIVIO_BUONI").toString(), QStringLiteral("F"));
            // A refused payment keeps the voucher unpaid and stores no means.
            QCOMPARE(Budget::extrasOf(*m_dm, id).means, Budget::PaymentMeans::Unknown);
            return;
        }
        ledger.recordPayment(id, payment);
        Budget::VoucherExtras stored = Budget::extrasOf(*m_dm, id);
        QCOMPARE(stored.means, means);
        QCOMPARE(stored.pagoPaNotice, notice);
        QCOMPARE(stored.retainedVat, retainedVat);
        // A later payment proposal starts from the stored means.
        QCOMPARE(ledger.proposedPayment().means, means);
        // The voucher's own figures are the ledger's as ever: the whole amount is paid.
        QCOMPARE(value("SELECT Imp_Pag FROM ARCHIVIO_BUONI").toDouble(), total);

        payment.paid = false;
        // Taking the payment back clears the means and the notice; the retained VAT belongs to the
        // voucher and stays.
        ledger.recordPayment(id, payment);
        stored = Budget::extrasOf(*m_dm, id);
        QCOMPARE(stored.means, Budget::PaymentMeans::Unknown);
        QCOMPARE(stored.pagoPaNotice, QString());
        QCOMPARE(stored.retainedVat, retainedVat);
    }

    // Cash payments to one supplier on one day that together reach the threshold are warned
    // about; other days, other means and other suppliers do not count.
    void splitCash_data()
    {
        QTest::addColumn<QString>("other"); // the other voucher's payment
        QTest::addColumn<bool>("warned");
        QTest::newRow("alone") << "none" << false;
        QTest::newRow("same day, cash") << "cash" << true;
        QTest::newRow("day before, cash") << "day before" << false;
        QTest::newRow("same day, transfer") << "transfer" << false;
        QTest::newRow("another supplier") << "another supplier" << false;
    }
    void splitCash()
    {
        QFETCH(QString, other);
        QFETCH(bool, warned);
        m_dm = std::make_unique<TDm>(m_dir->path(), m_host);
        addYear(*m_dm, 2017, 20000.0, 20000.0);
        addStatement(*m_dm);
        const qint64 supplier = addSupplier(*m_dm, QStringLiteral("CARTOLERIA ROSSI"));
        const qint64 another = addSupplier(*m_dm, QStringLiteral("FERRAMENTA VERDI"));
        const qint64 first
            = addVoucher(*m_dm, 2000.0, other == "another supplier" ? another : supplier);
        const qint64 second = addVoucher(*m_dm, 3000.0, supplier);
        Ledger ledger(*m_dm);
        Ledger::Payment payment;
        payment.paid = true;
        payment.paidOn = Date::fromText("10/03/2017");
        payment.means = Budget::PaymentMeans::Cash;
        if (other != "none") {
            Ledger::Payment earlier = payment;
            if (other == "day before")
                earlier.paidOn = Date::fromText("09/03/2017");
            if (other == "transfer")
                earlier.means = Budget::PaymentMeans::BankTransfer;
            QVERIFY(LedgerTables::show(m_dm->ttBuoni, first));
            // Paid on its own, the first voucher brings no warning.
            QVERIFY(ledger.splitCashWarning(earlier).isEmpty());
            ledger.recordPayment(first, earlier);
        }
        QVERIFY(LedgerTables::show(m_dm->ttBuoni, second));
        // Only same-day cash to the same supplier adds the earlier 2.000,00 to this 3.000,00.
        const QString warning = ledger.splitCashWarning(payment);
        QCOMPARE(!warning.isEmpty(), warned);
        // Another means for this one, or no payment, is never warned.
        payment.means = Budget::PaymentMeans::BankTransfer;
        QVERIFY(ledger.splitCashWarning(payment).isEmpty());
    }

    // An invoice under split payment read in the payment window marks the voucher with its
    // VAT; one without the mark takes it away.
    void splitPaymentFromTheInvoice()
    {
        start();
        select(2);
        Ledger ledger(*m_dm);
        Ledger::InvoicePapers invoice;
        invoice.fileName = QStringLiteral("IT01234567890_00001.xml");
        invoice.content = QByteArrayLiteral("<fattura/>");
        invoice.splitPayment = true;
        // The invoice marks voucher 2 (40,00) under split payment, so the payee gets 40 − 7,21 =
        // 32,79.
        invoice.retainedVat = 7.21;
        Ledger::Payment payment;
        payment.paid = true;
        payment.paidOn = Date::fromText("10/03/2017");
        payment.means = Budget::PaymentMeans::BankTransfer;
        ledger.recordPayment(currentId(), payment, invoice);
        Budget::VoucherExtras extras = Budget::extrasOf(*m_dm, currentId());
        QVERIFY(extras.splitPayment);
        QCOMPARE(extras.retainedVat, 7.21);
        QCOMPARE(ledger.amountToPayee(), 40.0 - 7.21);
        QCOMPARE(
            value("SELECT SCISSIONE || ' ' || IVA_TRATTENUTA FROM BUONI_AGGIUNTIVI").toString(),
            QStringLiteral("S 7.21"));
        invoice.splitPayment = false;
        // The same payment with an invoice without the mark clears the split payment and sets the
        // VAT back to 0.
        ledger.recordPayment(currentId(), payment, invoice);
        extras = Budget::extrasOf(*m_dm, currentId());
        QVERIFY(!extras.splitPayment);
        QCOMPARE(extras.retainedVat, 0.0);
        QCOMPARE(ledger.amountToPayee(), 40.0);
    }
};

// Runs the test class without a GUI application.
QTEST_GUILESS_MAIN(TestVoucherActs)
#include "tst_voucheracts.moc"
