/*
 * Checks the main window's "&Bilancio" menu by starting the program logged in twice on the same
 * data folder. The first start has no year: the menu's entries are compared in order, and only the
 * commitments command is disabled. The second start adds year 2026 before the program opens. Then
 * the commitments command is enabled, and the window it opens is titled with that year and closed
 * through its exit button.
 */
#include "shell/ProgramFixture.h"
#include "support/LedgerBuilder.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QMenu>
#include <QtTest>

// The "Bilancio" menu of the main window: its commands, and the commitments of the open year
// disabled while no year is open.
class TestBudgetMenu : public QObject
{
    Q_OBJECT
private slots:
    // Pinned once for the whole test case, before any program starts.
    void initTestCase() { pinTestEnvironment(); }

    void commandsFollowTheOpenYear()
    {
        TempAppDir dir;
        RecordingHost host;
        AppState state;
        std::unique_ptr<ProgramFixture> program;
        QVERIFY(startLoggedIn(program, state, dir.path(), host, {}));
        auto *menu = program->main->findChild<QMenu *>("mnuBilancio");
        QVERIFY(menu);
        QCOMPARE(menu->title(), QStringLiteral("&Bilancio"));
        QStringList entries;
        // Separators are skipped, so the comparison holds only the entries' labels, in their menu
        // order.
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                entries << a->text();
        QCOMPARE(entries,
                 (QStringList {"&Capitoli di spesa", "&Impegni dell'esercizio", "&Tipi di spesa",
                               "Impostazioni dell'&ufficio"}));
        // Each command that does not need an open year is enabled from the start; the name in
        // QVERIFY2 tells which one failed.
        for (const char *name : {"mnuCapitoli", "mnuTipiSpesa", "mnuImpostazioniUfficio"})
            QVERIFY2(program->main->action(name)->isEnabled(), name);
        QVERIFY(!program->main->action("mnuImpegni")->isEnabled());

        // The second start reuses the same folder, with a callback that adds year 2026, so the
        // program comes up with a year open.
        QVERIFY(startLoggedIn(program, state, dir.path(), host,
                              [](TDm &dm) { LedgerBuilder::addYear(dm, 2026); }));
        QAction *impegni = program->main->action("mnuImpegni");
        QVERIFY(impegni->isEnabled());
        QString title;
        // The title is read inside the handler, while the modal window is still up, then the
        // window is closed with its own button so run() can return.
        QVERIFY(ModalDriver::run([&] { impegni->trigger(); },
                                 [&](QWidget *window) {
                                     title = window->windowTitle();
                                     ModalDriver::click(window, "btnEsci");
                                 }));
        QCOMPARE(title, QStringLiteral("Impegni dell'esercizio 2026"));
    }
};

QTEST_MAIN(TestBudgetMenu)
#include "tst_budgetmenu.moc"
