/*
 * Copies table rows between a DataSet and a RowRecord, whose values follow the order of its
 * TableDef's fields. fromRow and fromCurrent read each field by finding its name among the data
 * set's columns, and writeTo sends the values back to the current record. Fields are found by name
 * without regard to case. A field the data set lacks is skipped both ways, so it stays NULL when
 * read and is never written.
 */
#include "data/LedgerRecords.h"

#include "data/DataSet.h"
#include "data/DbError.h"
#include "data/TableDefs.h"

// Allocates one value per field of the table, each starting as a null QVariant.
RowRecord::RowRecord(const TableDef &def) : m_def(&def), m_values(def.fields.size()) { }

RowRecord RowRecord::fromRow(const TableDef &def, const DataSet &set, int row)
{
    RowRecord record(def);
    for (int i = 0; i < def.fields.size(); ++i) {
        const int field = set.fieldIndex(def.fields.at(i).name);
        if (field >= 0)
            record.m_values[i] = set.rowValue(row, field);
    }
    return record;
}

RowRecord RowRecord::fromCurrent(const TableDef &def, const DataSet &set)
{
    RowRecord record(def);
    // A data set that is empty and not editing has no current record, so every field stays NULL.
    if (set.isEmpty() && !set.isEditing())
        return record;
    for (int i = 0; i < def.fields.size(); ++i) {
        const int field = set.fieldIndex(def.fields.at(i).name);
        if (field >= 0)
            record.m_values[i] = set.currentValue(field);
    }
    return record;
}

void RowRecord::writeTo(DataSet &set) const
{
    // The key is the engine's: a record copied from another row must not take that row's key.
    for (int i = 1; i < m_def->fields.size(); ++i) {
        const int field = set.fieldIndex(m_def->fields.at(i).name);
        // Only values that differ are set, so fields the record did not change are left untouched
        // in the data set.
        if (field >= 0 && set.currentValue(field) != m_values.at(i))
            set.setCurrentValue(field, m_values.at(i));
    }
}

int RowRecord::indexOf(const QString &field) const
{
    for (int i = 0; i < m_def->fields.size(); ++i)
        if (m_def->fields.at(i).name.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    // An unknown field name is an error rather than a NULL, so a misspelt name fails at once.
    throw DataSetError(QStringLiteral("Campo inesistente: %1.%2").arg(m_def->tableName, field));
}

QVariant RowRecord::value(const QString &field) const
{
    return m_values.at(indexOf(field));
}

void RowRecord::setValue(const QString &field, const QVariant &value)
{
    m_values[indexOf(field)] = value;
}

Date RowRecord::date(const QString &field) const
{
    const QVariant v = value(field);
    // A NULL field reads as an unset Date. Any other value is parsed as an ISO date string, the
    // form that setDate writes.
    return v.isNull() ? Date() : Date::fromIso(v.toString());
}

void RowRecord::setDate(const QString &field, Date v)
{
    setValue(field, v.isSet() ? QVariant(v.toIso()) : QVariant());
}

Voucher::Voucher() : RowRecord(TableDefs::buoni()) { }
VoucherItem::VoucherItem() : RowRecord(TableDefs::buoniItems()) { }
CashStatement::CashStatement() : RowRecord(TableDefs::rendiconto()) { }
