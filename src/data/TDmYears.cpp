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
