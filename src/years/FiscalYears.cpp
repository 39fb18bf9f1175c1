#include "years/FiscalYears.h"

#include "data/TDm.h"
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

void FiscalYears::showError(const std::exception &error)
{
    MessageBox::error(m_parent, MessageBox::applicationCaption(), QString::fromUtf8(error.what()));
}

bool FiscalYears::storeYear()
{
    try {
        m_dm.ttEsercizi.post();
        return true;
    } catch (const std::exception &error) {
        m_dm.ttEsercizi.cancel();
        showError(error);
        return false;
    }
}

void FiscalYears::NewYear()
{
    Table &years = m_dm.ttEsercizi;
    const qint64 previous = currentYearId();
    if (m_dlgImpostAnno->exec() != QDialog::Accepted)
        return;
    try {
        years.append();
        years.field(QStringLiteral("ANNO")).setAsInteger(m_dlgImpostAnno->anno());
    } catch (const std::exception &error) {
        showError(error);
        returnToYear(previous);
        return;
    }
    if (m_dlgEsercizio->exec() != QDialog::Accepted) {
        returnToYear(previous);
        return;
    }
    try {
        // A year without its first statement would have nowhere to put a voucher: both are
        // stored, or neither.
        Transaction transaction(m_dm.DataBase);
        years.post();
        m_dm.ttRendiconto.append();
        m_dm.ttRendiconto.post();
        transaction.commit();
    } catch (const std::exception &error) {
        // The rollback has reloaded the tables without the new year.
        m_dm.ttRendiconto.cancel();
        showError(error);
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
    try {
        years.edit();
    } catch (const std::exception &error) {
        showError(error);
        return;
    }
    if (m_dlgEsercizio->exec() == QDialog::Accepted)
        storeYear();
    else
        years.cancel();
    m_shell.buildIndex();
    m_shell.setOpenYear(currentYearId());
    m_shell.openRegister();
}

bool FiscalYears::EditOpenYear()
{
    Table &years = m_dm.ttEsercizi;
    if (!years.isActive() || years.isEmpty())
        return false;
    try {
        years.edit();
    } catch (const std::exception &error) {
        showError(error);
        return false;
    }
    if (m_dlgEsercizio->exec() != QDialog::Accepted) {
        years.cancel();
        return false;
    }
    return storeYear();
}

bool FiscalYears::refuseWhileStatementOpen()
{
    Table &statements = m_dm.ttRendiconto;
    if (!statements.isActive())
        return false;
    // The first statement of the year still open becomes the current one, for the user to
    // register.
    if (!statements.locate(QStringLiteral("Registrato"), QStringLiteral("0")))
        return false;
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
    try {
        years.edit();
    } catch (const std::exception &error) {
        showError(error);
        return;
    }
    if (dialog.exec() != QDialog::Accepted) {
        years.cancel();
        return;
    }
    if (storeYear() && m_shell.yearEndChanged)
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
