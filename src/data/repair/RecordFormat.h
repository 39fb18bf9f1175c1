#pragma once

#include <QByteArray>
#include <QList>
#include <QVarLengthArray>
#include <sqlite3.h>

// SQLite's record format, read and written without SQLite: the varints, the serial types and
// the values they stand for. A repair reads rows from pages SQLite refuses to read, so it must
// decode them itself, and it decodes strictly: a run of damaged bytes has to fail here rather
// than come back as a row. Rows SQLite does read are encoded into the same format, so that one
// path writes every row of the rebuilt file.

namespace Repair {

// Reads the varint at p, never past end: its length (1..9), or 0 when it does not fit.
int getVarint(const uchar *p, const uchar *end, quint64 *value);
void appendVarint(QByteArray &out, quint64 v);
int varintLength(quint64 v);

// The body size of a serial type; -1 for the two reserved types.
qint64 serialSize(quint64 type);
// The integer types, the constants 0 and 1 included.
bool isIntegerType(quint64 t);
bool isTextType(quint64 t);
bool isBlobType(quint64 t);

// One value of a record: its serial type, and where its body lies in the record's bytes.
struct RecordField
{
    quint64 type;
    qint64 offset;
    qint64 size;
};
using RecordFields = QVarLengthArray<RecordField, 32>;

// Splits a record into its fields. Strict: the header and the bodies must account for exactly
// the record's bytes, which is what lets a random byte run fail instead of decoding as a row.
bool splitRecord(const QByteArray &record, RecordFields *fields);

// The value of an integer field (an integer serial type, 8 and 9 included) whose body is at p.
qint64 fieldInteger(const uchar *p, quint64 type);
// The value of a field of type 7 whose body is at p.
double fieldReal(const uchar *p);
// A text body in the file's encoding, as UTF-8.
QByteArray utf8Text(const uchar *p, qint64 size, int encoding);
// Whether the bytes are well-formed UTF-8: no overlong forms, surrogates or code points past
// U+10FFFF, nothing cut off.
bool validUtf8(const uchar *p, qint64 size);

// A value as SQLite hands it over, kept with its storage class.
struct Value
{
    int type = SQLITE_NULL;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes; // UTF-8 text or blob
};

Value columnValue(sqlite3_stmt *stmt, int column);

// Rows read through SQLite are kept in the same record format as the ones read from the pages,
// so that one path writes them all.
QByteArray encodeRecord(const QList<Value> &values);

} // namespace Repair
