#pragma once

#include "budget/RegisterWindow.h"
#include "data/Budget.h"

#include <optional>

class TdlgTipoSpesa;

// "Tipi di spesa": the kinds of expense of the office's regulation, with their ceilings.
class TfrmTipiSpesa : public RegisterWindow
{
    Q_OBJECT
public:
    explicit TfrmTipiSpesa(TDm &dm, QWidget *parent = nullptr);
    TdlgTipoSpesa *editor() const { return m_editor; }

protected:
    QVector<QVector<QVariant>> records() override;
    void addRecord() override;
    void changeRecord(qint64 id) override;
    void removeRecord(qint64 id) override;

private:
    std::optional<Budget::ExpenseKind> find(qint64 id);

    TdlgTipoSpesa *m_editor;
};
