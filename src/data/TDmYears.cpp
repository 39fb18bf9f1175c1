// The data module's operations on the open fiscal year.
#include "data/DataModuleHost.h"
#include "data/Ledger.h"
#include "data/TDm.h"

bool TDm::FiscalYearClosed()
{
    if (!ttEsercizi.isActive() || ttEsercizi.isEmpty())
        return false;
    return FiscalYear(RowRecord::fromCurrent(ttEsercizi.def(), ttEsercizi)).closed();
}

bool TDm::ReopenFiscalYear()
{
    try {
        Ledger(*this).reopenFiscalYear(
            FiscalYear(RowRecord::fromCurrent(ttEsercizi.def(), ttEsercizi)));
    } catch (const Ledger::Refusal &refusal) {
        m_host.showMessage(refusal.message());
        return false;
    } catch (const Error &error) {
        // Nothing was stored: the year stays closed, and the user is told why.
        m_host.showEngineError(error.message());
        return false;
    }
    m_host.showMessage(QStringLiteral("Operazione eseguita con successo."));
    return true;
}

bool TDm::FiscalYearExists(int anno)
{
    qr.close();
    qr.setSql({QStringLiteral("SELECT COUNT(*) FROM Esercizi WHERE (ANNO = :anno)")});
    qr.clearParams();
    qr.setParam(QStringLiteral("anno"), anno);
    qr.open();
    const bool exists = !qr.isEmpty() && qr.field(0).asInteger() > 0;
    qr.close();
    return exists;
}

YearGlance TDm::ComputeYearGlance()
{
    if (!ttEsercizi.isActive() || ttEsercizi.isEmpty())
        return {};
    // One snapshot for every read: the figures agree with each other even while another program
    // writes, and the table files are locked once rather than at every query.
    Transaction snapshot(DataBase);
    YearGlanceSums sums(ttEsercizi.field(QStringLiteral("ANTICIPAZIONE")).asFloat());
    walkYear(DataBase, ttEsercizi.field(QStringLiteral("ID_ESERCIZIO")).asInteger(), true, sums);
    QVector<SupplierSpending> suppliers
        = rankSuppliers(sums.spent(), 5, [this](qint64 id) { return SupplierName(id); });
    snapshot.commit();
    return sums.glance(int(ttEsercizi.field(QStringLiteral("ANNO")).asInteger()),
                       FiscalYearClosed(), std::move(suppliers));
}

std::optional<QString> TDm::SupplierName(qint64 supplierId)
{
    Statement s = DataBase.prepare(QStringLiteral("SELECT RagSoc FROM Ditte WHERE Id_Ditta = ?1"));
    s.bind(1, supplierId);
    if (!s.step())
        return std::nullopt;
    return s.column(0).toString();
}
