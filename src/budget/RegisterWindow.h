#pragma once

#include "data/FieldDef.h"

#include <QDialog>
#include <QVariant>
#include <QVector>

class DataGrid;
class MemoryTable;
class QToolBar;
class TDm;

// The frame the budget's registers share: the title, the commands Nuovo, Modifica, Elimina,
// Importa... and the export of the list, the list itself, Esci. Each register says what its
// list shows and what each command does; the list is read again from the tables after every
// act, with the record acted on still current. The registers never write a table: every change
// is an act of the ledger.
class RegisterWindow : public QDialog
{
    Q_OBJECT
public:
    void btnNuovoClick();
    void btnModificaClick();
    void btnEliminaClick();
    void btnImportaClick();

    DataGrid *grid() const { return m_grid; }
    MemoryTable &rows() const { return *m_rows; }

protected:
    // `exportTitle` names the exported list and its file; a register without an import leaves
    // `importable` false and shows no Importa.
    RegisterWindow(TDm &dm, const QString &title, const char *objectName,
                   const QString &exportTitle, bool importable, QWidget *parent);

    // The list's fields: the first, "ID", is the record's key in its table.
    void addField(const QString &name, FieldType type);
    // Call once the columns are added: reads the list.
    void start();
    // The records as the list shows them, each a value per field.
    virtual QVector<QVector<QVariant>> records() = 0;
    virtual void addRecord() = 0;
    virtual void changeRecord(qint64 id) = 0;
    virtual void removeRecord(qint64 id) = 0;
    // The rows of a file chosen by the user, to import.
    virtual void importFile(const QString & /*path*/) { }
    // Reads the list again, with the record of `id` current (the one that was, when 0).
    void reload(qint64 id = 0);
    qint64 currentId() const;

    TDm &m_dm;

private:
    MemoryTable *m_rows;
    DataGrid *m_grid;
};
