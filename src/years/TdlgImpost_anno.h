#pragma once

#include <QDialog>

class TDm;
class WholeNumberEdit;

// "Inserisci": the year of a new fiscal year, refused when it is before 2000 or already in the
// archive.
class TdlgImpost_anno : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgImpost_anno(TDm &dm, QWidget *parent = nullptr);

    // Starts empty at each showing.
    int exec() override;
    void OKBtnClick();
    int anno() const;

private:
    bool yearExists(int anno);

    TDm &m_dm;
    WholeNumberEdit *dxAnno;
};
