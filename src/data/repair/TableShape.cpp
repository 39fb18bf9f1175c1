#include "data/repair/TableShape.h"

#include <algorithm>

namespace Repair {

// The order of the tests matters because the checks overlap: "FLOATING POINT" contains "INT" and
// so is Integer, and "CHARINT" is Integer too. An empty declaration is Blob, and an unrecognised
// one such as "DECIMAL(10,2)" falls through to Numeric.
Affinity affinityOf(const QString &declared)
{
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT")))
        return Affinity::Integer;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB"))
        || t.contains(QLatin1String("TEXT")))
        return Affinity::Text;
    if (t.isEmpty() || t.contains(QLatin1String("BLOB")))
        return Affinity::Blob;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA"))
        || t.contains(QLatin1String("DOUB")))
        return Affinity::Real;
    return Affinity::Numeric;
}

bool execSchemaStatement(sqlite3 *db, const QString &sql, const QLatin1String &kind)
{
    const QString simplified = sql.simplified();
    // Compared on the whitespace-collapsed text, so leading spaces or line breaks before the
    // keyword do not cause a refusal.
    if (!simplified.startsWith(kind, Qt::CaseInsensitive))
        return false;
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    // A prepare that succeeds with no statement (text that is empty or only a comment) is refused
    // as well; finalizing a null statement does nothing.
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, &tail) != SQLITE_OK
        || !stmt) {
        sqlite3_finalize(stmt);
        return false;
    }
    // Only whitespace and semicolons may follow the first statement, so "CREATE TABLE t(a); DROP
    // TABLE x" is refused, and so is a trailing comment.
    const bool single = QByteArray(tail).trimmed().replace(';', "").trimmed().isEmpty();
    const bool ok = single && sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_finalize(stmt);
    return ok;
}

bool shapeFromSql(const QString &sql, const QString &name, TableShape *shape)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = execSchemaStatement(db, sql, QLatin1String("CREATE TABLE"));
    QList<Column> columns;
    QList<int> keys;
    QList<QString> defaults;
    if (ok) {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray info
            = (QStringLiteral("PRAGMA table_info(") + sqlQuoted(name) + QLatin1Char(')')).toUtf8();
        ok = sqlite3_prepare_v2(db, info.constData(), -1, &stmt, nullptr) == SQLITE_OK;
        while (ok && sqlite3_step(stmt) == SQLITE_ROW) {
            Column c;
            c.name
                = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
            c.declared
                = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2)));
            c.affinity = affinityOf(c.declared);
            // Column 4 holds the default as SQL expression text, not as a value; a missing default
            // is kept as an empty string so that it is skipped below.
            defaults << (sqlite3_column_type(stmt, 4) == SQLITE_NULL
                             ? QString()
                             : QString::fromUtf8(
                                 reinterpret_cast<const char *>(sqlite3_column_text(stmt, 4))));
            // Column 5 is the column's place in the primary key, 0 for columns outside it.
            if (sqlite3_column_int(stmt, 5) > 0)
                keys << int(columns.size());
            columns << c;
        }
        sqlite3_finalize(stmt);
        ok = ok && !columns.isEmpty();
    }
    if (ok) {
        for (int i = 0; i < columns.size(); ++i) {
            if (defaults.at(i).isEmpty())
                continue;
            sqlite3_stmt *stmt = nullptr;
            // Each default is evaluated by selecting its expression in the scratch database; if
            // that fails, the column keeps a default-constructed defaultValue.
            const QByteArray select = (QStringLiteral("SELECT ") + defaults.at(i)).toUtf8();
            if (sqlite3_prepare_v2(db, select.constData(), -1, &stmt, nullptr) == SQLITE_OK
                && sqlite3_step(stmt) == SQLITE_ROW)
                columns[i].defaultValue = columnValue(stmt, 0);
            sqlite3_finalize(stmt);
        }
        sqlite3_stmt *stmt = nullptr;
        // SQLite creates sqlite_sequence only for a table declared with AUTOINCREMENT, and the
        // scratch database holds nothing else.
        shape->autoIncrement
            = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'",
                                 -1, &stmt, nullptr)
                == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW;
        sqlite3_finalize(stmt);
        // The output is written only on success; fromFile is never set here.
        shape->name = name;
        shape->createSql = sql;
        shape->columns = columns;
        // Only a single-column key declared exactly "INTEGER" is the rowid. "INT PRIMARY KEY", or
        // a key over two columns, gives -1.
        shape->keyColumn = (keys.size() == 1
                            && columns.at(keys.first())
                                    .declared.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive)
                                == 0)
            ? keys.first()
            : -1;
    }
    sqlite3_close(db);
    return ok;
}

QString withoutSchema(QString sql, const TableDef &def)
{
    // Every occurrence of the quoted schema name followed by a dot is removed, wherever it appears
    // in the text.
    return sql.replace(sqlQuoted(def.schemaName()) + QLatin1Char('.'), QString());
}

bool fitsShape(const TableShape &shape, const QByteArray &record, const RecordFields &fields,
               int encoding)
{
    const int columns = int(shape.columns.size());
    // Records written before a column was added hold fewer values.
    const int fewest = std::max(2, columns - 3);
    // With 10 columns a record may hold 7 to 10 values; with 3 columns, 2 or 3; with 1 column,
    // exactly 1.
    if (fields.size() > columns || fields.size() < std::min(fewest, columns))
        return false;
    const auto *p = reinterpret_cast<const uchar *>(record.constData());
    for (int i = 0; i < fields.size(); ++i) {
        const quint64 t = fields[i].type;
        if (i == shape.keyColumn) {
            // Serial type 0 is NULL in SQLite's record format.
            if (t != 0)
                return false;
            continue;
        }
        switch (shape.columns.at(i).affinity) {
        case Affinity::Text:
            if (t != 0 && !isTextType(t))
                return false;
            break;
        case Affinity::Integer:
        case Affinity::Real:
            if (isBlobType(t))
                return false;
            break;
        case Affinity::Numeric:
        case Affinity::Blob:
            break;
        }
        // This runs for every column, including Blob and Numeric ones, so any text value in a
        // UTF-8 file must be valid.
        if (isTextType(t) && encoding == SQLITE_UTF8
            && !validUtf8(p + fields[i].offset, fields[i].size))
            return false;
    }
    return true;
}

} // namespace Repair
