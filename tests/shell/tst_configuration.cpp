/*
 * Tests how the application reads and writes Ente.ini and how the entity dialog edits the
 * configuration. Each test starts from a new temporary application folder and an empty AppState.
 * Raw bytes written by writeFile, or no file at all, go through LoadConfiguration into
 * m_state.config. SaveConfiguration writes it back, and fileNow re-reads the file on disk to check
 * what actually landed there. Data-driven rows cover files that cannot be read and values that
 * cannot be parsed.
 */
#include "core/IniFile.h"
#include "core/Password.h"
#include "shell/Configuration.h"
#include "shell/TdlgPers.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <sys/stat.h>

class TestConfiguration : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TempAppDir> m_dir;
    AppState m_state;

    // Truncate keeps a longer earlier content from leaving a tail. The QFile closes when the
    // method returns, so the bytes are on disk before the caller loads. `name` lets a test create
    // the file under another letter case.
    void writeFile(const QByteArray &content, const QString &name = QStringLiteral("Ente.ini"))
    {
        QFile file(m_dir->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    // Resolves the path through configurationPath rather than a fixed name. In
    // saveKeepsWhatItDoesNotKnow it therefore reads ENTE.INI, the file actually present.
    IniFile fileNow()
    {
        IniFile ini(configurationPath(m_dir->path()));
        ini.load();
        return ini;
    }

private slots:
    void initTestCase() { pinTestEnvironment(); } // today is 15/03/2017
    // A fresh folder and state per test, so no Ente.ini or configuration value carries over from
    // the test before.
    void init()
    {
        m_dir = std::make_unique<TempAppDir>();
        m_state = AppState();
        m_state.applicationDir = m_dir->path();
    }

    void firstRun()
    {
        // No Ente.ini exists here, so this load takes the first-run path and writes its defaults.
        LoadConfiguration(m_state);
        // The first-run values are in the file at once, before the run ends.
        IniFile ini = fileNow();
        QCOMPARE(ini.readString("SETUP", "INTERNALVERSION"), QStringLiteral("2004567"));
        QCOMPARE(ini.readString("LOGIN", "LAST_PASSWORD_CHANGE"), QStringLiteral("15/12/2016"));
        QCOMPARE(ini.readString("LOGIN", "LAST_LOGIN"), QStringLiteral("15/03/2017"));
        QCOMPARE(ini.readString("LOGIN", "CONSERVA_PASSWORD"), QStringLiteral("1"));
        // The entity section is absent after the first load; only the save below creates it.
        QVERIFY(!ini.hasSection("ENTE"));
        const Configuration &c = m_state.config;
        QCOMPARE(DecodePassword(c.password), QStringLiteral("quadernoblue"));
        QCOMPARE(c.lastPasswordChange.toText(), QStringLiteral("15/12/2016"));
        QCOMPARE(c.keepPassword, QStringLiteral("1"));
        QCOMPARE(c.openYearId, 0);
        QVERIFY(!c.reminderDate.isSet());
        QVERIFY(c.historyPending);

        // The end of the run adds the entity and the open year.
        m_state.config.openYearId = 7;
        QVERIFY(SaveConfiguration(m_state));
        ini = fileNow();
        QCOMPARE(ini.readString("CONFIG", "ESCORRENTE"), QStringLiteral("7"));
        QVERIFY(ini.hasKey("ENTE", "DENOMINAZIONE"));
        // An unset reminder date is stored as this text. The "spot date unreadable" row reads back
        // the same value.
        QCOMPARE(ini.readString("ENTE", "SPOT_DATE"), QStringLiteral("30/12/1899"));
        // historyPending true is saved as "1"; saveKeepsWhatItDoesNotKnow shows false saved as
        // "0".
        QCOMPARE(ini.readString("ENTE", "HISTORY13.00"), QStringLiteral("1"));
    }

    // An Ente.ini that is there but cannot be read (a folder, a pipe, a link to nowhere) must
    // neither let the first-run password in nor be written over at the end of the run.
    void unreadableFileIsNeverTheFirstRun_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << "folder";
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("dangling link") << "link";
    }
    // The folder, pipe and dangling link each exist at the path without being a readable regular
    // file.
    void unreadableFileIsNeverTheFirstRun()
    {
        QFETCH(QString, kind);
        const QString path = m_dir->filePath("Ente.ini");
        if (kind == "folder")
            QVERIFY(QDir().mkpath(path));
        else if (kind == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(m_dir->filePath("altrove/Ente.ini"), path));
        LoadConfiguration(m_state); // returns at once: a pipe is never read
        // The password stays empty, so the first-run default password is never set. The save is
        // refused, so the link's target is not created and the path is not replaced by a file.
        QVERIFY(m_state.config.unreadable);
        QVERIFY(m_state.config.password.isEmpty());
        QVERIFY(!SaveConfiguration(m_state));
        QVERIFY(!QFileInfo::exists(m_dir->filePath("altrove/Ente.ini")));
        QCOMPARE(QFileInfo(path).isFile(), false);
    }

    void initialisedFileWithoutLoginSection()
    {
        // INTERNALVERSION marks the file as initialised, so this is not a first run even though
        // [LOGIN] is missing.
        writeFile("[SETUP]\nINTERNALVERSION=2004567\n[ENTE]\nDENOMINAZIONE=COMUNE DI PISA\n");
        LoadConfiguration(m_state);
        QVERIFY(m_state.config.password.isEmpty());
        QCOMPARE(m_state.config.entityName, QStringLiteral("COMUNE DI PISA"));
        QVERIFY(!fileNow().hasSection("LOGIN")); // nothing written at load
        // With no change date in the file, the change date falls back to today.
        QCOMPARE(m_state.config.lastPasswordChange.toText(), QStringLiteral("15/03/2017"));
    }

    // `what` picks which parsed field a row checks; valuesRead maps it through a hash. For
    // history, only 0 means the history was seen; 2, a non-number and a missing key all leave it
    // pending.
    void valuesRead_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("expected");
        QTest::newRow("history 0") << QByteArray("[ENTE]\nHISTORY13.00=0") << "history"
                                   << "false";
        QTest::newRow("history 2") << QByteArray("[ENTE]\nHISTORY13.00=2") << "history"
                                   << "true";
        QTest::newRow("history not a number") << QByteArray("[ENTE]\nHISTORY13.00=no") << "history"
                                              << "true";
        QTest::newRow("history missing") << QByteArray("[ENTE]") << "history"
                                         << "true";
        QTest::newRow("escorrente") << QByteArray("[CONFIG]\nESCORRENTE=12") << "year"
                                    << "12";
        QTest::newRow("escorrente not a number")
            << QByteArray("[CONFIG]\nESCORRENTE=dodici") << "year"
            << "0";
        QTest::newRow("spot date") << QByteArray("[ENTE]\nSPOT_DATE=01/03/2017") << "spot"
                                   << "01/03/2017";
        QTest::newRow("spot date unreadable") << QByteArray("[ENTE]\nSPOT_DATE=ieri") << "spot"
                                              << "30/12/1899";
        // An unreadable change date counts as long ago (the password must be changed); an
        // unreadable last access is today. Neither stops the values after them.
        QTest::newRow("change date unreadable")
            << QByteArray("[LOGIN]\nLAST_PASSWORD_CHANGE=31/02/2017") << "change"
            << "30/12/1899";
        QTest::newRow("last login unreadable") << QByteArray("[LOGIN]\nLAST_LOGIN=boh") << "login"
                                               << "15/03/2017";
    }
    void valuesRead()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QString, what);
        QFETCH(QString, expected);
        // A value read after the one under test, in the file's single [ENTE] section.
        const QByteArray dirigente
            = lines.startsWith("[ENTE]") ? "\nDIRIGENTE=ROSSI\n" : "\n[ENTE]\nDIRIGENTE=ROSSI\n";
        // INTERNALVERSION=1 makes the load read the file instead of taking the first-run path.
        writeFile("[SETUP]\nINTERNALVERSION=1\n" + lines + dirigente);
        LoadConfiguration(m_state);
        const Configuration &c = m_state.config;
        // Every field is turned into text, so one comparison serves every row. A `what` missing
        // from the hash would yield an empty string.
        const QHash<QString, QString> actual {{"history", c.historyPending ? "true" : "false"},
                                              {"year", QString::number(c.openYearId)},
                                              {"spot", c.reminderDate.toText()},
                                              {"change", c.lastPasswordChange.toText()},
                                              {"login", c.lastLogin.toText()}};
        QCOMPARE(actual.value(what), expected);
        // DIRIGENTE comes after the value under test, so this shows a bad value did not stop
        // reading.
        QCOMPARE(c.manager, QStringLiteral("ROSSI"));
    }

    void saveKeepsWhatItDoesNotKnow()
    {
        // A comment line, CRLF endings, sections the configuration has no fields for, and an
        // upper-case file name, all of which the save must keep.
        writeFile("; a mano\r\n[SETUP]\r\nINTERNALVERSION=1\r\n[ENTE]\r\nLOGO=stemma.bmp\r\n"
                  "DENOMINAZIONE=comune di pisa\r\n[STAMPANTE]\r\nNOME=Ufficio\r\n"
                  "[LOGIN]\r\nLAST_LOGIN=01/01/2017\r\n",
                  QStringLiteral("ENTE.INI"));
        LoadConfiguration(m_state);
        QCOMPARE(m_state.config.entityName, QStringLiteral("comune di pisa")); // as written by hand
        m_state.config.historyPending = false;
        // Only the last of the two assignments should reach the file.
        m_state.config.entityName = QStringLiteral("PRIMA");
        m_state.config.entityName = QStringLiteral("SECONDA");
        QVERIFY(SaveConfiguration(m_state));
        QVERIFY(!QFile::exists(m_dir->filePath("Ente.ini"))); // the same file, in its own case
        IniFile ini = fileNow();
        QCOMPARE(ini.readString("ENTE", "LOGO"), QStringLiteral("stemma.bmp"));
        QCOMPARE(ini.readString("STAMPANTE", "NOME"), QStringLiteral("Ufficio"));
        QCOMPARE(ini.readString("ENTE", "DENOMINAZIONE"), QStringLiteral("SECONDA"));
        QCOMPARE(ini.readString("ENTE", "HISTORY13.00"), QStringLiteral("0"));
        QCOMPARE(ini.readString("LOGIN", "LAST_LOGIN"),
                 QStringLiteral("15/03/2017")); // always today
        // The leading comment, the section order and the CRLF endings survive the save.
        QVERIFY(ini.serialize().startsWith("; a mano\r\n[SETUP]"));
    }

    void entityDialog()
    {
        // `responsible` is set only in the struct, to show that edit leaves fields the dialog does
        // not cover alone.
        TdlgPers dialog;
        Configuration config;
        config.responsible = QStringLiteral("VERDI");

        auto done = ModalDriver::onNextModal([](QWidget *dlg) {
            auto *ente = ModalDriver::find<QLineEdit>(dlg, "dEnte");
            ente->setFocus();
            QTest::keyClicks(ente, "comune di pisa");
            QTest::keyClick(ente, Qt::Key_Return); // to the next field, not OK
            QVERIFY(ModalDriver::find<QLineEdit>(dlg, "dtel")->hasFocus());
            QVERIFY(dlg->isVisible());
            ModalDriver::fill(dlg, "DDirigente", "bianchi anna");
            ModalDriver::click(dlg, "btnSalva");
        });
        // edit runs the dialog modally; the step queued just before it drives the dialog. It
        // returns true on btnSalva and stores the typed names in capitals.
        QVERIFY(dialog.edit(config));
        QVERIFY(*done);
        QCOMPARE(config.entityName, QStringLiteral("COMUNE DI PISA"));
        QCOMPARE(config.manager, QStringLiteral("BIANCHI ANNA"));
        QCOMPARE(config.responsible, QStringLiteral("VERDI"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Personalizzazione"));

        // The second run shows the dialog filled from config. btnAnnulla makes edit return false,
        // and the typed "altro" never reaches config.
        done = ModalDriver::onNextModal([](QWidget *dlg) {
            QCOMPARE(ModalDriver::find<QLineEdit>(dlg, "dEnte")->text(),
                     QStringLiteral("COMUNE DI PISA"));
            ModalDriver::fill(dlg, "dEnte", "altro");
            ModalDriver::click(dlg, "btnAnnulla");
        });
        QVERIFY(!dialog.edit(config));
        QVERIFY(*done);
        QCOMPARE(config.entityName, QStringLiteral("COMUNE DI PISA"));
    }
};

// QTEST_MAIN supplies main() to run the slots. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestConfiguration)
#include "tst_configuration.moc"
