/*
 * Gives benchmark baselines direct engine access: a query for the year holding the most vouchers,
 * and a statement wrapper that finalizes on leaving its scope and throws when preparing fails.
 */
#include "support/BareSqlite.h"

#include <stdexcept>

namespace BareSqlite {

qint64 largestYear(sqlite3 *db)
{
    // Ties fall to the lowest year id.
    const Prepared s(db,
                     "SELECT R.ID_Esercizio, COUNT(*) AS n FROM Rendiconto R"
                     " JOIN ARCHIVIO_BUONI B ON (B.id_rendiconto = R.ID_RENDICONTO)"
                     " GROUP BY R.ID_Esercizio ORDER BY n DESC, R.ID_Esercizio LIMIT 1");
    if (sqlite3_step(s) != SQLITE_ROW)
        throw std::runtime_error("the data directory has no vouchers");
    return sqlite3_column_int64(s, 0);
}

Prepared::Prepared(sqlite3 *db, const char *sql)
{
    if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

} // namespace BareSqlite
