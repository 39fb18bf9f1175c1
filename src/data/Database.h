#pragma once

#include "data/DbError.h"
#include "data/FieldDef.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QVariant>
#include <functional>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;
class Database;

// One prepared statement in use. Statements are prepared once per connection and reused; this
// guard resets the statement and clears its bindings when it goes out of scope, so a statement
// abandoned halfway (an exception between two steps) never holds a read lock.
class Statement
{
public:
    Statement(Database *db, sqlite3_stmt *stmt, bool owned);
    Statement(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();

    void bind(int position, const QVariant &value); // 1-based
    void bind(const QString &name, const QVariant &value); // ":name"
    int parameterCount() const;
    QString parameterName(int position) const; // without the colon
    // Steps once: true while a row is ready, false when done. Throws DbError.
    bool step();
    int columnCount() const;
    QString columnName(int column) const;
    QVariant column(int column) const; // NULL -> invalid QVariant
    // Typed reads of the current row for loops over many rows: no QVariant is made and a text
    // is looked at where the engine keeps it. Each gives what column() and QVariant's own
    // conversion give, also for a value stored with another type than the one asked (a file
    // written by another program), which goes through column().
    bool columnIsNull(int column) const;
    double columnDouble(int column) const; // NULL -> 0
    qint64 columnInt64(int column) const; // NULL -> 0
    QString columnString(int column) const; // NULL -> a null string
    // A value stored as text, in UTF-8 as the engine holds it, valid until the next step; a null
    // view for NULL; nothing for a number or bytes (columnString() converts those).
    std::optional<QByteArrayView> columnUtf8(int column) const;
    sqlite3_stmt *handle() const { return m_stmt; }

private:
    Database *m_db;
    sqlite3_stmt *m_stmt;
    bool m_owned; // finalised on destruction instead of being returned to the cache
};

// The connection to the data directory. Every table file is ATTACHed under its own schema name,
// so SQL sees every table by its bare name and one transaction spans all files. The connection's
// main file ("DB_ECONOMO.db") holds no table: SQLite commits across attached files atomically only
// when the main database is a real file and the journal is a rollback journal.
class Database : public QObject
{
    Q_OBJECT
public:
    explicit Database(const QString &name = QStringLiteral("DB_ECONOMO"),
                      QObject *parent = nullptr);
    ~Database() override;

    QString databaseName() const { return m_name; }
    void setDirectory(const QString &directory);
    QString directory() const { return m_directory; }
    QString mainFilePath() const;

    void addTableDef(const TableDef *def);
    const QList<const TableDef *> &tableDefs() const { return m_defs; }
    // The file of a table in the directory, found without regard to letter case, so that
    // "ARCHIVIO_BUONI.dat" written by another system is still our table; the table's own
    // spelling when no such file exists yet.
    QString tableFilePath(const TableDef &def) const;

    // Opens the connection (creating the directory) and attaches every table file. A new
    // installation (no table file holds anything yet) gets its empty tables; otherwise a table
    // whose file is missing, empty or without its table is not created behind the user's back:
    // attaching it raises TableFileError until acceptEmptyTable(). A table file that cannot be
    // attached does not stop the opening: its error is raised again when its table is opened.
    // The connection's own file holds no table: when it is not a database (and no interrupted
    // commit waits in its journal) it is made again.
    // What the directory holds before a connection creates anything: no table file holding
    // anything (a new installation), none of the tables added later holding anything (a
    // directory kept by an earlier version). Connections sharing a directory open with the
    // state surveyed once, before the first of them creates its files.
    struct DirectoryState
    {
        bool newInstallation = true;
        bool beforeAddedTables = true;
    };
    DirectoryState survey() const;
    void open(const std::optional<DirectoryState> &state = std::nullopt);
    // Opens the table files of the directory only to read them, writing nothing there: no
    // connection file, no table or index created (a table whose file is missing stays
    // detached). For files that are not the program's yet, such as a backup being restored.
    void openReadOnly();
    void close();
    bool isOpen() const { return m_db != nullptr; }

    bool isNewInstallation() const { return m_newInstallation; }
    // The user chose to go on with this table empty: the next attach creates it.
    void acceptEmptyTable(const TableDef &def);
    // The fields of `def` that the attached file's table lacks (compared without regard to case).
    QStringList missingColumns(const TableDef &def);
    // Deletes the master journals of interrupted commits that no table journal names any more;
    // the engine removes one only when it plays back a journal that names it.
    void removeStaleMasterJournals();

    bool isAttached(const TableDef &def) const;
    void attach(const TableDef &def); // throws DbError
    void detach(const TableDef &def);

    Statement prepare(const QString &sql); // translated from the program's dialect
    void exec(const QString &sql); // a statement without rows, parameters bound by the caller
    void execScript(const QString &script); // every statement in turn, all or nothing

    // Transactions join: a start inside a running transaction only counts a level, the commit
    // of the outermost level writes, and a rollback at any level undoes the whole change (an
    // outer level that goes on afterwards can only roll back; its commit throws).
    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }

    // A change the user made on its own while a larger one is open (a supplier saved from inside
    // the voucher editor): `redo` writes it again, in a transaction of its own, if the larger
    // change is rolled back. Forgotten when the outermost transaction commits.
    void keepOnRollback(std::function<void(Database &)> redo);

    // The rows a transaction changed, for a recorder that writes them down before the commit
    // (the ledger's journal): every insert, update and delete the engine makes in a watched
    // table, by whatever statement, so that no act and no query of the program can change a
    // row unrecorded. `table` indexes the watched list; a row appears once per transaction.
    struct ChangedRow
    {
        int table = 0;
        qint64 rowid = 0;
        bool operator==(const ChangedRow &) const = default;
    };
    // Called inside the transaction, before the outermost commit (or right after a change made
    // outside any transaction, in one of its own), with the act's name (empty when nobody named
    // it). What it throws rolls the whole change back: no change without its record.
    using ChangeRecorder
        = std::function<void(Database &, const QString &act, const QList<ChangedRow> &rows)>;
    void setChangeRecorder(const QList<const TableDef *> &watched, ChangeRecorder recorder);
    // The name of the act the running transaction carries out; the outermost act names it (the
    // first name given since the transaction began wins).
    void nameAct(const QString &act);

    sqlite3 *handle() const { return m_db; }
    // Throws the connection's current error, with `rc` as its code.
    [[noreturn]] void raise(int rc) const;
    [[noreturn]] static void raise(sqlite3 *db, int rc);

signals:
    void closing(); // the table objects close with the database
    void rolledBack(); // the table objects reload what the rollback undid

private:
    void ensureOpen();
    void openConnection();
    bool mainFileUsable();
    void createTableIfMissing(const TableDef &def, bool mayCreate);
    void ensureIndexes(const TableDef &def);
    void finalizeStatements();
    void writeKeptChanges();
    void installUpdateHook();
    static void updateHook(void *self, int op, const char *schema, const char *table,
                           long long rowid);
    void recordChanges(); // before the outermost commit
    void recordAutocommitted(); // a change made outside any transaction

    QString m_name;
    QString m_directory;
    sqlite3 *m_db = nullptr;
    QList<const TableDef *> m_defs;
    QSet<QString> m_attached; // schema names
    QSet<QString> m_acceptedEmpty; // schema names the user chose to start again empty
    bool m_newInstallation = false;
    bool m_beforeAddedTables = false; // no table added by a later version holds anything yet
    QHash<QString, sqlite3_stmt *> m_statements;
    int m_depth = 0; // joined levels of the running transaction
    bool m_aborted = false; // an inner level rolled back: the outer one cannot commit
    QList<std::function<void(Database &)>> m_keptOnRollback;
    QList<QByteArray> m_watchedSchemas;
    ChangeRecorder m_recorder;
    QList<ChangedRow> m_changed;
    QString m_actName;
    bool m_recording = false; // the recorder is writing: its own rows are not changes
    bool m_readOnly = false;

    friend class Statement;
};

// What the user reads when a table is missing from a data directory that holds the others.
QString missingTableText(const QString &tableFile, const QString &directory);

// A multi-record change: rolls back unless commit() was called, so an exception or an early
// return leaves every table file as it was. Inside another one it joins it: only the outermost
// commit writes, and a rollback here undoes the outer work too.
class Transaction
{
public:
    explicit Transaction(Database &db) : m_db(db) { m_db.startTransaction(); }
    // The transaction of an act of the office, recorded under that name.
    Transaction(Database &db, const QString &act) : m_db(db)
    {
        m_db.startTransaction();
        m_db.nameAct(act);
    }
    ~Transaction()
    {
        if (!m_done) {
            try {
                m_db.rollback();
            } catch (...) {
                // The connection is gone; SQLite rolls the journal back at the next open.
            }
        }
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit()
    {
        m_db.commit();
        m_done = true;
    }

private:
    Database &m_db;
    bool m_done = false;
};
