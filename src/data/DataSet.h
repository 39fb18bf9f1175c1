#pragma once

#include "core/Date.h"
#include "data/DbError.h"
#include "data/FieldDef.h"

#include <QHash>
#include <QObject>
#include <QVariant>
#include <QVector>
#include <functional>

class DataSet;

enum class DataSetState { Inactive, Browse, Edit, Insert };

struct FieldInfo
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // characters, for String
    bool lookup = false; // computed from another table, never stored
};

// One field of the current record: reads give the empty values of the office's engine for a
// NULL (0, 0.0, day zero, empty text); writes need the data set in edit or insert state.
class Field
{
public:
    Field(DataSet *dataSet, int index) : m_dataSet(dataSet), m_index(index) { }

    int index() const { return m_index; }
    const FieldInfo &info() const;
    QString name() const { return info().name; }
    QVariant value() const;
    bool isNull() const;
    qint64 asInteger() const;
    double asFloat() const;
    QString asString() const; // dates as "dd/MM/yyyy", empty when NULL
    Date asDate() const;

    void setValue(const QVariant &value);
    void setAsInteger(qint64 value) { setValue(QVariant(value)); }
    void setAsFloat(double value) { setValue(QVariant(value)); }
    void setAsString(const QString &value);
    void setAsDate(Date value);
    void clear() { setValue(QVariant()); }

private:
    DataSet *m_dataSet;
    int m_index;
};

enum LocateOption { LocateCaseInsensitive = 0x1, LocatePartialKey = 0x2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(LocateOptions)

// A bookmark names a record, not a position: it stays valid across reloads as long as the
// record exists.
using Bookmark = qint64;
constexpr Bookmark kNoBookmark = -1;

// The cursor every table, query and in-memory table shares: the rows of the current selection
// are held in memory in their order, with a current record, the end flags, bookmarks, locate,
// the edit buffer, and the notifications that views listen to.
class DataSet : public QObject
{
    Q_OBJECT
public:
    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override;

    DataSetState state() const { return m_state; }
    bool isActive() const { return m_state != DataSetState::Inactive; }
    bool isEditing() const
    {
        return m_state == DataSetState::Edit || m_state == DataSetState::Insert;
    }

    // Fields, by position or by name ignoring letter case.
    int fieldCount() const { return int(m_fields.size()); }
    const FieldInfo &fieldInfo(int index) const { return m_fields.at(index); }
    int fieldIndex(const QString &name) const; // -1 when missing
    Field field(const QString &name); // throws DataSetError when missing
    Field field(int index) { return Field(this, index); }

    // Navigation. bof() and eof() are both true on an empty data set; next() on the last record
    // sets eof() and stays there, prior() on the first sets bof().
    int recordCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int recNo() const { return m_rows.isEmpty() ? -1 : m_current; } // 0-based
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int row);

    Bookmark bookmark() const;
    Bookmark bookmarkAt(int row) const
    {
        return row >= 0 && row < m_rows.size() ? m_rows.at(row).key : kNoBookmark;
    }
    bool bookmarkValid(Bookmark bookmark) const;
    bool gotoBookmark(Bookmark bookmark); // false when the record is gone
    int rowOfBookmark(Bookmark bookmark) const;

    // Moves to the first record whose field matches and returns true, or returns false without
    // moving.
    bool locate(const QString &fieldName, const QVariant &value, LocateOptions options = {});

    // Editing. Moving away from a record in edit or insert state stores it first.
    void append();
    void edit();
    void post();
    void cancel();
    void remove();

    // Runs right after append() has made the new record current, before the caller writes any
    // field: the place for the defaults of new records. When it throws, the append is undone.
    void setAfterInsert(std::function<void(DataSet &)> handler)
    {
        m_afterInsert = std::move(handler);
    }

    // Display updates: while suspended, views hear nothing; resuming tells them to re-read.
    // Detail data sets keep following their master either way.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // Values of any row, for grid models; the current row in edit state reads its buffer.
    QVariant rowValue(int row, int field) const;
    QVariant currentValue(int field) const;
    void setCurrentValue(int field, const QVariant &value);

signals:
    void stateChanged();
    void currentChanged(); // another record became current
    void rowsReset(); // the rows were read again
    // Finer changes, so that views keep their scroll position and selection: a stored record
    // changed in place, or one record came into or left the rows (an edit that moves a record
    // in the index order does both).
    void rowChanged(int row);
    void rowsChanged(int first, int last); // stored records changed in place, first..last
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void valuesChanged(); // a field of the current record changed
    void afterInsert(DataSet *dataSet); // a record was appended; defaults go here

protected:
    struct Row
    {
        Bookmark key = kNoBookmark;
        QVector<QVariant> values;
    };

    // The value of a stored row's field; a data set whose rows are computed elsewhere gives
    // them from there.
    virtual QVariant storedValue(int row, int field) const
    {
        return m_rows.at(row).values.value(field);
    }
    // What the concrete data sets do with stored rows.
    virtual void storeRow(Row &row, bool inserting) = 0; // may set row.key; throws on failure
    virtual void deleteRow(const Row &row) = 0;
    virtual void valueSet(int /*field*/) { } // lookups follow their key in the edit buffer
    virtual void initNewRow(Row & /*row*/) { } // a detail writes its master's key here
    // After a successful store: the record takes its place among the rows (see placeStoredRow).
    virtual void rowStored(const Row &row, bool inserted);
    // The order of the rows: true when `a` comes before `b`. The rows are kept in it, and a
    // stored record is placed by it. By default the order of insertion.
    virtual bool rowLess(const Row & /*a*/, const Row & /*b*/) const { return false; }
    // Puts a stored record where the order wants it, in place of the current record when it
    // was an edit, and makes it current; views hear of that one row only.
    void placeStoredRow(Row row, bool inserted);
    // The current record, just stored, no longer belongs to the rows (it left the filter or
    // the master's selection): it is dropped and the next one becomes current.
    void dropCurrentRow();

    void setFields(QVector<FieldInfo> fields);
    void setRows(QVector<Row> rows); // keeps nothing of the old position
    void setState(DataSetState state);
    // Reloads: keeps the current record by bookmark when it is still there.
    void replaceRows(QVector<Row> rows, Bookmark keep);
    void clearAll(); // back to Inactive, no rows
    // Hook for details: called whenever the record under the cursor changes identity.
    virtual void currentMoved();
    void notifyCurrent();
    void notifyReset();
    void checkBrowseMode(); // stores a pending edit
    Row &buffer() { return m_buffer; }
    const QVector<Row> &rows() const { return m_rows; }
    // One record into or out of the rows, views told of that one.
    void insertRow(int at, Row row);
    void removeRow(int at);
    static QVariant normalised(const FieldInfo &field, const QVariant &value);

private:
    QVector<FieldInfo> m_fields;
    QHash<QString, int> m_fieldIndex; // lower-case name -> position
    QVector<Row> m_rows;
    int m_current = 0;
    bool m_bof = true;
    bool m_eof = true;
    DataSetState m_state = DataSetState::Inactive;
    Row m_buffer;
    int m_disableCount = 0;
    // Row of each bookmark, built when first needed and dropped when rows move.
    mutable QHash<Bookmark, int> m_rowOfKey;
    mutable bool m_rowOfKeyValid = false;
    std::function<void(DataSet &)> m_afterInsert;

    int insertPosition(const Row &row) const;

    friend class Field;
};

// Display updates of a data set suspended for a scope, and resumed however the scope ends.
class SuspendedDisplay
{
public:
    explicit SuspendedDisplay(DataSet &dataSet) : m_dataSet(dataSet)
    {
        m_dataSet.disableControls();
    }
    ~SuspendedDisplay() { m_dataSet.enableControls(); }
    SuspendedDisplay(const SuspendedDisplay &) = delete;
    SuspendedDisplay &operator=(const SuspendedDisplay &) = delete;

private:
    DataSet &m_dataSet;
};
