// A crash at any point of a multi-record change must leave either all of it or none of it.
//
// crash_writer stores a statement in Rendiconto.DAT and its vouchers in ARCHIVIO_BUONI.DAT in one
// Transaction and kills itself with SIGKILL just before its N-th disk-changing operation. For
// every N the directory is then opened again with our Database, which is when SQLite rolls back
// (or discards) what the dead process left, and every table file must read either exactly as
// before the change or exactly as after it, and pass SQLite's own consistency check.

#include "CrashChange.h"
#include "data/Database.h"
#include "data/TableDefs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sqlite3.h>

namespace {

// Every row of every table of a data directory, plus each file's AUTOINCREMENT counter, as
// text: two directories hold the same data when their dumps are equal.
using Dump = QMap<QString, QStringList>;

void openDirectory(Database &db, const QString &directory)
{
    for (const TableDef *def : TableDefs::ledger())
        db.addTableDef(def);
    db.setDirectory(directory);
    db.open();
}

Dump dump(Database &db)
{
    Dump out;
    for (const TableDef *def : TableDefs::ledger()) {
        QStringList &rows = out[def->tableName];
        Statement select
            = db.prepare(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(def->tableName));
        while (select.step()) {
            QStringList values;
            for (int c = 0; c < select.columnCount(); ++c) {
                const QVariant v = select.column(c);
                values << (v.isValid() ? v.toString() : QStringLiteral("<null>"));
            }
            rows << values.join(QLatin1Char('|'));
        }
        Statement sequence = db.prepare(
            QStringLiteral("SELECT seq FROM \"%1\".sqlite_sequence").arg(def->schemaName()));
        while (sequence.step())
            rows << QStringLiteral("seq=") + sequence.column(0).toString();
    }
    return out;
}

// SQLite's own check of every file of the connection, the empty main file included; the
// schemas that fail, with what SQLite says about them.
QStringList failedQuickChecks(Database &db)
{
    QStringList schemas {QStringLiteral("main")};
    for (const TableDef *def : TableDefs::ledger())
        schemas << def->schemaName();
    QStringList failures;
    for (const QString &schema : std::as_const(schemas)) {
        Statement check = db.prepare(QStringLiteral("PRAGMA \"%1\".quick_check").arg(schema));
        QStringList result;
        while (check.step())
            result << check.column(0).toString();
        if (result != QStringList {QStringLiteral("ok")})
            failures << schema + QStringLiteral(": ") + result.join(QStringLiteral("; "));
    }
    return failures;
}

bool copyDirectory(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    const QStringList files = QDir(from).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : files)
        if (!QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name)))
            return false;
    return true;
}

struct WriterRun
{
    QProcess::ExitStatus status = QProcess::NormalExit;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

WriterRun runWriter(const QString &directory, long killAt)
{
    QProcess process;
    process.start(QStringLiteral(ORDAVO_CRASH_WRITER), {directory, QString::number(killAt)});
    WriterRun run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        run.err = "did not finish: " + process.errorString().toUtf8();
        return run;
    }
    run.status = process.exitStatus();
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// The data before the change: two statements already in the ledger with their vouchers, so
// that the change lands on files holding data, in pages that already exist.
void prepareStateBefore(const QString &directory)
{
    Database db;
    openDirectory(db, directory);
    Transaction transaction(db);
    db.exec(QStringLiteral("INSERT INTO Esercizi (NUM_MANDATO, DATA_MANDATO, ANNO, ANTICIPAZIONE, "
                           "LIMITE_MAX_SP, OGGETTO) VALUES (12, '2017-01-10', 2017, 2500, 250, "
                           "'Anticipazione economato 2017')"));
    for (int n = 1; n <= 2; ++n) {
        Statement statement = db.prepare(
            QStringLiteral("INSERT INTO Rendiconto (N_Rendiconto, ID_Esercizio, ID_spesa, "
                           "Registrato, Dispon, Impegni, Pagato, Cassa) "
                           "VALUES (?1, 1, 0, 'S', 2500, 0, ?2, ?3)"));
        statement.bind(1, n);
        statement.bind(2, 300.5 * n);
        statement.bind(3, 2500 - 300.5 * n);
        statement.step();
    }
    for (int i = 0; i < 30; ++i) {
        Statement voucher = db.prepare(
            QStringLiteral("INSERT INTO ARCHIVIO_BUONI (N_Buono, Data_B, Richiedente, Totale, "
                           "id_rendiconto, flag) VALUES (?1, '2017-02-01', "
                           "'Ufficio Protocollo', ?2, ?3, 'S')"));
        voucher.bind(1, 101 + i);
        voucher.bind(2, 20.0 + i);
        voucher.bind(3, 1 + i % 2);
        voucher.step();
    }
    transaction.commit();
}

// Leaves a table file in WAL mode, as another program working on the directory could: the mode
// is kept in the file's header and comes back at every open. SQLite commits a WAL file on its
// own, outside the super-journal, so unless the connection puts such a file back on the rollback
// journal a crash between the two files' commits splits the change.
bool switchToWal(const QString &file)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        == SQLITE_OK;
    sqlite3_stmt *stmt = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &stmt, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_step(stmt) == SQLITE_ROW
        && qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)), "wal") == 0;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return ok;
}

} // namespace

class TestCrashAtomicity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killAtEveryStepOfTheChange_data();
    void killAtEveryStepOfTheChange();
};

void TestCrashAtomicity::initTestCase()
{
    QVERIFY2(QFile::exists(QStringLiteral(ORDAVO_CRASH_WRITER)), ORDAVO_CRASH_WRITER);
}

void TestCrashAtomicity::killAtEveryStepOfTheChange_data()
{
    QTest::addColumn<bool>("voucherFileInWal");
    QTest::newRow("files as the program creates them") << false;
    QTest::newRow("voucher file left in WAL mode") << true;
}

void TestCrashAtomicity::killAtEveryStepOfTheChange()
{
    QFETCH(bool, voucherFileInWal);
    QElapsedTimer timer;
    timer.start();
    QTemporaryDir root;
    QVERIFY(root.isValid());

    const QString stateBefore = root.filePath(QStringLiteral("before"));
    prepareStateBefore(stateBefore);
    Dump before;
    {
        Database db;
        openDirectory(db, stateBefore);
        before = dump(db);
    }
    // After the dump, so that every copy reaches the writer in WAL mode.
    if (voucherFileInWal)
        QVERIFY(switchToWal(QDir(stateBefore).filePath(TableDefs::buoni().fileName)));

    // A run to the end gives the state after the change and the number of steps to try.
    const QString complete = root.filePath(QStringLiteral("complete"));
    QVERIFY(copyDirectory(stateBefore, complete));
    const WriterRun full = runWriter(complete, 0);
    QVERIFY2(full.status == QProcess::NormalExit && full.exitCode == 0, full.err.constData());
    bool numeric = false;
    const long steps = full.out.trimmed().toLong(&numeric);
    QVERIFY2(numeric && steps > 0, full.out.constData());

    Dump after;
    {
        Database db;
        openDirectory(db, complete);
        after = dump(db);
        QCOMPARE(failedQuickChecks(db), QStringList());
    }
    // The state after is the state before plus exactly the change: the new statement, every
    // voucher referring to it, and nothing else in any file.
    const QStringList statementsAfter = after.value(QStringLiteral("Rendiconto"));
    const QStringList vouchersAfter = after.value(QStringLiteral("ARCHIVIO_BUONI"));
    QCOMPARE(statementsAfter.size(), before.value(QStringLiteral("Rendiconto")).size() + 1);
    QCOMPARE(vouchersAfter.size(),
             before.value(QStringLiteral("ARCHIVIO_BUONI")).size() + kCrashVouchers);
    const QString newStatementId = statementsAfter.at(2).section(QLatin1Char('|'), 0, 0);
    const int refColumn = 21; // id_rendiconto, in file order
    int referring = 0;
    for (const QString &row : vouchersAfter)
        if (!row.startsWith(QLatin1String("seq="))
            && row.section(QLatin1Char('|'), refColumn, refColumn) == newStatementId)
            ++referring;
    QCOMPARE(referring, kCrashVouchers);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (it.key() != QLatin1String("Rendiconto") && it.key() != QLatin1String("ARCHIVIO_BUONI"))
            QCOMPARE(after.value(it.key()), it.value());

    int rolledBack = 0;
    int committed = 0;
    long firstCommitted = 0; // the first N that left the whole change
    QStringList partial; // the kill points that left part of the change, and which part
    for (long n = 1; n <= steps; ++n) {
        const QString directory = root.filePath(QStringLiteral("kill%1").arg(n));
        QVERIFY(copyDirectory(stateBefore, directory));
        const WriterRun run = runWriter(directory, n);
        QVERIFY2(run.status == QProcess::CrashExit && run.exitCode == SIGKILL,
                 qPrintable(QStringLiteral("N=%1: the writer was not killed (%2) %3")
                                .arg(n)
                                .arg(run.exitCode)
                                .arg(QString::fromUtf8(run.err))));

        Database db;
        openDirectory(db, directory);
        const Dump found = dump(db);
        const QStringList failures = failedQuickChecks(db);
        db.close();
        QVERIFY2(
            failures.isEmpty(),
            qPrintable(QStringLiteral("N=%1: %2").arg(n).arg(failures.join(QStringLiteral(", ")))));
        if (found == before) {
            ++rolledBack;
            // Once SQLite has passed its commit point, a crash can only leave the whole change.
            QVERIFY2(firstCommitted == 0,
                     qPrintable(QStringLiteral("N=%1 rolled back after N=%2 had committed")
                                    .arg(n)
                                    .arg(firstCommitted)));
        } else if (found == after) {
            ++committed;
            if (firstCommitted == 0)
                firstCommitted = n;
        } else {
            QStringList tables;
            for (auto it = found.cbegin(); it != found.cend(); ++it) {
                const bool isBefore = it.value() == before.value(it.key());
                const bool isAfter = it.value() == after.value(it.key());
                if (!isBefore || !isAfter)
                    tables << it.key()
                            + (isBefore      ? QStringLiteral(" as before")
                                   : isAfter ? QStringLiteral(" as after")
                                             : QStringLiteral(" in neither state"));
            }
            partial << QStringLiteral("N=%1: %2").arg(n).arg(tables.join(QStringLiteral(", ")));
        }
        QDir(directory).removeRecursively();
    }

    qInfo("%ld steps: %d rolled back, %d committed (from N=%ld), %lld partial, %lld ms", steps,
          rolledBack, committed, firstCommitted, qint64(partial.size()), qint64(timer.elapsed()));
    QVERIFY2(partial.isEmpty(), qPrintable(partial.join(QStringLiteral("; "))));
    // Both outcomes seen: the kill points walked through the commit, not just before or after it.
    QVERIFY(rolledBack > 0);
    QVERIFY(committed > 0);
}

QTEST_GUILESS_MAIN(TestCrashAtomicity)
#include "tst_crash_atomicity.moc"
