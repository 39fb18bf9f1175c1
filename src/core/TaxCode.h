#pragma once

#include <QString>

// The Italian tax identifiers a supplier is registered with. Both carry a check character, so a
// digit typed wrong is found before the supplier is saved (and before an electronic invoice or
// a payment order names the wrong firm).
namespace TaxCode {

// The text as it is checked: blanks removed, letters in upper case, and the "IT" that often
// precedes a VAT number dropped.
QString normalized(const QString &text);

// A Partita IVA (also a company's Codice Fiscale): eleven digits, the last one the check digit.
bool isValidPartitaIva(const QString &code);
// A person's Codice Fiscale: sixteen letters and digits, the last one the check letter.
bool isValidCodiceFiscale(const QString &code);

// What is wrong with the text of the field "Partita Iva/Codice Fiscale", in Italian; empty when
// it is a valid code or when the field is empty (a missing code is warned about elsewhere).
QString problem(const QString &text);

} // namespace TaxCode
