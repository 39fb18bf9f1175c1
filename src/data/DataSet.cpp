/*
 * Implements an in-memory cursor over a vector of keyed rows, with an edit buffer, as the base of
 * the data module's tables. Navigation moves m_current and the bof/eof flags. edit and append copy
 * or create a row in m_buffer, and setCurrentValue normalises values into it. post hands the
 * buffer to the subclass's storeRow, then places the stored row back at its rowLess position.
 * Subclasses supply values through storedValue and storage through storeRow and deleteRow. Most
 * signals are held back while controls are disabled, and the last enableControls catches views up
 * with one reset.
 */
#include "data/DataSet.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Field

const FieldInfo &Field::info() const
{
    return m_dataSet->fieldInfo(m_index);
}

QVariant Field::value() const
{
    return m_dataSet->currentValue(m_index);
}

bool Field::isNull() const
{
    const QVariant v = value();
    // An invalid QVariant and a null one both count as a NULL field.
    return !v.isValid() || v.isNull();
}

qint64 Field::asInteger() const
{
    const QVariant v = value();
    // A double is rounded to the nearest integer, so a stored 2.6 gives 3.
    if (v.typeId() == QMetaType::Double)
        return qRound64(v.toDouble());
    return v.toLongLong();
}

double Field::asFloat() const
{
    return value().toDouble();
}

QString Field::asString() const
{
    const QVariant v = value();
    if (isNull())
        return QString();
    // Dates are stored as ISO text and returned in Date's text form.
    if (info().type == FieldType::Date)
        return Date::fromIso(v.toString()).toText();
    // Fifteen significant digits print a stored 0.1 as "0.1" rather than showing the binary
    // remainder.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

Date Field::asDate() const
{
    if (isNull())
        return Date();
    return Date::fromIso(value().toString());
}

void Field::setValue(const QVariant &value)
{
    m_dataSet->setCurrentValue(m_index, value);
}

void Field::setAsString(const QString &value)
{
    // Date fields parse the typed text form, so what gets stored is ISO text like any other date.
    if (info().type == FieldType::Date)
        setAsDate(Date::fromText(value));
    else
        setValue(QVariant(value));
}

void Field::setAsDate(Date value)
{
    // An unset date is stored as NULL.
    setValue(value.isSet() ? QVariant(value.toIso()) : QVariant());
}

// ---------------------------------------------------------------------------------------------
// DataSet

DataSet::DataSet(QObject *parent) : QObject(parent) { }

DataSet::~DataSet() = default;

void DataSet::setFields(QVector<FieldInfo> fields)
{
    m_fields = std::move(fields);
    m_fieldIndex.clear();
    // Names are stored lowercased and fieldIndex lowercases its argument, so lookups ignore case.
    // With a duplicated name, the later field wins.
    for (int i = 0; i < m_fields.size(); ++i)
        m_fieldIndex.insert(m_fields.at(i).name.toLower(), i);
}

int DataSet::fieldIndex(const QString &name) const
{
    return m_fieldIndex.value(name.toLower(), -1);
}

Field DataSet::field(const QString &name)
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw DataSetError(QStringLiteral("%1: campo '%2' non trovato").arg(objectName(), name));
    return Field(this, index);
}

void DataSet::setState(DataSetState state)
{
    // Setting the same state again sends no signal.
    if (m_state == state)
        return;
    m_state = state;
    if (!controlsDisabled())
        emit stateChanged();
}

void DataSet::notifyCurrent()
{
    // currentMoved runs even while controls are disabled, so a subclass can keep its derived state
    // current; only the signal is held back.
    currentMoved();
    if (!controlsDisabled())
        emit currentChanged();
}

void DataSet::notifyReset()
{
    if (!controlsDisabled())
        emit rowsReset();
}

void DataSet::currentMoved() { }

void DataSet::setRows(QVector<Row> rows)
{
    m_rows = std::move(rows);
    // Any wholesale replacement of the rows invalidates the key index.
    m_rowOfKeyValid = false;
    m_current = 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    notifyReset();
    notifyCurrent();
}

void DataSet::replaceRows(QVector<Row> rows, Bookmark keep)
{
    const int previous = m_current;
    m_rows = std::move(rows);
    m_rowOfKeyValid = false;
    // The bookmark is looked up among the new rows. Failing that, the same position is kept,
    // clamped to the new size: previous row 12 over 5 new rows becomes row 4, and an empty list
    // gives 0.
    const int found = rowOfBookmark(keep);
    if (found >= 0)
        m_current = found;
    else
        m_current = qBound(0, previous, qMax(0, int(m_rows.size()) - 1));
    // bof and eof are both true only when the list is empty.
    m_bof = m_rows.isEmpty();
    m_eof = m_rows.isEmpty();
    notifyReset();
    notifyCurrent();
}

void DataSet::clearAll()
{
    m_rows.clear();
    m_rowOfKeyValid = false;
    m_current = 0;
    // clearAll also drops any edit buffer and turns the set Inactive before telling views.
    m_bof = m_eof = true;
    m_buffer = Row();
    setState(DataSetState::Inactive);
    notifyReset();
    notifyCurrent();
}

void DataSet::checkBrowseMode()
{
    // Moving while editing posts the edit first. If storeRow throws, the exception leaves before
    // the cursor moves.
    if (isEditing())
        post();
}

void DataSet::first()
{
    checkBrowseMode();
    // The flags are reset on every call, but currentChanged is sent only when the row really
    // changes.
    const bool moved = m_current != 0;
    m_current = 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    if (moved)
        notifyCurrent();
}

void DataSet::last()
{
    checkBrowseMode();
    const int target = qMax(0, int(m_rows.size()) - 1);
    const bool moved = m_current != target;
    m_current = target;
    m_eof = true;
    m_bof = m_rows.isEmpty();
    if (moved)
        notifyCurrent();
}

void DataSet::next()
{
    checkBrowseMode();
    if (m_current + 1 < m_rows.size()) {
        ++m_current;
        m_bof = m_eof = false;
        notifyCurrent();
    } else {
        // At the last row, next only sets eof, so a loop that runs while eof is false ends after
        // the last row.
        m_eof = true;
    }
}

void DataSet::prior()
{
    checkBrowseMode();
    if (m_current > 0 && !m_rows.isEmpty()) {
        --m_current;
        m_bof = m_eof = false;
        notifyCurrent();
    } else {
        m_bof = true;
    }
}

void DataSet::moveTo(int row)
{
    checkBrowseMode();
    // An out-of-range row is ignored, and the cursor and flags stay as they were.
    if (row < 0 || row >= m_rows.size())
        return;
    const bool moved = m_current != row;
    m_current = row;
    m_bof = m_eof = false;
    if (moved)
        notifyCurrent();
}

Bookmark DataSet::bookmark() const
{
    // While editing, the bookmark is the buffer's key, not that of the row under the cursor.
    if (isEditing())
        return m_buffer.key;
    return m_rows.isEmpty() ? kNoBookmark : m_rows.at(m_current).key;
}

int DataSet::rowOfBookmark(Bookmark bookmark) const
{
    if (bookmark == kNoBookmark)
        return -1;
    // Most bookmarks point near where they were taken: look there first.
    if (m_current < m_rows.size() && m_rows.at(m_current).key == bookmark)
        return m_current;
    // A short list is walked; a long one is indexed once, so that going back and forth
    // between records (a registration, a report) does not walk it at every step.
    if (m_rows.size() <= 32) {
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_rows.at(i).key == bookmark)
                return i;
        return -1;
    }
    if (!m_rowOfKeyValid) {
        m_rowOfKey.clear();
        m_rowOfKey.reserve(m_rows.size());
        // The index is built from the last row to the first, so for a key held twice the earlier
        // row's position is the one kept, as the linear walk above would find it.
        for (int i = int(m_rows.size()) - 1; i >= 0; --i)
            m_rowOfKey.insert(m_rows.at(i).key, i);
        m_rowOfKeyValid = true;
    }
    return m_rowOfKey.value(bookmark, -1);
}

bool DataSet::bookmarkValid(Bookmark bookmark) const
{
    return rowOfBookmark(bookmark) >= 0;
}

bool DataSet::gotoBookmark(Bookmark bookmark)
{
    checkBrowseMode();
    const int row = rowOfBookmark(bookmark);
    if (row < 0)
        return false;
    moveTo(row);
    return true;
}

QVariant DataSet::normalised(const FieldInfo &field, const QVariant &value)
{
    // Every value set through setCurrentValue, and every searched value, passes here, so each type
    // has one representation: integers as qint64, floats as double, dates as ISO text, and empty
    // text or blank numbers as NULL. For example, 2.5 into an Integer field becomes 3.
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (field.type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
        if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
            return QVariant();
        if (value.typeId() == QMetaType::Double)
            return QVariant(qint64(qRound64(value.toDouble())));
        return QVariant(value.toLongLong());
    case FieldType::Float:
        if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
            return QVariant();
        return QVariant(value.toDouble());
    case FieldType::Date: {
        Date date;
        if (value.typeId() == QMetaType::QDate)
            date = Date::fromQDate(value.toDate());
        else if (value.typeId() == QMetaType::QDateTime)
            date = Date::fromQDate(value.toDateTime().date());
        else if (value.toString().contains(QLatin1Char('/')))
            date = Date::fromText(value.toString());
        else
            date = Date::fromIso(value.toString());
        return date.isSet() ? QVariant(date.toIso()) : QVariant();
    }
    case FieldType::String: {
        const QString text = value.toString();
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    }
    // A field type not handled above keeps the value as given.
    return value;
}

namespace {
bool valueMatches(const FieldInfo &field, const QVariant &stored, const QVariant &wanted,
                  LocateOptions options)
{
    const bool storedNull = !stored.isValid() || stored.isNull();
    const bool wantedNull = !wanted.isValid() || wanted.isNull();
    if (wantedNull) // an empty value: an empty field, or, as a prefix, any field
        return storedNull || (options & LocatePartialKey);
    if (storedNull)
        return false;
    // Dates compare as ISO text, so a partial key holding only the year matches every date of that
    // year.
    if (field.type == FieldType::String || field.type == FieldType::Date) {
        const Qt::CaseSensitivity cs
            = (options & LocateCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        const QString s = stored.toString();
        const QString w = wanted.toString();
        return (options & LocatePartialKey) ? s.startsWith(w, cs) : s.compare(w, cs) == 0;
    }
    // Numbers compare as doubles, so an integer 3 matches a float 3.0.
    return stored.toDouble() == wanted.toDouble();
}
} // namespace

bool DataSet::locate(const QString &fieldName, const QVariant &value, LocateOptions options)
{
    checkBrowseMode();
    const int index = fieldIndex(fieldName);
    if (index < 0)
        throw DataSetError(
            QStringLiteral("%1: campo '%2' non trovato").arg(objectName(), fieldName));
    const FieldInfo &info = m_fields.at(index);
    // The searched value is normalised like a stored one, so an empty string finds NULL fields and
    // a typed date finds its ISO form.
    const QVariant wanted = normalised(info, value);
    // The scan runs from the top and lands on the first match in row order. Without a match, the
    // cursor does not move.
    for (int row = 0; row < m_rows.size(); ++row) {
        if (valueMatches(info, storedValue(row, index), wanted, options)) {
            moveTo(row);
            return true;
        }
    }
    return false;
}

void DataSet::append()
{
    if (!isActive())
        throw DataSetError(QStringLiteral("%1: tabella chiusa").arg(objectName()));
    checkBrowseMode();
    m_buffer = Row();
    // The new buffer gets one invalid value per field before initNewRow fills it in.
    m_buffer.values = QVector<QVariant>(m_fields.size());
    initNewRow(m_buffer);
    setState(DataSetState::Insert);
    notifyCurrent();
    // If the after-insert hook throws, the new record is cancelled before the error leaves, so the
    // set is never left in Insert with a half-made buffer.
    if (m_afterInsert) {
        try {
            m_afterInsert(*this);
        } catch (...) {
            cancel();
            throw;
        }
    }
    // This signal goes out even while controls are disabled.
    emit afterInsert(this);
}

void DataSet::edit()
{
    if (!isActive())
        throw DataSetError(QStringLiteral("%1: tabella chiusa").arg(objectName()));
    if (isEditing())
        return;
    // Editing an empty table turns into an append.
    if (m_rows.isEmpty()) {
        append();
        return;
    }
    m_buffer = m_rows.at(m_current);
    setState(DataSetState::Edit);
}

void DataSet::post()
{
    if (!isEditing())
        return;
    const bool inserting = m_state == DataSetState::Insert;
    // A text never holds more than its field's size: what does not fit is cut off, as the
    // editors, which stop typing at that size, already do.
    for (int i = 0; i < m_fields.size(); ++i) {
        const FieldInfo &f = m_fields.at(i);
        QVariant &v = m_buffer.values[i];
        if (f.type == FieldType::String && f.size > 0 && v.isValid()
            && v.toString().size() > f.size)
            v = QVariant(v.toString().left(f.size));
    }
    // storeRow may throw. The buffer and the Edit or Insert state are only cleared after it
    // returns, so after a failure the record can be corrected or cancelled.
    storeRow(m_buffer, inserting);
    Row stored = m_buffer;
    m_buffer = Row();
    // The state is set directly rather than through setState, so stateChanged comes only after the
    // row has been placed and the current row signalled.
    m_state = DataSetState::Browse;
    rowStored(stored, inserting);
    if (!controlsDisabled())
        emit stateChanged();
}

void DataSet::rowStored(const Row &row, bool inserted)
{
    placeStoredRow(row, inserted);
}

int DataSet::insertPosition(const Row &row) const
{
    // After every row that does not come after it: a record whose place ties with others
    // goes last among them, as a new record of the engine's indexes did.
    const auto at = std::upper_bound(m_rows.cbegin(), m_rows.cend(), row,
                                     [this](const Row &a, const Row &b) { return rowLess(a, b); });
    return int(at - m_rows.cbegin());
}

void DataSet::insertRow(int at, Row row)
{
    const bool notify = !controlsDisabled();
    if (notify)
        emit rowAboutToBeInserted(at);
    const Bookmark key = row.key;
    m_rows.insert(at, std::move(row));
    // An append at the very end can extend a valid key index cheaply. Any other position shifts
    // later rows, so the index is dropped.
    if (m_rowOfKeyValid && at == m_rows.size() - 1)
        m_rowOfKey.insert(key, at);
    else
        m_rowOfKeyValid = false;
    if (notify)
        emit rowInserted(at);
}

void DataSet::removeRow(int at)
{
    const bool notify = !controlsDisabled();
    if (notify)
        emit rowAboutToBeRemoved(at);
    m_rows.remove(at);
    m_rowOfKeyValid = false;
    if (notify)
        emit rowRemoved(at);
}

void DataSet::placeStoredRow(Row row, bool inserted)
{
    if (inserted) {
        const int at = insertPosition(row);
        insertRow(at, std::move(row));
        m_current = at;
    } else if (m_current < m_rows.size()) {
        const int at = m_current;
        // An edited row stays put while it still sorts between its neighbours; ties count as in
        // place. Otherwise it is removed and reinserted at its sorted place, and the cursor
        // follows it.
        const bool inPlace = (at == 0 || !rowLess(row, m_rows.at(at - 1)))
            && (at + 1 >= m_rows.size() || !rowLess(m_rows.at(at + 1), row));
        if (inPlace) {
            m_rows[at] = std::move(row);
            if (!controlsDisabled())
                emit rowChanged(at);
        } else {
            removeRow(at);
            const int to = insertPosition(row);
            insertRow(to, std::move(row));
            m_current = to;
        }
    }
    m_bof = m_eof = false;
    notifyCurrent();
}

void DataSet::dropCurrentRow()
{
    if (m_current < m_rows.size())
        removeRow(m_current);
    // After a removal the cursor keeps its index, or moves to the new last row: removing row 4 of
    // 5 leaves the cursor on row 3.
    m_current = qBound(0, m_current, qMax(0, int(m_rows.size()) - 1));
    m_bof = m_eof = m_rows.isEmpty();
    notifyCurrent();
}

void DataSet::cancel()
{
    if (!isEditing())
        return;
    const bool inserting = m_state == DataSetState::Insert;
    m_buffer = Row();
    setState(DataSetState::Browse);
    // A cancelled insert brings back the row the cursor was on, so the current record changes. A
    // cancelled edit only restores the values.
    if (inserting)
        notifyCurrent();
    else if (!controlsDisabled())
        emit valuesChanged();
}

void DataSet::remove()
{
    // Deleting an unsaved new record only cancels it. An edit in progress is discarded before the
    // stored row is deleted.
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_state == DataSetState::Edit)
        cancel();
    if (m_rows.isEmpty())
        throw DataSetError(QStringLiteral("%1: nessun record da eliminare").arg(objectName()));
    // If deleteRow throws, the row stays in the list and the cursor does not move.
    deleteRow(m_rows.at(m_current));
    dropCurrentRow();
}

void DataSet::disableControls()
{
    // Calls nest: each disableControls needs its own enableControls.
    ++m_disableCount;
}

void DataSet::enableControls()
{
    // An extra enableControls is ignored rather than taking the count below zero.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0) {
        // Views missed every signal meanwhile, so they get one full reset, current and state
        // signal instead of the individual changes.
        emit rowsReset();
        emit currentChanged();
        emit stateChanged();
    }
}

QVariant DataSet::rowValue(int row, int field) const
{
    // Only an Edit buffer stands in for its row. An Insert buffer is not in m_rows yet, so the row
    // at m_current still shows its stored values.
    if (isEditing() && row == m_current && m_state == DataSetState::Edit)
        return m_buffer.values.value(field);
    if (row < 0 || row >= m_rows.size())
        return QVariant();
    return storedValue(row, field);
}

QVariant DataSet::currentValue(int field) const
{
    // While editing, the current record is the buffer, whether it is a new record or not.
    if (isEditing())
        return m_buffer.values.value(field);
    if (m_rows.isEmpty() || !isActive())
        return QVariant();
    return storedValue(m_current, field);
}

void DataSet::setCurrentValue(int field, const QVariant &value)
{
    if (!isEditing())
        throw DataSetError(QStringLiteral("%1: il record non è in modifica").arg(objectName()));
    const FieldInfo &info = m_fields.at(field);
    // Fields flagged as lookup refuse writes.
    if (info.lookup)
        throw DataSetError(
            QStringLiteral("%1: il campo '%2' è di sola lettura").arg(objectName(), info.name));
    m_buffer.values[field] = normalised(info, value);
    // valueSet lets a subclass react to the new value before views are told.
    valueSet(field);
    if (!controlsDisabled())
        emit valuesChanged();
}
