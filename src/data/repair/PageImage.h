#pragma once

#include <QByteArray>
#include <QSet>
#include <algorithm>
#include <sqlite3.h>

// A damaged table file read into memory as SQLite's pages: the file header (made anew when the
// old one is destroyed), the b-tree pages, the overflow chains that carry long payloads, the
// freelist. Every reading here is bounded by the bytes the file still has and gives up on a
// value that cannot be right, since any page may hold garbage; nothing is ever written back to
// the file.

namespace Repair {

// The page size Database creates every table file with: the fallback when a destroyed header
// no longer says, and the page size of every rebuilt file.
constexpr int kPageSize = 4096;
constexpr int kHeaderSize = 100;

constexpr uchar kIndexInterior = 0x02;
constexpr uchar kTableInterior = 0x05;
constexpr uchar kIndexLeaf = 0x0A;
constexpr uchar kTableLeaf = 0x0D;

inline quint16 be16(const uchar *p)
{
    return quint16((p[0] << 8) | p[1]);
}

inline quint32 be32(const uchar *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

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

// Makes the in-memory copy readable as a database. A header that is no longer one (the first
// sector overwritten) is written anew: the page size is the one the pages themselves show, our
// creation constant when they show none. The freelist it pointed to is then unknown.
void prepareImage(FileImage &image);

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

// Reads the header of b-tree page `no`: false when the page is not in the file, is not a b-tree
// page, or its cell pointers would run past its end.
bool loadPage(const FileImage &image, quint32 no, BTreePage *page);

// The payload of a cell whose bytes on the page start at localStart: the local part, then the
// overflow chain, which must end exactly with the payload and never return to a page. Every
// chain page followed costs one of *budget; the pages of a chain read whole join *used.
bool readPayload(const FileImage &image, const BTreePage &page, int localStart, quint64 payloadSize,
                 bool indexTree, qint64 *budget, QSet<quint32> *used, QByteArray *out);

// The pages the header's freelist lists. Free pages may still hold rows deleted long ago. Empty
// when the header is not the file's own (the freelist is then unknown) and when the list is
// garbage: it crosses a page of `used` (the trees and their overflow chains) or does not add up
// to the count the header gives. A list cut off by the end of a truncated file gives what was
// read.
QSet<quint32> freelistPages(const FileImage &image, const QSet<quint32> &used);

} // namespace Repair
