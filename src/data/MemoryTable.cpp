#include "data/MemoryTable.h"

MemoryTable::MemoryTable(QObject *parent) : DataSet(parent) { }

void MemoryTable::addField(const QString &name, FieldType type, int size)
{
    m_definition << FieldInfo{name, type, size, false};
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

void MemoryTable::storeRow(Row &row, bool inserting)
{
    if (inserting)
        row.key = m_nextKey++;
}
