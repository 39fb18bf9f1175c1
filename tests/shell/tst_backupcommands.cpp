#include "ProgramFixture.h"
#include "core/IniFile.h"
#include "core/Password.h"
#include "data/TDm.h"
#include "shell/Configuration.h"
#include "support/LedgerBuilder.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace LedgerBuilder;

// "Salvataggio Archivi" and "Ripristino Archivi" from the main window's menu, on real tables.
class TestBackupCommands : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TempAppDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_home;
    RecordingHost m_host;
    AppState m_state;
    std::unique_ptr<ProgramFixture> m_program;
    qint64 m_year2017 = 0;

    QString archive() const { return m_home->filePath("copia.001"); }

    QStringList shown() const
    {
        QStringList out;
        for (const MessageBox::Shown &box : MessageBox::shown())
            out << box.text;
        return out;
    }

    // Runs a command whose dialog gets `name` and, when asked, its action button pressed.
    void command(const char *menu, const QString &name, bool press = true)
    {
        auto done = ModalDriver::onNextModal([&](QWidget *dlg) {
            ModalDriver::fill(dlg, "txtFileName", name);
            if (press)
                ModalDriver::click(dlg, "OKBtn");
            ModalDriver::click(dlg, "CancelBtn");
        });
        m_program->main->action(menu)->trigger();
        QVERIFY(*done);
    }

    QStringList suppliers() const
    {
        QStringList names;
        Table &t = m_program->dm->ttDitte;
        for (t.first(); !t.eof(); t.next())
            names << t.field("RagSoc").asString();
        return names;
    }

private slots:
    void initTestCase() { pinTestEnvironment(); }
    void init()
    {
        m_dir = std::make_unique<TempAppDir>();
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("HOME", QFile::encodeName(m_home->path()));
        m_state = AppState();
        m_state.applicationDir = m_dir->path();
        {
            TDm dm(m_dir->path(), m_host);
            addYear(dm, 2016);
            m_year2017 = addYear(dm, 2017);
            addStatement(dm);
            addSupplier(dm, "ROSSI SRL");
        }
        IniFile ini(m_dir->filePath("Ente.ini"));
        ini.writeString("SETUP", "INTERNALVERSION", "1");
        ini.writeString("LOGIN", "PASSWORD", EncodePassword("Segreto.2017"));
        ini.writeString("LOGIN", "LAST_PASSWORD_CHANGE", "15/03/2017");
        ini.writeString("ENTE", "DENOMINAZIONE", "COMUNE DI PISA");
        ini.writeString("ENTE", "HISTORY13.00", "0");
        ini.writeString("CONFIG", "ESCORRENTE", QString::number(m_year2017));
        QVERIFY(ini.save());
        MessageBox::startScripting();
        m_program = std::make_unique<ProgramFixture>(m_state, m_host);
        QVERIFY(m_program->showAndLogIn([](QWidget *dlg) {
            ModalDriver::fill(dlg, "pwd1", "Segreto.2017");
            ModalDriver::click(dlg, "OKBtn");
        }));
        MessageBox::clearShown();
    }
    void cleanup()
    {
        m_program.reset();
        MessageBox::stopScripting();
    }

    void roundTrip()
    {
        QVERIFY(m_program->main->action("mnuSalvataggio")->isEnabled());
        QVERIFY(m_program->main->action("mnuRipristino")->isEnabled());
        // Typed in this run, not yet in the file: the backup takes it all the same.
        m_state.config.entityName = "COMUNE DI PISA - ECONOMATO";
        command("mnuSalvataggio", archive());
        QCOMPARE(shown(), QStringList({"Salvataggio completato con successo"}));
        // Back to work on the year the user had open.
        QVERIFY(m_program->dm->ttDitte.isActive());
        QCOMPARE(m_program->dm->ttEsercizi.field("ID_ESERCIZIO").asInteger(), m_year2017);

        addSupplier(*m_program->dm, "BIANCHI SPA");
        m_state.config.entityName = "COMUNE DI LUCCA";
        m_state.config.openYearId = 1;
        m_state.config.password = EncodePassword("Nuova.Parola9");
        QVERIFY(SaveConfiguration(m_state));

        MessageBox::clearShown();
        MessageBox::setNextAnswer(QMessageBox::Yes);
        command("mnuRipristino", archive());
        QCOMPARE(shown().size(), 3);
        QVERIFY2(shown().value(1).startsWith("Ripristino completato con successo"),
                 qPrintable(shown().join('|')));
        QCOMPARE(shown().at(2),
                 QStringLiteral("Per rendere effettivo il ripristino riavviare il programma"));
        QCOMPARE(suppliers(), QStringList({"ROSSI SRL"}));
        QCOMPARE(m_state.config.entityName, QStringLiteral("COMUNE DI PISA - ECONOMATO"));
        // The version history seen in this installation is not shown again.
        QVERIFY(!m_state.config.historyPending);
        QCOMPARE(m_program->dm->ttEsercizi.field("ID_ESERCIZIO").asInteger(), m_year2017);
        // The password changed since the backup is the one the user knows: it stays.
        QCOMPARE(DecodePassword(m_state.config.password), QStringLiteral("Nuova.Parola9"));
        // The end of the run keeps the restored configuration.
        QVERIFY(SaveConfiguration(m_state));
        IniFile ini(configurationPath(m_dir->path()));
        ini.load();
        QCOMPARE(ini.readString("ENTE", "DENOMINAZIONE"),
                 QStringLiteral("COMUNE DI PISA - ECONOMATO"));
        QCOMPARE(DecodePassword(ini.readString("LOGIN", "PASSWORD")),
                 QStringLiteral("Nuova.Parola9"));

        // The restored table is a plain file anyone can read with the engine's own shell.
        QProcess shell;
        shell.start("sqlite3", {m_dir->dataDir() + "/Ditte.DAT", "SELECT RagSoc FROM Ditte"});
        QVERIFY(shell.waitForFinished());
        QCOMPARE(shell.exitCode(), 0);
        QCOMPARE(shell.readAllStandardOutput().trimmed(), QByteArray("ROSSI SRL"));
    }

    // What this run's login chose, and the reminder and history seen in this run, are only in
    // memory until the run ends: a restore must not bring back the values the last run left.
    void restoreKeepsThisRunsLogin()
    {
        command("mnuSalvataggio", archive());
        m_state.config.keepPassword = "0"; // "Conserva per il prossimo accesso" unticked
        m_state.config.historyPending = false;
        m_state.config.reminderDate = Date::fromQDate(QDate(2017, 9, 1));
        MessageBox::clearShown();
        MessageBox::setNextAnswer(QMessageBox::Yes);
        command("mnuRipristino", archive());
        QVERIFY2(shown().value(1).startsWith("Ripristino completato con successo"),
                 qPrintable(shown().join('|')));
        QCOMPARE(m_state.config.keepPassword, QStringLiteral("0"));
        QVERIFY(!m_state.config.historyPending);
        QCOMPARE(m_state.config.reminderDate, Date::fromQDate(QDate(2017, 9, 1)));
    }

    // The restart message comes whenever the dialog closes; a refused archive leaves every
    // table as it was and open.
    void restoreWithoutRestoring()
    {
        addSupplier(*m_program->dm, "BIANCHI SPA");
        command("mnuRipristino", archive(), false);
        QCOMPARE(shown(),
                 QStringList({"Per rendere effettivo il ripristino riavviare il programma"}));

        QFile junk(archive());
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("PK\x05\x06 non un archivio");
        junk.close();
        MessageBox::clearShown();
        MessageBox::setNextAnswer(QMessageBox::Yes);
        command("mnuRipristino", archive());
        QCOMPARE(shown().mid(shown().size() - 2),
                 QStringList({"Errore nel Ripristino.",
                              "Per rendere effettivo il ripristino riavviare il programma"}));
        QCOMPARE(suppliers(), QStringList({"BIANCHI SPA", "ROSSI SRL"}));
        QCOMPARE(m_state.config.entityName, QStringLiteral("COMUNE DI PISA"));
    }
};

QTEST_MAIN(TestBackupCommands)
#include "tst_backupcommands.moc"
