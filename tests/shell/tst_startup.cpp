/*
 * Starts the whole program through ProgramFixture over a temporary directory. That directory holds
 * an Ente.ini written as if the office had logged in earlier and kept its password, so launch()
 * passes the login without typing. The tests check the main window as it comes up: title and empty
 * work area, commands disabled with no year, which year reopens, the repair and verify commands,
 * the history and reminder steps done once per run, and the closing question. Ledgers are built
 * beforehand with a TDm confined to its own scope, which ends before the program is launched on
 * the same directory. Message boxes are scripted in every test but the last, which drives a real
 * one.
 */
#include "ProgramFixture.h"
#include "core/IniFile.h"
#include "core/Password.h"
#include "data/Journal.h"
#include "data/TDm.h"
#include "shell/Startup.h"
#include "shell/TfrmMain.h"
#include "shell/WorkArea.h"
#include "shell/YearGlanceView.h"
#include "support/LedgerBuilder.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "widgets/MessageBox.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

using namespace LedgerBuilder;

class TestStartup : public QObject
{
    Q_OBJECT
private:
    // Recreated in init and released in cleanup, after scripting has stopped.
    std::unique_ptr<TempAppDir> m_dir;
    RecordingHost m_host;
    AppState m_state;

    // Ente.ini of an office that has changed its password today and keeps it filled in.
    void writeConfig(qint64 escorrente = 0)
    {
        // Starts from the helper's logged-in configuration and adds these two keys; ESCORRENTE
        // holds the id of the year to reopen, 0 when none.
        QVERIFY(writeLoggedInConfig(m_dir->path(),
                                    {{"SETUP", "INTERNALVERSION", QStringLiteral("2004567")},
                                     {"CONFIG", "ESCORRENTE", QString::number(escorrente)}}));
    }

    // The program as it starts, logged in with the password kept from the previous run.
    std::unique_ptr<ProgramFixture> launch()
    {
        auto p = std::make_unique<ProgramFixture>(m_state, m_host);
        // A missing dialog only warns, so the test fails on its own later checks rather than here.
        if (!p->showAndLogIn())
            qWarning("no login dialog was shown");
        return p;
    }

private slots:
    void initTestCase()
    {
        pinTestEnvironment();
        // A machine set to another language still shows the office's figures.
        QLocale::setDefault(QLocale::c());
        // The default locale is C, yet the check below expects Italian grouping once the
        // translations are in: 1234.5 must read 1.234,50.
        QVERIFY(installItalianTranslations(*qApp));
        QCOMPARE(QLocale().toString(1234.5, 'f', 2), QStringLiteral("1.234,50"));
    }
    void init()
    {
        m_dir = std::make_unique<TempAppDir>();
        m_state = AppState();
        m_state.applicationDir = m_dir->path();
        // Every test starts with no year recorded; tests that need one rewrite the file after
        // building their ledger.
        writeConfig();
        MessageBox::startScripting();
    }
    void cleanup()
    {
        MessageBox::stopScripting();
        m_dir.reset();
    }

    void titleAndEmptyWorkArea()
    {
        auto p = launch();
        // No year yet: no year is named, least of all the program's edition.
        QCOMPARE(p->main->windowTitle(), QStringLiteral("Ordavo - Gestione Servizio Economato"));
        QCOMPARE(p->main->workArea()->caption(),
                 QStringLiteral("Nessun esercizio finanziario aperto"));
        // Without a year the work area has no summary, and the logo sits in its middle at any
        // size.
        WorkArea *area = p->main->workArea();
        QVERIFY(!area->glanceView()->isVisibleTo(area));
        // An odd width checks that centring rounds like integer division: the left edge is (801 -
        // logo width) / 2.
        area->resize(801, 600);
        const QLabel *logo = area->logo();
        QCOMPARE(logo->x(), (801 - logo->width()) / 2);
        QCOMPARE(logo->y(), (600 - logo->height()) / 2);
    }

    void withoutAYearFourCommandsAreDisabled()
    {
        auto p = launch();
        // Each of these must be off both as an action and through its ruleEnabled property.
        for (const char *name : {"mnuApriEsercizio", "mnuRestituzioneAnticipazione",
                                 "mnuRestituzioneSomme", "mnuNuovoRendiconto"}) {
            QAction *a = p->main->action(name);
            QVERIFY2(a, name);
            QVERIFY2(!a->isEnabled(), name);
            QCOMPARE(a->property("ruleEnabled").toBool(), false);
        }
        // The index panel shows even when there is no year.
        QVERIFY(p->main->findChild<QWidget *>("pnlIndice")->isVisible());
    }

    void opensTheYearLastUsed_data()
    {
        QTest::addColumn<QString>("escorrente");
        QTest::addColumn<int>("expectedYear");
        // A valid year id reopens that year. In the other rows the program opens 2015, the
        // earliest of the years kept.
        QTest::newRow("a year that exists") << "2017" << 2017;
        QTest::newRow("none recorded") << "0" << 2015;
        QTest::newRow("a year since deleted") << "deleted" << 2015;
    }
    void opensTheYearLastUsed()
    {
        QFETCH(QString, escorrente);
        QFETCH(int, expectedYear);
        QHash<int, qint64> ids;
        {
            TDm dm(m_state.applicationDir, m_host);
            // Years are added out of order, so the year opened cannot simply be the last one
            // added.
            for (int anno : {2016, 2017, 2015})
                ids[anno] = addYear(dm, anno);
            // 2018 is added and then removed, its id kept under key 0, so a configuration can
            // point at a year that no longer exists.
            addYear(dm, 2018);
            ids[0] = dm.ttEsercizi.field("ID_ESERCIZIO").asInteger();
            dm.ttEsercizi.remove();
        }
        // The year last used, as the previous run left it in Ente.ini.
        writeConfig(escorrente == "deleted" ? ids[0] : ids.value(escorrente.toInt()));
        auto p = launch();
        QCOMPARE(p->dm->ttEsercizi.field("ANNO").asInteger(), expectedYear);
        QCOMPARE(p->main->workArea()->caption(),
                 QStringLiteral("Esercizio Finanziario %1").arg(expectedYear));
        // The window title ends with the work-area caption, which names the open year.
        QVERIFY(p->main->windowTitle().endsWith(p->main->workArea()->caption()));
        QAction *nuovo = p->main->action("mnuNuovoRendiconto");
        // With a year open, the new-statement command is allowed.
        QCOMPARE(nuovo->property("ruleEnabled").toBool(), true);
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void repairCommandWorksOnClosedTablesAndReturnsToTheOpenYear()
    {
        qint64 open = 0;
        {
            TDm dm(m_state.applicationDir, m_host);
            addYear(dm, 2016);
            open = addYear(dm, 2017);
        }
        writeConfig(open);
        auto p = launch();
        QAction *command = p->main->action("mnuRiparazione");
        QVERIFY(command->isEnabled());
        QVERIFY(p->main->findChild<QToolButton *>("btnriparazioni")->isEnabled());

        bool tablesClosed = false;
        QString log;
        auto done = ModalDriver::onNextModal([&](QWidget *dlg) {
            // Read while the repair dialog is open: the database and the year table must both be
            // closed by then.
            tablesClosed = !p->dm->DataBase.isOpen() && !p->dm->ttEsercizi.isActive();
            auto *src = ModalDriver::find<QListWidget>(dlg, "SrcList");
            // Moves one table from the source list to the repair list before repairing it.
            src->findItems("Esercizi.DAT", Qt::MatchExactly).first()->setSelected(true);
            ModalDriver::click(dlg, "IncludeBtn");
            ModalDriver::click(dlg, "btnRepair");
            log = ModalDriver::find<QPlainTextEdit>(dlg, "Logs")->toPlainText();
            ModalDriver::click(dlg, "CancelBtn");
        });
        command->trigger();
        QVERIFY(*done);
        QVERIFY(tablesClosed);
        // The log opens with a newline and gives one line for the repaired table.
        QCOMPARE(log, QStringLiteral("\nTabella Esercizi.DAT: Riparata."));
        // Once the dialog is cancelled every table is active again, back on the year that was
        // open.
        for (Table *t : p->dm->tables())
            QVERIFY2(t->isActive(), qPrintable(t->tableName()));
        QCOMPARE(p->dm->ttEsercizi.field("ANNO").asInteger(), 2017);
        // Both years survive the repair.
        QCOMPARE(p->dm->ttEsercizi.recordCount(), 2);
    }

    // "Verifica archivio" from the Utilità menu: the outcome in its window, the archive's
    // fingerprint with it; a value changed behind the program named in the list.
    void verifyArchiveCommandShowsTheOutcome()
    {
        qint64 open = 0;
        {
            TDm dm(m_state.applicationDir, m_host);
            open = addYear(dm, 2017);
        }
        writeConfig(open);
        auto p = launch();
        QAction *command = p->main->action("mnuVerificaArchivio");
        QVERIFY(command->isEnabled());
        // Runs the command once and returns the outcome label and every row of the differences
        // list. QVERIFY returns void, so it is wrapped in an inner lambda, inside a lambda that
        // returns a pair.
        const auto verify = [&] {
            QString outcome;
            QStringList differences;
            auto done = ModalDriver::onNextModal([&](QWidget *dlg) {
                outcome = ModalDriver::find<QLabel>(dlg, "lbEsito")->text();
                auto *list = ModalDriver::find<QListWidget>(dlg, "lbDifferenze");
                for (int row = 0; row < list->count(); ++row)
                    differences << list->item(row)->text();
                ModalDriver::click(dlg, "OKBtn");
            });
            command->trigger();
            [&] { QVERIFY(*done); }();
            return std::make_pair(outcome, differences);
        };
        const auto [intact, none] = verify();
        QVERIFY2(intact.startsWith(QStringLiteral("L'archivio è integro")), qPrintable(intact));
        // The outcome quotes the database journal's head as the archive's fingerprint.
        QVERIFY(intact.contains(QStringLiteral("Impronta dell'archivio: ")
                                + Journal::head(p->dm->DataBase)));
        QVERIFY(none.isEmpty());

        p->dm->DataBase.setChangeRecorder({}, {}); // a hand on the files, not the program's
        // This unrecorded update is what the next verify must find as a difference.
        p->dm->DataBase.exec(QStringLiteral("UPDATE Esercizi SET ANTICIPAZIONE = 1"));
        const auto [changed, named] = verify();
        QVERIFY(changed.contains(QStringLiteral("una differenza")));
        // Exactly one difference, named by its year and by the field changed.
        QCOMPARE(named.size(), 1);
        QVERIFY2(named.first().startsWith(QStringLiteral("Esercizio 2017")),
                 qPrintable(named.first()));
        QVERIFY(named.first().contains(QStringLiteral("campo ANTICIPAZIONE")));
    }

    void oncePerRunSteps_data()
    {
        QTest::addColumn<QString>("history");
        QTest::addColumn<QString>("spotDate");
        QTest::addColumn<int>("histories");
        QTest::addColumn<int>("reminders");
        // A history flag of "1", or no flag at all, shows the version history once. The reminder
        // compares SPOT_DATE with today: six days back shows nothing, eight days back or more
        // shows it, and so does an empty date.
        QTest::newRow("first run of the version") << "1"
                                                  << "01/01/2017" << 1 << 0;
        QTest::newRow("history key missing") << ""
                                             << "15/03/2017" << 1 << 0;
        QTest::newRow("second start of the day") << "0"
                                                 << "15/03/2017" << 0 << 0;
        QTest::newRow("six days later") << "0"
                                        << "09/03/2017" << 0 << 0;
        QTest::newRow("eight days later") << "0"
                                          << "07/03/2017" << 0 << 1;
        QTest::newRow("one month and zero days later") << "0"
                                                       << "15/02/2017" << 0 << 1;
        QTest::newRow("never started") << "0"
                                       << "" << 0 << 1;
    }
    void oncePerRunSteps()
    {
        QFETCH(QString, history);
        QFETCH(QString, spotDate);
        QFETCH(int, histories);
        QFETCH(int, reminders);
        IniFile ini(m_dir->filePath("Ente.ini"));
        ini.load();
        ini.writeString("ENTE", "HISTORY13.00", history);
        ini.writeString("ENTE", "SPOT_DATE", spotDate);
        QVERIFY(ini.save());
        ProgramFixture p(m_state, m_host);
        int shownHistories = 0;
        int shownReminders = 0;
        // Counters stand in for the history and reminder windows, so each showing is counted and
        // nothing opens.
        p.main->setHistoryShower([&] { ++shownHistories; });
        p.main->setUpdateReminder([&] { ++shownReminders; });
        QVERIFY(p.showAndLogIn());
        p.main->FormActivate(); // later activations do nothing of this
        QCOMPARE(shownHistories, histories);
        QCOMPARE(shownReminders, reminders);
        // Whatever was shown, the run leaves no history pending and the reminder date set to
        // today.
        QVERIFY(!m_state.config.historyPending);
        QCOMPARE(m_state.config.reminderDate.toText(), QStringLiteral("15/03/2017"));
    }

    void closingAsksWhenLoggedIn()
    {
        auto p = launch();
        QVERIFY(m_state.loggedIn);

        // Answering No refuses the close: close() returns false and the window stays up.
        MessageBox::setNextAnswer(QMessageBox::No);
        QVERIFY(!p->main->close());
        QVERIFY(p->main->isVisible());
        QCOMPARE(MessageBox::shown().size(), 1);
        const MessageBox::Shown box = MessageBox::shown().first();
        QCOMPARE(box.caption, QStringLiteral("Fine programma"));
        QCOMPARE(box.text, QStringLiteral("Sei sicuro di voler uscire dal programma?"));
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
        // Yes is the default button of the question.
        QCOMPARE(box.defaultButton, QMessageBox::Yes);

        // "Fine Programma" goes through the same question.
        MessageBox::setNextAnswer(QMessageBox::Yes);
        // The menu command asks the same question; Yes this time hides the window.
        p->main->action("mnuFineProgramma")->trigger();
        QVERIFY(!p->main->isVisible());
        QCOMPARE(MessageBox::shown().size(), 2);
    }

    void closingWithoutLoginAsksNothing()
    {
        auto p = launch();
        // Changing the shared state after launch is enough, since the question is skipped when
        // loggedIn is false at closing time.
        m_state.loggedIn = false;
        QVERIFY(p->main->close());
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void realMessageBoxIsDrivenAndSpeaksItalian()
    {
        // Real boxes from here; the driver clicks the button whose text is No.
        MessageBox::stopScripting();
        QStringList buttonTexts;
        auto done = ModalDriver::onNextModal([&](QWidget *box) {
            for (auto *b : box->findChildren<QAbstractButton *>())
                buttonTexts << b->text();
            ModalDriver::click(box, QStringLiteral("No"));
        });
        const auto answer
            = MessageBox::question(nullptr, QStringLiteral("Domanda"), QStringLiteral("Procedo?"));
        QVERIFY(*done);
        QCOMPARE(answer, QMessageBox::No);
        // Sorted so the compare does not depend on the order the buttons are found in; each text
        // carries its mnemonic.
        buttonTexts.sort();
        QCOMPARE(buttonTexts, QStringList({"&No", "&Sì"}));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
