/*
 * Copies records into a memory table built from a table definition, with AutoInc fields stored as
 * Integer. load fills one row per record in the definition's field order and makes the first one
 * current. records reads the rows back, taking the current row, while it is being edited, with its
 * pending changes.
 */
#include "data/RecordBuffer.h"

RecordBuffer::RecordBuffer(const TableDef &def, QObject *parent) : MemoryTable(parent), m_def(&def)
{
    for (const FieldDef &field : def.fields)
        addField(field.name, field.type == FieldType::AutoInc ? FieldType::Integer : field.type,
                 field.size);
    open();
}

void RecordBuffer::load(const QList<RowRecord> &records)
{
    QVector<QVector<QVariant>> rows;
    rows.reserve(records.size());
    for (const RowRecord &record : records) {
        QVector<QVariant> values(fieldCount());
        for (int i = 0; i < m_def->fields.size(); ++i)
            values[i] = record.value(m_def->fields.at(i).name);
        rows.append(std::move(values));
    }
    setRecords(std::move(rows));
    first();
}

QList<RowRecord> RecordBuffer::records() const
{
    QList<RowRecord> result;
    result.reserve(recordCount());
    for (int row = 0; row < recordCount(); ++row)
        result.append(row == recNo() && isEditing() ? current()
                                                    : RowRecord::fromRow(*m_def, *this, row));
    return result;
}
