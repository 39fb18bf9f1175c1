#include "years/FiscalYears.h"

#include "data/Codes.h"
#include "data/TDm.h"
#include "widgets/CommandGuard.h"
#include "widgets/MessageBox.h"
#include "years/RestitutionDialogs.h"
#include "years/TdlgEsercizio.h"
#include "years/TdlgImpost_anno.h"
#include "years/TfrmEsercizi.h"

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
    years.cancel();
    if (yearId > 0 && years.isActive())
        years.locate(QStringLiteral("ID_ESERCIZIO"), yearId);
}

void FiscalYears::NewYear()
{
    Table &years = m_dm.ttEsercizi;
    const qint64 previous = currentYearId();
    if (m_dlgImpostAnno->exec() != QDialog::Accepted)
        return;
    const bool stored = CommandGuard::editInDialog(
        m_parent, years,
        [&] {
            years.append();
            years.field(QStringLiteral("ANNO")).setAsInteger(m_dlgImpostAnno->anno());
        },
        [&] { return m_dlgEsercizio->exec() == QDialog::Accepted; },
        [&] {
            // A year without its first statement would have nowhere to put a voucher: both
            // are stored, or neither.
            Transaction transaction(m_dm.DataBase);
            years.post();
            m_dm.ttRendiconto.append();
            m_dm.ttRendiconto.post();
            transaction.commit();
        });
    if (!stored) {
        returnToYear(previous);
        return;
    }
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
    if (m_frmEsercizi->exec() != QDialog::Accepted) {
        returnToYear(previous);
        return;
    }
    // The chosen year is opened whether or not its details are changed.
    CommandGuard::editInDialog(
        m_parent, years, [&] { years.edit(); },
        [&] { return m_dlgEsercizio->exec() == QDialog::Accepted; });
    m_shell.buildIndex();
    m_shell.setOpenYear(currentYearId());
    m_shell.openRegister();
}

bool FiscalYears::EditOpenYear()
{
    Table &years = m_dm.ttEsercizi;
    if (!years.isActive() || years.isEmpty())
        return false;
    return CommandGuard::editInDialog(
        m_parent, years, [&] { years.edit(); },
        [&] { return m_dlgEsercizio->exec() == QDialog::Accepted; });
}

bool FiscalYears::refuseWhileStatementOpen()
{
    Table &statements = m_dm.ttRendiconto;
    if (!statements.isActive())
        return false;
    // The first statement of the year still open becomes the current one, for the user to
    // register.
    const int open = Codes::firstOpenStatement(statements);
    if (open < 0)
        return false;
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
    if (refuseWhileStatementOpen())
        return;
    Table &years = m_dm.ttEsercizi;
    if (!years.isActive() || years.isEmpty())
        return;
    const bool stored = CommandGuard::editInDialog(
        m_parent, years, [&] { years.edit(); }, [&] { return dialog.exec() == QDialog::Accepted; });
    if (stored && m_shell.yearEndChanged)
        m_shell.yearEndChanged();
}

void FiscalYears::RestituzioneAnticipazione()
{
    restitution(*m_dlgRestituz);
}

void FiscalYears::RestituzioneSomme()
{
    restitution(*m_dlgInutilizzate);
}
