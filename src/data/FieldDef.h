#pragma once

#include <QList>
#include <QString>
#include <QStringList>

enum class FieldType {
    AutoInc, // integer given by the engine at the first store, never reused
    Integer,
    Float,
    Date, // stored as ISO text "yyyy-MM-dd"; empty is NULL
    String, // at most `size` characters
};

// An identifier in double quotes, as SQL reads it whatever its letters (a quote inside doubled).
QString sqlQuoted(const QString &identifier);

struct FieldDef
{
    QString name;
    FieldType type = FieldType::Integer;
    int size = 0; // characters, for String
};

struct IndexDef
{
    QString name;
    QString field; // the field whose order an active index gives
    QStringList alsoOn = {}; // further fields, for indexes that only speed up queries
};

// One table of the data directory: one SQLite file holding one table of the same name.
struct TableDef
{
    QString tableName; // e.g. "ARCHIVIO_BUONI"
    QString fileName; // e.g. "ARCHIVIO_BUONI.DAT"
    QList<FieldDef> fields; // in file order; the first is the auto-increment key
    QString primaryIndexName; // the unique index on the key (the key is SQLite's rowid)
    QList<IndexDef> indexes; // secondary, not unique
    QString activeIndex; // name of the index whose field orders the rows

    const FieldDef *findField(const QString &name) const;
    const IndexDef *findIndex(const QString &name) const;
    // The schema name under which the file is attached to the connection.
    QString schemaName() const;
    QString createTableSql() const;
    QStringList createIndexSql() const;
    // The fields `columns` (a file's column names, in any letter case) lacks, in field order.
    QStringList missingFields(const QStringList &columns) const;
};
