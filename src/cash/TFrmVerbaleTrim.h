#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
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
};
