#include "core/Password.h"

#include "core/Cp1252.h"
#include "core/Date.h"

namespace {
const QString kPrefix = QStringLiteral("TAVOLINO BRUSCHI"); // 16 characters
}

QString EncodePassword(const QString &password)
{
    // The password is taken as single bytes, as the office's systems have always typed it.
    // A character outside Latin-1 keeps its byte of the Windows code page (€ is 0x80) rather than
    // collapsing to '?', so two different passwords never encode alike.
    QByteArray bytes;
    for (const QChar c : kPrefix + password)
        bytes += c.unicode() <= 0xFF ? char(c.unicode()) : Cp1252::encode(QString(c)).at(0);
    const int n = int(bytes.size());
    const int k = n % 256;
    QString out(n, QChar());
    for (int i = 1; i <= n; ++i)
        out[i - 1] = QChar(ushort((quint8(bytes.at(i - 1)) + i + k) % 256));
    return out;
}

QString DecodePassword(const QString &encoded)
{
    const int n = int(encoded.size());
    const int k = n % 256;
    QString out(n, QChar());
    for (int i = 1; i <= n; ++i)
        out[i - 1] = QChar(ushort((encoded.at(i - 1).unicode() % 256 + 256 - (k + i) % 256) % 256));
    return out.mid(kPrefix.size(), 256);
}

PasswordExpiry PasswordExpiryText(const Date &lastChange, const Date &today)
{
    const qint64 n = lastChange.addDays(90).serial() - today.serial();
    if (n >= 2)
        return {QStringLiteral("La password scade tra %1 giorni !").arg(n), false};
    if (n == 1)
        return {QStringLiteral("La password scade tra 1 giorno."), false};
    if (n == 0)
        return {QStringLiteral("La password è scaduta !!"), true};
    if (n == -1)
        return {QStringLiteral("La password è scaduta da 1 giorno."), true};
    return {QStringLiteral("La password è scaduta da %1 giorni.").arg(-n), true};
}

int PasswordCharacteristics(const QString &password, bool differsFromPrevious)
{
    bool upper = false, digit = false, symbol = false;
    for (const QChar c : password) {
        upper = upper || c.isUpper();
        digit = digit || c.isDigit();
        symbol = symbol || (!c.isLetterOrNumber() && !c.isSpace());
    }
    return int(upper) + int(digit) + int(symbol) + int(differsFromPrevious);
}
