/*
 * Writes the rebuilt table file from the salvaged rows and checks it. Writer::write removes any
 * stale file and journal, creates the database with kPageSize and a DELETE journal, and in one
 * transaction creates the table, inserts the rows, raises the AUTOINCREMENT sequence and adds the
 * indexes. It then commits, runs quickCheck, closes the file and syncs it. insertRows reads the
 * created table's columns back and fills m_columns, which the index step later uses to skip
 * indexes on absent fields. rebuiltTableSql decides whether the file's own CREATE TABLE is kept or
 * rewritten in the definition's column order.
 */
#include "data/repair/RebuiltFile.h"

#include "core/DurableFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace Repair {

// Returns SQLITE_OK with an empty message, SQLITE_CORRUPT with up to ten problem lines joined by
// newlines, or the primary code of a failed prepare or step together with SQLite's error message.
int quickCheck(sqlite3 *db, QString *message)
{
    sqlite3_stmt *stmt = nullptr;
    // When prepare fails, rc is not SQLITE_DONE and the error branch below takes over; finalizing
    // the null statement there does nothing.
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
    QStringList problems;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const QString line
                = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            if (line != QLatin1String("ok") && problems.size() < 10)
                problems << line;
        }
    }
    if (rc != SQLITE_DONE) {
        *message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        // Masking with 0xff reduces an extended result code to its primary code.
        return rc & 0xff;
    }
    sqlite3_finalize(stmt);
    *message = problems.join(QLatin1Char('\n'));
    return problems.isEmpty() ? SQLITE_OK : SQLITE_CORRUPT;
}

QString rebuiltTableSql(const TableShape &shape, const TableDef &def)
{
    // Without a shape read from the file, the definition's own statement is used, with its schema
    // name removed.
    if (!shape.fromFile)
        return withoutSchema(def.createTableSql(), def);
    bool hasAll = true;
    bool definitionFirst = true;
    for (int i = 0; i < def.fields.size(); ++i) {
        const int at = shape.indexOf(def.fields.at(i).name);
        hasAll = hasAll && at >= 0;
        definitionFirst = definitionFirst && at == i;
    }
    // If the file lacks a field of the definition, or already has every one at its own position
    // (extras may follow), the file's statement is kept as it is. Example: for fields A, B, file
    // columns A, B, C keep the file's SQL, while B, A, C are rewritten as A, B, C.
    if (!hasAll || definitionFirst)
        return shape.createSql;
    // Every field of the definition in its order, then what else the file has, each with the
    // type the file declared so that the values keep their storage class.
    QStringList columns;
    QSet<int> placed;
    auto columnSql = [&](int at) {
        placed.insert(at);
        // The key column keeps INTEGER PRIMARY KEY so it stays the rowid alias, with AUTOINCREMENT
        // only when the file had it. Other columns are trimmed so an empty declared type leaves no
        // trailing space.
        if (at == shape.keyColumn)
            return sqlQuoted(shape.columns.at(at).name) + QStringLiteral(" INTEGER PRIMARY KEY")
                + (shape.autoIncrement ? QStringLiteral(" AUTOINCREMENT") : QString());
        return (sqlQuoted(shape.columns.at(at).name) + QLatin1Char(' ')
                + shape.columns.at(at).declared)
            .trimmed();
    };
    // hasAll held above, so indexOf is never negative here.
    for (const FieldDef &f : def.fields)
        columns << columnSql(shape.indexOf(f.name));
    for (int i = 0; i < shape.columns.size(); ++i)
        if (!placed.contains(i))
            columns << columnSql(i);
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(sqlQuoted(shape.name), columns.join(QStringLiteral(", ")));
}

// Inserts every salvaged row into the table write created, column by column, taking each value
// from the record field that feeds that column. A row the table's constraints refuse is skipped,
// and only rows stored are counted in written.
bool Writer::insertRows()
{
    const TableShape &shape = m_salvage.shape;
    // The new table's columns, as SQLite made them, each fed from the file's column of that name.
    QStringList names;
    QList<int> source;
    int key = -1;
    {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray sql
            = (QStringLiteral("PRAGMA table_info(") + sqlQuoted(shape.name) + QLatin1Char(')'))
                  .toUtf8();
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
            return fail(QStringLiteral("Lettura della tabella ricostruita"));
        QList<int> keys;
        QList<QString> types;
        // table_info returns name in column 1, declared type in column 2 and the position within
        // the primary key in column 5, 0 when not part of it.
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const QString name
                = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
            types << QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2)));
            if (sqlite3_column_int(stmt, 5) > 0)
                keys << int(names.size());
            names << name;
            // -1 when the file has no column of this name; that column is bound NULL.
            source << shape.indexOf(name);
        }
        sqlite3_finalize(stmt);
        // Only a lone primary key declared exactly INTEGER aliases the rowid. That column is then
        // bound from the rowid, since SQLite stores NULL for it in the record.
        if (keys.size() == 1
            && types.at(keys.first()).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            key = keys.first();
    }
    if (names.isEmpty())
        return fail(QStringLiteral("Lettura della tabella ricostruita"));
    m_columns = names;

    QStringList columns;
    QStringList params;
    for (int i = 0; i < names.size(); ++i) {
        columns << sqlQuoted(names.at(i));
        // Numbered parameters let the rowid go last: with three columns and no key, the values are
        // ?1, ?2, ?3 and the rowid is ?4.
        params << QStringLiteral("?%1").arg(i + 1);
    }
    const int rowidParam = int(names.size()) + 1;
    if (key < 0) { // a table without a key of its own still keeps its rowids
        columns << QStringLiteral("rowid");
        params << QStringLiteral("?%1").arg(rowidParam);
    }
    const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(sqlQuoted(shape.name), columns.join(QStringLiteral(", ")),
                                    params.join(QStringLiteral(", ")))
                               .toUtf8();
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &m_insert, nullptr) != SQLITE_OK)
        return fail(QStringLiteral("Preparazione dell'inserimento"));

    const qint64 total = qint64(m_salvage.rows.size());
    qint64 done = 0;
    RecordFields fields;
    for (const auto &[rowid, row] : m_salvage.rows) {
        // Progress every 256 rows, mapped onto 65–95.
        if ((++done & 255) == 0)
            m_progress.report(65, 95, double(done) / total);
        if (!splitRecord(row.record, &fields))
            continue;
        const auto *p = reinterpret_cast<const uchar *>(row.record.constData());
        // Text from rows whose source is Row::Engine is read as UTF-8; other records use the
        // encoding of the damaged file.
        const int encoding = row.source == Row::Engine ? SQLITE_UTF8 : m_image.encoding;
        for (int c = 0; c < names.size(); ++c) {
            const int param = c + 1;
            const int from = source.at(c);
            if (c == key) {
                sqlite3_bind_int64(m_insert, param, rowid);
            } else if (from < 0) {
                sqlite3_bind_null(m_insert, param);
            } else if (from >= fields.size()) {
                const Value &v = shape.columns.at(from).defaultValue;
                switch (v.type) {
                case SQLITE_INTEGER:
                    sqlite3_bind_int64(m_insert, param, v.integer);
                    break;
                case SQLITE_FLOAT:
                    sqlite3_bind_double(m_insert, param, v.real);
                    break;
                case SQLITE_TEXT:
                    sqlite3_bind_text(m_insert, param, v.bytes.constData(), int(v.bytes.size()),
                                      SQLITE_TRANSIENT);
                    break;
                case SQLITE_BLOB:
                    sqlite3_bind_blob(m_insert, param, v.bytes.constData(), int(v.bytes.size()),
                                      SQLITE_TRANSIENT);
                    break;
                default:
                    sqlite3_bind_null(m_insert, param);
                }
            } else {
                const RecordField &f = fields[from];
                const uchar *at = p + f.offset;
                // Serial type 0 is NULL and 7 a float; the helpers recognise integers and blobs,
                // and what remains is text, converted to UTF-8.
                if (f.type == 0) {
                    sqlite3_bind_null(m_insert, param);
                } else if (isIntegerType(f.type)) {
                    sqlite3_bind_int64(m_insert, param, fieldInteger(at, f.type));
                } else if (f.type == 7) {
                    sqlite3_bind_double(m_insert, param, fieldReal(at));
                } else if (isBlobType(f.type)) {
                    sqlite3_bind_blob64(m_insert, param, at, sqlite3_uint64(f.size),
                                        SQLITE_TRANSIENT);
                } else {
                    const QByteArray utf8 = utf8Text(at, f.size, encoding);
                    sqlite3_bind_text64(m_insert, param, utf8.constData(),
                                        sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
                }
            }
        }
        if (key < 0)
            sqlite3_bind_int64(m_insert, rowidParam, rowid);
        const int rc = sqlite3_step(m_insert);
        // Every parameter is bound again on each row, so a reset without clearing bindings is
        // enough.
        sqlite3_reset(m_insert);
        if (rc == SQLITE_DONE)
            ++written;
        else if ((rc & 0xff)
                 != SQLITE_CONSTRAINT) // a row the file's own rules refuse is lost alone
            return fail(QStringLiteral("Scrittura delle righe recuperate"));
    }
    return true;
}

// Raises the table's sqlite_sequence entry to sequenceFloor, never lowering it. Nothing happens
// when the schema has no sqlite_sequence or the floor is not above zero.
bool Writer::setSequence()
{
    const TableShape &shape = m_salvage.shape;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'", -1,
                           &stmt, nullptr)
        != SQLITE_OK)
        return fail(QStringLiteral("Lettura dello schema ricostruito"));
    const bool hasSequence = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    if (!hasSequence || m_salvage.sequenceFloor <= 0)
        return true;
    const QByteArray name = shape.name.toUtf8();
    // Inserting with explicit keys already moved the sequence to the largest; the old sequence
    // may be higher still (rows deleted, or lost).
    const char *update = "UPDATE sqlite_sequence SET seq = ?1 WHERE name = ?2 AND seq < ?1";
    const char *insert = "INSERT INTO sqlite_sequence (name, seq) SELECT ?2, ?1 WHERE NOT EXISTS "
                         "(SELECT 1 FROM sqlite_sequence WHERE name = ?2)";
    for (const char *sql : {update, insert}) {
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            return fail(QStringLiteral("Aggiornamento della numerazione"));
        sqlite3_bind_int64(stmt, 1, m_salvage.sequenceFloor);
        sqlite3_bind_text(stmt, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            return fail(QStringLiteral("Aggiornamento della numerazione"));
    }
    return true;
}

bool Writer::write()
{
    // A journal left by an earlier attempt would be rolled back into the new file.
    for (const QString &stale : {m_path, m_path + QStringLiteral("-journal")}) {
        const QFileInfo info(stale);
        // A dangling symlink is not reported as existing, so isSymLink catches it too. Anything
        // that is not a regular file, such as a directory, stops the write.
        if (!info.exists() && !info.isSymLink())
            continue;
        if (!info.isFile() || !QFile::remove(stale))
            return fail(QStringLiteral("Impossibile preparare il file %1: il nome è già in uso")
                            .arg(native(stale)));
    }
    const QByteArray path = QFile::encodeName(m_path);
    if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr)
        != SQLITE_OK)
        return fail(QStringLiteral("Impossibile creare il file %1").arg(native(m_path)));
    // Primary result codes only, so the checks on rc & 0xff and on SQLITE_CONSTRAINT see plain
    // codes.
    sqlite3_extended_result_codes(m_db, 0);
    // The page size has to be set before anything is written to the new file, or it does not
    // apply.
    exec(QStringLiteral("PRAGMA page_size = %1").arg(kPageSize));
    exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
    // Everything up to COMMIT is one transaction, so an interrupted write leaves no half-filled
    // table.
    if (!exec(QStringLiteral("BEGIN")))
        return fail(QStringLiteral("Impossibile scrivere il file %1").arg(native(m_path)));

    QString create = rebuiltTableSql(m_salvage.shape, m_def);
    if (!execSchemaStatement(m_db, create, QLatin1String("CREATE TABLE"))) {
        // The file's own statement is SQLite's and ran once; should it not run again, the
        // columns it gave are enough.
        QStringList columns;
        const TableShape &shape = m_salvage.shape;
        for (int i = 0; i < shape.columns.size(); ++i)
            columns << (i == shape.keyColumn ? sqlQuoted(shape.columns.at(i).name)
                                + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT")
                                             : (sqlQuoted(shape.columns.at(i).name)
                                                + QLatin1Char(' ') + shape.columns.at(i).declared)
                                                   .trimmed());
        // This fallback always makes the key column AUTOINCREMENT, and every other column takes
        // its declared type from the file.
        create = QStringLiteral("CREATE TABLE %1 (%2)")
                     .arg(sqlQuoted(shape.name), columns.join(QStringLiteral(", ")));
        if (!execSchemaStatement(m_db, create, QLatin1String("CREATE TABLE")))
            return fail(QStringLiteral("Impossibile creare la tabella %1").arg(shape.name));
    }
    // insertRows must come first: it fills m_columns and moves the sequence, which setSequence
    // then only raises.
    if (!insertRows() || !setSequence())
        return false;
    m_progress.report(95);

    // The indexes last: one sort instead of an update per row. An index on a field the old file
    // does not have yet comes with the schema upgrade.
    const QStringList indexSql = m_def.createIndexSql();
    // Pairs each index definition with its statement, up to the shorter list. Field names are
    // compared without regard to case.
    for (int i = 0; i < m_def.indexes.size() && i < indexSql.size(); ++i) {
        const IndexDef &index = m_def.indexes.at(i);
        bool fieldsPresent = true;
        for (const QString &field : QStringList {index.field} + index.alsoOn)
            fieldsPresent = fieldsPresent && m_columns.contains(field, Qt::CaseInsensitive);
        if (fieldsPresent && !exec(withoutSchema(indexSql.at(i), m_def)))
            return fail(QStringLiteral("Impossibile creare l'indice %1").arg(index.name));
    }
    // Results are ignored: one of the file's indexes that no longer fits is simply left out.
    for (const SchemaEntry &index : std::as_const(m_salvage.otherIndexes))
        execSchemaStatement(
            m_db, index.sql,
            QLatin1String("CREATE INDEX")); // the file's own, when they still make sense
    if (m_image.headerTrusted) {
        exec(QStringLiteral("PRAGMA user_version = %1").arg(qint32(m_image.userVersion)));
        exec(QStringLiteral("PRAGMA application_id = %1").arg(qint32(m_image.applicationId)));
    }
    if (!exec(QStringLiteral("COMMIT")))
        return fail(QStringLiteral("Impossibile scrivere il file %1").arg(native(m_path)));
    m_progress.report(97);

    QString problems;
    // On failure the connection is left open.
    if (quickCheck(m_db, &problems) != SQLITE_OK) {
        error = QStringLiteral("Il file ricostruito non supera la verifica: %1").arg(problems);
        return false;
    }
    // Finalizing the insert statement first lets sqlite3_close succeed; an open statement makes it
    // fail.
    sqlite3_finalize(m_insert);
    m_insert = nullptr;
    if (sqlite3_close(m_db) != SQLITE_OK) {
        m_db = nullptr;
        error = QStringLiteral("Impossibile chiudere il file %1").arg(native(m_path));
        return false;
    }
    m_db = nullptr;
    // The file is synced after closing, so its contents are on disk before it is renamed into
    // place.
    DurableFile::syncFile(m_path);
    return true;
}

} // namespace Repair
