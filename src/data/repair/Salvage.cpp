#include "data/repair/Salvage.h"

#include <QString>
#include <algorithm>

// Our own reading of the file's trees, cell by cell: the schema on page 1, the table from its
// root, the other tables and indexes (for the sequence, and for how many rows there were), and
// the order in which the three sources of rows are asked.

namespace Repair {

namespace {

// SQLite itself gives up at a depth of 20; twice that is surely a cycle or garbage.
constexpr int kMaxTreeDepth = 40;

} // namespace

QString Salvage::text(const QByteArray &record, const RecordField &f) const
{
    if (!isTextType(f.type))
        return QString();
    return QString::fromUtf8(utf8Text(
        reinterpret_cast<const uchar *>(record.constData()) + f.offset, f.size, m_image.encoding));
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
    if (!readPayload(m_image, page, offset + n1 + n2, payload, false, &m_overflowBudget, &m_used,
                     record)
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
        if (readPayload(m_image, page, offset + childBytes + n, payload, true, &m_overflowBudget,
                        &m_used, &record)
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

void Salvage::run()
{
    openEngine();
    readSchema();
    readTree();
    m_progress.report(10);
    readOtherTrees();
    // Free pages may still hold rows deleted long ago: they must not come back.
    m_free = freelistPages(m_image, m_used);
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

} // namespace Repair
