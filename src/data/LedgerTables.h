#pragma once

#include "data/LedgerRecords.h"
#include "data/Table.h"

#include <QList>
#include <QPair>

class TDm;

// How the ledger's acts reach the data module's tables. They write through the shared table
// objects, so that a record is stored exactly as the windows always stored it (the same values,
// the same conversions) and every window reading those cursors sees the stored record at once.
namespace LedgerTables {

// The table's current record, typed.
template<typename Record> Record current(const Table &table)
{
    return Record(RowRecord::fromCurrent(table.def(), table));
}

// Makes the record whose key is `id` the table's current one, moving the cursor only when it is
// elsewhere; false when the table does not show it (a statement of another year, a closed
// table).
bool show(Table &table, qint64 id);

// Stores `fields` of `record` in the table's current record, or every field but the key when
// none are named. The edit is dropped when the store fails.
void store(Table &table, const RowRecord &record, const QStringList &fields = {});

enum class Kept { No, OnRollback };
// Appends `record` (its key is the engine's), which then is the table's current record. Kept
// OnRollback, the record is written again should the transaction around it be rolled back.
void insert(Table &table, const RowRecord &record, Kept kept = Kept::No);

// The cursors of the data module as an act found them: unless dismissed, they go back there
// when the act ends without storing (refused, or failed and rolled back), so that the windows
// show what they showed before. Declared before the act's transaction, it acts after the
// rollback has read the tables again.
class CursorsBack
{
public:
    explicit CursorsBack(TDm &dm);
    ~CursorsBack();
    CursorsBack(const CursorsBack &) = delete;
    CursorsBack &operator=(const CursorsBack &) = delete;

    void dismiss() { m_dismissed = true; }

private:
    QList<QPair<Table *, qint64>> m_keys; // masters before their details
    bool m_dismissed = false;
};

} // namespace LedgerTables
