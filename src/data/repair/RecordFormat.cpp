/*
 * Reads and writes SQLite's record encoding by hand: big-endian varints of up to nine bytes,
 * serial types that give each field's storage class and body size, and the bodies themselves.
 * splitRecord turns a record's bytes into typed field positions, which fieldInteger, fieldReal and
 * utf8Text then decode, while validUtf8 vets raw text. In the other direction columnValue captures
 * what SQLite returns, and encodeRecord packs a list of such values into one record, with
 * appendVarint and varintLength building its header.
 */
#include "data/repair/RecordFormat.h"

#include <QString>
#include <cstring>

namespace Repair {

// Each of the first eight bytes adds seven bits, and a set high bit means another byte follows.
// For example 0x81 0x00 gives (1 << 7) | 0 = 128 with length 2. Running into end before the final
// byte returns 0 and leaves *value untouched.
int getVarint(const uchar *p, const uchar *end, quint64 *value)
{
    quint64 v = 0;
    for (int i = 0; i < 8; ++i) {
        if (p + i >= end)
            return 0;
        v = (v << 7) | (p[i] & 0x7f);
        if (!(p[i] & 0x80)) {
            *value = v;
            return i + 1;
        }
    }
    // A ninth byte contributes all eight of its bits, and it too must lie before end.
    if (p + 8 >= end)
        return 0;
    *value = (v << 8) | p[8];
    return 9;
}

// Values above 56 bits take the nine-byte form: eight seven-bit groups with the high bit set, then
// one full byte. Smaller values are built lowest group first in rev and then reversed.
void appendVarint(QByteArray &out, quint64 v)
{
    uchar buf[9];
    if (v > 0x00ffffffffffffffULL) {
        buf[8] = uchar(v);
        v >>= 8;
        for (int i = 7; i >= 0; --i) {
            buf[i] = uchar((v & 0x7f) | 0x80);
            v >>= 7;
        }
        out.append(reinterpret_cast<const char *>(buf), 9);
        return;
    }
    int n = 0;
    uchar rev[9];
    do {
        rev[n++] = uchar((v & 0x7f) | 0x80);
        v >>= 7;
    } while (v);
    // rev[0] holds the lowest group, which is written last, so clearing its high bit ends the
    // varint. For 300, rev is 0xAC 0x82, which becomes 0x2C 0x82, and the output is 0x82 0x2C.
    rev[0] &= 0x7f;
    for (int i = 0; i < n; ++i)
        buf[i] = rev[n - 1 - i];
    out.append(reinterpret_cast<const char *>(buf), n);
}

// Encodes into a scratch buffer only to measure the length.
int varintLength(quint64 v)
{
    QByteArray scratch;
    appendVarint(scratch, v);
    return int(scratch.size());
}

// Types 8 and 9 are bodyless constants, and 10 and 11 are reserved. From 12 up, even types are
// blobs and odd types are text, with a body of (type - 12) / 2 bytes, so type 19 is 3 bytes of
// text.
qint64 serialSize(quint64 type)
{
    static const qint64 sizes[12] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, -1, -1};
    if (type < 12)
        return sizes[type];
    return qint64((type - 12) / 2);
}

bool isIntegerType(quint64 t)
{
    return (t >= 1 && t <= 6) || t == 8 || t == 9;
}

bool isTextType(quint64 t)
{
    return t >= 13 && (t & 1);
}

bool isBlobType(quint64 t)
{
    return t >= 12 && !(t & 1);
}

bool splitRecord(const QByteArray &record, RecordFields *fields)
{
    fields->clear();
    const auto *p = reinterpret_cast<const uchar *>(record.constData());
    const qint64 size = record.size();
    quint64 headerSize = 0;
    const int n = getVarint(p, p + size, &headerSize);
    // The header size counts its own varint, so it can be neither smaller than that varint nor
    // larger than the record.
    if (n == 0 || headerSize < quint64(n) || headerSize > quint64(size))
        return false;
    const uchar *h = p + n;
    const uchar *headerEnd = p + headerSize;
    qint64 body = qint64(headerSize);
    while (h < headerEnd) {
        quint64 type = 0;
        const int k = getVarint(h, headerEnd, &type);
        if (k == 0)
            return false;
        h += k;
        const qint64 fieldSize = serialSize(type);
        // Comparing against size - body rather than body + fieldSize keeps a huge serial type from
        // overflowing. The 2000-field cap bounds the work done on garbage.
        if (fieldSize < 0 || fieldSize > size - body || fields->size() >= 2000)
            return false;
        fields->append({type, body, fieldSize});
        body += fieldSize;
    }
    return body == size && !fields->isEmpty();
}

// The caller must pass an integer serial type, because bytes[] is indexed by type. The value is
// sign-extended from the first body byte, so type 2 with body 0xFF 0xFE gives -2.
qint64 fieldInteger(const uchar *p, quint64 type)
{
    if (type == 8)
        return 0;
    if (type == 9)
        return 1;
    static const int bytes[7] = {0, 1, 2, 3, 4, 6, 8};
    const int n = bytes[type];
    quint64 v = (p[0] & 0x80) ? ~quint64(0) : 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return qint64(v);
}

// The eight big-endian body bytes are taken as the bit pattern of the double.
double fieldReal(const uchar *p)
{
    quint64 bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = (bits << 8) | p[i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// UTF-16 code units are assembled in the given byte order, and an odd trailing byte is dropped.
// Any other encoding is returned as the bytes themselves.
QByteArray utf8Text(const uchar *p, qint64 size, int encoding)
{
    if (encoding == SQLITE_UTF16LE || encoding == SQLITE_UTF16BE) {
        QString text;
        text.resize(size / 2);
        for (qint64 i = 0; i + 1 < size; i += 2)
            text[i / 2] = QChar(encoding == SQLITE_UTF16LE ? quint16(p[i] | (p[i + 1] << 8))
                                                           : quint16((p[i] << 8) | p[i + 1]));
        return text.toUtf8();
    }
    return QByteArray(reinterpret_cast<const char *>(p), size);
}

bool validUtf8(const uchar *p, qint64 size)
{
    qint64 i = 0;
    while (i < size) {
        const uchar c = p[i];
        int extra;
        quint32 cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            extra = 1;
            cp = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            extra = 2;
            cp = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The continuation bytes must all lie inside size. With size 2, a three-byte lead at 0
        // fails because 0 + 2 >= 2.
        if (i + extra >= size)
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3f);
        }
        static const quint32 minimum[4] = {0, 0x80, 0x800, 0x10000};
        // This rejects overlong forms (0xC0 0x80 decodes to 0, which is below 0x80), surrogates
        // and anything past U+10FFFF.
        if (cp < minimum[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

// Text and blob bytes are copied into a QByteArray, so the value outlives the next step of stmt.
// Any other type becomes NULL.
Value columnValue(sqlite3_stmt *stmt, int column)
{
    Value v;
    v.type = sqlite3_column_type(stmt, column);
    switch (v.type) {
    case SQLITE_INTEGER:
        v.integer = sqlite3_column_int64(stmt, column);
        break;
    case SQLITE_FLOAT:
        v.real = sqlite3_column_double(stmt, column);
        break;
    case SQLITE_TEXT:
        v.bytes = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
        break;
    case SQLITE_BLOB:
        v.bytes = QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
        break;
    default:
        v.type = SQLITE_NULL;
    }
    return v;
}

QByteArray encodeRecord(const QList<Value> &values)
{
    QByteArray types;
    QByteArray body;
    for (const Value &v : values) {
        switch (v.type) {
        case SQLITE_INTEGER: {
            const qint64 i = v.integer;
            int serial;
            int n;
            // The smallest serial type that holds the integer is chosen, and 0 and 1 need no body
            // at all. For example 300 gets serial 2 with body 0x01 0x2C.
            if (i == 0) {
                serial = 8, n = 0;
            } else if (i == 1) {
                serial = 9, n = 0;
            } else if (i >= -128 && i <= 127) {
                serial = 1, n = 1;
            } else if (i >= -32768 && i <= 32767) {
                serial = 2, n = 2;
            } else if (i >= -8388608 && i <= 8388607) {
                serial = 3, n = 3;
            } else if (i >= -2147483648LL && i <= 2147483647LL) {
                serial = 4, n = 4;
            } else if (i >= -140737488355328LL && i <= 140737488355327LL) {
                serial = 5, n = 6;
            } else {
                serial = 6, n = 8;
            }
            appendVarint(types, quint64(serial));
            for (int k = n - 1; k >= 0; --k)
                body.append(char(quint64(i) >> (8 * k)));
            break;
        }
        case SQLITE_FLOAT: {
            quint64 bits;
            std::memcpy(&bits, &v.real, sizeof bits);
            appendVarint(types, 7);
            for (int k = 7; k >= 0; --k)
                body.append(char(bits >> (8 * k)));
            break;
        }
        case SQLITE_TEXT:
            appendVarint(types, quint64(v.bytes.size()) * 2 + 13);
            body.append(v.bytes);
            break;
        case SQLITE_BLOB:
            appendVarint(types, quint64(v.bytes.size()) * 2 + 12);
            body.append(v.bytes);
            break;
        default:
            appendVarint(types, 0);
        }
    }
    // The header size counts its own varint.
    qint64 headerSize = types.size() + 1;
    // The header size is repeated until it is stable, because its own varint may grow. With 200
    // type bytes, 201 needs a two-byte varint, which gives 202, and 202 then checks out.
    while (varintLength(quint64(headerSize)) + types.size() != headerSize)
        headerSize = varintLength(quint64(headerSize)) + types.size();
    QByteArray record;
    appendVarint(record, quint64(headerSize));
    record.append(types);
    record.append(body);
    return record;
}

} // namespace Repair
