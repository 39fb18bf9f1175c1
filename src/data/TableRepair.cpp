#include "data/TableRepair.h"

#include "core/CrashPoint.h"
#include "core/DurableFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QVarLengthArray>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <sqlite3.h>
#include <vector>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <io.h>
#endif

// A table file is rebuilt from three sources, best first:
//  - our own reading of the b-tree from the table's root page (the rows SQLite would return, but
//    cell by cell, so one bad cell or page costs only itself);
//  - SQLite itself, reading rowid ranges and halving the ones that fail;
//  - leaf pages no tree reaches any more (under a destroyed interior page), accepted only for the
//    rowids the broken part of the tree covered and only when their records fit the table.
// The file is read into memory once; nothing is ever written to it.

namespace {

// The page size Database creates every table file with: the fallback when a destroyed header
// no longer says, and the page size of every rebuilt file.
constexpr int kPageSize = 4096;
constexpr int kHeaderSize = 100;
// SQLite itself gives up at a depth of 20; twice that is surely a cycle or garbage.
constexpr int kMaxTreeDepth = 40;
constexpr qint64 kMinKey = std::numeric_limits<qint64>::min();
constexpr qint64 kMaxKey = std::numeric_limits<qint64>::max();

constexpr uchar kIndexInterior = 0x02;
constexpr uchar kTableInterior = 0x05;
constexpr uchar kIndexLeaf = 0x0A;
constexpr uchar kTableLeaf = 0x0D;

const char kMagic[16]
    = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

quint16 be16(const uchar *p)
{
    return quint16((p[0] << 8) | p[1]);
}

quint32 be32(const uchar *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

void putBe16(uchar *p, quint16 v)
{
    p[0] = uchar(v >> 8);
    p[1] = uchar(v);
}

void putBe32(uchar *p, quint32 v)
{
    p[0] = uchar(v >> 24);
    p[1] = uchar(v >> 16);
    p[2] = uchar(v >> 8);
    p[3] = uchar(v);
}

// ---------------------------------------------------------------------------------------------
// Progress

class Progress
{
public:
    explicit Progress(const std::function<void(int)> &callback) : m_callback(callback) { }

    void report(int percent)
    {
        percent = std::clamp(percent, 0, 100);
        if (percent <= m_last)
            return;
        m_last = percent;
        if (m_callback)
            m_callback(percent);
    }
    // A share of the work between two percentages.
    void report(int from, int to, double done)
    {
        report(from + int((to - from) * std::clamp(done, 0.0, 1.0)));
    }

private:
    const std::function<void(int)> &m_callback;
    int m_last = -1;
};

// ---------------------------------------------------------------------------------------------
// Varints and records

// Reads the varint at p, never past end: its length (1..9), or 0 when it does not fit.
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
    if (p + 8 >= end)
        return 0;
    *value = (v << 8) | p[8];
    return 9;
}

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
    rev[0] &= 0x7f;
    for (int i = 0; i < n; ++i)
        buf[i] = rev[n - 1 - i];
    out.append(reinterpret_cast<const char *>(buf), n);
}

int varintLength(quint64 v)
{
    QByteArray scratch;
    appendVarint(scratch, v);
    return int(scratch.size());
}

// The body size of a serial type; -1 for the two reserved types.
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

struct RecordField
{
    quint64 type;
    qint64 offset;
    qint64 size;
};
using RecordFields = QVarLengthArray<RecordField, 32>;

// Splits a record into its fields. Strict: the header and the bodies must account for exactly
// the record's bytes, which is what lets a random byte run fail instead of decoding as a row.
bool splitRecord(const QByteArray &record, RecordFields *fields)
{
    fields->clear();
    const auto *p = reinterpret_cast<const uchar *>(record.constData());
    const qint64 size = record.size();
    quint64 headerSize = 0;
    const int n = getVarint(p, p + size, &headerSize);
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
        if (fieldSize < 0 || fieldSize > size - body || fields->size() >= 2000)
            return false;
        fields->append({type, body, fieldSize});
        body += fieldSize;
    }
    return body == size && !fields->isEmpty();
}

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

double fieldReal(const uchar *p)
{
    quint64 bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = (bits << 8) | p[i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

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
        if (i + extra >= size)
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3f);
        }
        static const quint32 minimum[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

// A value as SQLite hands it over, kept with its storage class.
struct Value
{
    int type = SQLITE_NULL;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes; // UTF-8 text or blob
};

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

// Rows read through SQLite are kept in the same record format as the ones read from the pages,
// so that one path writes them all.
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
    while (varintLength(quint64(headerSize)) + types.size() != headerSize)
        headerSize = varintLength(quint64(headerSize)) + types.size();
    QByteArray record;
    appendVarint(record, quint64(headerSize));
    record.append(types);
    record.append(body);
    return record;
}

// ---------------------------------------------------------------------------------------------
// The file image

struct FileImage
{
    QByteArray bytes;
    int pageSize = kPageSize;
    int usable = kPageSize; // without the bytes reserved at the end of every page
    quint32 pageCount = 0;
    int encoding = SQLITE_UTF8;
    bool headerTrusted = false; // the file's own header was usable
    quint32 freelistTrunk = 0;
    quint32 freelistCount = 0;
    quint32 userVersion = 0;
    quint32 applicationId = 0;

    // The bytes of page `no` that the file holds: a truncated last page is shorter.
    bool page(quint32 no, const uchar **base, int *size) const
    {
        if (no < 1 || no > pageCount)
            return false;
        const qint64 offset = qint64(no - 1) * pageSize;
        if (offset >= bytes.size())
            return false;
        *base = reinterpret_cast<const uchar *>(bytes.constData()) + offset;
        *size = int(std::min<qint64>(pageSize, bytes.size() - offset));
        return true;
    }
};

bool validPageSize(int size)
{
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

bool saneBTreeHeader(const uchar *page, int headerOffset, int pageSize)
{
    const uchar type = page[headerOffset];
    if (type != kIndexInterior && type != kTableInterior && type != kIndexLeaf
        && type != kTableLeaf)
        return false;
    const int headerSize = (type == kIndexInterior || type == kTableInterior) ? 12 : 8;
    const int cells = be16(page + headerOffset + 3);
    const int pointersEnd = headerOffset + headerSize + 2 * cells;
    if (pointersEnd > pageSize)
        return false;
    int content = be16(page + headerOffset + 5);
    if (content == 0)
        content = 65536;
    if (cells > 0 && (content < pointersEnd || content > pageSize))
        return false;
    for (int i = 0; i < cells; ++i) {
        const int offset = be16(page + headerOffset + headerSize + 2 * i);
        if (offset < pointersEnd || offset >= pageSize)
            return false;
    }
    return true;
}

// How much the bytes look like pages of the given size: the share of pages (a sample of a few
// hundred) that start with a sane b-tree page header. Overflow and free pages count against
// every size alike.
double pageSizeScore(const QByteArray &bytes, int pageSize)
{
    const qint64 pages = bytes.size() / pageSize;
    if (pages < 1)
        return 0;
    const auto *base = reinterpret_cast<const uchar *>(bytes.constData());
    const qint64 step = std::max<qint64>(1, pages / 256);
    int sampled = 0;
    int good = 0;
    for (qint64 n = 0; n < pages; n += step) {
        ++sampled;
        if (saneBTreeHeader(base + n * pageSize, n == 0 ? kHeaderSize : 0, pageSize))
            ++good;
    }
    return double(good) / sampled;
}

// Makes the in-memory copy readable as a database. A header that is no longer one (the first
// sector overwritten) is written anew: the page size is the one the pages themselves show, our
// creation constant when they show none. The freelist it pointed to is then unknown.
void prepareImage(FileImage &image)
{
    QByteArray &b = image.bytes;
    auto *h = reinterpret_cast<uchar *>(b.data());

    // Each candidate size against the pages; on near ties the smaller one, since every other page
    // of a file also looks like a page of twice the size.
    int bestSize = kPageSize;
    double bestScore = 0;
    for (int size = 512; size <= 65536; size *= 2) {
        const double score = pageSizeScore(b, size);
        if (score > bestScore + 0.1) {
            bestScore = score;
            bestSize = size;
        }
    }

    bool trusted = false;
    if (b.size() >= kHeaderSize && std::memcmp(h, kMagic, 16) == 0) {
        const int size = be16(h + 16) == 1 ? 65536 : be16(h + 16);
        const int reserved = h[20];
        if (validPageSize(size) && size - reserved >= 480 && h[21] == 64 && h[22] == 32
            && h[23] == 32 && pageSizeScore(b, size) >= bestScore / 2) {
            trusted = true;
            image.pageSize = size;
            image.usable = size - reserved;
            const quint32 encoding = be32(h + 56);
            image.encoding = (encoding == SQLITE_UTF16LE || encoding == SQLITE_UTF16BE)
                ? int(encoding)
                : SQLITE_UTF8;
            image.freelistTrunk = be32(h + 32);
            image.freelistCount = be32(h + 36);
            image.userVersion = be32(h + 60);
            image.applicationId = be32(h + 68);
        }
    }
    image.headerTrusted = trusted;
    if (!trusted) {
        image.pageSize = bestSize;
        image.usable = bestSize;
        image.encoding = SQLITE_UTF8;
    }
    image.pageCount = quint32(std::min<qint64>((b.size() + image.pageSize - 1) / image.pageSize,
                                               std::numeric_limits<quint32>::max() / 2));
    if (b.size() < kHeaderSize)
        return;

    if (!trusted) {
        std::memset(h, 0, kHeaderSize);
        std::memcpy(h, kMagic, 16);
        putBe16(h + 16, image.pageSize == 65536 ? 1 : quint16(image.pageSize));
        h[20] = 0;
        h[21] = 64;
        h[22] = 32;
        h[23] = 32;
        putBe32(h + 24, 1); // change counter
        putBe32(h + 28, image.pageCount);
        putBe32(h + 40, 1); // schema cookie
        putBe32(h + 44, 4); // schema format
        putBe32(h + 56, SQLITE_UTF8);
        putBe32(h + 92, 1); // the page count above is valid for change 1
        putBe32(h + 96, SQLITE_VERSION_NUMBER);
    }
    // Our copy is read as a self-contained file whatever journal mode the original was left in.
    h[18] = 1;
    h[19] = 1;
}

// ---------------------------------------------------------------------------------------------
// B-tree pages

struct BTreePage
{
    quint32 no = 0;
    const uchar *base = nullptr;
    int limit = 0; // cells end here: the usable size, or less on a truncated last page
    int header = 0; // 100 on page 1
    uchar type = 0;
    int cellCount = 0;
    quint32 rightChild = 0;

    bool interior() const { return type == kTableInterior || type == kIndexInterior; }
    int headerSize() const { return interior() ? 12 : 8; }
    int pointersEnd() const { return header + headerSize() + 2 * cellCount; }
    // Where cell i starts, or -1 when its pointer leads outside the cell area.
    int cellOffset(int i) const
    {
        const int offset = be16(base + header + headerSize() + 2 * i);
        return (offset < pointersEnd() || offset >= limit) ? -1 : offset;
    }
};

bool loadPage(const FileImage &image, quint32 no, BTreePage *page)
{
    const uchar *base;
    int size;
    if (!image.page(no, &base, &size))
        return false;
    page->no = no;
    page->base = base;
    page->header = no == 1 ? kHeaderSize : 0;
    page->limit = std::min(size, image.usable);
    if (page->limit < page->header + 8)
        return false;
    page->type = base[page->header];
    if (page->type != kIndexInterior && page->type != kTableInterior && page->type != kIndexLeaf
        && page->type != kTableLeaf)
        return false;
    if (page->interior() && page->limit < page->header + 12)
        return false;
    page->cellCount = be16(base + page->header + 3);
    page->rightChild = page->interior() ? be32(base + page->header + 8) : 0;
    return page->pointersEnd() <= page->limit;
}

struct KeyRange
{
    qint64 lo; // both ends included
    qint64 hi;
};

struct Row
{
    enum Source : quint8 { Tree, Engine, Loose };
    QByteArray record;
    Source source;
};

struct SchemaEntry
{
    QString type;
    QString name;
    QString tableName;
    qint64 rootPage = 0;
    QString sql;
};

enum class Affinity { Integer, Text, Blob, Real, Numeric };

Affinity affinityOf(const QString &declared)
{
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT")))
        return Affinity::Integer;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB"))
        || t.contains(QLatin1String("TEXT")))
        return Affinity::Text;
    if (t.isEmpty() || t.contains(QLatin1String("BLOB")))
        return Affinity::Blob;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA"))
        || t.contains(QLatin1String("DOUB")))
        return Affinity::Real;
    return Affinity::Numeric;
}

struct Column
{
    QString name;
    QString declared;
    Affinity affinity = Affinity::Blob;
    Value defaultValue; // what SQLite reads for a record written before the column was added
};

// The table as the file declares it, or as the program defines it when the file's schema is
// lost: the order of the values in every record.
struct TableShape
{
    bool fromFile = false;
    QString name;
    QString createSql;
    QList<Column> columns;
    int keyColumn = -1; // the INTEGER PRIMARY KEY: the rowid, stored as NULL in the record
    bool autoIncrement = false;

    int indexOf(const QString &column) const
    {
        for (int i = 0; i < columns.size(); ++i)
            if (columns.at(i).name.compare(column, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};

// Runs one statement taken from the damaged file's schema. That text is data, damaged like the
// rest: it runs only when it is a single CREATE of the expected kind, never whatever else the
// bytes might now spell.
bool execSchemaStatement(sqlite3 *db, const QString &sql, const QLatin1String &kind)
{
    const QString simplified = sql.simplified();
    if (!simplified.startsWith(kind, Qt::CaseInsensitive))
        return false;
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, &tail) != SQLITE_OK
        || !stmt) {
        sqlite3_finalize(stmt);
        return false;
    }
    const bool single = QByteArray(tail).trimmed().replace(';', "").trimmed().isEmpty();
    const bool ok = single && sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_finalize(stmt);
    return ok;
}

// Lets SQLite itself read a CREATE TABLE statement, in a scratch database: the columns, their
// declared types and defaults, the key.
bool shapeFromSql(const QString &sql, const QString &name, TableShape *shape)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = execSchemaStatement(db, sql, QLatin1String("CREATE TABLE"));
    QList<Column> columns;
    QList<int> keys;
    QList<QString> defaults;
    if (ok) {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray info
            = (QStringLiteral("PRAGMA table_info(") + sqlQuoted(name) + QLatin1Char(')')).toUtf8();
        ok = sqlite3_prepare_v2(db, info.constData(), -1, &stmt, nullptr) == SQLITE_OK;
        while (ok && sqlite3_step(stmt) == SQLITE_ROW) {
            Column c;
            c.name
                = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
            c.declared
                = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2)));
            c.affinity = affinityOf(c.declared);
            defaults << (sqlite3_column_type(stmt, 4) == SQLITE_NULL
                             ? QString()
                             : QString::fromUtf8(
                                 reinterpret_cast<const char *>(sqlite3_column_text(stmt, 4))));
            if (sqlite3_column_int(stmt, 5) > 0)
                keys << int(columns.size());
            columns << c;
        }
        sqlite3_finalize(stmt);
        ok = ok && !columns.isEmpty();
    }
    if (ok) {
        for (int i = 0; i < columns.size(); ++i) {
            if (defaults.at(i).isEmpty())
                continue;
            sqlite3_stmt *stmt = nullptr;
            const QByteArray select = (QStringLiteral("SELECT ") + defaults.at(i)).toUtf8();
            if (sqlite3_prepare_v2(db, select.constData(), -1, &stmt, nullptr) == SQLITE_OK
                && sqlite3_step(stmt) == SQLITE_ROW)
                columns[i].defaultValue = columnValue(stmt, 0);
            sqlite3_finalize(stmt);
        }
        sqlite3_stmt *stmt = nullptr;
        shape->autoIncrement
            = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'",
                                 -1, &stmt, nullptr)
                == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW;
        sqlite3_finalize(stmt);
        shape->name = name;
        shape->createSql = sql;
        shape->columns = columns;
        shape->keyColumn = (keys.size() == 1
                            && columns.at(keys.first())
                                    .declared.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive)
                                == 0)
            ? keys.first()
            : -1;
    }
    sqlite3_close(db);
    return ok;
}

// The definition's statements name the schema the file is attached under; a file of its own
// has none.
QString withoutSchema(QString sql, const TableDef &def)
{
    return sql.replace(sqlQuoted(def.schemaName()) + QLatin1Char('.'), QString());
}

// ---------------------------------------------------------------------------------------------
// Salvage

class Salvage
{
public:
    Salvage(FileImage &image, const TableDef &def, Progress &progress)
        : m_image(image), m_def(def), m_progress(progress)
    {
        // Every overflow page belongs to one payload: a chain read over and over is garbage
        // pointing into the same pages, and the budget keeps it from costing more than a few
        // readings of the file.
        m_overflowBudget = 8 * qint64(image.pageCount) + 64;
    }
    ~Salvage()
    {
        if (m_engine)
            sqlite3_close(m_engine);
    }

    void run();

    TableShape shape;
    std::map<qint64, Row> rows;
    qint64 sequenceFloor = 0; // the next key given must be above this
    qint64 expected = -1;
    QList<SchemaEntry> otherIndexes; // the file's own indexes of the table beyond the definition's

private:
    struct TableWalk
    {
        std::function<void(qint64 rowid, const QByteArray &record, bool inRange)> row;
        QList<KeyRange> missing;
        QSet<qint64> rejected;
        qint64 maxKey = kMinKey;
        bool damaged = false;
    };
    struct IndexWalk
    {
        std::vector<qint64> rowids;
        bool damaged = false;
    };
    enum CellResult { CellOk, CellBadPayload, CellBad };

    bool readPayload(const BTreePage &page, int localStart, quint64 payloadSize, bool indexTree,
                     QByteArray *out);
    CellResult readTableCell(const BTreePage &page, int i, qint64 *rowid, QByteArray *record,
                             RecordFields *fields);
    void walkTable(quint32 no, qint64 lo, qint64 hi, int depth, TableWalk &walk);
    void walkIndex(quint32 no, int depth, IndexWalk &walk);
    void readFreelist();
    void readSchema();
    void readTree();
    void readOtherTrees();
    void scanLoosePages();
    void readThroughEngine();
    void openEngine();
    bool plausible(const QByteArray &record, const RecordFields &fields) const;
    bool inMissingRange(qint64 rowid) const;
    void offerLoose(qint64 rowid, const QByteArray &record);
    QString text(const QByteArray &record, const RecordField &f) const;

    FileImage &m_image;
    const TableDef &m_def;
    Progress &m_progress;
    sqlite3 *m_engine = nullptr;
    qint64 m_overflowBudget = 0;

    QList<SchemaEntry> m_schema;
    const SchemaEntry *m_entry = nullptr; // our table in the schema
    QSet<quint32> m_used; // pages of some tree, or of an overflow chain
    QSet<quint32> m_free;
    bool m_rootKnown = false;
    bool m_treeDamaged = true;
    QList<KeyRange> m_missing;
    QSet<qint64> m_rejected;
    qint64 m_maxKey = kMinKey;
    bool m_sequenceKnown = false;
    qint64 m_sequence = 0;
    std::vector<qint64> m_indexRowids;
    std::vector<std::pair<qint64, QByteArray>> m_outOfRange;
    bool m_indexComplete = false;
    bool m_indexRead = false;
};

QString Salvage::text(const QByteArray &record, const RecordField &f) const
{
    if (!isTextType(f.type))
        return QString();
    return QString::fromUtf8(utf8Text(
        reinterpret_cast<const uchar *>(record.constData()) + f.offset, f.size, m_image.encoding));
}

bool Salvage::readPayload(const BTreePage &page, int localStart, quint64 payloadSize,
                          bool indexTree, QByteArray *out)
{
    const qint64 u = m_image.usable;
    const qint64 maxLocal = indexTree ? ((u - 12) * 64 / 255) - 23 : u - 35;
    const qint64 minLocal = ((u - 12) * 32 / 255) - 23;
    // No payload is larger than the file that holds it.
    if (payloadSize > quint64(m_image.bytes.size()))
        return false;
    const qint64 total = qint64(payloadSize);
    qint64 local = total;
    if (total > maxLocal) {
        const qint64 k = minLocal + (total - minLocal) % (u - 4);
        local = k <= maxLocal ? k : minLocal;
    }
    if (localStart + local + (local < total ? 4 : 0) > page.limit)
        return false;
    out->resize(total);
    std::memcpy(out->data(), page.base + localStart, size_t(local));
    if (local == total)
        return true;

    quint32 next = be32(page.base + localStart + local);
    qint64 done = local;
    QSet<quint32> chain;
    while (done < total) {
        if (--m_overflowBudget < 0 || next < 2 || next > m_image.pageCount || chain.contains(next))
            return false;
        chain.insert(next);
        const uchar *base;
        int size;
        if (!m_image.page(next, &base, &size))
            return false;
        const qint64 take = std::min<qint64>(total - done, u - 4);
        if (size < 4 + take)
            return false;
        std::memcpy(out->data() + done, base + 4, size_t(take));
        done += take;
        next = be32(base);
    }
    m_used.unite(chain);
    return true;
}

Salvage::CellResult Salvage::readTableCell(const BTreePage &page, int i, qint64 *rowid,
                                           QByteArray *record, RecordFields *fields)
{
    const int offset = page.cellOffset(i);
    if (offset < 0)
        return CellBad;
    const uchar *p = page.base + offset;
    const uchar *end = page.base + page.limit;
    quint64 payload = 0;
    quint64 key = 0;
    const int n1 = getVarint(p, end, &payload);
    const int n2 = n1 ? getVarint(p + n1, end, &key) : 0;
    if (n2 == 0)
        return CellBad;
    *rowid = qint64(key);
    if (!readPayload(page, offset + n1 + n2, payload, false, record)
        || !splitRecord(*record, fields))
        return CellBadPayload;
    return CellOk;
}

void Salvage::walkTable(quint32 no, qint64 lo, qint64 hi, int depth, TableWalk &walk)
{
    BTreePage page;
    if (depth > kMaxTreeDepth || m_used.contains(no) || !loadPage(m_image, no, &page)
        || (page.type != kTableLeaf && page.type != kTableInterior)) {
        walk.damaged = true;
        walk.missing.append({lo, hi});
        return;
    }
    m_used.insert(no);
    if (page.type == kTableLeaf) {
        QByteArray record;
        RecordFields fields;
        for (int i = 0; i < page.cellCount; ++i) {
            qint64 rowid = 0;
            switch (readTableCell(page, i, &rowid, &record, &fields)) {
            case CellOk:
                walk.maxKey = std::max(walk.maxKey, rowid);
                if (walk.row)
                    walk.row(rowid, record, rowid >= lo && rowid <= hi);
                break;
            case CellBadPayload:
                walk.rejected.insert(rowid);
                walk.damaged = true;
                break;
            case CellBad:
                walk.damaged = true;
                break;
            }
        }
        return;
    }
    // Child i holds the keys after the previous divider up to its own; a cell that cannot be
    // read leaves the keys from the previous good divider to the next one unaccounted for.
    qint64 from = lo;
    bool gap = false;
    for (int i = 0; i < page.cellCount; ++i) {
        const int offset = page.cellOffset(i);
        quint64 key = 0;
        if (offset < 0 || offset + 4 >= page.limit
            || !getVarint(page.base + offset + 4, page.base + page.limit, &key)
            || qint64(key) < from || qint64(key) > hi) {
            gap = true;
            walk.damaged = true;
            continue;
        }
        const qint64 divider = qint64(key);
        if (gap)
            walk.missing.append({from, divider});
        gap = false;
        walkTable(be32(page.base + offset), from, divider, depth + 1, walk);
        walk.maxKey = std::max(walk.maxKey, divider);
        if (divider == kMaxKey)
            return;
        from = divider + 1;
    }
    if (gap)
        walk.missing.append({from, hi});
    walkTable(page.rightChild, from, hi, depth + 1, walk);
}

void Salvage::walkIndex(quint32 no, int depth, IndexWalk &walk)
{
    BTreePage page;
    if (depth > kMaxTreeDepth || m_used.contains(no) || !loadPage(m_image, no, &page)
        || (page.type != kIndexLeaf && page.type != kIndexInterior)) {
        walk.damaged = true;
        return;
    }
    m_used.insert(no);
    QByteArray record;
    RecordFields fields;
    const int childBytes = page.interior() ? 4 : 0;
    for (int i = 0; i < page.cellCount; ++i) {
        const int offset = page.cellOffset(i);
        quint64 payload = 0;
        const int n = offset < 0 || offset + childBytes >= page.limit
            ? 0
            : getVarint(page.base + offset + childBytes, page.base + page.limit, &payload);
        if (n == 0) {
            walk.damaged = true;
            continue;
        }
        // Every entry of an index is in exactly one cell, interior or leaf; its last value is the
        // rowid of the row it indexes.
        if (readPayload(page, offset + childBytes + n, payload, true, &record)
            && splitRecord(record, &fields) && isIntegerType(fields.last().type)) {
            walk.rowids.push_back(fieldInteger(reinterpret_cast<const uchar *>(record.constData())
                                                   + fields.last().offset,
                                               fields.last().type));
        } else {
            walk.damaged = true;
        }
        if (page.interior())
            walkIndex(be32(page.base + offset), depth + 1, walk);
    }
    if (page.interior())
        walkIndex(page.rightChild, depth + 1, walk);
}

void Salvage::readFreelist()
{
    // Free pages may still hold rows deleted long ago: they must not come back. Without a header
    // the freelist is unknown, and only the key ranges of the broken tree stand guard. A list
    // that crosses a page some tree uses, or does not add up to the count the header gives, is
    // garbage and guards nothing.
    if (!m_image.headerTrusted)
        return;
    const int perTrunk = m_image.usable / 4 - 2;
    QSet<quint32> free;
    quint32 counted = 0;
    quint32 trunk = m_image.freelistTrunk;
    while (trunk != 0) {
        const uchar *base;
        int size;
        if (trunk > m_image.pageCount) {
            // Cut off with the end of a truncated file: what was read is still free.
            m_free = free;
            return;
        }
        if (free.contains(trunk) || m_used.contains(trunk) || !m_image.page(trunk, &base, &size)
            || size < 8)
            return;
        free.insert(trunk);
        ++counted;
        const quint32 leaves = be32(base + 4);
        if (leaves > quint32(perTrunk) || 8 + 4 * qint64(leaves) > size)
            return;
        for (quint32 i = 0; i < leaves; ++i) {
            const quint32 leaf = be32(base + 8 + 4 * i);
            if (leaf < 2 || m_used.contains(leaf) || free.contains(leaf))
                return;
            free.insert(leaf);
            ++counted;
        }
        trunk = be32(base);
    }
    if (counted == m_image.freelistCount)
        m_free = free;
}

void Salvage::openEngine()
{
    if (m_image.bytes.size() < 512)
        return;
    if (sqlite3_open_v2(":memory:", &m_engine, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        sqlite3_close(m_engine);
        m_engine = nullptr;
        return;
    }
    auto *data = reinterpret_cast<unsigned char *>(m_image.bytes.data());
    const sqlite3_int64 size = m_image.bytes.size();
    if (sqlite3_deserialize(m_engine, "main", data, size, size, SQLITE_DESERIALIZE_READONLY)
        != SQLITE_OK) {
        sqlite3_close(m_engine);
        m_engine = nullptr;
        return;
    }
    // A damaged schema row is skipped instead of refusing the whole file, and a file shorter
    // than its header says is read as far as it goes; every cell is checked as its page loads.
    sqlite3_exec(m_engine, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
    sqlite3_exec(m_engine, "PRAGMA cell_size_check = ON", nullptr, nullptr, nullptr);
}

void Salvage::readSchema()
{
    TableWalk walk;
    walk.row = [this](qint64, const QByteArray &record, bool) {
        RecordFields f;
        if (!splitRecord(record, &f) || f.size() < 5 || !isIntegerType(f[3].type))
            return;
        SchemaEntry e;
        e.type = text(record, f[0]);
        e.name = text(record, f[1]);
        e.tableName = text(record, f[2]);
        e.rootPage = fieldInteger(reinterpret_cast<const uchar *>(record.constData()) + f[3].offset,
                                  f[3].type);
        e.sql = text(record, f[4]);
        m_schema << e;
    };
    if (m_image.pageCount >= 1)
        walkTable(1, kMinKey, kMaxKey, 0, walk);

    auto findEntry = [this]() -> const SchemaEntry * {
        for (const SchemaEntry &e : std::as_const(m_schema))
            if (e.type == QLatin1String("table")
                && e.name.compare(m_def.tableName, Qt::CaseInsensitive) == 0)
                return &e;
        return nullptr;
    };
    m_entry = findEntry();
    if (!m_entry && m_engine) {
        // What our own reading of the schema missed, SQLite may still find.
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_engine,
                               "SELECT type, name, tbl_name, rootpage, sql FROM main.sqlite_master",
                               -1, &stmt, nullptr)
            == SQLITE_OK) {
            QList<SchemaEntry> entries;
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                SchemaEntry e;
                for (int c : {0, 1, 2, 4}) {
                    const QString s = QString::fromUtf8(
                        reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)));
                    (c == 0 ? e.type : c == 1 ? e.name : c == 2 ? e.tableName : e.sql) = s;
                }
                e.rootPage = sqlite3_column_int64(stmt, 3);
                entries << e;
            }
            if (rc == SQLITE_DONE)
                m_schema = entries;
        }
        sqlite3_finalize(stmt);
        m_entry = findEntry();
    }

    if (m_entry && !m_entry->sql.isEmpty() && shapeFromSql(m_entry->sql, m_entry->name, &shape)) {
        shape.fromFile = true;
    } else {
        shapeFromSql(withoutSchema(m_def.createTableSql(), m_def), m_def.tableName, &shape);
        shape.fromFile = false;
    }
    for (const SchemaEntry &e : std::as_const(m_schema)) {
        if (e.type != QLatin1String("index") || e.sql.isEmpty() || m_def.findIndex(e.name)
            || e.tableName.compare(shape.name, Qt::CaseInsensitive) != 0)
            continue;
        otherIndexes << e;
    }
}

void Salvage::readTree()
{
    m_rootKnown = m_entry && m_entry->rootPage >= 2 && m_entry->rootPage <= m_image.pageCount;
    if (!m_rootKnown) {
        m_missing = {{kMinKey, kMaxKey}};
        return;
    }
    TableWalk walk;
    walk.row = [this](qint64 rowid, const QByteArray &record, bool inRange) {
        if (inRange) {
            rows[rowid] = {record, Row::Tree};
            return;
        }
        // A key outside the range its parent gives: a page the tree reaches by mistake.
        m_outOfRange.push_back({rowid, record});
    };
    walkTable(quint32(m_entry->rootPage), kMinKey, kMaxKey, 0, walk);
    m_treeDamaged = walk.damaged;
    m_missing = walk.missing;
    m_rejected = walk.rejected;
    m_maxKey = walk.maxKey;
}

void Salvage::readOtherTrees()
{
    std::vector<IndexWalk> indexes;
    for (const SchemaEntry &e : std::as_const(m_schema)) {
        if (&e == m_entry || e.rootPage < 2 || e.rootPage > m_image.pageCount)
            continue;
        if (e.type == QLatin1String("index")) {
            IndexWalk walk;
            walkIndex(quint32(e.rootPage), 0, walk);
            if (e.tableName.compare(shape.name, Qt::CaseInsensitive) == 0)
                indexes.push_back(std::move(walk));
        } else if (e.type == QLatin1String("table")) {
            TableWalk walk;
            if (e.name.compare(QLatin1String("sqlite_sequence"), Qt::CaseInsensitive) == 0) {
                walk.row = [this](qint64, const QByteArray &record, bool) {
                    RecordFields f;
                    if (splitRecord(record, &f) && f.size() == 2 && isIntegerType(f[1].type)
                        && text(record, f[0]).compare(shape.name, Qt::CaseInsensitive) == 0) {
                        m_sequence = std::max(
                            m_sequence,
                            fieldInteger(reinterpret_cast<const uchar *>(record.constData())
                                             + f[1].offset,
                                         f[1].type));
                        m_sequenceKnown = true;
                    }
                };
            }
            walkTable(quint32(e.rootPage), kMinKey, kMaxKey, 0, walk);
        }
    }
    // The index that was read whole counts the rows best; failing that, the one that gave most.
    for (IndexWalk &walk : indexes) {
        std::sort(walk.rowids.begin(), walk.rowids.end());
        walk.rowids.erase(std::unique(walk.rowids.begin(), walk.rowids.end()), walk.rowids.end());
        const bool better = !m_indexRead || (!walk.damaged && !m_indexComplete)
            || (walk.damaged == !m_indexComplete && walk.rowids.size() > m_indexRowids.size());
        if (better) {
            m_indexRowids = std::move(walk.rowids);
            m_indexComplete = !walk.damaged;
            m_indexRead = true;
        }
    }
}

bool Salvage::plausible(const QByteArray &record, const RecordFields &fields) const
{
    const int columns = int(shape.columns.size());
    // Records written before a column was added hold fewer values.
    const int fewest = std::max(2, columns - 3);
    if (fields.size() > columns || fields.size() < std::min(fewest, columns))
        return false;
    const auto *p = reinterpret_cast<const uchar *>(record.constData());
    for (int i = 0; i < fields.size(); ++i) {
        const quint64 t = fields[i].type;
        if (i == shape.keyColumn) {
            if (t != 0)
                return false;
            continue;
        }
        switch (shape.columns.at(i).affinity) {
        case Affinity::Text:
            if (t != 0 && !isTextType(t))
                return false;
            break;
        case Affinity::Integer:
        case Affinity::Real:
            if (isBlobType(t))
                return false;
            break;
        case Affinity::Numeric:
        case Affinity::Blob:
            break;
        }
        if (isTextType(t) && m_image.encoding == SQLITE_UTF8
            && !validUtf8(p + fields[i].offset, fields[i].size))
            return false;
    }
    return true;
}

bool Salvage::inMissingRange(qint64 rowid) const
{
    for (const KeyRange &r : m_missing)
        if (rowid >= r.lo && rowid <= r.hi)
            return true;
    return false;
}

void Salvage::offerLoose(qint64 rowid, const QByteArray &record)
{
    if (!inMissingRange(rowid) || m_rejected.contains(rowid) || rows.count(rowid))
        return;
    rows[rowid] = {record, Row::Loose};
}

void Salvage::scanLoosePages()
{
    for (const auto &[rowid, record] : m_outOfRange) {
        RecordFields fields;
        if (splitRecord(record, &fields) && plausible(record, fields))
            offerLoose(rowid, record);
    }
    const bool wantRows = !m_missing.isEmpty();
    const bool wantSequence = !m_sequenceKnown;
    if (!wantRows && !wantSequence)
        return;
    QByteArray record;
    RecordFields fields;
    for (quint32 no = 1; no <= m_image.pageCount; ++no) {
        if ((no & 63) == 0)
            m_progress.report(15, 35, double(no) / m_image.pageCount);
        BTreePage page;
        if (m_used.contains(no) || m_free.contains(no) || !loadPage(m_image, no, &page)
            || page.type != kTableLeaf || page.cellCount == 0)
            continue;
        std::vector<std::pair<qint64, QByteArray>> found;
        int bad = 0;
        for (int i = 0; i < page.cellCount; ++i) {
            qint64 rowid = 0;
            if (readTableCell(page, i, &rowid, &record, &fields) != CellOk) {
                ++bad;
                continue;
            }
            if (wantSequence && fields.size() == 2 && isTextType(fields[0].type)
                && isIntegerType(fields[1].type)
                && text(record, fields[0]).compare(shape.name, Qt::CaseInsensitive) == 0) {
                // sqlite_sequence's own page, cut off from the schema.
                m_sequence
                    = std::max(m_sequence,
                               fieldInteger(reinterpret_cast<const uchar *>(record.constData())
                                                + fields[1].offset,
                                            fields[1].type));
                continue;
            }
            if (wantRows && plausible(record, fields))
                found.emplace_back(rowid, record);
            else
                ++bad;
        }
        // A page of another table, or garbage that happens to look like a leaf, fails most of
        // its cells; one of ours with a bad cell or two still gives the others.
        if (found.empty() || qsizetype(found.size()) < bad)
            continue;
        for (const auto &[rowid, rec] : found)
            offerLoose(rowid, rec);
    }
}

void Salvage::readThroughEngine()
{
    if (!m_engine)
        return;
    if (!m_sequenceKnown) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(
                m_engine, "SELECT seq FROM main.sqlite_sequence WHERE name = ?1 COLLATE NOCASE", -1,
                &stmt, nullptr)
            == SQLITE_OK) {
            const QByteArray name = shape.name.toUtf8();
            sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) == SQLITE_ROW)
                m_sequence = std::max(m_sequence, qint64(sqlite3_column_int64(stmt, 0)));
        }
        sqlite3_finalize(stmt);
    }

    const QString table = QStringLiteral("main.") + sqlQuoted(shape.name);
    const QByteArray rangeSql
        = (QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid BETWEEN ?1 AND ?2").arg(table))
              .toUtf8();
    const QByteArray singleSql
        = (QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid = ?1").arg(table)).toUtf8();
    sqlite3_stmt *range = nullptr;
    sqlite3_stmt *single = nullptr;
    if (sqlite3_prepare_v2(m_engine, rangeSql.constData(), -1, &range, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(m_engine, singleSql.constData(), -1, &single, nullptr) != SQLITE_OK
        || sqlite3_column_count(range) != 1 + shape.columns.size()) {
        sqlite3_finalize(range);
        sqlite3_finalize(single);
        return;
    }

    // Where rows can be at all: between the smallest and the largest key anything in the file
    // still shows. A failing range outside it is not split any further: nothing says a row
    // is there, and halving an empty stretch of 2^63 keys would never end.
    qint64 lo = 1;
    qint64 hi = std::max(m_sequence, m_maxKey);
    if (!rows.empty()) {
        lo = std::min(lo, rows.begin()->first);
        hi = std::max(hi, rows.rbegin()->first);
    }
    if (!m_indexRowids.empty()) {
        lo = std::min(lo, m_indexRowids.front());
        hi = std::max(hi, m_indexRowids.back());
    }
    const double width = hi >= lo ? double(hi) - double(lo) + 1 : 1;
    double settled = 0;
    auto settle = [&](qint64 a, qint64 b) {
        const qint64 from = std::max(a, lo);
        const qint64 to = std::min(b, hi);
        if (from <= to)
            settled += double(to) - double(from) + 1;
        m_progress.report(35, 65, settled / width);
    };

    const int columns = int(shape.columns.size());
    auto take = [&](sqlite3_stmt *stmt) {
        const qint64 rowid = sqlite3_column_int64(stmt, 0);
        if (m_rejected.contains(rowid))
            return rowid; // our own reading saw this cell broken: SQLite's reading of it is no
                          // better
        auto it = rows.find(rowid);
        if (it != rows.end() && it->second.source != Row::Loose)
            return rowid;
        QList<Value> values;
        values.reserve(columns);
        for (int c = 0; c < columns; ++c)
            values << (c == shape.keyColumn ? Value() : columnValue(stmt, c + 1));
        rows[rowid] = {encodeRecord(values), Row::Engine};
        return rowid;
    };

    // Every statement costs something even when it fails at once; a tree broken everywhere must
    // not cost more than a few per row.
    qint64 budget = 100000 + 8 * qint64(std::max(m_indexRowids.size(), rows.size()));
    std::vector<KeyRange> todo {{kMinKey, kMaxKey}};
    while (!todo.empty() && budget-- > 0) {
        const KeyRange r = todo.back();
        todo.pop_back();
        if (r.lo == r.hi) {
            sqlite3_bind_int64(single, 1, r.lo);
            while (sqlite3_step(single) == SQLITE_ROW)
                take(single);
            sqlite3_reset(single);
            settle(r.lo, r.hi);
            continue;
        }
        sqlite3_bind_int64(range, 1, r.lo);
        sqlite3_bind_int64(range, 2, r.hi);
        bool any = false;
        qint64 last = r.lo;
        int rc;
        while ((rc = sqlite3_step(range)) == SQLITE_ROW) {
            last = take(range);
            any = true;
        }
        sqlite3_reset(range);
        if (rc == SQLITE_DONE) {
            settle(r.lo, r.hi);
            continue;
        }
        // The rows come in key order: those before the failure are good, the rest is split.
        if (any && last == kMaxKey)
            continue;
        const qint64 start = any ? std::max(last + 1, r.lo) : r.lo;
        if (start > r.lo)
            settle(r.lo, start - 1);
        const qint64 from = std::max(start, lo);
        const qint64 to = std::min(r.hi, hi);
        if (from > to) {
            settle(start, r.hi);
            continue;
        }
        if (from == to) {
            todo.push_back({from, from});
        } else {
            const qint64 mid = from + (to - from) / 2;
            todo.push_back({mid + 1, to});
            todo.push_back({from, mid});
        }
    }
    sqlite3_finalize(range);
    sqlite3_finalize(single);
}

void Salvage::run()
{
    openEngine();
    readSchema();
    readTree();
    m_progress.report(10);
    readOtherTrees();
    readFreelist();
    m_progress.report(15);
    scanLoosePages();
    m_progress.report(35);
    readThroughEngine();
    m_progress.report(65);

    // The next key must stay above every key the table ever gave: the old sequence, and any
    // rowid still visible in the rows, the dividers of the tree or the index. A value far beyond
    // every row kept comes from a damaged page: taken as the sequence, it would leave the table
    // no key to give.
    const qint64 largestKept = rows.empty() ? 0 : std::max<qint64>(0, rows.rbegin()->first);
    sequenceFloor = largestKept;
    constexpr qint64 slack = qint64(1) << 32;
    const qint64 believable = largestKept > kMaxKey - slack ? kMaxKey : largestKept + slack;
    for (const qint64 candidate :
         {m_sequence, m_indexRowids.empty() ? 0 : m_indexRowids.back(), m_maxKey})
        if (candidate > sequenceFloor && candidate <= believable)
            sequenceFloor = candidate;

    if (m_indexRead) {
        qint64 indexOnly = 0;
        for (qint64 rowid : m_indexRowids)
            if (!rows.count(rowid))
                ++indexOnly;
        expected = qint64(rows.size()) + indexOnly;
    } else if (m_rootKnown && !m_treeDamaged) {
        expected = qint64(rows.size());
    }
}

// ---------------------------------------------------------------------------------------------
// Writing the new file

int quickCheck(sqlite3 *db, QString *message)
{
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
    QStringList problems;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const QString line
                = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            if (line != QLatin1String("ok") && problems.size() < 10)
                problems << line;
        }
    }
    if (rc != SQLITE_DONE) {
        *message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        return rc & 0xff;
    }
    sqlite3_finalize(stmt);
    *message = problems.join(QLatin1Char('\n'));
    return problems.isEmpty() ? SQLITE_OK : SQLITE_CORRUPT;
}

class Writer
{
public:
    Writer(const QString &path, Salvage &salvage, const TableDef &def, const FileImage &image,
           Progress &progress)
        : m_path(path), m_salvage(salvage), m_def(def), m_image(image), m_progress(progress)
    {
    }
    ~Writer()
    {
        sqlite3_finalize(m_insert);
        if (m_db)
            sqlite3_close(m_db);
    }

    bool write();
    qint64 written = 0;
    QString error;

private:
    bool fail(const QString &what)
    {
        error = m_db ? QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(m_db)))
                     : what;
        return false;
    }
    bool exec(const QString &sql)
    {
        return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    QString createSql() const;
    bool insertRows();
    bool setSequence();

    QString m_path;
    Salvage &m_salvage;
    const TableDef &m_def;
    const FileImage &m_image;
    Progress &m_progress;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    QStringList m_columns; // of the new table
};

// The definition's column order, unless the file lacks one of the definition's fields: then the
// file's own column list, so that the schema upgrade still finds the field missing and adds it.
QString Writer::createSql() const
{
    const TableShape &shape = m_salvage.shape;
    if (!shape.fromFile)
        return withoutSchema(m_def.createTableSql(), m_def);
    bool hasAll = true;
    bool definitionFirst = true;
    for (int i = 0; i < m_def.fields.size(); ++i) {
        const int at = shape.indexOf(m_def.fields.at(i).name);
        hasAll = hasAll && at >= 0;
        definitionFirst = definitionFirst && at == i;
    }
    if (!hasAll || definitionFirst)
        return shape.createSql;
    // Every field of the definition in its order, then what else the file has, each with the
    // type the file declared so that the values keep their storage class.
    QStringList columns;
    QSet<int> placed;
    auto columnSql = [&](int at) {
        placed.insert(at);
        if (at == shape.keyColumn)
            return sqlQuoted(shape.columns.at(at).name) + QStringLiteral(" INTEGER PRIMARY KEY")
                + (shape.autoIncrement ? QStringLiteral(" AUTOINCREMENT") : QString());
        return (sqlQuoted(shape.columns.at(at).name) + QLatin1Char(' ')
                + shape.columns.at(at).declared)
            .trimmed();
    };
    for (const FieldDef &f : m_def.fields)
        columns << columnSql(shape.indexOf(f.name));
    for (int i = 0; i < shape.columns.size(); ++i)
        if (!placed.contains(i))
            columns << columnSql(i);
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(sqlQuoted(shape.name), columns.join(QStringLiteral(", ")));
}

bool Writer::insertRows()
{
    const TableShape &shape = m_salvage.shape;
    // The new table's columns, as SQLite made them, each fed from the file's column of that name.
    QStringList names;
    QList<int> source;
    int key = -1;
    {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray sql
            = (QStringLiteral("PRAGMA table_info(") + sqlQuoted(shape.name) + QLatin1Char(')'))
                  .toUtf8();
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
            return fail(QStringLiteral("Lettura della tabella ricostruita"));
        QList<int> keys;
        QList<QString> types;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const QString name
                = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
            types << QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2)));
            if (sqlite3_column_int(stmt, 5) > 0)
                keys << int(names.size());
            names << name;
            source << shape.indexOf(name);
        }
        sqlite3_finalize(stmt);
        if (keys.size() == 1
            && types.at(keys.first()).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            key = keys.first();
    }
    if (names.isEmpty())
        return fail(QStringLiteral("Lettura della tabella ricostruita"));
    m_columns = names;

    QStringList columns;
    QStringList params;
    for (int i = 0; i < names.size(); ++i) {
        columns << sqlQuoted(names.at(i));
        params << QStringLiteral("?%1").arg(i + 1);
    }
    const int rowidParam = int(names.size()) + 1;
    if (key < 0) { // a table without a key of its own still keeps its rowids
        columns << QStringLiteral("rowid");
        params << QStringLiteral("?%1").arg(rowidParam);
    }
    const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(sqlQuoted(shape.name), columns.join(QStringLiteral(", ")),
                                    params.join(QStringLiteral(", ")))
                               .toUtf8();
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &m_insert, nullptr) != SQLITE_OK)
        return fail(QStringLiteral("Preparazione dell'inserimento"));

    const qint64 total = qint64(m_salvage.rows.size());
    qint64 done = 0;
    RecordFields fields;
    for (const auto &[rowid, row] : m_salvage.rows) {
        if ((++done & 255) == 0)
            m_progress.report(65, 95, double(done) / total);
        if (!splitRecord(row.record, &fields))
            continue;
        const auto *p = reinterpret_cast<const uchar *>(row.record.constData());
        const int encoding = row.source == Row::Engine ? SQLITE_UTF8 : m_image.encoding;
        for (int c = 0; c < names.size(); ++c) {
            const int param = c + 1;
            const int from = source.at(c);
            if (c == key) {
                sqlite3_bind_int64(m_insert, param, rowid);
            } else if (from < 0) {
                sqlite3_bind_null(m_insert, param);
            } else if (from >= fields.size()) {
                const Value &v = shape.columns.at(from).defaultValue;
                switch (v.type) {
                case SQLITE_INTEGER:
                    sqlite3_bind_int64(m_insert, param, v.integer);
                    break;
                case SQLITE_FLOAT:
                    sqlite3_bind_double(m_insert, param, v.real);
                    break;
                case SQLITE_TEXT:
                    sqlite3_bind_text(m_insert, param, v.bytes.constData(), int(v.bytes.size()),
                                      SQLITE_TRANSIENT);
                    break;
                case SQLITE_BLOB:
                    sqlite3_bind_blob(m_insert, param, v.bytes.constData(), int(v.bytes.size()),
                                      SQLITE_TRANSIENT);
                    break;
                default:
                    sqlite3_bind_null(m_insert, param);
                }
            } else {
                const RecordField &f = fields[from];
                const uchar *at = p + f.offset;
                if (f.type == 0) {
                    sqlite3_bind_null(m_insert, param);
                } else if (isIntegerType(f.type)) {
                    sqlite3_bind_int64(m_insert, param, fieldInteger(at, f.type));
                } else if (f.type == 7) {
                    sqlite3_bind_double(m_insert, param, fieldReal(at));
                } else if (isBlobType(f.type)) {
                    sqlite3_bind_blob64(m_insert, param, at, sqlite3_uint64(f.size),
                                        SQLITE_TRANSIENT);
                } else {
                    const QByteArray utf8 = utf8Text(at, f.size, encoding);
                    sqlite3_bind_text64(m_insert, param, utf8.constData(),
                                        sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
                }
            }
        }
        if (key < 0)
            sqlite3_bind_int64(m_insert, rowidParam, rowid);
        const int rc = sqlite3_step(m_insert);
        sqlite3_reset(m_insert);
        if (rc == SQLITE_DONE)
            ++written;
        else if ((rc & 0xff)
                 != SQLITE_CONSTRAINT) // a row the file's own rules refuse is lost alone
            return fail(QStringLiteral("Scrittura delle righe recuperate"));
    }
    return true;
}

bool Writer::setSequence()
{
    const TableShape &shape = m_salvage.shape;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'", -1,
                           &stmt, nullptr)
        != SQLITE_OK)
        return fail(QStringLiteral("Lettura dello schema ricostruito"));
    const bool hasSequence = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    if (!hasSequence || m_salvage.sequenceFloor <= 0)
        return true;
    const QByteArray name = shape.name.toUtf8();
    // Inserting with explicit keys already moved the sequence to the largest; the old sequence
    // may be higher still (rows deleted, or lost).
    const char *update = "UPDATE sqlite_sequence SET seq = ?1 WHERE name = ?2 AND seq < ?1";
    const char *insert = "INSERT INTO sqlite_sequence (name, seq) SELECT ?2, ?1 WHERE NOT EXISTS "
                         "(SELECT 1 FROM sqlite_sequence WHERE name = ?2)";
    for (const char *sql : {update, insert}) {
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            return fail(QStringLiteral("Aggiornamento della numerazione"));
        sqlite3_bind_int64(stmt, 1, m_salvage.sequenceFloor);
        sqlite3_bind_text(stmt, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            return fail(QStringLiteral("Aggiornamento della numerazione"));
    }
    return true;
}

bool Writer::write()
{
    // A journal left by an earlier attempt would be rolled back into the new file.
    for (const QString &stale : {m_path, m_path + QStringLiteral("-journal")}) {
        const QFileInfo info(stale);
        if (!info.exists() && !info.isSymLink())
            continue;
        if (!info.isFile() || !QFile::remove(stale))
            return fail(QStringLiteral("Impossibile preparare il file %1: il nome è già in uso")
                            .arg(native(stale)));
    }
    const QByteArray path = QFile::encodeName(m_path);
    if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr)
        != SQLITE_OK)
        return fail(QStringLiteral("Impossibile creare il file %1").arg(native(m_path)));
    sqlite3_extended_result_codes(m_db, 0);
    exec(QStringLiteral("PRAGMA page_size = %1").arg(kPageSize));
    exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
    if (!exec(QStringLiteral("BEGIN")))
        return fail(QStringLiteral("Impossibile scrivere il file %1").arg(native(m_path)));

    QString create = createSql();
    if (!execSchemaStatement(m_db, create, QLatin1String("CREATE TABLE"))) {
        // The file's own statement is SQLite's and ran once; should it not run again, the
        // columns it gave are enough.
        QStringList columns;
        const TableShape &shape = m_salvage.shape;
        for (int i = 0; i < shape.columns.size(); ++i)
            columns << (i == shape.keyColumn ? sqlQuoted(shape.columns.at(i).name)
                                + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT")
                                             : (sqlQuoted(shape.columns.at(i).name)
                                                + QLatin1Char(' ') + shape.columns.at(i).declared)
                                                   .trimmed());
        create = QStringLiteral("CREATE TABLE %1 (%2)")
                     .arg(sqlQuoted(shape.name), columns.join(QStringLiteral(", ")));
        if (!execSchemaStatement(m_db, create, QLatin1String("CREATE TABLE")))
            return fail(QStringLiteral("Impossibile creare la tabella %1").arg(shape.name));
    }
    if (!insertRows() || !setSequence())
        return false;
    m_progress.report(95);

    // The indexes last: one sort instead of an update per row. An index on a field the old file
    // does not have yet comes with the schema upgrade.
    const QStringList indexSql = m_def.createIndexSql();
    for (int i = 0; i < m_def.indexes.size() && i < indexSql.size(); ++i) {
        const IndexDef &index = m_def.indexes.at(i);
        bool fieldsPresent = true;
        for (const QString &field : QStringList {index.field} + index.alsoOn)
            fieldsPresent = fieldsPresent && m_columns.contains(field, Qt::CaseInsensitive);
        if (fieldsPresent && !exec(withoutSchema(indexSql.at(i), m_def)))
            return fail(QStringLiteral("Impossibile creare l'indice %1").arg(index.name));
    }
    for (const SchemaEntry &index : std::as_const(m_salvage.otherIndexes))
        execSchemaStatement(
            m_db, index.sql,
            QLatin1String("CREATE INDEX")); // the file's own, when they still make sense
    if (m_image.headerTrusted) {
        exec(QStringLiteral("PRAGMA user_version = %1").arg(qint32(m_image.userVersion)));
        exec(QStringLiteral("PRAGMA application_id = %1").arg(qint32(m_image.applicationId)));
    }
    if (!exec(QStringLiteral("COMMIT")))
        return fail(QStringLiteral("Impossibile scrivere il file %1").arg(native(m_path)));
    m_progress.report(97);

    QString problems;
    if (quickCheck(m_db, &problems) != SQLITE_OK) {
        error = QStringLiteral("Il file ricostruito non supera la verifica: %1").arg(problems);
        return false;
    }
    sqlite3_finalize(m_insert);
    m_insert = nullptr;
    if (sqlite3_close(m_db) != SQLITE_OK) {
        m_db = nullptr;
        error = QStringLiteral("Impossibile chiudere il file %1").arg(native(m_path));
        return false;
    }
    m_db = nullptr;
    DurableFile::syncFile(m_path);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Journals

const QStringList &companionSuffixes()
{
    static const QStringList suffixes {QStringLiteral("-journal"), QStringLiteral("-wal"),
                                       QStringLiteral("-shm")};
    return suffixes;
}

// An interrupted transaction leaves its journal beside the file; the next opening rolls it back.
bool needsReplay(const QString &path)
{
    return QFileInfo(path + QStringLiteral("-journal")).size() > 0
        || QFileInfo(path + QStringLiteral("-wal")).size() > 0;
}

// Lets SQLite replay the journal on a copy, as the next opening would on the file: the copy's
// path, or empty when that cannot be done.
QString replayedCopy(const QString &path, const QString &dir)
{
    const QString copy = QDir(dir).filePath(QStringLiteral("replay.db"));
    if (!QFile::copy(path, copy))
        return QString();
    for (const QString &suffix : companionSuffixes())
        if (QFileInfo::exists(path + suffix) && suffix != QLatin1String("-shm"))
            QFile::copy(path + suffix, copy + suffix);
    sqlite3 *db = nullptr;
    const QByteArray name = QFile::encodeName(copy);
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    return copy;
}

QString asidePathFor(const QString &path)
{
    // Not "*.DAT", "*.IDX" nor "*.BLB" in any case: backups and the table list pass it by.
    const QString stem = path + QStringLiteral(".danneggiato-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString candidate = stem;
    for (int n = 2;
         QFileInfo::exists(candidate) || QFileInfo::exists(candidate + QStringLiteral("-journal"));
         ++n)
        candidate = stem + QLatin1Char('-') + QString::number(n);
    return candidate;
}

// Puts the rebuilt file in place of the damaged one, which goes aside with its journal: a
// journal left under the old name would be rolled back into the new file. The damaged file is
// kept aside as a second name (a copy where links are not possible) and the rebuilt file then
// replaces it in one rename, so at no instant is the table's file missing or empty: a kill
// anywhere leaves either the damaged file, to be repaired again, or the rebuilt one.
bool swapIn(const QString &path, const QString &rebuilt, const QString &aside, QString *error)
{
    const QByteArray pathBytes = QFile::encodeName(path);
    const QByteArray asideBytes = QFile::encodeName(aside);
#if defined(Q_OS_UNIX)
    const bool linked = ::link(pathBytes.constData(), asideBytes.constData()) == 0;
#else
    const bool linked = false;
#endif
    if (!linked && !QFile::copy(path, aside)) {
        *error = QStringLiteral("Impossibile mettere da parte il file danneggiato %1")
                     .arg(native(path));
        return false;
    }
    CrashPoint::reach("repair-aside");
    QStringList moved;
    auto undo = [&] {
        for (const QString &suffix : std::as_const(moved))
            QFile::rename(aside + suffix, path + suffix);
        QFile::remove(aside);
    };
    for (const QString &suffix : companionSuffixes()) {
        if (!QFileInfo::exists(path + suffix))
            continue;
        QFile companion(path + suffix);
        if (!companion.rename(aside + suffix)) {
            *error = QStringLiteral("Impossibile mettere da parte il file %1: %2")
                         .arg(native(path + suffix), companion.errorString());
            undo();
            return false;
        }
        moved << suffix;
        CrashPoint::reach("repair-companion");
    }
    if (std::rename(QFile::encodeName(rebuilt).constData(), pathBytes.constData()) != 0) {
        *error = QStringLiteral("Impossibile sostituire il file %1: %2")
                     .arg(native(path), QString::fromLocal8Bit(std::strerror(errno)));
        undo();
        return false;
    }
    DurableFile::syncDirectory(QFileInfo(path).absolutePath());
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------

QString repairWorkPath(const QString &path)
{
    return path + QStringLiteral(".rebuild");
}

TableFileCheck checkTableFile(const QString &path)
{
    TableFileCheck check;
    if (!QFileInfo(path).isFile()) {
        check.code = SQLITE_CANTOPEN;
        check.message = QStringLiteral("Il file %1 non esiste").arg(native(path));
        return check;
    }
    QTemporaryDir scratch;
    QString target = path;
    if (needsReplay(path) && scratch.isValid()) {
        const QString copy = replayedCopy(path, scratch.path());
        if (!copy.isEmpty())
            target = copy;
    }
    sqlite3 *db = nullptr;
    const QByteArray name = QFile::encodeName(target);
    const int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        check.code = rc & 0xff;
        check.message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    } else {
        check.code = quickCheck(db, &check.message);
    }
    sqlite3_close(db);
    return check;
}

RepairReport repairTableFile(const QString &path, const TableDef &def,
                             const std::function<void(int)> &progressCallback)
{
    RepairReport report;
    Progress progress(progressCallback);
    progress.report(0);
    auto done = [&]() -> RepairReport {
        progress.report(100);
        return report;
    };

    if (!QFileInfo(path).isFile()) {
        report.error = QStringLiteral("Il file %1 non esiste").arg(native(path));
        return done();
    }
    FileImage image;
    {
        QTemporaryDir scratch;
        QString source = path;
        if (needsReplay(path) && scratch.isValid()) {
            const QString copy = replayedCopy(path, scratch.path());
            if (!copy.isEmpty())
                source = copy;
        }
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly)) {
            report.error = QStringLiteral("Impossibile leggere il file %1: %2")
                               .arg(native(path), file.errorString());
            return done();
        }
        image.bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            report.error = QStringLiteral("Impossibile leggere il file %1: %2")
                               .arg(native(path), file.errorString());
            return done();
        }
    }
    progress.report(3);
    prepareImage(image);
    progress.report(5);

    const QString rebuilt = repairWorkPath(path);
    qint64 written = 0;
    qint64 expected = -1;
    {
        Salvage salvage(image, def, progress);
        salvage.run();
        Writer writer(rebuilt, salvage, def, image, progress);
        const bool ok = writer.write();
        written = writer.written;
        expected = salvage.expected;
        if (!ok) {
            report.error = writer.error;
        }
    }
    if (!report.error.isEmpty()) {
        if (QFileInfo(rebuilt).isFile())
            QFile::remove(rebuilt);
        if (QFileInfo(rebuilt + QStringLiteral("-journal")).isFile())
            QFile::remove(rebuilt + QStringLiteral("-journal"));
        return done();
    }

    const QString aside = asidePathFor(path);
    if (!swapIn(path, rebuilt, aside, &report.error)) {
        QFile::remove(rebuilt);
        return done();
    }
    report.ok = true;
    report.rowsRecovered = written;
    report.rowsExpected = expected < 0 ? -1 : std::max(expected, written);
    report.damagedCopy = aside;
    return done();
}
