// The data module's operations on the open fiscal year.
#include "data/DataModuleHost.h"
#include "data/TDm.h"

bool TDm::FiscalYearClosed()
{
    if (!ttEsercizi.isActive() || ttEsercizi.isEmpty())
        return false;
    return ttEsercizi.field(QStringLiteral("REVERSALE_REST")).asInteger() >= 1
        || ttEsercizi.field(QStringLiteral("DATA_REVERSALE_REST")).asDate().isSet();
}

bool TDm::ReopenFiscalYear()
{
    if (!ttEsercizi.isActive() || ttEsercizi.isEmpty()) {
        m_host.showMessage(QStringLiteral("Operazione non possibile."));
        return false;
    }
    if (!FiscalYearClosed()) {
        m_host.showMessage(QStringLiteral(
            "Operazione non possibile. L'Esercizio finanziario selezionato è già aperto."));
        return false;
    }
    try {
        ttEsercizi.edit();
        ttEsercizi.field(QStringLiteral("REVERSALE_REST")).setAsInteger(0);
        ttEsercizi.field(QStringLiteral("DATA_REVERSALE_REST")).clear();
        ttEsercizi.post();
    } catch (const DbError &error) {
        // Nothing was stored: the year stays closed, and the user is told why.
        ttEsercizi.cancel();
        reportEngineError(error);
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
