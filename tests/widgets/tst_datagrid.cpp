/*
 * Builds a supplier table in a fresh temporary data module for each test and shows it in a
 * DataGrid with two bands: the identity columns fixed at the left, the place columns scrolling.
 * The tests then check the band geometry, how columns fit the width, the layout kept across a
 * restart, sorting and grouping in the view only, and how clicks, the dataset cursor and edits in
 * place work together. init creates the directory and the data module, supplierGrid fills ttDitte
 * and keeps its grid in m_grid, and cleanup tears them down grid first, then data module, then
 * directory. The helpers read names in the view's order or in the table's own order, so the two
 * can be compared.
 */
#include "data/TDm.h"
#include "support/LedgerBuilder.h"
#include "support/TestSupport.h"
#include "widgets/DataGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/GridViewModel.h"
#include "widgets/GroupPanel.h"
#include "widgets/LayoutMemory.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace LedgerBuilder;

namespace {
// One row of test data; only the name, city and province are filled, so PIva, Indirizzo and Cap
// stay empty in every record.
struct Supplier
{
    const char *name;
    const char *city;
    const char *prov;
};

// In the order of the supplier table's index (RagSoc).
const Supplier kSuppliers[] = {
    {"ALFA COOP", "Napoli", "NA"}, {"BIANCHI SPA", "Milano", "MI"}, {"ROSSI SRL", "Roma", "RM"},
    {"VERDI SNC", "Roma", "RM"},   {"ZETA SRL", "Milano", "MI"},
};

// The supplier list of the registry: identity kept at the left, place scrolling.
void addSupplierColumns(DataGrid &grid)
{
    // Passing true makes the band fixed (band(0).fixed is checked later); each column added after
    // a band belongs to it, giving columns 0-1 to the first band and 2-5 to the second.
    grid.addBand(QStringLiteral("Dati identificativi"), true);
    grid.addColumn(QStringLiteral("PIva"), QStringLiteral("Partita Iva/Cod. Fis."));
    grid.addColumn(QStringLiteral("RagSoc"), QStringLiteral("Ragione Sociale"));
    grid.addBand(QStringLiteral("Località"));
    grid.addColumn(QStringLiteral("Citta"), QStringLiteral("Comune"));
    grid.addColumn(QStringLiteral("Prov"), QStringLiteral("Prov."));
    grid.addColumn(QStringLiteral("Indirizzo"), QStringLiteral("Indirizzo"));
    grid.addColumn(QStringLiteral("Cap"), QStringLiteral("C.A.P."));
}

// These indices follow the order of the addColumn calls above (PIva 0, RagSoc 1, Citta 2, Prov 3)
// and must move with it.
constexpr int kRagSoc = 1;
constexpr int kCitta = 2;
constexpr int kProv = 3;

// The names in the order the grid shows them, group rows left out.
QStringList shownNames(const DataGrid &grid)
{
    QStringList names;
    // The view model, not the dataset, gives the shown order, so sorting and grouping are
    // reflected here.
    const GridViewModel *model = grid.viewModel();
    const auto collect = [&](const QModelIndex &parent) {
        for (int r = 0; r < model->rowCount(parent); ++r)
            names << model->index(r, kRagSoc, parent).data().toString();
    };
    // Ungrouped, the records hang at the root; grouped, each group row is a parent and only its
    // children are collected, so the group captions never appear among the names.
    if (!model->isGrouped()) {
        collect(QModelIndex());
    } else {
        for (int g = 0; g < model->groupCount(); ++g)
            collect(model->groupIndex(g));
    }
    return names;
}

// Reads records by position through rowValue, which gives the table's own order whatever sort the
// grid shows.
QStringList dataSetNames(const DataSet &ds)
{
    QStringList names;
    const int field = ds.fieldIndex(QStringLiteral("RagSoc"));
    for (int r = 0; r < ds.recordCount(); ++r)
        names << ds.rowValue(r, field).toString();
    return names;
}

// Scans the dataset by record position and maps the matching record to the view through
// indexOfSourceRow, so the index found follows any sort or grouping; `row` holds the RagSoc field
// number. An absent name gives an invalid index.
QModelIndex findName(const DataGrid &grid, const QString &name, int column)
{
    const int row = grid.dataSet()->fieldIndex(QStringLiteral("RagSoc"));
    for (int r = 0; r < grid.dataSet()->recordCount(); ++r)
        if (grid.dataSet()->rowValue(r, row).toString() == name)
            return grid.viewModel()->indexOfSourceRow(r, column);
    return QModelIndex();
}
} // namespace

class TestDataGrid : public QObject
{
    Q_OBJECT
private:
    // Owns the temporary directory whose path TDm is built on, so it must outlive m_dm.
    std::unique_ptr<TempAppDir> m_dir;
    // Passed by reference to TDm; it is declared before m_dm, so it is destroyed after it.
    RecordingHost m_host;
    std::unique_ptr<TDm> m_dm;
    // Refers to a table of m_dm, so it is reset first in cleanup.
    std::unique_ptr<DataGrid> m_grid;

    DataGrid &supplierGrid()
    {
        // Appends the five suppliers each time it is called, so a test calls it once; the fresh
        // TDm from init starts with an empty table.
        for (const Supplier &s : kSuppliers) {
            Table &t = m_dm->ttDitte;
            t.append();
            t.field(QStringLiteral("RagSoc")).setAsString(QString::fromLatin1(s.name));
            t.field(QStringLiteral("Citta")).setAsString(QString::fromLatin1(s.city));
            t.field(QStringLiteral("Prov")).setAsString(QString::fromLatin1(s.prov));
            t.post();
        }
        // The cursor goes back to the first record before the grid is built on the table.
        m_dm->ttDitte.first();
        m_grid = std::make_unique<DataGrid>(&m_dm->ttDitte);
        addSupplierColumns(*m_grid);
        m_grid->resize(640, 300);
        m_grid->show();
        // qFatal rather than QVERIFY because QVERIFY returns from a void function and this one
        // returns a reference; a window that never appears stops the whole run.
        if (!QTest::qWaitForWindowExposed(m_grid.get()))
            qFatal("grid not shown");
        return *m_grid;
    }

private slots:
    void initTestCase() { pinTestEnvironment(); }
    void init()
    {
        // A new directory and data module per test keeps records from one test out of the next.
        m_dir = std::make_unique<TempAppDir>();
        m_dm = std::make_unique<TDm>(m_dir->path(), m_host);
    }
    void cleanup()
    {
        // Reverse order of dependence: the grid uses the table, and the table lives in the
        // directory.
        m_grid.reset();
        m_dm.reset();
        m_dir.reset();
    }

    void bandsStandOverTheirColumns()
    {
        DataGrid &grid = supplierGrid();
        // Two bands: the first spans columns 0-1 and is fixed, the second spans columns 2-5.
        QCOMPARE(grid.bandCount(), 2);
        QCOMPARE(grid.band(0).caption, QStringLiteral("Dati identificativi"));
        QCOMPARE(grid.band(0).firstColumn, 0);
        QCOMPARE(grid.band(0).columnCount, 2);
        QVERIFY(grid.band(0).fixed);
        QCOMPARE(grid.band(1).caption, QStringLiteral("Località"));
        QCOMPARE(grid.band(1).firstColumn, 2);
        QCOMPARE(grid.band(1).columnCount, 4);
        QCOMPARE(grid.bandOfColumn(kProv), 1);

        // Each caption cell is exactly as wide as its columns together, above their titles.
        GridHeader *header = grid.header();
        // For each band the caption cell starts where its first column starts and is as wide as
        // its sections added up; for band 1 that is the sizes of columns 2, 3, 4 and 5. Its bottom
        // lies above the top of the column titles.
        for (int b = 0; b < grid.bandCount(); ++b) {
            const GridBand &band = grid.band(b);
            const QRect cell = header->bandRect(b);
            int width = 0;
            for (int c = band.firstColumn; c < band.firstColumn + band.columnCount; ++c)
                width += header->sectionSize(c);
            QCOMPARE(cell.left(), header->sectionViewportPosition(band.firstColumn));
            QCOMPARE(cell.width(), width);
            QVERIFY(cell.bottom() < header->sectionRect(band.firstColumn).top());
        }

        // The identifying band stays put while the place scrolls away under it, in a grid too
        // narrow for its columns even when they give up what they can.
        grid.resize(300, 300);
        // At 300 px wide the fixed view shows only the fixed band's columns 0 and 1 and hides
        // Citta, which is drawn by the scrolling view.
        GridView *fixed = grid.fixedView();
        QVERIFY(fixed->isVisible());
        QVERIFY(!fixed->isColumnHidden(0) && !fixed->isColumnHidden(kRagSoc));
        QVERIFY(fixed->isColumnHidden(kCitta));
        const QRect fixedBefore = grid.bandRect(0);
        const QRect placeBefore = grid.bandRect(1);
        QScrollBar *scroll = grid.view()->horizontalScrollBar();
        // A positive maximum proves the columns did not all fit, so the scroll below really moves
        // the place band.
        QVERIFY(scroll->maximum() > 0);
        scroll->setValue(scroll->maximum());
        QCOMPARE(grid.bandRect(0), fixedBefore);
        // Scrolling to the end moves the place band left by exactly the scroll maximum while the
        // fixed band keeps its rectangle.
        QCOMPARE(grid.bandRect(1).left(), placeBefore.left() - scroll->maximum());
    }

    void columnsFitTheGrid()
    {
        DataGrid &grid = supplierGrid();
        const auto shownCaption
            = [&](int c) { return grid.tableModel()->headerData(c, Qt::Horizontal).toString(); };
        const auto totalWidth = [&] {
            int total = 0;
            for (int c = 0; c < grid.columnCount(); ++c)
                total += grid.columnWidth(c);
            return total;
        };
        // The name's width at the roomy starting size, to show it shrinks when the grid narrows.
        const int roomyName = grid.columnWidth(kRagSoc);

        // Narrower: the text columns give up width, the captions go on two lines rather than
        // being cut, and the list needs no scrolling sideways.
        grid.resize(400, 300);
        // QTRY_COMPARE lets the event loop run, so any fitting done after the resize is counted
        // before checking that no sideways scrolling remains.
        QTRY_COMPARE(grid.view()->horizontalScrollBar()->maximum(), 0);
        QVERIFY(grid.columnWidth(kRagSoc) < roomyName);
        // The caption breaks at its first space onto two lines instead of being cut.
        QCOMPARE(shownCaption(0), QStringLiteral("Partita\nIva/Cod. Fis."));
        const QFontMetrics fm(grid.header()->font());
        // Each line of each shown caption must be strictly narrower than its column, so no caption
        // is clipped.
        for (int c = 0; c < grid.columnCount(); ++c)
            for (const QString &line : shownCaption(c).split(QLatin1Char('\n')))
                QVERIFY2(fm.horizontalAdvance(line) < grid.columnWidth(c), qPrintable(line));
        // Only the shown caption is wrapped; the column keeps its caption on one line.
        QCOMPARE(grid.tableModel()->column(0).caption, QStringLiteral("Partita Iva/Cod. Fis."));

        // A width the user chose stays, whatever the others do; wide again, the rest grow back.
        grid.setColumnWidth(kRagSoc, 250);
        // Setting the width marks the column as sized by the user, which exempts it from fitting.
        QVERIFY(grid.isColumnSizedByUser(kRagSoc));
        QCOMPARE(grid.columnWidth(kRagSoc), 250);
        grid.resize(1000, 300);
        // Widening to 1000 px leaves the user's 250 px and unwraps the caption, while the total of
        // all widths stays within the viewport.
        QTRY_COMPARE(grid.columnWidth(kRagSoc), 250);
        QCOMPARE(shownCaption(0), QStringLiteral("Partita Iva/Cod. Fis."));
        QVERIFY(totalWidth() <= grid.view()->viewport()->width());
    }

    // A list is opened from the index by a double click: the button is still down while the
    // grid is made and laid out, first at the size of a widget not yet placed, then at the
    // window's. None of those widths is the user's, and every column stays readable, the
    // second time in a run as the first.
    void openedWhileTheButtonIsDownEveryColumnStaysReadable()
    {
        // Called only to fill the table; the grid it makes is dropped at once so only the grids
        // built in the loop are shown.
        supplierGrid(); // the suppliers to show
        m_grid.reset();
        QWidget index;
        index.resize(200, 200);
        index.show();
        QVERIFY(QTest::qWaitForWindowExposed(&index));
        // The press is held through both openings and released only at the end, as when the list
        // is opened by a double click.
        QTest::mousePress(&index, Qt::LeftButton, {}, QPoint(50, 50));
        // Two openings in one run, so a width wrongly kept from the first opening shows in the
        // second.
        for (int time = 1; time <= 2; ++time) {
            QWidget window;
            // The window owns the grid through its parent and deletes it at the end of each
            // iteration.
            auto *grid = new DataGrid(&m_dm->ttDitte, &window);
            addSupplierColumns(*grid);
            grid->sortByColumn(kRagSoc, Qt::AscendingOrder);
            (new QVBoxLayout(&window))->addWidget(grid);
            window.resize(980, 600);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The rows are read again after the window has been laid out at its final size.
            m_dm->ttDitte.refresh(); // the window reads its rows afresh
            // Six average character widths of the view's font count as readable; with an average
            // of 7 px a column needs at least 42 px.
            const int readable = QFontMetrics(grid->view()->font()).averageCharWidth() * 6;
            for (int c = 0; c < grid->columnCount(); ++c) {
                // No width set while the button is down may be taken for a width the user chose.
                QVERIFY(!grid->isColumnSizedByUser(c));
                QVERIFY2(grid->columnWidth(c) >= readable,
                         qPrintable(QStringLiteral("opening %1, column %2: %3 px")
                                        .arg(time)
                                        .arg(c)
                                        .arg(grid->columnWidth(c))));
            }
        }
        QTest::mouseRelease(&index, Qt::LeftButton, {}, QPoint(50, 50));
    }

    void arrangementSurvivesARestart()
    {
        // The store is a file inside the test's temporary directory, so it goes with the directory
        // in cleanup.
        const QString store = QDir(m_dir->path()).filePath(QStringLiteral("layout.conf"));
        LayoutMemory::useFile(store);
        supplierGrid();
        // Replacing m_grid destroys the previous grid; every opening uses the same object name,
        // size and columns, and is registered with LayoutMemory before it is shown.
        const auto openList = [&]() -> DataGrid & {
            m_grid = std::make_unique<DataGrid>(&m_dm->ttDitte);
            addSupplierColumns(*m_grid);
            m_grid->setObjectName(QStringLiteral("grdFornitori"));
            m_grid->resize(900, 300);
            LayoutMemory::keepGrid(m_grid.get());
            m_grid->show();
            if (!QTest::qWaitForWindowExposed(m_grid.get()))
                qFatal("grid not shown");
            return *m_grid;
        };

        {
            DataGrid &grid = openList();
            // The user drags the right edge of the name's title and sorts by the place, twice.
            GridHeader *header = grid.header();
            // The press falls one pixel inside the right edge of the RagSoc title, where a header
            // drag resizes the section; the mouse then moves 61 px right in two steps before
            // release.
            const QRect name = header->sectionRect(kRagSoc);
            const QPoint edge(name.right() - 1, name.center().y());
            QTest::mousePress(header->viewport(), Qt::LeftButton, {}, edge);
            QTest::mouseMove(header->viewport(), edge + QPoint(20, 0));
            QTest::mouseMove(header->viewport(), edge + QPoint(61, 0));
            QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, edge + QPoint(61, 0));
            QVERIFY(grid.isColumnSizedByUser(kRagSoc));
            // Two clicks on the Citta title: the first sorts ascending, the second turns it
            // descending.
            for (int i = 0; i < 2; ++i)
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                  header->sectionRect(kCitta).center());
            QCOMPARE(grid.sortOrder(), Qt::DescendingOrder);
        }
        // Read after the block, while m_grid still holds the first grid, as the width to find
        // again.
        const int chosen = m_grid->columnWidth(kRagSoc);

        // A new run reads the store afresh and opens the list as it was left.
        LayoutMemory::stop();
        LayoutMemory::useFile(store);
        DataGrid &again = openList();
        QCOMPARE(again.columnWidth(kRagSoc), chosen);
        QVERIFY(again.isColumnSizedByUser(kRagSoc));
        // Only the dragged column comes back as sized by the user.
        QVERIFY(!again.isColumnSizedByUser(kCitta));
        QCOMPARE(again.sortColumn(), kCitta);
        QCOMPARE(again.sortOrder(), Qt::DescendingOrder);
        // After this stop no store is in use, so the final opening shows sortColumn -1, meaning
        // unsorted.
        LayoutMemory::stop();

        // With no store, as in every other test, a list opens as the program lays it out.
        QCOMPARE(openList().sortColumn(), -1);
    }

    void titleClickSortsTheViewOnly_data()
    {
        // By city ascending the groups run Milano (BIANCHI, ZETA), Napoli (ALFA), Roma (ROSSI,
        // VERDI); descending reverses the cities but keeps the table's order within the same city,
        // so the sort is stable.
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QStringList>("shown");
        // Equal places keep the table's order.
        QTest::newRow("ascending")
            << 1 << QStringList {"BIANCHI SPA", "ZETA SRL", "ALFA COOP", "ROSSI SRL", "VERDI SNC"};
        QTest::newRow("descending")
            << 2 << QStringList {"ROSSI SRL", "VERDI SNC", "ALFA COOP", "BIANCHI SPA", "ZETA SRL"};
    }

    void titleClickSortsTheViewOnly()
    {
        QFETCH(int, clicks);
        QFETCH(QStringList, shown);
        DataGrid &grid = supplierGrid();
        const QStringList tableOrder = dataSetNames(m_dm->ttDitte);
        GridHeader *header = grid.header();

        // The band caption is no title: a click there sorts nothing.
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionRect(kCitta).center().x(), header->bandRect(1).center().y()));
        // The click lands at Citta's x but at the height of the band caption row, and must not
        // sort.
        QCOMPARE(grid.sortColumn(), -1);

        for (int i = 0; i < clicks; ++i)
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              header->sectionRect(kCitta).center());
        QCOMPARE(grid.sortColumn(), kCitta);
        QCOMPARE(header->sortIndicatorSection(), kCitta);
        QCOMPARE(header->sortIndicatorOrder(),
                 clicks == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
        QCOMPARE(shownNames(grid), shown);
        // Sorting is in the view only: the dataset still lists records in its own order.
        QCOMPARE(dataSetNames(m_dm->ttDitte), tableOrder);

        // Column -1 removes the sort and the view returns to the table's order.
        grid.sortByColumn(-1);
        QCOMPARE(shownNames(grid), tableOrder);
    }

    void sortingFollowsTheFieldType_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("numbers");
        // The expected lists assume the vouchers are numbered 1 to 3 in the order added. By value
        // 20, 100, 1000 gives 1, 3, 2; a text sort would put 100 and 1000 before 20 and give 3, 2,
        // 1.
        QTest::newRow("amounts by value") << "Totale1" << QStringList {"1", "3", "2"};
        QTest::newRow("dates by day, no date first") << "Data_B" << QStringList {"3", "2", "1"};
    }

    void sortingFollowsTheFieldType()
    {
        QFETCH(QString, field);
        QFETCH(QStringList, numbers);
        addYear(*m_dm, 2017);
        addStatement(*m_dm);
        Table &buoni = m_dm->ttBuoni;
        // Voucher 2 has the earlier date and voucher 3 none, so by day, with no date first, the
        // order is 3, 2, 1.
        const struct
        {
            double total;
            QDate date;
        } vouchers[] = {{20.0, QDate(2017, 3, 5)}, {1000.0, QDate(2016, 12, 1)}, {100.0, QDate()}};
        for (const auto &v : vouchers) {
            addVoucher(*m_dm, v.total);
            buoni.edit();
            buoni.field(QStringLiteral("Data_B")).setAsDate(Date::fromQDate(v.date));
            buoni.post();
        }
        DataGrid grid(&buoni);
        const int number = grid.addColumn(QStringLiteral("N_Buono"), QStringLiteral("N."));
        // The Money format is given even to the date column: the order follows the field's type,
        // not the display format.
        const int sorted = grid.addColumn(field, field, ColumnFormat::Money);
        grid.sortByColumn(sorted, Qt::AscendingOrder);
        QStringList shown;
        for (int r = 0; r < grid.viewModel()->rowCount(); ++r)
            shown << grid.viewModel()->index(r, number).data().toString();
        QCOMPARE(shown, numbers);
    }

    void groupingGathersRowsByValue()
    {
        DataGrid &grid = supplierGrid();
        GroupPanel *panel = grid.groupPanel();
        auto *hint = panel->findChild<QLabel *>(QStringLiteral("lblGroupHint"));
        QVERIFY(hint && hint->isVisible());
        QCOMPARE(hint->text(),
                 QStringLiteral("Trascina l'intestazione della colonna in questo punto per "
                                "raggruppare le restanti colonne in base ad essa."));

        // With Fatal reporting, any breach of the item model's rules during the grouping and edits
        // below ends the test.
        QAbstractItemModelTester tester(grid.viewModel(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        grid.sortByColumn(kRagSoc, Qt::DescendingOrder);
        grid.groupBy(kCitta);
        GridViewModel *model = grid.viewModel();
        // Three group rows at the root, one per city in ascending order, each caption ending with
        // its record count, even though rows are sorted by name descending.
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->groupText(0), QStringLiteral("Comune: Milano (2)"));
        QCOMPARE(model->groupText(1), QStringLiteral("Comune: Napoli (1)"));
        QCOMPARE(model->groupText(2), QStringLiteral("Comune: Roma (2)"));
        QCOMPARE(model->groupIndex(2).data().toString(), QStringLiteral("Comune: Roma (2)"));
        // Within a group, the rows keep the sort of the grid.
        QCOMPARE(shownNames(grid),
                 QStringList({"ZETA SRL", "BIANCHI SPA", "ALFA COOP", "VERDI SNC", "ROSSI SRL"}));
        // The grouped column is hidden from the view, the new group starts expanded and the hint
        // on the panel disappears.
        QVERIFY(grid.view()->isColumnHidden(kCitta));
        QVERIFY(grid.view()->isExpanded(model->groupIndex(0)));
        QVERIFY(!hint->isVisible());
        QCOMPARE(panel->groupCaption(), QStringLiteral("Comune"));

        // A record moving to another place moves to that group; a new record finds its own.
        Table &ditte = m_dm->ttDitte;
        // ALFA COOP was Napoli's only record, so moving it to Roma empties that group, which
        // disappears, leaving two groups with Roma at three.
        QVERIFY(ditte.locate(QStringLiteral("RagSoc"), QStringLiteral("ALFA COOP")));
        ditte.edit();
        ditte.field(QStringLiteral("Citta")).setAsString(QStringLiteral("Roma"));
        ditte.post();
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->groupText(1), QStringLiteral("Comune: Roma (3)"));
        ditte.append();
        ditte.field(QStringLiteral("RagSoc")).setAsString(QStringLiteral("NUOVA SRL"));
        ditte.post();
        // A record with no city falls into the "(vuoto)" group, which comes first.
        QCOMPARE(model->groupText(0), QStringLiteral("Comune: (vuoto) (1)"));

        QTest::mouseClick(panel->findChild<QToolButton *>(QStringLiteral("btnRemoveGroup")),
                          Qt::LeftButton);
        QCOMPARE(grid.groupColumn(), -1);
        // Ungrouped, the six records (five plus NUOVA SRL) are flat rows at the root again and
        // Citta is shown.
        QCOMPARE(model->rowCount(), 6);
        QVERIFY(!grid.view()->isColumnHidden(kCitta));
        QVERIFY(hint->isVisible());
    }

    void droppedTitleGroups()
    {
        DataGrid &grid = supplierGrid();
        GroupPanel *panel = grid.groupPanel();
        const QPointF at = QRectF(panel->rect()).center();

        // A title of another grid is refused.
        DataGrid other;
        // The mime data of a column of a different grid, which the panel must refuse on drag
        // enter.
        std::unique_ptr<QMimeData> foreign(other.columnMimeData(kCitta));
        QDragEnterEvent refused(at.toPoint(), Qt::MoveAction, foreign.get(), Qt::LeftButton,
                                Qt::NoModifier);
        QApplication::sendEvent(panel, &refused);
        QVERIFY(!refused.isAccepted());

        // The same column dragged from this grid is accepted, and the drop groups by Prov, whose
        // first group is MI with two records.
        std::unique_ptr<QMimeData> mime(grid.columnMimeData(kProv));
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, mime.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(panel, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &drop);
        QCOMPARE(grid.groupColumn(), kProv);
        QCOMPARE(grid.viewModel()->groupText(0), QStringLiteral("Prov.: MI (2)"));
    }

    void doubleClickActivatesTheRecordShown_data()
    {
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<bool>("onFixedPart");
        QTest::addColumn<QString>("name");
        // Sorted by Citta descending each case expects a different record, and with grouping by
        // Prov the groups change which record is where.
        QTest::newRow("sorted") << false << false << "ZETA SRL";
        QTest::newRow("sorted, fixed part") << false << true << "ALFA COOP";
        QTest::newRow("grouped") << true << false << "VERDI SNC";
        QTest::newRow("grouped, fixed part") << true << true << "BIANCHI SPA";
    }

    void doubleClickActivatesTheRecordShown()
    {
        QFETCH(bool, grouped);
        QFETCH(bool, onFixedPart);
        QFETCH(QString, name);
        DataGrid &grid = supplierGrid();
        grid.sortByColumn(kCitta, Qt::DescendingOrder);
        if (grouped)
            grid.groupBy(kProv);
        QSignalSpy activated(&grid, &DataGrid::rowActivated);

        // The fixed view hides Citta, so on the fixed part the click goes to the RagSoc cell and
        // elsewhere to the Citta cell.
        GridView *view = onFixedPart ? grid.fixedView() : grid.view();
        const QModelIndex index = findName(grid, name, onFixedPart ? kRagSoc : kCitta);
        QVERIFY(index.isValid());
        // Scrolling first makes sure the cell lies within the viewport before its centre is
        // clicked.
        view->scrollTo(index);
        const QPoint at = view->visualRect(index).center();
        // The single click before the double click must not emit rowActivated, since exactly one
        // signal is expected.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);

        // The double click moves the dataset cursor to the record shown, and the signal carries
        // that record number.
        const int row = m_dm->ttDitte.recNo();
        QCOMPARE(m_dm->ttDitte.field(QStringLiteral("RagSoc")).asString(), name);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.first().at(0).toInt(), row);
    }

    void selectionFollowsTheDataSet()
    {
        DataGrid &grid = supplierGrid();
        grid.sortByColumn(kCitta, Qt::AscendingOrder);
        grid.groupBy(kProv);
        Table &ditte = m_dm->ttDitte;
        QItemSelectionModel *selection = grid.view()->selectionModel();

        // The group of the current record opens when the record becomes current.
        const QModelIndex roma = grid.viewModel()->groupIndex(2);
        // Groups by Prov follow ascending order MI, NA, RM, so index 2 is Roma with two records.
        QCOMPARE(roma.data().toString(), QStringLiteral("Prov.: RM (2)"));
        // Collapsing in the main view collapses the same group in the fixed view too.
        grid.view()->collapse(roma);
        QVERIFY(!grid.fixedView()->isExpanded(roma));
        // Moving the dataset cursor makes the record current and selected in the grid and reopens
        // its group in both views.
        QVERIFY(ditte.locate(QStringLiteral("RagSoc"), QStringLiteral("VERDI SNC")));
        const QModelIndex current = selection->currentIndex();
        QCOMPARE(grid.viewModel()->sourceRow(current), ditte.recNo());
        QVERIFY(selection->isRowSelected(current.row(), current.parent()));
        QVERIFY(grid.view()->isExpanded(roma));
        QVERIFY(grid.fixedView()->isExpanded(roma));

        // A group stays closed when the rows are read again.
        grid.view()->collapse(grid.viewModel()->groupIndex(0));
        // A collapse the user made survives the rows being read again.
        ditte.refresh();
        QVERIFY(!grid.view()->isExpanded(grid.viewModel()->groupIndex(0)));

        // A single click on another row moves the dataset cursor to that record.
        const QModelIndex other = findName(grid, QStringLiteral("ALFA COOP"), kCitta);
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {},
                          grid.view()->visualRect(other).center());
        QCOMPARE(ditte.field(QStringLiteral("RagSoc")).asString(), QStringLiteral("ALFA COOP"));
    }

    void editsInPlaceAreStoredOnLeavingTheRecord()
    {
        addYear(*m_dm, 2017);
        addStatement(*m_dm);
        Table &rimborsi = m_dm->ttRimborsi;
        // Two refunds of 100 and 200, both not yet collected ("0").
        for (int i = 1; i <= 2; ++i) {
            rimborsi.append();
            rimborsi.field(QStringLiteral("OGGETTO"))
                .setAsString(QStringLiteral("Buono N.%1").arg(i));
            rimborsi.field(QStringLiteral("IMPORTO")).setAsFloat(100.0 * i);
            rimborsi.field(QStringLiteral("INCASSATO")).setAsString(QStringLiteral("0"));
            rimborsi.post();
        }
        rimborsi.first();
        DataGrid grid(&rimborsi);
        grid.addColumn(QStringLiteral("N_RIMBORSO"), QStringLiteral("N."));
        const int date = grid.addColumn(QStringLiteral("DATA"), QStringLiteral("Data"));
        grid.addColumn(QStringLiteral("OGGETTO"), QStringLiteral("Oggetto"));
        grid.addColumn(QStringLiteral("IMPORTO"), QStringLiteral("Importo"), ColumnFormat::Money);
        const int collected = grid.addColumn(QStringLiteral("INCASSATO"),
                                             QStringLiteral("Incassato"), ColumnFormat::CheckBox);
        // Only the date and the check box columns take input; the others are read-only.
        grid.setColumnEditable(date, true);
        grid.setColumnEditable(collected, true);
        grid.resize(700, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        GridView *view = grid.view();
        const QModelIndex dateCell = grid.viewModel()->index(0, date);
        view->setCurrentIndex(dateCell);
        // Editing puts a DateEdit into the cell as its index widget.
        view->edit(dateCell);
        auto *editor = qobject_cast<DateEdit *>(view->indexWidget(dateCell));
        QVERIFY(editor);
        // Digits without separators are read as a full date, as DateEdit also accepts elsewhere.
        QTest::keyClicks(editor, QStringLiteral("01042017"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Return writes the date into the record and puts the table in Edit state without posting;
        // the cell shows the date with slashes.
        QTRY_COMPARE(rimborsi.state(), DataSetState::Edit);
        QCOMPARE(dateCell.data().toString(), QStringLiteral("01/04/2017"));

        const QModelIndex box = grid.viewModel()->index(0, collected);
        // One click on the check box cell switches it, setting the field to "1".
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(box).center());
        QCOMPARE(rimborsi.field(QStringLiteral("INCASSATO")).asString(), QStringLiteral("1"));

        // Moving to the next record stores this one.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(grid.viewModel()->index(1, 0)).center());
        // Clicking a cell of the next row moves to record 1 and posts record 0, leaving the table
        // in Browse state.
        QTRY_COMPARE(rimborsi.recNo(), 1);
        QCOMPARE(rimborsi.state(), DataSetState::Browse);
        // Reading the rows again from the store proves both edits were saved, not just held in the
        // record.
        rimborsi.refresh();
        rimborsi.first();
        QCOMPARE(rimborsi.field(QStringLiteral("DATA")).asDate(),
                 Date::fromQDate(QDate(2017, 4, 1)));
        QCOMPARE(rimborsi.field(QStringLiteral("INCASSATO")).asString(), QStringLiteral("1"));

        // Tab goes across to the next cell that takes input, not down the column.
        grid.activateWindow();
        // The window must be active for the editor to take focus and receive the Tab key.
        QVERIFY(QTest::qWaitForWindowActive(&grid));
        const QModelIndex secondDate = grid.viewModel()->index(1, date);
        view->setCurrentIndex(secondDate);
        view->edit(secondDate);
        QVERIFY(view->indexWidget(secondDate));
        QTRY_VERIFY(QApplication::focusWidget());
        // From the date, Tab skips OGGETTO and IMPORTO, which take no input, and lands on the
        // check box of the same row.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(view->currentIndex(), grid.viewModel()->index(1, collected));
    }
};

QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
