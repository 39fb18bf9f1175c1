#pragma once

#include <QList>
#include <QPair>
#include <QWidget>
#include <functional>

class QTreeWidget;
class QToolButton;
class TDm;

// "RENDICONTO GENERALE": the management of the open fiscal year summed up from its registered
// statements, computed anew each time the window is shown. Only the reimbursements received
// may be typed over before printing; what is typed is what prints.
class Tfrmgenerale : public QWidget
{
    Q_OBJECT
public:
    // The printout gets each print variable with the text its row shows.
    using Print = std::function<void(const QList<QPair<QString, QString>> &values)>;
    Tfrmgenerale(TDm &dm, Print print, QWidget *parent = nullptr);
    ~Tfrmgenerale() override;

    void setPrint(Print print);
    void FillGeneralStatement();
    void btnEspandiClick();
    void btnComprimiClick();
    void btnStampaClick();

    QTreeWidget *tree() const { return tvGenerale; }
    // The text a row shows, by its caption (the first row of that caption).
    QString valueOf(const QString &caption) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDm &m_dm;
    Print m_print;
    QTreeWidget *tvGenerale;
    QToolButton *btnEspandi;
    QToolButton *btnComprimi;
    QToolButton *btnStampa;
};
