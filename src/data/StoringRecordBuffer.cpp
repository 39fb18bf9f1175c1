#include "data/StoringRecordBuffer.h"

StoringRecordBuffer::StoringRecordBuffer(const TableDef &def, Store store, QObject *parent)
    : RecordBuffer(def, parent), m_store(std::move(store))
{
}

void StoringRecordBuffer::storeRow(Row &row, bool inserting)
{
    // The row being stored is the edit buffer, which current() reads.
    const RowRecord stored = m_store(current());
    for (int i = 0; i < def().fields.size(); ++i)
        row.values[i] = stored.value(def().fields.at(i).name);
    RecordBuffer::storeRow(row, inserting);
}
