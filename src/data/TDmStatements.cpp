// The data module's operations on statements: the cash situation of the current statement, its
// registration and its reopening.
#include "data/DataModuleHost.h"
#include "data/TDm.h"

#include <optional>

namespace {

QVariant valueOf(const DataSet &dataSet, int row, const char *field)
{
    return dataSet.rowValue(row, dataSet.fieldIndex(QString::fromLatin1(field)));
}

} // namespace

void TDm::ComputeCashSituation()
{
    const double advance = ttEsercizi.isActive() && !ttEsercizi.isEmpty()
        ? ttEsercizi.field(QStringLiteral("ANTICIPAZIONE")).asFloat()
        : 0.0;

    // Read by row rather than by moving the cursor: the voucher the user has selected, and the
    // items that follow it, stay where they are.
    QVector<VoucherAmounts> vouchers;
    if (ttBuoni.isActive()) {
        vouchers.reserve(ttBuoni.recordCount());
        for (int row = 0; row < ttBuoni.recordCount(); ++row) {
            VoucherAmounts v;
            v.totale1 = valueOf(ttBuoni, row, "Totale1").toDouble();
            v.impPag = valueOf(ttBuoni, row, "Imp_Pag").toDouble();
            v.flag = valueOf(ttBuoni, row, "flag").toString();
            v.flag2 = valueOf(ttBuoni, row, "flag2").toString();
            vouchers.append(v);
        }
    }
    const CashSituation situation = computeCashSituation(advance, vouchers);

    mtSitEco.close();
    mtSitEco.open();
    {
        SuspendedDisplay suspended(mtSitEco);
        for (const CashRow &row : situation.rows) {
            mtSitEco.append();
            mtSitEco.field(QStringLiteral("Disponibilita")).setAsFloat(row.disponibilita);
            mtSitEco.field(QStringLiteral("ImpPag")).setAsFloat(row.impPag);
            mtSitEco.field(QStringLiteral("Residuo")).setAsFloat(row.residuo);
            mtSitEco.field(QStringLiteral("TotImpegni")).setAsFloat(row.totImpegni);
            mtSitEco.field(QStringLiteral("DiffPagImp")).setAsFloat(row.diffPagImp);
            mtSitEco.field(QStringLiteral("Cassa")).setAsFloat(row.cassa);
            mtSitEco.field(QStringLiteral("Rendicontate")).setAsFloat(row.rendicontate);
            mtSitEco.post();
        }
        if (!mtSitEco.isEmpty())
            mtSitEco.first();
    }
    cashTotals = situation.totals;
    cashTotalsStatementId = ttRendiconto.isActive() && !ttRendiconto.isEmpty()
        ? ttRendiconto.field(QStringLiteral("ID_RENDICONTO")).asInteger()
        : 0;
}

void TDm::RegisterStatement()
{
    if (!ttRendiconto.isActive() || ttRendiconto.isEmpty())
        return;
    std::optional<Transaction> transaction;
    if (!DataBase.inTransaction())
        transaction.emplace(DataBase);

    // The stored totals must be those of this statement: when the last computation was made
    // for another one (a report that walked the year), it is made again here.
    const qint64 statementId = ttRendiconto.field(QStringLiteral("ID_RENDICONTO")).asInteger();
    if (cashTotalsStatementId != statementId)
        ComputeCashSituation();

    try {
        if (!ttRendiconto.isEditing())
            ttRendiconto.edit();
        ttRendiconto.field(QStringLiteral("Registrato")).setAsString(QStringLiteral("1"));
        ttRendiconto.field(QStringLiteral("Dispon")).setAsFloat(cashTotals.Disponibile);
        ttRendiconto.field(QStringLiteral("Impegni")).setAsFloat(cashTotals.Impegnato);
        ttRendiconto.field(QStringLiteral("Pagato")).setAsFloat(cashTotals.PagatoTot);
        ttRendiconto.field(QStringLiteral("Cassa")).setAsFloat(cashTotals.Giacenza);
        ttRendiconto.post();

        SuspendedDisplay vouchers(ttBuoni);
        SuspendedDisplay reimbursements(ttRimborsi);
        for (int row = 0; row < ttBuoni.recordCount(); ++row) {
            const qint64 voucherId = valueOf(ttBuoni, row, "ID_BUONO").toLongLong();
            const QString subject = QStringLiteral("Buono N.")
                + QString::number(valueOf(ttBuoni, row, "N_Buono").toLongLong());
            const double amount = valueOf(ttBuoni, row, "Totale1").toDouble();
            // A statement registered again after a reopening keeps the reimbursements of its
            // first registration: one per voucher, never two. A reimbursement already collected
            // stays as the treasury recorded it; one still to collect follows the voucher.
            if (ttRimborsi.locate(QStringLiteral("ID_BUONO"), voucherId)) {
                if (ttRimborsi.field(QStringLiteral("INCASSATO")).asString() == QLatin1String("1"))
                    continue;
                ttRimborsi.edit();
            } else {
                ttRimborsi.append();
                ttRimborsi.field(QStringLiteral("ID_BUONO")).setAsInteger(voucherId);
                ttRimborsi.field(QStringLiteral("INCASSATO")).setAsString(QStringLiteral("0"));
            }
            ttRimborsi.field(QStringLiteral("OGGETTO")).setAsString(subject);
            ttRimborsi.field(QStringLiteral("IMPORTO")).setAsFloat(amount);
            ttRimborsi.post();
        }
    } catch (...) {
        if (ttRendiconto.isEditing())
            ttRendiconto.cancel();
        if (ttRimborsi.isEditing())
            ttRimborsi.cancel();
        throw;
    }
    if (transaction)
        transaction->commit();
}

bool TDm::ReopenStatement()
{
    if (FiscalYearClosed()) {
        m_host.showMessage(QStringLiteral("Operazione non possibile. L'Esercizio finanziario "
                                          "selezionato è chiuso. Aprire prima l'Esercizio "
                                          "Finanziario."));
        return false;
    }
    if (!ttRendiconto.isActive() || ttRendiconto.isEmpty()) {
        m_host.showMessage(QStringLiteral("Operazione non possibile."));
        return false;
    }
    if (ttRendiconto.field(QStringLiteral("Registrato")).asString() == QLatin1String("0")) {
        m_host.showMessage(
            QStringLiteral("Operazione non possibile. Il rendiconto selezionato è già aperto."));
        return false;
    }
    try {
        ttRendiconto.edit();
        ttRendiconto.field(QStringLiteral("Registrato")).setAsString(QStringLiteral("0"));
        ttRendiconto.post();
    } catch (const DbError &error) {
        // Nothing was stored: the statement stays registered, and the user is told why.
        ttRendiconto.cancel();
        reportEngineError(error);
        return false;
    }
    m_host.showMessage(QStringLiteral("Operazione eseguita con successo."));
    return true;
}
