#include "data/repair/Salvage.h"

#include <QString>
#include <algorithm>

// What SQLite itself still reads of the damaged file, opened in memory over our copy: the rows
// of rowid ranges, a failing range halved until the failure is cornered, and the sequence when
// our own reading of the pages did not find it.

namespace Repair {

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

} // namespace Repair
