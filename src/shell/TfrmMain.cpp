#include "shell/TfrmMain.h"

#include "core/CalendarDistance.h"
#include "data/TDm.h"
#include "maintenance/HelpViewer.h"
#include "maintenance/SupportMail.h"
#include "maintenance/TAboutBox.h"
#include "maintenance/TDlgUtils.h"
#include "maintenance/TdlgHistory.h"
#include "maintenance/TdlgVerificaArchivio.h"
#include "reports/preview/DocumentSigning.h"
#include "shell/Configuration.h"
#include "shell/TdlgPers.h"
#include "shell/TdlgUserChangePwd.h"
#include "shell/TdlgUserLogin.h"
#include "shell/WorkArea.h"
#include "widgets/CommandGuard.h"
#include "widgets/HelpRequest.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfrmMain::TfrmMain(AppState &state, QWidget *parent) : QMainWindow(parent), m_state(state)
{
    setObjectName(QStringLiteral("frmMain"));
    // The windows below the shell ask for the manual; the help window of the program's folder
    // answers.
    HelpRequest::setHandler(
        [this](QWidget *parent, int topic) { showHelp(parent, m_state.programFiles(), topic); });
    createMenus();
    createToolBar();
    createIndexPanel();
    createStatusBar();
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    HelpRequest::setHandler({});
}

void TfrmMain::createDialogs()
{
    m_dlgPers = new TdlgPers(this);
    wireSupplierCommands();
    m_dlgUserLogin = new TdlgUserLogin(m_state, this);
    m_dlgUserChangePwd = new TdlgUserChangePwd(m_state, this);
    wireCommand("mnuCambioPassword", [this] { m_dlgUserChangePwd->exec(); });
    wireCommand("mnuDatiEnte", [this] { editEntityData(); });
    wireCommand("mnuRiparazione", [this] { btnriparazioniClick(); });
    wireCommand("mnuFirmaDocumenti", [this] { DocumentSigning::chooseAndSign(this); });
    wireCommand("mnuVerificaArchivio", [this] {
        if (m_dm)
            VerifyArchive(this, m_dm->DataBase);
    });
    wireFiscalYearCommands();
    wireStatementCommands();
    wireSearchCommands();
    wireBackupCommands();
    wireUpdateCommands();
    wireBudgetCommands();

    // The "?" menu.
    wireCommand("mnuManuale", [this] { showHelp(this, m_state.programFiles()); });
    wireCommand("mnuInformazioni", [this] {
        ShowAbout(this, ProgramInfo::nameOnTwoLines(), ProgramInfo::versionText(),
                  m_state.config.entityName,
                  QStringLiteral("%1 (%2)").arg(
                      QDir::toNativeSeparators(QDir::cleanPath(m_state.applicationDir)),
                      DataPlace::describe(m_state.dataPlace)));
    });
    wireCommand("mnuLicenza", [this] { openDisclaimer(this, m_state.programFiles()); });
    wireCommand("mnuRichiediInformazioni", [this] {
        ComposeMail(this, QString::fromLatin1(kInformationAddress), m_state.config.entityName);
    });
    wireCommand("mnuRichiediAssistenza", [this] {
        ComposeMail(this, QString::fromLatin1(kSupportAddress), m_state.config.entityName);
    });
    wireCommand("mnuStoricoVersioni", [this] { ShowHistory(this); });
    if (!m_showHistory)
        m_showHistory = [this] { ShowHistory(this); };
}

void TfrmMain::editEntityData()
{
    if (m_dlgPers->edit(m_state.config))
        BuildIndex();
}

void TfrmMain::btnriparazioniClick()
{
    TDlgUtils dialog(this);
    CommandGuard::run(this, [&] {
        m_dm->runMaintenance(
            [&] { dialog.ExecuteRepair(m_dm->dataDirectory() + QLatin1Char('/')); });
    });
    returnToOpenYear();
}

void TfrmMain::returnToOpenYear()
{
    // Reopening leaves the tables on the first year; new records must not land in it by
    // mistake while the index still shows the year the user had open.
    Table &years = m_dm->ttEsercizi;
    if (years.isActive() && !years.isEmpty())
        years.locate(QStringLiteral("ID_ESERCIZIO"), m_state.config.openYearId);
    BuildIndex();
}

void TfrmMain::FormCreate()
{
    // Ente.ini is read here, before the data module exists.
    LoadConfiguration(m_state);
    m_btnMostra->setChecked(true);
    m_firstActivation = true;
    showOpenYear();
}

void TfrmMain::showOpenYear()
{
    // The year the user works in, not the edition of the program: a bursar who reads "2017"
    // while entering 2026's vouchers would rightly doubt every figure.
    Table *years = m_dm ? &m_dm->ttEsercizi : nullptr;
    const bool open = years && years->isActive() && !years->isEmpty();
    const QString program = QStringLiteral("Ordavo - Gestione Servizio Economato");
    if (!open) {
        setWindowTitle(program);
        m_workArea->setCaption(QStringLiteral("Nessun esercizio finanziario aperto"));
        return;
    }
    const QString year = QStringLiteral("Esercizio Finanziario %1")
                             .arg(years->field(QStringLiteral("ANNO")).asInteger());
    setWindowTitle(program + QStringLiteral(" - ") + year);
    m_workArea->setCaption(year);
}

void TfrmMain::setRuleEnabled(QAction *action, bool enabled)
{
    action->setProperty("ruleEnabled", enabled);
    action->setEnabled(enabled && action->property("wired").toBool());
}

QAction *TfrmMain::wireCommand(const char *name, std::function<void()> handler)
{
    QAction *a = action(name);
    a->setProperty("wired", true);
    setRuleEnabled(a, a->property("ruleEnabled").toBool());
    // Every menu command runs through the guard where it is connected: whatever it throws is
    // shown and ends the command, and the application's own guard stays a last resort.
    connect(a, &QAction::triggered, this,
            [this, handler = std::move(handler)] { CommandGuard::run(this, handler); });
    return a;
}

QAction *TfrmMain::action(const char *objectName) const
{
    return findChild<QAction *>(QString::fromLatin1(objectName));
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
        // The login must not wait on a window manager that may never activate the window (a
        // bare X server, a remote session): ask it as soon as the window is up in any case.
        QTimer::singleShot(0, this, [this] {
            if (m_firstActivation)
                FormActivate();
        });
    }
}

bool TfrmMain::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return handled;
}

void TfrmMain::FormShow()
{
    delete m_splash;
    m_splash = nullptr;

    Table *years = m_dm ? &m_dm->ttEsercizi : nullptr;
    if (!years || !years->isActive() || years->isEmpty()) {
        for (QAction *a : {m_apriEsercizio, m_restituzioneAnticipazione, m_restituzioneSomme,
                           m_nuovoRendiconto, m_impegni, m_verificaEsercizio, m_contoGiudiziale})
            setRuleEnabled(a, false);
        m_indexPanel->setVisible(true);
        m_btnMostra->setChecked(true);
    } else {
        // The year last used; when it is gone the tables stay on the earliest year.
        CommandGuard::run(this, [&] {
            years->locate(QStringLiteral("ID_ESERCIZIO"), m_state.config.openYearId);
        });
        // The year actually open is the one remembered from now on, also when the one recorded
        // no longer exists.
        m_state.config.openYearId = years->field(QStringLiteral("ID_ESERCIZIO")).asInteger();
        setRuleEnabled(m_nuovoRendiconto, true);
        setRuleEnabled(m_verificaEsercizio, true);
        setRuleEnabled(m_contoGiudiziale, true);
    }
    BuildIndex();
}

void TfrmMain::FormActivate()
{
    // Nothing happens behind the login dialog: events that reach the window while it is open
    // wait for the user to have logged in.
    if (m_loginOpen)
        return;
    if (m_firstActivation) {
        m_firstActivation = false;
        m_loginOpen = true;
        const bool loggedIn = askLogin();
        m_loginOpen = false;
        if (loggedIn) {
            m_state.loggedIn = true;
            m_ledgerCover->setCurrentIndex(1);
            // The statement opened at the start has the keyboard.
            if (m_embedded && m_embedded->focusProxy())
                m_embedded->setFocus(Qt::OtherFocusReason);
        } else {
            m_state.loggedIn = false;
            close();
            return;
        }
    }
    m_workArea->placeLogo();
    if (m_state.oncePerRun) {
        m_state.oncePerRun = false;
        runOncePerRunSteps();
    }
}

bool TfrmMain::askLogin()
{
    if (m_state.config.unreadable) {
        MessageBox::error(
            this, MessageBox::applicationCaption(),
            QStringLiteral("Impossibile leggere il file di configurazione %1.\n"
                           "Controllare il file (o ripristinarlo da una copia di sicurezza) "
                           "e avviare di nuovo il programma.")
                .arg(configurationPath(m_state.applicationDir)));
        return false;
    }
    if (m_dlgUserLogin->exec() != QDialog::Accepted)
        return false;
    // An expired password is still accepted, and must be changed at once; a change cancelled
    // leaves the old one.
    if (m_state.passwordExpired)
        m_dlgUserChangePwd->exec();
    return true;
}

void TfrmMain::runOncePerRunSteps()
{
    Configuration &c = m_state.config;
    const Date today = Date::today();
    // The version history, on the first run of this version.
    if (c.historyPending) {
        c.historyPending = false;
        c.reminderDate = today;
        if (m_showHistory)
            m_showHistory();
    }
    // The update reminder, at a start a week or more after the previous one.
    const CalendarDistance since = calendarDistance(c.reminderDate, today);
    c.reminderDate = today;
    if ((since.years != 0 || since.months != 0 || since.days >= 7) && m_updateReminder)
        m_updateReminder();
}

bool TfrmMain::FormClose()
{
    if (m_state.loggedIn) {
        const auto answer
            = MessageBox::question(this, QStringLiteral("Fine programma"),
                                   QStringLiteral("Sei sicuro di voler uscire dal programma?"),
                                   QMessageBox::Yes, QMessageBox::Information);
        if (answer != QMessageBox::Yes)
            return false;
    }
    // Saved whatever the login's outcome, so the day of this run is recorded as last access;
    // never over a file that could not be read.
    QString error;
    if (!m_state.config.unreadable && !SaveConfiguration(m_state, &error))
        MessageBox::error(this, MessageBox::applicationCaption(),
                          QStringLiteral("Impossibile salvare il file di configurazione %1:\n%2")
                              .arg(configurationPath(m_state.applicationDir), error));
    return true;
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (FormClose())
        event->accept();
    else
        event->ignore();
}
