/*
 * Checks the text of a tax-code field. The text is first normalized, then its length picks the
 * check: 11 characters are tested as a Partita IVA and 16 as a Codice Fiscale. Each check confirms
 * the form before computing the check character. problem turns the outcome into an Italian
 * message, empty when there is nothing to report.
 */
#include "core/TaxCode.h"

#include <QRegularExpression>

namespace TaxCode {

QString normalized(const QString &text)
{
    // The "IT" is dropped only at length 13, when it precedes eleven characters; a 16-character
    // code that begins with IT keeps it.
    QString code = text.simplified().remove(QLatin1Char(' ')).toUpper();
    if (code.size() == 13 && code.startsWith(QLatin1String("IT")))
        code.remove(0, 2);
    return code;
}

bool isValidPartitaIva(const QString &code)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{11}$"));
    if (!form.match(code).hasMatch())
        return false;
    int sum = 0;
    // The 2nd, 4th, …, 10th digits are doubled, with 9 taken off when the result is over 9: a 7
    // gives 14 and then 5. A sum of 40 requires the check digit 0, and a sum of 43 requires 7.
    for (int i = 0; i < 10; ++i) {
        int digit = code.at(i).digitValue();
        if (i % 2 == 1) {
            digit *= 2;
            if (digit > 9)
                digit -= 9;
        }
        sum += digit;
    }
    return (10 - sum % 10) % 10 == code.at(10).digitValue();
}

bool isValidCodiceFiscale(const QString &code)
{
    // Letters in the places of the digits are allowed: they tell apart two people who would
    // otherwise have the same code.
    static const QRegularExpression form(QStringLiteral("^[A-Z0-9]{15}[A-Z]$"));
    if (!form.match(code).hasMatch())
        return false;
    // The values of a character in an odd place (1st, 3rd, ...), for 0-9 and then A-Z.
    static const int odd[36]
        = {1,  0,  5, 7, 9,  13, 15, 17, 19, 21, 1,  0,  5,  7,  9,  13, 15, 17,
           19, 21, 2, 4, 18, 20, 11, 3,  6,  8,  12, 14, 16, 10, 22, 25, 24, 23};
    int sum = 0;
    for (int i = 0; i < 15; ++i) {
        const QChar c = code.at(i);
        // The odd-place table is indexed with 0-9 for digits and 10-35 for A-Z. Even places count
        // digits as 0-9 and letters as 0-25, so '0' and 'A' are both 0 there.
        const int index = c.isDigit() ? c.digitValue() : 10 + (c.unicode() - u'A');
        const int even = c.isDigit() ? c.digitValue() : c.unicode() - u'A';
        sum += i % 2 == 0 ? odd[index] : even;
    }
    // The remainder names the letter: a sum of 27 leaves 1 and requires 'B'.
    return QChar(u'A' + sum % 26) == code.at(15);
}

QString problem(const QString &text)
{
    const QString code = normalized(text);
    if (code.isEmpty())
        return QString();
    if (code.size() == 11) {
        if (isValidPartitaIva(code))
            return QString();
        // The code failed the check, so any non-digit means the form was wrong; only all-digit
        // text reaches the check-digit message.
        if (code.contains(QRegularExpression(QStringLiteral("[^0-9]"))))
            return QStringLiteral("la Partita IVA deve essere di 11 cifre");
        return QStringLiteral("la cifra di controllo della Partita IVA non corrisponde: "
                              "verificare le cifre digitate");
    }
    if (code.size() == 16) {
        if (isValidCodiceFiscale(code))
            return QString();
        if (!code.contains(QRegularExpression(QStringLiteral("^[A-Z0-9]{15}[A-Z]$"))))
            return QStringLiteral("il Codice Fiscale deve essere di 16 lettere e cifre");
        return QStringLiteral("il carattere di controllo del Codice Fiscale non corrisponde: "
                              "verificare i caratteri digitati");
    }
    return QStringLiteral("non è una Partita IVA (11 cifre) né un Codice Fiscale (16 caratteri)");
}

} // namespace TaxCode
