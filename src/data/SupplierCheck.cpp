/*
 * Checks a supplier record through a field accessor. A name that is blank after trimming returns
 * at once with only error set. Otherwise each blank optional field and any problem TaxCode reports
 * adds one warning line. Any warnings become one question asking whether to save anyway.
 */
#include "data/SupplierCheck.h"

#include "core/TaxCode.h"

SupplierCheck checkSupplier(const std::function<QString(const QString &field)> &value)
{
    SupplierCheck check;
    if (value(QStringLiteral("RagSoc")).trimmed().isEmpty()) {
        check.error = QStringLiteral("Campo Ragione Sociale/Cognome Nome obbligatorio;\n");
        return check;
    }
    // Cap and Referente are left out on purpose: the office rarely has them.
    static const std::pair<const char *, const char *> optional[] = {
        {"PIva", "Campo Partita Iva/Codice Fiscale mancante;"},
        {"Citta", "Campo Città mancante;"},
        {"Prov", "Campo Provincia mancante;"},
        {"Indirizzo", "Campo Indirizzo mancante;"},
        {"Telefono", "Campo Telefono mancante;"},
        {"Fax", "Campo Fax mancante;"},
        {"EMail", "Campo Email mancante;"},
    };
    QString warnings;
    // The warnings follow the order of this table, one line each.
    for (const auto &[field, line] : optional)
        if (value(QString::fromLatin1(field)).trimmed().isEmpty())
            warnings += QString::fromUtf8(line) + QLatin1Char('\n');
    // A code typed with a wrong digit would name another firm on every payment order.
    const QString taxProblem = TaxCode::problem(value(QStringLiteral("PIva")));
    if (!taxProblem.isEmpty()) {
        // This flag is set apart from the text, so a caller can tell this warning from the
        // missing-field ones.
        check.taxCodeWrong = true;
        warnings += QStringLiteral("Campo Partita Iva/Codice Fiscale: ") + taxProblem
            + QStringLiteral(";\n");
    }
    // With no warnings both error and question stay empty and the record passes as it is.
    if (!warnings.isEmpty())
        check.question
            = QStringLiteral("Attenzione sono state rilevate le seguenti segnalazioni:\n")
            + warnings + QStringLiteral("\nSi vuole comunque salvare?");
    return check;
}
