#pragma once

#include <QObject>
#include <functional>

class QWidget;
class RestitutionDialog;
class TDlginutilizzate;
class TDm;
class TdlgEsercizio;
class TdlgImpost_anno;
class TdlgRestituz;
class TfrmEsercizi;

// What the fiscal-year commands ask of the main window.
struct FiscalYearShell
{
    std::function<void()> buildIndex;
    // The year to remember as open, written to Ente.ini at the end of the run.
    std::function<void(qint64 yearId)> setOpenYear;
    // Selects "Registro" in the index and opens it as a double click does.
    std::function<void()> openRegister;
    // A year exists from now on: the commands that need one are enabled.
    std::function<void()> enableYearCommands;
    // The year's receipt orders changed: the general statement, when it is the window in the
    // work area, is computed and shown again.
    std::function<void()> yearEndChanged;
};

// The fiscal-year commands: creating a year with its first statement, choosing the open year,
// editing it, and the two restitutions of the year's end. The dialogs live as long as this.
class FiscalYears : public QObject
{
    Q_OBJECT
public:
    FiscalYears(TDm &dm, FiscalYearShell shell, QWidget *parent);

    // "&Nuovo ".
    void NewYear();
    // "&Apri".
    void ChooseYear();
    // A double click on the year's nodes of the index; true when the year was stored.
    bool EditOpenYear();
    // "&Restituzione Anticipazione" and "Restituzione somme impegnate e non utilizzate".
    void RestituzioneAnticipazione();
    void RestituzioneSomme();

    TdlgEsercizio *dlgEsercizio() const { return m_dlgEsercizio; }
    TfrmEsercizi *frmEsercizi() const { return m_frmEsercizi; }
    TdlgImpost_anno *dlgImpostAnno() const { return m_dlgImpostAnno; }
    TdlgRestituz *dlgRestituz() const { return m_dlgRestituz; }
    TDlginutilizzate *dlgInutilizzate() const { return m_dlgInutilizzate; }

private:
    qint64 currentYearId() const;
    void returnToYear(qint64 yearId);
    // The detail dialog on the current year; true when the changed data were stored.
    bool editYear();
    // Tells why the year's end must wait for the first statement still open, which becomes the
    // current one for the user to register; false when every statement is registered.
    bool refuseWhileStatementOpen();
    void restitution(RestitutionDialog &dialog);

    TDm &m_dm;
    FiscalYearShell m_shell;
    QWidget *m_parent;
    TdlgEsercizio *m_dlgEsercizio;
    TfrmEsercizi *m_frmEsercizi;
    TdlgImpost_anno *m_dlgImpostAnno;
    TdlgRestituz *m_dlgRestituz;
    TDlginutilizzate *m_dlgInutilizzate;
};
