/*
 * Converts bytes to text and back, one unit per character. Only 0x80–0x9F go through the table;
 * every other value equals its Unicode code.
 */
#include "core/Cp1252.h"

namespace {
// 0x80-0x9F; the unused bytes map to themselves.
constexpr char16_t kHigh[32]
    = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
       0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
       0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

namespace Cp1252 {

QString decode(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out += (b >= 0x80 && b <= 0x9F) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

QByteArray encode(const QString &text, bool *ok)
{
    QByteArray out;
    out.reserve(text.size());
    bool all = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Values below 0x80 and from 0xA0 to 0xFF pass straight through as the same byte.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += char(u);
            continue;
        }
        int found = -1;
        // A linear search of the 32 entries; a character found at position i becomes byte 0x80 +
        // i.
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] == u)
                found = i;
        if (found >= 0) {
            out += char(0x80 + found);
        } else {
            // One '?' per unmappable UTF-16 unit, so the output always has as many bytes as the
            // text has units.
            out += '?';
            all = false;
        }
    }
    if (ok)
        *ok = all;
    return out;
}

} // namespace Cp1252
