/*
 * Keeps a table's rows only in memory. Fields are added one at a time, and rows come from
 * setRecords or from inserts. Each row gets its key from a counter that is never reset, so keys
 * stay unique even after emptyTable.
 */
#include "data/MemoryTable.h"

MemoryTable::MemoryTable(QObject *parent) : DataSet(parent) { }

void MemoryTable::addField(const QString &name, FieldType type, int size)
{
    // Each addField resends the whole definition built so far, so fields keep the order in which
    // they were added.
    m_definition << FieldInfo {name, type, size, false};
    setFields(m_definition);
}

void MemoryTable::open()
{
    if (isActive())
        return;
    setState(DataSetState::Browse);
    setRows({});
}

void MemoryTable::close()
{
    if (isActive())
        clearAll();
}

void MemoryTable::emptyTable()
{
    cancel();
    setRows({});
}

// Each record is resized to the field count before it becomes a row: a short record is padded with
// empty values and a long one is cut.
void MemoryTable::setRecords(QVector<QVector<QVariant>> records)
{
    cancel();
    QVector<Row> rows;
    rows.reserve(records.size());
    for (QVector<QVariant> &values : records) {
        values.resize(fieldCount());
        rows.append(Row {m_nextKey++, std::move(values)});
    }
    setRows(std::move(rows));
}

void MemoryTable::storeRow(Row &row, bool inserting)
{
    if (inserting)
        row.key = m_nextKey++;
}
