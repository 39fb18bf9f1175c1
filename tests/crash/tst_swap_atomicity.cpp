// The file swaps that replace table files (a restore, a repair) killed at every step: the next
// start must find every table there, all of one date, and never an empty or missing one. And
// the documents that follow a voucher stored or annulled: the next start must find them where
// the tables say the voucher is.
//
// Each run forks; the child does the swap and ends itself with _exit at the n-th crash point,
// as a power cut would stop it (no destructor, no clean-up), and the parent then looks at what
// is on the disk, as the next start does.

#include "core/CrashPoint.h"
#include "data/Attachments.h"
#include "data/DocumentMoves.h"
#include "data/TDm.h"
#include "data/TableDefs.h"
#include "data/TableRepair.h"
#include "maintenance/BackupArchive.h"
#include "maintenance/RestoreInstall.h"
#include "support/LedgerBuilder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr int kFinished = 3; // the child's exit code when no crash point was left to stop at

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The table files of a data folder by name, with their bytes.
QMap<QString, QByteArray> tableFiles(const QString &dataDir)
{
    QMap<QString, QByteArray> files;
    for (const TableDef *def : TableDefs::all())
        files[def->fileName] = readFile(QDir(dataDir).filePath(def->fileName));
    return files;
}

void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QString &name : source.entryList(QDir::Files | QDir::Hidden))
        QFile::copy(source.filePath(name), QDir(to).filePath(name));
    for (const QString &sub : source.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        copyFolder(source.filePath(sub), QDir(to).filePath(sub));
}

// Runs `work` in a child that dies at the n-th crash point; the child's exit code.
int runKilledAt(int n, const std::function<void()> &work)
{
    const pid_t child = fork();
    if (child == 0) {
        int reached = 0;
        CrashPoint::setHandler([&](const char *) {
            if (++reached == n)
                _exit(0);
        });
        work();
        _exit(kFinished);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

class TestSwapAtomicity : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { pinTestEnvironment(); }

    void restoreKilledAtEveryMove()
    {
        // State A is backed up; state B is what the user has when the restore begins.
        TempAppDir before;
        {
            RecordingHost host;
            TDm dm(before.path(), host);
            LedgerBuilder::addYear(dm, 2017);
            LedgerBuilder::addSupplier(dm, "ROSSI SRL");
        }
        writeFile(before.filePath("Ente.ini"), "[ENTE]\nDENOMINAZIONE=Archivio\n");
        const auto stateA = tableFiles(before.dataDir());
        QTemporaryDir store;
        const QString archive = store.filePath("copia.001");
        QVERIFY(BackupArchive::pack({before.filePath("Ente.ini"), before.path() + "DATI/*.DAT"},
                                    archive, 0, {})
                    .ok);
        {
            RecordingHost host;
            TDm dm(before.path(), host);
            LedgerBuilder::addYear(dm, 2018);
            LedgerBuilder::addSupplier(dm, "BIANCHI SPA");
        }
        writeFile(before.filePath("Ente.ini"), "[ENTE]\nDENOMINAZIONE=Oggi\n");
        const auto stateB = tableFiles(before.dataDir());
        QVERIFY(stateA != stateB);

        // Once the swap has begun the next start finishes it; only when the unpacked files were
        // lost meanwhile (a folder cleaned by hand) does it go back to the old set.
        bool sawOld = false;
        bool finished = false;
        for (int n = 1; !finished; ++n) {
            QVERIFY(n < 100);
            for (const bool stagingLost : {false, true}) {
                TempAppDir app;
                copyFolder(before.path(), app.path());
                const int exit = runKilledAt(n, [&] {
                    const QString staging = QDir(app.path()).filePath("DATI-ripristino-prova");
                    QDir().mkpath(staging);
                    const auto unpacked = BackupArchive::unpack(
                        archive, staging, {}, RestoreInstall::unpackLimits(app.path()));
                    if (unpacked.ok && RestoreInstall::verify(staging, unpacked.files, nullptr))
                        RestoreInstall::install(staging, unpacked.files, app.dataDir(), app.path());
                    QDir(staging).removeRecursively(); // as the dialog's temporary folder does
                });
                QVERIFY(exit == 0 || exit == kFinished);
                if (stagingLost)
                    QDir(QDir(app.path()).filePath("DATI-ripristino-prova")).removeRecursively();

                const RestoreInstall::Recovery recovery
                    = RestoreInstall::finishInterrupted(app.path());
                QCOMPARE(recovery.found, exit == 0);
                QVERIFY2(recovery.error.isEmpty(), qPrintable(recovery.error));
                const auto now = tableFiles(app.dataDir());
                const QString entity
                    = readFile(app.filePath("Ente.ini")).contains("Archivio") ? "A" : "B";
                QVERIFY2(now == stateA || now == stateB,
                         qPrintable(QStringLiteral("killed at move %1").arg(n)));
                QCOMPARE(entity, now == stateA ? "A" : "B");
                if (!stagingLost)
                    QVERIFY(now == stateA);
                sawOld = sawOld || now == stateB;
                // Nothing of the swap is left to confuse a later one.
                QVERIFY(!QFileInfo::exists(RestoreInstall::intentPath(app.path())));
                QVERIFY(QDir(app.path()).entryList({"DATI-ripristino-*"}).isEmpty());
                // And the program opens every table without a question.
                RecordingHost host;
                TDm dm(app.path(), host);
                QVERIFY(host.errors.isEmpty() && host.messages.isEmpty()
                        && host.emptyTableQuestions.isEmpty());
                QCOMPARE(dm.ttDitte.recordCount(), now == stateA ? 1 : 2);
                finished = exit == kFinished;
            }
        }
        QVERIFY(sawOld);
    }

    void repairKilledAtEveryStep()
    {
        TempAppDir pristine;
        {
            RecordingHost host;
            TDm dm(pristine.path(), host);
            LedgerBuilder::addYear(dm, 2017);
            LedgerBuilder::addStatement(dm);
            LedgerBuilder::addStatement(dm);
        }
        const QString name = TableDefs::rendiconto().fileName;
        {
            QFile file(pristine.dataDir() + "/" + name);
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.write(QByteArray(100, '\0')); // the header destroyed
        }
        writeFile(pristine.dataDir() + "/" + name + "-journal",
                  QByteArray()); // a companion to move aside
        const QByteArray damaged = readFile(pristine.dataDir() + "/" + name);

        for (int n = 1;; ++n) {
            TempAppDir app;
            copyFolder(pristine.path(), app.path());
            const QString path = app.dataDir() + "/" + name;
            const int exit
                = runKilledAt(n, [&] { repairTableFile(path, TableDefs::rendiconto()); });
            QVERIFY(exit == 0 || exit == kFinished);
            // At every instant the table's file is there: the damaged one or the rebuilt one.
            const QByteArray now = readFile(path);
            QVERIFY2(!now.isEmpty(), qPrintable(QStringLiteral("killed at step %1").arg(n)));
            QVERIFY(now == damaged || checkTableFile(path).healthy());
            // The next start repairs what is left, and finds the two statements.
            RecordingHost host;
            TDm dm(app.path(), host);
            QVERIFY(host.errors.isEmpty() && host.messages.isEmpty());
            QCOMPARE(dm.ttRendiconto.recordCount(), 2);
            if (exit == kFinished)
                break;
            QVERIFY(n < 20);
        }
    }

    // An annulment killed at every step of its documents' move: at the next start the voucher is
    // either still there with its documents in place, or annulled with them in "Annullati";
    // never annulled with them left among the live ones.
    void annulmentKilledAtEveryStep()
    {
        TempAppDir pristine;
        qint64 voucherId = 0;
        {
            RecordingHost host;
            TDm dm(pristine.path(), host);
            LedgerBuilder::addYear(dm, 2017);
            LedgerBuilder::addStatement(dm);
            voucherId = LedgerBuilder::addVoucher(dm, 20.0);
        }
        QTemporaryDir home;
        const QString scan = home.filePath("scontrino.pdf");
        writeFile(scan, "%PDF-1.4 scontrino");
        QString error;
        QVERIFY(!Attachments::add({pristine.dataDir(), 2017, voucherId}, scan, &error).isEmpty());

        bool sawKept = false;
        bool sawAnnulled = false;
        for (int n = 1;; ++n) {
            QVERIFY(n < 20);
            TempAppDir app;
            copyFolder(pristine.path(), app.path());
            const Attachments::Voucher documents {app.dataDir(), 2017, voucherId};
            const int exit = runKilledAt(n, [&] {
                RecordingHost host;
                TDm dm(app.path(), host);
                if (!dm.ttBuoni.locate("ID_BUONO", voucherId))
                    return;
                Transaction transaction(dm.DataBase);
                dm.DeleteVoucherDependants(voucherId);
                dm.ttBuoni.remove();
                DocumentMoves::Move move = DocumentMoves::Move::annulment(documents);
                transaction.commit();
                QString why;
                move.complete(&why);
            });
            QVERIFY(exit == 0 || exit == kFinished);

            RecordingHost host;
            TDm dm(app.path(), host);
            QVERIFY2(host.messages.isEmpty(), qPrintable(host.messages.join('\n')));
            const bool stored = dm.VoucherStored(voucherId).value();
            const QString live = Attachments::folderOf(documents);
            const QString aside = Attachments::annulledFolderOf(documents);
            QVERIFY2(QFileInfo::exists(live) == stored && QFileInfo::exists(aside) == !stored,
                     qPrintable(QStringLiteral("killed at step %1").arg(n)));
            QCOMPARE(QDir(stored ? live : aside).entryList(QDir::Files, QDir::IgnoreCase),
                     QStringList({"scontrino.pdf", "SHA256SUMS"}));
            QVERIFY(Attachments::verifyTree(Attachments::rootOf(app.dataDir())).isEmpty());
            // No record is left to act again at a later start.
            QVERIFY(!QFileInfo::exists(Attachments::rootOf(app.dataDir()) + "/in-attesa"));
            sawKept = sawKept || stored;
            sawAnnulled = sawAnnulled || !stored;
            if (exit == kFinished)
                break;
        }
        QVERIFY(sawKept && sawAnnulled);
    }

    // A new voucher with a document attached, killed while its editor is open and at every step
    // of its saving: at the next start the document is the voucher's if the voucher was stored,
    // and gone if not; the next voucher, which then gets the same ID_BUONO, shows none of it.
    void newVoucherKilledAtEveryStep()
    {
        TempAppDir pristine;
        {
            RecordingHost host;
            TDm dm(pristine.path(), host);
            LedgerBuilder::addYear(dm, 2017);
            LedgerBuilder::addStatement(dm);
        }
        QTemporaryDir home;
        const QString scan = home.filePath("scontrino.pdf");
        writeFile(scan, "%PDF-1.4 scontrino");

        bool sawLost = false;
        bool sawStored = false;
        for (int n = 0;; ++n) { // 0: killed with the editor open
            QVERIFY(n < 20);
            TempAppDir app;
            copyFolder(pristine.path(), app.path());
            const int exit = runKilledAt(n, [&] {
                RecordingHost host;
                TDm dm(app.path(), host);
                Transaction transaction(dm.DataBase);
                dm.ttBuoni.append();
                dm.ttBuoni.post();
                const Attachments::Voucher pending
                    = DocumentMoves::pendingPlace(app.dataDir(), 2017);
                QString error;
                if (Attachments::add(pending, scan, &error).isEmpty() || n == 0)
                    _exit(0);
                const Attachments::Voucher stored {app.dataDir(), 2017,
                                                   dm.ttBuoni.field("ID_BUONO").asInteger()};
                DocumentMoves::Move move = DocumentMoves::Move::join(pending, stored);
                transaction.commit();
                move.complete(&error);
            });
            QVERIFY(exit == 0 || exit == kFinished);

            RecordingHost host;
            TDm dm(app.path(), host);
            QVERIFY2(host.messages.isEmpty(), qPrintable(host.messages.join('\n')));
            const bool stored = dm.VoucherStored(1).value();
            const Attachments::Voucher first {app.dataDir(), 2017, 1};
            QVERIFY2(Attachments::list(first).size() == (stored ? 1 : 0),
                     qPrintable(QStringLiteral("killed at step %1").arg(n)));
            QVERIFY(!QFileInfo::exists(Attachments::rootOf(app.dataDir()) + "/in-attesa"));
            if (!stored) {
                const qint64 next = LedgerBuilder::addVoucher(dm);
                QCOMPARE(next, 1);
                QVERIFY(Attachments::list({app.dataDir(), 2017, next}).isEmpty());
                QVERIFY(!QFileInfo::exists(Attachments::folderOf({app.dataDir(), 2017, next})));
            }
            sawLost = sawLost || !stored;
            sawStored = sawStored || stored;
            if (exit == kFinished)
                break;
        }
        QVERIFY(sawLost && sawStored);
    }
};

QTEST_GUILESS_MAIN(TestSwapAtomicity)
#include "tst_swap_atomicity.moc"
