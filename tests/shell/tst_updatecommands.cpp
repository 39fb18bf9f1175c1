#include "ProgramFixture.h"
#include "core/IniFile.h"
#include "core/Password.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QTest>

// The update check as the main window offers it: the "?" menu command, and the reminder at a
// start a week or more after the previous one.
class TestUpdateCommands : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TempAppDir> m_dir;
    RecordingHost m_host;
    AppState m_state;

    void writeConfig(const QString &spotDate)
    {
        QVERIFY(writeLoggedInConfig(m_dir->path(),
                                    {{"SETUP", "INTERNALVERSION", QStringLiteral("2004567")},
                                     {"CONFIG", "ESCORRENTE", QStringLiteral("0")},
                                     {"ENTE", "SPOT_DATE", spotDate}}));
    }

private slots:
    void initTestCase() { pinTestEnvironment(); }
    void init()
    {
        m_dir = std::make_unique<TempAppDir>();
        m_state = AppState();
        m_state.applicationDir = m_dir->path();
        MessageBox::startScripting();
    }
    void cleanup()
    {
        MessageBox::stopScripting();
        m_dir.reset();
    }

    // The dialog is the same one at every showing: what a check left in it stays.
    void menuCommand()
    {
        writeConfig("15/03/2017");
        ProgramFixture p(m_state, m_host, true);
        QVERIFY(p.showAndLogIn());
        QAction *command = p.main->action("mnuAggiornamento");
        QVERIFY(command->isEnabled());
        QWidget *first = nullptr;
        for (int showing = 0; showing < 2; ++showing) {
            QWidget *seen = nullptr;
            auto done = ModalDriver::onNextModal([&](QWidget *dlg) {
                seen = dlg;
                if (!first) {
                    first = dlg;
                    dlg->setWindowTitle("Aggiornamento non disponibile");
                }
                ModalDriver::click(dlg, "esciagg");
            });
            command->trigger();
            QVERIFY(*done);
            QCOMPARE(seen, first);
            QCOMPARE(seen->windowTitle(), QStringLiteral("Aggiornamento non disponibile"));
        }
    }

    // Installed by a package, the program cannot replace its own files: neither the reminder
    // nor the command offers an update, and the command says who updates it.
    void installedByAPackage()
    {
        writeConfig("08/03/2017");
        m_state.installed = true;
        ProgramFixture p(m_state, m_host, true);
        std::shared_ptr<bool> reminder;
        // The login comes first; a reminder would be the next dialog after it.
        QVERIFY(p.showAndLogIn([&](QWidget *login) {
            reminder = ModalDriver::onNextModal([](QWidget *dlg) { dlg->close(); }, 1500);
            ModalDriver::click(login, "OKBtn");
        }));
        QTest::qWait(1600);
        QVERIFY(reminder && !*reminder);
        MessageBox::clearShown();
        p.main->action("mnuAggiornamento")->trigger();
        QCOMPARE(MessageBox::shown().size(), 1);
        QVERIFY(MessageBox::shown().first().text.contains(QStringLiteral("gestore dei pacchetti")));
    }

    // A week after the previous start the reminder comes; "Si" opens the update dialog, "No"
    // nothing more. Six days after, nothing.
    void reminderAtStart_data()
    {
        QTest::addColumn<QString>("spotDate");
        QTest::addColumn<bool>("reminded");
        QTest::addColumn<bool>("yes");
        QTest::newRow("a week, yes") << "08/03/2017" << true << true;
        QTest::newRow("a week, no") << "08/03/2017" << true << false;
        QTest::newRow("six days") << "09/03/2017" << false << false;
    }
    void reminderAtStart()
    {
        QFETCH(QString, spotDate);
        QFETCH(bool, reminded);
        QFETCH(bool, yes);
        writeConfig(spotDate);
        ProgramFixture p(m_state, m_host, true);
        QString reminderTitle;
        QString updateTitle;
        std::shared_ptr<bool> updateShown;
        std::shared_ptr<bool> reminder;
        // The login comes first; the reminder is the next dialog after it.
        const bool loggedIn = p.showAndLogIn([&](QWidget *login) {
            reminder = ModalDriver::onNextModal(
                [&](QWidget *dlg) {
                    reminderTitle = dlg->windowTitle();
                    if (yes) {
                        updateShown = ModalDriver::onNextModal([&](QWidget *update) {
                            updateTitle = update->windowTitle();
                            ModalDriver::click(update, "esciagg");
                        });
                    }
                    ModalDriver::click(dlg, yes ? "OKBtn" : "CancelBtn");
                },
                1500);
            ModalDriver::click(login, "OKBtn");
        });
        QVERIFY(loggedIn);
        QCOMPARE(*reminder, reminded);
        if (!reminded)
            return;
        QCOMPARE(reminderTitle, QStringLiteral("Verifica disponibilità aggiornamento programma"));
        if (yes) {
            QVERIFY(*updateShown);
            QCOMPARE(updateTitle, QStringLiteral("Aggiornamento via Internet"));
        }
        QCOMPARE(m_state.config.reminderDate.toText(), QStringLiteral("15/03/2017"));
    }
};

QTEST_MAIN(TestUpdateCommands)
#include "tst_updatecommands.moc"
