/*
 * Tests the web update: the version comparison, the parser of the information file, and the update
 * dialog TdlgWWWUpdate run end to end against a local TinyHttpServer. init scripts MessageBox,
 * counts restarts through a replacement restarter and installs the tests' public key; cleanup
 * undoes each setting and checks that no override cursor is left behind. Each dialog test serves
 * files, points setUpdateServer at the server, uses a TempAppDir as the program's folder, queues
 * message box answers in the order the dialog asks, runs the check and then inspects the messages,
 * caption, progress bar, server requests and the folder's files.
 */
#include "core/UpdateSignature.h"
#include "maintenance/AutoUpgrader.h"
#include "maintenance/WebUpdate.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "support/TinyHttpServer.h"
#include "widgets/MessageBox.h"
#include "widgets/UrlOpener.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {
// The information file is fetched from this path; the files it lists are served from kDir plus
// their names.
const QString kInfoPath = QStringLiteral("/Update/SwDownload/Ordavo/release.inf");
const QString kDir = QStringLiteral("/Update/SwDownload/Ordavo/");
// Shown first in every check, before any request; the double space is part of the expected text.
const QString kDialUpWarning
    = QStringLiteral("Si avverte che se si dispone di una connessione diretta ad Internet\n"
                     "tramite Modem, tale connessione non sarà automaticamente chiusa  al\n"
                     "termine della procedura di aggiornamento. Quindi la connessione dovrà\n"
                     "essere chiusa manualmente");
const QString kNoUpdate = QStringLiteral("Nessuna nuova versione trovata. Attualmente stai\n"
                                         "usando la versione più recente di questo programma.");
const QString kUnsigned = QStringLiteral("Il file che contiene le informazioni di aggiornamento "
                                         "non porta la firma del programmatore.\n\n"
                                         "L'aggiornamento non è stato eseguito.");
const QString kUnreadable = QStringLiteral("Il file che contiene le informazioni di aggiornamento "
                                           "sul sito del programmatore non è leggibile.");
const QString kConnectionLost = QStringLiteral(
    "Connessione con il server remoto persa.\n\nPer favore ripristina la connessione e prova ad\n"
    "aggiornare questo software più tardi.");

// The tests' own key pair: the maker's secret key is never in the repository.
const UpdateSignature::KeyPair &testKeys()
{
    // Generated once per run and shared by all tests, so files signed by signedInfo always match
    // the public key installed in init.
    static const UpdateSignature::KeyPair keys = UpdateSignature::generate();
    return keys;
}

QByteArray signedInfo(const QByteArray &text)
{
    // The result is served as is; refusedAnnouncement edits such output to check that any change
    // after signing is refused.
    return UpdateSignature::sign(text, testKeys().secretKey);
}

QByteArray sha(const QByteArray &data)
{
    // Lower-case hex, the 64-character form the File= lines carry.
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing file reads as "<missing>", so a comparison fails with a visible value instead of
    // an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // QVERIFY here returns only from this helper, so the calling test carries on after a failed
    // open.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QStringList shownTexts()
{
    QStringList texts;
    // Only the texts are collected; callers do not compare captions, icons or buttons.
    for (const auto &m : MessageBox::shown())
        texts << m.text;
    return texts;
}
} // namespace

class TestUpdate : public QObject
{
    Q_OBJECT
private:
    // Incremented by the restarter installed in init, so a test can check for exactly one restart
    // or none.
    int m_restarts = 0;

    // Presses "Avvia Aggiornamento" and waits until the check has ended, however it ends.
    static void runCheck(TdlgWWWUpdate &dialog)
    {
        dialog.OKBtnClick();
        // Waits up to 10 s for isBusy to turn false, whether the check succeeded, failed or was
        // declined.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.upgrader()->isBusy(), 10000);
        // Lets the last queued events of the transfer be processed before the test reads the
        // dialog and the files.
        QTest::qWait(20); // the last events of the transfer
    }

    static QString caption(const TdlgWWWUpdate &d) { return d.windowTitle(); }
    static int progress(TdlgWWWUpdate &d)
    {
        // The tests expect 100 after a check that found nothing or installed, and 0 after one that
        // was broken off.
        return ModalDriver::find<QProgressBar>(&d, "ProgressBar1")->value();
    }

private slots:
    void initTestCase() { pinTestEnvironment(); }
    void init()
    {
        MessageBox::startScripting();
        m_restarts = 0;
        // The lambda captures this, so cleanup removes it before the test object could go away.
        AutoUpgrader::setRestarter([this] { ++m_restarts; });
        setUpdatePublicKey(testKeys().publicKey);
    }
    void cleanup()
    {
        setUpdateServer({});
        setUpdatePublicKey({});
        setUrlOpener({});
        AutoUpgrader::setRestarter({});
        MessageBox::stopScripting();
        // Checked after every test: no path through the dialog may leave the wait cursor set.
        QVERIFY(!QApplication::overrideCursor());
    }

    void defaultAddress()
    {
        QCOMPARE(updateInfoUrl().toString(),
                 QStringLiteral("https://www.ordavo.it/Update/SwDownload/Ordavo/release.inf"));
        QCOMPARE(updatePublicKey().size(), UpdateSignature::kPublicKeyBytes);
    }

    void versionComparison_data()
    {
        QTest::addColumn<QString>("announced");
        QTest::addColumn<int>("expected"); // 1 newer, 0 not newer, -1 no number
        QTest::newRow("higher") << "13.10" << 1;
        QTest::newRow("next edition") << "14" << 1;
        QTest::newRow("same") << "13.00" << 0;
        // "13" and "13.00" are equal as numbers, so the shorter form is not newer.
        QTest::newRow("same, written short") << "13" << 0;
        QTest::newRow("lower") << "12.99" << 0;
        QTest::newRow("by number, not by text") << "13.0001" << 1;
        QTest::newRow("no number") << "tredici" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void versionComparison()
    {
        QFETCH(QString, announced);
        QFETCH(int, expected);
        const auto newer = isNewerVersion(announced, QStringLiteral("13.00"));
        // isNewerVersion returns an empty optional when the announced text holds no number,
        // otherwise whether it is newer; the row maps empty to -1.
        QCOMPARE(newer ? int(*newer) : -1, expected);
    }

    void informationFile()
    {
        // Sixty-four hex digits, the length of a SHA-256 digest written in hex.
        const QByteArray hash(64, 'a');
        const auto info
            = parseUpdateInfo("; comment\r\nVersion=13.10\r\nMessage=Prima riga\r\n"
                              "Message=Seconda riga\r\n\r\nFile=ordavo;"
                              + hash.toUpper() + "\r\nFile=manuale.html;" + hash + "\r\n");
        QVERIFY(info);
        QCOMPARE(info->version, QStringLiteral("13.10"));
        QCOMPARE(info->message, QStringList({"Prima riga", "Seconda riga"}));
        QCOMPARE(info->files.size(), 2);
        QCOMPARE(info->files.at(0).name, QStringLiteral("ordavo"));
        // The first file was given with an upper-case checksum and is expected to be stored in
        // lower case.
        QCOMPARE(info->files.at(0).sha256, hash);
    }

    // What a server could send that must not be trusted.
    void unusableInformationFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        const QByteArray hash(64, 'a');
        QTest::newRow("web page") << QByteArray("<html><body>Pagina non trovata</body></html>");
        QTest::newRow("no version") << QByteArray("Message=ciao\nFile=ordavo;" + hash);
        QTest::newRow("version no number") << QByteArray("Version=nuova");
        QTest::newRow("file without checksum") << QByteArray("Version=14\nFile=ordavo");
        // A checksum shorter than the 64 hex digits of a SHA-256.
        QTest::newRow("short checksum") << QByteArray("Version=14\nFile=ordavo;abc123");
        QTest::newRow("parent folder") << QByteArray("Version=14\nFile=../ordavo;" + hash);
        QTest::newRow("sub folder") << QByteArray("Version=14\nFile=DATI/Esercizi.DAT;" + hash);
        QTest::newRow("absolute") << QByteArray("Version=14\nFile=/usr/bin/ordavo;" + hash);
        QTest::newRow("other server") << QByteArray("Version=14\nFile=http://x.example/a;" + hash);
        // Only the program's own files, each once: never the data, the credentials, a table.
        QTest::newRow("the data folder") << QByteArray("Version=14\nFile=DATI;" + hash);
        QTest::newRow("the configuration") << QByteArray("Version=14\nFile=Ente.ini;" + hash);
        QTest::newRow("a table") << QByteArray("Version=14\nFile=Esercizi.DAT;" + hash);
        QTest::newRow("a hidden file") << QByteArray("Version=14\nFile=.profile;" + hash);
        // The third name differs from the first only in case and must count as the same file.
        QTest::newRow("a file named twice")
            << QByteArray("Version=14\nFile=ordavo;" + hash + "\nFile=manuale.html;" + hash
                          + "\nFile=ORDAVO;" + hash);
    }
    void unusableInformationFile()
    {
        QFETCH(QByteArray, text);
        // Each row must yield no result at all, not a partial one.
        QVERIFY(!parseUpdateInfo(text));
    }

    // No newer version: the dialog says so in its caption, which stays for the rest of the run,
    // and it can be closed with "Non Aggiornare".
    void noUpdate()
    {
        TinyHttpServer server;
        // The same version as the running 13.00, so nothing is newer.
        server.serve(kInfoPath, signedInfo(QByteArray("Version=13.00\nMessage=Niente di nuovo\n")));
        setUpdateServer(server.url());
        TempAppDir app;
        TdlgWWWUpdate dialog(app.path());
        runCheck(dialog);
        QCOMPARE(shownTexts(), QStringList({kDialUpWarning, kNoUpdate}));
        QCOMPARE(caption(dialog), QStringLiteral("Aggiornamento non disponibile"));
        // A check that finds nothing still ends with a full bar.
        QCOMPARE(progress(dialog), 100);
        // Only the information file is requested.
        QCOMPARE(server.requests, QStringList({kInfoPath}));

        auto closed
            = ModalDriver::onNextModal([](QWidget *d) { ModalDriver::click(d, "esciagg"); });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(*closed);
        // The caption set by the check survives closing the dialog.
        QCOMPARE(caption(dialog), QStringLiteral("Aggiornamento non disponibile"));
    }

    // A failing check says why, ends as broken off, and the check can be started again.
    void failingCheck_data()
    {
        QTest::addColumn<int>("kind"); // 0 not found, 1 refused, 2 garbage, 3 silent server
        QTest::addColumn<QString>("message");
        QTest::newRow("not found")
            << 0
            << "Il file che contiene le informazioni di aggiornamento non è stato trovato sul sito "
               "del programmatore.";
        QTest::newRow("refused")
            << 1
            << "Host 127.0.0.1 non raggiungibile.\n\nPer favore controllare la connessione a "
               "Internet e\nprovare ad aggiornare questo software più tardi.";
        QTest::newRow("garbage") << 2 << kUnsigned;
        QTest::newRow("too slow")
            << 3
            << "Host 127.0.0.1 non raggiungibile.\n\nPer favore controllare la connessione a "
               "Internet e\nprovare ad aggiornare questo software più tardi.";
    }
    void failingCheck()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        TinyHttpServer server;
        if (kind == 2)
            server.serve(kInfoPath, QByteArray("\x89PNG\r\n\x1a\n\0\0garbage", 17));
        if (kind == 3)
            server.serve(kInfoPath, TinyHttpServer::Answer {200, "Version=14\n", 3000});
        // The refused row points the dialog away from the local server, so nothing is served to
        // it.
        setUpdateServer(kind == 1 ? TinyHttpServer::refusingUrl() : server.url());
        TempAppDir app;
        TdlgWWWUpdate dialog(app.path());
        // Must be set before the check starts; 300 ms keeps the slow-server row short.
        dialog.upgrader()->TimeoutMs = 300;
        runCheck(dialog);
        QCOMPARE(shownTexts(), QStringList({kDialUpWarning, message}));
        QCOMPARE(caption(dialog), QStringLiteral("Aggiornamento annullato"));
        QCOMPARE(progress(dialog), 0);
        QVERIFY(ModalDriver::find<QPushButton>(&dialog, "avviaagg")->isEnabled());
        // The Aggiornamento subfolder must not exist after a check has ended; the path is joined
        // without a separator, so app.path() ends with one.
        QVERIFY(!QDir(app.path() + "Aggiornamento").exists());

        // A second run after clearing the record shows that a failed check can be started again
        // and ends the same way, warning included.
        MessageBox::clearShown();
        runCheck(dialog);
        QCOMPARE(shownTexts(), QStringList({kDialUpWarning, message}));
    }

    // A newer version: after "Sì" every listed file is downloaded, checked and put in the
    // program's folder, and the program restarts.
    void update()
    {
        const QByteArray program = "nuovo programma";
        const QByteArray manual = "<html>nuovo manuale</html>";
        TinyHttpServer server;
        server.serve(kInfoPath,
                     signedInfo("Version=13.10\nMessage=Esercizio 2018.\nFile=ordavo;"
                                + sha(program) + "\nFile=manuale.html;" + sha(manual) + "\n"));
        server.serve(kDir + "ordavo", program);
        server.serve(kDir + "manuale.html", manual);
        setUpdateServer(server.url());
        TempAppDir app;
        writeFile(app.filePath("ordavo"), "vecchio programma");
        // The old program is executable, and the new file is expected to keep the owner's exec
        // permission.
        QFile(app.filePath("ordavo"))
            .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TdlgWWWUpdate dialog(app.path());
        // Answers are queued in the order asked: Ok for the dial-up warning, then Yes to the
        // new-version question.
        MessageBox::setNextAnswer(QMessageBox::Ok);
        MessageBox::setNextAnswer(QMessageBox::Yes);
        runCheck(dialog);

        const QStringList texts = shownTexts();
        QCOMPARE(texts.size(), 3);
        // The question shows the announced Message lines between its two fixed lines.
        QCOMPARE(texts.at(1),
                 QStringLiteral("Una nuova versione di ORDAVO è stata rilasciata.\n"
                                "Esercizio 2018.\n"
                                "Vuoi aggiornare la tua versione con la più recente?"));
        QCOMPARE(readFile(app.filePath("ordavo")), program);
        QVERIFY(QFile(app.filePath("ordavo")).permissions() & QFile::ExeOwner);
        QCOMPARE(readFile(app.filePath("manuale.html")), manual);
        // After success no ordavo.old and no Aggiornamento folder may remain.
        QVERIFY(!QFile::exists(app.filePath("ordavo.old")));
        QVERIFY(!QDir(app.path() + "Aggiornamento").exists());
        QCOMPARE(progress(dialog), 100);
        QCOMPARE(m_restarts, 1);
    }

    // Whatever goes wrong on the way, the program's folder stays as it was and nothing restarts.
    void brokenDownload_data()
    {
        QTest::addColumn<int>("kind"); // 0 altered file, 1 connection lost, 2 user says No
        QTest::addColumn<QString>("message"); // the last message shown
        QTest::newRow("altered on the way")
            << 0
            << "Il file ordavo non è arrivato integro.\n\nL'aggiornamento è stato interrotto: "
               "nessun file è stato modificato.";
        QTest::newRow("connection lost") << 1 << kConnectionLost;
        QTest::newRow("update declined") << 2 << QString();
    }
    void brokenDownload()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        const QByteArray program = "nuovo programma, abbastanza lungo da essere spezzato";
        const QByteArray manual = "nuovo manuale";
        TinyHttpServer server;
        server.serve(kInfoPath,
                     signedInfo("Version=14\nFile=manuale.html;" + sha(manual) + "\nFile=ordavo;"
                                + sha(program) + "\n"));
        server.serve(kDir + "manuale.html", manual);
        if (kind == 0)
            server.serve(kDir + "ordavo", "nuovo programma, ma non quello annunciato");
        else
            server.serve(kDir + "ordavo", TinyHttpServer::Answer {200, program, 0, kind == 1});
        setUpdateServer(server.url());
        TempAppDir app;
        writeFile(app.filePath("ordavo"), "vecchio programma");
        writeFile(app.filePath("manuale.html"), "vecchio manuale");
        TdlgWWWUpdate dialog(app.path());
        MessageBox::setNextAnswer(QMessageBox::Ok);
        MessageBox::setNextAnswer(kind == 2 ? QMessageBox::No : QMessageBox::Yes);
        runCheck(dialog);

        // A declined update has no final message to check; instead only the information file may
        // have been requested.
        if (!message.isEmpty())
            QCOMPARE(shownTexts().constLast(), message);
        else
            QCOMPARE(server.requests, QStringList({kInfoPath}));
        QCOMPARE(readFile(app.filePath("ordavo")), QByteArray("vecchio programma"));
        QCOMPARE(readFile(app.filePath("manuale.html")), QByteArray("vecchio manuale"));
        // Exactly the two old files remain: no partial download and no leftover copy.
        QCOMPARE(QDir(app.path()).entryList(QDir::Files), QStringList({"manuale.html", "ordavo"}));
        QVERIFY(!QDir(app.path() + "Aggiornamento").exists());
        QCOMPARE(caption(dialog), QStringLiteral("Aggiornamento annullato"));
        QCOMPARE(progress(dialog), 0);
        QCOMPARE(m_restarts, 0);
    }

    // A file missing on the server: the user chooses between skipping it and giving up.
    void missingFile_data()
    {
        QTest::addColumn<bool>("skip");
        QTest::newRow("skip it") << true;
        QTest::newRow("give up") << false;
    }
    void missingFile()
    {
        QFETCH(bool, skip);
        const QByteArray manual = "nuovo manuale";
        TinyHttpServer server;
        server.serve(kInfoPath,
                     signedInfo("Version=14\nFile=extra.frf;" + QByteArray(64, 'b')
                                + "\nFile=manuale.html;" + sha(manual) + "\n"));
        server.serve(kDir + "manuale.html", manual);
        setUpdateServer(server.url());
        TempAppDir app;
        writeFile(app.filePath("manuale.html"), "vecchio manuale");
        TdlgWWWUpdate dialog(app.path());
        MessageBox::setNextAnswer(QMessageBox::Ok);
        MessageBox::setNextAnswer(QMessageBox::Yes);
        // The third answer replies to the skip question: Yes skips the file, No gives up.
        MessageBox::setNextAnswer(skip ? QMessageBox::Yes : QMessageBox::No);
        runCheck(dialog);

        QVERIFY(shownTexts().contains(
            "File extra.frf non presente o inaccessibile.\n\nVuoi provare a saltare questo file e "
            "continuare l' aggiornamento?"));
        QCOMPARE(readFile(app.filePath("manuale.html")),
                 skip ? manual : QByteArray("vecchio manuale"));
        QVERIFY(!QFile::exists(app.filePath("extra.frf")));
        QCOMPARE(m_restarts, skip ? 1 : 0);
    }

    // An information file that is not the maker's, or an answer that never ends: nothing is
    // downloaded, nothing installed, and the check ends in bounded time.
    void refusedAnnouncement_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("not signed") << 0 << kUnsigned;
        QTest::newRow("signed with another key") << 1 << kUnsigned;
        QTest::newRow("changed after signing") << 2 << kUnsigned;
        QTest::newRow("a file named twice") << 3 << kUnreadable;
        QTest::newRow("an endless answer") << 4 << kUnreadable;
        QTest::newRow("a slow endless answer") << 5
                                               << "L'aggiornamento non si è concluso nel tempo "
                                                  "massimo previsto ed è stato interrotto.\n\n"
                                                  "Nessun file è stato modificato.";
    }
    void refusedAnnouncement()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        const QByteArray info = "Version=14\nFile=ordavo;" + sha("nuovo") + "\n";
        TinyHttpServer server;
        switch (kind) {
        case 0:
            server.serve(kInfoPath, info);
            break;
        case 1:
            server.serve(kInfoPath,
                         UpdateSignature::sign(info, UpdateSignature::generate().secretKey));
            break;
        case 2:
            // The signed output is altered after signing, so its signature no longer matches.
            server.serve(kInfoPath, signedInfo(info).replace("Version=14", "Version=15"));
            break;
        case 3:
            // Correctly signed but naming ordavo twice: the expected unreadable message shows the
            // content rule still applies after the signature passes.
            server.serve(kInfoPath, signedInfo(info + "File=ordavo;" + sha("altro") + "\n"));
            break;
        case 4:
            server.serve(kInfoPath,
                         TinyHttpServer::Answer {200, QByteArray(16 * 1024, 'V'), 0, false, 1});
            break;
        case 5:
            // A short body with last value 50, the slow row; with DeadlineMs at 1000 it is
            // expected to stop with the deadline message.
            server.serve(kInfoPath, TinyHttpServer::Answer {200, "Version=1", 0, false, 50});
            break;
        }
        server.serve(kDir + "ordavo", "nuovo");
        setUpdateServer(server.url());
        TempAppDir app;
        writeFile(app.filePath("ordavo"), "vecchio programma");
        TdlgWWWUpdate dialog(app.path());
        // Caps the whole check at one second, so the slow rows end in bounded time.
        dialog.upgrader()->DeadlineMs = 1000;
        MessageBox::setNextAnswer(QMessageBox::Ok);
        MessageBox::setNextAnswer(QMessageBox::Yes);
        runCheck(dialog);
        QCOMPARE(shownTexts(), QStringList({kDialUpWarning, message}));
        // In every row ordavo is never requested.
        QCOMPARE(server.requests, QStringList({kInfoPath}));
        QCOMPARE(readFile(app.filePath("ordavo")), QByteArray("vecchio programma"));
        QCOMPARE(caption(dialog), QStringLiteral("Aggiornamento annullato"));
    }

    // A download that grows past any file of the program, or never ends, or an announcement
    // without files: the program's folder stays as it was and nothing restarts.
    void refusedDownload_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("larger than any file of ours")
            << 0
            << "Il file ordavo è più grande di qualsiasi file del programma.\n\n"
               "L'aggiornamento è stato interrotto: nessun file è stato modificato.";
        QTest::newRow("slow and endless") << 1
                                          << "L'aggiornamento non si è concluso nel tempo massimo "
                                             "previsto ed è stato interrotto.\n\n"
                                             "Nessun file è stato modificato.";
        QTest::newRow("no file announced")
            << 2
            << "L'aggiornamento annunciato non contiene alcun file.\n\n"
               "Il programma è rimasto alla versione precedente.";
    }
    void refusedDownload()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        TinyHttpServer server;
        server.serve(kInfoPath,
                     signedInfo(kind == 2 ? "Version=14\nMessage=Vuoto.\n"
                                          : "Version=14\nFile=ordavo;" + sha("x") + "\n"));
        server.serve(kDir + "ordavo",
                     TinyHttpServer::Answer {200, QByteArray(kind == 0 ? 16 * 1024 : 10, 'x'), 0,
                                             false, kind == 0 ? 1 : 50});
        setUpdateServer(server.url());
        TempAppDir app;
        writeFile(app.filePath("ordavo"), "vecchio programma");
        TdlgWWWUpdate dialog(app.path());
        dialog.upgrader()->DeadlineMs = 1000;
        // The per-file size limit that row 0 is expected to exceed.
        dialog.upgrader()->MaxFileBytes = 100 * 1024;
        MessageBox::setNextAnswer(QMessageBox::Ok);
        MessageBox::setNextAnswer(QMessageBox::Yes);
        runCheck(dialog);
        QCOMPARE(shownTexts().constLast(), message);
        QCOMPARE(readFile(app.filePath("ordavo")), QByteArray("vecchio programma"));
        // Only the old program remains in the folder.
        QCOMPARE(QDir(app.path()).entryList(QDir::Files), QStringList({"ordavo"}));
        QVERIFY(!QDir(app.path() + "Aggiornamento").exists());
        QCOMPARE(m_restarts, 0);
    }

    // Closing the dialog in the middle of a download breaks it off without a message.
    void closeWhileDownloading()
    {
        TinyHttpServer server;
        server.serve(kInfoPath, signedInfo("Version=14\nFile=ordavo;" + sha("x") + "\n"));
        // The third value of 3000 keeps this download open long enough to close the dialog during
        // it.
        server.serve(kDir + "ordavo", TinyHttpServer::Answer {200, "x", 3000});
        setUpdateServer(server.url());
        TempAppDir app;
        writeFile(app.filePath("ordavo"), "vecchio programma");
        TdlgWWWUpdate dialog(app.path());
        MessageBox::setNextAnswer(QMessageBox::Ok);
        MessageBox::setNextAnswer(QMessageBox::Yes);
        dialog.OKBtnClick();
        // The second request is ordavo, so the download has begun when the dialog is closed.
        QTRY_VERIFY(server.requests.size() == 2);
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // The start button stays disabled while a check runs.
        QVERIFY(!ModalDriver::find<QPushButton>(&dialog, "avviaagg")->isEnabled());
        dialog.reject();
        QTRY_VERIFY(!dialog.upgrader()->isBusy());
        // Only the warning and the question were shown: breaking off by closing adds no message.
        QCOMPARE(MessageBox::shown().size(), 2);
        QCOMPARE(readFile(app.filePath("ordavo")), QByteArray("vecchio programma"));
        QVERIFY(!QDir(app.path() + "Aggiornamento").exists());
    }

    // The reminder: the address text opens the mail composer and the reminder stays on screen;
    // "&Si" accepts.
    void reminder()
    {
        QList<QUrl> opened;
        setUrlOpener([&](const QUrl &url) {
            opened << url;
            return true;
        });
        TdlgSpotBox spot;
        spot.entityName = QStringLiteral("COMUNE DI VALLEVERDE");
        bool stillOpen = false;
        auto done = ModalDriver::onNextModal([&](QWidget *d) {
            // Clicked while the reminder is open as a modal dialog.
            QTest::mouseClick(ModalDriver::find<QLabel>(d, "Label3"), Qt::LeftButton);
            // Read right after the click: opening the composer must not close the reminder.
            stillOpen = d->isVisible();
            ModalDriver::click(d, "Si");
        });
        QCOMPARE(spot.exec(), int(QDialog::Accepted));
        QVERIFY(*done);
        QVERIFY(stillOpen);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).scheme(), QStringLiteral("mailto"));
        QCOMPARE(opened.at(0).path(), QStringLiteral("informazioni@ordavo.it"));
        QCOMPARE(ModalDriver::find<QLabel>(&spot, "Label3")->text(),
                 QStringLiteral("Scrivi a informazioni@ordavo.it"));

        // The same dialog is shown again; Escape rejects it.
        auto no = ModalDriver::onNextModal([](QWidget *d) { QTest::keyClick(d, Qt::Key_Escape); });
        QCOMPARE(spot.exec(), int(QDialog::Rejected));
        QVERIFY(*no);
    }
};

QTEST_MAIN(TestUpdate)
#include "tst_update.moc"
