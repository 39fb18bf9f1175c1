/*
 * Positions and writes the data module's shared table cursors for the ledger's acts. show finds a
 * record by its key, the table's first field; store and insert cancel the pending edit or append
 * and rethrow when writing fails. CursorsBack notes each table's current key when built and,
 * unless dismissed, relocates the moved cursors when destroyed.
 */
#include "data/LedgerTables.h"

#include "data/TDm.h"

namespace LedgerTables {

namespace {
// The auto-increment key of the tables the acts write is their first field.
QString keyField(const Table &table)
{
    return table.def().fields.first().name;
}

qint64 currentKey(Table &table)
{
    if (!table.isActive() || table.isEmpty())
        return 0;
    // Zero stands for no current record; show refuses ids of zero or less, so it never matches
    // one.
    return table.field(keyField(table)).asInteger();
}
} // namespace

bool show(Table &table, qint64 id)
{
    if (!table.isActive() || id <= 0)
        return false;
    // Already current: the cursor is left where it is.
    if (currentKey(table) == id)
        return true;
    return table.locate(keyField(table), id);
}

void store(Table &table, const RowRecord &record, const QStringList &fields)
{
    table.edit();
    try {
        if (fields.isEmpty()) {
            record.writeTo(table);
        } else {
            for (const QString &name : fields)
                table.field(name).setValue(record.value(name));
        }
        table.post();
    } catch (...) {
        table.cancel();
        throw;
    }
}

void insert(Table &table, const RowRecord &record, Kept kept)
{
    table.append();
    try {
        record.writeTo(table);
        if (kept == Kept::OnRollback)
            table.postKept();
        else
            table.post();
    } catch (...) {
        table.cancel();
        throw;
    }
}

CursorsBack::CursorsBack(TDm &dm)
{
    for (Table *table :
         {&dm.ttEsercizi, &dm.ttRendiconto, &dm.ttBuoni, &dm.ttRimborsi, &dm.ttDitte})
        m_keys.append({table, currentKey(*table)});
}

CursorsBack::~CursorsBack()
{
    if (m_dismissed)
        return;
    try {
        for (const auto &[table, key] : std::as_const(m_keys))
            if (key > 0 && currentKey(*table) != key)
                table->locate(keyField(*table), key);
    } catch (...) {
        // The cursors stay where the engine left them; the tables themselves are as they were.
    }
}

} // namespace LedgerTables
