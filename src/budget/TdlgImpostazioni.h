#pragma once

#include "budget/RecordDialog.h"
#include "data/Budget.h"

class MoneyEdit;
class QLineEdit;
class QPlainTextEdit;
class TDm;

// "Impostazioni dell'ufficio": the cash threshold, the reason for no CIG proposed on every new
// voucher, and the words too generic to describe an expense, one per line.
class TdlgImpostazioni : public RecordDialog
{
    Q_OBJECT
public:
    explicit TdlgImpostazioni(TDm &dm, QWidget *parent = nullptr);

    // Runs the dialog on the settings stored.
    int edit();
    Budget::Settings typed() const;

protected:
    QStringList problems() const override;
    void store() override;

private:
    TDm &m_dm;
    MoneyEdit *m_threshold;
    QLineEdit *m_cigExemption;
    QPlainTextEdit *m_genericWords;
};
