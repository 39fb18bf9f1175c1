#include "core/Error.h"
#include "data/CashSituation.h"
#include "data/Ledger.h"
#include "data/TDm.h"
#include "support/LedgerBuilder.h"
#include "support/TestSupport.h"

#include <QTest>

using namespace LedgerBuilder;

namespace {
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

Voucher withTotal(Voucher v, double total)
{
    v.setReal(QStringLiteral("Totale"), total);
    v.setReal(QStringLiteral("Totale1"), total);
    v.setText(QStringLiteral("Prot_B"), QStringLiteral("P1"));
    return v;
}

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
    std::unique_ptr<TempAppDir> m_dir;
    RecordingHost m_host;
    std::unique_ptr<TDm> m_dm;

    // 2017 with 1.000,00 and an open statement of vouchers of 100 (with two items) and 40.
    void start()
    {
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
        Statement stmt = m_dm->DataBase.prepare(sql);
        return stmt.step() ? stmt.column(0) : QVariant();
    }
    int count(const char *table)
    {
        return value(QStringLiteral("SELECT count(*) FROM %1").arg(QString::fromLatin1(table)))
            .toInt();
    }
    void select(int number) { QVERIFY(m_dm->ttBuoni.locate("N_Buono", number)); }
    // What the program shows after an act equals a whole walk of the files.
    void checkCashSituation()
    {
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
        unnumbered.clear(QStringLiteral("N_Buono"));
        const auto act = [&] {
            return ledger.issueVoucher(unnumbered,
                                       {item("TONER", 40.0, 22.0), item("CAVI", 10.0, 4.0)},
                                       pending, how == "next");
        };
        if (how == "engine") {
            QVERIFY_THROWS_EXCEPTION(Error, act());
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
            QCOMPARE(value("SELECT Registrato || ' ' || Impegni FROM Rendiconto WHERE "
                           "ID_RENDICONTO = 1")
                         .toString(),
                     QStringLiteral("1 150.0"));
            QCOMPARE(count("RIMBORSI"), 3);
            QCOMPARE(m_dm->ttRendiconto.field("N_Rendiconto").asInteger(), 2);
        }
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
        QList<VoucherItem> items = ledger.itemsOf(voucher.id());
        QCOMPARE(items.size(), 2);
        VoucherItem paper = items.at(0);
        paper.setText(QStringLiteral("Prodotto"), QStringLiteral("CARTA A4"));
        if (engineRefuses)
            refuse(*m_dm, "BEFORE UPDATE ON ARCHIVIO_BUONI");
        const auto act = [&] {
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
        QTest::addColumn<QString>("stored"); // flag flag2 Imp_Pag Data_pag, or the refusal
        QTest::addColumn<double>("statementPaid");
        QTest::newRow("paid") << false << false << true << "E - 40.0 2017-03-10" << 40.0;
        QTest::newRow("taken back") << true << false << false << "F - 0.0 -" << 0.0;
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
        payment.paidOn = Date::fromText("10/03/2017");
        payment.invoiceNumber = QStringLiteral("F 7");
        if (paidBefore) {
            payment.paid = true;
            ledger.recordPayment(id, payment);
        }
        if (registered) {
            m_dm->ComputeCashSituation();
            m_dm->RegisterStatement();
        }
        payment.paid = paid;
        try {
            ledger.recordPayment(id, payment);
        } catch (const Error &error) {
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
        refuse(*m_dm, "BEFORE UPDATE OF Pagato ON Rendiconto");
        Ledger::Payment payment;
        payment.paid = true;
        QVERIFY_THROWS_EXCEPTION(
            Error,
            Ledger(*m_dm).recordPayment(m_dm->ttBuoni.field("ID_BUONO").asInteger(), payment));
        QCOMPARE(value("SELECT flag FROM ARCHIVIO_BUONI WHERE ID_BUONO = 2").toString(),
                 QStringLiteral("F"));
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
        m_dm->DataBase.exec(
            QStringLiteral("UPDATE ARCHIVIO_BUONI SET Totale1 = 1 WHERE N_Buono = 2"));
        m_dm->ttBuoni.refresh();
        checkCashSituation();
    }
};

QTEST_GUILESS_MAIN(TestVoucherActs)
#include "tst_voucheracts.moc"
