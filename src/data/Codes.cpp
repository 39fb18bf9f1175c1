/*
 * Decides a statement's registration and a voucher's payment by exact comparison with a single
 * code. The code is read either from a raw value or from a table's current record.
 * firstOpenStatement scans the rows in order for the first statement that is not registered.
 */
#include "data/Codes.h"

#include "data/DataSet.h"

namespace Codes {

bool statementRegistered(const QString &registrato)
{
    return registrato == QLatin1String("1");
}

bool voucherPaid(const QString &flag)
{
    return flag == QLatin1String("E");
}

bool statementRegistered(DataSet &statements)
{
    // An inactive or empty table counts as not registered, rather than reading a field of no
    // record.
    return statements.isActive() && !statements.isEmpty()
        && statementRegistered(statements.field(QStringLiteral("Registrato")).asString());
}

bool voucherPaid(DataSet &vouchers)
{
    return vouchers.isActive() && !vouchers.isEmpty()
        && voucherPaid(vouchers.field(QStringLiteral("flag")).asString());
}

int firstOpenStatement(const DataSet &statements)
{
    const int registrato = statements.fieldIndex(QStringLiteral("Registrato"));
    // Without a Registrato column, no statement is reported as open.
    if (registrato < 0)
        return -1;
    for (int row = 0; row < statements.recordCount(); ++row)
        if (!statementRegistered(statements.rowValue(row, registrato).toString()))
            return row;
    return -1;
}

} // namespace Codes
