/*
 * Keeps a journal of every change to the journaled tables, chained by SHA-256, and verifies the
 * tables against it. install makes record the database's change recorder. For each changed row,
 * record writes either its current values or its deletion into entries, each hashed together with
 * the previous entry's hash. When the journal is still empty, a seal of every row is written
 * instead. verify replays all entries into per-table maps of row digests and compares them with
 * the tables as they stand. It then names each difference through lookups in the live tables and
 * checks the attached documents.
 */
#include "data/Journal.h"

#include "core/Clock.h"
#include "core/Progress.h"
#include "data/Attachments.h"
#include "data/Database.h"
#include "data/TableDefs.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRandomGenerator>
#include <array>
#include <sqlite3.h>

// An entry's content is one line per row, fields separated by tabs:
//   R <table> <rowid> <value>...    the row as the act left it, every field of the table in order
//   X <table> <rowid>               the row the act deleted
// and a value is its kind's letter followed by the value: "~" NULL, "i" an integer, "r" a real
// written with 17 significant digits (read back to the same double), "t" a text whose
// backslashes, tabs and line breaks are escaped, "b" bytes in hex. The engine's own kind is kept,
// so that a number typed over a text with the sqlite3 shell is a change like any other.
//
// The hash of an entry is the SHA-256 of a fixed header, its number, time, act (escaped), the
// previous entry's hash and its content, each but the content followed by a line break.

namespace Journal {

namespace {

// Far above kEntryBytes: a writer flushes only once an entry reaches 1 MiB, so it passes that by
// at most one line. Larger content is not read during verification, neither in the replay nor when
// naming a row.
constexpr qint64 kMaxContentBytes = 16LL * 1024 * 1024;
// A long act or the seal goes into consecutive entries of about this size, each read whole.
constexpr qint64 kEntryBytes = 1024 * 1024;
// Beyond this many findings the rest are only counted: a table emptied would otherwise name
// every row, and each named row of a changed table costs a look into the journal.
constexpr int kMaxNamedFindings = 500;
// The first bytes of every entry's hash input, trailing line break included.
constexpr char kFormat[] = "ORDAVO-GIORNALE/1\n";
// The previous hash of the first entry, and the head an empty journal reports. Its width matches a
// hex SHA-256.
const QByteArray kGenesis(64, '0');

const TableDef &journalDef()
{
    return TableDefs::giornale();
}

// Both parts are quoted and joined with a dot, the form every statement here uses to reach an
// attached table.
QString qualified(const TableDef &def)
{
    return sqlQuoted(def.schemaName()) + QLatin1Char('.') + sqlQuoted(def.tableName);
}

// The names in field order, which is the order appendRow encodes and splitValues reads back.
QString columnsOf(const TableDef &def)
{
    QStringList names;
    for (const FieldDef &field : def.fields)
        names << sqlQuoted(field.name);
    return names.join(QStringLiteral(", "));
}

// Unescaped runs are copied in bulk, and each special byte becomes two. The bytes a, tab, b come
// out as a, \, t, b. No tab or line break survives inside a value, which is what lets lines and
// fields be split on them.
void escapeInto(QByteArray &out, const char *text, qsizetype size)
{
    qsizetype plain = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = text[i];
        const char *escape = nullptr;
        switch (c) {
        case '\\':
            escape = "\\\\";
            break;
        case '\t':
            escape = "\\t";
            break;
        case '\n':
            escape = "\\n";
            break;
        case '\r':
            escape = "\\r";
            break;
        default:
            continue;
        }
        out.append(text + plain, i - plain);
        out.append(escape, 2);
        plain = i + 1;
    }
    out.append(text + plain, size - plain);
}

// The inverse of escapeInto. A backslash before any other byte yields that byte, so two
// backslashes give one. A lone backslash at the very end is kept as it is.
QByteArray unescape(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            c = next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        }
        out.append(c);
    }
    return out;
}

// Used for act names, which are hashed and stored in this escaped form.
QByteArray escaped(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    escapeInto(out, utf8.constData(), utf8.size());
    return out;
}

// One SHA-256 context used again for every row and entry: a context per hash would cost more
// than the hashing of a short row.
class Hasher
{
public:
    // Resetting lets one object hash many inputs in turn. It must come before each new input.
    void start() { m_hash.reset(); }
    void add(QByteArrayView bytes) { m_hash.addData(bytes); }
    // 64 lowercase hex characters, the form stored in HASH and compared in the replay.
    QByteArray hex() const { return m_hash.resultView().toByteArray().toHex(); }

private:
    QCryptographicHash m_hash {QCryptographicHash::Sha256};
};

// The replay recomputes this from the columns as read, so the writer must hash exactly the bytes
// it stores. Each part except the content is followed by a line break, so moving bytes between
// parts changes the hash.
QByteArray entryHash(Hasher &hasher, qint64 number, QByteArrayView time, QByteArrayView act,
                     QByteArrayView previous, QByteArrayView content)
{
    hasher.start();
    hasher.add(kFormat);
    hasher.add(QByteArray::number(number));
    hasher.add("\n");
    hasher.add(time);
    hasher.add("\n");
    hasher.add(act);
    hasher.add("\n");
    hasher.add(previous);
    hasher.add("\n");
    hasher.add(content);
    return hasher.hex();
}

// The last entry's number and hash. Number 0 with the genesis hash means the journal is empty.
struct Head
{
    qint64 number = 0;
    QByteArray hash = kGenesis;
};

Head readHead(Database &db)
{
    // Built once per process from the journal's definition.
    static const QString sql
        = QStringLiteral("SELECT NUMERO, HASH FROM %1 ORDER BY NUMERO DESC LIMIT 1")
              .arg(qualified(journalDef()));
    Statement s = db.prepare(sql);
    Head head;
    if (s.step()) {
        head.number = s.columnInt64(0);
        head.hash = s.columnString(1).toLatin1();
    }
    return head;
}

Head appendEntry(Database &db, const Head &previous, const QString &act, const QByteArray &content)
{
    Hasher hasher;
    Head entry;
    // Numbers run on from the head without gaps, and the new hash covers the head's hash. This is
    // the link the replay checks.
    entry.number = previous.number + 1;
    const QByteArray time
        = Clock::instance().now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1();
    const QByteArray actText = escaped(act);
    entry.hash = entryHash(hasher, entry.number, time, actText, previous.hash, content);
    static const QString sql
        = QStringLiteral("INSERT INTO %1 (NUMERO, DATA_ORA, ATTO, CONTENUTO, HASH_PRECEDENTE, "
                         "HASH) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
              .arg(qualified(journalDef()));
    Statement insert = db.prepare(sql);
    sqlite3_stmt *stmt = insert.handle();
    // Bound as the bytes they are hashed as: the act's text escaped, the content as built.
    sqlite3_bind_int64(stmt, 1, entry.number);
    sqlite3_bind_text(stmt, 2, time.constData(), int(time.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 3, actText.constData(), int(actText.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 4, content.constData(), int(content.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 5, previous.hash.constData(), int(previous.hash.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 6, entry.hash.constData(), int(entry.hash.size()), SQLITE_TRANSIENT);
    insert.step();
    return entry;
}

// Lines into entries of about kEntryBytes, cut at a line's end.
class EntryWriter
{
public:
    EntryWriter(Database &db, Head head, QString act)
        : m_db(db), m_head(std::move(head)), m_act(std::move(act))
    {
    }
    QByteArray &content() { return m_content; }
    // Called after each complete line, so entries are only ever cut at a line's end.
    void lineDone()
    {
        if (m_content.size() >= kEntryBytes)
            flush();
    }
    // The last entry; with `evenEmpty`, one is written also without a line.
    void finish(bool evenEmpty)
    {
        // The seal passes true, so even tables with no rows leave entry 1 and the journal stops
        // being empty. record passes false, so an act touching no row writes nothing.
        if (!m_content.isEmpty() || (evenEmpty && m_written == 0))
            flush();
    }

private:
    void flush()
    {
        // Each entry chains on the one just written, so the entries of one act link to each other
        // as well.
        m_head = appendEntry(m_db, m_head, m_act, m_content);
        m_content.clear();
        ++m_written;
    }

    Database &m_db;
    Head m_head;
    QString m_act;
    QByteArray m_content;
    int m_written = 0;
};

void lineStart(QByteArray &out, char kind, const TableDef &def, qint64 rowid)
{
    // Writes kind, tab, table name, tab, rowid. For an R line the caller adds a tab and the
    // values.
    out.append(kind);
    out.append('\t');
    out.append(def.tableName.toUtf8());
    out.append('\t');
    out.append(QByteArray::number(rowid));
}

// Every row of the journaled tables, in entries of the seal. The tables a damaged file kept
// from attaching are left out: their rows come in as the first act on them records them.
void seal(Database &db, const Head &head)
{
    // Tables go in the order of journaledTables and rows by rowid, so the seal's content follows
    // the tables' content alone.
    ProgressScope progress(QStringLiteral("Sigillo dell'archivio"));
    EntryWriter writer(db, head, sealActName());
    qint64 done = 0;
    for (const TableDef *def : journaledTables()) {
        if (!db.isAttached(*def))
            continue;
        Statement rows = db.prepare(QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                                        .arg(columnsOf(*def), qualified(*def)));
        while (rows.step()) {
            QByteArray &out = writer.content();
            lineStart(out, 'R', *def, sqlite3_column_int64(rows.handle(), 0));
            out.append('\t');
            // Column 0 of this select is the rowid, so the values start at column 1.
            appendRow(out, rows.handle(), 1, int(def->fields.size()));
            out.append('\n');
            writer.lineDone();
            progress.step(++done);
        }
    }
    writer.finish(true);
}

// The change recorder installed by install. It writes one line per changed row, showing each row
// as it stands after the act.
void record(Database &db, const QString &act, const QList<Database::ChangedRow> &rows)
{
    // Throws rather than letting the change go unrecorded; the message tells the user the change
    // was not saved.
    if (!db.isAttached(journalDef()))
        throw DbError(SQLITE_ERROR, SQLITE_ERROR,
                      QStringLiteral("Il giornale dell'archivio (%1) non è disponibile: la "
                                     "modifica non è stata salvata.")
                          .arg(journalDef().fileName));
    const Head head = readHead(db);
    if (head.number == 0) {
        // The first change of a folder the opening could not seal: the seal, taken now, holds
        // the rows as this change leaves them.
        seal(db, head);
        return;
    }
    const QList<const TableDef *> &tables = journaledTables();
    // Made once: an act records a handful of rows, often, and the text of each select is the
    // key of the connection's prepared statements.
    static const QStringList selects = [&tables] {
        QStringList sql;
        for (const TableDef *def : tables)
            sql << QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                       .arg(columnsOf(*def), qualified(*def));
        return sql;
    }();
    // An act with no name gets a default, so every entry carries a readable act.
    EntryWriter writer(db, head, act.isEmpty() ? QStringLiteral("Modifica delle tabelle") : act);
    for (const Database::ChangedRow &row : rows) {
        const TableDef &def = *tables.at(row.table);
        Statement one = db.prepare(selects.at(row.table));
        sqlite3_bind_int64(one.handle(), 1, row.rowid);
        QByteArray &out = writer.content();
        // A row the select still finds is written with its values, reading from column 0 because
        // this select has no rowid. A row it no longer finds was deleted by the act and becomes an
        // X line.
        if (one.step()) {
            lineStart(out, 'R', def, row.rowid);
            out.append('\t');
            appendRow(out, one.handle(), 0, int(def.fields.size()));
        } else {
            lineStart(out, 'X', def, row.rowid);
        }
        out.append('\n');
        writer.lineDone();
    }
    writer.finish(false);
}

// ---------------------------------------------------------------------------------------------
// The verification

// What the replay keeps of a row, to compare it with the table's: two hashes of its canonical
// text, keyed by seeds drawn for this verification alone. The chain itself is SHA-256; here the
// verifier compares two texts it holds, and nobody who wrote either can know the keys, so no
// row can be made to pass for another. (A SHA-256 per row, on both sides, cost as much as the
// rest of the replay.)
using Digest = std::array<size_t, 2>;

// A row's state after the replay. The digest covers its values. entry is used to fetch the
// recorded values when naming a difference. seen is set when the table still holds the row, so
// unseen rows are the deleted ones.
struct Slot
{
    Digest digest;
    qint64 entry = 0; // the number of the entry that last wrote the row
    bool seen = false;
};

// A row as the verification names it: its table and values (encoded), from the table or from
// the journal.
struct RowValues
{
    const TableDef *def = nullptr;
    qint64 rowid = 0;
    QList<QByteArray> values; // encoded, in the table's field order

    // Fields are matched by name in any letter case. A name not found, or one past the values
    // held, gives "~", read as NULL.
    QByteArray encoded(const QString &field) const
    {
        for (int i = 0; i < def->fields.size() && i < values.size(); ++i)
            if (def->fields.at(i).name.compare(field, Qt::CaseInsensitive) == 0)
                return values.at(i);
        return QByteArray("~");
    }
    QString text(const QString &field) const;
    qint64 integer(const QString &field) const { return text(field).toLongLong(); }
};

// Formats an encoded value for a finding. Integers show as their digits. Reals use the Italian
// locale with 15 significant digits, so "r12.5" shows as 12,5. A valid ISO date in a Date field
// shows as day/month/year, and other text is quoted. NULL or empty shows as "(vuoto)", and bytes
// as "(dati binari)".
QString shownValue(const FieldDef *field, const QByteArray &value)
{
    if (value.isEmpty() || value == "~")
        return QStringLiteral("(vuoto)");
    const QByteArrayView rest = QByteArrayView(value).sliced(1);
    switch (value.at(0)) {
    case 'i':
        return QString::fromLatin1(rest);
    case 'r':
        return QLocale(QLocale::Italian).toString(rest.toByteArray().toDouble(), 'g', 15);
    case 't': {
        const QString text = QString::fromUtf8(unescape(rest));
        if (field && field->type == FieldType::Date) {
            const QDate date = QDate::fromString(text, Qt::ISODate);
            if (date.isValid())
                return date.toString(QStringLiteral("dd/MM/yyyy"));
        }
        return QStringLiteral("\"%1\"").arg(text);
    }
    default:
        return QStringLiteral("(dati binari)");
    }
}

QString RowValues::text(const QString &field) const
{
    const QByteArray value = encoded(field);
    if (value.isEmpty() || value == "~")
        return {};
    // Text is unescaped, and a real is cut to its integer part, so "r3.9" reads as 3. This is what
    // integer() uses to follow keys.
    if (value.at(0) == 't')
        return QString::fromUtf8(unescape(QByteArrayView(value).sliced(1)));
    if (value.at(0) == 'r')
        return QString::number(qint64(value.mid(1).toDouble()));
    return QString::fromLatin1(value.mid(1));
}

// Splits on every tab. Empty input gives one empty value, which reads as empty text.
QList<QByteArray> splitValues(QByteArrayView encoded)
{
    QList<QByteArray> values;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= encoded.size(); ++i) {
        if (i == encoded.size() || encoded[i] == '\t') {
            values << encoded.sliced(start, i - start).toByteArray();
            start = i + 1;
        }
    }
    return values;
}

// Names records the way the office does, looking up the statement, the year or the voucher a row
// belongs to in the tables as they are.
class Namer
{
public:
    explicit Namer(Database &db) : m_db(db) { }

    // Chooses the wording by comparing the row's definition with each table's. Any other table
    // falls back to the rowid and the table name.
    QString name(const RowValues &row)
    {
        const QString table = row.def->tableName;
        if (row.def == &TableDefs::buoni())
            return QStringLiteral("Buono n. %1 del rendiconto %2")
                .arg(row.text(QStringLiteral("N_Buono")),
                     statement(row.integer(QStringLiteral("id_rendiconto"))));
        if (row.def == &TableDefs::buoniItems())
            return QStringLiteral("Voce \"%1\" del %2")
                .arg(row.text(QStringLiteral("Prodotto")),
                     voucher(row.integer(QStringLiteral("ID_BUONO"))));
        if (row.def == &TableDefs::buoniAggiuntivi())
            return QStringLiteral("Dati aggiuntivi del %1")
                .arg(voucher(row.integer(QStringLiteral("ID_BUONO"))));
        if (row.def == &TableDefs::rendiconto())
            return QStringLiteral("Rendiconto n. %1 dell'esercizio %2")
                .arg(row.text(QStringLiteral("N_Rendiconto")),
                     year(row.integer(QStringLiteral("ID_Esercizio"))));
        if (row.def == &TableDefs::esercizi())
            return QStringLiteral("Esercizio %1").arg(row.text(QStringLiteral("ANNO")));
        if (row.def == &TableDefs::rimborsi())
            return QStringLiteral("Rimborso n. %1 del rendiconto %2")
                .arg(row.text(QStringLiteral("N_RIMBORSO")),
                     statement(row.integer(QStringLiteral("ID_RENDICONTO"))));
        if (row.def == &TableDefs::ditte())
            return QStringLiteral("Ditta \"%1\"").arg(row.text(QStringLiteral("RagSoc")));
        if (row.def == &TableDefs::storico())
            return QStringLiteral("Annullamento del buono n. %1 dell'esercizio %2")
                .arg(row.text(QStringLiteral("NBuono")),
                     year(row.integer(QStringLiteral("id_Esercizio"))));
        return QStringLiteral("Riga %1 della tabella %2").arg(row.rowid).arg(table);
    }

private:
    // A DbError or a NULL value still yields a name that states the key. A broken or missing
    // parent never stops the verification.
    QString lookup(const TableDef &def, const QString &field, qint64 key)
    {
        try {
            Statement s = m_db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                                           .arg(sqlQuoted(field), qualified(def)));
            s.bind(1, key);
            if (s.step() && !s.columnIsNull(0))
                return s.columnString(0);
        } catch (const DbError &) {
        }
        return QStringLiteral("(chiave %1, non più in archivio)").arg(key);
    }
    // An id of 0 or below names no statement. The statement's year comes from a join with the
    // years table, and it is left off when that lookup fails.
    QString statement(qint64 id)
    {
        if (id <= 0)
            return QStringLiteral("(nessuno)");
        QString number = lookup(TableDefs::rendiconto(), QStringLiteral("N_Rendiconto"), id);
        try {
            Statement s = m_db.prepare(
                QStringLiteral("SELECT E.ANNO FROM %1 R JOIN %2 E ON "
                               "E.ID_ESERCIZIO = R.ID_Esercizio WHERE "
                               "R.rowid = ?1")
                    .arg(qualified(TableDefs::rendiconto()), qualified(TableDefs::esercizi())));
            s.bind(1, id);
            if (s.step() && !s.columnIsNull(0))
                number += QStringLiteral(" dell'esercizio %1").arg(s.columnString(0));
        } catch (const DbError &) {
        }
        return number;
    }
    QString year(qint64 id) { return lookup(TableDefs::esercizi(), QStringLiteral("ANNO"), id); }
    // The voucher's number, followed by the statement it belongs to, named as statement() does.
    QString voucher(qint64 id)
    {
        try {
            Statement s = m_db.prepare(
                QStringLiteral("SELECT N_Buono, id_rendiconto FROM %1 WHERE rowid = ?1")
                    .arg(qualified(TableDefs::buoni())));
            s.bind(1, id);
            if (s.step())
                return QStringLiteral("buono n. %1 del rendiconto %2")
                    .arg(s.columnString(0), statement(s.columnInt64(1)));
        } catch (const DbError &) {
        }
        return QStringLiteral("buono con chiave %1, non più in archivio").arg(id);
    }

    Database &m_db;
};

// entry 0 means the journal has no such row, so it was added. A null tableValues means the table
// lacks a row the journal keeps, so it was deleted. Anything else is a changed row.
struct Mismatch
{
    int table = 0;
    qint64 rowid = 0;
    qint64 entry = 0;
    QByteArray tableValues; // encoded, for a changed or an added row
};

class Verifier
{
public:
    explicit Verifier(Database &db) : m_db(db), m_tables(journaledTables())
    {
        // One map per table, in journaledTables order. The names are kept in UTF-8 so parse can
        // compare them with line bytes directly.
        m_state.resize(m_tables.size());
        for (int i = 0; i < m_tables.size(); ++i)
            m_tableNames << m_tables.at(i)->tableName.toUtf8();
    }

    Verification run()
    {
        ProgressScope progress(QStringLiteral("Verifica dell'archivio"));
        // Must run first, since it fills the state that compare reads. Naming runs after compare,
        // and the count of unnamed differences is reported last.
        replay(progress);
        compare(progress);
        nameMismatches();
        checkDocuments();
        if (m_unnamed > 0)
            add(Finding::Kind::RowChanged,
                QStringLiteral("... e altre %1 differenze fra le tabelle e il giornale.")
                    .arg(m_unnamed));
        return std::move(m_result);
    }

private:
    void add(Finding::Kind kind, const QString &text) { m_result.findings.append({kind, text}); }

    Digest digestOf(QByteArrayView text) const
    {
        // Two independent 64-bit hashes of the same text, seeded from m_seeds.
        return {qHashBits(text.data(), size_t(text.size()), m_seeds[0]),
                qHashBits(text.data(), size_t(text.size()), m_seeds[1])};
    }

    void replay(ProgressScope &progress)
    {
        // Without the journal nothing is replayed. Every table row is then reported as added by
        // compare.
        if (!m_db.isAttached(journalDef())) {
            add(Finding::Kind::TableUnreadable,
                QStringLiteral("Il giornale dell'archivio (%1) non si può leggere.")
                    .arg(journalDef().fileName));
            return;
        }
        qint64 total = 0;
        {
            Statement count = m_db.prepare(
                QStringLiteral("SELECT MAX(NUMERO) FROM %1").arg(qualified(journalDef())));
            if (count.step())
                total = count.columnInt64(0);
        }
        // Ordered by rowid within a number, so duplicated numbers are read in insertion order.
        Statement entries = m_db.prepare(
            QStringLiteral("SELECT NUMERO, DATA_ORA, ATTO, CONTENUTO, HASH_PRECEDENTE, HASH FROM "
                           "%1 ORDER BY NUMERO, rowid")
                .arg(qualified(journalDef())));
        sqlite3_stmt *stmt = entries.handle();
        qint64 expected = 1;
        QByteArray previous = kGenesis;
        while (entries.step()) {
            const qint64 number = sqlite3_column_int64(stmt, 0);
            const QByteArray time = columnBytes(stmt, 1);
            const QByteArray act = columnBytes(stmt, 2);
            const QByteArray linked = columnBytes(stmt, 4);
            const QByteArray hash = columnBytes(stmt, 5);
            if (m_result.entries == 0)
                m_result.began = QStringLiteral("%1, %2").arg(shownTime(time), shownAct(act));
            ++m_result.entries;
            bool cut = false;
            // A gap is reported once as a range: reading 7 while expecting 5 names entries 5 to 6.
            // The link check is then skipped, since it would fail for the same cause.
            if (number > expected) {
                cut = true;
                add(Finding::Kind::EntryMissing,
                    number == expected + 1
                        ? QStringLiteral("Manca la voce n. %1 del giornale: è stata tolta.")
                              .arg(expected)
                        : QStringLiteral("Mancano le voci dalla n. %1 alla n. %2 del giornale: "
                                         "sono state tolte.")
                              .arg(expected)
                              .arg(number - 1));
            } else if (number < expected) {
                add(Finding::Kind::EntryAltered,
                    QStringLiteral("La voce n. %1 del giornale compare più di una volta.")
                        .arg(number));
            }
            // The link is checked against the previous entry's stored hash, not a recomputed one.
            if (!cut && linked != previous)
                add(Finding::Kind::EntryMissing,
                    QStringLiteral("La voce n. %1 del giornale (%2, %3) non segue la precedente: "
                                   "una voce è stata tolta, sostituita o riscritta.")
                        .arg(number)
                        .arg(shownAct(act), shownTime(time)));
            const int size = sqlite3_column_bytes(stmt, 3);
            // The size is checked first, so an oversized content is never read or applied.
            if (size > kMaxContentBytes) {
                add(Finding::Kind::EntryUnreadable,
                    QStringLiteral("La voce n. %1 del giornale è troppo grande per essere una "
                                   "delle sue: non è stata letta.")
                        .arg(number));
            } else {
                const QByteArrayView content(
                    reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3)), size);
                if (entryHash(m_hasher, number, time, act, linked, content) != hash)
                    add(Finding::Kind::EntryAltered,
                        QStringLiteral("La voce n. %1 del giornale (%2, %3) è stata alterata: il "
                                       "suo contenuto non corrisponde alla sua impronta.")
                            .arg(number)
                            .arg(shownAct(act), shownTime(time)));
                // Applied even when the hash fails, so the state follows what the journal now
                // holds.
                apply(number, content);
            }
            // The stored hash carries on, so one rewritten content is reported only at its own
            // entry and does not break the next link.
            previous = hash;
            // max keeps a duplicate from moving the expected number back.
            expected = std::max(expected, number + 1);
            m_result.head = QString::fromLatin1(hash);
            progress.step(m_result.entries, total);
        }
    }

    // Copied, because the column's pointer stays valid only until the next step.
    static QByteArray columnBytes(sqlite3_stmt *stmt, int column)
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        return QByteArray(text, sqlite3_column_bytes(stmt, column));
    }
    static QString shownTime(const QByteArray &time)
    {
        const QDateTime when = QDateTime::fromString(QString::fromLatin1(time), Qt::ISODate);
        return when.isValid() ? when.toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                              : QString::fromLatin1(time);
    }
    static QString shownAct(const QByteArray &act)
    {
        return QStringLiteral("\"%1\"").arg(QString::fromUtf8(unescape(act)));
    }

    struct Line
    {
        char kind = 0;
        int table = -1;
        qint64 rowid = 0;
        QByteArrayView values;
    };
    // One line of an entry; kind 0 when it is not one of ours.
    Line parse(QByteArrayView line) const
    {
        Line parsed;
        // The shortest line is like "X", tab, "T", tab, "1". An R line needs a tab after the rowid
        // and an X line must have none. An unknown table, a rowid that is not a number, or any
        // other kind letter leaves kind 0.
        if (line.size() < 5 || line[1] != '\t')
            return parsed;
        const qsizetype tableEnd = line.indexOf('\t', 2);
        if (tableEnd < 0)
            return parsed;
        const qsizetype rowidEnd = line.indexOf('\t', tableEnd + 1);
        const QByteArrayView rowid
            = line.sliced(tableEnd + 1, (rowidEnd < 0 ? line.size() : rowidEnd) - tableEnd - 1);
        bool ok = false;
        parsed.rowid = rowid.toLongLong(&ok);
        const QByteArrayView table = line.sliced(2, tableEnd - 2);
        for (int i = 0; i < m_tableNames.size() && parsed.table < 0; ++i)
            if (m_tableNames.at(i) == table)
                parsed.table = i;
        if (!ok || parsed.table < 0)
            return parsed;
        if (line[0] == 'R' && rowidEnd > 0) {
            parsed.values = line.sliced(rowidEnd + 1);
            parsed.kind = 'R';
        } else if (line[0] == 'X' && rowidEnd < 0) {
            parsed.kind = 'X';
        }
        return parsed;
    }

    void apply(qint64 number, QByteArrayView content)
    {
        // An R line overwrites the row's slot, so the last entry writing a row is the one kept. An
        // X line removes it. Only the first foreign line of an entry is reported.
        qsizetype start = 0;
        bool reported = false;
        while (start < content.size()) {
            qsizetype end = content.indexOf('\n', start);
            if (end < 0)
                end = content.size();
            const Line line = parse(content.sliced(start, end - start));
            start = end + 1;
            if (line.kind == 'R') {
                Slot &slot = m_state[line.table][line.rowid];
                slot.digest = digestOf(line.values);
                slot.entry = number;
            } else if (line.kind == 'X') {
                m_state[line.table].remove(line.rowid);
            } else if (!reported) {
                reported = true;
                add(Finding::Kind::EntryUnreadable,
                    QStringLiteral("La voce n. %1 del giornale contiene righe che non sono del "
                                   "giornale.")
                        .arg(number));
            }
        }
    }

    void compare(ProgressScope &progress)
    {
        QByteArray values;
        for (int t = 0; t < m_tables.size(); ++t) {
            const TableDef &def = *m_tables.at(t);
            QHash<qint64, Slot> &state = m_state[t];
            // A table that is not attached is reported and skipped. Its journal rows are then not
            // reported as deleted.
            if (!m_db.isAttached(def)) {
                add(Finding::Kind::TableUnreadable,
                    QStringLiteral("La tabella %1 non si può leggere: non è stata confrontata con "
                                   "il giornale.")
                        .arg(def.fileName));
                continue;
            }
            Statement rows = m_db.prepare(
                QStringLiteral("SELECT rowid, %1 FROM %2").arg(columnsOf(def), qualified(def)));
            sqlite3_stmt *stmt = rows.handle();
            while (rows.step()) {
                const qint64 rowid = sqlite3_column_int64(stmt, 0);
                values.clear();
                appendRow(values, stmt, 1, int(def.fields.size()));
                ++m_result.rows;
                progress.step(m_result.rows);
                const auto found = state.find(rowid);
                if (found == state.end()) {
                    // A row the journal never recorded, or recorded as deleted, is an added row
                    // with entry 0.
                    mismatch({t, rowid, 0, values});
                    continue;
                }
                found->seen = true;
                if (digestOf(values) != found->digest)
                    mismatch({t, rowid, found->entry, values});
            }
            // Every slot not seen above names a row the journal keeps but the table lacks.
            for (auto it = state.cbegin(); it != state.cend(); ++it)
                if (!it->seen)
                    mismatch({t, it.key(), it->entry, {}});
        }
    }

    void mismatch(Mismatch m)
    {
        // Only the first 500 are kept for naming; the rest are counted, and run reports them in
        // one finding.
        if (m_mismatches.size() >= kMaxNamedFindings) {
            ++m_unnamed;
            return;
        }
        m_mismatches.append(std::move(m));
    }

    // The values the journal's entry `number` gives the row, empty when it gives none.
    QByteArray journalValues(qint64 number, int table, qint64 rowid)
    {
        // The last entry read is cached, since consecutive mismatches often come from one entry.
        // Among duplicates of a number, the last inserted is taken, as in the replay. Content over
        // the limit leaves the cache empty.
        if (number != m_cachedEntry) {
            m_cachedEntry = number;
            m_cachedContent.clear();
            Statement s = m_db.prepare(
                QStringLiteral("SELECT CONTENUTO FROM %1 WHERE NUMERO = ?1 ORDER BY rowid DESC")
                    .arg(qualified(journalDef())));
            s.bind(1, number);
            if (s.step() && sqlite3_column_bytes(s.handle(), 0) <= kMaxContentBytes)
                m_cachedContent = columnBytes(s.handle(), 0);
        }
        QByteArrayView content(m_cachedContent);
        QByteArray found;
        qsizetype start = 0;
        while (start < content.size()) {
            qsizetype end = content.indexOf('\n', start);
            if (end < 0)
                end = content.size();
            const Line line = parse(content.sliced(start, end - start));
            start = end + 1;
            // Every line is scanned and the last match kept, the same row the replay ended with.
            if (line.kind == 'R' && line.table == table && line.rowid == rowid)
                found = line.values.toByteArray();
        }
        return found;
    }

    void nameMismatches()
    {
        Namer namer(m_db);
        for (const Mismatch &m : std::as_const(m_mismatches)) {
            const TableDef &def = *m_tables.at(m.table);
            const QByteArray recorded
                = m.entry > 0 ? journalValues(m.entry, m.table, m.rowid) : QByteArray();
            // An added row exists only in the table, so it is named from the table's values.
            if (m.entry == 0) {
                const RowValues row {&def, m.rowid, splitValues(m.tableValues)};
                add(Finding::Kind::RowAdded,
                    QStringLiteral("%1 (tabella %2): la riga è stata aggiunta fuori dal "
                                   "programma, il giornale non la registra.")
                        .arg(namer.name(row), def.tableName));
                continue;
            }
            const RowValues journal {&def, m.rowid, splitValues(recorded)};
            // A deleted row is gone from the table, so it is named from the journal's values.
            if (m.tableValues.isNull()) {
                add(Finding::Kind::RowDeleted,
                    QStringLiteral("%1 (tabella %2): la riga è stata eliminata fuori dal "
                                   "programma; secondo il giornale (voce n. %3) dovrebbe esserci.")
                        .arg(namer.name(journal), def.tableName)
                        .arg(m.entry));
                continue;
            }
            const RowValues table {&def, m.rowid, splitValues(m.tableValues)};
            QStringList fields;
            for (int i = 0; i < def.fields.size(); ++i) {
                // value() gives an empty array past the end, so a shorter list shows as "(vuoto)"
                // for its missing fields.
                const QByteArray now = table.values.value(i);
                const QByteArray then = journal.values.value(i);
                if (now == then)
                    continue;
                const FieldDef &field = def.fields.at(i);
                fields << QStringLiteral("il campo %1 vale %2 nella tabella, %3 secondo il "
                                         "giornale")
                              .arg(field.name, shownValue(&field, now), shownValue(&field, then));
            }
            // When no field differs as compared here, the row is still reported, in general words.
            if (fields.isEmpty())
                fields << QStringLiteral("la riga non corrisponde a quella registrata");
            add(Finding::Kind::RowChanged,
                QStringLiteral(
                    "%1 (tabella %2): la riga è stata modificata fuori dal programma: %3 "
                    "(voce n. %4 del giornale).")
                    .arg(namer.name(table), def.tableName, fields.join(QStringLiteral("; ")))
                    .arg(m.entry));
        }
    }

    void checkDocuments()
    {
        // A database without a directory has no document folder to check.
        if (m_db.directory().isEmpty())
            return;
        const QString root = Attachments::rootOf(m_db.directory());
        // A link standing at the root is checked even when it points nowhere, since exists()
        // follows links.
        if (!QFileInfo::exists(root) && !QFileInfo(root).isSymLink())
            return;
        for (const QString &problem : Attachments::verifyTree(root))
            add(Finding::Kind::DocumentAltered,
                QStringLiteral("Documento allegato %1").arg(problem));
    }

    Database &m_db;
    // Refers to the static list from journaledTables, which lives for the whole program.
    const QList<const TableDef *> &m_tables;
    QList<QByteArray> m_tableNames;
    QList<QHash<qint64, Slot>> m_state;
    QList<Mismatch> m_mismatches;
    qint64 m_unnamed = 0;
    qint64 m_cachedEntry = -1;
    QByteArray m_cachedContent;
    Hasher m_hasher;
    // Drawn anew for each Verifier, so digests from one verification mean nothing in another.
    const std::array<size_t, 2> m_seeds {size_t(QRandomGenerator::system()->generate64()),
                                         size_t(QRandomGenerator::system()->generate64())};
    Verification m_result;
};

} // namespace

QString sealActName()
{
    return QStringLiteral("Sigillo delle tabelle esistenti");
}

const QList<const TableDef *> &journaledTables()
{
    // The journal's own table is left out, so writing an entry is never itself journaled. The list
    // is static, so its positions stay fixed as table indexes.
    static const QList<const TableDef *> tables = [] {
        QList<const TableDef *> defs = TableDefs::ledger();
        defs.removeAll(&TableDefs::giornale());
        return defs;
    }();
    return tables;
}

void appendRow(QByteArray &out, sqlite3_stmt *stmt, int firstColumn, int columns)
{
    // Encodes columns firstColumn onward, separated by tabs, by the value's stored type rather
    // than the declared one. NULL, 42 and the text a-tab-b give "~", tab, "i42", tab, "ta\tb". The
    // 17 digits write 0.1 as 0.10000000000000001, which reads back to the same double.
    for (int c = firstColumn; c < firstColumn + columns; ++c) {
        if (c > firstColumn)
            out.append('\t');
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_NULL:
            out.append('~');
            break;
        case SQLITE_INTEGER:
            out.append('i');
            out.append(QByteArray::number(qint64(sqlite3_column_int64(stmt, c))));
            break;
        case SQLITE_FLOAT:
            out.append('r');
            out.append(QByteArray::number(sqlite3_column_double(stmt, c), 'g', 17));
            break;
        case SQLITE_TEXT:
            out.append('t');
            escapeInto(out, reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                       sqlite3_column_bytes(stmt, c));
            break;
        default: {
            const QByteArray bytes(static_cast<const char *>(sqlite3_column_blob(stmt, c)),
                                   sqlite3_column_bytes(stmt, c));
            out.append('b');
            out.append(bytes.toHex());
        }
        }
    }
}

void install(Database &db)
{
    // From here on, changes to the journaled tables are passed to record.
    db.setChangeRecorder(journaledTables(), &record);
}

bool sealIfEmpty(Database &db)
{
    if (!db.isOpen() || !db.isAttached(journalDef()))
        return false;
    try {
        // The head is read and the seal written in one transaction. On an error it is not
        // committed and false is returned.
        Transaction transaction(db);
        const Head head = readHead(db);
        if (head.number > 0)
            return false;
        seal(db, head);
        transaction.commit();
        return true;
    } catch (const DbError &error) {
        qWarning("the ledger could not be sealed: %s", error.what());
        return false;
    }
}

QString head(Database &db)
{
    if (!db.isOpen() || !db.isAttached(journalDef()))
        return {};
    try {
        const Head found = readHead(db);
        // Empty for an empty journal, as well as when the journal cannot be read.
        return found.number > 0 ? QString::fromLatin1(found.hash) : QString();
    } catch (const DbError &) {
        return {};
    }
}

Verification verify(Database &db)
{
    return Verifier(db).run();
}

QString Verification::summary() const
{
    QString text;
    // The wording follows the number of findings. The first entry and the head are appended
    // whenever the replay found them.
    if (intact())
        text = QStringLiteral("L'archivio è integro: %1 concatenate senza interruzioni e le "
                              "tabelle contengono esattamente quanto il giornale registra.")
                   .arg(entries == 1 ? QStringLiteral("l'unica voce del giornale è")
                                     : QStringLiteral("le %1 voci del giornale sono").arg(entries));
    else if (findings.size() == 1)
        text = QStringLiteral("La verifica dell'archivio ha trovato una differenza.");
    else
        text = QStringLiteral("La verifica dell'archivio ha trovato %1 differenze.")
                   .arg(findings.size());
    if (!began.isEmpty())
        text += QStringLiteral("\nIl giornale inizia con: %1.").arg(began);
    if (!head.isEmpty())
        text += QStringLiteral("\nImpronta dell'archivio: %1").arg(head);
    return text;
}

} // namespace Journal
