/*
 * Turns the table descriptions into SQLite statements and answers lookups on them. Fields and
 * indexes are found by name in any letter case. Each table and its indexes are created inside the
 * schema that the table's file is attached as. A file's column list can be checked against the
 * fields. Every identifier goes through sqlQuoted, so names that are SQL words or hold a double
 * quote still parse.
 */
#include "data/FieldDef.h"

#include <QSet>
#include <QStringList>

// Each inner quote is doubled before the whole is wrapped, so a"b becomes "a""b".
QString sqlQuoted(const QString &identifier)
{
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

namespace {

// AutoInc makes the column SQLite's rowid alias. Date and String both map to TEXT, so a String's
// size is not enforced by the column type.
QString sqlType(FieldType type)
{
    switch (type) {
    case FieldType::AutoInc:
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::Float:
        return QStringLiteral("REAL");
    case FieldType::Date:
    case FieldType::String:
        return QStringLiteral("TEXT");
    }
    // Reached only for a value outside the named enumerators, such as one cast from an integer.
    return QStringLiteral("TEXT");
}
} // namespace

const FieldDef *TableDef::findField(const QString &name) const
{
    for (const FieldDef &f : fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

const IndexDef *TableDef::findIndex(const QString &name) const
{
    for (const IndexDef &i : indexes)
        if (i.name.compare(name, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

// Lowercased with a prefix, so "ARCHIVIO_BUONI" is attached as db_archivio_buoni.
QString TableDef::schemaName() const
{
    return QStringLiteral("db_") + tableName.toLower();
}

QString TableDef::createTableSql() const
{
    QStringList columns;
    for (const FieldDef &f : fields)
        columns << sqlQuoted(f.name) + QLatin1Char(' ') + sqlType(f.type);
    // Qualified with the schema so the table lands in the attached file and not in the main
    // database.
    return QStringLiteral("CREATE TABLE %1.%2 (%3)")
        .arg(sqlQuoted(schemaName()), sqlQuoted(tableName), columns.join(QStringLiteral(", ")));
}

QStringList TableDef::createIndexSql() const
{
    QStringList statements;
    for (const IndexDef &i : indexes) {
        QStringList fields {sqlQuoted(i.field)};
        for (const QString &f : i.alsoOn)
            fields << sqlQuoted(f);
        // SQLite takes the schema on the index name, and the unqualified table is then looked up
        // in that same schema. IF NOT EXISTS lets the statements run again on a file that already
        // has the indexes.
        statements << QStringLiteral("CREATE INDEX IF NOT EXISTS %1.%2 ON %3 (%4)")
                          .arg(sqlQuoted(schemaName()), sqlQuoted(i.name), sqlQuoted(tableName),
                               fields.join(QStringLiteral(", ")));
    }
    return statements;
}

// Both sides are compared lowercased. Columns {"id_buono", "Data"} against fields ID_BUONO, DATA,
// IMPORTO yield {"IMPORTO"}.
QStringList TableDef::missingFields(const QStringList &columns) const
{
    QSet<QString> present;
    for (const QString &column : columns)
        present.insert(column.toLower());
    QStringList missing;
    for (const FieldDef &field : fields)
        if (!present.contains(field.name.toLower()))
            missing << field.name;
    return missing;
}
