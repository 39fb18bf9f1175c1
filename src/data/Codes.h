#pragma once

#include <QString>
#include <QVariant>

class DataSet;

// The coded one-letter fields that decide what may be done with a record. Each is read here
// only, so a NULL or an unexpected letter (a hand-edited file) means the same in every window
// and every operation: only the exact code counts, anything else is the other state.
namespace Codes {

// A statement is registered when its Registrato is exactly "1"; anything else is open.
bool statementRegistered(const QString &registrato);
// A voucher is paid when its flag is exactly "E"; anything else is not paid.
bool voucherPaid(const QString &flag);

// The same for the current record of a statement or voucher table (false when it is empty).
bool statementRegistered(DataSet &statements);
bool voucherPaid(DataSet &vouchers);

// The row of the first statement that is still open, or -1: the one the office must register
// before a new statement or the year's restitution.
int firstOpenStatement(const DataSet &statements);

} // namespace Codes
