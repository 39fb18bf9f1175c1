#pragma once

#include "shell/AppState.h"

#include <QHash>
#include <QMainWindow>
#include <functional>

class QAction;
class QLabel;
class QToolButton;
class QStackedWidget;
class IndexTree;
class QTreeWidgetItem;
class ReportObjects;
class TDm;
class TdlgDitte;
class Tdlgfind;
class TdlgPers;
class TdlgUserChangePwd;
class TdlgUserLogin;
class WorkArea;

// The frame of the program: the index on the left, the work area on the right, the menus and the
// tool bar above, the status bar below.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMain(AppState &state, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // The data module comes to exist after the main window; nothing here touches it before.
    void setDataModule(TDm *dm) { m_dm = dm; }
    // The splash window, destroyed when the main window is first shown.
    void setSplash(QWidget *splash) { m_splash = splash; }

    // The dialogs that live for the whole run, made once at start after the data module.
    void createDialogs();

    void FormCreate();
    void FormShow();
    void FormActivate();
    // Returns whether the window may close.
    bool FormClose();
    void BuildIndex();
    // The summary of the open year in the empty work area, computed again from the files.
    void refreshGlance();
    // Embeds the window of a node in the work area, destroying the one there before.
    // vouchersRead: the statement's vouchers were just read by moving to it.
    void OpenNode(QTreeWidgetItem *node, bool vouchersRead = false);
    // What a double-click on the selected node does (also "Visualizza l'argomento selezionato").
    void openSelectedNode();

    // The windows of the index nodes are made by their own modules; each registers how.
    using NodeWindowFactory = std::function<QWidget *(QWidget *parent)>;
    void setNodeWindow(int nodeKind, NodeWindowFactory factory);
    // Editing the open year from its index nodes belongs to the fiscal-year module.
    void setYearEditor(std::function<bool()> editor) { m_yearEditor = std::move(editor); }

    // The once-per-run steps of the first activation: the version history on the first run of
    // a version, the update reminder a week after the previous start.
    void setHistoryShower(std::function<void()> show) { m_showHistory = std::move(show); }
    void setUpdateReminder(std::function<void()> remind) { m_updateReminder = std::move(remind); }

    IndexTree *index() const { return m_index; }
    QTreeWidgetItem *openNode() const { return m_openNode; }
    QWidget *embeddedWindow() const { return m_embedded; }

    WorkArea *workArea() const { return m_workArea; }
    // The report objects every document goes through, and the supplier dialog the voucher
    // editor also uses; made with the other dialogs.
    ReportObjects *reports() const { return m_reports; }
    TdlgDitte *dlgDitte() const { return m_dlgDitte; }
    QAction *action(const char *objectName) const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void createMenus();
    void createToolBar();
    void createIndexPanel();
    QWidget *createIndexToolBar();
    void createStatusBar();
    void wireFiscalYearCommands(); // FiscalYearCommands.cpp
    // Enables a command by its rule, but only once the command does something.
    void setRuleEnabled(QAction *action, bool enabled);
    QAction *addCommand(QMenu *menu, const char *name, const QString &text, bool wired = false);
    // Marks a command as working from now on (it follows its enabling rule again) and connects
    // it to its handler through the command guard.
    QAction *wireCommand(const char *name, std::function<void()> handler);
    bool askLogin();
    void editEntityData();
    void btnriparazioniClick();
    // After the tables were closed and opened again: back to the open year.
    void returnToOpenYear();
    // Writes this run's configuration to Ente.ini before a backup or restore reads it.
    void saveThisRunsConfiguration();
    // The window's title and the work area's caption name the open year, or say none is open.
    void showOpenYear();
    void runOncePerRunSteps();
    void wireSupplierCommands(); // SupplierCommands.cpp
    void wireStatementCommands(); // StatementCommands.cpp
    void wireSearchCommands(); // SearchCommands.cpp
    // What the documents print of the entity.
    struct EntityData entityData() const;
    void mnuCercaNumeroClick();
    void mnuCercaFatturaClick();
    // Selects the index node of the statement with this number; false when there is none.
    bool FindRend(int statementNumber);
    // Opens the statement's window and selects the voucher in it.
    void showFoundVoucher(int statementNumber, qint64 voucherId);
    void wireBackupCommands(); // BackupCommands.cpp
    void wireUpdateCommands(); // UpdateCommands.cpp
    void wireBudgetCommands(); // BudgetCommands.cpp
    void btnsalvataggioClick();
    void btnripristinoClick();
    class TDlgBackup *m_dlgBackup = nullptr;

    AppState &m_state;
    TDm *m_dm = nullptr;
    QWidget *m_splash = nullptr;
    bool m_shown = false;
    bool m_firstActivation = true;
    bool m_loginOpen = false;

    TdlgPers *m_dlgPers = nullptr;
    TdlgUserLogin *m_dlgUserLogin = nullptr;
    TdlgUserChangePwd *m_dlgUserChangePwd = nullptr;
    ReportObjects *m_reports = nullptr;
    TdlgDitte *m_dlgDitte = nullptr;
    Tdlgfind *m_dlgfind = nullptr;
    class TdlgDiscarico *m_dlgDiscarico = nullptr;
    class TdlgFattura *m_dlgFattura = nullptr;
    class TdlgcercaB *m_dlgCercaB = nullptr;

    QWidget *m_indexPanel = nullptr;
    IndexTree *m_index = nullptr;
    QTreeWidgetItem *m_openNode = nullptr;
    QWidget *m_embedded = nullptr;
    QHash<int, NodeWindowFactory> m_nodeWindows;
    std::function<bool()> m_yearEditor;
    std::function<void()> m_showHistory;
    std::function<void()> m_updateReminder;
    WorkArea *m_workArea = nullptr;
    QStackedWidget *m_ledgerCover = nullptr; // an empty page over the ledger until the login
    QToolButton *m_btnMostra = nullptr;
    class StatusPanel *m_statusEntity = nullptr;

    QAction *m_apriEsercizio = nullptr;
    QAction *m_nuovoRendiconto = nullptr;
    QAction *m_verificaEsercizio = nullptr;
    QAction *m_contoGiudiziale = nullptr; // the open year's filing package
    QAction *m_restituzioneAnticipazione = nullptr;
    QAction *m_restituzioneSomme = nullptr;
    QAction *m_registra = nullptr;
    QAction *m_impegni = nullptr; // the open year's commitments
};
