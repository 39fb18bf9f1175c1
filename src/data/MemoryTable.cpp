#include "data/MemoryTable.h"

MemoryTable::MemoryTable(QObject *parent) : DataSet(parent) { }

void MemoryTable::addField(const QString &name, FieldType type, int size)
{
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

void MemoryTable::replaceRecordsFrom(int first, QVector<QVector<QVariant>> records)
{
    cancel();
    const bool wasEmpty = isEmpty();
    const int kept = qMin(recordCount() - first, int(records.size()));
    const int total = first + int(records.size());
    while (recordCount() > total)
        removeRow(recordCount() - 1);
    QVector<QVector<QVariant>> inPlace(std::make_move_iterator(records.begin()),
                                       std::make_move_iterator(records.begin() + kept));
    replaceRowValues(first, std::move(inPlace));
    for (int i = kept; i < records.size(); ++i) {
        records[i].resize(fieldCount());
        insertRow(first + i, Row {m_nextKey++, std::move(records[i])});
    }
    if (wasEmpty != isEmpty() || recNo() >= recordCount())
        first == 0 && !isEmpty() ? this->first() : last();
}
