#pragma once

#include <QString>

// The password is never stored as typed: this reversible encoding turns it into single-byte
// characters (any value 0..255, held as the QChars U+0000..U+00FF), and every comparison is made
// between two encoded values.
QString EncodePassword(const QString &password);
QString DecodePassword(const QString &encoded);

// Passwords last 90 days from their change. The text the login and change dialogs show, and
// whether the password has expired (on its 90th day it has).
struct PasswordExpiry
{
    QString text;
    bool expired = false;
};
class Date;
PasswordExpiry PasswordExpiryText(const Date &lastChange, const Date &today);
