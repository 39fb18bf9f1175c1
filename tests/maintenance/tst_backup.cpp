#include "core/Clock.h"
#include "core/IniFile.h"
#include "data/Attachments.h"
#include "data/Journal.h"
#include "data/TDm.h"
#include "data/TableDefs.h"
#include "maintenance/BackupArchive.h"
#include "maintenance/RestoreInstall.h"
#include "maintenance/TDlgBackup.h"
#include "support/LedgerBuilder.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "widgets/Choosers.h"
#include "widgets/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <archive.h>
#include <archive_entry.h>
#include <sqlite3.h>

namespace {
QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, '\0');
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under `folder`, with its contents, by path relative to it.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        files[name] = readFile(dir.filePath(name));
    for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        for (auto [name, bytes] : snapshot(dir.filePath(sub)).asKeyValueRange())
            files[sub + "/" + name] = bytes;
    return files;
}

struct ZipEntry
{
    ZipEntry(const QByteArray &n, const QByteArray &d = {}, unsigned t = AE_IFREG,
             const QByteArray &l = {}, bool declared = true)
        : name(n), data(d), type(t), link(l), sizeDeclared(declared)
    {
    }
    QByteArray name;
    QByteArray data;
    unsigned type;
    QByteArray link;
    bool sizeDeclared; // false: the size is known only once the data has been read
};

// A ZIP written the way another program might, to feed the restore what ours never writes.
void makeZip(const QString &path, const QList<ZipEntry> &entries)
{
    struct archive *a = archive_write_new();
    archive_write_set_format_zip(a);
    QVERIFY(archive_write_open_filename(a, QFile::encodeName(path).constData()) == ARCHIVE_OK);
    for (const ZipEntry &e : entries) {
        struct archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.constData());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, 0644);
        if (e.type == AE_IFLNK)
            archive_entry_set_symlink(entry, e.link.constData());
        if (e.sizeDeclared)
            archive_entry_set_size(entry, e.type == AE_IFREG ? e.data.size() : 0);
        else
            archive_entry_unset_size(entry);
        QVERIFY(archive_write_header(a, entry) == ARCHIVE_OK);
        if (e.type == AE_IFREG)
            archive_write_data(a, e.data.constData(), size_t(e.data.size()));
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// Takes out of `files` those of the folder where a restore keeps what it replaced.
QMap<QString, QByteArray> takeKept(QMap<QString, QByteArray> &files)
{
    QMap<QString, QByteArray> kept;
    for (auto it = files.begin(); it != files.end();) {
        if (it.key().startsWith("DATI-precedenti-")) {
            kept[it.key().section('/', 1)] = it.value();
            it = files.erase(it);
        } else {
            ++it;
        }
    }
    return kept;
}

// A statement run on a table file with a connection of its own, as the sqlite3 shell would.
void execOn(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    const QString why = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(why));
}

int rowsOf(const QString &path, const QString &table)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, ("SELECT count(*) FROM " + table).toUtf8().constData(), -1, &stmt,
                       nullptr);
    const int count = stmt && sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return count;
}

QStringList texts()
{
    QStringList out;
    for (const MessageBox::Shown &box : MessageBox::shown())
        out << box.text;
    return out;
}
} // namespace

Q_DECLARE_METATYPE(ZipEntry)

class TestBackup : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TempAppDir> m_app;
    std::unique_ptr<QTemporaryDir> m_home; // where names without a folder go
    std::unique_ptr<TDlgBackup> m_dialog;

    QString home(const QString &name) const { return QDir(m_home->path()).filePath(name); }
    QStringList fileList() const
    {
        const QString app = m_app->path();
        return TDlgBackup::ledgerFileList(app);
    }

    // Opens the dialog, types the archive name, presses the action button (unless told not to)
    // and then closes the dialog.
    void run(TDlgBackup::Mode mode, const QString &name,
             const std::function<void(QWidget *)> &extra = {})
    {
        auto done = ModalDriver::onNextModal([&](QWidget *dlg) {
            ModalDriver::fill(dlg, "txtFileName", name);
            if (extra)
                extra(dlg);
            else
                ModalDriver::click(dlg, "OKBtn");
            ModalDriver::click(dlg, "CancelBtn");
        });
        if (mode == TDlgBackup::Mode::Backup) {
            m_dialog->FileList = fileList();
            m_dialog->ExecuteBackup("VIZIRI.001");
        } else {
            m_dialog->ExecuteRestore("VIZIRI.001", m_app->dataDir() + "/");
        }
        QVERIFY(*done);
    }

    void backupTo(const QString &name)
    {
        MessageBox::setNextAnswer(QMessageBox::Yes); // the floppy question, when asked
        run(TDlgBackup::Mode::Backup, name);
        MessageBox::clearShown();
    }

    void expectRestoreRefused(const QString &archive)
    {
        const auto before = snapshot(m_app->path());
        MessageBox::setNextAnswer(QMessageBox::Yes);
        run(TDlgBackup::Mode::Restore, archive);
        QVERIFY(!m_dialog->restored());
        const QStringList shown = texts();
        QCOMPARE(shown.last(), QStringLiteral("Errore nel Ripristino."));
        QVERIFY(!shown.contains(QStringLiteral("Ripristino completato con successo")));
        // Nothing half restored, nothing left behind beside DATI.
        QCOMPARE(snapshot(m_app->path()), before);
    }

private slots:
    void initTestCase()
    {
        pinTestEnvironment();
        MessageBox::startScripting();
    }
    void init()
    {
        m_app = std::make_unique<TempAppDir>();
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("HOME", QFile::encodeName(m_home->path()));
        {
            RecordingHost host;
            TDm dm(m_app->path(), host);
            LedgerBuilder::addYear(dm, 2017);
            LedgerBuilder::addStatement(dm);
            LedgerBuilder::addSupplier(dm, "ROSSI SRL");
            LedgerBuilder::addVoucher(dm, 120.0);
        }
        writeFile(m_app->filePath("Ente.ini"), "[ENTE]\nDENOMINAZIONE=Comune di Prova\n");
        m_dialog = std::make_unique<TDlgBackup>();
        MessageBox::startScripting();
        TDlgBackup::setFloppyVolumeSize(0);
    }
    void cleanup()
    {
        m_dialog.reset();
        Choosers::setFileScript({});
    }

    void volumeNames_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("expected");
        QTest::newRow("numbered") << "/m/VIZIRI.001" << 2 << "/m/VIZIRI.002";
        QTest::newRow("tenth") << "/m/VIZIRI.001" << 10 << "/m/VIZIRI.010";
        QTest::newRow("first stays") << "/m/copia.zip" << 1 << "/m/copia.zip";
        QTest::newRow("other suffix") << "/m/copia.zip" << 2 << "/m/copia.zip.002";
        QTest::newRow("dot in folder") << "/m.001/copia" << 3 << "/m.001/copia.003";
    }
    void volumeNames()
    {
        QFETCH(QString, first);
        QFETCH(int, number);
        QFETCH(QString, expected);
        QCOMPARE(BackupArchive::volumeName(first, number), expected);
    }

    // Where a typed name goes, and whether it is cut into disks.
    void archiveNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("file"); // relative to the home folder
        QTest::addColumn<bool>("floppy");
        QTest::newRow("proposed") << "a:\\VIZIRI.001"
                                  << "VIZIRI.001" << true;
        QTest::newRow("drive B") << "B:\\copia.001"
                                 << "copia.001" << true;
        QTest::newRow("folder named backup") << "backup\\VIZIRI.001"
                                             << "backup/VIZIRI.001" << true;
        QTest::newRow("other letter") << "copie/VIZIRI.001"
                                      << "copie/VIZIRI.001" << false;
    }
    void archiveNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, file);
        QFETCH(bool, floppy);
        QCOMPARE(TDlgBackup::resolveArchivePath(typed), home(file));
        QCOMPARE(TDlgBackup::isFloppyName(typed), floppy);
        QVERIFY(!TDlgBackup::isFloppyName("/srv/a.001"));
    }

    // The whole data directory and the configuration file come back as they were saved;
    // files the archive does not hold stay, journals of replaced tables do not.
    void restoreBringsBackTheSavedFiles()
    {
        writeFile(m_app->dataDir() + "/Ditte.IDX", "indice");
        const auto saved = snapshot(m_app->path());
        backupTo(home("copia.001"));
        QVERIFY(QFile::exists(home("copia.001")));

        {
            RecordingHost host;
            TDm dm(m_app->path(), host);
            LedgerBuilder::addSupplier(dm, "BIANCHI SPA");
        }
        writeFile(m_app->filePath("Ente.ini"), "[ENTE]\nDENOMINAZIONE=Altro\n");
        writeFile(m_app->dataDir() + "/Nuova.DAT", "non nell'archivio");
        writeFile(m_app->dataDir() + "/Ditte.DAT-journal", "giornale vecchio");
        QFile::remove(m_app->dataDir() + "/Ditte.IDX");

        MessageBox::setNextAnswer(QMessageBox::Yes);
        run(TDlgBackup::Mode::Restore, home("copia.001"));
        QCOMPARE(texts().size(), 2);
        QCOMPARE(texts().first(),
                 QStringLiteral("Attenzione tutti i dati dell'archivio\n"
                                "corrente saranno sostituiti con i dati di backup.\n"
                                "Continuare con l'operazione di ripristino?"));
        // The user learns where the replaced files are.
        const QString keptFolder = QDir(m_app->path()).entryList({"DATI-precedenti-*"}).value(0);
        QVERIFY(!keptFolder.isEmpty());
        QCOMPARE(texts().last(),
                 QStringLiteral("Ripristino completato con successo\n\n"
                                "I file sostituiti sono conservati nella cartella\n")
                     + m_app->path() + keptFolder);
        QCOMPARE(MessageBox::shown().first().caption,
                 QStringLiteral("Ripristino archivio di Backup"));
        QCOMPARE(MessageBox::shown().first().defaultButton, QMessageBox::No);
        QVERIFY(m_dialog->restored());
        QVERIFY(m_dialog->configurationRestored());

        auto now = snapshot(m_app->path());
        const auto kept = takeKept(now);
        QCOMPARE(kept.value("Ente.ini"), QByteArray("[ENTE]\nDENOMINAZIONE=Altro\n"));
        QCOMPARE(kept.value("Ditte.DAT-journal"), QByteArray("giornale vecchio"));
        QCOMPARE(now.take("DATI/Nuova.DAT"), QByteArray("non nell'archivio"));
        // Only the program's tables and the configuration come back: an index file of
        // another engine that the backup's masks caught stays out.
        QVERIFY(saved.contains("DATI/Ditte.IDX"));
        auto expected = saved;
        expected.remove("DATI/Ditte.IDX");
        QCOMPARE(now, expected);
    }

    // The documents attached to the vouchers go into the backup and come back with the tables
    // they belong to; those of the replaced tables are kept aside with them. A document that
    // is not the one attached stops the restore.
    void documentsTravelWithTheTables()
    {
        const Attachments::Voucher voucher {m_app->dataDir(), 2017, 1};
        const QString scan = home("scontrino.pdf");
        writeFile(scan, "%PDF-1.4 scontrino");
        QString error;
        QVERIFY(!Attachments::add(voucher, scan, &error).isEmpty());
        backupTo(home("copia.001"));
        const auto saved = snapshot(m_app->dataDir() + "/Allegati");

        QVERIFY(Attachments::remove(voucher, "scontrino.pdf", &error));
        writeFile(home("fattura.pdf"), "%PDF-1.4 fattura");
        QVERIFY(!Attachments::add(voucher, home("fattura.pdf"), &error).isEmpty());
        MessageBox::setNextAnswer(QMessageBox::Yes);
        run(TDlgBackup::Mode::Restore, home("copia.001"));
        QVERIFY(m_dialog->restored());
        QCOMPARE(snapshot(m_app->dataDir() + "/Allegati"), saved);
        QVERIFY(Attachments::verifyTree(m_app->dataDir() + "/Allegati").isEmpty());
        auto now = snapshot(m_app->path());
        QCOMPARE(takeKept(now).value("Allegati/2017/buono-1/fattura.pdf"),
                 QByteArray("%PDF-1.4 fattura"));

        // Altered after it was attached: the archive carries it as it is, the restore refuses.
        const QString stored = m_app->dataDir() + "/Allegati/2017/buono-1/scontrino.pdf";
        QFile(stored).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        writeFile(stored, "%PDF-1.4 scontrino ritoccato");
        backupTo(home("ritoccata.001"));
        expectRestoreRefused(home("ritoccata.001"));
        QVERIFY(texts().join('\n').contains("2017/buono-1/scontrino.pdf: alterato"));
    }

    // A document that no list of its folder names is not one the program attached: the restore
    // leaves it out and says which; the documents of a voucher that was never stored are not
    // part of a restore at all.
    void restoreLeavesOutUnlistedDocuments()
    {
        const Attachments::Voucher voucher {m_app->dataDir(), 2017, 1};
        writeFile(home("scontrino.pdf"), "%PDF-1.4 scontrino");
        QString error;
        QVERIFY(!Attachments::add(voucher, home("scontrino.pdf"), &error).isEmpty());
        const QString documents = m_app->dataDir() + "/Allegati/";
        writeFile(documents + "2017/buono-1/estraneo.pdf", "%PDF-1.4 estraneo");
        writeFile(documents + "2017/senza-elenco/programma.exe", "MZ");
        writeFile(documents + "in-attesa/chiave/ricevuta.pdf", "%PDF-1.4 in attesa");
        backupTo(home("copia.001"));
        QDir(documents).removeRecursively();

        MessageBox::setNextAnswer(QMessageBox::Yes);
        run(TDlgBackup::Mode::Restore, home("copia.001"));
        QVERIFY(m_dialog->restored());
        QCOMPARE(Attachments::list(voucher).size(), 1);
        QVERIFY(Attachments::verifyTree(documents).isEmpty());
        QVERIFY(Attachments::unlistedFiles(documents).isEmpty());
        QVERIFY(!QFileInfo::exists(documents + "in-attesa"));
        QVERIFY2(texts().last().endsWith(
                     QStringLiteral("\n\nNon sono stati ripristinati questi file dei documenti "
                                    "allegati, che nessun elenco SHA256SUMS riporta:\n"
                                    "Allegati/2017/buono-1/estraneo.pdf\n"
                                    "Allegati/2017/senza-elenco/programma.exe")),
                 qPrintable(texts().last()));
    }

    // No symbolic link below the documents' folder is followed into an archive: the backup
    // stops, names it, and writes nothing.
    void backupRefusesLinksAmongTheDocuments()
    {
        const QString outside = home("altrove/segreto.pdf");
        writeFile(outside, "%PDF-1.4 non dell'ente");
        const QString link = m_app->dataDir() + "/Allegati/2017/buono-1/segreto.pdf";
        QDir().mkpath(QFileInfo(link).path());
        QVERIFY(QFile::link(outside, link));
        MessageBox::setNextAnswer(QMessageBox::Yes);
        run(TDlgBackup::Mode::Backup, home("copia.001"));
        QVERIFY(!QFileInfo::exists(home("copia.001")));
        const QStringList shown = texts();
        QCOMPARE(shown.last(), QStringLiteral("Errore durante il Salvataggio."));
        QVERIFY2(shown.at(shown.size() - 2)
                     .startsWith(link + QStringLiteral(" è un collegamento simbolico")),
                 qPrintable(shown.join('\n')));
    }

    // A restore cut short before its swap (while unpacking, say) leaves its staging folder
    // beside DATI: the next start clears it, and a link of that name goes as a link.
    void nextStartClearsStagingLeftovers()
    {
        writeFile(m_app->filePath("DATI-ripristino-a1B2c3/Ditte.DAT"), "mezza tabella");
        writeFile(m_app->filePath("DATI-ripristino-d4E5f6/Allegati/2017/x.pdf"), "%PDF-1.4");
        writeFile(home("altrove/da-non-toccare.txt"), "resta");
        QVERIFY(QFile::link(home("altrove"), m_app->filePath("DATI-ripristino-zzzzzz")));
        writeFile(m_app->filePath("DATI-ripristino-note.txt"), "non nostro");
        const RestoreInstall::Recovery recovery = RestoreInstall::finishInterrupted(m_app->path());
        QVERIFY(!recovery.found);
        QCOMPARE(
            QDir(m_app->path()).entryList({"DATI-ripristino-*"}, QDir::AllEntries | QDir::System),
            QStringList({"DATI-ripristino-note.txt"}));
        QCOMPARE(readFile(home("altrove/da-non-toccare.txt")), QByteArray("resta"));
    }

    // A file that cannot be put in place late in the restore: everything already swapped in
    // goes back, the configuration file included.
    void aFailedSwapPutsEverythingBack()
    {
        backupTo(home("copia.001"));
        {
            RecordingHost host;
            TDm dm(m_app->path(), host);
            LedgerBuilder::addSupplier(dm, "BIANCHI SPA");
        }
        writeFile(m_app->filePath("Ente.ini"), "[ENTE]\nDENOMINAZIONE=Altro\n");
        // Now a folder's name: its move fails after the other files moved.
        QVERIFY(QFile::remove(m_app->dataDir() + "/Storico.DAT"));
        QVERIFY(QDir().mkpath(m_app->dataDir() + "/Storico.DAT"));
        expectRestoreRefused(home("copia.001"));
        QCOMPARE(readFile(m_app->filePath("Ente.ini")),
                 QByteArray("[ENTE]\nDENOMINAZIONE=Altro\n"));
    }

    void restoreRefusesBadArchives_data()
    {
        QTest::addColumn<int>("damage");
        QTest::newRow("not an archive") << 0;
        QTest::newRow("cut short") << 1;
        QTest::newRow("a flipped byte") << 2;
        QTest::newRow("no tables of ours") << 3;
        QTest::newRow("a damaged table inside") << 4;
        QTest::newRow("empty file") << 5;
        QTest::newRow("a table without one of its fields") << 6;
        QTest::newRow("twenty thousand files") << 7;
    }
    void restoreRefusesBadArchives()
    {
        QFETCH(int, damage);
        const QString archive = home("copia.001");
        backupTo(archive);
        QByteArray bytes = readFile(archive);
        switch (damage) {
        case 0:
            bytes = "Questo non è un archivio di backup, solo un testo qualunque.\n";
            break;
        case 1:
            bytes.truncate(bytes.size() / 2);
            break;
        case 2: {
            // Inside the first entry's data, where only its check can see it (a flipped byte of
            // a header's date would be harmless).
            const auto field = [&bytes](int at) {
                return int(uchar(bytes.at(at))) | int(uchar(bytes.at(at + 1))) << 8;
            };
            QVERIFY(bytes.startsWith("PK\x03\x04"));
            const int data = 30 + field(26) + field(28);
            // The entry's data ends at its data descriptor, or at the next entry.
            qsizetype end = bytes.indexOf("PK\x07\x08", data);
            if (end < 0)
                end = bytes.indexOf("PK\x03\x04", data);
            QVERIFY(end > data + 2);
            const qsizetype at = (data + end) / 2;
            bytes[at] = char(bytes.at(at) ^ 0x55);
            break;
        }
        case 3:
            makeZip(archive,
                    {{"foto.jpg", randomBytes(2000, 3)}, {"lettera.txt", "Gentile Sindaco"}});
            break;
        case 4: {
            QByteArray table = readFile(m_app->dataDir() + "/Ditte.DAT");
            table.replace(0, 100, QByteArray(100, '\x7f')); // the engine's file header
            makeZip(archive, {{"Ditte.DAT", table}, {"Ente.ini", "[ENTE]\n"}});
            break;
        }
        case 5:
            bytes.clear();
            break;
        case 6: {
            // Written by something else: the suppliers without their VAT number.
            QTemporaryDir scratch;
            const QString path = scratch.filePath("Ditte.DAT");
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(path).constData(), &db);
            sqlite3_exec(db, "CREATE TABLE Ditte (Id_Ditta INTEGER PRIMARY KEY, RagSoc TEXT)",
                         nullptr, nullptr, nullptr);
            sqlite3_close(db);
            makeZip(archive, {{"Ditte.DAT", readFile(path)}, {"Ente.ini", "[ENTE]\n"}});
            break;
        }
        case 7: {
            QList<ZipEntry> many;
            for (int i = 0; i < 20000; ++i)
                many << ZipEntry(QByteArray::number(i) + ".DAT", "x");
            makeZip(archive, many);
            break;
        }
        }
        if (damage < 3 || damage == 5)
            writeFile(archive, bytes);
        // A cut archive reads like a first disk: the user is asked for the next one and gives up.
        MessageBox::setNextAnswer(QMessageBox::Yes);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        MessageBox::setNextAnswer(QMessageBox::Cancel);
        expectRestoreRefused(archive);
    }

    // A restore takes the seven tables and the configuration, nothing else, and the
    // configuration brings the entity's data but keeps this installation's own keys.
    void restoreTakesOnlyWhatIsOurs()
    {
        const QByteArray ditte = readFile(m_app->dataDir() + "/Ditte.DAT");
        writeFile(
            m_app->filePath("Ente.ini"),
            "[SETUP]\nINTERNALVERSION=2004567\n[LOGIN]\nPASSWORD=oggi\nLAST_LOGIN=12/12/2026\n"
            "[ENTE]\nDENOMINAZIONE=Comune di Prova\nHISTORY13.00=0\nSPOT_DATE=01/12/2026\n");
        const QByteArray connection = readFile(m_app->dataDir() + "/DB_ECONOMO.db");
        const QString archive = home("copia.001");
        makeZip(archive,
                {{"DITTE.dat", ditte},
                 {"DB_ECONOMO.db", "non un database"},
                 {"Ditte.DAT-journal", "un giornale da rigiocare"},
                 {"Ente.ini",
                  "[LOGIN]\nPASSWORD=vecchia\n[ENTE]\nDENOMINAZIONE=Comune Ripristinato\n"
                  "TELEFONO=050 123\nHISTORY13.00=1\nSPOT_DATE=01/01/2016\n"},
                 {"ordavo", "#!/bin/sh\n"},
                 {"Allegati.BLB", "dati"}});
        MessageBox::setNextAnswer(QMessageBox::Yes);
        run(TDlgBackup::Mode::Restore, archive);
        QVERIFY(m_dialog->restored());
        auto now = snapshot(m_app->path());
        takeKept(now);
        // The tables of the seven the archive lacks stay; those added later go aside, as for
        // any archive made before them (anEarlierBackupRestoresWithTheAddedTablesEmpty).
        QCOMPARE(now.keys(),
                 QStringList({"DATI/ARCHIVIO_BUONI.DAT", "DATI/DB_ECONOMO.db",
                              "DATI/DB_REGISTRI.db", "DATI/DITTE.dat", "DATI/Esercizi.DAT",
                              "DATI/RIMBORSI.DAT", "DATI/Rendiconto.DAT", "DATI/Storico.DAT",
                              "DATI/buoni_items.dat", "Ente.ini"}));
        QCOMPARE(now.value("DATI/DB_ECONOMO.db"), connection);
        IniFile ini(m_app->filePath("Ente.ini"));
        QVERIFY(ini.load());
        QCOMPARE(ini.readString("ENTE", "DENOMINAZIONE"), QStringLiteral("Comune Ripristinato"));
        QCOMPARE(ini.readString("ENTE", "TELEFONO"), QStringLiteral("050 123"));
        QCOMPARE(ini.readString("LOGIN", "PASSWORD"), QStringLiteral("oggi"));
        QCOMPARE(ini.readString("LOGIN", "LAST_LOGIN"), QStringLiteral("12/12/2026"));
        QCOMPARE(ini.readString("SETUP", "INTERNALVERSION"), QStringLiteral("2004567"));
        QCOMPARE(ini.readString("ENTE", "HISTORY13.00"), QStringLiteral("0"));
        QCOMPARE(ini.readString("ENTE", "SPOT_DATE"), QStringLiteral("01/12/2026"));
    }

    // A backup carries every table of the program, those of the budget and of the office's
    // rules too, and a restore brings each one back as it was.
    void aBackupCarriesEveryTable()
    {
        const QString capitoli = m_app->dataDir() + "/Capitoli.DAT";
        execOn(capitoli, "INSERT INTO CAPITOLI (CAPITOLO, DESCRIZIONE) VALUES ('1010', 'Carta')");
        backupTo(home("copia.001"));
        QTemporaryDir unpacked;
        const BackupArchive::Result inside
            = BackupArchive::unpack(home("copia.001"), unpacked.path(), {});
        QVERIFY2(inside.ok, qPrintable(inside.error));
        for (const TableDef *def : TableDefs::all())
            QVERIFY2(inside.files.contains(def->fileName), qPrintable(def->fileName));

        execOn(capitoli, "DELETE FROM CAPITOLI");
        execOn(m_app->dataDir() + "/Impostazioni.DAT",
               "INSERT INTO IMPOSTAZIONI (CHIAVE, VALORE) VALUES ('SOGLIA_CONTANTI', '3000')");
        MessageBox::setNextAnswer(QMessageBox::Yes);
        run(TDlgBackup::Mode::Restore, home("copia.001"));
        QVERIFY(m_dialog->restored());
        QCOMPARE(rowsOf(capitoli, "CAPITOLI"), 1);
        QCOMPARE(rowsOf(m_app->dataDir() + "/Impostazioni.DAT", "IMPOSTAZIONI"), 0);
    }

    // A backup made before the tables of the budget and of the office's rules holds the seven
    // only. It restores; today's five go aside with the replaced files (the coding of today's
    // vouchers must not pass for that of the restored ones), and the next opening makes them
    // again empty, without a question.
    void anEarlierBackupRestoresWithTheAddedTablesEmpty()
    {
        QList<ZipEntry> earlier {{"Ente.ini", "[ENTE]\nDENOMINAZIONE=Comune di Prova\n"}};
        const auto before = [](const TableDef *def) {
            return !TableDefs::addedLater(*def) && !TableDefs::createdWhenMissing(*def);
        };
        for (const TableDef *def : TableDefs::all())
            if (before(def))
                earlier << ZipEntry(def->fileName.toUtf8(),
                                    readFile(m_app->dataDir() + "/" + def->fileName));
        makeZip(home("VIZIRI.001"), earlier);
        const QString extras = m_app->dataDir() + "/Buoni_Aggiuntivi.DAT";
        execOn(extras, "INSERT INTO BUONI_AGGIUNTIVI (ID_BUONO, CAPITOLO) VALUES (1, '1010')");
        const QByteArray todaysExtras = readFile(extras);
        {
            RecordingHost host;
            TDm dm(m_app->path(), host);
            LedgerBuilder::addVoucher(dm, 75.0); // after the backup: gone with the restore
        }

        MessageBox::setNextAnswer(QMessageBox::Yes);
        run(TDlgBackup::Mode::Restore, home("VIZIRI.001"));
        QVERIFY(m_dialog->restored());
        auto now = snapshot(m_app->path());
        const auto kept = takeKept(now);
        QCOMPARE(kept.value("Buoni_Aggiuntivi.DAT"), todaysExtras);
        for (const TableDef *def : TableDefs::all()) {
            QCOMPARE(now.contains("DATI/" + def->fileName), before(def));
            if (!before(def))
                QVERIFY2(kept.contains(def->fileName), qPrintable(def->fileName));
        }
        // Restored without a journal, the tables are told to be sealed at the next opening.
        QVERIFY(texts().last().contains(QStringLiteral("sigillate così come sono")));

        RecordingHost host;
        TDm dm(m_app->path(), host);
        QVERIFY2(host.emptyTableQuestions.isEmpty() && host.messages.isEmpty()
                     && host.errors.isEmpty(),
                 qPrintable((host.emptyTableQuestions + host.messages + host.errors).join('\n')));
        QCOMPARE(dm.ttBuoni.recordCount(), 1);
        for (const TableDef *def : TableDefs::all())
            if (TableDefs::addedLater(*def))
                QCOMPARE(rowsOf(m_app->dataDir() + "/" + def->fileName, def->tableName), 0);
        const Journal::Verification sealed = Journal::verify(dm.DataBase);
        QVERIFY(sealed.intact());
        QVERIFY(sealed.began.contains(Journal::sealActName()));
    }

    // The journal goes into the backup with the tables and comes back with them, its chain
    // whole; a copy whose tables were changed behind the program is restored only when the user,
    // told what differs, wants it.
    void theJournalTravelsWithTheTablesAndIsVerified()
    {
        QString head;
        {
            RecordingHost host;
            TDm dm(m_app->path(), host);
            head = Journal::head(dm.DataBase);
        }
        QCOMPARE(head.size(), 64);
        backupTo(home("copia.001"));
        {
            RecordingHost host;
            TDm dm(m_app->path(), host);
            LedgerBuilder::addSupplier(dm, "BIANCHI SPA");
            QVERIFY(Journal::head(dm.DataBase) != head);
        }
        MessageBox::setNextAnswer(QMessageBox::Yes);
        run(TDlgBackup::Mode::Restore, home("copia.001"));
        QVERIFY(m_dialog->restored());
        QCOMPARE(texts().size(), 2); // the question before, the outcome after: nothing between
        {
            RecordingHost host;
            TDm dm(m_app->path(), host);
            QCOMPARE(Journal::head(dm.DataBase), head);
            QVERIFY(Journal::verify(dm.DataBase).intact());
        }

        // The same copy with one amount changed by hand in its voucher table.
        QTemporaryDir changed;
        QList<ZipEntry> entries;
        for (const TableDef *def : TableDefs::all()) {
            const QString copy = QDir(changed.path()).filePath(def->fileName);
            QVERIFY(QFile::copy(m_app->dataDir() + "/" + def->fileName, copy));
            if (def == &TableDefs::buoni())
                execOn(copy, "UPDATE ARCHIVIO_BUONI SET Totale1 = 999");
            entries << ZipEntry(def->fileName.toUtf8(), readFile(copy));
        }
        makeZip(home("VIZIRI.001"), entries);
        const auto before = snapshot(m_app->path());
        MessageBox::clearShown();
        MessageBox::setNextAnswer(QMessageBox::Yes);
        MessageBox::setNextAnswer(QMessageBox::No);
        run(TDlgBackup::Mode::Restore, home("VIZIRI.001"));
        QVERIFY(!m_dialog->restored());
        QCOMPARE(texts().size(), 3);
        QVERIFY2(texts().at(1).contains(QStringLiteral("non conferma le sue tabelle")),
                 qPrintable(texts().at(1)));
        QVERIFY(texts().at(1).contains(QStringLiteral("Buono n. 1 del rendiconto 1")));
        QVERIFY(texts().at(1).contains(QStringLiteral("campo Totale1")));
        QCOMPARE(texts().last(),
                 QStringLiteral("Ripristino annullato: l'archivio corrente non "
                                "è stato modificato."));
        QCOMPARE(snapshot(m_app->path()), before);

        MessageBox::setNextAnswer(QMessageBox::Yes);
        MessageBox::setNextAnswer(QMessageBox::Yes);
        run(TDlgBackup::Mode::Restore, home("VIZIRI.001"));
        QVERIFY(m_dialog->restored());
    }

    // The bounds an unpack keeps, whatever the archive says about itself.
    void unpackLimits_data()
    {
        QTest::addColumn<QList<ZipEntry>>("entries");
        QTest::addColumn<QString>("refusal"); // empty: unpacked
        QTest::addColumn<QStringList>("files");
        const QByteArray big(5000, 'a');
        QTest::newRow("unwanted entries passed by")
            << QList<ZipEntry> {{"a.DAT", "1"}, {"b.exe", "2"}, {"c.DAT", "3"}} << ""
            << QStringList {"a.DAT", "c.DAT"};
        QTest::newRow("a file larger than it may be")
            << QList<ZipEntry> {{"a.DAT", big}} << "troppo grande" << QStringList {};
        QTest::newRow("a larger file that does not say so")
            << QList<ZipEntry> {{"a.DAT", big, AE_IFREG, {}, false}} << "troppo grande"
            << QStringList {};
        QTest::newRow("files larger together than they may be")
            << QList<ZipEntry> {{"a.DAT", QByteArray(900, 'a')}, {"c.DAT", QByteArray(900, 'c')}}
            << "troppo grande" << QStringList {};
        QTest::newRow("too many entries, even unwanted")
            << QList<ZipEntry> {{"a.DAT", "1"}, {"b.exe", "2"}, {"c.exe", "3"}, {"d.exe", "4"}}
            << "più di 3 file" << QStringList {};
    }
    void unpackLimits()
    {
        QFETCH(QList<ZipEntry>, entries);
        QFETCH(QString, refusal);
        QFETCH(QStringList, files);
        QTemporaryDir root;
        const QString archive = root.filePath("copia.zip");
        makeZip(archive, entries);
        BackupArchive::Limits limits;
        limits.wanted = [](const QString &name) { return name.endsWith(".DAT"); };
        limits.sizeLimit = [](const QString &) { return qint64(1000); };
        limits.totalLimit = 1500;
        limits.maxEntries = 3;
        const QString folder = root.filePath("dentro");
        QDir().mkpath(folder);
        const BackupArchive::Result result = BackupArchive::unpack(archive, folder, {}, limits);
        QCOMPARE(result.ok, refusal.isEmpty());
        QVERIFY2(result.error.contains(refusal), qPrintable(result.error));
        if (result.ok)
            QCOMPARE(QDir(folder).entryList(QDir::Files), files);
        // Never more on the disk than the bounds allow.
        qint64 written = 0;
        for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files))
            written += file.size();
        QVERIFY(written <= 1500);
    }

    // Names in the archive can neither leave the destination nor make anything but plain files.
    void entryNamesStayInsideTheFolder()
    {
        QTemporaryDir root;
        const QString archive = root.filePath("estraneo.zip");
        makeZip(archive,
                {{"../fuori.DAT", "a"},
                 {"/tmp/assoluto.DAT", "b"},
                 {"C:\\\\Windows\\\\win.ini", "c"},
                 {"sotto/cartella/Ditte.DAT", "d"},
                 {"..", "e"},
                 {"collegamento", {}, AE_IFLNK, "/etc/passwd"},
                 {"cartella/", {}, AE_IFDIR}});
        const QString inner = root.filePath("dentro/DATI");
        QDir().mkpath(inner);
        const BackupArchive::Result result = BackupArchive::unpack(archive, inner, {});
        QVERIFY2(result.ok, qPrintable(result.error));
        // A link read from the stream is at most a plain file holding the link's text.
        QCOMPARE(
            result.files,
            QStringList({"fuori.DAT", "assoluto.DAT", "win.ini", "Ditte.DAT", "collegamento"}));
        QVERIFY(!QFileInfo(QDir(inner).filePath("collegamento")).isSymLink());
        auto all = snapshot(root.path());
        all.remove("estraneo.zip");
        QCOMPARE(all.keys(),
                 QStringList({"dentro/DATI/Ditte.DAT", "dentro/DATI/assoluto.DAT",
                              "dentro/DATI/collegamento", "dentro/DATI/fuori.DAT",
                              "dentro/DATI/win.ini"}));
        QCOMPARE(all.value("dentro/DATI/fuori.DAT"), QByteArray("a"));
        QVERIFY(!QFile::exists("/tmp/assoluto.DAT") || readFile("/tmp/assoluto.DAT") != "b");

        // Below a folder whose paths are kept, only plain steps keep theirs.
        const QString kept = root.filePath("allegati.zip");
        makeZip(kept,
                {{"Allegati/2017/buono-1/a.pdf", "a"},
                 {"Allegati/../../fuori.pdf", "b"},
                 {"Allegati//b.pdf", "c"}});
        BackupArchive::Limits limits;
        limits.keepsPath = [](const QString &path) { return path.startsWith("Allegati/"); };
        const QString other = root.filePath("altro");
        QDir().mkpath(other);
        const BackupArchive::Result documents = BackupArchive::unpack(kept, other, {}, limits);
        QVERIFY2(documents.ok, qPrintable(documents.error));
        QCOMPARE(documents.files,
                 QStringList({"Allegati/2017/buono-1/a.pdf", "fuori.pdf", "b.pdf"}));
        QCOMPARE(snapshot(other).keys(),
                 QStringList({"Allegati/2017/buono-1/a.pdf", "b.pdf", "fuori.pdf"}));
    }

    // The proposed name on drive A: the floppy question, disks of the given size, one prompt
    // per further disk; the restore asks for them again and joins them.
    void volumesSplitAndJoin()
    {
        writeFile(m_app->dataDir() + "/Allegati.BLB", randomBytes(70000, 7)); // does not compress
        const auto saved = snapshot(m_app->path());
        TDlgBackup::setFloppyVolumeSize(20000);
        MessageBox::setNextAnswer(QMessageBox::Yes);
        run(TDlgBackup::Mode::Backup, "a:\\VIZIRI.001");
        const QStringList shown = texts();
        QCOMPARE(MessageBox::shown().first().caption, QStringLiteral("Salvataggio archivi"));
        QCOMPARE(shown.first(),
                 QStringLiteral("Attenzione assicurarsi che il dischetto(i) sia formattato.\n"
                                "Inserire un dischetto nel drive A.\nContinuare?"));
        QCOMPARE(shown.last(), QStringLiteral("Salvataggio completato con successo"));
        QVERIFY(shown.contains("Inserire il disco n. 2"));
        int volumes = 1;
        while (QFile::exists(home(QStringLiteral("VIZIRI.%1").arg(volumes + 1, 3, 10, QChar('0')))))
            ++volumes;
        QVERIFY(volumes >= 4);
        QCOMPARE(shown.size(), volumes + 1);
        QCOMPARE(shown.at(volumes - 1), QStringLiteral("Inserire il disco n. %1").arg(volumes));
        for (int n = 1; n <= volumes; ++n) {
            const qint64 size
                = QFileInfo(home(QStringLiteral("VIZIRI.%1").arg(n, 3, 10, QChar('0')))).size();
            QVERIFY(size <= 20000);
            QVERIFY(n == volumes || size == 20000);
        }
        const QDir homeDir(m_home->path());
        QCOMPARE(homeDir.entryList(QDir::Files).size(), volumes); // no temporary left behind

        {
            RecordingHost host;
            TDm dm(m_app->path(), host);
            LedgerBuilder::addSupplier(dm, "BIANCHI SPA");
        }
        MessageBox::clearShown();
        MessageBox::setNextAnswer(QMessageBox::Yes);
        run(TDlgBackup::Mode::Restore, "a:\\VIZIRI.001");
        QVERIFY(texts().last().startsWith(QStringLiteral("Ripristino completato con successo")));
        QCOMPARE(texts().count(QStringLiteral("Inserire il disco n. %1").arg(volumes)), 1);
        auto now = snapshot(m_app->path());
        takeKept(now);
        QCOMPARE(now, saved);

        // A disk that is not there: asked again, and given up.
        QVERIFY(QFile::remove(home("VIZIRI.003")));
        MessageBox::clearShown();
        MessageBox::setNextAnswer(QMessageBox::Yes); // restore?
        MessageBox::setNextAnswer(QMessageBox::Ok); // disk 2
        MessageBox::setNextAnswer(QMessageBox::Ok); // disk 3
        MessageBox::setNextAnswer(QMessageBox::Retry); // not found: once more
        MessageBox::setNextAnswer(QMessageBox::Ok); // disk 3 again
        MessageBox::setNextAnswer(QMessageBox::Cancel); // still not found
        expectRestoreRefused("a:\\VIZIRI.001");
        QCOMPARE(texts().count("Inserire il disco n. 3"), 2);
    }

    // A volume that cannot be written ends the backup there: the cause, the failure, and no
    // prompt for a further disk; no temporary file stays behind.
    void aBackupThatCannotWriteStops()
    {
        writeFile(m_app->dataDir() + "/Allegati.BLB", randomBytes(70000, 5));
        TDlgBackup::setFloppyVolumeSize(20000);
        QVERIFY(QDir().mkpath(home("backup/VIZIRI.002"))); // a folder where disk 2's file goes
        MessageBox::setNextAnswer(QMessageBox::Yes);
        run(TDlgBackup::Mode::Backup, "backup/VIZIRI.001");
        const QStringList shown = texts();
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown.at(1), QStringLiteral("Inserire il disco n. 2"));
        QVERIFY(shown.at(2).startsWith(QStringLiteral("Impossibile creare il file")));
        QCOMPARE(shown.at(3), QStringLiteral("Errore durante il Salvataggio."));
        QCOMPARE(QDir(home("backup")).entryList(QDir::Files), QStringList({"VIZIRI.001"}));
    }

    void questionsThatStopABackup_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("overwrite refused") << "copia.001"
                                           << "ATTENZIONE";
        QTest::newRow("floppy refused") << "b:\\nuova.001"
                                        << "Salvataggio archivi";
    }
    void questionsThatStopABackup()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        writeFile(home("copia.001"), "copia precedente");
        const auto before = snapshot(m_home->path());
        run(TDlgBackup::Mode::Backup, name); // the questions answered by their default, No
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().caption, caption);
        QCOMPARE(MessageBox::shown().first().defaultButton, QMessageBox::No);
        if (caption == "ATTENZIONE")
            QCOMPARE(texts().first(),
                     QStringLiteral("Attenzione il file selezionato già eseiste.\n"
                                    "Sovrascrivere il file?"));
        QCOMPARE(snapshot(m_home->path()), before);
    }

    // The archive's name says whose data it holds; a name typed by an office cannot lead
    // anywhere else.
    void namesSayWhoseDataTheyHold_data()
    {
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("archive");
        QTest::newRow("plain") << "COMUNE DI PISA"
                               << "Ordavo-COMUNE-DI-PISA.001";
        QTest::newRow("accents and signs") << "Comune di Forlì - Economato"
                                           << "Ordavo-Comune-di-Forli-Economato.001";
        QTest::newRow("a path") << "../../etc/passwd"
                                << "Ordavo-etc-passwd.001";
        QTest::newRow("none yet") << ""
                                  << "Ordavo.001";
        QTest::newRow("long") << "Unione dei Comuni della Bassa Val di Cecina e della Val di Fine"
                              << "Ordavo-Unione-dei-Comuni-della-Bassa-Val-di.001";
    }
    void namesSayWhoseDataTheyHold()
    {
        QFETCH(QString, entity);
        QFETCH(QString, archive);
        QCOMPARE(TDlgBackup::archiveNameFor(entity), archive);
    }

    // The backup proposes the name with the day in the documents folder; the restore proposes
    // the newest archive there, also one made under the old name.
    void proposedNames()
    {
        const auto proposed = [&](TDlgBackup::Mode mode) {
            QString shown;
            auto done = ModalDriver::onNextModal([&](QWidget *dlg) {
                shown = ModalDriver::find<QLineEdit>(dlg, "txtFileName")->text();
                ModalDriver::click(dlg, "CancelBtn");
            });
            if (mode == TDlgBackup::Mode::Backup)
                m_dialog->ExecuteBackup(TDlgBackup::archiveNameFor("COMUNE DI PISA"));
            else
                m_dialog->ExecuteRestore("VIZIRI.001", m_app->dataDir() + "/");
            return shown;
        };
        const QString documents
            = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(proposed(TDlgBackup::Mode::Backup),
                 QDir(documents).filePath(
                     QStringLiteral("Ordavo-COMUNE-DI-PISA-%1.001")
                         .arg(Clock::instance().today().toString(QStringLiteral("yyyy-MM-dd")))));
        QVERIFY(QDir().mkpath(documents));
        writeFile(QDir(documents).filePath("VIZIRI-2016-05-02.001"), "vecchio");
        QCOMPARE(QFileInfo(proposed(TDlgBackup::Mode::Restore)).fileName(),
                 QStringLiteral("VIZIRI-2016-05-02.001"));
    }

    void restoreOfAMissingFile()
    {
        const auto before = snapshot(m_app->path());
        run(TDlgBackup::Mode::Restore, "c:\\manca.001");
        QCOMPARE(
            texts(),
            QStringList(
                {"Il file di ripristino c:\\manca.001\nnon esiste. Selezionare un file valido."}));
        QCOMPARE(snapshot(m_app->path()), before);
    }

    // "&Chiudi" pressed while the backup runs is ignored; afterwards it closes. The dialog
    // shows its mode, and the browse button fills the name.
    void dialogDuringAndAfterARun()
    {
        writeFile(m_app->dataDir() + "/Allegati.BLB", randomBytes(300000, 9));
        Choosers::setFileScript([this](const Choosers::FileRequest &request) {
            [&] { QCOMPARE(request.proposed, home("VIZIRI.001")); }();
            return home("scelto.001");
        });
        bool visibleDuringRun = false;
        bool visibleAfterRun = false;
        run(TDlgBackup::Mode::Backup, "x", [&](QWidget *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Salvataggio archivi"));
            QCOMPARE(ModalDriver::find<QPushButton>(dlg, "OKBtn")->text(),
                     QStringLiteral("&Salvataggio"));
            QCOMPARE(ModalDriver::find<QPushButton>(dlg, "CancelBtn")->text(),
                     QStringLiteral("&Chiudi"));
            QVERIFY(!ModalDriver::find<QProgressBar>(dlg, "prog")->isVisible());
            ModalDriver::fill(dlg, "txtFileName", "a:\\VIZIRI.001");
            ModalDriver::click(dlg, "SpeedButton1");
            QTimer::singleShot(0, dlg, [&, dlg] {
                ModalDriver::click(dlg, "CancelBtn");
                visibleDuringRun = dlg->isVisible() && m_dialog->running();
            });
            ModalDriver::click(dlg, "OKBtn");
            visibleAfterRun = dlg->isVisible();
            QVERIFY(!ModalDriver::find<QProgressBar>(dlg, "prog")->isVisible());
        });
        QVERIFY(visibleDuringRun);
        QVERIFY(visibleAfterRun);
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(texts(), QStringList({"Salvataggio completato con successo"}));
        QVERIFY(QFile::exists(home("scelto.001")));

        MessageBox::clearShown();
        run(TDlgBackup::Mode::Restore, "x", [](QWidget *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Ripristino archivi"));
            QCOMPARE(ModalDriver::find<QPushButton>(dlg, "OKBtn")->text(),
                     QStringLiteral("&Ripristino"));
        });
        QVERIFY(MessageBox::shown().isEmpty());
    }
};

QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
