#include "data/Database.h"

#include "data/SqlDialect.h"
#include "data/TableDefs.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <sqlite3.h>

namespace {
constexpr int kBusyTimeoutMs = 2000;
// The page size every table file is created with; the repair of a file whose header was
// destroyed relies on knowing it.
constexpr int kPageSize = 4096;

// A link whose target is gone: the engine would create the target wherever it points.
bool danglingLink(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() && !info.exists();
}

QString danglingLinkText(const QString &path)
{
    return QStringLiteral("Il file %1 è un collegamento a %2, che non esiste.\n"
                          "Ripristinare il file o eliminare il collegamento.")
        .arg(QDir::toNativeSeparators(path),
             QDir::toNativeSeparators(QFileInfo(path).symLinkTarget()));
}

bool holdsSomething(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.size() > 0;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Statement

Statement::Statement(Database *db, sqlite3_stmt *stmt, bool owned)
    : m_db(db), m_stmt(stmt), m_owned(owned)
{
}

Statement::Statement(Statement &&other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt), m_owned(other.m_owned)
{
    other.m_stmt = nullptr;
}

Statement::~Statement()
{
    if (!m_stmt)
        return;
    if (m_owned) {
        sqlite3_finalize(m_stmt);
    } else {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

void Statement::bind(int position, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, position);
    } else {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(m_stmt, position, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, position, value.toDouble());
            break;
        default: {
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, position, utf8.constData(), int(utf8.size()),
                                   SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        Database::raise(sqlite3_db_handle(m_stmt), rc);
}

void Statement::bind(const QString &name, const QVariant &value)
{
    const QByteArray key = (QLatin1Char(':') + name).toUtf8();
    int position = sqlite3_bind_parameter_index(m_stmt, key.constData());
    if (position == 0) {
        // Parameter names ignore letter case, as the rest of the SQL does.
        for (int i = 1; i <= parameterCount(); ++i)
            if (parameterName(i).compare(name, Qt::CaseInsensitive) == 0)
                position = i;
    }
    if (position == 0)
        throw DataSetError(QStringLiteral("Parametro '%1' non trovato").arg(name));
    bind(position, value);
}

int Statement::parameterCount() const
{
    return sqlite3_bind_parameter_count(m_stmt);
}

QString Statement::parameterName(int position) const
{
    const char *name = sqlite3_bind_parameter_name(m_stmt, position);
    return name ? QString::fromUtf8(name + 1) : QString();
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        if (m_db && !m_db->m_changed.isEmpty() && !m_db->inTransaction())
            m_db->recordAutocommitted();
        return false;
    }
    Database::raise(sqlite3_db_handle(m_stmt), rc);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

QVariant Statement::column(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column)));
    }
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, column)),
                                   sqlite3_column_bytes(m_stmt, column)));
    default:
        return QVariant();
    }
}

// The typed reads take the column's value once and look at it directly, where each
// sqlite3_column_*() call would go through the statement's error and lock bookkeeping again: in a
// loop over a year's vouchers that bookkeeping costs as much as reading the values. The
// connection is opened without a mutex (SQLITE_OPEN_NOMUTEX), so the engine makes no difference
// between the protected and unprotected values the sqlite3_value_*() functions take.
namespace {
sqlite3_value *valueOf(sqlite3_stmt *stmt, int column)
{
    Q_ASSERT(sqlite3_db_mutex(sqlite3_db_handle(stmt)) == nullptr);
    return sqlite3_column_value(stmt, column);
}
} // namespace

bool Statement::columnIsNull(int column) const
{
    return sqlite3_value_type(valueOf(m_stmt, column)) == SQLITE_NULL;
}

double Statement::columnDouble(int column) const
{
    sqlite3_value *value = valueOf(m_stmt, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_FLOAT:
    case SQLITE_INTEGER: // as QVariant converts a qint64
    case SQLITE_NULL:
        return sqlite3_value_double(value);
    default: // a text or bytes read as a number the way the rest of the program reads them
        return this->column(column).toDouble();
    }
}

qint64 Statement::columnInt64(int column) const
{
    sqlite3_value *value = valueOf(m_stmt, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
    case SQLITE_NULL:
        return sqlite3_value_int64(value);
    default: // QVariant rounds a double where the engine would cut it
        return this->column(column).toLongLong();
    }
}

QString Statement::columnString(int column) const
{
    sqlite3_value *value = valueOf(m_stmt, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
        return QString::fromUtf8(text, sqlite3_value_bytes(value));
    }
    case SQLITE_NULL:
        return QString();
    default: // a number written as QVariant writes it, not as the engine would
        return this->column(column).toString();
    }
}

std::optional<QByteArrayView> Statement::columnUtf8(int column) const
{
    sqlite3_value *value = valueOf(m_stmt, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
        return QByteArrayView(text, sqlite3_value_bytes(value));
    }
    case SQLITE_NULL:
        return QByteArrayView();
    default:
        return std::nullopt;
    }
}

// ---------------------------------------------------------------------------------------------
// Database

QString missingTableText(const QString &tableFile, const QString &directory)
{
    return QStringLiteral("Nella cartella dei dati %2 manca la tabella \"%1\": il file non c'è, "
                          "è vuoto oppure non contiene la tabella, mentre le altre tabelle sono "
                          "presenti.")
        .arg(tableFile, QDir::toNativeSeparators(directory));
}

Database::Database(const QString &name, QObject *parent) : QObject(parent), m_name(name) { }

Database::~Database()
{
    close();
}

void Database::setDirectory(const QString &directory)
{
    m_directory = directory;
}

QString Database::mainFilePath() const
{
    return QDir(m_directory).filePath(m_name + QStringLiteral(".db"));
}

void Database::addTableDef(const TableDef *def)
{
    if (!m_defs.contains(def))
        m_defs << def;
}

QString Database::tableFilePath(const TableDef &def) const
{
    const QDir dir(m_directory);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    // Prefer the exact spelling, then any spelling of the same name.
    if (entries.contains(def.fileName))
        return dir.filePath(def.fileName);
    for (const QString &entry : entries)
        if (entry.compare(def.fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return dir.filePath(def.fileName);
}

void Database::raise(int rc) const
{
    raise(m_db, rc);
}

void Database::raise(sqlite3 *db, int rc)
{
    // The connection's own message is the precise one ("no such column: X"); when the connection
    // no longer reports this error, the generic text of the code still says what happened.
    const bool current = db && (sqlite3_extended_errcode(db) & 0xff) == (rc & 0xff);
    const int extended = current ? sqlite3_extended_errcode(db) : rc;
    const QString message = QString::fromUtf8(current ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    throw DbError(rc & 0xff, extended, message);
}

Database::DirectoryState Database::survey() const
{
    // Asked of every table file of the directory, not only of this connection's: the ledger's
    // and the registers' connections must agree on what the directory is.
    DirectoryState state;
    for (const TableDef *def : TableDefs::all()) {
        if (!holdsSomething(tableFilePath(*def)))
            continue;
        state.newInstallation = false;
        if (TableDefs::addedLater(*def))
            state.beforeAddedTables = false;
    }
    return state;
}

void Database::open(const std::optional<DirectoryState> &given)
{
    if (m_db)
        return;
    if (!QDir().mkpath(m_directory))
        throw DbError(SQLITE_CANTOPEN, SQLITE_CANTOPEN,
                      QStringLiteral("Impossibile creare la cartella dei dati %1")
                          .arg(QDir::toNativeSeparators(m_directory)));
    if (danglingLink(mainFilePath()))
        throw DbError(SQLITE_CANTOPEN, SQLITE_CANTOPEN, danglingLinkText(mainFilePath()));

    openConnection();
    if (!mainFileUsable()) {
        // The file holds no table: a damaged one is simply made again, instead of failing every
        // table attached to it.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        QFile::remove(mainFilePath());
        openConnection();
    }

    const DirectoryState state = given ? *given : survey();
    m_newInstallation = state.newInstallation;
    m_beforeAddedTables = state.beforeAddedTables;

    for (const TableDef *def : std::as_const(m_defs)) {
        try {
            attach(*def);
        } catch (const DbError &) {
            // Raised again, with its own message, when the table is opened.
        }
    }
}

void Database::openReadOnly()
{
    if (m_db)
        return;
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(
        ":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        raise(nullptr, rc);
    }
    m_db = db;
    m_readOnly = true;
    m_newInstallation = false;
    m_beforeAddedTables = false;
    installUpdateHook();
    sqlite3_extended_result_codes(m_db, 1);
    for (const TableDef *def : std::as_const(m_defs)) {
        try {
            attach(*def);
        } catch (const DbError &) {
            // Left detached: whoever reads it says so.
        }
    }
}

void Database::openConnection()
{
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(mainFilePath());
    const int rc = sqlite3_open_v2(path.constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        const DbError error(rc & 0xff, rc,
                            QStringLiteral("%1: %2").arg(QString::fromUtf8(sqlite3_errmsg(db)),
                                                         QDir::toNativeSeparators(mainFilePath())));
        sqlite3_close(db);
        throw error;
    }
    m_db = db;
    installUpdateHook();
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(m_db, 1);
    // A rollback journal (SQLite's default) is what makes a commit across attached files atomic.
    sqlite3_exec(m_db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
}

bool Database::mainFileUsable()
{
    const int rc
        = sqlite3_exec(m_db, "PRAGMA main.schema_version", nullptr, nullptr, nullptr) & 0xff;
    if (rc != SQLITE_NOTADB && rc != SQLITE_CORRUPT)
        return true;
    // A journal beside it belongs to an interrupted commit: the engine must play it back, so
    // the file stays and its error comes out when the tables open.
    return holdsSomething(mainFilePath() + QStringLiteral("-journal"));
}

void Database::acceptEmptyTable(const TableDef &def)
{
    m_acceptedEmpty.insert(def.schemaName());
}

QStringList Database::missingColumns(const TableDef &def)
{
    QStringList columns;
    Statement info = prepare(QStringLiteral("PRAGMA %1.table_info(%2)")
                                 .arg(sqlQuoted(def.schemaName()), sqlQuoted(def.tableName)));
    while (info.step())
        columns << info.column(1).toString();
    return def.missingFields(columns);
}

void Database::removeStaleMasterJournals()
{
    const QDir dir(m_directory);
    const QFileInfoList masters
        = dir.entryInfoList({m_name + QStringLiteral(".db-mj*")}, QDir::Files | QDir::Hidden);
    if (masters.isEmpty())
        return;
    // A table journal names its master journal in a record at its end.
    constexpr qint64 kTail = 64 * 1024;
    QList<QByteArray> tails;
    for (const QFileInfo &journal :
         dir.entryInfoList({QStringLiteral("*-journal")}, QDir::Files | QDir::Hidden)) {
        QFile file(journal.filePath());
        if (!file.open(QIODevice::ReadOnly))
            return; // a journal we cannot read may name any of them
        if (file.size() > kTail)
            file.seek(file.size() - kTail);
        tails << file.readAll();
    }
    // The file system's clock, not the program's: it is compared with the files' own times.
    const QDateTime now = QDateTime::currentDateTime();
    for (const QFileInfo &master : masters) {
        // A young one may belong to a commit another program is making right now.
        if (master.lastModified().secsTo(now) < 60)
            continue;
        const QByteArray name = QFile::encodeName(master.fileName());
        const bool named = std::any_of(tails.cbegin(), tails.cend(),
                                       [&](const QByteArray &tail) { return tail.contains(name); });
        if (!named)
            QFile::remove(master.filePath());
    }
}

void Database::ensureOpen()
{
    if (!m_db)
        open();
}

void Database::close()
{
    if (!m_db)
        return;
    emit closing();
    if (m_depth > 0) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_depth = 0;
        m_aborted = false;
        m_keptOnRollback.clear();
    }
    m_changed.clear();
    m_actName.clear();
    finalizeStatements();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_readOnly = false;
    m_attached.clear();
}

void Database::finalizeStatements()
{
    for (sqlite3_stmt *stmt : std::as_const(m_statements))
        sqlite3_finalize(stmt);
    m_statements.clear();
}

bool Database::isAttached(const TableDef &def) const
{
    return m_attached.contains(def.schemaName());
}

void Database::attach(const TableDef &def)
{
    ensureOpen();
    if (isAttached(def))
        return;
    const QString path = tableFilePath(def);
    if (danglingLink(path))
        throw TableFileError(TableFileError::Kind::DanglingLink, def.fileName,
                             danglingLinkText(path));
    // A directory kept by a version before the tables added later (none of them holds
    // anything) gets them empty, as a new installation would; once one of them holds
    // something, a missing one is asked about like any other table.
    const bool mayCreate = !m_readOnly
        && (m_newInstallation || m_acceptedEmpty.contains(def.schemaName())
            || (m_beforeAddedTables && TableDefs::addedLater(def))
            || TableDefs::createdWhenMissing(def));
    if (!mayCreate && !holdsSomething(path))
        throw TableFileError(TableFileError::Kind::Missing, def.fileName,
                             missingTableText(def.fileName, m_directory));
    {
        Statement stmt
            = prepare(QStringLiteral("ATTACH DATABASE ?1 AS ") + sqlQuoted(def.schemaName()));
        // Read-only, the file is named by a URI that says so: nothing can be written to it.
        stmt.bind(1,
                  m_readOnly ? QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)
                          + QStringLiteral("?mode=ro")
                             : path);
        stmt.step();
    }
    m_attached.insert(def.schemaName());
    if (m_readOnly) {
        try {
            createTableIfMissing(def, false);
        } catch (...) {
            detach(def);
            throw;
        }
        return;
    }
    try {
        // A file once opened in WAL mode by another program would make our commits across
        // files non-atomic: every table file uses the rollback journal.
        QString mode;
        {
            Statement journal = prepare(
                QStringLiteral("PRAGMA %1.journal_mode = DELETE").arg(sqlQuoted(def.schemaName())));
            if (journal.step())
                mode = journal.column(0).toString();
        }
        if (mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
            throw DbError(SQLITE_BUSY, SQLITE_BUSY,
                          QStringLiteral("%1: impossibile usare il giornale di ripristino")
                              .arg(def.fileName));
        createTableIfMissing(def, mayCreate);
    } catch (...) {
        detach(def);
        throw;
    }
}

void Database::detach(const TableDef &def)
{
    if (!m_db || !isAttached(def))
        return;
    const QByteArray sql
        = (QStringLiteral("DETACH DATABASE ") + sqlQuoted(def.schemaName())).toUtf8();
    const int rc = sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        raise(rc);
    m_attached.remove(def.schemaName());
}

void Database::createTableIfMissing(const TableDef &def, bool mayCreate)
{
    // Reading the schema also proves the file is a database: a file that is not fails here with
    // SQLite's own code (26), which the table check reads.
    {
        Statement probe = prepare(QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE "
                                                 "type = 'table' AND name = ?1 COLLATE NOCASE")
                                      .arg(sqlQuoted(def.schemaName())));
        probe.bind(1, def.tableName);
        probe.step();
        if (probe.column(0).toLongLong() > 0) {
            ensureIndexes(def);
            return;
        }
    }
    if (!mayCreate)
        throw TableFileError(TableFileError::Kind::Missing, def.fileName,
                             missingTableText(def.fileName, m_directory));
    // A new installation: the table file is created empty with its indexes, all at once.
    const QByteArray pragma = QStringLiteral("PRAGMA %1.page_size = %2")
                                  .arg(sqlQuoted(def.schemaName()))
                                  .arg(kPageSize)
                                  .toUtf8();
    sqlite3_exec(m_db, pragma.constData(), nullptr, nullptr, nullptr);
    Transaction transaction(*this);
    exec(def.createTableSql());
    for (const QString &index : def.createIndexSql())
        exec(index);
    transaction.commit();
}

void Database::ensureIndexes(const TableDef &def)
{
    // Files written before an index was added get it now. An index only makes queries faster:
    // a file that cannot take it (read-only, locked) works without it.
    if (m_readOnly)
        return;
    for (const QString &index : def.createIndexSql()) {
        try {
            exec(index);
        } catch (const DbError &) {
        }
    }
}

Statement Database::prepare(const QString &sql)
{
    ensureOpen();
    // Cached under the program's own text, so a statement run again skips the translation too.
    auto it = m_statements.constFind(sql);
    if (it != m_statements.constEnd() && !sqlite3_stmt_busy(it.value()))
        return Statement(this, it.value(), false);

    const QString translated = SqlDialect::translate(sql);
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = translated.toUtf8();
    const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK)
        raise(rc);
    if (!stmt) // only blanks or a comment
        throw DbError(SQLITE_MISUSE, SQLITE_MISUSE, QStringLiteral("Istruzione SQL vuota"));
    if (it != m_statements.constEnd()) // the cached one is in use further up the stack
        return Statement(this, stmt, true);
    m_statements.insert(sql, stmt);
    return Statement(this, stmt, false);
}

void Database::exec(const QString &sql)
{
    Statement stmt = prepare(sql);
    while (stmt.step()) { }
}

void Database::execScript(const QString &script)
{
    const QStringList statements = SqlDialect::splitScript(script);
    Transaction transaction(*this);
    for (const QString &sql : statements)
        exec(sql);
    transaction.commit();
}

void Database::startTransaction()
{
    ensureOpen();
    if (m_depth == 0) {
        const int rc = sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            raise(rc);
        m_aborted = false;
    }
    ++m_depth;
}

void Database::commit()
{
    if (m_depth == 0)
        return;
    if (m_depth > 1) {
        --m_depth; // the outermost level writes
        return;
    }
    if (m_aborted) {
        rollback();
        throw DbError(
            SQLITE_ABORT, SQLITE_ABORT,
            QStringLiteral("La modifica non è stata salvata: una sua parte non è riuscita."));
    }
    try {
        recordChanges();
    } catch (...) {
        rollback();
        throw;
    }
    const int rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // A failed COMMIT leaves the transaction open; undo it so nothing half-written remains.
        const DbError error(rc & 0xff, sqlite3_extended_errcode(m_db),
                            QString::fromUtf8(sqlite3_errmsg(m_db)));
        rollback();
        throw error;
    }
    m_depth = 0;
    m_keptOnRollback.clear();
    m_actName.clear();
}

void Database::rollback()
{
    if (m_depth == 0 || !m_db)
        return;
    --m_depth;
    const int rc = sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    // What was rolled back was never changed; a kept change written again below is.
    m_changed.clear();
    if (m_depth == 0)
        m_actName.clear();
    writeKeptChanges();
    if (m_depth > 0) {
        // The outer levels go on unwinding, or on writing: what they write stays uncommitted,
        // in a transaction that can only end in a rollback.
        m_aborted = true;
        sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
    } else {
        m_aborted = false;
    }
    emit rolledBack();
    if (rc != SQLITE_OK)
        raise(rc);
}

void Database::keepOnRollback(std::function<void(Database &)> redo)
{
    if (m_depth > 0)
        m_keptOnRollback.append(std::move(redo));
}

void Database::writeKeptChanges()
{
    const QList<std::function<void(Database &)>> kept = std::exchange(m_keptOnRollback, {});
    if (kept.isEmpty())
        return;
    if (sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return;
    try {
        for (const auto &redo : kept)
            redo(*this);
        recordChanges();
        if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
            return;
    } catch (const std::exception &error) {
        qWarning("a change kept across a rollback could not be written again: %s", error.what());
    }
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------
// The changes a recorder writes down

void Database::setChangeRecorder(const QList<const TableDef *> &watched, ChangeRecorder recorder)
{
    m_watchedSchemas.clear();
    for (const TableDef *def : watched)
        m_watchedSchemas << def->schemaName().toUtf8();
    m_recorder = std::move(recorder);
    m_changed.clear();
    installUpdateHook();
}

void Database::nameAct(const QString &act)
{
    if (m_depth > 0 && m_actName.isEmpty())
        m_actName = act;
}

void Database::installUpdateHook()
{
    if (m_db)
        sqlite3_update_hook(m_db, m_recorder ? &Database::updateHook : nullptr, this);
}

void Database::updateHook(void *self, int, const char *schema, const char *, long long rowid)
{
    auto *db = static_cast<Database *>(self);
    if (db->m_recording)
        return;
    const QByteArrayView name(schema);
    for (int i = 0; i < db->m_watchedSchemas.size(); ++i) {
        if (db->m_watchedSchemas.at(i) == name) {
            db->m_changed.append({i, rowid});
            return;
        }
    }
}

void Database::recordChanges()
{
    if (!m_recorder || m_changed.isEmpty())
        return;
    // A row changed several times by one act is recorded once, as the act left it.
    QList<ChangedRow> rows = std::exchange(m_changed, {});
    std::sort(rows.begin(), rows.end(), [](const ChangedRow &a, const ChangedRow &b) {
        return a.table != b.table ? a.table < b.table : a.rowid < b.rowid;
    });
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // What the recorder inserts must not pass for the caller's last insert: a table object
    // reads the key of the record it appended from the connection right after the statement.
    const sqlite3_int64 lastInsert = sqlite3_last_insert_rowid(m_db);
    m_recording = true;
    try {
        m_recorder(*this, m_actName, rows);
    } catch (...) {
        m_recording = false;
        sqlite3_set_last_insert_rowid(m_db, lastInsert);
        throw;
    }
    m_recording = false;
    sqlite3_set_last_insert_rowid(m_db, lastInsert);
}

void Database::recordAutocommitted()
{
    // The change is already in the files: its record follows at once, in a transaction of its
    // own. Should that fail, the next verification finds the row as changed outside the program.
    try {
        Transaction transaction(*this);
        transaction.commit();
    } catch (const std::exception &error) {
        qWarning("a change could not be recorded: %s", error.what());
    }
}
