#pragma once

#include "budget/RecordDialog.h"
#include "data/Budget.h"

class QLineEdit;
class TDm;

// "Capitolo di spesa": a chapter of the register with its harmonised coding, new or changed.
// Saved, it is the ledger's to store.
class TdlgCapitolo : public RecordDialog
{
    Q_OBJECT
public:
    explicit TdlgCapitolo(TDm &dm, QWidget *parent = nullptr);

    // Runs the dialog on `chapter` (id 0 for a new one).
    int edit(const Budget::Chapter &chapter);
    // The chapter as typed, and as the ledger stored it once saved.
    Budget::Chapter typed() const;
    const Budget::Chapter &stored() const { return m_stored; }

protected:
    QStringList problems() const override;
    void store() override;

private:
    TDm &m_dm;
    qint64 m_id = 0;
    Budget::Chapter m_stored;
    QLineEdit *m_chapter;
    QLineEdit *m_article;
    QLineEdit *m_description;
    QLineEdit *m_mission;
    QLineEdit *m_programme;
    QLineEdit *m_title;
    QLineEdit *m_macroAggregate;
    QLineEdit *m_accountCode;
};
