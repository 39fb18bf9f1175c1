#pragma once

#include "widgets/FieldBinding.h"

#include <QDialog>
#include <QList>

class DataSet;
class QLineEdit;

// "Anagrafica ditta": the fields of one supplier, edited on the supplier table's current record.
// The caller puts the record in edit or insert state, runs the dialog and posts the record when
// it returns Accepted, or cancels it otherwise (the supplier list, and the voucher editor when a
// supplier is added on the spot).
class TdlgDitte : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgDitte(DataSet &suppliers, QWidget *parent = nullptr);

    // Fills the fields from the current record and runs the dialog.
    int execOnRecord();
    // "Salva && Esci": the typed values go into the record, then the checks decide.
    void btnSalvaClick();

private:
    QLineEdit *addField(const char *name, const char *field);
    void loadRecord();
    void storeRecord();

    DataSet &m_suppliers;
    FieldBinding::Bindings m_bindings;
};
