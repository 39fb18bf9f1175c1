#pragma once

#include <QString>

// The password is never stored as typed: this reversible encoding turns it into single-byte
// characters (any value 0..255, held as the QChars U+0000..U+00FF), and every comparison is made
// between two encoded values.
QString EncodePassword(const QString &password);
QString DecodePassword(const QString &encoded);

// The password of a new installation, which the login's first-access hint names.
inline constexpr char kDefaultPassword[] = "quadernoblue";

// How many of the characteristics the change dialog lists a new password has: an upper-case
// letter, a digit, a symbol, and being different from the previous password. Two are wanted.
int PasswordCharacteristics(const QString &password, bool differsFromPrevious);

// Passwords last 90 days from their change. The text the login and change dialogs show, and
// whether the password has expired (on its 90th day it has).
struct PasswordExpiry
{
    QString text;
    bool expired = false;
};
class Date;
PasswordExpiry PasswordExpiryText(const Date &lastChange, const Date &today);
