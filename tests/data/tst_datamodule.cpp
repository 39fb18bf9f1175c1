/*
 * Tests TDm over its folder of SQLite table files. The tests cover how a first start makes every
 * table file and opens seven tables, and how voucher and statement numbers follow each year. They
 * also cover how transactions span files and nest, and how typed column reads match QVariant.
 * Further cases check how a start reacts to damaged, locked, missing, foreign or read-only files
 * and to tables added later. Each test gets a fresh temporary directory. start() rebuilds the TDm
 * with a new RecordingHost, whose recorded errors, messages, questions, repairs and progress are
 * what the tests check. RawFile reaches the files through sqlite3 directly, to write them as
 * another program would and to read what TDm left, usually after m_dm.reset().
 */
#include "data/TDm.h"
#include "data/TableDefs.h"
#include "support/LedgerBuilder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <sqlite3.h>
#include <unistd.h>

using namespace LedgerBuilder;

namespace {
// A connection of its own to one table file, as the sqlite3 shell or another program has.
struct RawFile
{
    // sqlite3_open creates the file when it does not exist, which tableFileFaults uses to write a
    // foreign database in place of a removed one. The busy timeout makes a locked file wait up to
    // 2000 ms instead of failing at once.
    explicit RawFile(const QString &path)
    {
        sqlite3_open(path.toUtf8().constData(), &db);
        sqlite3_busy_timeout(db, 2000);
    }
    ~RawFile() { sqlite3_close(db); }
    // Any failure stops the whole run with qFatal, printing the SQL and the engine's message, so a
    // fixture is never left half made.
    void exec(const QString &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
            qFatal("%s: %s", qPrintable(sql), error);
    }
    // Collects one column of every row as text, in row order; count(*) comes back as "0". A NULL
    // reads as the word "NULL", so expected lists can show nulls, as in
    // upgradeAddsTheCommitmentDateOnce.
    QStringList column(const QString &sql, int column = 0)
    {
        QStringList values;
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto *text = sqlite3_column_text(stmt, column);
            values << (text ? QString::fromUtf8(reinterpret_cast<const char *>(text))
                            : QStringLiteral("NULL"));
        }
        sqlite3_finalize(stmt);
        return values;
    }
    sqlite3 *db = nullptr;
};

QStringList fieldNames(const TableDef &def)
{
    QStringList names;
    for (const FieldDef &f : def.fields)
        names << f.name;
    return names;
}

// Reads the first column of the first row through TDm's own connection, so it shows what TDm sees
// rather than a separate connection; the result is -1 when the query yields no row.
qint64 scalarOf(TDm &dm, const char *sql)
{
    Statement stmt = dm.DataBase.prepare(QString::fromLatin1(sql));
    return stmt.step() ? stmt.column(0).toLongLong() : -1;
}
} // namespace

class TestDataModule : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TempAppDir> m_dir;
    RecordingHost m_host;
    std::unique_ptr<TDm> m_dm;

    // Destroys any earlier module first, so two never work on the directory at once. It then takes
    // a fresh host, so each start's output is checked on its own.
    TDm &start()
    {
        m_dm.reset();
        m_host = RecordingHost();
        m_dm = std::make_unique<TDm>(m_dir->path(), m_host);
        return *m_dm;
    }
    // Names of the active tables, in the order tables() gives them. openingFaults compares this
    // with file names such as "Esercizi.DAT", and order matters there.
    QStringList openTables() const
    {
        QStringList names;
        for (Table *t : m_dm->tables())
            if (t->isActive())
                names << t->tableName();
        return names;
    }

private slots:
    void initTestCase() { pinTestEnvironment(); }
    // Only the directory is made here, because several tests prepare files before their first
    // start().
    void init() { m_dir = std::make_unique<TempAppDir>(); }
    void cleanup()
    {
        m_dm.reset();
        m_dir.reset();
    }

    void newInstallationGetsTheSevenTables()
    {
        // The data folder does not exist before the first start; start() creates it.
        QVERIFY(!QDir(m_dir->dataDir()).exists());
        start();
        QVERIFY(m_host.errors.isEmpty());
        QCOMPARE(openTables().size(), 7);
        // Closes the module so the files can be read raw.
        m_dm.reset();
        // Each file holds its table with the fields in order, readable by any SQLite client.
        for (const TableDef *def : TableDefs::all()) {
            const QString path = m_dir->dataDir() + QLatin1Char('/') + def->fileName;
            QVERIFY2(QFile::exists(path), qPrintable(path));
            RawFile file(path);
            QCOMPARE(file.column(QStringLiteral("PRAGMA table_info(%1)").arg(def->tableName), 1),
                     fieldNames(*def));
            QStringList indexes;
            for (const IndexDef &index : def->indexes)
                indexes << index.name;
            // The indexes must be exactly those defined, in definition order; sqlite_master rowid
            // order follows creation.
            QCOMPARE(file.column(QStringLiteral(
                         "SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY rowid")),
                     indexes);
        }
        // The connection's own file holds no schema objects; every table lives in its own file.
        QCOMPARE(RawFile(m_dir->dataDir() + "/DB_ECONOMO.db")
                     .column("SELECT count(*) FROM sqlite_master"),
                 QStringList({"0"}));
    }

    void tableFilesAreFoundWhateverTheirLetterCase()
    {
        start();
        addSupplier(*m_dm, QStringLiteral("Rossi"));
        m_dm.reset();
        // Changes the case of both the name and the extension. On a case-sensitive file system
        // this leaves only "DITTE.dat".
        QVERIFY(QFile::rename(m_dir->dataDir() + "/Ditte.DAT", m_dir->dataDir() + "/DITTE.dat"));
        start();
        // The record is found under the new case, and the old-case name is not created again.
        QCOMPARE(m_dm->ttDitte.recordCount(), 1);
        QVERIFY(!QFile::exists(m_dir->dataDir() + "/Ditte.DAT"));
    }

    // The next number is one above the highest number in the year among vouchers and annulled
    // ones. Vouchers 1–8 with annulled 9 give 10; vouchers to 12 with annulled 4 and 9 give 13;
    // annulled 1 and 2 alone give 3.
    void voucherNumbering_data()
    {
        QTest::addColumn<int>("vouchers");
        QTest::addColumn<QList<int>>("annulled");
        QTest::addColumn<int>("expected");
        QTest::newRow("first of a year") << 0 << QList<int> {} << 1;
        QTest::newRow("annulled 9 after 1 to 8") << 8 << QList<int> {9} << 10;
        QTest::newRow("vouchers to 12, annulled to 9") << 12 << QList<int> {4, 9} << 13;
        QTest::newRow("only annulled") << 0 << QList<int> {1, 2} << 3;
    }
    void voucherNumbering()
    {
        QFETCH(int, vouchers);
        QFETCH(QList<int>, annulled);
        QFETCH(int, expected);
        TDm &dm = start();
        // Another year with higher numbers must not count.
        const qint64 other = addYear(dm, 2016);
        addStatement(dm);
        for (int i = 0; i < 20; ++i)
            addVoucher(dm);
        addAnnulled(dm, other, 30);

        const qint64 year = addYear(dm, 2017);
        addStatement(dm);
        for (int i = 0; i < vouchers; ++i)
            addVoucher(dm);
        for (int n : annulled)
            addAnnulled(dm, year, n);
        QCOMPARE(dm.NextVoucherNumber(year), expected);
        // addVoucher leaves the new voucher current in ttBuoni, with the number predicted above.
        QCOMPARE(addVoucher(dm) > 0, true);
        QCOMPARE(dm.ttBuoni.field("N_Buono").asInteger(), expected);
        QVERIFY(m_host.waits > 0); // the database-wait pointer was shown
    }

    void vouchersOfOtherStatementsOfTheYearCount()
    {
        TDm &dm = start();
        const qint64 year = addYear(dm, 2017);
        addStatement(dm);
        addVoucher(dm);
        addVoucher(dm);
        // A second statement of the same year: its first voucher is number 3, so numbering runs
        // per year, not per statement.
        addStatement(dm);
        addVoucher(dm);
        QCOMPARE(dm.ttBuoni.field("N_Buono").asInteger(), 3);
        // A voucher whose statement belongs to no statement of the year does not count.
        dm.AssignVoucherToStatement(dm.ttBuoni.field("ID_BUONO").asInteger(), 999);
        QCOMPARE(dm.NextVoucherNumber(year), 3);
    }

    void statementNumbering()
    {
        TDm &dm = start();
        const qint64 y1 = addYear(dm, 2016);
        // A year with no statements starts at 1.
        QCOMPARE(dm.NextStatementNumber(y1), 1);
        addStatement(dm);
        addStatement(dm);
        QCOMPARE(dm.ttRendiconto.field("N_Rendiconto").asInteger(), 2);
        const qint64 y2 = addYear(dm, 2017);
        addStatement(dm);
        // 2017 starts again at 1, while 2016 goes on to 3 after its two statements.
        QCOMPARE(dm.ttRendiconto.field("N_Rendiconto").asInteger(), 1);
        QCOMPARE(dm.NextStatementNumber(y1), 3);
        QCOMPARE(dm.NextStatementNumber(y2), 2);
    }

    void rolledBackAppendLeavesNoGap()
    {
        TDm &dm = start();
        addYear(dm, 2017);
        addStatement(dm);
        addVoucher(dm);
        {
            Transaction transaction(dm.DataBase);
            addVoucher(dm);
            // Inside the transaction the voucher already has number 2.
            QCOMPARE(dm.ttBuoni.field("N_Buono").asInteger(), 2);
            // Leaving the scope without commit() undoes the voucher.
        }
        // After the rollback ttBuoni shows one voucher, and number 2 is given again: numbers
        // follow the stored records, so no gap is left.
        QCOMPARE(dm.ttBuoni.recordCount(), 1);
        addVoucher(dm);
        QCOMPARE(dm.ttBuoni.field("N_Buono").asInteger(), 2);
    }

    void changeAcrossTwoFilesIsAllOrNothing()
    {
        TDm &dm = start();
        addYear(dm, 2017);
        try {
            // The statement goes to Rendiconto.DAT and the voucher to ARCHIVIO_BUONI.DAT. The
            // exception leaves the scope without commit(), so both are undone.
            Transaction transaction(dm.DataBase);
            addStatement(dm);
            addVoucher(dm);
            throw std::runtime_error("interrotto");
        } catch (const std::runtime_error &) {
        }
        QVERIFY(dm.ttRendiconto.isEmpty());
        // Read through a separate connection, so this is what the file holds on disk.
        RawFile buoni(m_dir->dataDir() + "/ARCHIVIO_BUONI.DAT");
        QCOMPARE(buoni.column("SELECT count(*) FROM ARCHIVIO_BUONI"), QStringList({"0"}));
    }

    // A transaction opened inside another joins it: only the outermost commit writes, and a
    // rollback at any level undoes everything, also the outer level's own work.
    void joinedTransactions()
    {
        TDm &dm = start();
        addYear(dm, 2017);
        addStatement(dm);
        // Counts through ttBuoni, the table TDm shows, rather than the file.
        const auto vouchers = [&] { return dm.ttBuoni.recordCount(); };

        {
            Transaction outer(dm.DataBase);
            addVoucher(dm);
            {
                Transaction inner(dm.DataBase);
                addVoucher(dm);
                inner.commit();
            }
            QVERIFY(dm.DataBase.inTransaction()); // the inner commit wrote nothing yet
            outer.commit();
        }
        // Only the outer commit ended the transaction; both vouchers are kept.
        QVERIFY(!dm.DataBase.inTransaction());
        QCOMPARE(vouchers(), 2);

        // An inner level that fails takes the outer work with it, even when the outer level
        // goes on and tries to commit.
        bool commitRefused = false;
        {
            Transaction outer(dm.DataBase);
            addVoucher(dm);
            try {
                // The inner level unwinds without commit. That undoes the outer level's voucher
                // too, and the count drops back to 2.
                Transaction inner(dm.DataBase);
                addVoucher(dm);
                throw std::runtime_error("interrotto");
            } catch (const std::runtime_error &) {
            }
            QCOMPARE(vouchers(), 2); // the tables show the file again
            addVoucher(dm);
            try {
                // The voucher added after the failure cannot save the transaction; the outer
                // commit throws DbError.
                outer.commit();
            } catch (const DbError &) {
                commitRefused = true;
            }
        }
        QVERIFY(commitRefused);
        QVERIFY(!dm.DataBase.inTransaction());
        // Neither the table TDm shows nor a query through its connection has any of the three
        // vouchers.
        QCOMPARE(vouchers(), 2);
        QCOMPARE(scalarOf(dm, "SELECT count(*) FROM ARCHIVIO_BUONI"), 2);

        // A record kept on its own outlives the rollback of the change around it.
        {
            Transaction outer(dm.DataBase);
            addVoucher(dm);
            dm.ttDitte.append();
            dm.ttDitte.field("RagSoc").setAsString("ROSSI SRL");
            // postKept writes the supplier so that it survives when the outer level leaves its
            // scope without commit, while the voucher around it is undone.
            dm.ttDitte.postKept();
        }
        QCOMPARE(vouchers(), 2);
        QCOMPARE(scalarOf(dm, "SELECT count(*) FROM Ditte WHERE RagSoc = 'ROSSI SRL'"), 1);
        QVERIFY(dm.ttDitte.locate("RagSoc", "ROSSI SRL"));
    }

    void defaultsOfNewRecords()
    {
        TDm &dm = start();
        addYear(dm, 2017);
        // A new statement defaults to not registered ("0") and takes the year's next number, 1.
        dm.ttRendiconto.append();
        QCOMPARE(dm.ttRendiconto.field("Registrato").asString(), QStringLiteral("0"));
        QCOMPARE(dm.ttRendiconto.field("N_Rendiconto").asInteger(), 1);
        // Posting first lets the voucher below take this statement's id.
        dm.ttRendiconto.post();

        dm.ttBuoni.append();
        QCOMPARE(dm.ttBuoni.field("N_Buono").asInteger(), 1);
        QCOMPARE(dm.ttBuoni.field("Data_B").asDate().toText(), QStringLiteral("15/03/2017"));
        QCOMPARE(dm.ttBuoni.field("flag").asString(), QStringLiteral("F"));
        QVERIFY(dm.ttBuoni.field("flag2").isNull());
        QVERIFY(dm.ttBuoni.field("flagnull").isNull());
        // A new voucher is linked to the current statement.
        QCOMPARE(dm.ttBuoni.field("id_rendiconto").asInteger(),
                 dm.ttRendiconto.field("ID_RENDICONTO").asInteger());
        dm.ttBuoni.post();
    }

    void assignVoucherToStatement()
    {
        TDm &dm = start();
        addYear(dm, 2017);
        const qint64 s1 = addStatement(dm);
        const qint64 v = addVoucher(dm);
        // The second statement becomes current, and ttBuoni shows only that statement's vouchers,
        // so v is not visible.
        const qint64 s2 = addStatement(dm); // the voucher is not visible from here
        dm.AssignVoucherToStatement(v, s2);
        // The move is seen in ttBuoni only after refresh(); v is unchanged apart from its
        // statement.
        dm.ttBuoni.refresh();
        QCOMPARE(dm.ttBuoni.recordCount(), 1);
        QCOMPARE(dm.ttBuoni.field("ID_BUONO").asInteger(), v); // its key is untouched

        // A voucher that does not exist: nothing changes and nothing is reported.
        dm.AssignVoucherToStatement(v + 100, s1);
        QVERIFY(m_host.errors.isEmpty());
        // Back on s1, no voucher shows: v now belongs to s2 and v + 100 never existed.
        QVERIFY(dm.ttRendiconto.locate("ID_RENDICONTO", s1));
        QVERIFY(dm.ttBuoni.isEmpty());
    }

    void columnProbe()
    {
        TDm &dm = start();
        // Table and column names match whatever their letter case; an unknown table or column
        // gives false and reports no error.
        QVERIFY(dm.ColumnExists("archivio_buoni", "Data_Rendiconto"));
        QVERIFY(dm.ColumnExists("ARCHIVIO_BUONI", "data_b"));
        QVERIFY(!dm.ColumnExists("archivio_buoni", "Data_Fantasma"));
        QVERIFY(!dm.ColumnExists("tabella_fantasma", "x"));
        QVERIFY(m_host.errors.isEmpty());
    }

    // The typed reads give what column() and QVariant give, whatever a file written by another
    // program stores: the engine's own conversions of a text or a double differ from Qt's.
    void typedReadsConvertAsColumnDoes_data()
    {
        // Each value is an SQL literal placed after SELECT. For 2.6 the engine's integer
        // conversion truncates to 2 while QVariant gives 3, and columnInt64 must give 3. For
        // '12abc' the engine reads 12 but QVariant gives 0.
        QTest::addColumn<QString>("value");
        QTest::newRow("null") << "NULL";
        QTest::newRow("integer") << "12";
        QTest::newRow("real") << "12.5";
        QTest::newRow("real rounded up by QVariant") << "2.6";
        QTest::newRow("negative real") << "-2.5";
        QTest::newRow("numeric text") << "'12.5'";
        QTest::newRow("text with a number before") << "'12abc'";
        QTest::newRow("decimal comma") << "'1,5'";
        QTest::newRow("blank text") << "''";
        QTest::newRow("accented text") << "'perché'";
        QTest::newRow("bytes") << "x'3132'";
    }
    void typedReadsConvertAsColumnDoes()
    {
        QFETCH(QString, value);
        TDm &dm = start();
        Statement s = dm.DataBase.prepare(QStringLiteral("SELECT %1").arg(value));
        QVERIFY(s.step());
        const QVariant v = s.column(0);
        QCOMPARE(s.columnIsNull(0), v.isNull());
        QCOMPARE(s.columnDouble(0), v.toDouble());
        QCOMPARE(s.columnInt64(0), v.toLongLong());
        QCOMPARE(s.columnString(0), v.toString());
        // Null-ness must match too: NULL yields a null QString, while '' yields an empty one.
        QCOMPARE(s.columnString(0).isNull(), v.toString().isNull());
        const std::optional<QByteArrayView> utf8 = s.columnUtf8(0);
        // columnUtf8 gives a view only for NULL or text values; for numbers and bytes it returns
        // nothing.
        QCOMPARE(bool(utf8), v.isNull() || v.typeId() == QMetaType::QString);
        if (utf8)
            QCOMPARE(QString::fromUtf8(*utf8), v.toString());
    }

    void upgradeAddsTheCommitmentDateOnce()
    {
        // A data folder of the earlier version: vouchers without Data_Rendiconto.
        QDir().mkpath(m_dir->dataDir());
        {
            RawFile old(m_dir->dataDir() + "/ARCHIVIO_BUONI.DAT");
            QStringList columns;
            // Rebuilds the vouchers table without Data_Rendiconto, keeping the autoincrement key;
            // the other columns carry no declared type.
            for (const FieldDef &f : TableDefs::buoni().fields)
                if (f.name != QLatin1String("Data_Rendiconto"))
                    columns << f.name
                            + (f.type == FieldType::AutoInc ? " INTEGER PRIMARY KEY AUTOINCREMENT"
                                                            : "");
            old.exec(QStringLiteral("CREATE TABLE ARCHIVIO_BUONI (%1)").arg(columns.join(", ")));
            // Three vouchers, the third with a null date.
            old.exec("INSERT INTO ARCHIVIO_BUONI (N_Buono, Data_B) VALUES (1, '2016-02-01'), (2, "
                     "'2016-05-20'), (3, NULL)");
        }
        start();
        QVERIFY2(m_host.errors.isEmpty(), qPrintable(m_host.errors.join('\n')));
        // The first start added the column.
        QVERIFY(m_dm->ttBuoni.fieldIndex("Data_Rendiconto") >= 0);
        m_dm.reset();
        {
            RawFile file(m_dir->dataDir() + "/ARCHIVIO_BUONI.DAT");
            // Each voucher's Data_Rendiconto was filled from its Data_B, and a null stays null.
            QCOMPARE(file.column("SELECT Data_Rendiconto FROM ARCHIVIO_BUONI ORDER BY N_Buono"),
                     QStringList({"2016-02-01", "2016-05-20", "NULL"}));
            // The column was appended last.
            QCOMPARE(file.column("PRAGMA table_info(ARCHIVIO_BUONI)", 1).last(),
                     QStringLiteral("Data_Rendiconto"));
            // The numbering index reaches files of the earlier version too.
            QVERIFY(file.column("SELECT name FROM sqlite_master WHERE type = 'index'")
                        .contains("numero_idx"));
            // Changes one value directly, so a second upgrade copying Data_B again would show
            // below.
            file.exec("UPDATE ARCHIVIO_BUONI SET Data_Rendiconto = '2016-12-31' WHERE N_Buono = 1");
        }
        // The next start finds the column and leaves every record as it is.
        start();
        m_dm.reset();
        RawFile file(m_dir->dataDir() + "/ARCHIVIO_BUONI.DAT");
        QCOMPARE(file.column("SELECT Data_Rendiconto FROM ARCHIVIO_BUONI ORDER BY N_Buono"),
                 QStringList({"2016-12-31", "2016-05-20", "NULL"}));
    }

    void openingFaults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("error"); // the engine's message shown, if any
        QTest::addColumn<bool>("repairFailed"); // the four-line message shown
        QTest::addColumn<QStringList>("open");
        // The seven files in the order they open.
        const QStringList all {"Esercizi.DAT",       "Rendiconto.DAT",  "RIMBORSI.DAT",
                               "ARCHIVIO_BUONI.DAT", "buoni_items.dat", "Ditte.DAT",
                               "Storico.DAT"};
        // Damage is repaired on the spot and the program goes on with every table.
        QTest::newRow("a table file that is not a database") << "garbage"
                                                             << "" << false << all;
        // No repair touches a file another program holds: the message, then the engine's error,
        // and the tables after it stay closed.
        QTest::newRow("a table file locked by another program")
            << "locked"
            << "database is locked" << true << QStringList {"Esercizi.DAT"};
        // The upgrade's probe of the vouchers must not speak before their repair.
        QTest::newRow("a vouchers' file that is not a database") << "garbage-buoni"
                                                                 << "" << false << all;
        QTest::newRow("a data folder that cannot be made")
            << "nofolder"
            << "Impossibile creare la cartella dei dati" << false << QStringList {};
    }
    void openingFaults()
    {
        QFETCH(QString, fault);
        QFETCH(QString, error);
        QFETCH(bool, repairFailed);
        QFETCH(QStringList, open);
        std::unique_ptr<RawFile> holder;
        // A plain file stands where the data folder should be, so the folder cannot be made; the
        // test expects that error and no open tables.
        if (fault == "nofolder") {
            // Where DATI should be there is a file.
            QFile blocker(m_dir->dataDir());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else {
            start();
            addYear(*m_dm, 2017);
            // The first start writes a year so the files hold data.
            m_dm.reset();
            const QString rendiconto = m_dir->dataDir() + "/Rendiconto.DAT";
            if (fault.startsWith("garbage")) {
                QFile file(fault == "garbage" ? rendiconto
                                              : m_dir->dataDir() + "/ARCHIVIO_BUONI.DAT");
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                // 8192 bytes of 'x' in place of the SQLite file.
                file.write(QByteArray(8192, 'x'));
            } else {
                holder = std::make_unique<RawFile>(rendiconto);
                // Takes an exclusive lock and keeps a write pending, so TDm's connection finds the
                // file locked even after waiting.
                holder->exec("BEGIN EXCLUSIVE");
                holder->exec("UPDATE Rendiconto SET Cassa = 0");
            }
        }
        start();
        // One error when the engine's message is expected, none otherwise.
        QCOMPARE(m_host.errors.size(), error.isEmpty() ? 0 : 1);
        if (!error.isEmpty())
            QVERIFY2(m_host.errors.first().contains(error), qPrintable(m_host.errors.first()));
        QCOMPARE(m_host.messages,
                 repairFailed ? QStringList {TDm::repairFailedMessage("Rendiconto.DAT")}
                              : QStringList {});
        // With the lock, only Esercizi.DAT, which opens before Rendiconto.DAT, is open.
        QCOMPARE(openTables(), open);
        // Ends the exclusive transaction before the holder's connection closes.
        if (holder)
            holder->exec("ROLLBACK");
    }

    void tableFileFaults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("acceptEmpty");
        QTest::addColumn<QString>("told"); // what the user reads, as a question or a message
        QTest::addColumn<bool>("dittaOpen");
        QTest::newRow("file deleted, kept closed")
            << "deleted" << false << "manca la tabella \"Ditte.DAT\"" << false;
        QTest::newRow("file deleted, empty accepted")
            << "deleted" << true << "manca la tabella \"Ditte.DAT\"" << true;
        QTest::newRow("file emptied")
            << "emptied" << false << "manca la tabella \"Ditte.DAT\"" << false;
        QTest::newRow("another program's database")
            << "foreign" << false << "manca la tabella \"Ditte.DAT\"" << false;
        QTest::newRow("a column missing")
            << "column" << false << "non contiene il campo \"PIva\"" << false;
        QTest::newRow("a link to nowhere") << "link" << false << "è un collegamento a" << false;
    }
    void tableFileFaults()
    {
        QFETCH(QString, fault);
        QFETCH(bool, acceptEmpty);
        QFETCH(QString, told);
        QFETCH(bool, dittaOpen);
        start();
        addYear(*m_dm, 2017);
        addSupplier(*m_dm, QStringLiteral("Rossi"));
        m_dm.reset();
        const QString ditte = m_dir->dataDir() + "/Ditte.DAT";
        // The target of the link case, a path that never exists.
        const QString elsewhere = m_dir->path() + "altrove/Ditte.DAT";
        // Every case starts from a removed file; "deleted" leaves it so.
        QVERIFY(QFile::remove(ditte));
        if (fault == "emptied") {
            QFile file(ditte);
            // A file of zero bytes.
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (fault == "foreign") {
            RawFile(ditte).exec(
                "CREATE TABLE Clienti (Nome TEXT); INSERT INTO Clienti VALUES ('x')");
        } else if (fault == "column") {
            // Written by something else: the supplier table without its VAT number.
            QStringList columns;
            for (const FieldDef &f : TableDefs::ditte().fields)
                if (f.name != QLatin1String("PIva"))
                    columns << f.name;
            RawFile(ditte).exec(QStringLiteral("CREATE TABLE Ditte (%1)").arg(columns.join(", ")));
        } else if (fault == "link") {
            // A symbolic link whose target does not exist.
            QVERIFY(QFile::link(elsewhere, ditte));
        }

        m_host.acceptEmpty = acceptEmpty;
        // Built directly rather than with start(), which would replace the host and lose
        // acceptEmpty.
        m_dm = std::make_unique<TDm>(m_dir->path(), m_host);
        // Each fault gives exactly one question or message.
        const QStringList heard = m_host.emptyTableQuestions + m_host.messages;
        QCOMPARE(heard.size(), 1);
        QVERIFY2(heard.first().contains(told), qPrintable(heard.first()));
        QVERIFY2(m_host.errors.isEmpty(), qPrintable(m_host.errors.join('\n')));
        // None of these faults leads to a repair.
        QVERIFY(m_host.repairs.isEmpty());
        // Every other table opens, with what it held.
        QCOMPARE(openTables().size(), dittaOpen ? 7 : 6);
        QCOMPARE(m_dm->ttDitte.isActive(), dittaOpen);
        QCOMPARE(m_dm->ttEsercizi.recordCount(), 1);
        if (dittaOpen)
            QCOMPARE(m_dm->ttDitte.recordCount(), 0);
        // Nothing is written where the user was not asked, nor through the link.
        QVERIFY(!QFileInfo::exists(elsewhere));
        if (fault == "deleted" && !acceptEmpty)
            QVERIFY(!QFileInfo::exists(ditte));
        // The foreign database keeps only its own table.
        if (fault == "foreign")
            QCOMPARE(RawFile(ditte).column("SELECT name FROM sqlite_master"),
                     QStringList {"Clienti"});
    }

    // The tables a later version added beside the seven: a data directory made before them (the
    // seven alone) opens without a question and gets them empty; once one of them holds its
    // table, a missing one is asked about like any other table.
    void tablesAddedLater_data()
    {
        QTest::addColumn<QStringList>("removed"); // after a first start made every table
        QTest::addColumn<QStringList>("emptied"); // left as files of no bytes
        QTest::addColumn<bool>("accept"); // the answer to the question, if one is asked
        QTest::addColumn<QStringList>("asked"); // the files asked about
        // File names of the tables that TableDefs marks as added later.
        QStringList five;
        for (const TableDef *def : TableDefs::all())
            if (TableDefs::addedLater(*def))
                five << def->fileName;
        // All five removed: the folder looks like one made before them, so no question is asked.
        QTest::newRow("a directory of the seven")
            << five << QStringList() << false << QStringList();
        // Four removed and the fifth left as zero bytes still counts as that folder, with no
        // question.
        QTest::newRow("the seven and an empty file of one of the five")
            << five.mid(1) << five.mid(0, 1) << false << QStringList();
        // With the other later tables present, removing or emptying one of them brings the
        // question.
        QTest::newRow("one of the five gone, kept closed")
            << QStringList {"Impegni.DAT"} << QStringList() << false << QStringList {"Impegni.DAT"};
        QTest::newRow("one of the five gone, empty accepted")
            << QStringList {"Impegni.DAT"} << QStringList() << true << QStringList {"Impegni.DAT"};
        QTest::newRow("one of the five emptied")
            << QStringList() << QStringList {"Buoni_Aggiuntivi.DAT"} << false
            << QStringList {"Buoni_Aggiuntivi.DAT"};
    }
    void tablesAddedLater()
    {
        QFETCH(QStringList, removed);
        QFETCH(QStringList, emptied);
        QFETCH(bool, accept);
        QFETCH(QStringList, asked);
        start();
        addYear(*m_dm, 2017);
        m_dm.reset();
        for (const QString &name : removed)
            QVERIFY(QFile::remove(m_dir->dataDir() + "/" + name));
        for (const QString &name : emptied) {
            QFile file(m_dir->dataDir() + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        }

        // A new host carrying the answer; built directly, since start() would replace the host.
        m_host = RecordingHost();
        m_host.acceptEmpty = accept;
        m_dm = std::make_unique<TDm>(m_dir->path(), m_host);
        QStringList heard;
        // Keeps the file names quoted in each question.
        for (const QString &question : std::as_const(m_host.emptyTableQuestions))
            for (const TableDef *def : TableDefs::all())
                if (question.contains(QStringLiteral("\"%1\"").arg(def->fileName)))
                    heard << def->fileName;
        QCOMPARE(heard, asked);
        QVERIFY2(m_host.messages.isEmpty() && m_host.errors.isEmpty(),
                 qPrintable((m_host.messages + m_host.errors).join('\n')));
        // Seven tables open in every case; the later tables are not among those tables() lists.
        QCOMPARE(openTables().size(), 7);
        QCOMPARE(m_dm->ttEsercizi.recordCount(), 1);
        m_dm.reset();
        // Made empty where nobody had to be asked or the user agreed; otherwise left alone.
        for (const TableDef *def : TableDefs::all()) {
            const QString path = m_dir->dataDir() + "/" + def->fileName;
            // A file is made when nobody was asked about it or the user agreed. A declined file
            // stays absent or at zero bytes, and both read as size 0.
            const bool made = !asked.contains(def->fileName) || accept;
            QVERIFY2((QFileInfo(path).size() > 0) == made, qPrintable(def->fileName));
            if (made)
                QCOMPARE(RawFile(path).column(
                             QStringLiteral("PRAGMA table_info(%1)").arg(def->tableName), 1),
                         fieldNames(*def));
        }
    }

    // A damaged file of the tables added later is repaired at opening, like those of the seven.
    void damagedAddedTableIsRepairedWhileOpening()
    {
        start();
        m_dm.reset();
        const QString path = m_dir->dataDir() + "/Buoni_Aggiuntivi.DAT";
        // Two rows written through a raw connection before the damage.
        RawFile(path).exec("INSERT INTO BUONI_AGGIUNTIVI (ID_BUONO, CAPITOLO) VALUES (1, '1010');"
                           "INSERT INTO BUONI_AGGIUNTIVI (ID_BUONO, CAPITOLO) VALUES (2, '205')");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Overwrites the first 100 bytes, the SQLite file header, with zeros.
        file.write(QByteArray(100, '\0'));
        file.close();

        start();
        // One repair is reported and ended, and both rows come back.
        QCOMPARE(m_host.repairs, QStringList {"Buoni_Aggiuntivi.DAT"});
        QCOMPARE(m_host.repairsEnded, 1);
        QVERIFY(m_host.errors.isEmpty() && m_host.messages.isEmpty());
        QCOMPARE(scalarOf(*m_dm, "SELECT count(*) FROM BUONI_AGGIUNTIVI"), 2);
    }

    void connectionFileThatIsNotADatabaseIsMadeAgain()
    {
        start();
        addYear(*m_dm, 2017);
        m_dm.reset();
        QFile main(m_dir->dataDir() + "/DB_ECONOMO.db");
        QVERIFY(main.open(QIODevice::WriteOnly));
        // 4096 bytes of 'z' over the connection file.
        main.write(QByteArray(4096, 'z'));
        main.close();
        // Master journals of commits long interrupted, that no table journal names any more;
        // a young one may belong to a commit in progress.
        const QString stale = m_dir->dataDir() + "/DB_ECONOMO.db-mj0A1B2C3D";
        const QString young = m_dir->dataDir() + "/DB_ECONOMO.db-mj4E5F6071";
        for (const QString &name : {stale, young}) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Both journals name the vouchers' file.
            file.write(m_dir->dataDir().toUtf8() + "/ARCHIVIO_BUONI.DAT");
        }
        {
            QFile file(stale);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Back-dates the stale journal by one hour; the young one keeps the current time.
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                     QFileDevice::FileModificationTime));
        }

        start();
        QVERIFY2(m_host.errors.isEmpty(), qPrintable(m_host.errors.join('\n')));
        // The connection file is made again without a repair report or a message.
        QVERIFY(m_host.repairs.isEmpty() && m_host.messages.isEmpty());
        QCOMPARE(openTables().size(), 7);
        QCOMPARE(m_dm->ttEsercizi.recordCount(), 1);
        // Only the old journal is removed; the young one is left for a commit that may still be
        // running.
        QVERIFY(!QFileInfo::exists(stale));
        QVERIFY(QFileInfo::exists(young));
    }

    void damagedTableIsRepairedWhileOpening()
    {
        start();
        addYear(*m_dm, 2017);
        addStatement(*m_dm);
        addStatement(*m_dm);
        m_dm.reset();
        // The first 100 bytes, the file's header, destroyed.
        QFile file(m_dir->dataDir() + "/Rendiconto.DAT");
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.write(QByteArray(100, '\0'));
        file.close();

        start();
        QCOMPARE(m_host.repairs, QStringList {"Rendiconto.DAT"});
        QCOMPARE(m_host.repairsEnded, 1);
        // Progress is reported and ends at 100.
        QVERIFY(!m_host.progress.isEmpty());
        QCOMPARE(m_host.progress.last(), 100);
        QVERIFY(m_host.errors.isEmpty() && m_host.messages.isEmpty());
        // Both statements are recovered.
        QCOMPARE(m_dm->ttRendiconto.recordCount(), 2);
        QCOMPARE(openTables().size(), 7);
        // The damaged file is kept aside, where the table masks do not reach it.
        QStringList kept = QDir(m_dir->dataDir()).entryList({"Rendiconto.DAT*"});
        QVERIFY(kept.removeOne("Rendiconto.DAT"));
        QCOMPARE(kept.size(), 1);
        for (const char *mask : {"*.DAT", "*.IDX", "*.BLB"})
            QVERIFY2(!QDir::match(QString::fromLatin1(mask), kept.first()),
                     qPrintable(kept.first()));

        // A healthy start afterwards shows no progress window.
        start();
        QVERIFY(m_host.repairs.isEmpty());
    }

    void readOnlyDataFolder()
    {
        // Permission bits do not stop the superuser, so the test could not fail there.
        if (geteuid() == 0)
            QSKIP("the superuser writes into read-only folders");
        start();
        addYear(*m_dm, 2017);
        m_dm.reset();
        const QString dataDir = m_dir->dataDir();
        // The folder gets read and search permission only, and every file becomes read-only for
        // its owner.
        QFile::setPermissions(dataDir, QFile::ReadOwner | QFile::ExeOwner);
        for (const QString &name : QDir(dataDir).entryList(QDir::Files))
            QFile::setPermissions(dataDir + "/" + name, QFile::ReadOwner);
        start();
        QCOMPARE(m_dm->ttEsercizi.recordCount(), 1); // still readable
        // Reading still works, but a write throws DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, addYear(*m_dm, 2018));
        m_dm.reset();
        // Gives the owner write access back before cleanup removes the directory.
        QFile::setPermissions(dataDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void maintenanceBracket()
    {
        TDm &dm = start();
        addYear(dm, 2016);
        addYear(dm, 2017);
        // Adding a year leaves it as the current record.
        QCOMPARE(dm.ttEsercizi.field("ANNO").asInteger(), 2017);
        bool sawClosed = false;
        // The job runs while the connection is closed and no table is active.
        dm.runMaintenance([&] { sawClosed = !dm.DataBase.isOpen() && openTables().isEmpty(); });
        QVERIFY(sawClosed);
        QCOMPARE(openTables().size(), 7);
        // After reopening, each table is back on its first record, here year 2016.
        QCOMPARE(dm.ttEsercizi.field("ANNO").asInteger(), 2016); // back on the first record

        // A failing job still reopens everything, and its error reaches the caller.
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error, dm.runMaintenance([] { throw std::runtime_error("disco pieno"); }));
        // The job's exception reaches the caller only after every table is open again.
        QCOMPARE(openTables().size(), 7);
    }
};

// Runs the tests under a QCoreApplication, with the moc output for the Q_OBJECT class included
// below.
QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
