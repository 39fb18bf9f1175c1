/*
 * A proxy over a TableModel that sorts its records and can group them under heading rows for the
 * views. rebuild computes the shown order (m_rows), the groups (m_groups), and two inverse maps
 * per source row: m_groupOf and m_position, the row's position at top level or within its group.
 * An index's internal id is 0 at top level, and g + 1 for a record under group g, so mapping back
 * needs no search. Any structural change of the source becomes a reset. A new sort becomes a
 * layout change that keeps persistent indices on the same record or group. Changed values are
 * passed on in place, or as manyRowsChanged for long runs.
 */
#include "widgets/GridViewModel.h"

#include "widgets/TableModel.h"

#include <QFont>
#include <algorithm>
#include <numeric>

namespace {
// Only numeric metatypes count. A string of digits compares as text.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// Every index of a group row has internal id 0 and the group's position as its row; a record
// under group g carries g + 1, so parent() needs no lookup.
constexpr quintptr kTopLevel = 0;
} // namespace

GridViewModel::GridViewModel(TableModel *source, QObject *parent)
    : QAbstractItemModel(parent), m_source(source)
{
    // Case-insensitive, so "abc" and "ABC" compare equal: the stable sort keeps their source
    // order, and they fall into one group.
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    rebuild();

    // The flag marks the span between the two reset signals. sourceDataChanged ignores changes in
    // that span, and the structural lambdas do not open a second reset.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_resetting = true;
        beginResetModel();
    });
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        // Rebuilt before endResetModel, so views read the new maps when the reset ends.
        rebuild();
        m_resetting = false;
        endResetModel();
    });
    connect(source, &QAbstractItemModel::dataChanged, this, &GridViewModel::sourceDataChanged);
    connect(source, &QAbstractItemModel::headerDataChanged, this,
            &GridViewModel::headerDataChanged);

    // The table model only ever resets; any finer change of structure is taken the same way.
    const auto begin = [this] {
        // Opens at most one reset per pair of signals. end closes only a reset that was opened.
        if (!m_resetting) {
            m_resetting = true;
            beginResetModel();
        }
    };
    const auto end = [this] {
        if (m_resetting) {
            rebuild();
            m_resetting = false;
            endResetModel();
        }
    };
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, begin);
    connect(source, &QAbstractItemModel::rowsInserted, this, end);
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin);
    connect(source, &QAbstractItemModel::rowsRemoved, this, end);
    connect(source, &QAbstractItemModel::columnsAboutToBeInserted, this, begin);
    connect(source, &QAbstractItemModel::columnsInserted, this, end);
    connect(source, &QAbstractItemModel::columnsAboutToBeRemoved, this, begin);
    connect(source, &QAbstractItemModel::columnsRemoved, this, end);
    connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, begin);
    connect(source, &QAbstractItemModel::layoutChanged, this, end);
}

void GridViewModel::sort(int column, Qt::SortOrder order)
{
    // A column beyond the source's columns means no sorting, that is, the source order.
    if (column >= columnCount())
        column = -1;
    // Asking for the current sort emits nothing.
    if (column == m_sortColumn && order == m_sortOrder)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    // A layout change rather than a reset, so the current row and the selection survive sorting.
    relayout();
}

void GridViewModel::setGroupColumn(int column)
{
    if (column >= columnCount())
        column = -1;
    if (column == m_groupColumn)
        return;
    // Grouping changes the tree's shape and the meaning of every index, so it needs a reset.
    beginResetModel();
    m_groupColumn = column;
    rebuild();
    endResetModel();
}

QString GridViewModel::groupText(int group) const
{
    const Group &g = m_groups.at(group);
    QString caption = m_source->column(m_groupColumn).caption;
    caption.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString value = g.value.isEmpty() ? tr("(vuoto)") : g.value;
    // Example: caption "Città", value "Roma" and 3 rows give "Città: Roma (3)". Line breaks in a
    // two-line caption become spaces.
    return QStringLiteral("%1: %2 (%3)").arg(caption.trimmed(), value).arg(g.rows.size());
}

QVariant GridViewModel::sortValue(int sourceRow, int column) const
{
    return m_source->data(m_source->index(sourceRow, column), TableModel::SortRole);
}

int GridViewModel::compareValues(const QVariant &a, const QVariant &b) const
{
    // Two LongLongs compare as integers, which keeps precision beyond 2^53. Mixed numbers compare
    // as doubles. Anything else, a null included, compares as collated strings.
    if (isNumber(a) && isNumber(b)) {
        if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong) {
            const qint64 x = a.toLongLong();
            const qint64 y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return m_collator.compare(a.toString(), b.toString());
}

void GridViewModel::rebuild()
{
    // A null source gives an empty model.
    const int n = m_source ? m_source->rowCount() : 0;
    const int columns = m_source ? m_source->columnCount() : 0;
    // A saved sort or group column beyond the new column count is dropped.
    if (m_sortColumn >= columns)
        m_sortColumn = -1;
    if (m_groupColumn >= columns)
        m_groupColumn = -1;

    // The order starts as 0..n-1, the source order.
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Stable sorts throughout: rows with equal values keep the data set's order.
    if (m_sortColumn >= 0) {
        // Keys are read once per row rather than at each comparison.
        QVector<QVariant> keys(n);
        for (int r = 0; r < n; ++r)
            keys[r] = sortValue(r, m_sortColumn);
        const bool descending = m_sortOrder == Qt::DescendingOrder;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const int c = compareValues(keys.at(a), keys.at(b));
            // Descending swaps the test, and only strict inequality moves a row, so equal values
            // keep source order both ways.
            return descending ? c > 0 : c < 0;
        });
    }

    m_rows.clear();
    m_groups.clear();
    // -1 marks rows with no group or position until the loops below fill them.
    m_groupOf = QVector<int>(n, -1);
    m_position = QVector<int>(n, -1);
    if (m_groupColumn < 0) {
        m_rows = order;
        // Inverts the order: m_rows = [2,0,1] gives m_position[2]=0, m_position[0]=1,
        // m_position[1]=2.
        for (int i = 0; i < n; ++i)
            m_position[m_rows.at(i)] = i;
        return;
    }

    QVector<QVariant> keys(n);
    for (int r = 0; r < n; ++r)
        keys[r] = sortValue(r, m_groupColumn);
    // Groups follow their value; a click on the grouped column's title turns them round.
    const bool descending = m_sortColumn == m_groupColumn && m_sortOrder == Qt::DescendingOrder;
    // A second stable sort, by group key, on top of the column sort. Within each group the records
    // keep the column's order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = compareValues(keys.at(a), keys.at(b));
        return descending ? c > 0 : c < 0;
    });
    const bool checkBox = m_source->column(m_groupColumn).format == ColumnFormat::CheckBox;
    for (int row : std::as_const(order)) {
        // After the sort, equal keys are adjacent, so each run of equal keys becomes one group.
        if (m_groups.isEmpty() || compareValues(m_groups.last().key, keys.at(row)) != 0) {
            Group g;
            g.key = keys.at(row);
            if (checkBox)
                g.value = keys.at(row).toString() == QLatin1String("1") ? tr("Sì") : tr("No");
            else
                g.value = m_source->displayText(row, m_groupColumn);
            m_groups.append(g);
        }
        // The row's group is the one just appended, and its position is its place within that
        // group.
        m_groupOf[row] = int(m_groups.size()) - 1;
        m_position[row] = int(m_groups.last().rows.size());
        m_groups.last().rows.append(row);
    }
}

void GridViewModel::relayout()
{
    // A new order keeps every persistent index (the current row, the selection, the expanded
    // groups of the views) on the same record or group.
    emit layoutAboutToBeChanged();
    const QModelIndexList from = persistentIndexList();
    // A group row is kept by its key and a record by its source row, both with the column. Neither
    // depends on the old order.
    struct Identity
    {
        bool group;
        QVariant key;
        int sourceRow;
        int column;
    };
    QVector<Identity> identities;
    identities.reserve(from.size());
    for (const QModelIndex &index : from) {
        if (isGroupRow(index))
            identities.append({true, m_groups.at(index.row()).key, -1, index.column()});
        else
            identities.append({false, QVariant(), sourceRow(index), index.column()});
    }
    rebuild();
    QModelIndexList to;
    to.reserve(from.size());
    for (const Identity &id : std::as_const(identities)) {
        // A target that is not found stays invalid, and the persistent index pointing there
        // becomes invalid.
        QModelIndex target;
        if (id.group) {
            for (int g = 0; g < m_groups.size(); ++g) {
                if (compareValues(m_groups.at(g).key, id.key) == 0) {
                    target = index(g, id.column);
                    break;
                }
            }
        } else {
            target = indexOfSourceRow(id.sourceRow, id.column);
        }
        to.append(target);
    }
    changePersistentIndexList(from, to);
    emit layoutChanged();
}

void GridViewModel::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                      const QList<int> &roles)
{
    // During a reset the maps are being replaced, so changes are ignored.
    if (m_resetting || !topLeft.isValid() || !bottomRight.isValid())
        return;
    // Clamped to the rows known at the last rebuild.
    const int lastRow = qMin(bottomRight.row(), int(m_position.size()) - 1);
    // Only a change that covers the grouped column can move a record to another group.
    if (isGrouped() && topLeft.column() <= m_groupColumn && m_groupColumn <= bottomRight.column()) {
        for (int r = topLeft.row(); r <= lastRow; ++r) {
            const int g = m_groupOf.at(r);
            // A key that no longer matches its group means the grouping is out of date; rebuilding
            // and resetting is the only remedy here.
            if (g < 0 || compareValues(m_groups.at(g).key, sortValue(r, m_groupColumn)) != 0) {
                // The record belongs to another group now.
                beginResetModel();
                rebuild();
                endResetModel();
                return;
            }
        }
    }
    // Values change in place; the order is made again when the data set reads its rows again
    // (after the record is stored), so a row does not jump away while it is being edited.
    // A long run of rows (the running figures of a cash register after an early voucher
    // changed) is not announced row by row: each announcement costs the view a walk of the
    // rows, and only the visible ones need painting again.
    if (lastRow - topLeft.row() >= kManyRows) {
        emit manyRowsChanged();
        return;
    }
    // Announced row by row, because consecutive source rows need not be adjacent in the shown
    // order.
    for (int r = topLeft.row(); r <= lastRow; ++r) {
        const QModelIndex first = indexOfSourceRow(r, topLeft.column());
        const QModelIndex last = indexOfSourceRow(r, bottomRight.column());
        if (first.isValid() && last.isValid())
            emit dataChanged(first, last, roles);
    }
}

bool GridViewModel::isValidIndex(const QModelIndex &index) const
{
    // Rejects indices from other models and columns beyond the source's.
    if (!index.isValid() || index.model() != this || index.column() >= columnCount())
        return false;
    if (isGroupRow(index))
        return index.row() < m_groups.size();
    return sourceRow(index) >= 0;
}

bool GridViewModel::isGroupRow(const QModelIndex &index) const
{
    // Ungrouped record indices also carry id 0, so isGrouped() is what tells a group row apart.
    return index.isValid() && index.model() == this && isGrouped()
        && index.internalId() == kTopLevel;
}

int GridViewModel::sourceRow(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    if (!isGrouped())
        return m_rows.value(index.row(), -1);
    if (index.internalId() == kTopLevel)
        return -1;
    // The id minus one is the group, as set in index() and indexOfSourceRow().
    const int g = int(index.internalId() - 1);
    if (g >= m_groups.size())
        return -1;
    // value() with -1 maps a row beyond the group's end to "no record".
    return m_groups.at(g).rows.value(index.row(), -1);
}

QModelIndex GridViewModel::indexOfSourceRow(int sourceRow, int column) const
{
    if (sourceRow < 0 || sourceRow >= m_position.size() || column < 0 || column >= columnCount())
        return QModelIndex();
    const int position = m_position.at(sourceRow);
    if (position < 0)
        return QModelIndex();
    // Ungrouped, the position is the top-level row.
    if (!isGrouped())
        return createIndex(position, column, kTopLevel);
    return createIndex(position, column, quintptr(m_groupOf.at(sourceRow) + 1));
}

QModelIndex GridViewModel::groupIndex(int group) const
{
    if (!isGrouped() || group < 0 || group >= m_groups.size())
        return QModelIndex();
    return createIndex(group, 0, kTopLevel);
}

QModelIndex GridViewModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    if (!parent.isValid())
        return createIndex(row, column, kTopLevel);
    // Children carry their parent group's row plus one. Only a group row has children, so
    // parent.row() is always a group.
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex GridViewModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == kTopLevel)
        return QModelIndex();
    // The parent is the group row, always in column 0.
    return createIndex(int(child.internalId() - 1), 0, kTopLevel);
}

int GridViewModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return isGrouped() ? int(m_groups.size()) : int(m_rows.size());
    // Only column 0 of a group row has children, matching the column that parent() returns.
    if (isGroupRow(parent) && parent.column() == 0 && parent.row() < m_groups.size())
        return int(m_groups.at(parent.row()).rows.size());
    return 0;
}

int GridViewModel::columnCount(const QModelIndex &) const
{
    return m_source ? m_source->columnCount() : 0;
}

bool GridViewModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant GridViewModel::data(const QModelIndex &index, int role) const
{
    if (!isValidIndex(index))
        return QVariant();
    if (isGroupRow(index)) {
        switch (role) {
        case IsGroupRole:
            return true;
        case SourceRowRole:
            return -1;
        case Qt::DisplayRole:
            // The heading text sits in column 0; the other columns of a group row show an empty
            // string.
            return index.column() == 0 ? QVariant(groupText(index.row())) : QVariant(QString());
        case Qt::FontRole: {
            QFont font;
            font.setBold(true);
            return font;
        }
        default:
            return QVariant();
        }
    }
    const int row = sourceRow(index);
    switch (role) {
    case IsGroupRole:
        return false;
    case SourceRowRole:
        return row;
    default:
        // Any other role goes to the source at the mapped row, so the source's display, alignment
        // and edit data show unchanged.
        return m_source->data(m_source->index(row, index.column()), role);
    }
}

bool GridViewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int row = sourceRow(index);
    // A group row maps to -1 and cannot be edited.
    if (row < 0)
        return false;
    return m_source->setData(m_source->index(row, index.column()), value, role);
}

Qt::ItemFlags GridViewModel::flags(const QModelIndex &index) const
{
    if (!isValidIndex(index))
        return Qt::NoItemFlags;
    // Group rows can be selected but never edited, and have no source flags.
    if (isGroupRow(index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return m_source->flags(m_source->index(sourceRow(index), index.column()));
}

QVariant GridViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Columns are the source's own, so the headers pass through unchanged.
    return m_source->headerData(section, orientation, role);
}
