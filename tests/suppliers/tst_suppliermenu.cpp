/*
 * Checks that triggering the "mnuFornitori" action on a built program embeds a TfrmDitte list
 * bound to the dm's ttDitte table. It also checks that the action selects the Suppliers node in
 * the index and makes it the open node. Opening another node must destroy that list, and reopening
 * the Suppliers node must build a fresh one. After that round trip the report and supplier-dialog
 * objects must still be reachable from the main window.
 */
#include "shell/IndexTree.h"
#include "shell/ProgramFixture.h"
#include "suppliers/TfrmDitte.h"
#include "support/TestSupport.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QtTest>

// The supplier registry is reached from the index and from the menu "Fornitori".
class TestSupplierMenu : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { pinTestEnvironment(); }

    void menuOpensTheListInTheWorkArea()
    {
        TempAppDir dir;
        AppState state;
        state.applicationDir = dir.path();
        RecordingHost host;
        ProgramFixture program(state, host);
        // Builds the index first, so the node lookups and the open-node comparisons below have
        // nodes to compare.
        program.main->BuildIndex();

        QAction *fornitori = program.main->action("mnuFornitori");
        QVERIFY(fornitori);
        QVERIFY(fornitori->isEnabled());
        // trigger() runs the action's handlers synchronously, so the embedded window can be
        // checked on the next line.
        fornitori->trigger();
        auto *window = qobject_cast<TfrmDitte *>(program.main->embeddedWindow());
        QVERIFY(window);
        QCOMPARE(program.main->openNode(), program.main->index()->node(IndexTree::Suppliers));
        QCOMPARE(program.main->index()->currentItem(), program.main->openNode());
        // The grid is compared by address with the dm's own table, so it must show ttDitte itself.
        QCOMPARE(window->grid()->dataSet(), &program.dm->ttDitte);

        // Opening another node destroys the list; opening the suppliers node makes a new one.
        QPointer<QWidget> first = window;
        program.main->index()->setCurrentItem(program.main->index()->node(IndexTree::Entity));
        program.main->openSelectedNode();
        // A QPointer becomes null when its QObject is deleted, so this proves the first list was
        // destroyed rather than hidden.
        QVERIFY(!first);
        program.main->index()->setCurrentItem(program.main->index()->node(IndexTree::Suppliers));
        program.main->openSelectedNode();
        QVERIFY(qobject_cast<TfrmDitte *>(program.main->embeddedWindow()));
        // The reports object and the supplier dialog outlive the list they served.
        QVERIFY(program.main->reports());
        QVERIFY(program.main->dlgDitte());
    }
};

QTEST_MAIN(TestSupplierMenu)
#include "tst_suppliermenu.moc"
