/*
 * Runs the fiscal-year commands. Each command opens its dialogs and hands the result to a ledger
 * call inside LedgerAct::run, which reports whether the change was stored; the shell callbacks
 * then rebuild the index and open the year's register. The year table's current record is the
 * shared state: the dialogs read it, and NewYear and ChooseYear remember it so that a failed or
 * cancelled step can go back to it.
 */
#include "years/FiscalYears.h"

#include "data/Codes.h"
#include "data/Ledger.h"
#include "data/TDm.h"
#include "widgets/LedgerAct.h"
#include "widgets/MessageBox.h"
#include "years/RestitutionDialogs.h"
#include "years/TdlgEsercizio.h"
#include "years/TdlgImpost_anno.h"
#include "years/TfrmEsercizi.h"

// The dialogs are parented to the window, not to this object, so their lifetime follows the
// window's.
FiscalYears::FiscalYears(TDm &dm, FiscalYearShell shell, QWidget *parent)
    : QObject(parent),
      m_dm(dm),
      m_shell(std::move(shell)),
      m_parent(parent),
      m_dlgEsercizio(new TdlgEsercizio(dm.ttEsercizi, parent)),
      m_frmEsercizi(new TfrmEsercizi(dm.ttEsercizi, parent)),
      m_dlgImpostAnno(new TdlgImpost_anno(dm, parent)),
      m_dlgRestituz(new TdlgRestituz(dm.ttEsercizi, parent)),
      m_dlgInutilizzate(new TDlginutilizzate(dm.ttEsercizi, parent))
{
}

// Zero stands for no year, and returnToYear then leaves the table alone.
qint64 FiscalYears::currentYearId() const
{
    Table &years = m_dm.ttEsercizi;
    if (!years.isActive() || years.isEmpty())
        return 0;
    return years.field(QStringLiteral("ID_ESERCIZIO")).asInteger();
}

void FiscalYears::returnToYear(qint64 yearId)
{
    Table &years = m_dm.ttEsercizi;
    if (yearId > 0 && years.isActive())
        years.locate(QStringLiteral("ID_ESERCIZIO"), yearId);
}

void FiscalYears::NewYear()
{
    const qint64 previous = currentYearId();
    if (m_dlgImpostAnno->exec() != QDialog::Accepted)
        return;
    FiscalYear year;
    year.setInteger(QStringLiteral("ANNO"), m_dlgImpostAnno->anno());
    if (m_dlgEsercizio->execOn(year) != QDialog::Accepted)
        return;
    // The year and its first statement, both or neither; the new year is then the open one.
    if (!LedgerAct::run(m_parent, [&] { Ledger(m_dm).openFiscalYear(m_dlgEsercizio->year()); })) {
        // A failed store goes back to the year that was current before the command began.
        returnToYear(previous);
        return;
    }
    // The index is rebuilt first, since openRegister selects a node of it.
    m_shell.buildIndex();
    m_shell.setOpenYear(currentYearId());
    m_shell.openRegister();
    m_shell.enableYearCommands();
}

void FiscalYears::ChooseYear()
{
    Table &years = m_dm.ttEsercizi;
    if (!years.isActive() || years.isEmpty()) {
        MessageBox::message(m_parent,
                            QStringLiteral("Non vi sono Esercizi Finanziari in archivio"));
        return;
    }
    const qint64 previous = currentYearId();
    // A cancelled choice goes back to the year that was current before the list opened.
    if (m_frmEsercizi->exec() != QDialog::Accepted) {
        returnToYear(previous);
        return;
    }
    // The chosen year is opened whether or not its details are changed.
    editYear();
    m_shell.buildIndex();
    m_shell.setOpenYear(currentYearId());
    m_shell.openRegister();
}

bool FiscalYears::EditOpenYear()
{
    Table &years = m_dm.ttEsercizi;
    if (!years.isActive() || years.isEmpty())
        return false;
    return editYear();
}

bool FiscalYears::editYear()
{
    if (m_dlgEsercizio->exec() != QDialog::Accepted)
        return false;
    // The detail dialog copies the table's current record on exec, so the change applies to the
    // year just chosen or already open.
    return LedgerAct::run(m_parent, [&] { Ledger(m_dm).changeFiscalYear(m_dlgEsercizio->year()); });
}

bool FiscalYears::refuseWhileStatementOpen()
{
    Table &statements = m_dm.ttRendiconto;
    if (!statements.isActive())
        return false;
    // The first statement of the year still open becomes the current one, for the user to
    // register.
    const int open = Codes::firstOpenStatement(statements);
    // Negative means every statement is registered.
    if (open < 0)
        return false;
    // The statement is moved to before the message, so that the number shown is read from this
    // statement.
    statements.moveTo(open);
    MessageBox::message(
        m_parent,
        QStringLiteral(
            "Il Rendiconto N.%1 non è stato registrato.\nImpossibile eseguire questa operazione")
            .arg(statements.field(QStringLiteral("N_Rendiconto")).asInteger()));
    return true;
}

void FiscalYears::restitution(RestitutionDialog &dialog)
{
    // A restitution needs every statement registered and a current year; when either is lacking,
    // nothing is asked.
    if (refuseWhileStatementOpen())
        return;
    Table &years = m_dm.ttEsercizi;
    if (!years.isActive() || years.isEmpty())
        return;
    if (dialog.exec() != QDialog::Accepted)
        return;
    const bool stored = LedgerAct::run(
        m_parent, [&] { Ledger(m_dm).recordRestitution(dialog.restitution(), dialog.year()); });
    // The callback is optional, so it runs only when it is set and only after the ledger stored
    // the order.
    if (stored && m_shell.yearEndChanged)
        m_shell.yearEndChanged();
}

void FiscalYears::RestituzioneAnticipazione()
{
    // Both restitutions share one path and differ only in the dialog, which knows which fields it
    // writes.
    restitution(*m_dlgRestituz);
}

void FiscalYears::RestituzioneSomme()
{
    restitution(*m_dlgInutilizzate);
}
