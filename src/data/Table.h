#pragma once

#include "data/DataSet.h"

#include <QPointer>

class Database;

// A table object of the data module: the rows of one table of the data directory, in the order
// of the active index, restricted to the master's current record when the table is a detail,
// and narrowed by an optional filter expression (SQL, e.g. "(INCASSATO = '1')").
class Table : public DataSet
{
    Q_OBJECT
public:
    Table(Database &db, const TableDef &def, QObject *parent = nullptr);
    ~Table() override;

    const TableDef &def() const { return m_def; }
    QString tableName() const { return m_def.fileName; } // the engine names tables by file
    Database &database() const { return m_db; }

    // Opens the table; an engine error (a damaged or locked file) leaves it closed and goes to
    // the caller. Opening an open table does nothing.
    void open();
    void close();
    // Reads the rows again, staying on the current record when it is still there.
    void refresh();

    void setIndexName(const QString &indexName);
    QString indexName() const { return m_indexName; }

    // Shows only the records whose linkField equals masterField of the master's current record;
    // an appended record receives that value.
    void setMasterSource(Table *master, const QString &masterField, const QString &linkField);
    Table *master() const { return m_master; }
    // Something else that follows this table's current record (a query whose parameters come
    // from it); forgotten when `owner` is destroyed.
    void addFollower(QObject *owner, std::function<void()> follow);

    // A computed field: resultField of the record of lookupTable whose lookupKey equals our
    // keyField, cut to `size` characters; empty when no record matches.
    void addLookupField(const QString &name, const QString &keyField, const TableDef &lookupTable,
                        const QString &lookupKey, const QString &resultField, int size);

    // Stores the record being edited as a change of its own: when a larger change is open
    // around it (a supplier saved from inside the voucher editor), the record outlives that
    // change's rollback.
    void postKept();

    void setFilter(const QString &expression);
    QString filter() const { return m_filter; }
    void setFiltered(bool filtered);
    bool filtered() const { return m_filtered; }

protected:
    void storeRow(Row &row, bool inserting) override;
    void deleteRow(const Row &row) override;
    void valueSet(int field) override;
    void initNewRow(Row &row) override;
    void rowStored(const Row &row, bool inserted) override;
    bool rowLess(const Row &a, const Row &b) const override;
    void currentMoved() override;

private:
    struct Lookup
    {
        QString name;
        QString keyField;
        const TableDef *table;
        QString lookupKey;
        QString resultField;
        int size;
        int fieldIndex = -1; // in our field list
        int keyIndex = -1;
    };

    void readStructure();
    // The select of the rows; with `oneRecord`, of the one record whose rowid is bound to ?2,
    // if it belongs to the rows.
    QString selectSql(bool oneRecord = false) const;
    void rebuildSelects();
    bool readRecord(Bookmark key, Row &row);
    void buildStoreSql();
    bool storedAsHeld(const Row &row) const;
    QVariant masterKey() const;
    void load(Bookmark keep);
    void followMaster();
    void databaseClosing();
    void databaseRolledBack();

    Database &m_db;
    const TableDef &m_def;
    QString m_indexName;
    Table *m_master = nullptr;
    QString m_masterField;
    QString m_linkField;
    int m_linkIndex = -1;
    QList<Table *> m_details;
    QList<QPair<QPointer<QObject>, std::function<void()>>> m_followers;
    QVariant m_loadedMasterKey;
    QList<Lookup> m_lookups;
    QString m_filter;
    bool m_filtered = false;
    int m_keyIndex = -1; // the auto-increment key
    int m_storedFieldCount = 0; // lookups follow the stored fields
    QString m_select;
    QString m_selectRecord;
    QString m_insertSql;
    QString m_updateSql;
    bool m_storesAsHeld = false; // the file keeps a stored value exactly as we bound it
    QVector<int> m_storedColumns; // the fields an insert or update writes, in its order
    // The master's link field, found once for its field list.
    mutable int m_masterFieldIndex = -1;
    mutable int m_masterFieldCount = -1;
    int m_orderIndex = -1; // the field of the active index, in our field list
};
