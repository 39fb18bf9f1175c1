/*
 * Adds one record at a time to the data module's tables. Each function appends a record, sets its
 * fields and posts it; all but addAnnulled then read the key back after post, so the id returned
 * is the one the table assigned.
 */
#include "support/LedgerBuilder.h"

#include "data/TDm.h"

namespace LedgerBuilder {

qint64 addYear(TDm &dm, int anno, double advance, double limit)
{
    Table &t = dm.ttEsercizi;
    t.append();
    t.field(QStringLiteral("ANNO")).setAsInteger(anno);
    // The mandate number follows the year, so 2017 gives 17.
    t.field(QStringLiteral("NUM_MANDATO")).setAsInteger(anno - 2000);
    t.field(QStringLiteral("ANTICIPAZIONE")).setAsFloat(advance);
    t.field(QStringLiteral("LIMITE_MAX_SP")).setAsFloat(limit);
    t.post();
    return t.field(QStringLiteral("ID_ESERCIZIO")).asInteger();
}

qint64 addStatement(TDm &dm)
{
    Table &t = dm.ttRendiconto;
    t.append();
    t.post();
    return t.field(QStringLiteral("ID_RENDICONTO")).asInteger();
}

qint64 addVoucher(TDm &dm, double total, qint64 supplierId)
{
    Table &t = dm.ttBuoni;
    t.append();
    t.field(QStringLiteral("Totale1")).setAsFloat(total);
    // The default of 0 leaves Id_Ditte unset, so the voucher has no supplier.
    if (supplierId > 0)
        t.field(QStringLiteral("Id_Ditte")).setAsInteger(supplierId);
    t.post();
    return t.field(QStringLiteral("ID_BUONO")).asInteger();
}

qint64 addSupplier(TDm &dm, const QString &name)
{
    Table &t = dm.ttDitte;
    t.append();
    t.field(QStringLiteral("RagSoc")).setAsString(name);
    t.post();
    return t.field(QStringLiteral("Id_Ditta")).asInteger();
}

void addAnnulled(TDm &dm, qint64 yearId, int number, double amount)
{
    Table &t = dm.ttStorico;
    t.append();
    t.field(QStringLiteral("NBuono")).setAsInteger(number);
    t.field(QStringLiteral("Importo")).setAsFloat(amount);
    // The year is passed in explicitly rather than taken as the current one.
    t.field(QStringLiteral("id_Esercizio")).setAsInteger(yearId);
    t.post();
}

} // namespace LedgerBuilder
