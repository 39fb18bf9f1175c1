// The units of the table repair, each on the bytes it decodes or the cases it decides. One
// program for all of them, longer than most: they share the small SQLite files made here as
// fixtures, and a reader looks for a unit's cases under its heading below.
#include "data/repair/FileSwap.h"
#include "data/repair/PageImage.h"
#include "data/repair/RebuiltFile.h"
#include "data/repair/RecordFormat.h"
#include "data/repair/TableShape.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <limits>
#include <sqlite3.h>

// The parts of the table repair one at a time: what they decode from a damaged file's bytes and
// what they decide from it. The byte fixtures are either written here by hand, where the point is
// one exact byte, or made by SQLite itself, so that our reading is held against its writing.

using namespace Repair;

namespace {

// Turns a string of hex digits into the bytes they spell, so that a fixture can be read byte by
// byte: "8100" gives the two bytes 0x81 and 0x00.
QByteArray hex(const char *digits)
{
    return QByteArray::fromHex(digits);
}

// Views the array's bytes as unsigned, which is the form the repair's decoders take. The pointer
// is valid only while the array lives and is not modified, so callers take it again after they
// edit or truncate the bytes.
const uchar *bytesOf(const QByteArray &b)
{
    return reinterpret_cast<const uchar *>(b.constData());
}

// Writes v big-endian at offset `at`, most significant byte first, as the file format stores page
// numbers and counts. For example, v = 3 gives the bytes 00 00 00 03. The callers size the array
// beforehand so that `at + 4` falls inside it.
void putBe32(QByteArray &b, qint64 at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (24 - 8 * i));
}

// A Value as default-constructed, which these tests use to stand for SQL NULL, both in the
// expected rows and in the values bound by makeOneRowTable.
Value null()
{
    return Value();
}

// Sets only the type and the integer member and leaves the other members at their defaults, so
// describe and the binding in makeOneRowTable read only the member that matches the type.
Value integer(qint64 i)
{
    Value v;
    v.type = SQLITE_INTEGER;
    v.integer = i;
    return v;
}

Value real(double d)
{
    Value v;
    v.type = SQLITE_FLOAT;
    v.real = d;
    return v;
}

Value text(const QByteArray &utf8)
{
    Value v;
    v.type = SQLITE_TEXT;
    v.bytes = utf8;
    return v;
}

Value blob(const QByteArray &bytes)
{
    Value v;
    v.type = SQLITE_BLOB;
    v.bytes = bytes;
    return v;
}

// Gives a value as one line of text, so that QCOMPARE prints which value differs and not just that
// two values differ. Reals are printed with 17 significant digits, so that neighbouring doubles
// read differently: -0.1 prints as -0.10000000000000001. Any type other than the four named here,
// including that of a default Value, falls through to "null".
QString describe(const Value &v)
{
    switch (v.type) {
    case SQLITE_INTEGER:
        return QStringLiteral("integer %1").arg(v.integer);
    case SQLITE_FLOAT:
        return QStringLiteral("real %1").arg(v.real, 0, 'g', 17);
    case SQLITE_TEXT:
        return QStringLiteral("text '%1'").arg(QString::fromUtf8(v.bytes));
    case SQLITE_BLOB:
        return QStringLiteral("blob %1").arg(QString::fromLatin1(v.bytes.toHex()));
    }
    return QStringLiteral("null");
}

// The same description for a whole row, so that a failed comparison lists every value side by
// side.
QStringList describe(const QList<Value> &values)
{
    QStringList out;
    for (const Value &v : values)
        out << describe(v);
    return out;
}

// A record's values as the rebuilt file would receive them; empty when it does not split.
QList<Value> decode(const QByteArray &record, int encoding = SQLITE_UTF8)
{
    // Each field's offset is counted from the start of the record, so it is added to the record's
    // own base pointer below.
    RecordFields fields;
    QList<Value> values;
    if (!splitRecord(record, &fields))
        return values;
    for (const RecordField &f : fields) {
        const uchar *at = bytesOf(record) + f.offset;
        // The serial type picks the reading. Type 0 is NULL, the integer types (including the
        // constants 8 and 9) go to fieldInteger, 7 is a double, and the blob types are copied raw.
        // All remaining types are text, which is converted to UTF-8 from the file's encoding, so a
        // UTF-16 file gives the same text values.
        if (f.type == 0)
            values << null();
        else if (isIntegerType(f.type))
            values << integer(fieldInteger(at, f.type));
        else if (f.type == 7)
            values << real(fieldReal(at));
        else if (isBlobType(f.type))
            values << blob(QByteArray(reinterpret_cast<const char *>(at), f.size));
        else
            values << text(utf8Text(at, f.size, encoding));
    }
    return values;
}

QByteArray readBytes(const QString &path)
{
    // An empty array when the file cannot be opened, so a later comparison fails instead of the
    // test crashing.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // QVERIFY and QCOMPARE return from this helper, not from the test that called it. The failure
    // is still recorded, but the caller carries on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A database written by SQLite itself: the page size first, then the statements.
void makeDatabase(const QString &path, int pageSize, const QStringList &statements)
{
    QFile::remove(path);
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
             SQLITE_OK);
    const QStringList all
        = QStringList {QStringLiteral("PRAGMA page_size = %1").arg(pageSize)} + statements;
    for (const QString &sql : all) {
        char *error = nullptr;
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
        // The message is copied and freed before the check, because QVERIFY2 returns on failure
        // and would otherwise leak it. On success `error` stays null and the message is empty.
        const QString message = QString::fromUtf8(error);
        sqlite3_free(error);
        QVERIFY2(rc == SQLITE_OK, qPrintable(sql + QStringLiteral(": ") + message));
    }
    QCOMPARE(sqlite3_close(db), SQLITE_OK);
}

// One row, inserted with its values bound as they are, into a table of untyped columns.
void makeOneRowTable(const QString &path, const QList<Value> &values)
{
    QStringList columns;
    QStringList params;
    for (int i = 0; i < values.size(); ++i) {
        columns << QStringLiteral("c%1").arg(i);
        params << QStringLiteral("?%1").arg(i + 1);
    }
    makeDatabase(path, 512,
                 {QStringLiteral("CREATE TABLE t (%1)").arg(columns.join(QLatin1Char(',')))});
    sqlite3 *db = nullptr;
    QCOMPARE(
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql
        = QStringLiteral("INSERT INTO t VALUES (%1)").arg(params.join(QLatin1Char(','))).toUtf8();
    QCOMPARE(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), SQLITE_OK);
    for (int i = 0; i < values.size(); ++i) {
        const Value &v = values.at(i);
        // NULL values are left unbound, and SQLite binds an unbound parameter as NULL.
        // SQLITE_TRANSIENT makes SQLite copy the bytes before the statement runs.
        if (v.type == SQLITE_INTEGER)
            sqlite3_bind_int64(stmt, i + 1, v.integer);
        else if (v.type == SQLITE_FLOAT)
            sqlite3_bind_double(stmt, i + 1, v.real);
        else if (v.type == SQLITE_TEXT)
            sqlite3_bind_text(stmt, i + 1, v.bytes.constData(), int(v.bytes.size()),
                              SQLITE_TRANSIENT);
        else if (v.type == SQLITE_BLOB)
            sqlite3_bind_blob(stmt, i + 1, v.bytes.constData(), int(v.bytes.size()),
                              SQLITE_TRANSIENT);
    }
    // SQLITE_DONE means the insert ran. With no explicit transaction it is committed, so the row
    // is in the file once the handle closes.
    QCOMPARE(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
    QCOMPARE(sqlite3_close(db), SQLITE_OK);
}

// The first cell of table t's root page (a leaf: t holds one small row): where its payload
// starts on the page, and the payload's size.
struct FirstCell
{
    // The loaded leaf page. Its base pointer points into the image's bytes, so it must be taken
    // again after those bytes change.
    BTreePage page;
    // The offset within the page at which the payload begins, just past the cell's two varints.
    int payloadStart = 0;
    quint64 payloadSize = 0;
    // The cell's rowid. The tests expect 1, since t was empty before its single insert.
    qint64 rowid = 0;
};

bool firstCell(const FileImage &image, quint32 root, FirstCell *cell)
{
    // Only a table leaf holding at least one cell gives a first cell to read. A page of any other
    // type, or an empty leaf, gives false.
    if (!loadPage(image, root, &cell->page) || cell->page.type != kTableLeaf
        || cell->page.cellCount < 1)
        return false;
    const int offset = cell->page.cellOffset(0);
    const uchar *end = cell->page.base + cell->page.limit;
    quint64 rowid = 0;
    // A table-leaf cell starts with the payload size and then the rowid, both as varints. A cell
    // beginning 05 01 gives a payload of 5 bytes and rowid 1, with the payload starting two bytes
    // past the cell's offset. Each varint is bounded by the page's limit, and a result of 0 means
    // it did not fit, which makes the function return false.
    const int n1 = getVarint(cell->page.base + offset, end, &cell->payloadSize);
    const int n2 = getVarint(cell->page.base + offset + n1, end, &rowid);
    cell->payloadStart = offset + n1 + n2;
    cell->rowid = qint64(rowid);
    return n1 > 0 && n2 > 0;
}

// The file's 512-byte pages as they are; the reading of the header has tests of its own.
FileImage imageOf(const QString &path)
{
    // The fields are set directly rather than through prepareImage. The page size is taken as 512
    // with no reserved bytes (usable equals pageSize), as makeOneRowTable creates. The integer
    // division drops any partial last page.
    FileImage image;
    image.bytes = readBytes(path);
    image.pageSize = image.usable = 512;
    image.pageCount = quint32(image.bytes.size() / 512);
    return image;
}

} // namespace

// Every slot runs in declaration order on one object, so m_dir and the fixture files written into
// it are shared. Each test that builds a file writes it again from scratch before it reads it.
class TestRepairUnits : public QObject
{
    Q_OBJECT

private slots:
    // Every fixture path comes from m_dir, so a directory that could not be created would make
    // each later test fail for a reason unrelated to the repair.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // -----------------------------------------------------------------------------------------
    // Records

    void readsVarints_data()
    {
        // A varint carries 7 bits per byte, with the high bit marking that another byte follows,
        // and a ninth byte gives all of its 8 bits. For example, "8100" is (0x01 << 7) | 0x00 =
        // 128, and "ff7f" is (0x7f << 7) | 0x7f = 16383.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint64>("value");
        QTest::addColumn<int>("length"); // 0: does not fit

        QTest::newRow("one byte, zero") << hex("00") << quint64(0) << 1;
        QTest::newRow("one byte, largest") << hex("7f") << quint64(127) << 1;
        QTest::newRow("two bytes, smallest") << hex("8100") << quint64(128) << 2;
        QTest::newRow("two bytes, largest") << hex("ff7f") << quint64(16383) << 2;
        QTest::newRow("three bytes") << hex("818000") << quint64(16384) << 3;
        QTest::newRow("eight bytes, largest")
            << hex("ffffffffffffff7f") << quint64(0x00ffffffffffffffULL) << 8;
        // The first eight bytes each carry 7 zero bits, and the ninth adds all eight of its bits,
        // 0xff, giving 255.
        QTest::newRow("nine bytes: the last one counts all its eight bits")
            << hex("8080808080808080ff") << quint64(255) << 9;
        QTest::newRow("nine bytes, all ones (-1)") << hex("ffffffffffffffffff") << ~quint64(0) << 9;
        // The three rows that do not fit: no bytes at all, a continuation bit with nothing after
        // it, and eight continuation bytes where the ninth is missing.
        QTest::newRow("nothing") << QByteArray() << quint64(0) << 0;
        QTest::newRow("cut after a continuation byte") << hex("81") << quint64(0) << 0;
        QTest::newRow("nine-byte varint cut at eight")
            << hex("ffffffffffffffff") << quint64(0) << 0;
    }
    void readsVarints()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(quint64, value);
        QFETCH(int, length);
        // Bytes past the end that would complete a cut varint: it must not read them.
        const QByteArray buffer = bytes + QByteArray(9, '\0');
        // The preset value is compared only when the varint fits, so the test does not require a
        // failed read to leave it alone.
        quint64 read = 0xdeadbeef;
        QCOMPARE(getVarint(bytesOf(buffer), bytesOf(buffer) + bytes.size(), &read), length);
        if (length > 0)
            QCOMPARE(read, value);
    }

    void writesVarints_data()
    {
        QTest::addColumn<quint64>("value");
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("0") << quint64(0) << hex("00");
        QTest::newRow("127") << quint64(127) << hex("7f");
        QTest::newRow("128") << quint64(128) << hex("8100");
        QTest::newRow("16383") << quint64(16383) << hex("ff7f");
        QTest::newRow("16384") << quint64(16384) << hex("818000");
        QTest::newRow("2^56 - 1, the largest in eight bytes")
            << quint64(0x00ffffffffffffffULL) << hex("ffffffffffffff7f");
        // Eight bytes hold only 56 bits, so 2^56 needs nine. The last byte holds the low 8 bits,
        // 0x00. The first eight bytes hold 2^56 >> 8 = 2^48 in 7-bit groups, and bit 48 is the top
        // bit of the second group, giving 0x40 plus the continuation bit, 0xc0. Every other group
        // is zero, written as 0x80.
        QTest::newRow("2^56, the smallest in nine")
            << (quint64(1) << 56) << hex("80c080808080808000");
        QTest::newRow("all ones") << ~quint64(0) << hex("ffffffffffffffffff");
    }
    void writesVarints()
    {
        QFETCH(quint64, value);
        QFETCH(QByteArray, bytes);
        QByteArray written;
        appendVarint(written, value);
        QCOMPARE(written.toHex(), bytes.toHex());
        QCOMPARE(varintLength(value), int(bytes.size()));
        quint64 read = 0;
        QCOMPARE(getVarint(bytesOf(written), bytesOf(written) + written.size(), &read),
                 int(bytes.size()));
        QCOMPARE(read, value);
    }

    void decodesSerialTypes_data()
    {
        QTest::addColumn<quint64>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("size"); // -1: reserved
        QTest::addColumn<QString>("value");

        QTest::newRow("NULL") << quint64(0) << QByteArray() << qint64(0) << "null";
        QTest::newRow("8-bit, negative") << quint64(1) << hex("ff") << qint64(1) << "integer -1";
        QTest::newRow("16-bit, smallest")
            << quint64(2) << hex("8000") << qint64(2) << "integer -32768";
        QTest::newRow("24-bit, largest")
            << quint64(3) << hex("7fffff") << qint64(3) << "integer 8388607";
        QTest::newRow("32-bit, smallest")
            << quint64(4) << hex("80000000") << qint64(4) << "integer -2147483648";
        // The six bytes 00 01 00 00 00 00 are 2^32 = 4294967296, read as a signed 48-bit number
        // whose top bit is clear.
        QTest::newRow("48-bit, positive")
            << quint64(5) << hex("000100000000") << qint64(6) << "integer 4294967296";
        QTest::newRow("48-bit, smallest")
            << quint64(5) << hex("800000000000") << qint64(6) << "integer -140737488355328";
        QTest::newRow("64-bit, largest")
            << quint64(6) << hex("7fffffffffffffff") << qint64(8) << "integer 9223372036854775807";
        QTest::newRow("64-bit, smallest")
            << quint64(6) << hex("8000000000000000") << qint64(8) << "integer -9223372036854775808";
        QTest::newRow("float") << quint64(7) << hex("3ff8000000000000") << qint64(8) << "real 1.5";
        QTest::newRow("float, negative")
            << quint64(7) << hex("bfb999999999999a") << qint64(8) << "real -0.10000000000000001";
        // Types 8 and 9 stand for the integers 0 and 1 and have no body, so their body here is
        // empty.
        QTest::newRow("the constant 0") << quint64(8) << QByteArray() << qint64(0) << "integer 0";
        QTest::newRow("the constant 1") << quint64(9) << QByteArray() << qint64(0) << "integer 1";
        QTest::newRow("reserved 10") << quint64(10) << QByteArray() << qint64(-1) << QString();
        QTest::newRow("reserved 11") << quint64(11) << QByteArray() << qint64(-1) << QString();
        QTest::newRow("empty blob") << quint64(12) << QByteArray() << qint64(0) << "blob ";
        QTest::newRow("empty text") << quint64(13) << QByteArray() << qint64(0) << "text ''";
        QTest::newRow("blob of 2") << quint64(16) << hex("00ff") << qint64(2) << "blob 00ff";
        QTest::newRow("text of 6")
            << quint64(25) << QByteArray("città") << qint64(6) << "text 'città'";
    }
    void decodesSerialTypes()
    {
        QFETCH(quint64, type);
        QFETCH(QByteArray, body);
        QFETCH(qint64, size);
        QFETCH(QString, value);
        QCOMPARE(serialSize(type), size);
        // A reserved type has no body to decode, so only its size is checked.
        if (size < 0)
            return;
        // The one-field record holding the body: the header size, the type, the body.
        QByteArray types;
        appendVarint(types, type);
        // The header-size varint counts itself as well as the type varints. With one-byte types,
        // the header is 2 bytes: for type 25, the record is 02 19 followed by the six text bytes.
        // The "+ 1" assumes the size fits in one byte, which holds for these short headers.
        QByteArray record;
        appendVarint(record, quint64(types.size() + 1));
        record += types + body;
        const QList<Value> values = decode(record);
        QCOMPARE(values.size(), 1);
        QCOMPARE(describe(values.first()), value);
    }

    void splitsRecords_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QStringList>("fields"); // type@offset+size; none: refused

        // Header size 04, then the types 00, 01 and 13 (0x13 = 19, text of 3 bytes). The body
        // starts at 4: the NULL takes nothing at 4, the integer takes 2a at 4, and "abc" takes
        // bytes 5 to 7.
        QTest::newRow("NULL, an integer, a text")
            << hex("040001132a616263") << QStringList {"0@4+0", "1@4+1", "19@5+3"};
        QTest::newRow("the constants take no body")
            << hex("030809") << QStringList {"8@3+0", "9@3+0"};
        // 8104 is (0x01 << 7) | 0x04 = 132 bytes of header: the 2-byte size and then 130 NULL
        // types. Every field sits at offset 132 with no body.
        QTest::newRow("a header over 127 bytes counts its two-byte size")
            << hex("8104") + QByteArray(130, '\0') << QStringList(130, QStringLiteral("0@132+0"));
        // Each refusal breaks one rule. In 02 01 2a 2b, the body has a byte left over. In 02 02
        // 2a, a 16-bit integer has only one byte. In 09 01 2a, the header claims 9 bytes of a
        // 3-byte record. In 00 01 2a, the header is smaller than its own size byte.
        QTest::newRow("body longer than the types say") << hex("02012a2b") << QStringList();
        QTest::newRow("body shorter than the types say") << hex("02022a") << QStringList();
        QTest::newRow("header past the end of the record") << hex("09012a") << QStringList();
        QTest::newRow("header smaller than its own size") << hex("00012a") << QStringList();
        QTest::newRow("a reserved type") << hex("020a") << QStringList();
        // The header is 2 bytes, so it ends after 81, and that type's varint continues into the
        // body.
        QTest::newRow("a type cut off by the end of the header") << hex("028100") << QStringList();
        // A header that lists no types gives zero fields, and the record is refused like any
        // broken one.
        QTest::newRow("no value at all") << hex("01") << QStringList();
        QTest::newRow("no byte at all") << QByteArray() << QStringList();
    }
    void splitsRecords()
    {
        QFETCH(QByteArray, record);
        QFETCH(QStringList, fields);
        RecordFields split;
        // The return value is compared with whether fields are expected, so a record that splits
        // into zero fields cannot be expected as accepted.
        QCOMPARE(splitRecord(record, &split), !fields.isEmpty());
        if (fields.isEmpty())
            return;
        QStringList found;
        for (const RecordField &f : split)
            found << QStringLiteral("%1@%2+%3").arg(f.type).arg(f.offset).arg(f.size);
        QCOMPARE(found, fields);
    }

    void validatesUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");

        QTest::newRow("ASCII") << QByteArray("Ufficio Tecnico") << true;
        QTest::newRow("two, three and four bytes")
            << QByteArray("città € ") + hex("f09f9880") << true;
        QTest::newRow("the largest code point") << hex("f48fbfbf") << true;
        QTest::newRow("overlong two bytes") << hex("c080") << false;
        QTest::newRow("overlong three bytes") << hex("e08080") << false;
        QTest::newRow("the first surrogate") << hex("eda080") << false;
        QTest::newRow("the last surrogate") << hex("edbfbf") << false;
        QTest::newRow("past U+10FFFF") << hex("f4908080") << false;
        QTest::newRow("cut at the end") << QByteArray("citt") + hex("c3") << false;
        QTest::newRow("a continuation byte alone") << hex("6180") << false;
        QTest::newRow("a five-byte lead") << hex("f888808080") << false;
    }
    void validatesUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QCOMPARE(validUtf8(bytesOf(bytes), bytes.size()), valid);
    }

    void readsUtf16Text()
    {
        // fromRawData is given the length because the literals hold NUL bytes, at which a plain C
        // string would stop. Each string is five UTF-16 units: little-endian puts the low byte
        // first, big-endian puts it last, and 0xe0 is à.
        const QByteArray le = QByteArray::fromRawData("c\0i\0t\0t\0\xe0\0", 10);
        const QByteArray be = QByteArray::fromRawData("\0c\0i\0t\0t\0\xe0", 10);
        QCOMPARE(utf8Text(bytesOf(le), le.size(), SQLITE_UTF16LE), QByteArray("città"));
        QCOMPARE(utf8Text(bytesOf(be), be.size(), SQLITE_UTF16BE), QByteArray("città"));
    }

    // Our records against SQLite's own: the bytes we would write for the values are the bytes
    // SQLite wrote, and our reading of the page gives the values back.
    void readsTheRecordsSQLiteWrites_data()
    {
        QTest::addColumn<QList<Value>>("values");

        // The integers sit at the edges of SQLite's widths: 0 and 1 become types 8 and 9, 127 and
        // 128 fall either side of one byte, -32769 needs 24 bits, 8388608 needs 32, 2147483648
        // needs 48, and -140737488355329 needs 64.
        QTest::newRow("integers of every width")
            << QList<Value> {integer(0),
                             integer(1),
                             integer(-1),
                             integer(127),
                             integer(128),
                             integer(-32769),
                             integer(8388608),
                             integer(2147483648LL),
                             integer(-140737488355329LL),
                             integer(std::numeric_limits<qint64>::max()),
                             integer(std::numeric_limits<qint64>::min())};
        QTest::newRow("real, text, blob, NULL") << QList<Value> {
            real(1.5), real(-0.1), text("Biblioteca «Città»"), blob(hex("00ff10")), null(),
            text(""),  blob("")};
        // At 512-byte pages, 3000 bytes of text cannot stay on the leaf, so the record continues
        // over a chain of overflow pages.
        QTest::newRow("a text over an overflow chain")
            << QList<Value> {integer(7), text(QByteArray(3000, 'x')), integer(8)};
        QTest::newRow("a header over 127 bytes") << QList<Value>(130, integer(5));
    }
    void readsTheRecordsSQLiteWrites()
    {
        QFETCH(QList<Value>, values);
        const QString path = m_dir.filePath(QStringLiteral("record.db"));
        makeOneRowTable(path, values);
        const FileImage image = imageOf(path);
        FirstCell cell;
        // t's root is page 2, and its single row is the first cell on that leaf.
        QVERIFY(firstCell(image, 2, &cell));
        QCOMPARE(cell.rowid, qint64(1));
        // A page budget well above the chain's length. `used` collects the overflow pages the
        // reading visits.
        qint64 budget = 100;
        QSet<quint32> used;
        QByteArray record;
        QVERIFY(readPayload(image, cell.page, cell.payloadStart, cell.payloadSize, false, &budget,
                            &used, &record));
        // Two checks: our encoder must give, byte for byte, the record SQLite wrote, and our
        // decoder must give the bound values back from that record.
        QCOMPARE(record.toHex(), encodeRecord(values).toHex());
        QCOMPARE(describe(decode(record)), describe(values));
    }

    // -----------------------------------------------------------------------------------------
    // Pages

    void readsPageHeaders_data()
    {
        // Each row places a header on page `no` of a three-page image that is otherwise all zeros,
        // then checks whether it loads and what it reports.
        QTest::addColumn<quint32>("no");
        QTest::addColumn<QByteArray>("header"); // written at the page's header offset
        QTest::addColumn<int>("fileSize");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("cells");
        QTest::addColumn<quint32>("rightChild");
        QTest::addColumn<int>("firstCell"); // -1: its pointer leads outside the cell area

        // Table leaf 0d: no freeblock, 2 cells, content starting at 0x01f0, no fragmented bytes,
        // and pointers 01f0 and 01f8. Interior pages, 05 and 02, have 12-byte headers, whose last
        // four bytes give the right child.
        const int whole = 3 * 512;
        // type, first freeblock, cells, content start, fragmented bytes[, right child], pointers
        QTest::newRow("table leaf") << quint32(2)
                                    << hex("0d0000000201f000"
                                           "01f001f8")
                                    << whole << true << 2 << quint32(0) << 0x1f0;
        QTest::newRow("table interior") << quint32(2)
                                        << hex("050000000101fc0000000003"
                                               "01fc")
                                        << whole << true << 1 << quint32(3) << 0x1fc;
        QTest::newRow("index leaf") << quint32(3)
                                    << hex("0a0000000101f000"
                                           "01f0")
                                    << whole << true << 1 << quint32(0) << 0x1f0;
        QTest::newRow("index interior") << quint32(2)
                                        << hex("020000000101f00000000009"
                                               "01f0")
                                        << whole << true << 1 << quint32(9) << 0x1f0;
        // On page 1 the b-tree header comes after the file header, at kHeaderSize, which is where
        // readsPageHeaders writes it.
        QTest::newRow("page 1, after the file header") << quint32(1)
                                                       << hex("0d0000000101f000"
                                                              "01f0")
                                                       << whole << true << 1 << quint32(0) << 0x1f0;
        // The page still loads, but cellOffset(0) gives -1 for a pointer that leads outside the
        // cell area. The pointer 0004 leads into the header, and 0200 = 512 leads to the page's
        // end.
        QTest::newRow("a cell pointer into the header") << quint32(2)
                                                        << hex("0d0000000101f000"
                                                               "0004")
                                                        << whole << true << 1 << quint32(0) << -1;
        QTest::newRow("a cell pointer past the page") << quint32(2)
                                                      << hex("0d0000000101f000"
                                                             "0200")
                                                      << whole << true << 1 << quint32(0) << -1;
        QTest::newRow("not a b-tree page")
            << quint32(2) << hex("0000000001000000") << whole << false << 0 << quint32(0) << 0;
        // 0x0100 = 256 cells would need 512 bytes of pointers after the 8-byte header, more than a
        // 512-byte page holds.
        QTest::newRow("more cell pointers than the page holds")
            << quint32(2) << hex("0d00000100000000") << whole << false << 0 << quint32(0) << 0;
        // The file is two pages plus 5 bytes. The page count rounds up to 3, so page 3 exists but
        // holds only 5 bytes, fewer than a leaf's 8-byte header.
        QTest::newRow("a truncated last page shorter than a header")
            << quint32(3) << hex("0d00000000") << 2 * 512 + 5 << false << 0 << quint32(0) << 0;
        // Pages are numbered from 1 to pageCount, so page 0 and page 4 of a three-page image are
        // refused. No header is written for either.
        QTest::newRow("page 0") << quint32(0) << QByteArray() << whole << false << 0 << quint32(0)
                                << 0;
        QTest::newRow("past the last page")
            << quint32(4) << QByteArray() << whole << false << 0 << quint32(0) << 0;
    }
    void readsPageHeaders()
    {
        QFETCH(quint32, no);
        QFETCH(QByteArray, header);
        QFETCH(int, fileSize);
        QFETCH(bool, ok);
        QFETCH(int, cells);
        QFETCH(quint32, rightChild);
        QFETCH(int, firstCell);
        FileImage image;
        image.pageSize = image.usable = 512;
        image.bytes = QByteArray(3 * 512, '\0');
        // The header is written at the page's start, except on page 1, where it follows the file
        // header. Pages outside 1 to 3 get nothing.
        if (no >= 1 && no <= 3)
            image.bytes.replace((no - 1) * 512 + (no == 1 ? kHeaderSize : 0), header.size(),
                                header);
        image.bytes.truncate(fileSize);
        // The page count rounds up so that a partial last page is still counted, which leaves it
        // to loadPage to refuse a page too short for its header.
        image.pageCount = quint32((fileSize + 511) / 512);

        BTreePage page;
        QCOMPARE(loadPage(image, no, &page), ok);
        if (!ok)
            return;
        QCOMPARE(page.type, uchar(header.at(0)));
        QCOMPARE(page.cellCount, cells);
        QCOMPARE(page.rightChild, rightChild);
        QCOMPARE(page.cellOffset(0), firstCell);
    }

    // An overflow chain as SQLite writes it, read whole; damaged, it must fail instead of giving
    // a payload of some other page's bytes or going round for ever.
    void followsOverflowChains_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("ok");

        QTest::newRow("intact") << "" << true;
        QTest::newRow("a page points back into the chain") << "back" << false;
        QTest::newRow("a page points to itself") << "self" << false;
        QTest::newRow("a page points past the end of the file") << "past end" << false;
        QTest::newRow("a page points to page 1") << "page 1" << false;
        QTest::newRow("the chain ends before the payload does") << "early end" << false;
        QTest::newRow("the file ends inside the last page") << "truncated" << false;
        QTest::newRow("a budget of exactly the chain's pages") << "budget exact" << true;
        QTest::newRow("a budget one page short") << "budget short" << false;
    }
    void followsOverflowChains()
    {
        QFETCH(QString, damage);
        QFETCH(bool, ok);
        // 3000 bytes of text at 512-byte pages, where each overflow page keeps 4 bytes for its
        // next pointer, spans several overflow pages. The check below requires at least five.
        const QByteArray note(3000, 'n');
        const QString path = m_dir.filePath(QStringLiteral("overflow.db"));
        makeOneRowTable(path, {text(note)});
        FileImage image = imageOf(path);

        // The chain, in its order, from a first reading of the intact file.
        FirstCell cell;
        QVERIFY(firstCell(image, 2, &cell));
        qint64 budget = 100;
        QSet<quint32> chainPages;
        QByteArray record;
        QVERIFY(readPayload(image, cell.page, cell.payloadStart, cell.payloadSize, false, &budget,
                            &chainPages, &record));
        // The first four bytes of an overflow page give, big-endian, the next page of the chain,
        // with 0 at its end.
        auto next = [&](quint32 no) { return be32(bytesOf(image.bytes) + (no - 1) * 512); };
        QList<quint32> chain;
        // A QSet has no order, so the chain's order is rebuilt. The first page is the only one
        // that no other chain page points to, and each next page is then read from the page before
        // it.
        for (quint32 no : std::as_const(chainPages)) {
            bool pointedTo = false;
            for (quint32 other : std::as_const(chainPages))
                pointedTo = pointedTo || next(other) == no;
            if (!pointedTo)
                chain = {no};
        }
        while (chain.size() < chainPages.size())
            chain << next(chain.last());
        QVERIFY2(chain.size() >= 5, "the fixture wants a long chain");
        // The chain must end with 0, and on its last page, which is also the file's last page. The
        // truncated case relies on this: cutting the file 100 bytes into that page cuts only the
        // chain's tail.
        QCOMPARE(next(chain.last()), quint32(0));
        QCOMPARE(chain.last(), image.pageCount);

        auto setNext = [&](quint32 no, quint32 to) { putBe32(image.bytes, (no - 1) * 512, to); };
        // The budget is refilled because the first reading spent part of it. It counts the
        // overflow pages read, so one page per chain page is exactly enough, and one less is too
        // few.
        budget = 100;
        // "back" makes the third page point to the first, and "self" makes the second page point
        // to itself: both are loops that the reader has to detect rather than follow. The other
        // damages point past the file, point to page 1, or end the chain with 0 while payload is
        // still due.
        if (damage == QLatin1String("back"))
            setNext(chain.at(2), chain.at(0));
        else if (damage == QLatin1String("self"))
            setNext(chain.at(1), chain.at(1));
        else if (damage == QLatin1String("past end"))
            setNext(chain.at(1), image.pageCount + 1);
        else if (damage == QLatin1String("page 1"))
            setNext(chain.at(1), 1);
        else if (damage == QLatin1String("early end"))
            setNext(chain.at(1), 0);
        else if (damage == QLatin1String("truncated"))
            image.bytes.truncate(qint64(chain.last() - 1) * 512 + 100);
        else if (damage == QLatin1String("budget exact"))
            budget = chain.size();
        else if (damage == QLatin1String("budget short"))
            budget = chain.size() - 1;
        // The cell is found again because page.base points into image.bytes, and the edits or the
        // truncation above may have moved those bytes.
        QVERIFY(firstCell(image, 2, &cell));

        // A fresh set, since the reader must leave it empty when the chain is refused.
        QSet<quint32> used;
        QCOMPARE(readPayload(image, cell.page, cell.payloadStart, cell.payloadSize, false, &budget,
                             &used, &record),
                 ok);
        if (ok) {
            QCOMPARE(decode(record).value(0).bytes, note);
            // An intact chain claims exactly the pages of the first reading, no more and no fewer.
            QCOMPARE(used, chainPages);
        } else {
            QVERIFY(used.isEmpty()); // a broken chain claims no page
        }
    }

    void readsTheFreelist_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<quint32>("count"); // as the header gives it
        // Trunk pages, first to last: each with its leaves; the last points to `lastNext`.
        QTest::addColumn<QList<QList<quint32>>>("trunks");
        QTest::addColumn<quint32>("lastNext");
        QTest::addColumn<QList<quint32>>("used");
        QTest::addColumn<QList<quint32>>("free");

        using L = QList<quint32>;
        using T = QList<L>;
        // Trunk 3 with leaves 5 and 6 makes three pages, matching the count of 3. In the next row,
        // two trunks with three leaves make five pages.
        QTest::newRow("one trunk")
            << true << quint32(3) << T {{3, 5, 6}} << quint32(0) << L {} << L {3, 5, 6};
        QTest::newRow("two trunks") << true << quint32(5) << T {{3, 5, 6}, {7, 8}} << quint32(0)
                                    << L {} << L {3, 5, 6, 7, 8};
        QTest::newRow("a count that does not add up")
            << true << quint32(4) << T {{3, 5, 6}} << quint32(0) << L {} << L {};
        // A header that is not the file's own gives no freelist to believe, so nothing is taken as
        // free, even though the pages on disk describe a valid list.
        QTest::newRow("a header made anew: the freelist is unknown")
            << false << quint32(3) << T {{3, 5, 6}} << quint32(0) << L {} << L {};
        QTest::newRow("a leaf some tree uses")
            << true << quint32(3) << T {{3, 5, 6}} << quint32(0) << L {5} << L {};
        QTest::newRow("a trunk some tree uses")
            << true << quint32(3) << T {{3, 5, 6}} << quint32(0) << L {3} << L {};
        QTest::newRow("a trunk pointing back to itself")
            << true << quint32(3) << T {{3, 5, 6}} << quint32(3) << L {} << L {};
        QTest::newRow("a leaf listed twice")
            << true << quint32(3) << T {{3, 5, 5}} << quint32(0) << L {} << L {};
        QTest::newRow("a leaf numbered 1")
            << true << quint32(2) << T {{3, 1}} << quint32(0) << L {} << L {};
        // A 512-byte trunk has room for (512 - 8) / 4 = 126 leaves, and this list names 127,
        // numbered 100 to 226. The writing loop below stops when the page is full, so the trunk's
        // count says 127 while only 126 leaves are on it.
        L tooMany {3};
        for (quint32 leaf = 100; leaf < 100 + 512 / 4 - 1; ++leaf)
            tooMany << leaf;
        QTest::newRow("more leaves than a trunk holds")
            << true << quint32(tooMany.size()) << T {tooMany} << quint32(0) << L {} << L {};
        // The last trunk points to page 40 in an 8-page file, and the count is larger than what
        // was read. The pages read before the end are kept.
        QTest::newRow("cut off by the end of a truncated file")
            << true << quint32(9) << T {{3, 5, 6}} << quint32(40) << L {} << L {3, 5, 6};
    }
    void readsTheFreelist()
    {
        QFETCH(bool, trusted);
        QFETCH(quint32, count);
        QFETCH(QList<QList<quint32>>, trunks);
        QFETCH(quint32, lastNext);
        QFETCH(QList<quint32>, used);
        QFETCH(QList<quint32>, free);
        FileImage image;
        image.pageSize = image.usable = 512;
        image.pageCount = 8;
        // Eight zeroed pages. Each trunk's next pointer goes at offset 0, its leaf count at 4, and
        // its leaves from 8, all big-endian.
        image.bytes = QByteArray(8 * 512, '\0');
        image.headerTrusted = trusted;
        image.freelistTrunk = trunks.first().first();
        image.freelistCount = count;
        for (int t = 0; t < trunks.size(); ++t) {
            const QList<quint32> &trunk = trunks.at(t);
            const qint64 at = qint64(trunk.first() - 1) * 512;
            // Each trunk points to the next trunk's page, and the last trunk points to lastNext.
            putBe32(image.bytes, at, t + 1 < trunks.size() ? trunks.at(t + 1).first() : lastNext);
            putBe32(image.bytes, at + 4, quint32(trunk.size() - 1));
            for (int i = 1; i < trunk.size() && 8 + 4 * i <= 512; ++i)
                putBe32(image.bytes, at + 4 + 4 * i, trunk.at(i));
        }
        // The pages that some tree uses are passed in so that a freelist claiming one of them can
        // be refused. The result is sorted because a QSet has no order.
        const QSet<quint32> found = freelistPages(image, QSet<quint32>(used.begin(), used.end()));
        QList<quint32> sorted(found.begin(), found.end());
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted, free);
    }

    // A file whose first sector is gone is read with the page size its pages show, under a
    // header made anew; a header that is the file's own is kept, journal mode aside.
    void preparesTheImage_data()
    {
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<bool>("destroyHeader");
        QTest::addColumn<bool>("wal");

        // Page sizes from the smallest SQLite allows up to 8192. At each size, the page size must
        // be found again after the header is wiped.
        for (int size : {512, 1024, 4096, 8192}) {
            QTest::addRow("%d, header intact", size) << size << false << false;
            QTest::addRow("%d, header destroyed", size) << size << true << false;
        }
        QTest::newRow("header of a WAL file") << 4096 << false << true;
    }
    void preparesTheImage()
    {
        QFETCH(int, pageSize);
        QFETCH(bool, destroyHeader);
        QFETCH(bool, wal);
        const QString path = m_dir.filePath(QStringLiteral("image.db"));
        QStringList statements {
            QStringLiteral("CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT)"),
            QStringLiteral("CREATE INDEX tb ON t (b)"),
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                           "i < 400) INSERT INTO t SELECT i, printf('%050d', i) FROM n"),
            QStringLiteral("PRAGMA user_version = 7"), QStringLiteral("PRAGMA application_id = 9")};
        if (wal)
            statements.prepend(QStringLiteral("PRAGMA journal_mode = WAL"));
        makeDatabase(path, pageSize, statements);

        FileImage image;
        image.bytes = readBytes(path);
        const qint64 size = image.bytes.size();
        // Byte 18 of the file header is the file-format write version, which is 2 in WAL mode and
        // 1 otherwise. Once prepared, the image must say 1 in every case, as checked below.
        QCOMPARE(image.bytes.at(18) == 2, wal);
        if (destroyHeader)
            std::memset(image.bytes.data(), 0, kHeaderSize);
        prepareImage(image);

        QCOMPARE(image.headerTrusted, !destroyHeader);
        QCOMPARE(image.pageSize, pageSize);
        // The page count comes from the file's size rather than from the header, so it must be
        // right even when the header is wiped.
        QCOMPARE(qint64(image.pageCount), size / pageSize);
        QCOMPARE(image.userVersion, destroyHeader ? 0u : 7u);
        QCOMPARE(image.applicationId, destroyHeader ? 0u : 9u);
        QCOMPARE(image.bytes.at(18), char(1));

        // SQLite reads every row of the prepared copy.
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // The buffer is lent to SQLite read-only and without SQLITE_DESERIALIZE_FREEONCLOSE, so
        // SQLite does not free it. image.bytes must therefore outlive the handle, which it does
        // until the test ends.
        QCOMPARE(sqlite3_deserialize(db, "main", reinterpret_cast<uchar *>(image.bytes.data()),
                                     size, size, SQLITE_DESERIALIZE_READONLY),
                 SQLITE_OK);
        sqlite3_stmt *stmt = nullptr;
        QCOMPARE(
            sqlite3_prepare_v2(db, "SELECT count(*), count(DISTINCT b) FROM t", -1, &stmt, nullptr),
            SQLITE_OK);
        QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
        // Every one of the 400 rows must be readable, with 400 distinct texts. quickCheck then
        // checks the structure of the prepared copy.
        QCOMPARE(sqlite3_column_int(stmt, 0), 400);
        QCOMPARE(sqlite3_column_int(stmt, 1), 400);
        sqlite3_finalize(stmt);
        QString problems;
        QCOMPARE(quickCheck(db, &problems), SQLITE_OK);
        sqlite3_close(db);
    }

    // A small file whose pages are mostly one long note's overflow chain: at its true page size
    // few of its pages look like b-tree pages, while at 16 KiB only page 1 is sampled, and does.
    // The vote must not overrule the file's own intact header, or the repair reads the pages at
    // the wrong size and finds none of the rows.
    void trustsAnIntactHeaderAmongOverflowPages()
    {
        const QString path = m_dir.filePath(QStringLiteral("note.db"));
        // The 20000-digit text fills several overflow pages at 4096 bytes, which gives the file
        // the shape that the comment above describes.
        makeDatabase(path, 4096,
                     {QStringLiteral("CREATE TABLE T (Id INTEGER PRIMARY KEY AUTOINCREMENT, Nota)"),
                      QStringLiteral("INSERT INTO T (Nota) VALUES (printf('%020000d', 1))"),
                      QStringLiteral("INSERT INTO T (Nota) VALUES ('breve')")});
        FileImage image;
        image.bytes = readBytes(path);
        prepareImage(image);
        QVERIFY(image.headerTrusted);
        QCOMPARE(image.pageSize, 4096);
    }

    // -----------------------------------------------------------------------------------------
    // The table's shape

    void readsAffinities_data()
    {
        QTest::addColumn<QString>("declared");
        QTest::addColumn<int>("affinity");

        // These locals hide the helpers named integer(), text(), blob() and real() inside this
        // function only.
        const int integer = int(Affinity::Integer);
        const int text = int(Affinity::Text);
        const int blob = int(Affinity::Blob);
        const int real = int(Affinity::Real);
        const int numeric = int(Affinity::Numeric);
        QTest::newRow("INTEGER") << "INTEGER" << integer;
        QTest::newRow("bigint") << "bigint" << integer;
        QTest::newRow("INT wins over CHAR") << "CHARINT" << integer;
        QTest::newRow("FLOATING POINT holds INT") << "FLOATING POINT" << integer;
        QTest::newRow("VARCHAR(30)") << "VARCHAR(30)" << text;
        QTest::newRow("CLOB") << "CLOB" << text;
        QTest::newRow("TEXT") << "TEXT" << text;
        QTest::newRow("no type") << "" << blob;
        QTest::newRow("BLOB") << "BLOB" << blob;
        QTest::newRow("REAL") << "REAL" << real;
        QTest::newRow("DOUBLE PRECISION") << "DOUBLE PRECISION" << real;
        QTest::newRow("DATE") << "DATE" << numeric;
        QTest::newRow("DECIMAL(10,2)") << "DECIMAL(10,2)" << numeric;
    }
    void readsAffinities()
    {
        QFETCH(QString, declared);
        QFETCH(int, affinity);
        QCOMPARE(int(affinityOf(declared)), affinity);
    }

    void readsTheTableShape_data()
    {
        // Columns read "name declared-type", so a column with no type gives a trailing space, as
        // in "x ". A key of -1 means no column is the rowid. Defaults are given as describe prints
        // them.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("columns"); // name declared-type
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("autoIncrement");
        QTest::addColumn<QStringList>("defaults");

        QTest::newRow("a key with its sequence")
            << "CREATE TABLE T (\"Id\" INTEGER PRIMARY KEY AUTOINCREMENT, Nome TEXT, Importo REAL)"
            << true << QStringList {"Id INTEGER", "Nome TEXT", "Importo REAL"} << 0 << true
            << QStringList {"null", "null", "null"};
        // Only the type INTEGER makes a primary key the rowid. The declared type is shown in upper
        // case, whatever case the statement used. An INT key, and a key of two columns, give -1.
        QTest::newRow("a key of INTEGER without a sequence")
            << "CREATE TABLE T (Nome TEXT, Id integer PRIMARY KEY)" << true
            << QStringList {"Nome TEXT", "Id INTEGER"} << 1 << false
            << QStringList {"null", "null"};
        QTest::newRow("an INT key is no rowid")
            << "CREATE TABLE T (Id INT PRIMARY KEY, x)" << true << QStringList {"Id INT", "x "}
            << -1 << false << QStringList {"null", "null"};
        QTest::newRow("a key of two columns")
            << "CREATE TABLE T (a INTEGER, b INTEGER, PRIMARY KEY (a, b))" << true
            << QStringList {"a INTEGER", "b INTEGER"} << -1 << false
            << QStringList {"null", "null"};
        // Defaults are the values SQLite evaluates: the expression (1 + 0.5) gives the real 1.5,
        // and X'00ff' gives a two-byte blob.
        QTest::newRow("defaults, as SQLite evaluates them")
            << "CREATE TABLE T (a INTEGER, b TEXT DEFAULT 'x', c REAL DEFAULT (1 + 0.5), "
               "d DEFAULT X'00ff')"
            << true << QStringList {"a INTEGER", "b TEXT", "c REAL", "d "} << -1 << false
            << QStringList {"null", "text 'x'", "real 1.5", "blob 00ff"};
        // Anything but a single complete CREATE TABLE statement is refused: another kind of
        // statement, a second statement after it, or a statement cut off in the middle.
        QTest::newRow("not a CREATE TABLE")
            << "DROP TABLE T" << false << QStringList() << -1 << false << QStringList();
        QTest::newRow("a second statement after it")
            << "CREATE TABLE T (a); CREATE TABLE U (b)" << false << QStringList() << -1 << false
            << QStringList();
        QTest::newRow("a CREATE TABLE cut short") << "CREATE TABLE T (a INTEGER, b TE" << false
                                                  << QStringList() << -1 << false << QStringList();
    }
    void readsTheTableShape()
    {
        QFETCH(QString, sql);
        QFETCH(bool, ok);
        QFETCH(QStringList, columns);
        QFETCH(int, key);
        QFETCH(bool, autoIncrement);
        QFETCH(QStringList, defaults);
        TableShape shape;
        QCOMPARE(shapeFromSql(sql, QStringLiteral("T"), &shape), ok);
        if (!ok)
            return;
        QStringList found;
        QList<Value> foundDefaults;
        for (const Column &c : std::as_const(shape.columns)) {
            found << c.name + QLatin1Char(' ') + c.declared;
            foundDefaults << c.defaultValue;
        }
        QCOMPARE(found, columns);
        QCOMPARE(shape.keyColumn, key);
        QCOMPARE(shape.autoIncrement, autoIncrement);
        QCOMPARE(describe(foundDefaults), defaults);
        // The statement is kept exactly as given, quotes and spacing included.
        QCOMPARE(shape.createSql, sql);
    }

    // Which records from pages no tree reaches could be rows of the table.
    void tellsTheTableRecords_data()
    {
        QTest::addColumn<QList<Value>>("values");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("fits");

        const int utf8 = SQLITE_UTF8;
        // Id, Nome TEXT, Importo REAL, Quantita INTEGER, Note BLOB, Codice NUMERIC
        QTest::newRow("a whole row")
            << QList<Value> {null(), text("Rossi"), real(1.5), integer(2), blob("x"), text("A1")}
            << utf8 << true;
        QTest::newRow("NULL in every column") << QList<Value>(6, null()) << utf8 << true;
        QTest::newRow("written before the last three columns were added")
            << QList<Value> {null(), text("Rossi"), real(1.5)} << utf8 << true;
        QTest::newRow("too few values to be ours")
            << QList<Value> {null(), text("Rossi")} << utf8 << false;
        QTest::newRow("more values than the table has") << QList<Value>(7, null()) << utf8 << false;
        QTest::newRow("the key written into the record")
            << QList<Value> {integer(4), text("Rossi"), real(1.5)} << utf8 << false;
        // In the text column, a number is refused. In the real and integer columns, a blob is
        // refused, but text is accepted. The blob and numeric columns take any value.
        QTest::newRow("a number in the text column")
            << QList<Value> {null(), integer(12), real(1.5)} << utf8 << false;
        QTest::newRow("a blob in the real column")
            << QList<Value> {null(), text("Rossi"), blob("x")} << utf8 << false;
        QTest::newRow("a blob in the integer column")
            << QList<Value> {null(), text("Rossi"), real(1.5), blob("x")} << utf8 << false;
        QTest::newRow("text in the integer and real columns")
            << QList<Value> {null(), text("Rossi"), text("1,5"), text("2")} << utf8 << true;
        QTest::newRow("anything in the blob and numeric columns")
            << QList<Value> {null(), null(), null(), null(), real(2.5), blob("x")} << utf8 << true;
        // The bytes c0 80 are an overlong sequence, so they are not UTF-8 and the record is
        // refused in a UTF-8 file. The same bytes pass when the file's encoding is UTF-16.
        QTest::newRow("text that is not UTF-8")
            << QList<Value> {null(), text(hex("526fc080")), real(1)} << utf8 << false;
        QTest::newRow("the same bytes in a UTF-16 file")
            << QList<Value> {null(), text(hex("526fc080")), real(1)} << int(SQLITE_UTF16LE) << true;
    }
    void tellsTheTableRecords()
    {
        QFETCH(QList<Value>, values);
        QFETCH(int, encoding);
        QFETCH(bool, fits);
        TableShape shape;
        QVERIFY(shapeFromSql(QStringLiteral("CREATE TABLE T (Id INTEGER PRIMARY KEY, Nome TEXT, "
                                            "Importo REAL, Quantita INTEGER, Note BLOB, "
                                            "Codice NUMERIC)"),
                             QStringLiteral("T"), &shape));
        // fitsShape takes both the record and its fields, so the record is encoded and split
        // first, and the split must succeed.
        const QByteArray record = encodeRecord(values);
        RecordFields fields;
        QVERIFY(splitRecord(record, &fields));
        QCOMPARE(fitsShape(shape, record, fields, encoding), fits);
    }

    // -----------------------------------------------------------------------------------------
    // The rebuilt file

    void ordersTheRebuiltTable_data()
    {
        // An empty file statement stands for a lost schema, in which case the shape is made from
        // the definition alone.
        QTest::addColumn<QString>("fileSql"); // empty: the file's schema is lost
        QTest::addColumn<QString>("rebuiltSql");

        const QString definition
            = QStringLiteral("CREATE TABLE \"T\" (\"Id\" INTEGER PRIMARY KEY "
                             "AUTOINCREMENT, \"Nome\" TEXT, \"Importo\" REAL)");
        // With the schema lost, the rebuilt statement is the definition's own, with names quoted.
        // When the file's columns keep the definition's order, the file's statement is kept
        // verbatim, whether it has extra columns after them or is missing a field.
        QTest::newRow("the schema lost: the definition's table") << QString() << definition;
        QTest::newRow("the definition's order: the file's own statement")
            << "CREATE TABLE T (Id INTEGER PRIMARY KEY AUTOINCREMENT, Nome VARCHAR(20), "
               "Importo REAL)"
            << "CREATE TABLE T (Id INTEGER PRIMARY KEY AUTOINCREMENT, Nome VARCHAR(20), "
               "Importo REAL)";
        QTest::newRow("a column beyond the definition's, after them: the file's own")
            << "CREATE TABLE T (Id INTEGER PRIMARY KEY AUTOINCREMENT, Nome TEXT, Importo REAL, "
               "Nota TEXT)"
            << "CREATE TABLE T (Id INTEGER PRIMARY KEY AUTOINCREMENT, Nome TEXT, Importo REAL, "
               "Nota TEXT)";
        QTest::newRow("a field missing: the file's own, for the upgrade to add it")
            << "CREATE TABLE T (Nome TEXT, Id INTEGER PRIMARY KEY AUTOINCREMENT)"
            << "CREATE TABLE T (Nome TEXT, Id INTEGER PRIMARY KEY AUTOINCREMENT)";
        // When the columns are in another order, the statement is rebuilt: the definition's
        // columns come first and then the rest, each with the file's declared type and a quoted
        // name. A key without AUTOINCREMENT stays without it.
        QTest::newRow("another order: the definition's, then the rest, with the file's types")
            << "CREATE TABLE T (Nota, Nome VARCHAR(20), Id INTEGER PRIMARY KEY AUTOINCREMENT, "
               "Importo DOUBLE)"
            << "CREATE TABLE \"T\" (\"Id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Nome\" "
               "VARCHAR(20), \"Importo\" DOUBLE, \"Nota\")";
        QTest::newRow("another order, a key without a sequence")
            << "CREATE TABLE T (Nome TEXT, Id INTEGER PRIMARY KEY, Importo REAL)"
            << "CREATE TABLE \"T\" (\"Id\" INTEGER PRIMARY KEY, \"Nome\" TEXT, \"Importo\" REAL)";
    }
    void ordersTheRebuiltTable()
    {
        QFETCH(QString, fileSql);
        QFETCH(QString, rebuiltSql);
        const TableDef def {QStringLiteral("T"),
                            QStringLiteral("T.DAT"),
                            {{QStringLiteral("Id"), FieldType::AutoInc},
                             {QStringLiteral("Nome"), FieldType::String, 20},
                             {QStringLiteral("Importo"), FieldType::Float}},
                            QStringLiteral("TIndex1"),
                            {},
                            QString()};
        TableShape shape;
        if (fileSql.isEmpty()) {
            QVERIFY(shapeFromSql(withoutSchema(def.createTableSql(), def), def.tableName, &shape));
        } else {
            QVERIFY(shapeFromSql(fileSql, def.tableName, &shape));
            // Only a shape read from the file's own statement is marked fromFile. The shape made
            // from the definition alone is not.
            shape.fromFile = true;
        }
        QCOMPARE(rebuiltTableSql(shape, def), rebuiltSql);
    }

    // -----------------------------------------------------------------------------------------
    // The swap

    void keepsTheDamagedFileOutOfTheTableMasks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("upper case") << "ARCHIVIO_BUONI.DAT";
        QTest::newRow("mixed case") << "Ditte.Dat";
        QTest::newRow("lower case") << "storico.dat";
        QTest::newRow("an index file") << "ARCHIVIO_BUONI.IDX";
        QTest::newRow("a blob file") << "ARCHIVIO_BUONI.blb";
    }
    void keepsTheDamagedFileOutOfTheTableMasks()
    {
        QFETCH(QString, name);
        // The aside path must begin with the damaged file's path. Its file name must match none of
        // the table masks, which QDir::match compares without regard to case, so "storico.dat" is
        // also checked against "*.DAT".
        const QString path = m_dir.filePath(name);
        const QString aside = asidePathFor(path);
        QVERIFY(aside.startsWith(path));
        QVERIFY2(!QDir::match(QStringList {"*.DAT", "*.IDX", "*.BLB"}, QFileInfo(aside).fileName()),
                 qPrintable(aside));
    }

    void picksAnAsideNameNotInUse()
    {
        const QString path = m_dir.filePath(QStringLiteral("Rendiconto.DAT"));
        // Each call must give a name that is not in use: neither an existing file nor the base of
        // an existing "-journal" file. The first aside is written to disk, so the second call has
        // to pass it over.
        const QString first = asidePathFor(path);
        writeBytes(first, "damaged before");
        const QString second = asidePathFor(path);
        QVERIFY(second != first);
        QVERIFY(!QFileInfo::exists(second));
        writeBytes(second + QStringLiteral("-journal"), "a journal of its own");
        const QString third = asidePathFor(path);
        QVERIFY(third != first && third != second);
        QVERIFY(!QFileInfo::exists(third) && !QFileInfo::exists(third + "-journal"));
    }

    void swapsInTheRebuiltFile()
    {
        // A directory of its own, so the files this test leaves behind do not mix with the shared
        // fixtures.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("RIMBORSI.DAT"));
        writeBytes(path, "damaged");
        writeBytes(path + QStringLiteral("-journal"), "journal");
        writeBytes(path + QStringLiteral(".rebuild"), "rebuilt");
        const QString aside = asidePathFor(path);
        QString error;
        // The swap takes the damaged path, the rebuilt file and the aside name. Afterwards the
        // rebuilt bytes are at the original path and the damaged bytes at the aside path.
        QVERIFY2(swapIn(path, path + QStringLiteral(".rebuild"), aside, &error), qPrintable(error));
        QCOMPARE(readBytes(path), QByteArray("rebuilt"));
        QCOMPARE(readBytes(aside), QByteArray("damaged"));
        // The journal goes with the damaged file: left, it would be rolled back into the new one.
        QCOMPARE(readBytes(aside + QStringLiteral("-journal")), QByteArray("journal"));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
        // The rebuilt file is moved into place rather than copied, so nothing remains at its own
        // path.
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".rebuild")));
    }

    void putsEverythingBackWhenTheSwapFails()
    {
        // A directory of its own, so that the file listing at the end sees only this test's files.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("RIMBORSI.DAT"));
        writeBytes(path, "damaged");
        writeBytes(path + QStringLiteral("-journal"), "journal");
        const QString aside = asidePathFor(path);
        QString error;
        // The rebuilt file does not exist, so the swap must fail and report why.
        QVERIFY(!swapIn(path, path + QStringLiteral(".missing"), aside, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readBytes(path), QByteArray("damaged"));
        QCOMPARE(readBytes(path + QStringLiteral("-journal")), QByteArray("journal"));
        // Once the failed swap is undone, only the original file and its journal remain. No aside
        // file or aside journal is left, and entryList lists names in sorted order.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 QStringList({"RIMBORSI.DAT", "RIMBORSI.DAT-journal"}));
    }

private:
    // The shared directory for the fixtures of every slot. Fixture names are reused from row to
    // row, so each test writes its files again before reading them.
    QTemporaryDir m_dir;
};

// A test main that runs without a GUI application. The moc output is included here because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestRepairUnits)
#include "tst_repair_units.moc"
