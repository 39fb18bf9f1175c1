/*
 * Tells whether a table file can be opened as the given definition. It returns an empty string
 * when it can, and otherwise the reason. A read-only connection first runs SQLite's quick check,
 * stopping at the first problem. It then reads the column names of the table named by the
 * definition and requires each defined field to be present, ignoring case. ReadOnlyFile keeps the
 * connection and its open result, so any failing step reports the engine's own message.
 */
#include "data/TableFileInspection.h"

#include "data/TableDefs.h"

#include <QFile>
#include <QSet>
#include <sqlite3.h>

namespace {
// One read-only connection, closed whatever way the inspection ends.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const QString &path)
    {
        // The open result is kept, because the connection handle can still be set on failure and
        // error() prefers its message.
        m_rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY,
                               nullptr);
    }
    ~ReadOnlyFile() { sqlite3_close(m_db); }
    bool opened() const { return m_rc == SQLITE_OK; }
    QString error() const
    {
        return QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(m_rc));
    }

    // The first column of every row, with `parameter` bound to ?1; false on an engine error.
    bool column(const QString &sql, QStringList *values, const QString &parameter = QString())
    {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray text = sql.toUtf8();
        const QByteArray bound = parameter.toUtf8();
        int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr);
        // Binds ?1 only when a parameter was given. SQLITE_STATIC holds because `bound` outlives
        // the statement, which is finalized before the function returns.
        if (rc == SQLITE_OK && !parameter.isNull())
            rc = sqlite3_bind_text(stmt, 1, bound.constData(), int(bound.size()), SQLITE_STATIC);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                *values << QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        }
        sqlite3_finalize(stmt);
        // Only a loop that ran to SQLITE_DONE counts as success. A failed prepare or bind, or an
        // error partway through, returns false, and any rows already appended stay in `values`.
        return rc == SQLITE_DONE;
    }

private:
    sqlite3 *m_db = nullptr;
    int m_rc = SQLITE_OK;
};
} // namespace

QString tableFileProblem(const QString &path, const TableDef &def)
{
    ReadOnlyFile file(path);
    if (!file.opened())
        return file.error();
    QStringList check;
    if (!file.column(QStringLiteral("PRAGMA quick_check(1)"), &check))
        return file.error();
    // A sound file yields the single row "ok"; otherwise the rows found are returned, joined one
    // per line.
    if (check != QStringList {QStringLiteral("ok")})
        return check.join(QLatin1Char('\n'));

    QStringList columns;
    if (!file.column(QStringLiteral("SELECT name FROM pragma_table_info(?1)"), &columns,
                     def.tableName))
        return file.error();
    // An empty column list means the file has no table of that name.
    if (columns.isEmpty())
        return QStringLiteral("il file non contiene la tabella %1").arg(def.tableName);
    QSet<QString> present;
    for (const QString &name : std::as_const(columns))
        present.insert(name.toLower());
    // A buoni file lacking Data_Rendiconto passes, while a Rendiconto file lacking Dispon returns
    // that field's name.
    for (const FieldDef &field : def.fields)
        if (!present.contains(field.name.toLower()) && !TableDefs::addedByUpgrade(def, field.name))
            return QStringLiteral("la tabella non contiene il campo %1").arg(field.name);
    return QString();
}
