#include "data/repair/PageImage.h"

#include <cstring>
#include <limits>

namespace Repair {

namespace {

const char kMagic[16]
    = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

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

} // namespace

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
        // The engine keeps the page count in the header, valid while the number beside it
        // matches the change counter: a header that says exactly how long the file is has not
        // been damaged, whatever the pages look like (a file of a few long notes is mostly
        // overflow pages, which no vote on the page size can tell from anything else).
        const bool sizeAgrees = be32(h + 92) == be32(h + 24) && be32(h + 28) > 0
            && qint64(be32(h + 28)) * size == b.size();
        if (validPageSize(size) && size - reserved >= 480 && h[21] == 64 && h[22] == 32
            && h[23] == 32 && (sizeAgrees || pageSizeScore(b, size) >= bestScore / 2)) {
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

bool readPayload(const FileImage &image, const BTreePage &page, int localStart, quint64 payloadSize,
                 bool indexTree, qint64 *budget, QSet<quint32> *used, QByteArray *out)
{
    const qint64 u = image.usable;
    const qint64 maxLocal = indexTree ? ((u - 12) * 64 / 255) - 23 : u - 35;
    const qint64 minLocal = ((u - 12) * 32 / 255) - 23;
    // No payload is larger than the file that holds it.
    if (payloadSize > quint64(image.bytes.size()))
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
        if (--*budget < 0 || next < 2 || next > image.pageCount || chain.contains(next))
            return false;
        chain.insert(next);
        const uchar *base;
        int size;
        if (!image.page(next, &base, &size))
            return false;
        const qint64 take = std::min<qint64>(total - done, u - 4);
        if (size < 4 + take)
            return false;
        std::memcpy(out->data() + done, base + 4, size_t(take));
        done += take;
        next = be32(base);
    }
    used->unite(chain);
    return true;
}

QSet<quint32> freelistPages(const FileImage &image, const QSet<quint32> &used)
{
    // Without a header the freelist is unknown, and only the key ranges of the broken tree stand
    // guard against the rows on free pages. A list that crosses a page some tree uses, or does
    // not add up to the count the header gives, is garbage and guards nothing.
    if (!image.headerTrusted)
        return {};
    const int perTrunk = image.usable / 4 - 2;
    QSet<quint32> free;
    quint32 counted = 0;
    quint32 trunk = image.freelistTrunk;
    while (trunk != 0) {
        const uchar *base;
        int size;
        if (trunk > image.pageCount) {
            // Cut off with the end of a truncated file: what was read is still free.
            return free;
        }
        if (free.contains(trunk) || used.contains(trunk) || !image.page(trunk, &base, &size)
            || size < 8)
            return {};
        free.insert(trunk);
        ++counted;
        const quint32 leaves = be32(base + 4);
        if (leaves > quint32(perTrunk) || 8 + 4 * qint64(leaves) > size)
            return {};
        for (quint32 i = 0; i < leaves; ++i) {
            const quint32 leaf = be32(base + 8 + 4 * i);
            if (leaf < 2 || used.contains(leaf) || free.contains(leaf))
                return {};
            free.insert(leaf);
            ++counted;
        }
        trunk = be32(base);
    }
    return counted == image.freelistCount ? free : QSet<quint32>();
}

} // namespace Repair
