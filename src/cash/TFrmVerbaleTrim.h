#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QDate;
class QLineEdit;
class QPlainTextEdit;
class ReportObjects;
class TDm;
struct EntityData;

// "Verbale Trimestrale": the details of the quarterly cash verification minutes, previewed or
// exported as RTF. Made once for the whole run, so what the user types stays until the end.
class TFrmVerbaleTrim : public QDialog
{
    Q_OBJECT
public:
    using Entity = std::function<EntityData()>;
    TFrmVerbaleTrim(TDm &dm, ReportObjects &reports, Entity entity, QWidget *parent = nullptr);

    // "Visualizza" or "Esporta", for the quarter at `index` (0: the first).
    void PrintQuarterlyVerification(int index, const QString &action);
    void btnVisualizzaClick();
    void btnEsportaClick();

    // Where the minutes are exported: "Verbale.rtf" in the user's documents folder.
    QString exportPath() const;
    void setExportPath(const QString &path) { m_exportPath = path; }

    // The quarter the minutes are most likely for (0: the first): the last one ended in the
    // open year, the first while none has ended yet, the fourth for a year gone by.
    static int proposedQuarter(int openYear, const QDate &today);

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDm &m_dm;
    ReportObjects &m_reports;
    Entity m_entity;
    QString m_exportPath;
    QComboBox *ComboTrimestre;
    QLineEdit *TxtResponsabile;
    QLineEdit *DataVerbale;
    QLineEdit *SedeDeposito;
    QLineEdit *PerEuro;
    QPlainTextEdit *RichEdit1;
    // What the window proposed last: a field the user has not changed since follows the
    // entity's data and the calendar at the next showing.
    QString m_proposedResponsible;
    int m_proposedQuarter = 0;
};
