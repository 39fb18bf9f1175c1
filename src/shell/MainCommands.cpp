// The menus and the tool bar of the main window, in the order the office's manual shows them.
#include "shell/TfrmMain.h"
#include "widgets/Mnemonics.h"
#include "widgets/WindowParts.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

// Creates the action inside the given menu and names it after the name argument. Its enabled state
// starts equal to wired, so a command without a handler shows greyed. "ruleEnabled" starts true
// and is a separate flag that setRuleEnabled changes, as it does for Registra below.
QAction *TfrmMain::addCommand(QMenu *menu, const char *name, const QString &text, bool wired)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    a->setProperty("wired", wired);
    a->setProperty("ruleEnabled", true);
    // A command whose window has not been built yet stays visible but greyed.
    a->setEnabled(wired);
    return a;
}

// Builds the menu bar left to right and each menu top to bottom. The object names given here are
// the same names the tool bar later passes to action(), so the menus need to exist before
// createToolBar runs. Actions kept in members (m_registra, m_impegni and the others) can be
// reached later without a name lookup.
void TfrmMain::createMenus()
{
    QMenu *impostazioni = menuBar()->addMenu(QStringLiteral("&Impostazioni"));
    impostazioni->setObjectName(QStringLiteral("mnuImpostazioni"));
    addCommand(impostazioni, "mnuDatiEnte", QStringLiteral("Dati Ente"));
    addCommand(impostazioni, "mnuCambioPassword", QStringLiteral("Cambio Password"));
    impostazioni->addSeparator();
    QMenu *esercizio = impostazioni->addMenu(QStringLiteral("Esercizio Finanziario"));
    esercizio->setObjectName(QStringLiteral("mnuEsercizio"));
    addCommand(esercizio, "mnuNuovoEsercizio", QStringLiteral("&Nuovo "));
    m_apriEsercizio = addCommand(esercizio, "mnuApriEsercizio", QStringLiteral("&Apri"));
    addCommand(impostazioni, "mnuFornitori", QStringLiteral("Fornitori"));
    impostazioni->addSeparator();
    QAction *fine
        = addCommand(impostazioni, "mnuFineProgramma", QStringLiteral("Fine Programma"), true);
    connect(fine, &QAction::triggered, this, &QWidget::close);

    QMenu *rendiconto = menuBar()->addMenu(QStringLiteral("&Rendiconto"));
    rendiconto->setObjectName(QStringLiteral("mnuRendiconto"));
    m_registra = addCommand(rendiconto, "mnuRegistra", QStringLiteral("Registra"));
    // Registra starts disabled by rule. OpenNode disables it again on every node it opens and
    // enables it only for a statement that Codes::statementRegistered reports as not yet
    // registered.
    setRuleEnabled(m_registra, false);
    rendiconto->addSeparator();
    // Kept in a member, like the other assigned actions, so other code can change its state
    // directly.
    m_nuovoRendiconto = addCommand(rendiconto, "mnuNuovoRendiconto", QStringLiteral("Nuovo"));
    rendiconto->addSeparator();
    m_verificaEsercizio = addCommand(rendiconto, "mnuVerificaEsercizio",
                                     QStringLiteral("&Verifica di regolarità dell'esercizio"));
    addCommand(rendiconto, "mnuBuoniAnnullati", QStringLiteral("Buoni annullati"));
    addCommand(rendiconto, "mnuIvaTrattenuta",
               QStringLiteral("IVA trattenuta (scissione dei pagamenti)..."));

    // The harmonised budget's registers and the office's rules, beside the ledger's own menus.
    QMenu *bilancio = menuBar()->addMenu(QStringLiteral("&Bilancio"));
    bilancio->setObjectName(QStringLiteral("mnuBilancio"));
    addCommand(bilancio, "mnuCapitoli", QStringLiteral("&Capitoli di spesa"));
    m_impegni = addCommand(bilancio, "mnuImpegni", QStringLiteral("&Impegni dell'esercizio"));
    addCommand(bilancio, "mnuTipiSpesa", QStringLiteral("&Tipi di spesa"));
    bilancio->addSeparator();
    addCommand(bilancio, "mnuImpostazioniUfficio", QStringLiteral("Impostazioni dell'&ufficio"));

    QMenu *chiusura = menuBar()->addMenu(QStringLiteral("&Chiusura Esercizio"));
    chiusura->setObjectName(QStringLiteral("mnuChiusura"));
    m_restituzioneAnticipazione = addCommand(chiusura, "mnuRestituzioneAnticipazione",
                                             QStringLiteral("&Restituzione Anticipazione"));
    m_restituzioneSomme
        = addCommand(chiusura, "mnuRestituzioneSomme",
                     QStringLiteral("Restituzione somme impegnate e non utilizzate"));

    QMenu *stampa = menuBar()->addMenu(QStringLiteral("&Stampa"));
    stampa->setObjectName(QStringLiteral("mnuStampa"));
    addCommand(stampa, "mnuVerificaTrimestrale", QStringLiteral("Verifica Trimestrale di cassa"));
    addCommand(stampa, "mnuRendicontoGestione", QStringLiteral("Rendiconto della Gestione "));
    addCommand(stampa, "mnuContoGiudizialeStampa",
               QStringLiteral("Conto giudiziale dell'agente contabile"));
    stampa->addSeparator();
    m_contoGiudiziale
        = addCommand(stampa, "mnuContoGiudiziale", QStringLiteral("Conto giudiziale..."));

    QMenu *utilita = menuBar()->addMenu(QStringLiteral("&Utilità"));
    utilita->setObjectName(QStringLiteral("mnuUtilita"));
    QMenu *trova = utilita->addMenu(QStringLiteral("Trova Buono"));
    trova->setObjectName(QStringLiteral("mnuTrovaBuono"));
    addCommand(trova, "mnuTrovaNumero", QStringLiteral("per Numero"));
    addCommand(trova, "mnuTrovaFattura", QStringLiteral("per Fattura e Fornitore"));
    utilita->addSeparator();
    addCommand(utilita, "mnuSalvataggio", QStringLiteral("Salvataggio Archivi"));
    addCommand(utilita, "mnuRipristino", QStringLiteral("Ripristino Archivi"));
    utilita->addSeparator();
    addCommand(utilita, "mnuRiparazione", QStringLiteral("Riparazione Archivi"));
    addCommand(utilita, "mnuVerificaArchivio", QStringLiteral("Verifica archivio"));
    utilita->addSeparator();
    addCommand(utilita, "mnuFirmaDocumenti", QStringLiteral("Firma documenti..."));
    utilita->addSeparator();
    QMenu *riapri = utilita->addMenu(QStringLiteral("Riapri"));
    riapri->setObjectName(QStringLiteral("mnuRiapri"));
    addCommand(riapri, "mnuRiapriEsercizio", QStringLiteral("Esercizio"));
    addCommand(riapri, "mnuRiapriRendiconto", QStringLiteral("Rendiconto"));

    QMenu *aiuto = menuBar()->addMenu(QStringLiteral("?"));
    aiuto->setObjectName(QStringLiteral("mnuAiuto"));
    addCommand(aiuto, "mnuManuale", QStringLiteral("Manuale d'uso"));
    addCommand(aiuto, "mnuInformazioni", QStringLiteral("Informazioni su..."));
    aiuto->addSeparator();
    addCommand(aiuto, "mnuAggiornamento", QStringLiteral("Aggiornamento tramite Web"));
    aiuto->addSeparator();
    addCommand(aiuto, "mnuLicenza", QStringLiteral("Licenza d'uso"));
    aiuto->addSeparator();
    addCommand(aiuto, "mnuRichiediInformazioni", QStringLiteral("Richiedi informazioni ...."));
    addCommand(aiuto, "mnuRichiediAssistenza", QStringLiteral("Richiedi assistenza ...."));
    aiuto->addSeparator();
    addCommand(aiuto, "mnuStoricoVersioni", QStringLiteral("Storico delle versioni software"));

    // Runs after every item has been added, so each menu passed in is complete when it gets its
    // mnemonics. Only the seven top-level menus are listed here; the submenus Esercizio
    // Finanziario, Trova Buono and Riapri are not passed directly.
    for (QMenu *menu : {impostazioni, rendiconto, bilancio, chiusura, stampa, utilita, aiuto})
        giveMnemonics(menu);
}

// Builds a fixed tool bar with 24-pixel standard icons. Most buttons follow a menu action created
// by createMenus, so createMenus must run before this method.
void TfrmMain::createToolBar()
{
    QToolBar *bar = addToolBar(QStringLiteral("Comandi"));
    bar->setObjectName(QStringLiteral("tbMain"));
    bar->setMovable(false);
    bar->setIconSize(QSize(24, 24));
    QStyle *style = QApplication::style();

    // Each button is made with empty text, a standard icon and a hint. When same is non-null, the
    // button is tied to that menu action through WindowParts::followAction; when it is null, the
    // caller wires the button itself.
    auto add = [&](const char *name, QStyle::StandardPixmap icon, const QString &hint,
                   QAction *same) -> QToolButton * {
        QToolButton *button
            = WindowParts::addToolButton(bar, name, QString(), style->standardIcon(icon), hint);
        if (same)
            WindowParts::followAction(button, same);
        return button;
    };

    // Mostra has no menu action. It is checkable, and createIndexPanel connects its toggled signal
    // to the index panel's setVisible, so this button must exist before createIndexPanel runs.
    m_btnMostra = add("btnmostra", QStyle::SP_FileDialogListView,
                      QStringLiteral("Mostra / nascondi dettagli"), nullptr);
    m_btnMostra->setCheckable(true);
    bar->addSeparator();
    add("btnente", QStyle::SP_FileDialogInfoView, QStringLiteral("Personalizzazione "),
        action("mnuDatiEnte"));
    bar->addSeparator();
    add("btnsalvataggio", QStyle::SP_DialogSaveButton, QStringLiteral("Salvataggio Archivi"),
        action("mnuSalvataggio"));
    add("btnripristino", QStyle::SP_DialogOpenButton, QStringLiteral("Ripristino Archivi"),
        action("mnuRipristino"));
    add("btnriparazioni", QStyle::SP_BrowserReload, QStringLiteral("Riparazione Archivi"),
        action("mnuRiparazione"));
    bar->addSeparator();
    add("btnmanuale", QStyle::SP_DialogHelpButton, QStringLiteral("Manuale d'uso"),
        action("mnuManuale"));
    add("btninformazioni", QStyle::SP_MessageBoxInformation, QStringLiteral("Informazioni su..."),
        action("mnuInformazioni"));
    // These two buttons get an empty hint; they take only what the followed action gives them.
    add("btnscrivi", QStyle::SP_FileDialogContentsView, QString(), action("mnuRichiediAssistenza"));
    add("btnstorico", QStyle::SP_FileDialogDetailedView, QString(), action("mnuStoricoVersioni"));
    bar->addSeparator();
    // Follows Fine Programma, which is connected to close, so Esci closes the main window in the
    // same way.
    add("btnesci", QStyle::SP_DialogCloseButton, QStringLiteral("Esci"),
        action("mnuFineProgramma"));
}
