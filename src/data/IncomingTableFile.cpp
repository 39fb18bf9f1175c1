#include "data/IncomingTableFile.h"

#include "data/TableDefs.h"
#include "data/TableRepair.h"

#include <QFile>
#include <sqlite3.h>

namespace {
// The column names of `table` in the file; false with the engine's message when it cannot say.
bool readColumns(const QString &path, const QString &table, QStringList *columns, QString *error)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    // Each step runs only if the one before returned SQLITE_OK, so one test at the end covers them
    // all. Success means the row loop ended in SQLITE_DONE.
    int rc
        = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1)", -1, &stmt, nullptr);
    // Bound with SQLITE_STATIC, so these bytes must outlive the statement. They do: the statement
    // is finalized before the function returns.
    const QByteArray name = table.toUtf8();
    if (rc == SQLITE_OK)
        rc = sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            *columns << QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    }
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
        *error = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return ok;
}
} // namespace

QString tableFileProblem(const QString &path, const TableDef &def)
{
    const TableFileCheck check = checkTableFile(path);
    if (!check.healthy())
        return check.message;
    QStringList columns;
    QString error;
    if (!readColumns(path, def.tableName, &columns, &error))
        return error;
    if (columns.isEmpty())
        return QStringLiteral("il file non contiene la tabella %1").arg(def.tableName);
    for (const QString &field : def.missingFields(columns))
        if (!TableDefs::addedByUpgrade(def, field))
            return QStringLiteral("la tabella non contiene il campo %1").arg(field);
    return QString();
}
