#pragma once

#include "data/FieldDef.h"
#include "data/repair/RecordFormat.h"

#include <QList>
#include <QString>
#include <sqlite3.h>

// The table a damaged file holds, as its own schema declares it or, when that is lost, as the
// program defines it: the columns in record order, their affinities and defaults, the key. The
// file's schema text is damaged data like the rest, so SQLite reads it in a scratch database and
// only a single CREATE statement of the expected kind is ever run. The shape is also what tells
// a record of this table from one of another table or from garbage.

namespace Repair {

// One row of the file's sqlite_master.
struct SchemaEntry
{
    QString type;
    QString name;
    QString tableName;
    qint64 rootPage = 0;
    QString sql;
};

enum class Affinity { Integer, Text, Blob, Real, Numeric };

// SQLite's rules for the affinity of a declared column type.
Affinity affinityOf(const QString &declared);

struct Column
{
    QString name;
    QString declared;
    Affinity affinity = Affinity::Blob;
    Value defaultValue; // what SQLite reads for a record written before the column was added
};

// The table as the file declares it, or as the program defines it when the file's schema is
// lost: the order of the values in every record.
struct TableShape
{
    bool fromFile = false;
    QString name;
    QString createSql;
    QList<Column> columns;
    int keyColumn = -1; // the INTEGER PRIMARY KEY: the rowid, stored as NULL in the record
    bool autoIncrement = false;

    int indexOf(const QString &column) const
    {
        for (int i = 0; i < columns.size(); ++i)
            if (columns.at(i).name.compare(column, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};

// Runs one statement taken from the damaged file's schema. That text is data, damaged like the
// rest: it runs only when it is a single CREATE of the expected kind, never whatever else the
// bytes might now spell.
bool execSchemaStatement(sqlite3 *db, const QString &sql, const QLatin1String &kind);

// Lets SQLite itself read a CREATE TABLE statement, in a scratch database: the columns, their
// declared types and defaults, the key.
bool shapeFromSql(const QString &sql, const QString &name, TableShape *shape);

// The definition's statements name the schema the file is attached under; a file of its own
// has none.
QString withoutSchema(QString sql, const TableDef &def);

// Whether a record read from a page no tree reaches could be a row of this table: the number of
// values, NULL in the key's place, storage classes the columns' affinities allow, and text that
// is valid UTF-8 in a UTF-8 file.
bool fitsShape(const TableShape &shape, const QByteArray &record, const RecordFields &fields,
               int encoding);

} // namespace Repair
