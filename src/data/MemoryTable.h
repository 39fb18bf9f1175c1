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
    // Replaces the records from `first` on with `records`: those that stay are changed in place
    // and views repaint them at once, the rest are added or removed one by one, so that a change
    // near the end of a long table costs what it changes, not the table.
    void replaceRecordsFrom(int first, QVector<QVector<QVariant>> records);

protected:
    void storeRow(Row &row, bool inserting) override;
    void deleteRow(const Row &) override { }

private:
    QVector<FieldInfo> m_definition;
    Bookmark m_nextKey = 1;
};
