#include "data/repair/Salvage.h"

#include <algorithm>

// The rows on leaf pages that no tree reaches any more: under a destroyed interior page, or
// reached by mistake from outside the key range their parent gives. They come back only for
// keys the broken part of the tree covered, and only when their records fit the table, since a
// page no tree reaches may just as well be free, another table's or garbage.

namespace Repair {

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
        if (splitRecord(record, &fields) && fitsShape(shape, record, fields, m_image.encoding))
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
            if (wantRows && fitsShape(shape, record, fields, m_image.encoding))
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

} // namespace Repair
