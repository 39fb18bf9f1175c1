#include "data/Table.h"

#include "data/Database.h"

#include <QStringList>
#include <sqlite3.h>

namespace {

// SQLite's column affinity of a declared type.
enum class Affinity { Integer, Text, Blob, Real, Numeric };
// The checks run in SQLite's order, so the first match wins: "VARCHAR(40)" gives Text, "" gives
// Blob, "DOUBLE" gives Real and "DECIMAL(10,2)" falls through to Numeric.
Affinity affinityOf(const QString &declared)
{
    const QString d = declared.toUpper();
    if (d.contains(QLatin1String("INT")))
        return Affinity::Integer;
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("CLOB"))
        || d.contains(QLatin1String("TEXT")))
        return Affinity::Text;
    if (d.isEmpty() || d.contains(QLatin1String("BLOB")))
        return Affinity::Blob;
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA"))
        || d.contains(QLatin1String("DOUB")))
        return Affinity::Real;
    return Affinity::Numeric;
}

// The affinity under which a value of the field's type, as the data set holds it, is stored
// and read back unchanged.
Affinity affinityKeeping(FieldType type)
{
    // Date values are held as text, so they need Text affinity to come back unchanged.
    switch (type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
        return Affinity::Integer;
    case FieldType::Float:
        return Affinity::Real;
    case FieldType::Date:
    case FieldType::String:
        return Affinity::Text;
    }
    // Reached only for a value outside the enum's listed cases.
    return Affinity::Text;
}

// Used only for columns the definition does not know. "BIGINT" gives Integer, "DATETIME" gives
// Date (it contains no "INT"), and "TIMESTAMP" gives String.
FieldType typeFromDeclaration(const QString &declared)
{
    const QString d = declared.toUpper();
    if (d.contains(QLatin1String("INT")))
        return FieldType::Integer;
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA"))
        || d.contains(QLatin1String("DOUB")))
        return FieldType::Float;
    if (d.contains(QLatin1String("DATE")))
        return FieldType::Date;
    return FieldType::String;
}
} // namespace

Table::Table(Database &db, const TableDef &def, QObject *parent)
    : DataSet(parent), m_db(db), m_def(def), m_indexName(def.activeIndex)
{
    // When the database closes, the table closes too; after a rollback it drops its pending edit
    // and rereads its rows.
    connect(&m_db, &Database::closing, this, &Table::databaseClosing);
    connect(&m_db, &Database::rolledBack, this, &Table::databaseRolledBack);
}

Table::~Table()
{
    // Both links are undone so that neither master nor details keep a pointer to a destroyed
    // table.
    if (m_master)
        m_master->m_details.removeAll(this);
    for (Table *detail : std::as_const(m_details))
        detail->m_master = nullptr;
}

void Table::setIndexName(const QString &indexName)
{
    m_indexName = indexName;
    if (isActive()) {
        rebuildSelects();
        // A new index changes the order, so the selects are rebuilt and rows reloaded, keeping the
        // current record by its bookmark.
        load(bookmark());
    }
}

// Changes only the links; rows are not reloaded here. The cached master field index is reset so
// masterKey resolves the field again.
void Table::setMasterSource(Table *master, const QString &masterField, const QString &linkField)
{
    if (m_master)
        m_master->m_details.removeAll(this);
    m_master = master;
    m_masterField = masterField;
    m_masterFieldIndex = -1;
    m_linkField = linkField;
    if (m_master)
        m_master->m_details << this;
}

void Table::addLookupField(const QString &name, const QString &keyField,
                           const TableDef &lookupTable, const QString &lookupKey,
                           const QString &resultField, int size)
{
    // Only a pointer to lookupTable is kept, so that definition must outlive the table. The field
    // and key indices are filled in by readStructure.
    m_lookups << Lookup {name, keyField, &lookupTable, lookupKey, resultField, size};
}

void Table::setFilter(const QString &expression)
{
    m_filter = expression;
    // The filter text only matters while filtering is on; with it off, the expression is stored
    // for later.
    if (isActive() && m_filtered) {
        rebuildSelects();
        load(kNoBookmark);
    }
}

void Table::setFiltered(bool filtered)
{
    if (m_filtered == filtered)
        return;
    m_filtered = filtered;
    if (isActive()) {
        rebuildSelects();
        load(kNoBookmark);
    }
}

void Table::readStructure()
{
    // The fields are those of the file, in its order, typed by our definition; a field of the
    // definition that the file lacks (an upgrade that failed) is simply not there.
    Statement info
        = m_db.prepare(QStringLiteral("PRAGMA %1.table_info(%2)")
                           .arg(sqlQuoted(m_def.schemaName()), sqlQuoted(m_def.tableName)));
    QVector<FieldInfo> fields;
    // Starts true and is cleared by any column with a default, or whose declared affinity differs
    // from the one its type needs.
    m_storesAsHeld = true;
    while (info.step()) {
        const QString name = info.column(1).toString();
        const QString declared = info.column(2).toString();
        // Column 4 of table_info is the column's default value.
        if (info.column(4).isValid()) // a default value: the file may hold what we did not write
            m_storesAsHeld = false;
        FieldInfo field;
        if (const FieldDef *def = m_def.findField(name)) {
            field = FieldInfo {def->name, def->type, def->size, false};
        } else {
            field = FieldInfo {name, typeFromDeclaration(declared), 0, false};
        }
        if (affinityOf(declared) != affinityKeeping(field.type))
            m_storesAsHeld = false;
        fields << field;
    }
    // table_info returns no rows when the table is absent from the schema, so this is reported
    // like the engine's own "no such table" error.
    if (fields.isEmpty())
        throw DbError(SQLITE_ERROR, SQLITE_ERROR,
                      QStringLiteral("no such table: %1").arg(m_def.tableName));
    // Lookups are appended after the file's columns, so indices below m_storedFieldCount are
    // always stored columns.
    m_storedFieldCount = int(fields.size());
    for (Lookup &lookup : m_lookups)
        fields << FieldInfo {lookup.name, FieldType::String, lookup.size, true};
    setFields(fields);

    // The key is the definition's first field. The code allows this index to be -1, as storeRow
    // checks it before use.
    m_keyIndex = fieldIndex(m_def.fields.first().name);
    m_linkIndex = m_linkField.isEmpty() ? -1 : fieldIndex(m_linkField);
    buildStoreSql();
    for (Lookup &lookup : m_lookups) {
        lookup.fieldIndex = fieldIndex(lookup.name);
        lookup.keyIndex = fieldIndex(lookup.keyField);
    }
}

void Table::rebuildSelects()
{
    m_select = selectSql();
    m_selectRecord = selectSql(true);
    const IndexDef *index = m_def.findIndex(m_indexName);
    // The index's field position feeds rowLess; -1 means rows are ordered by creation alone.
    m_orderIndex = index ? fieldIndex(index->field) : -1;
}

QString Table::selectSql(bool oneRecord) const
{
    // Column 0 is always the rowid, which load and readRecord take as the row key and strip from
    // the values.
    QStringList columns {QStringLiteral("t.rowid")};
    for (int i = 0; i < m_storedFieldCount; ++i)
        columns << QStringLiteral("t.") + sqlQuoted(fieldInfo(i).name);
    for (const Lookup &lookup : m_lookups)
        columns << QStringLiteral("(SELECT substr(l.%1, 1, %2) FROM %3.%4 l WHERE l.%5 = t.%6)")
                       .arg(sqlQuoted(lookup.resultField))
                       .arg(lookup.size)
                       .arg(sqlQuoted(lookup.table->schemaName()),
                            sqlQuoted(lookup.table->tableName), sqlQuoted(lookup.lookupKey),
                            sqlQuoted(lookup.keyField));

    QStringList conditions;
    // ?1 is the master's key and ?2 the rowid; both selects share the numbering, so readRecord
    // binds 2 whether or not 1 is used.
    if (m_master && m_linkIndex >= 0)
        conditions << QStringLiteral("t.%1 = ?1").arg(sqlQuoted(fieldInfo(m_linkIndex).name));
    // The filter expression is inserted verbatim, inside parentheses, so an OR inside it cannot
    // escape the other conditions.
    if (m_filtered && !m_filter.trimmed().isEmpty())
        conditions << QStringLiteral("(%1)").arg(m_filter);
    if (oneRecord)
        conditions << QStringLiteral("t.rowid = ?2");

    QString sql = QStringLiteral("SELECT %1 FROM %2.%3 t")
                      .arg(columns.join(QStringLiteral(", ")), sqlQuoted(m_def.schemaName()),
                           sqlQuoted(m_def.tableName));
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    // Ties in the index keep the order of creation, as the engine's indexes did.
    const IndexDef *index = m_def.findIndex(m_indexName);
    if (index)
        sql += QStringLiteral(" ORDER BY t.%1, t.rowid").arg(sqlQuoted(index->field));
    else
        sql += QStringLiteral(" ORDER BY t.rowid");
    return sql;
}

void Table::open()
{
    if (isActive())
        return;
    m_db.attach(m_def);
    readStructure();
    rebuildSelects();
    setState(DataSetState::Browse);
    try {
        load(kNoBookmark);
    } catch (...) {
        clearAll();
        throw;
    }
}

void Table::close()
{
    if (!isActive())
        return;
    cancel();
    // Forgetting the loaded master key makes the next followMaster after reopening load again.
    m_loadedMasterKey = QVariant();
    clearAll();
}

void Table::databaseClosing()
{
    close();
}

void Table::databaseRolledBack()
{
    if (!isActive())
        return;
    cancel();
    try {
        // A failed reread is swallowed because this runs as a signal handler.
        refresh();
    } catch (const Error &) {
        // The rows stay as they were; the next refresh or move reads them again.
    }
}

QVariant Table::masterKey() const
{
    if (!m_master || !m_master->isActive())
        return QVariant();
    // The cached position is looked up again when the master's field count changes, since its
    // fields may then be laid out differently.
    if (m_masterFieldIndex < 0 || m_master->fieldCount() != m_masterFieldCount) {
        m_masterFieldIndex = m_master->fieldIndex(m_masterField);
        m_masterFieldCount = m_master->fieldCount();
    }
    return m_masterFieldIndex < 0 ? QVariant() : m_master->currentValue(m_masterFieldIndex);
}

void Table::load(Bookmark keep)
{
    QVector<Row> rows;
    const QVariant key = masterKey();
    const bool linked = m_master && m_linkIndex >= 0;
    // A detail whose master has no current record shows nothing.
    if (!linked || (key.isValid() && !key.isNull())) {
        Statement stmt = m_db.prepare(m_select);
        if (linked)
            stmt.bind(1, key);
        const int columns = stmt.columnCount();
        while (stmt.step()) {
            Row row;
            row.key = stmt.column(0).toLongLong();
            row.values.reserve(columns - 1);
            for (int c = 1; c < columns; ++c)
                row.values << stmt.column(c);
            rows << std::move(row);
        }
    }
    // Remembered so refresh and followMaster can tell whether the master moved since this load.
    m_loadedMasterKey = key;
    if (keep == kNoBookmark)
        setRows(std::move(rows));
    else
        replaceRows(std::move(rows), keep);
}

void Table::refresh()
{
    if (!isActive())
        return;
    checkBrowseMode();
    const QVariant key = masterKey();
    // The current record is kept only if the master key is still the one loaded; otherwise the
    // rows belong to another master and the position starts afresh.
    load(key == m_loadedMasterKey ? bookmark() : kNoBookmark);
}

void Table::addFollower(QObject *owner, std::function<void()> follow)
{
    m_followers.append({QPointer<QObject>(owner), std::move(follow)});
}

void Table::currentMoved()
{
    // Details follow before the other followers run. A follower whose owner was destroyed is
    // skipped but stays in the list.
    for (Table *detail : std::as_const(m_details))
        detail->followMaster();
    for (const auto &follower : std::as_const(m_followers))
        if (follower.first)
            follower.second();
}

void Table::followMaster()
{
    if (!isActive())
        return;
    const QVariant key = masterKey();
    // Moving within the same master key, or between keys that compare equal, triggers no reload.
    if (key == m_loadedMasterKey)
        return;
    cancel();
    load(kNoBookmark);
}

void Table::initNewRow(Row &row)
{
    // A new detail row starts linked to the master's current key.
    if (m_master && m_linkIndex >= 0)
        row.values[m_linkIndex] = masterKey();
}

void Table::buildStoreSql()
{
    // Made once per structure: a store runs many times in a row (a registration writes one
    // reimbursement per voucher).
    QStringList names;
    // The key column is left out, so the engine assigns it. With fields ID, A, B and the key at 0,
    // this gives INSERT (A, B) VALUES (?1, ?2) and UPDATE SET A = ?1, B = ?2 WHERE rowid = ?3.
    m_storedColumns.clear();
    for (int i = 0; i < m_storedFieldCount; ++i) {
        if (i == m_keyIndex)
            continue;
        names << sqlQuoted(fieldInfo(i).name);
        // m_storedColumns maps placeholder number i+1 to field index, and storeRow binds through
        // it.
        m_storedColumns << i;
    }
    const QString target
        = sqlQuoted(m_def.schemaName()) + QLatin1Char('.') + sqlQuoted(m_def.tableName);
    QStringList placeholders;
    QStringList assignments;
    for (int i = 0; i < names.size(); ++i) {
        placeholders << QStringLiteral("?%1").arg(i + 1);
        assignments << QStringLiteral("%1 = ?%2").arg(names.at(i)).arg(i + 1);
    }
    m_insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(target, names.join(QStringLiteral(", ")),
                           placeholders.join(QStringLiteral(", ")));
    m_updateSql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                      .arg(target, assignments.join(QStringLiteral(", ")))
                      .arg(names.size() + 1);
}

void Table::storeRow(Row &row, bool inserting)
{
    Statement stmt = m_db.prepare(inserting ? m_insertSql : m_updateSql);
    for (int i = 0; i < m_storedColumns.size(); ++i)
        stmt.bind(i + 1, row.values.at(m_storedColumns.at(i)));
    if (inserting) {
        stmt.step();
        // The new rowid becomes the row key and, when there is a key field, its value too.
        row.key = sqlite3_last_insert_rowid(m_db.handle());
        if (m_keyIndex >= 0)
            row.values[m_keyIndex] = QVariant(qint64(row.key));
    } else {
        stmt.bind(int(m_storedColumns.size()) + 1, QVariant(qint64(row.key)));
        stmt.step();
        // An update that matched no row (the record was deleted elsewhere) is raised as an error
        // instead of passing silently.
        if (sqlite3_changes(m_db.handle()) == 0)
            throw DbError(SQLITE_NOTFOUND, SQLITE_NOTFOUND,
                          QStringLiteral("%1: record non trovato").arg(tableName()));
    }
}

namespace {
// SQLite's order of values: NULL, then numbers by value, then text by its bytes, then blobs.
int storageClass(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    // Int, LongLong and Double are numbers, QByteArray is a blob, and every other type is compared
    // as text.
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return 1;
    case QMetaType::QByteArray:
        return 3;
    default:
        return 2;
    }
}

int compareValues(const QVariant &a, const QVariant &b)
{
    const int ca = storageClass(a);
    const int cb = storageClass(b);
    if (ca != cb)
        return ca < cb ? -1 : 1;
    switch (ca) {
    case 0:
        return 0;
    case 1:
        // Integers are compared exactly unless either side is a Double: 2 against 2.5 compares as
        // doubles and gives -1.
        if (a.typeId() != QMetaType::Double && b.typeId() != QMetaType::Double) {
            const qint64 x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        } else {
            const double x = a.toDouble(), y = b.toDouble();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
    case 2: {
        // Code point order, which is the byte order of UTF-8.
        const QString x = a.toString(), y = b.toString();
        // Equality is tested first; otherwise the UCS-4 sequences are compared, because UTF-16
        // comparison would misplace characters outside the basic plane.
        return x.compare(y, Qt::CaseSensitive) == 0 ? 0 : (x.toUcs4() < y.toUcs4() ? -1 : 1);
    }
    default: {
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    }
}
} // namespace

bool Table::readRecord(Bookmark key, Row &row)
{
    const QVariant master = masterKey();
    const bool linked = m_master && m_linkIndex >= 0;
    // A detail without a master key selects nothing, so false here means the record is not in the
    // selection.
    if (linked && (!master.isValid() || master.isNull()))
        return false;
    Statement stmt = m_db.prepare(m_selectRecord);
    if (linked)
        stmt.bind(1, master);
    stmt.bind(2, QVariant(qint64(key)));
    if (!stmt.step())
        return false;
    const int columns = stmt.columnCount();
    row.key = stmt.column(0).toLongLong();
    row.values.clear();
    row.values.reserve(columns - 1);
    for (int c = 1; c < columns; ++c)
        row.values << stmt.column(c);
    return true;
}

bool Table::storedAsHeld(const Row &row) const
{
    // A non-empty filter is SQL the table cannot evaluate in memory, so such a row is always read
    // back instead.
    if (!m_storesAsHeld || (m_filtered && !m_filter.trimmed().isEmpty()))
        return false;
    if (m_master && m_linkIndex >= 0) {
        const QVariant &link = row.values.at(m_linkIndex);
        // The row's link value must equal the loaded master key, compared as the engine would, or
        // the row may not belong to these rows.
        if (!link.isValid() || link.isNull() || !m_loadedMasterKey.isValid()
            || m_loadedMasterKey.isNull() || compareValues(link, m_loadedMasterKey) != 0)
            return false;
    }
    return true;
}

void Table::rowStored(const Row &row, bool inserted)
{
    // The stored record takes its place in the index order without the rows being read again.
    // Where the file's columns keep every value as we hold it (their affinities match our
    // types, no defaults) and the record surely still belongs to the selection, it goes in as
    // stored, with the lookups its keys already updated; otherwise it alone is read again, as
    // the file now holds it. A record that no longer belongs to the selection (it left the
    // filter or the master) leaves the rows.
    if (storedAsHeld(row)) {
        placeStoredRow(row, inserted);
        return;
    }
    Row stored;
    if (readRecord(row.key, stored))
        placeStoredRow(std::move(stored), inserted);
    else if (!inserted)
        dropCurrentRow();
    else
        notifyCurrent();
}

bool Table::rowLess(const Row &a, const Row &b) const
{
    // The order of the select: the active index's field, then the order of creation.
    if (m_orderIndex >= 0) {
        // Matches the ORDER BY of selectSql, field compared as SQLite does, then rowid, so
        // in-memory placement agrees with a reload.
        const int c = compareValues(a.values.at(m_orderIndex), b.values.at(m_orderIndex));
        if (c != 0)
            return c < 0;
    }
    return a.key < b.key;
}

void Table::postKept()
{
    if (!isEditing())
        return;
    post();
    // Outside a transaction, or with no rows, the post alone is enough.
    if (!m_db.inTransaction() || isEmpty())
        return;
    QStringList names;
    QList<QVariant> values;
    // Unlike the store SQL, every stored column, key included, is captured, so the replayed INSERT
    // OR REPLACE restores this exact record.
    for (int i = 0; i < m_storedFieldCount; ++i) {
        names << sqlQuoted(fieldInfo(i).name);
        values << currentValue(i);
    }
    QStringList placeholders;
    for (int i = 1; i <= names.size(); ++i)
        placeholders << QStringLiteral("?%1").arg(i);
    const QString sql
        = QStringLiteral("INSERT OR REPLACE INTO %1.%2 (%3) VALUES (%4)")
              .arg(sqlQuoted(m_def.schemaName()), sqlQuoted(m_def.tableName),
                   names.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")));
    // The SQL and values are captured by copy, so the replay after a rollback does not depend on
    // the table's state at that time.
    m_db.keepOnRollback([sql, values](Database &db) {
        Statement stmt = db.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            stmt.bind(i + 1, values.at(i));
        stmt.step();
    });
}

void Table::deleteRow(const Row &row)
{
    Statement stmt
        = m_db.prepare(QStringLiteral("DELETE FROM %1.%2 WHERE rowid = ?1")
                           .arg(sqlQuoted(m_def.schemaName()), sqlQuoted(m_def.tableName)));
    // Rows are deleted by rowid, the key load took from column 0.
    stmt.bind(1, QVariant(qint64(row.key)));
    stmt.step();
}

void Table::valueSet(int field)
{
    for (const Lookup &lookup : std::as_const(m_lookups)) {
        // Only lookups keyed on the field just set are recomputed; a key with no matching row
        // leaves the lookup value invalid.
        if (lookup.keyIndex != field)
            continue;
        Statement stmt = m_db.prepare(
            QStringLiteral("SELECT substr(%1, 1, %2) FROM %3.%4 WHERE %5 = ?1")
                .arg(sqlQuoted(lookup.resultField))
                .arg(lookup.size)
                .arg(sqlQuoted(lookup.table->schemaName()), sqlQuoted(lookup.table->tableName),
                     sqlQuoted(lookup.lookupKey)));
        stmt.bind(1, buffer().values.at(field));
        buffer().values[lookup.fieldIndex] = stmt.step() ? stmt.column(0) : QVariant();
    }
}
