#pragma once

#include "data/LedgerRecords.h"
#include "data/RecordBuffer.h"
#include "widgets/FieldBinding.h"

#include <QDialog>
#include <QList>

class DataSet;
class QLineEdit;

// "Anagrafica ditta": the fields of one supplier, typed over a copy of its record: a new one,
// or the supplier table's current record. Nothing is stored here: on the Accepted result the
// caller hands supplier() to the ledger (the supplier list, and the voucher editor when a
// supplier is added on the spot).
class TdlgDitte : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgDitte(DataSet &suppliers, QWidget *parent = nullptr);

    // Runs the dialog on a copy of the supplier table's current record.
    int execOnCurrent();
    // Runs the dialog on a new, empty supplier.
    int execOnNew();
    // "Salva && Esci": the typed values go into the record, then the checks decide.
    void btnSalvaClick();
    // The supplier as the user left it.
    Supplier supplier() const { return Supplier(m_record.current()); }

private:
    QLineEdit *addField(const char *name, const char *field);
    int execOn(const Supplier &supplier);

    DataSet &m_suppliers;
    RecordBuffer m_record;
    FieldBinding::Bindings m_bindings;
};
