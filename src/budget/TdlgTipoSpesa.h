#pragma once

#include "budget/RecordDialog.h"
#include "data/Budget.h"

class MoneyEdit;
class QLineEdit;
class TDm;

// "Tipo di spesa": a kind of expense the office's regulation allows, with its ceilings for an
// expense with a receipt and for one without. A ceiling left at zero is none.
class TdlgTipoSpesa : public RecordDialog
{
    Q_OBJECT
public:
    explicit TdlgTipoSpesa(TDm &dm, QWidget *parent = nullptr);

    int edit(const Budget::ExpenseKind &kind);
    Budget::ExpenseKind typed() const;
    const Budget::ExpenseKind &stored() const { return m_stored; }

protected:
    QStringList problems() const override;
    void store() override;

private:
    TDm &m_dm;
    qint64 m_id = 0;
    Budget::ExpenseKind m_stored;
    QLineEdit *m_description;
    MoneyEdit *m_ceiling;
    MoneyEdit *m_undocumentedCeiling;
};
