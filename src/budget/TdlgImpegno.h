#pragma once

#include "budget/RecordDialog.h"
#include "data/Budget.h"

class MoneyEdit;
class QComboBox;
class QLineEdit;
class TDm;
class WholeNumberEdit;

// "Impegno": a commitment of the open year on a chapter of the register, new or changed. A
// changed one shows what the vouchers have already taken from it.
class TdlgImpegno : public RecordDialog
{
    Q_OBJECT
public:
    explicit TdlgImpegno(TDm &dm, QWidget *parent = nullptr);

    // Runs the dialog on `commitment` (id 0 for a new one), choosing among `chapters`; `used`
    // is what the vouchers stored so far have taken from it.
    int edit(const Budget::Commitment &commitment, const QList<Budget::Chapter> &chapters,
             double used);
    Budget::Commitment typed() const;
    const Budget::Commitment &stored() const { return m_stored; }

protected:
    QStringList problems() const override;
    void store() override;

private:
    TDm &m_dm;
    Budget::Commitment m_commitment; // as it came in: id and year
    Budget::Commitment m_stored;
    QList<Budget::Chapter> m_chapters;
    QLineEdit *m_year;
    WholeNumberEdit *m_number;
    QComboBox *m_chapter;
    MoneyEdit *m_amount;
    QLineEdit *m_description;
    QLineEdit *m_used;
};
