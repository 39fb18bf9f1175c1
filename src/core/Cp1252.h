#pragma once

#include <QByteArray>
#include <QString>

// The Windows ANSI code page of Western Europe, in which a configuration file edited with a
// Windows editor arrives. Like Latin-1 except 0x80-0x9F, which hold € and the typographic
// marks; its five unused bytes read as the control characters of the same value.
namespace Cp1252 {
QString decode(const QByteArray &bytes);
// False in *ok when a character has no byte in the code page (it is then written as '?').
QByteArray encode(const QString &text, bool *ok = nullptr);
} // namespace Cp1252
