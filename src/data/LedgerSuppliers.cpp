// The ledger's acts on the supplier registry: a new supplier, also from inside the voucher
// editor, and a supplier's changed data. Suppliers are never deleted.
#include "data/Ledger.h"
#include "data/LedgerTables.h"
#include "data/SupplierCheck.h"
#include "data/TDm.h"
#include "data/TableDefs.h"

using LedgerTables::current;

Supplier::Supplier() : RowRecord(TableDefs::ditte()) { }

namespace {
// The name is the one thing a supplier cannot go without; what else is missing is only warned
// about, and the window asks the user about it before the act.
void refuseWithoutName(const Supplier &supplier)
{
    const SupplierCheck check
        = checkSupplier([&supplier](const QString &field) { return supplier.text(field); });
    if (!check.error.isEmpty())
        throw Ledger::Refusal(check.error);
}
} // namespace

Supplier Ledger::addSupplier(const Supplier &supplier)
{
    refuseWithoutName(supplier);
    // No transaction of its own: one insert is whole or nothing by itself, while a transaction
    // joined to the voucher editor's would take the voucher down with a supplier that could not
    // be stored. Kept on rollback, it outlives the voucher's cancel.
    LedgerTables::insert(m_dm.ttDitte, supplier, LedgerTables::Kept::OnRollback);
    return current<Supplier>(m_dm.ttDitte);
}

Supplier Ledger::changeSupplier(const Supplier &supplier)
{
    refuseWithoutName(supplier);
    LedgerTables::CursorsBack cursors(m_dm);
    Table &suppliers = m_dm.ttDitte;
    if (!LedgerTables::show(suppliers, supplier.id()))
        throw Refusal(QStringLiteral("Operazione non possibile."));
    Transaction transaction(m_dm.DataBase, QStringLiteral("Modifica della ditta"));
    LedgerTables::store(suppliers, supplier);
    transaction.commit();
    cursors.dismiss();
    return current<Supplier>(suppliers);
}
