#pragma once

#include "data/DataSet.h"

// A table that lives only in memory, in the order its records were appended (the cash
// situation grid).
class MemoryTable : public DataSet
{
    Q_OBJECT
public:
    explicit MemoryTable(QObject *parent = nullptr);

    void addField(const QString &name, FieldType type, int size = 0);
    void open();
    void close();
    void emptyTable();
    // Replaces every record at once, each given as the values of the fields in their order:
    // what a computed table needs, without a store and a notification per record.
    void setRecords(QVector<QVector<QVariant>> records);

protected:
    void storeRow(Row &row, bool inserting) override;
    void deleteRow(const Row &) override { }

private:
    QVector<FieldInfo> m_definition;
    Bookmark m_nextKey = 1;
};
