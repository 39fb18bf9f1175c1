#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class Database;
struct TableDef;
struct sqlite3_stmt;

// The ledger's journal (Giornale.DAT): every change of the ledger's tables, act by act, in the
// transaction of the act itself, so that the tables never hold what the journal does not tell.
// Each entry holds the rows the act left as they now are (or that it deleted), and the SHA-256
// of the previous entry with its own, computed over a fixed serialization: an entry altered,
// cut out or slipped in breaks the chain, and a row changed behind the program's back no longer
// agrees with what the replayed journal says it holds. The head of the chain (the last entry's
// hash) is printed on the quarterly minutes, so that a signed paper fixes the ledger as it was:
// even a chain rewritten whole from the start no longer ends with that head.
namespace Journal {

// The name of the seal that starts the chain of a data folder filled before the journal.
QString sealActName();

// Records on `db` (the ledger's connection, which attaches the journal) every change of the
// ledger's tables, before each commit. A change that cannot be recorded is not stored.
void install(Database &db);

// When the journal holds nothing yet, seals the ledger's tables as they are: the chain begins
// with entries holding every row. Runs at opening, without asking; false when the journal was
// not empty or its file is not usable (the error then comes with the first act).
bool sealIfEmpty(Database &db);

// The hex SHA-256 of the last entry: what the quarterly minutes print. Empty without a journal.
QString head(Database &db);

// What the verification finds, each named for the user.
struct Finding
{
    enum class Kind {
        EntryAltered, // an entry's content does not give its hash
        EntryMissing, // a gap in the entries' numbers, or an entry not linked to the one before
        EntryUnreadable, // an entry too large or with a line that is not one of ours
        RowChanged, // a field differs from what the journal says
        RowDeleted, // the journal says the row is there; the table does not hold it
        RowAdded, // the table holds a row the journal never recorded
        TableUnreadable, // a ledger table could not be read at all
        DocumentAltered, // a document attached to a voucher missing or not the one listed
    };
    Kind kind;
    QString text; // in Italian, naming the record (and the field) or the entry
};

struct Verification
{
    qint64 entries = 0;
    qint64 rows = 0; // the tables' rows compared
    QString began; // the first entry's time and act, as the user reads them
    QString head;
    QList<Finding> findings;
    bool intact() const { return findings.isEmpty(); }
    // The outcome in a few lines for a message box or the top of the findings' list.
    QString summary() const;
};

// Replays the chain (each hash computed again, each link checked) and compares the state it
// arrives at with the tables; the documents attached to the vouchers are checked against the
// SHA-256 their folders list. Reads only; reports its progress (core/Progress).
Verification verify(Database &db);

// The canonical text of one row: its values in the given columns of a stepped statement, tab
// separated, each with a letter for its kind (see Journal.cpp). What the journal stores and what
// the verification computes from the tables, so that the two compare byte for byte.
void appendRow(QByteArray &out, sqlite3_stmt *stmt, int firstColumn, int columns);

// The journal's tables: the ledger's (TableDefs::ledger()) but the journal itself.
const QList<const TableDef *> &journaledTables();

} // namespace Journal
