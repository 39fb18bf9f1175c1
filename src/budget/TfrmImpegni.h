#pragma once

#include "budget/RegisterWindow.h"
#include "data/Budget.h"

#include <optional>

class TdlgImpegno;

// "Impegni": the commitments of the open year, each with what the vouchers have taken from it
// and what is left, typed by hand or imported from the accounting office's table.
class TfrmImpegni : public RegisterWindow
{
    Q_OBJECT
public:
    TfrmImpegni(TDm &dm, int year, QWidget *parent = nullptr);
    TdlgImpegno *editor() const { return m_editor; }

protected:
    QVector<QVector<QVariant>> records() override;
    void addRecord() override;
    void changeRecord(qint64 id) override;
    void removeRecord(qint64 id) override;
    void importFile(const QString &path) override;

private:
    std::optional<Budget::Commitment> find(qint64 id);

    int m_year;
    TdlgImpegno *m_editor;
};
