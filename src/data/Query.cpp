/*
 * Runs SQL text held as lines against a Database. open reads every result row into memory, keyed
 * by its position, and gives each column a type; close clears those rows. execSql steps through
 * the statement and drops its rows, while execScript hands the whole text to the database. The
 * query closes when its database emits closing, and an active query reopens when its master moves.
 */
#include "data/Query.h"

#include "data/Database.h"
#include "data/Table.h"
#include "data/TableDefs.h"

#include <sqlite3.h>

Query::Query(Database &db, QObject *parent) : DataSet(parent), m_db(db)
{
    connect(&m_db, &Database::closing, this, &Query::close);
}

Query::~Query() = default;

void Query::setSql(const QStringList &lines)
{
    m_sql = lines;
}

void Query::setParam(const QString &name, const QVariant &value)
{
    // Names are stored in lower case without a leading colon, so ":Esercizio" and "esercizio" set
    // the same entry, and a later call replaces an earlier one.
    QString key = name.toLower();
    if (key.startsWith(QLatin1Char(':')))
        key.remove(0, 1);
    m_params.insert(key, value);
}

void Query::setMasterSource(Table *master)
{
    m_master = master;
    if (m_master)
        m_master->addFollower(this, [this] { masterMoved(); });
}

void Query::masterMoved()
{
    // Only an open query is rerun, so the new master row's values get bound again. close must come
    // first, because open returns at once while the query is active.
    if (isActive()) {
        close();
        open();
    }
}

namespace {
// The type of a result column: that of the table field it comes from, when it comes from one,
// so dates read as dates; otherwise what the first value holds.
FieldType columnType(sqlite3_stmt *stmt, int column, const QVariant &firstValue)
{
    const char *table = sqlite3_column_table_name(stmt, column);
    const char *origin = sqlite3_column_origin_name(stmt, column);
    if (table && origin) {
        const QString tableName = QString::fromUtf8(table);
        for (const TableDef *def : TableDefs::all()) {
            if (def->tableName.compare(tableName, Qt::CaseInsensitive) != 0)
                continue;
            if (const FieldDef *field = def->findField(QString::fromUtf8(origin)))
                return field->type == FieldType::AutoInc ? FieldType::Integer : field->type;
        }
    }
    // A result with no rows passes a null first value, so a column that does not come from a known
    // table field reads as String.
    switch (firstValue.typeId()) {
    case QMetaType::LongLong:
        return FieldType::Integer;
    case QMetaType::Double:
        return FieldType::Float;
    default:
        return FieldType::String;
    }
}
} // namespace

void Query::open()
{
    if (isActive())
        return;
    Statement stmt = m_db.prepare(text());
    bindParams(stmt);
    QVector<Row> rows;
    const int columns = stmt.columnCount();
    while (stmt.step()) {
        Row row;
        // The key is the row's position in the result: 0, 1, 2, and so on.
        row.key = rows.size();
        row.values.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.values << stmt.column(c);
        rows << std::move(row);
    }
    QVector<FieldInfo> fields;
    for (int c = 0; c < columns; ++c) {
        const QVariant first = rows.isEmpty() ? QVariant() : rows.first().values.at(c);
        fields << FieldInfo {stmt.columnName(c), columnType(stmt.handle(), c, first), 0, false};
    }
    setFields(fields);
    setState(DataSetState::Browse);
    setRows(std::move(rows));
}

void Query::close()
{
    if (isActive())
        clearAll();
}

void Query::bindParams(Statement &stmt) const
{
    // Parameter indexes start at 1. An explicit value takes precedence over the master's field of
    // the same name, and a name found in neither is bound as a null QVariant.
    for (int i = 1; i <= stmt.parameterCount(); ++i) {
        const QString name = stmt.parameterName(i).toLower();
        if (m_params.contains(name))
            stmt.bind(i, m_params.value(name));
        else if (m_master && m_master->fieldIndex(name) >= 0)
            stmt.bind(i, m_master->currentValue(m_master->fieldIndex(name)));
        else
            stmt.bind(i, QVariant());
    }
}

void Query::prepare()
{
    // The compiled statement is thrown away; the call is made only so that faulty text fails now
    // rather than when the query runs.
    m_db.prepare(text());
}

void Query::execSql()
{
    Statement stmt = m_db.prepare(text());
    bindParams(stmt);
    // Any rows the statement returns are stepped over and dropped.
    while (stmt.step()) { }
}

void Query::execScript()
{
    m_db.execScript(text());
}

void Query::storeRow(Row &, bool)
{
    // A query's rows can never be written back, so every store or delete throws DataSetError,
    // naming this object.
    throw DataSetError(
        QStringLiteral("%1: il risultato di una query non è modificabile").arg(objectName()));
}

void Query::deleteRow(const Row &)
{
    throw DataSetError(
        QStringLiteral("%1: il risultato di una query non è modificabile").arg(objectName()));
}
