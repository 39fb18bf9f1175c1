#pragma once

#include "data/LedgerRecords.h"
#include "data/MemoryTable.h"

// Copies of a table's records that a dialog edits in memory: its editors and grids bind to this
// data set as they would to the table, and nothing reaches the table until the window hands the
// edited records to the ledger. Cancelling a dialog simply drops the copies.
class RecordBuffer : public MemoryTable
{
    Q_OBJECT
public:
    explicit RecordBuffer(const TableDef &def, QObject *parent = nullptr);

    const TableDef &def() const { return *m_def; }

    // Holds `records`, the first one current.
    void load(const QList<RowRecord> &records);
    void loadOne(const RowRecord &record) { load({record}); }
    // The records held, in their order (the current one with its pending edit).
    QList<RowRecord> records() const;
    // The current record, with its pending edit.
    RowRecord current() const { return RowRecord::fromCurrent(*m_def, *this); }

private:
    const TableDef *m_def;
};
