#pragma once

#include "data/LedgerRecords.h"
#include "data/RecordBuffer.h"

#include <QDialog>

class QLineEdit;
class Table;

// "Inserisci": the invoice or till-receipt number of the current voucher, typed over a copy of
// it. Nothing is stored here: on the OK result the caller hands voucher() to the ledger's act.
class TdlgFattura : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgFattura(Table &vouchers, QWidget *parent = nullptr);

    // Copies the current voucher, shows its number, then runs the dialog.
    int exec() override;
    void OKBtnClick();
    // The voucher with the number as the user left it.
    Voucher voucher() const { return Voucher(m_record.current()); }

private:
    Table &m_vouchers;
    RecordBuffer m_record;
    QLineEdit *edtFattura;
};
