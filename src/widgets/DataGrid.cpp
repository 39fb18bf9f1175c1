#include "widgets/DataGrid.h"

#include "data/DataSet.h"
#include "widgets/ColumnFit.h"
#include "widgets/GridDelegate.h"
#include "widgets/GridViewModel.h"
#include "widgets/GroupPanel.h"
#include "widgets/MessageBox.h"

#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kColumnFormat = QStringLiteral("application/x-ordavo-grid-column");
const QString kChipFormat = QStringLiteral("application/x-ordavo-grid-group");
constexpr int kGroupIndentation = 18;
} // namespace

// ---------------------------------------------------------------------------------------------
// GridView

void GridView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const int x = horizontalScrollBar()->value();
    QTreeView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(x);
}

QModelIndex GridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // A tree moves Tab down a row. In a grid the user types into, Tab goes across the row to
    // the next cell that can be edited, then on to the next row, as in a spreadsheet.
    const QModelIndex current = currentIndex();
    if ((action != MoveNext && action != MovePrevious) || !current.isValid())
        return QTreeView::moveCursor(action, modifiers);
    const int step = action == MoveNext ? 1 : -1;
    const int columns = model()->columnCount(current.parent());
    QModelIndex row = current;
    int column = current.column();
    // Each column of this row and the next is looked at once at most.
    for (int seen = 0; seen < 2 * columns; ++seen) {
        column += step;
        if (column < 0 || column >= columns) {
            row = step > 0 ? indexBelow(row) : indexAbove(row);
            if (!row.isValid())
                break;
            column = step > 0 ? 0 : columns - 1;
        }
        const QModelIndex cell = row.siblingAtColumn(column);
        const Qt::ItemFlags flags = cell.flags();
        if (!isColumnHidden(column)
            && (flags.testFlag(Qt::ItemIsEditable) || flags.testFlag(Qt::ItemIsUserCheckable)))
            return cell;
    }
    return current;
}

void GridView::updateGeometries()
{
    QTreeView::updateGeometries();
    emit geometriesChanged();
}

// ---------------------------------------------------------------------------------------------
// DataGrid

DataGrid::DataGrid(QWidget *parent) : QWidget(parent)
{
    m_model = new TableModel(nullptr, this);
    m_viewModel = new GridViewModel(m_model, this);
    const QByteArray owner = QByteArray::number(quintptr(this));

    m_panel = new GroupPanel(kColumnFormat, kChipFormat, owner, this);
    m_panel->setHint(defaultGroupingHint());

    m_view = new GridView(this);
    m_view->setObjectName(QStringLiteral("gridView"));
    m_header = new GridHeader(m_view);
    m_view->setHeader(m_header);
    setupView(m_view);
    m_view->setModel(m_viewModel);
    m_header->setStretchLastSection(true);

    // The fixed columns: a second view over the left edge of the first, sharing its model and
    // its selection, scrolled up and down with it and never sideways.
    m_fixed = new GridView(m_view);
    m_fixed->setObjectName(QStringLiteral("gridFixedView"));
    m_fixedHeader = new GridHeader(m_fixed);
    m_fixedHeader->setHeightPartner(m_header);
    m_fixed->setHeader(m_fixedHeader);
    setupView(m_fixed);
    m_fixed->setModel(m_viewModel);
    QItemSelectionModel *unused = m_fixed->selectionModel();
    m_fixed->setSelectionModel(m_view->selectionModel());
    delete unused;
    // A click on the fixed part puts the keyboard on the grid as a whole: one tab stop.
    m_fixed->setFocusPolicy(Qt::ClickFocus);
    m_fixed->setFocusProxy(m_view);
    setFocusProxy(m_view); // a window that gives the grid the focus gives it to its rows
    m_fixed->setFrameShape(QFrame::NoFrame);
    m_fixed->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fixed->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fixedHeader->setStretchLastSection(false);
    m_view->viewport()->stackUnder(m_fixed);
    m_fixed->hide();

    for (GridHeader *header : {m_header, m_fixedHeader}) {
        header->setBands(&m_bands);
        header->setAcceptedDropFormat(kChipFormat, owner);
        connect(header, &GridHeader::columnDragRequested, this, &DataGrid::startColumnDrag);
        connect(header, &GridHeader::acceptedDrop, this, &DataGrid::ungroup);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_panel);
    layout->addWidget(m_view, 1);

    connect(m_header, &QHeaderView::sortIndicatorChanged, this, &DataGrid::sortIndicatorChanged);
    connect(
        m_fixedHeader, &QHeaderView::sortIndicatorChanged, this,
        [this](int section, Qt::SortOrder order) { m_header->setSortIndicator(section, order); });
    connect(m_header, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        // A width the user drags a column to is kept. The header resizes sections by itself
        // too (the stretch of the last one, a section given back its old width when a column
        // is added, the columns laid out while the button that opened the list by a double
        // click is still down): those are not the user's. Only a press on a title counts.
        if (!m_applyingWidths && m_titlePressed && size > 0 && column != lastVisibleColumn()
            && column < m_widths.size()) {
            m_widths[column] = size;
            m_userSized[column] = true;
            emit columnsArrangedByUser();
        }
        if (m_fixed->columnWidth(column) != size)
            m_fixed->setColumnWidth(column, size);
        updateFixedGeometry();
    });
    connect(m_fixedHeader, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (m_view->columnWidth(column) != size)
            m_view->setColumnWidth(column, size);
    });
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, m_fixed->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(m_fixed->verticalScrollBar(), &QScrollBar::valueChanged, m_view->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(m_view, &GridView::geometriesChanged, this, &DataGrid::updateFixedGeometry);
    connect(m_viewModel, &GridViewModel::manyRowsChanged, this, [this] {
        m_view->viewport()->update();
        m_fixed->viewport()->update();
    });
    m_view->viewport()->installEventFilter(this);
    for (GridHeader *header : {m_header, m_fixedHeader})
        header->viewport()->installEventFilter(this);
    for (GridView *view : {m_view, m_fixed}) {
        connect(view, &QTreeView::doubleClicked, this, &DataGrid::viewDoubleClicked);
        connect(view, &QTreeView::expanded, this,
                [this](const QModelIndex &i) { groupExpanded(i, true); });
        connect(view, &QTreeView::collapsed, this,
                [this](const QModelIndex &i) { groupExpanded(i, false); });
    }
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &DataGrid::viewCurrentChanged);
    connect(m_model, &TableModel::currentRowChanged, this, &DataGrid::syncSelectionFromDataSet);
    connect(m_model, &TableModel::editFailed, this, [this](const QString &message) {
        MessageBox::error(this, MessageBox::applicationCaption(), message);
    });
    // Before the reset: the view model's own reset lays the columns out again.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_sampledWidths.clear(); });
    connect(m_viewModel, &QAbstractItemModel::modelReset, this, &DataGrid::afterViewReset);
    connect(m_viewModel, &QAbstractItemModel::layoutChanged, this, &DataGrid::afterViewReset);
    connect(m_panel, &GroupPanel::columnDropped, this, &DataGrid::groupBy);
    connect(m_panel, &GroupPanel::removeRequested, this, &DataGrid::ungroup);
}

DataGrid::DataGrid(DataSet *dataSet, QWidget *parent) : DataGrid(parent)
{
    setDataSet(dataSet);
}

DataGrid::~DataGrid()
{
    // The views go first: they must not hear from models that are being taken apart.
    delete m_view;
}

void DataGrid::setupView(GridView *view)
{
    // One delegate each: a delegate tells every view it serves about the editor it commits.
    view->setItemDelegate(new GridDelegate(view));
    view->setRootIsDecorated(false);
    view->setIndentation(0);
    view->setUniformRowHeights(true);
    view->setAlternatingRowColors(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setAllColumnsShowFocus(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setAnimated(false);
    view->setExpandsOnDoubleClick(true);
    view->setTextElideMode(Qt::ElideRight);
    // Setting a header on a tree view makes it unclickable, as the view's own sorting is off:
    // the grid sorts through its own model.
    view->header()->setSectionsClickable(true);
    view->header()->setSortIndicatorShown(true);
    view->header()->setSectionResizeMode(QHeaderView::Interactive);
    view->header()->setMinimumSectionSize(24);
    view->header()->setSectionsMovable(false);
}

void DataGrid::setDataSet(DataSet *dataSet)
{
    m_model->setDataSet(dataSet);
}

DataSet *DataGrid::dataSet() const
{
    return m_model->dataSet();
}

QString DataGrid::defaultGroupingHint()
{
    return QStringLiteral(
        "Trascina l'intestazione della colonna in questo punto per raggruppare le "
        "restanti colonne in base ad essa.");
}

void DataGrid::setGroupingHint(const QString &hint)
{
    m_panel->setHint(hint);
}

QString DataGrid::groupingHint() const
{
    return m_panel->hint();
}

void DataGrid::setGroupingAreaVisible(bool visible)
{
    m_panel->setVisible(visible);
}

bool DataGrid::isGroupingAreaVisible() const
{
    return !m_panel->isHidden();
}

int DataGrid::addBand(const QString &caption, bool fixedAtLeft)
{
    m_bands.append(GridBand {caption, columnCount(), 0, fixedAtLeft});
    m_header->setBands(&m_bands);
    m_fixedHeader->setBands(&m_bands);
    applyColumnLayout();
    return int(m_bands.size()) - 1;
}

int DataGrid::addColumn(const QString &field, const QString &caption, ColumnFormat format,
                        int width)
{
    m_widths.append(qMax(0, width));
    m_userSized.append(false);
    if (!m_bands.isEmpty()
        && m_bands.last().firstColumn + m_bands.last().columnCount == columnCount())
        ++m_bands.last().columnCount;
    const int column = m_model->addColumn(field, caption, format);
    // The header's height follows its captions, which may take two lines.
    m_header->updateGeometry();
    return column;
}

int DataGrid::columnCount() const
{
    return m_model->columnCount();
}

void DataGrid::setColumnWidth(int column, int width)
{
    m_widths[column] = width;
    m_userSized[column] = width > 0;
    applyColumnLayout();
}

bool DataGrid::isColumnSizedByUser(int column) const
{
    return m_userSized.at(column);
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Only the buttons are looked at on the titles; the headers are not touched otherwise, as
    // the filter still sees their last events while the grid is being destroyed.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: // a double click on a title's edge fits its column
    case QEvent::MouseButtonRelease:
        if (watched == m_header->viewport() || watched == m_fixedHeader->viewport())
            m_titlePressed = event->type() != QEvent::MouseButtonRelease;
        break;
    default:
        break;
    }
    // The columns are fitted to the width the rows have: when the grid grows or shrinks, or a
    // scroll bar comes or goes, they are fitted again.
    if (watched == m_view->viewport() && event->type() == QEvent::Resize && !m_applyingWidths) {
        const auto *resize = static_cast<QResizeEvent *>(event);
        if (resize->size().width() != resize->oldSize().width())
            applyColumnLayout();
    }
    return QWidget::eventFilter(watched, event);
}

int DataGrid::columnWidth(int column) const
{
    return m_view->columnWidth(column);
}

void DataGrid::setColumnEditable(int column, bool editable)
{
    m_model->setColumnEditable(column, editable);
    bool any = false;
    for (int c = 0; c < columnCount(); ++c)
        any = any || m_model->column(c).editable;
    const auto triggers = any
        ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
            | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
        : QAbstractItemView::NoEditTriggers;
    m_view->setEditTriggers(triggers);
    m_fixed->setEditTriggers(triggers);
}

int DataGrid::bandOfColumn(int column) const
{
    for (int b = 0; b < m_bands.size(); ++b)
        if (column >= m_bands.at(b).firstColumn
            && column < m_bands.at(b).firstColumn + m_bands.at(b).columnCount)
            return b;
    return -1;
}

int DataGrid::fixedColumnCount() const
{
    // Only leading bands can stay at the left: a fixed band after a scrolling one would leave
    // a hole in the scrolling part.
    int count = 0;
    for (const GridBand &b : m_bands) {
        if (!b.fixed || b.firstColumn != count)
            break;
        count += b.columnCount;
    }
    return count;
}

QRect DataGrid::bandRect(int band) const
{
    const bool fixed = band < m_bands.size() && m_bands.at(band).firstColumn < fixedColumnCount()
        && !m_fixed->isHidden();
    GridHeader *header = fixed ? m_fixedHeader : m_header;
    const QRect rect = header->bandRect(band);
    if (rect.isEmpty())
        return QRect();
    return QRect(header->viewport()->mapTo(this, rect.topLeft()), rect.size());
}

int DataGrid::firstVisibleColumn() const
{
    for (int c = 0; c < columnCount(); ++c)
        if (!m_view->isColumnHidden(c))
            return c;
    return 0;
}

int DataGrid::lastVisibleColumn() const
{
    for (int c = columnCount() - 1; c >= 0; --c)
        if (!m_view->isColumnHidden(c))
            return c;
    return -1;
}

int DataGrid::autoWidth(int column) const
{
    const QFontMetrics fm(m_view->font());
    const int caption = captionTextWidth(m_model->column(column).caption, fm) + captionRoom(column);
    int content = 0;
    const ColumnFormat format = m_model->column(column).format;
    if (format == ColumnFormat::CheckBox) {
        content = 24;
    } else if (format == ColumnFormat::Money || format == ColumnFormat::UnsignedMoney) {
        content = fm.horizontalAdvance(QStringLiteral("000.000,00"));
    } else {
        switch (m_model->fieldType(column)) {
        case FieldType::Date:
            content = fm.horizontalAdvance(QStringLiteral("00/00/0000"));
            break;
        case FieldType::AutoInc:
        case FieldType::Integer:
            content = fm.horizontalAdvance(QStringLiteral("00000"));
            break;
        case FieldType::Float:
            content = fm.horizontalAdvance(QStringLiteral("000.000,00"));
            break;
        case FieldType::String: {
            const int f = m_model->fieldIndex(column);
            const int size = f >= 0 ? dataSet()->fieldInfo(f).size : 20;
            content = fm.averageCharWidth() * qBound(3, size, 32);
            // A field much wider than what it holds (a two-digit code in a ten-character
            // field) is sized from the texts of the first rows instead.
            const int widest = sampledTextWidth(column);
            if (widest >= 0)
                content = qMin(content, qMax(widest, fm.averageCharWidth() * 3));
            break;
        }
        }
    }
    return qMax(caption, content + 16);
}

int DataGrid::sampledTextWidth(int column) const
{
    // Measured once per reload of the rows, not at every resize: the columns are laid out
    // again while the user drags the window's edge.
    const int rows = qMin(m_model->rowCount(), 200);
    if (rows == 0)
        return -1;
    if (m_sampledWidths.size() != columnCount())
        m_sampledWidths = QVector<int>(columnCount(), kNotSampled);
    int &widest = m_sampledWidths[column];
    if (widest == kNotSampled) {
        widest = 0;
        const QFontMetrics fm(m_view->font());
        for (int r = 0; r < rows; ++r)
            widest
                = qMax(widest, fm.horizontalAdvance(m_model->index(r, column).data().toString()));
    }
    return widest;
}

int DataGrid::captionRoom(int column) const
{
    // The style's margins on both sides, and in the sorted column the arrow, which takes its
    // room from the caption.
    const int margin = m_header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, m_header);
    int room = 2 * margin + 8;
    if (column == m_viewModel->sortColumn())
        room += m_header->height() / 2 + 2 * margin;
    return room;
}

bool DataGrid::canShrink(int column) const
{
    return !m_userSized.at(column) && m_model->column(column).format == ColumnFormat::Auto
        && m_model->fieldIndex(column) >= 0 && m_model->fieldType(column) == FieldType::String;
}

QVector<int> DataGrid::fittedWidths() const
{
    const QFontMetrics fm(m_view->font());
    QVector<int> columns;
    QVector<ColumnNeed> needs;
    for (int c = 0; c < columnCount(); ++c) {
        if (m_view->isColumnHidden(c))
            continue;
        int natural = m_widths.at(c);
        if (natural <= 0 && m_model->fieldIndex(c) >= 0)
            natural = autoWidth(c);
        ColumnNeed need {natural, natural, !m_userSized.at(c)};
        if (canShrink(c)) {
            // Its caption on two lines and a few characters of its text stay readable.
            const QString caption = twoLineCaption(m_model->column(c).caption, fm);
            need.minimum = qMin(natural,
                                qMax(captionTextWidth(caption, fm) + captionRoom(c),
                                     fm.averageCharWidth() * 8 + 16));
        }
        columns.append(c);
        needs.append(need);
    }
    const QVector<int> fitted = fitColumns(needs, m_view->viewport()->width());
    QVector<int> widths(columnCount(), 0);
    for (int i = 0; i < columns.size(); ++i)
        widths[columns.at(i)] = fitted.at(i);
    return widths;
}

void DataGrid::applyColumnLayout()
{
    const int fixedCount = fixedColumnCount();
    const int grouped = m_viewModel->groupColumn();
    for (int c = 0; c < columnCount(); ++c) {
        m_view->setColumnHidden(c, c == grouped);
        m_fixed->setColumnHidden(c, c == grouped || c >= fixedCount);
    }
    const int last = lastVisibleColumn();
    const QScopedValueRollback<bool> applying(m_applyingWidths, true);
    const QVector<int> widths = fittedWidths();
    const QFontMetrics fm(m_view->font());
    for (int c = 0; c < columnCount(); ++c) {
        const int width = widths.at(c);
        if (width <= 0)
            continue;
        // A column narrower than its caption on one line shows it on two.
        const QString &caption = m_model->column(c).caption;
        m_model->setShownCaption(c,
                                 captionTextWidth(caption, fm) + captionRoom(c) > width
                                     ? twoLineCaption(caption, fm)
                                     : caption);
        // The last column stretches to the edge; narrower than its own width it never gets.
        const int current = m_view->columnWidth(c);
        if (current != width && !(c == last && current > width))
            m_view->setColumnWidth(c, width);
        if (c < fixedCount && m_fixed->columnWidth(c) != width)
            m_fixed->setColumnWidth(c, width);
    }
    m_header->updateGeometry();
    updateFixedGeometry();
}

void DataGrid::updateFixedGeometry()
{
    const int fixedCount = fixedColumnCount();
    int width = 0;
    for (int c = 0; c < fixedCount && c < columnCount(); ++c)
        if (!m_view->isColumnHidden(c))
            width += m_view->columnWidth(c);
    m_header->setCoveredLeft(width);
    if (width == 0) {
        m_fixed->hide();
        return;
    }
    const int frame = m_view->frameWidth();
    const QRect geometry(frame, frame, width,
                         m_view->viewport()->height() + m_view->header()->height());
    if (m_fixed->geometry() != geometry)
        m_fixed->setGeometry(geometry);
    if (m_fixed->isHidden())
        m_fixed->show();
    m_fixed->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value());
}

void DataGrid::afterViewReset()
{
    applyColumnLayout();
    if (m_viewModel->isGrouped()) {
        QSignalBlocker blockMain(m_view);
        QSignalBlocker blockFixed(m_fixed);
        for (int g = 0; g < m_viewModel->groupCount(); ++g) {
            const QModelIndex group = m_viewModel->groupIndex(g);
            const bool expand = !m_collapsedGroups.contains(m_viewModel->groupValue(g));
            for (GridView *view : {m_view, m_fixed}) {
                view->setFirstColumnSpanned(g, QModelIndex(), true);
                view->setExpanded(group, expand);
            }
        }
    }
    syncSelectionFromDataSet();
}

void DataGrid::groupExpanded(const QModelIndex &index, bool expanded)
{
    if (!m_viewModel->isGroupRow(index))
        return;
    const QString value = m_viewModel->groupValue(index.row());
    if (expanded)
        m_collapsedGroups.remove(value);
    else
        m_collapsedGroups.insert(value);
    for (GridView *view : {m_view, m_fixed})
        if (view->isExpanded(index) != expanded)
            view->setExpanded(index, expanded);
}

int DataGrid::currentRow() const
{
    return m_model->currentRow();
}

QModelIndex DataGrid::viewIndexOfRow(int row) const
{
    return m_viewModel->indexOfSourceRow(row, firstVisibleColumn());
}

void DataGrid::syncSelectionFromDataSet()
{
    QItemSelectionModel *selection = m_view->selectionModel();
    const int row = m_model->currentRow();
    const QModelIndex index = viewIndexOfRow(row);
    const QScopedValueRollback<bool> syncing(m_syncing, true);
    if (!index.isValid()) {
        selection->clearSelection();
        return;
    }
    if (index.parent().isValid() && !m_view->isExpanded(index.parent()))
        m_view->expand(index.parent());
    const auto command = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    if (m_viewModel->sourceRow(selection->currentIndex()) == row) {
        if (!selection->isRowSelected(index.row(), index.parent()))
            selection->select(index, command);
        return;
    }
    selection->setCurrentIndex(index, command);
}

void DataGrid::viewCurrentChanged(const QModelIndex &current)
{
    if (m_syncing)
        return;
    const int row = m_viewModel->sourceRow(current);
    DataSet *data = dataSet();
    if (row < 0 || !data)
        return;
    if (data->isEditing()) {
        // Leaving the record stores it and reads the rows again: not while the view is still
        // inside its own mouse handling.
        QTimer::singleShot(0, this, [this, row] { m_model->setCurrentRow(row); });
        return;
    }
    m_model->setCurrentRow(row);
}

void DataGrid::viewDoubleClicked(const QModelIndex &index)
{
    const int row = m_viewModel->sourceRow(index);
    DataSet *data = dataSet();
    if (row < 0 || !data)
        return;
    m_model->setCurrentRow(row);
    if (data->recNo() == row)
        emit rowActivated(row);
}

void DataGrid::sortByColumn(int column, Qt::SortOrder order)
{
    m_header->setSortIndicator(column, order);
    m_viewModel->sort(column, order);
}

int DataGrid::sortColumn() const
{
    return m_viewModel->sortColumn();
}

Qt::SortOrder DataGrid::sortOrder() const
{
    return m_viewModel->sortOrder();
}

void DataGrid::sortIndicatorChanged(int section, Qt::SortOrder order)
{
    {
        const QSignalBlocker block(m_fixedHeader);
        m_fixedHeader->setSortIndicator(section, order);
    }
    m_fixedHeader->viewport()->update();
    m_viewModel->sort(section, order); // its reset lays the columns out again
    emit columnsArrangedByUser();
}

void DataGrid::groupBy(int column)
{
    if (column >= columnCount())
        column = -1;
    if (column == m_viewModel->groupColumn())
        return;
    m_collapsedGroups.clear();
    const bool grouped = column >= 0;
    for (GridView *view : {m_view, m_fixed}) {
        view->setRootIsDecorated(grouped);
        view->setIndentation(grouped ? kGroupIndentation : 0);
    }
    m_viewModel->setGroupColumn(column);
    m_panel->showGroup(grouped ? m_model->column(column).caption : QString());
}

int DataGrid::groupColumn() const
{
    return m_viewModel->groupColumn();
}

QMimeData *DataGrid::columnMimeData(int column) const
{
    auto *mime = new QMimeData;
    mime->setData(kColumnFormat,
                  GroupPanel::columnPayload(QByteArray::number(quintptr(this)), column));
    return mime;
}

void DataGrid::startColumnDrag(int column)
{
    if (column < 0 || column >= columnCount() || m_panel->isHidden())
        return;
    auto *header = qobject_cast<GridHeader *>(sender());
    auto *drag = new QDrag(this);
    drag->setMimeData(columnMimeData(column));
    if (header) {
        const QRect rect = header->sectionRect(column);
        drag->setPixmap(header->viewport()->grab(rect));
        drag->setHotSpot(header->viewport()->mapFromGlobal(QCursor::pos()) - rect.topLeft());
    }
    drag->exec(Qt::MoveAction);
}
