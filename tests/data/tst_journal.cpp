/*
 * Tests the ledger's journal by driving a Ledger over a TDm in a temporary application folder,
 * then reading GIORNALE and calling Journal::verify on the reopened database. Each test gets a
 * fresh TempAppDir from init(), and cleanup() destroys m_dm before m_dir. Tampering follows a
 * fixed order: reset m_dm so no TDm holds the files, change one table file through raw sqlite3
 * with tamper(), then reopen() and verify. The tests check that the journal records each act, that
 * a failed journal write stores nothing, that direct edits to tables, journal entries or attached
 * documents are reported by kind and text, and that an older folder is sealed when it is opened.
 */
#include "core/Error.h"
#include "data/Attachments.h"
#include "data/Journal.h"
#include "data/Ledger.h"
#include "data/TDm.h"
#include "data/TableDefs.h"
#include "support/LedgerBuilder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <sqlite3.h>

using namespace LedgerBuilder;

// Declaring Finding::Kind as a metatype lets QTest::addColumn and QFETCH carry it in the
// data-driven tamper rows.
Q_DECLARE_METATYPE(Journal::Finding::Kind)

namespace {
// Quantity is 1 and the same amount goes into Imp_Un, Imp_Tot and Imp_Ivato; for example,
// item("CARTA", 20.0) and item("PENNE", 10.0) add up to the 30 set as Totale on voucher 1.
VoucherItem item(const char *product, double amount)
{
    VoucherItem i;
    i.setText(QStringLiteral("Prodotto"), QString::fromLatin1(product));
    i.setInteger(QStringLiteral("Quantita"), 1);
    i.setReal(QStringLiteral("Imp_Un"), amount);
    i.setReal(QStringLiteral("Imp_Tot"), amount);
    i.setReal(QStringLiteral("Imp_Ivato"), amount);
    return i;
}

// What someone with the sqlite3 shell does: opens one table file on its own and changes it.
void tamper(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    // If a check fails here, QCOMPARE and QVERIFY2 return only from this helper, and the failure
    // is recorded against the running test.
    QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases the buffer, and the handle is closed
    // before QVERIFY2, so it is released even when the statement failed.
    const QString message = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(message));
}

// Used as the failure message, so a failed check prints every finding verify produced, one per
// line.
QString findingsText(const Journal::Verification &v)
{
    QStringList lines;
    for (const Journal::Finding &f : v.findings)
        lines << f.text;
    return lines.join(QLatin1Char('\n'));
}
} // namespace

// The journal of the ledger: every act recorded in the act's own transaction, the chain
// verified, and what a hand on the files changes behind the program found and named.
class TestJournal : public QObject
{
    Q_OBJECT
private:
    // Created in init() for each test and destroyed in cleanup() only after m_dm, so the database
    // is closed before its folder goes away.
    std::unique_ptr<TempAppDir> m_dir;
    RecordingHost m_host;
    // Null while a test edits files from outside, so no open connection holds the tables being
    // changed.
    std::unique_ptr<TDm> m_dm;

    QString file(const TableDef &def) const
    {
        // Resolves a table's file name inside the data directory of the current temporary folder.
        return QDir(m_dir->dataDir()).filePath(def.fileName);
    }
    void reopen()
    {
        // The old TDm is destroyed before the new one is built, so the same files are never opened
        // by two data modules at once.
        m_dm.reset();
        m_dm = std::make_unique<TDm>(m_dir->path(), m_host);
    }
    QStringList acts()
    {
        // Ordered by NUMERO, so the first name is the earliest entry; the first test expects this
        // to be the seal act.
        return queryRows(m_dm->DataBase,
                         QStringLiteral("SELECT ATTO FROM GIORNALE ORDER BY NUMERO"));
    }

    // 2017 with a statement: voucher 1 (two items) issued, paid and registered with its
    // mandate, voucher 2 issued and annulled, voucher 3 issued and changed in the next statement.
    void buildYear()
    {
        // Builds the data module that the tests read afterwards; the Ledger below works through
        // it.
        m_dm = std::make_unique<TDm>(m_dir->path(), m_host);
        Ledger ledger(*m_dm);
        FiscalYear year;
        year.setInteger(QStringLiteral("ANNO"), 2017);
        year.setReal(QStringLiteral("ANTICIPAZIONE"), 1000.0);
        year.setReal(QStringLiteral("LIMITE_MAX_SP"), 500.0);
        ledger.openFiscalYear(year);
        const qint64 supplier = addSupplier(*m_dm, QStringLiteral("CARTOLERIA ROSSI"));

        Voucher first = ledger.draftVoucher();
        first.setReal(QStringLiteral("Totale"), 30.0);
        first.setReal(QStringLiteral("Totale1"), 30.0);
        first.setInteger(QStringLiteral("Id_Ditte"), supplier);
        // The returned voucherId is kept so voucher 1 can be located later for its payment and its
        // reimbursement row.
        const qint64 firstId = ledger
                                   .issueVoucher(first, {item("CARTA", 20.0), item("PENNE", 10.0)},
                                                 ledger.placeForNewDocuments(), false)
                                   .voucherId;
        Voucher second = ledger.draftVoucher();
        second.setReal(QStringLiteral("Totale"), 12.0);
        second.setReal(QStringLiteral("Totale1"), 12.0);
        ledger.issueVoucher(second, {item("TONER", 12.0)}, ledger.placeForNewDocuments(), false);
        ledger.annulVoucher(QStringLiteral("doppio"));

        // Stops buildYear here if voucher 1 cannot be located before its payment is recorded.
        QVERIFY(m_dm->ttBuoni.locate("ID_BUONO", firstId));
        Ledger::Payment payment;
        payment.paid = true;
        payment.paidOn = Date::today();
        payment.invoiceNumber = QStringLiteral("F 7");
        ledger.recordPayment(firstId, payment);
        // Reads the current statement row, whose N_Determinazione and Data_Determ are filled in
        // before registerStatement.
        CashStatement act = current<CashStatement>(m_dm->ttRendiconto);
        act.setText(QStringLiteral("N_Determinazione"), QStringLiteral("12"));
        act.setDate(QStringLiteral("Data_Determ"), Date::today());
        ledger.registerStatement(act);
        // Makes the reimbursement row of voucher 1 current, so current<Reimbursement> reads that
        // row and not another.
        QVERIFY(m_dm->ttRimborsi.locate("ID_BUONO", firstId));
        Reimbursement mandate = current<Reimbursement>(m_dm->ttRimborsi);
        mandate.setInteger(QStringLiteral("N_RIMBORSO"), 44);
        mandate.setDate(QStringLiteral("DATA"), Date::today());
        ledger.recordMandate(mandate);

        // The voucher issued after this belongs to statement 2, which the tamper row naming "Buono
        // n. 3 del rendiconto 2" relies on.
        ledger.openNextStatement();
        Voucher third = ledger.draftVoucher();
        third.setReal(QStringLiteral("Totale"), 8.0);
        third.setReal(QStringLiteral("Totale1"), 8.0);
        const qint64 thirdId
            = ledger.issueVoucher(third, {item("BUSTE", 8.0)}, ledger.placeForNewDocuments(), false)
                  .voucherId;
        // currentVoucher reads whatever row ttBuoni points at, so voucher 3 is located first.
        QVERIFY(m_dm->ttBuoni.locate("ID_BUONO", thirdId));
        Voucher changed = ledger.currentVoucher();
        // The tab and newline in Richiedente check that a value with control characters survives
        // the journal; the tabulation tamper row depends on it.
        changed.setText(QStringLiteral("Richiedente"), QStringLiteral("UFFICIO\tTECNICO\n2"));
        ledger.changeVoucher(changed, ledger.itemsOf(thirdId));
    }

    template<typename Record> static Record current(Table &table)
    {
        // Wraps the table's current row in the typed record, which is how buildYear reads rows
        // written by the Ledger.
        return Record(RowRecord::fromCurrent(table.def(), table));
    }

private slots:
    void initTestCase() { pinTestEnvironment(); }
    void init() { m_dir = std::make_unique<TempAppDir>(); }
    void cleanup()
    {
        // m_dm is reset before m_dir so the database closes before the temporary folder is
        // removed.
        m_dm.reset();
        m_dir.reset();
    }

    void everyActRecordedUnderItsNameAndTheYearVerifies()
    {
        buildYear();
        const QStringList names = acts();
        // The seal entry comes before every act, including the opening of the fiscal year.
        QCOMPARE(names.first(), Journal::sealActName());
        for (const char *act :
             {"Apertura dell'esercizio", "Emissione del buono", "Annullamento del buono",
              "Pagamento del buono", "Registrazione del rendiconto", "Mandato di rimborso",
              "Apertura del rendiconto", "Modifica del buono"})
            QVERIFY2(names.contains(QString::fromUtf8(act)), act);
        // A row written by a table object outside any act is recorded too.
        QVERIFY(names.contains(QStringLiteral("Modifica delle tabelle")));

        // Verification runs on a fresh TDm, so it checks what reached the disk rather than what is
        // held in memory.
        reopen();
        const Journal::Verification v = Journal::verify(m_dm->DataBase);
        QVERIFY2(v.intact(), qPrintable(findingsText(v)));
        // The count of verified entries must equal the number of GIORNALE rows, so no entry is
        // skipped.
        QCOMPARE(v.entries, qint64(names.size()));
        QCOMPARE(v.head, Journal::head(m_dm->DataBase));
        QCOMPARE(v.head.size(), 64);
        QVERIFY(v.summary().contains(QStringLiteral("integro")));
    }

    void aChangeThatCannotBeRecordedIsNotStored()
    {
        buildYear();
        const QString head = Journal::head(m_dm->DataBase);
        // The temporary trigger aborts every insert into the journal, which makes recording any
        // act fail.
        m_dm->DataBase.exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON "
                                           "db_giornale.GIORNALE BEGIN SELECT RAISE(ABORT, "
                                           "'disco pieno'); END"));
        Ledger ledger(*m_dm);
        Voucher voucher = ledger.draftVoucher();
        voucher.setReal(QStringLiteral("Totale1"), 5.0);
        QVERIFY_THROWS_EXCEPTION(
            Error, ledger.issueVoucher(voucher, {}, ledger.placeForNewDocuments(), false));
        m_dm->DataBase.exec(QStringLiteral("DROP TRIGGER refuse"));
        // No voucher with Totale1 = 5 was kept, so the voucher insert was undone together with the
        // failed journal write.
        QCOMPARE(queryRows(m_dm->DataBase,
                           QStringLiteral("SELECT count(*) FROM ARCHIVIO_BUONI WHERE Totale1 = 5")),
                 QStringList {QStringLiteral("0")});
        // The head is unchanged, so the failed act left no partial entry in the chain.
        QCOMPARE(Journal::head(m_dm->DataBase), head);
        QVERIFY(Journal::verify(m_dm->DataBase).intact());
    }

    void tamperingFoundAndNamed_data()
    {
        // Each row gives the file to edit, the SQL run on it, the kind of finding expected, and
        // phrases that finding's text must contain.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<Journal::Finding::Kind>("kind");
        QTest::addColumn<QStringList>("named");
        using K = Journal::Finding::Kind;
        const QString vouchers = TableDefs::buoni().fileName;
        // Voucher 1 was issued with Totale1 = 30; setting it to 300 must be reported with both
        // values.
        QTest::newRow("importo cambiato")
            << vouchers
            << QStringLiteral("UPDATE ARCHIVIO_BUONI SET Totale1 = 300 WHERE N_Buono = 1")
            << K::RowChanged
            << QStringList {
                   QStringLiteral("Buono n. 1 del rendiconto 1 dell'esercizio 2017"),
                   QStringLiteral("Totale1 vale 300 nella tabella, 30 secondo il giornale")};
        QTest::newRow("testo con tabulazioni cambiato")
            << vouchers
            << QStringLiteral("UPDATE ARCHIVIO_BUONI SET Richiedente = 'UFFICIO' WHERE N_Buono = 3")
            << K::RowChanged
            << QStringList {QStringLiteral("Buono n. 3 del rendiconto 2"),
                            QStringLiteral("campo Richiedente")};
        QTest::newRow("voce eliminata")
            << TableDefs::buoniItems().fileName
            << QStringLiteral("DELETE FROM buoni_items WHERE Prodotto = 'PENNE'") << K::RowDeleted
            << QStringList {QStringLiteral("Voce \"PENNE\" del buono n. 1 del rendiconto 1")};
        QTest::newRow("ditta aggiunta")
            << TableDefs::ditte().fileName
            << QStringLiteral("INSERT INTO Ditte (RagSoc) VALUES ('FANTASMA SRL')") << K::RowAdded
            << QStringList {QStringLiteral("Ditta \"FANTASMA SRL\""),
                            QStringLiteral("aggiunta fuori dal programma")};
        QTest::newRow("storico eliminato")
            << TableDefs::storico().fileName << QStringLiteral("DELETE FROM Storico")
            << K::RowDeleted
            << QStringList {QStringLiteral("Annullamento del buono n. 2 dell'esercizio 2017")};
        // Removing one entry is reported with its number.
        QTest::newRow("voce del giornale tolta")
            << TableDefs::giornale().fileName
            << QStringLiteral("DELETE FROM GIORNALE WHERE NUMERO = 4") << K::EntryMissing
            << QStringList {QStringLiteral("Manca la voce n. 4 del giornale")};
        // Removing two consecutive entries is reported as a range from 3 to 4, not as two separate
        // findings.
        QTest::newRow("voci del giornale tolte")
            << TableDefs::giornale().fileName
            << QStringLiteral("DELETE FROM GIORNALE WHERE NUMERO IN (3, 4)") << K::EntryMissing
            << QStringList {QStringLiteral("Mancano le voci dalla n. 3 alla n. 4")};
        // Changes the content of the earliest "Emissione del buono" entry without touching its
        // HASH.
        QTest::newRow("voce del giornale alterata")
            << TableDefs::giornale().fileName
            << QStringLiteral("UPDATE GIORNALE SET CONTENUTO = replace(CONTENUTO, 'r30', 'r300') "
                              "WHERE ATTO = 'Emissione del buono' AND NUMERO = (SELECT MIN(NUMERO) "
                              "FROM GIORNALE WHERE ATTO = 'Emissione del buono')")
            << K::EntryAltered
            << QStringList {QStringLiteral("\"Emissione del buono\""),
                            QStringLiteral("è stata alterata")};
        // Every occurrence of HASH's first character on entry 2 becomes 'x'; this is expected as
        // EntryMissing with "non segue la precedente", not as EntryAltered.
        QTest::newRow("voce riscritta con la sua impronta")
            << TableDefs::giornale().fileName
            << QStringLiteral("UPDATE GIORNALE SET HASH = replace(HASH, substr(HASH, 1, 1), 'x') "
                              "WHERE NUMERO = 2")
            << K::EntryMissing << QStringList {QStringLiteral("non segue la precedente")};
    }

    void tamperingFoundAndNamed()
    {
        QFETCH(QString, table);
        QFETCH(QString, sql);
        QFETCH(Journal::Finding::Kind, kind);
        QFETCH(QStringList, named);
        buildYear();
        // The data module is closed before tamper() opens the file on its own.
        m_dm.reset();
        tamper(QDir(m_dir->dataDir()).filePath(table), sql);
        reopen();
        const Journal::Verification v = Journal::verify(m_dm->DataBase);
        QVERIFY(!v.intact());
        // Only the first finding of the expected kind is checked; other findings may also be
        // present.
        const auto found = std::find_if(v.findings.cbegin(), v.findings.cend(),
                                        [&](const Journal::Finding &f) { return f.kind == kind; });
        QVERIFY2(found != v.findings.cend(), qPrintable(findingsText(v)));
        for (const QString &words : named)
            QVERIFY2(found->text.contains(words), qPrintable(findingsText(v)));
        QVERIFY(v.summary().contains(QStringLiteral("differenz")));
    }

    // The documents attached to a voucher are checked with the tables: one changed on the disk
    // is named with its voucher's folder.
    void anAlteredDocumentIsNamed()
    {
        buildYear();
        const QString source = QDir(m_dir->path()).filePath(QStringLiteral("ricevuta.pdf"));
        QFile pdf(source);
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        // A few bytes shaped like a PDF are enough to act as a stored document.
        pdf.write("%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n");
        pdf.close();
        const Attachments::Voucher voucher {m_dir->dataDir(), 2017, 1};
        QString error;
        const QString stored = Attachments::add(voucher, source, &error);
        QVERIFY2(!stored.isEmpty(), qPrintable(error));
        // Verification stays intact right after the attachment is added, so adding a document is
        // not reported as a change.
        QVERIFY(Journal::verify(m_dm->DataBase).intact());

        QFile kept(QDir(Attachments::folderOf(voucher)).filePath(stored));
        // Appending to the stored copy changes the document on disk while no table row changes.
        QVERIFY(kept.open(QIODevice::Append));
        kept.write("% aggiunto\n");
        kept.close();
        const Journal::Verification v = Journal::verify(m_dm->DataBase);
        // Exactly one finding is expected, so the edit is not also reported through a table.
        QCOMPARE(v.findings.size(), 1);
        QCOMPARE(v.findings.first().kind, Journal::Finding::Kind::DocumentAltered);
        QVERIFY2(v.findings.first().text.contains(stored)
                     && v.findings.first().text.contains(QStringLiteral("alterato")),
                 qPrintable(findingsText(v)));
    }

    // A data folder kept before the journal: its tables are sealed at the opening, as they are,
    // and from then on a change behind the program is found in a sealed row too.
    void anExistingFolderIsSealedAtOpening()
    {
        m_dm = std::make_unique<TDm>(m_dir->path(), m_host);
        {
            // The year, the statement and 2500 vouchers are written in one transaction through the
            // data module.
            Transaction transaction(m_dm->DataBase);
            addYear(*m_dm, 2016);
            addStatement(*m_dm);
            for (int i = 0; i < 2500; ++i)
                addVoucher(*m_dm, 10.0 + i);
            transaction.commit();
        }
        m_dm.reset();
        // Deleting the journal file leaves a folder with tables but no journal, like a folder kept
        // from before.
        QVERIFY(QFile::remove(file(TableDefs::giornale())));

        reopen();
        // Reopening must not ask the host anything about empty tables.
        QVERIFY(m_host.emptyTableQuestions.isEmpty());
        const QStringList names = acts();
        QVERIFY(!names.isEmpty());
        // Every entry is the seal act, so opening the folder recorded nothing but the seal.
        QCOMPARE(names.count(Journal::sealActName()), names.size());
        const Journal::Verification sealed = Journal::verify(m_dm->DataBase);
        QVERIFY2(sealed.intact(), qPrintable(findingsText(sealed)));
        // 2502 sealed rows are the 2500 vouchers plus the year and the statement.
        QCOMPARE(sealed.rows, qint64(2502));
        QVERIFY(sealed.began.contains(Journal::sealActName()));

        m_dm.reset();
        // Voucher 1700 lies inside the sealed rows, so this edit tests a row recorded only by the
        // seal.
        tamper(file(TableDefs::buoni()),
               QStringLiteral("UPDATE ARCHIVIO_BUONI SET Data_B = "
                              "'2016-02-30' WHERE N_Buono = 1700"));
        reopen();
        const Journal::Verification v = Journal::verify(m_dm->DataBase);
        // Exactly one finding is expected, and it names voucher 1700 and the Data_B field.
        QCOMPARE(v.findings.size(), 1);
        QVERIFY2(v.findings.first().text.contains(QStringLiteral("Buono n. 1700 del rendiconto 1")),
                 qPrintable(findingsText(v)));
        QVERIFY(v.findings.first().text.contains(QStringLiteral("campo Data_B")));
    }
};

// QTEST_MAIN supplies main() and runs the private slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestJournal)
#include "tst_journal.moc"
