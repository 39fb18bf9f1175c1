/*
 * Turns invoice fields into the Italian text shown to the user: the names of document type codes,
 * and the notice that a file held more than one invoice.
 */
#include "einvoice/EInvoice.h"

#include <QHash>

QString documentTypeText(const QString &code)
{
    // The codes an office meets on what it buys; the rarer self-billing ones keep their code.
    static const QHash<QString, QString> names {
        {QStringLiteral("TD01"), QStringLiteral("Fattura")},
        {QStringLiteral("TD02"), QStringLiteral("Acconto/anticipo su fattura")},
        {QStringLiteral("TD03"), QStringLiteral("Acconto/anticipo su parcella")},
        {QStringLiteral("TD04"), QStringLiteral("Nota di credito")},
        {QStringLiteral("TD05"), QStringLiteral("Nota di debito")},
        {QStringLiteral("TD06"), QStringLiteral("Parcella")},
        {QStringLiteral("TD07"), QStringLiteral("Fattura semplificata")},
        {QStringLiteral("TD08"), QStringLiteral("Nota di credito semplificata")},
        {QStringLiteral("TD09"), QStringLiteral("Nota di debito semplificata")},
        {QStringLiteral("TD24"), QStringLiteral("Fattura differita")},
        {QStringLiteral("TD25"), QStringLiteral("Fattura differita")},
        {QStringLiteral("TD26"), QStringLiteral("Cessione di beni ammortizzabili")},
        {QStringLiteral("TD27"), QStringLiteral("Fattura per autoconsumo o cessione gratuita")},
    };
    // An unknown code is returned unchanged. TD24 and TD25 share one name.
    return names.value(code, code);
}

QString otherBodiesText(const EInvoice &invoice)
{
    // Also empty when bodyCount is 0.
    if (invoice.bodyCount <= 1)
        return QString();
    // The multi-argument arg fills %2 and %3 in a single pass, so a number that itself contains
    // "%3" is not substituted again. With 3 bodies, the text begins "Il file contiene 3 fatture".
    return QStringLiteral(
               "Il file contiene %1 fatture: è stata letta solo la prima (n. %2 del %3).")
        .arg(invoice.bodyCount)
        .arg(invoice.number, invoice.date.toText());
}
