/*
 * Exposes a DataSet as a flat table whose columns are fields chosen with addColumn. setDataSet
 * connects the data set's notifications to the model's reset, insert, remove and dataChanged
 * calls, and drops them when the data set is replaced or destroyed. m_rowCount is the count views
 * were last told, and every index is checked against it. data() shapes raw values by role and
 * column format. setData moves the data set to the edited row, puts it in edit state and writes
 * the value, reporting data-layer errors through editFailed.
 */
#include "widgets/TableModel.h"

#include "core/Date.h"
#include "core/Money.h"
#include "data/DataSet.h"
#include "data/DbError.h"

#include <QLocale>

namespace {
bool isNull(const QVariant &v)
{
    // Treats a missing value and a NULL one alike as empty.
    return !v.isValid() || v.isNull();
}

QString plainNumber(double value)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    // Shortest digits that round-trip, with no grouping: 1234.5 shows one decimal and no thousands
    // separator.
    return locale.toString(value, 'f', QLocale::FloatingPointShortest);
}
} // namespace

TableModel::TableModel(DataSet *dataSet, QObject *parent) : QAbstractTableModel(parent)
{
    setDataSet(dataSet);
}

void TableModel::setDataSet(DataSet *dataSet)
{
    // Disconnecting inside the reset keeps views from seeing rows of the old data set under the
    // new one.
    beginResetModel();
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        // Every connection is kept so that a later setDataSet can cut exactly these.
        m_connections
            << connect(dataSet, &DataSet::rowsReset, this, &TableModel::reread)
            << connect(dataSet, &DataSet::rowChanged, this, &TableModel::storedRowChanged)
            << connect(
                   dataSet, &DataSet::rowsChanged, this,
                   [this](int first, int last) {
                       // Ranges outside the rows views know are ignored; with no columns there is
                       // no last index to name.
                       if (m_columns.isEmpty() || first > last || first < 0 || last >= m_rowCount)
                           return;
                       emit dataChanged(index(first, 0), index(last, int(m_columns.size()) - 1));
                   })
            << connect(dataSet, &DataSet::rowAboutToBeInserted, this,
                       [this](int row) { beginInsertRows({}, row, row); })
            << connect(dataSet, &DataSet::rowInserted, this,
                       [this] {
                           // The count rises between begin and end, so views read the new count at
                           // endInsertRows.
                           ++m_rowCount;
                           endInsertRows();
                       })
            << connect(dataSet, &DataSet::rowAboutToBeRemoved, this,
                       [this](int row) { beginRemoveRows({}, row, row); })
            << connect(dataSet, &DataSet::rowRemoved, this,
                       [this] {
                           // The count falls only after the data set has removed the record,
                           // matching the beginRemoveRows already sent.
                           --m_rowCount;
                           endRemoveRows();
                       })
            << connect(dataSet, &DataSet::valuesChanged, this, &TableModel::currentValuesChanged)
            << connect(dataSet, &DataSet::currentChanged, this,
                       [this] { emit currentRowChanged(currentRow()); })
            << connect(dataSet, &QObject::destroyed, this, [this] { setDataSet(nullptr); });
    }
    // Field positions are resolved before the count is read, both inside the reset, so views never
    // see columns bound to stale positions.
    resolveFields();
    m_rowCount = dataSet ? dataSet->recordCount() : 0;
    endResetModel();
}

int TableModel::addColumn(const QString &field, const QString &caption, ColumnFormat format)
{
    beginResetModel();
    // Adding a column resets the whole model, because the field positions of every column are
    // resolved again.
    m_columns.append(GridColumn {field, caption, format, false, QString()});
    resolveFields();
    endResetModel();
    return int(m_columns.size()) - 1;
}

void TableModel::setColumnEditable(int column, bool editable)
{
    // column must be an existing position; the whole column is repainted so editors and flags
    // follow.
    m_columns[column].editable = editable;
    if (m_rowCount > 0)
        emit dataChanged(index(0, column), index(m_rowCount - 1, column));
}

void TableModel::setShownCaption(int column, const QString &caption)
{
    GridColumn &c = m_columns[column];
    // A caption equal to the real one is stored as empty, so headerData falls back; repeating the
    // same caption emits nothing.
    const QString shown = caption == c.caption ? QString() : caption;
    if (c.shownCaption == shown)
        return;
    c.shownCaption = shown;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int TableModel::columnOfField(const QString &field) const
{
    // Field names match case-insensitively; the first matching column wins.
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns.at(c).field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int TableModel::fieldIndex(int column) const
{
    // The -1 default also covers a column position beyond the resolved list.
    return m_fieldIndexes.value(column, -1);
}

FieldType TableModel::fieldType(int column) const
{
    const int f = fieldIndex(column);
    // An unresolved column reads as String without touching the data set.
    return f < 0 ? FieldType::String : m_dataSet->fieldInfo(f).type;
}

bool TableModel::isNumeric(int column) const
{
    // Money formats are numeric whatever the field type, check boxes never are, and the rest
    // follow the field type.
    const ColumnFormat format = m_columns.at(column).format;
    if (format == ColumnFormat::Money || format == ColumnFormat::UnsignedMoney)
        return true;
    if (format == ColumnFormat::CheckBox)
        return false;
    const FieldType type = fieldType(column);
    return type == FieldType::AutoInc || type == FieldType::Integer || type == FieldType::Float;
}

void TableModel::resolveFields()
{
    // A table reads its field list when it opens, so the positions are looked up again at
    // every reset rather than once when the column is added.
    m_fieldIndexes.clear();
    for (const GridColumn &c : std::as_const(m_columns))
        m_fieldIndexes << (m_dataSet ? m_dataSet->fieldIndex(c.field) : -1);
}

void TableModel::reread()
{
    beginResetModel();
    resolveFields();
    // Taken on rowsReset: the data set may have reopened with other fields, so positions are
    // resolved again.
    m_rowCount = m_dataSet ? m_dataSet->recordCount() : 0;
    endResetModel();
}

void TableModel::storedRowChanged(int row)
{
    // A row views do not yet know is skipped; its later insert or reset repaints it.
    if (row < 0 || row >= m_rowCount || m_columns.isEmpty())
        return;
    emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

void TableModel::currentValuesChanged()
{
    // Repaints the cursor's row when values of the record being edited change.
    const int row = currentRow();
    if (row < 0 || row >= m_rowCount || m_columns.isEmpty())
        return;
    emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

int TableModel::currentRow() const
{
    if (!m_dataSet)
        return -1;
    const int row = m_dataSet->recNo();
    // A cursor beyond the rows views know, as after a change not yet notified, reads as no row.
    return row < m_rowCount ? row : -1;
}

void TableModel::setCurrentRow(int row)
{
    // Moving to the record already current is skipped, so no store of a pending edit is started.
    if (!m_dataSet || row < 0 || row >= m_dataSet->recordCount() || row == m_dataSet->recNo())
        return;
    try {
        m_dataSet->moveTo(row);
    } catch (const Error &e) {
        emit editFailed(e.message());
    }
}

QVariant TableModel::rawValue(int row, int column) const
{
    const int f = fieldIndex(column);
    // Both counts are checked, since the data set can shrink before it notifies the model.
    if (f < 0 || row < 0 || row >= m_rowCount || row >= m_dataSet->recordCount())
        return QVariant();
    return m_dataSet->rowValue(row, f);
}

QString TableModel::displayText(int row, int column) const
{
    const QVariant v = rawValue(row, column);
    const ColumnFormat format = m_columns.at(column).format;
    // A check box column has no text; its state travels through CheckStateRole.
    if (format == ColumnFormat::CheckBox || isNull(v))
        return QString();
    if (format == ColumnFormat::Money)
        return formatMoney(v.toDouble());
    // A reversal of -12.5 shows as the amount 12.5.
    if (format == ColumnFormat::UnsignedMoney)
        return formatMoney(qAbs(v.toDouble()));
    switch (fieldType(column)) {
    case FieldType::AutoInc:
    case FieldType::Integer:
        return QString::number(v.toLongLong());
    case FieldType::Float:
        return plainNumber(v.toDouble());
    case FieldType::Date: {
        // Dates are stored as ISO text; one that does not parse shows as empty.
        const Date date = Date::fromIso(v.toString());
        return date.isSet() ? date.toText() : QString();
    }
    case FieldType::String:
        break;
    }
    return v.toString();
}

bool TableModel::isValidIndex(const QModelIndex &index) const
{
    // Rows and columns are bounded by the counts views know; a foreign model's index never passes.
    return index.isValid() && index.model() == this && index.row() < m_rowCount
        && index.column() < m_columns.size();
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    if (!isValidIndex(index))
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    const ColumnFormat format = m_columns.at(column).format;
    switch (role) {
    case Qt::DisplayRole:
        return displayText(row, column);
    case Qt::TextAlignmentRole:
        if (format == ColumnFormat::CheckBox)
            return int(Qt::AlignCenter);
        return int((isNumeric(column) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::CheckStateRole:
        if (format != ColumnFormat::CheckBox)
            return QVariant();
        // Ticked only for exactly "1"; "0", other text and NULL show clear.
        return int(rawValue(row, column).toString() == QLatin1String("1") ? Qt::Checked
                                                                          : Qt::Unchecked);
    case RawValueRole:
        return rawValue(row, column);
    case FieldTypeRole:
        return int(fieldType(column));
    case ColumnFormatRole:
        return int(format);
    case Qt::EditRole:
    case SortRole: {
        const QVariant v = rawValue(row, column);
        const bool empty = isNull(v);
        if (format == ColumnFormat::CheckBox)
            return v.toString();
        switch (fieldType(column)) {
        case FieldType::AutoInc:
        case FieldType::Integer:
            // An empty number edits as null so the editor starts blank, but sorts as 0.
            if (role == Qt::EditRole && empty)
                return QVariant();
            return QVariant(v.toLongLong());
        case FieldType::Float:
            if (role == Qt::EditRole && empty)
                return QVariant();
            return QVariant(v.toDouble());
        case FieldType::Date: {
            const Date date = empty ? Date() : Date::fromIso(v.toString());
            if (role == Qt::EditRole)
                return date.isSet() ? QVariant(date.toQDate()) : QVariant(QDate());
            // Empty and unparsed dates sort as serial 0.
            return QVariant(qint64(date.isSet() ? date.serial() : 0));
        }
        case FieldType::String:
            return v.toString();
        }
        // Reached only for a field type the switch does not list.
        return v;
    }
    default:
        return QVariant();
    }
}

bool TableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!isValidIndex(index) || !m_dataSet)
        return false;
    const GridColumn &c = m_columns.at(index.column());
    const int f = fieldIndex(index.column());
    // Lookup fields are never written, even in editable columns.
    if (!c.editable || f < 0 || m_dataSet->fieldInfo(f).lookup)
        return false;
    QVariant stored;
    if (c.format == ColumnFormat::CheckBox) {
        if (role != Qt::CheckStateRole)
            return false;
        // Any state other than Qt::Checked, partial included, writes "0".
        stored = QVariant(QString::fromLatin1(value.toInt() == Qt::Checked ? "1" : "0"));
    } else {
        if (role != Qt::EditRole)
            return false;
        stored = value;
        // A date editor's QDate is stored as ISO text; an invalid date clears the field.
        if (value.typeId() == QMetaType::QDate)
            stored = value.toDate().isValid() ? QVariant(Date::fromQDate(value.toDate()).toIso())
                                              : QVariant();
    }
    try {
        // The edit goes to the record the cell belongs to; leaving another record stores it,
        // as the in-place editing of the office's grids always did.
        if (m_dataSet->recNo() != index.row())
            m_dataSet->moveTo(index.row());
        // The count is read again after moveTo, which stores the record being left.
        if (index.row() >= m_dataSet->recordCount())
            return false;
        // The record enters edit state before the value is set on the current record.
        m_dataSet->edit();
        m_dataSet->setCurrentValue(f, stored);
    } catch (const Error &e) {
        // Errors from moving, editing or setting are reported as signals; returning false tells
        // the view the edit was refused.
        emit editFailed(e.message());
        return false;
    }
    return true;
}

Qt::ItemFlags TableModel::flags(const QModelIndex &index) const
{
    if (!isValidIndex(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const GridColumn &c = m_columns.at(index.column());
    const int f = fieldIndex(index.column());
    // Mirrors setData's checks, so views offer editing only where setData accepts it; check boxes
    // become checkable instead of editable.
    if (c.editable && f >= 0 && !m_dataSet->fieldInfo(f).lookup)
        flags |= c.format == ColumnFormat::CheckBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return flags;
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections beyond the columns fall to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole: {
        const GridColumn &column = m_columns.at(section);
        // A narrow column's broken caption replaces the caption while it is set.
        return column.shownCaption.isEmpty() ? column.caption : column.shownCaption;
    }
    case Qt::InitialSortOrderRole:
        // The first click on a title sorts ascending, whatever the platform's habit.
        return int(Qt::AscendingOrder);
    default:
        return QVariant();
    }
}
