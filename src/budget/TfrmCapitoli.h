#pragma once

#include "budget/RegisterWindow.h"
#include "data/Budget.h"

#include <optional>

class TdlgCapitolo;

// "Capitoli di spesa": the register of the office's spending chapters with their harmonised
// coding, typed by hand or imported from the accounting office's table.
class TfrmCapitoli : public RegisterWindow
{
    Q_OBJECT
public:
    explicit TfrmCapitoli(TDm &dm, QWidget *parent = nullptr);
    TdlgCapitolo *editor() const { return m_editor; }

protected:
    QVector<QVector<QVariant>> records() override;
    void addRecord() override;
    void changeRecord(qint64 id) override;
    void removeRecord(qint64 id) override;
    void importFile(const QString &path) override;

private:
    // The chapter of the register with that id; none (and the list read again) when it is gone.
    std::optional<Budget::Chapter> find(qint64 id);

    TdlgCapitolo *m_editor;
};
