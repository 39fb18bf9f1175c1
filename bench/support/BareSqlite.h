#pragma once

#include <QtGlobal>
#include <sqlite3.h>

// What the baselines use of the engine alone, shared so that each benchmark's bare pass is the
// same plain code.
namespace BareSqlite {

// The year with the most vouchers; the first of them when several have as many. Throws
// std::runtime_error when the data directory has no vouchers.
qint64 largestYear(sqlite3 *db);

// A statement prepared for the length of a scope.
class Prepared
{
public:
    Prepared(sqlite3 *db, const char *sql); // throws std::runtime_error
    ~Prepared() { sqlite3_finalize(m_stmt); }
    Prepared(const Prepared &) = delete;
    Prepared &operator=(const Prepared &) = delete;
    operator sqlite3_stmt *() const { return m_stmt; }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace BareSqlite
