#pragma once

#include "data/FieldDef.h"
#include "data/repair/PageImage.h"
#include "data/repair/Reporting.h"
#include "data/repair/Salvage.h"
#include "data/repair/TableShape.h"

#include <QString>
#include <QStringList>
#include <sqlite3.h>

// The new table file a repair writes from what was salvaged, under a name of its own beside the
// damaged file: the table (in the definition's column order where the file allows it), every
// row, the key sequence, the definition's indexes and the file's own. It is written in one
// transaction, must pass quick_check and reaches the disk before anyone may put it in place.

namespace Repair {

// Runs PRAGMA quick_check: SQLITE_OK, SQLITE_CORRUPT with the first problems in *message, or
// the error that stopped the check.
int quickCheck(sqlite3 *db, QString *message);

// The CREATE TABLE of the rebuilt file. The definition's column order, unless the file lacks
// one of the definition's fields: then the file's own column list, so that the schema upgrade
// still finds the field missing and adds it.
QString rebuiltTableSql(const TableShape &shape, const TableDef &def);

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

} // namespace Repair
