#pragma once

#include "data/DataSet.h"

#include <QMap>
#include <QStringList>

class Database;
class Table;
class Statement;

// A query object: SQL text of several lines with named parameters (":esercizio"), opened for
// its rows (held in memory, read-only), executed without rows, or run as a script.
class Query : public DataSet
{
    Q_OBJECT
public:
    explicit Query(Database &db, QObject *parent = nullptr);
    ~Query() override;

    QStringList &sql() { return m_sql; }
    void setSql(const QStringList &lines);
    QString text() const { return m_sql.join(QLatin1Char('\n')); }

    void setParam(const QString &name, const QVariant &value);
    void clearParams() { m_params.clear(); }
    // Parameters without a value of their own take the field of the same name of the master's
    // current record; an open query follows the master's moves.
    void setMasterSource(Table *master);

    void open();
    void close();
    // Compiles the text without running it: names that do not exist fail here.
    void prepare();
    void execSql();
    void execScript();

protected:
    void storeRow(Row &row, bool inserting) override;
    void deleteRow(const Row &row) override;

private:
    void masterMoved();
    void bindParams(Statement &stmt) const;

    Database &m_db;
    QStringList m_sql;
    QMap<QString, QVariant> m_params; // lower-case name -> value
    Table *m_master = nullptr;
};
