/*
 * Drives the main window's cash-statement commands through a logged-in program fixture and checks
 * both what the user is shown and what ends up stored. Each test builds its ledger in the callback
 * given to start, over a fresh temporary directory made in init. Message boxes are scripted and
 * recorded from init onward, so answers must be queued with setNextAnswer in the order the boxes
 * appear. Modal dialogs are driven by ModalDriver callbacks that are registered before the command
 * that opens them, because that command blocks until the dialog closes. cleanup destroys the
 * program before its directory and only then stops scripting.
 */
#include "cash/JudicialFiling.h"
#include "cash/RegularityReview.h"
#include "cash/TdlgVerifica.h"
#include "cash/TfrmRegistro.h"
#include "cash/TfrmRendiconto.h"
#include "core/IniFile.h"
#include "core/Password.h"
#include "data/TDm.h"
#include "reports/ReportObjects.h"
#include "reports/preview/ReportPreview.h"
#include "shell/IndexTree.h"
#include "shell/ProgramFixture.h"
#include "shell/TfrmMain.h"
#include "support/CodingFixture.h"
#include "support/LedgerBuilder.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "widgets/Choosers.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace LedgerBuilder;

namespace {
// Prepares sql on the ledger's database and binds each value to the positional parameter one above
// its index, so ?1 takes values[0]. It then steps once, which is all an INSERT needs; the result
// of the step is not read.
void run(TDm &dm, const QString &sql, const QVariantList &values = {})
{
    Statement s = dm.DataBase.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        s.bind(i + 1, values.at(i));
    // One step runs the statement to completion for the INSERTs passed here; a query returning
    // rows would only reach its first row.
    s.step();
}

// A voucher of March 2017 that the check finds nothing in: dated, an item that says what was
// bought, coded, and exempt from the CIG.
qint64 addCleanVoucher(TDm &dm, double total)
{
    // addVoucher returns the new ID_BUONO, which links the item and coding rows below. The edit
    // that follows acts on ttBuoni's current record, taken here to be the voucher just added, and
    // dates it in March 2017.
    const qint64 id = addVoucher(dm, total);
    dm.ttBuoni.edit();
    dm.ttBuoni.field("Data_B").setAsDate(Date::fromText("10/03/2017"));
    dm.ttBuoni.post();
    // One item with a product name, so the check finds no voucher without items.
    run(dm, QStringLiteral("INSERT INTO buoni_items (ID_BUONO, Prodotto) VALUES (?1, 'Toner')"),
        {id});
    // The coding row gives chapter, mission, programme, title, macroaggregate, account code and a
    // CIG exemption text all at once, so the check has no missing coding to report for this
    // voucher.
    run(dm,
        QStringLiteral("INSERT INTO BUONI_AGGIUNTIVI (ID_BUONO, CAPITOLO, MISSIONE, PROGRAMMA,"
                       " TITOLO, MACROAGGREGATO, PIANO_CONTI, ESENZIONE_CIG) VALUES (?1, '1043',"
                       " '01', '02', '1', '03', 'U.1.03.01.02.001', 'Spesa economale')"),
        {id});
    return id;
}

// Edits the current statement record. Registrato takes "1" here to mark the statement registered,
// while "0" is what an unregistered one reads back as. A number of 0 leaves N_Rendiconto as
// addStatement set it, so only a nonzero number renumbers it: setStatement(dm, "1", 3) turns the
// second statement into number 3.
void setStatement(TDm &dm, const char *registrato, int number = 0)
{
    dm.ttRendiconto.edit();
    dm.ttRendiconto.field("Registrato").setAsString(QString::fromLatin1(registrato));
    if (number)
        dm.ttRendiconto.field("N_Rendiconto").setAsInteger(number);
    dm.ttRendiconto.post();
}
} // namespace

// The statement commands of the main window as the bursar uses them: "Nuovo" and "Registra" of
// the "&Rendiconto" menu, "Riapri" > "Rendiconto", and the windows the index opens.
class TestStatements : public QObject
{
    Q_OBJECT
private:
    // A fresh application directory for each test, made in init and removed in cleanup after the
    // program.
    std::unique_ptr<TempAppDir> m_dir;
    // Collects the program's host messages, which the reopen test compares in m_host.messages.
    RecordingHost m_host;
    AppState m_state;
    // Owns the main window and the data module; m_main and m_dm point into it and are only valid
    // until cleanup resets it.
    std::unique_ptr<ProgramFixture> m_program;
    TfrmMain *m_main = nullptr;
    TDm *m_dm = nullptr;

    // Logs in over m_dir with the ledger that the callback builds. The extra entry sets the entity
    // name, which later appears in the filing package's file name. Boxes raised during start-up
    // are then cleared, so each test counts only the boxes raised by its own commands.
    void start(const std::function<void(TDm &)> &ledger)
    {
        QVERIFY(startLoggedIn(m_program, m_state, m_dir->path(), m_host, ledger,
                              {{"ENTE", "DENOMINAZIONE", QStringLiteral("COMUNE DI PISA")}}));
        m_main = m_program->main.get();
        m_dm = m_program->dm.get();
        MessageBox::clearShown();
    }
    IndexTree *tree() const { return m_main->index(); }
    // Imitates opening a node of the index: makes the node current, then triggers actVisualizza,
    // which acts on the current item.
    void doubleClick(QTreeWidgetItem *node)
    {
        tree()->setCurrentItem(node);
        m_main->action("actVisualizza")->trigger();
    }
    // Returns null when the embedded window is not a statement window, so
    // QVERIFY(statementWindow()) checks which window is currently shown.
    TfrmRendiconto *statementWindow() const
    {
        return qobject_cast<TfrmRendiconto *>(m_main->embeddedWindow());
    }
    // Follows the state of the statement shown. It is enabled while that statement is unregistered
    // and disabled once it is registered, as the registration tests check.
    bool registraEnabled() const { return m_main->action("mnuRegistra")->isEnabled(); }

private slots:
    void initTestCase() { pinTestEnvironment(); }
    // Scripting has to start before the program does, so every box from start onward is recorded
    // and answered from the queue.
    void init()
    {
        MessageBox::startScripting();
        m_dir = std::make_unique<TempAppDir>();
    }
    // The program goes first because it still has files open in m_dir; the directory is removed
    // next, and scripting stops last.
    void cleanup()
    {
        m_program.reset();
        m_dir.reset();
        MessageBox::stopScripting();
    }

    // The ledger holds registered statements 1 and 3. The new statement is numbered after the
    // highest existing number (3 + 1 = 4), not after the count (2 + 1 = 3).
    void newStatementContinuesFromTheHighestNumber()
    {
        start([](TDm &dm) {
            addYear(dm, 2017, 500.0);
            addStatement(dm);
            setStatement(dm, "1");
            addStatement(dm);
            setStatement(dm, "1", 3);
        });
        // No statement is open, so this creates statement 4 and opens its node without asking
        // anything.
        m_main->action("mnuNuovoRendiconto")->trigger();
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(m_dm->ttRendiconto.field("N_Rendiconto").asInteger(), 4);
        QCOMPARE(m_main->openNode(), tree()->FindRend(4));
        QVERIFY(statementWindow());
        QCOMPARE(statementWindow()->findChild<QLabel *>("lblNumero")->text(),
                 QStringLiteral("RENDICONTO N: 4"));
        // With no vouchers, the whole 500,00 that addYear gave the year is still available.
        QCOMPARE(statementWindow()->findChild<QLabel *>("pnlDisponibile")->text(),
                 QStringLiteral("Disponibile: 500,00"));
        // The new statement is unregistered, so it can be registered.
        QVERIFY(registraEnabled());

        // Statement 4 is open now: a second "Nuovo" is refused and 4 stays current.
        m_main->action("mnuNuovoRendiconto")->trigger();
        // Exactly one box, the refusal; no new statement is created while another one is
        // unregistered.
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().text,
                 QStringLiteral("Il Rendiconto N.4 non è stato registrato.\nImpossibile eseguire "
                                "questa operazione"));
        // The register node lists statements 1, 3 and 4; the refused command added no fifth one.
        QCOMPARE(tree()->node(IndexTree::Register)->childCount(), 3);
        QCOMPARE(m_dm->ttRendiconto.field("N_Rendiconto").asInteger(), 4);
    }

    void newStatementInAClosedYear()
    {
        start([](TDm &dm) {
            addYear(dm, 2017, 500.0);
            addStatement(dm);
            setStatement(dm, "1");
            // Giving the year a DATA_REVERSALE_REST date is what makes it closed here, as the
            // refusal message below confirms.
            dm.ttEsercizi.edit();
            dm.ttEsercizi.field("DATA_REVERSALE_REST")
                .setAsDate(Date::fromQDate(QDate(2017, 12, 31)));
            dm.ttEsercizi.post();
        });
        m_main->action("mnuNuovoRendiconto")->trigger();
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().text,
                 QStringLiteral(
                     "Impossibile eseguire questa operazione su un Esercizio Finanziario chiuso"));
        // Still only statement 1 under the register node; the refusal created nothing.
        QCOMPARE(tree()->node(IndexTree::Register)->childCount(), 1);
    }

    // A statement whose check finds nothing is registered as it always was: the question, the
    // discharge act.
    void registerFromTheMenuThenReopen()
    {
        start([](TDm &dm) {
            addYear(dm, 2017, 500.0);
            addStatement(dm);
            addCleanVoucher(dm, 120.0);
        });
        QVERIFY(statementWindow());
        QVERIFY(registraEnabled());
        // The tab at index 3 stays hidden while the statement is open and appears once it is
        // registered.
        QVERIFY(!statementWindow()->pages()->isTabVisible(3));

        // Yes answers the confirmation question. The discharge act dialog that follows is then
        // filled by the callback with number 12 and date 20/03/2017, and confirmed.
        MessageBox::setNextAnswer(QMessageBox::Yes);
        // onNextModal returns a flag that becomes true once the callback has handled a dialog. It
        // must be registered before the trigger, because the dialog is modal and the trigger does
        // not return until the dialog closes.
        auto done = ModalDriver::onNextModal([](QWidget *dlg) {
            ModalDriver::fill(dlg, "edtDeterminazione", "12");
            ModalDriver::fill(dlg, "edtData", "20/03/2017");
            ModalDriver::click(dlg, "OKBtn");
        });
        m_main->action("mnuRegistra")->trigger();
        QVERIFY(*done);
        QVERIFY(!registraEnabled());
        QVERIFY(statementWindow()->pages()->isTabVisible(3));
        // Registration stores the statement's commitments as the total of its vouchers, here the
        // one voucher of 120,00.
        QCOMPARE(m_dm->ttRendiconto.field("Impegni").asFloat(), 120.0);
        // One reimbursement row is written for this ledger.
        QCOMPARE(m_dm->ttRimborsi.recordCount(), 1);

        // The register shows it registered.
        doubleClick(tree()->node(IndexTree::Register));
        auto *registro = qobject_cast<TfrmRegistro *>(m_main->embeddedWindow());
        QVERIFY(registro);

        // Reopened with the statement shown: the window goes, and the node opens it again
        // with the commands of an open statement.
        doubleClick(tree()->FindRend(1));
        // Cleared so that only the reopen's own message is compared.
        m_host.messages.clear();
        m_main->action("mnuRiapriRendiconto")->trigger();
        QCOMPARE(m_host.messages, QStringList {"Operazione eseguita con successo."});
        // Reopening hides the statement window that was showing the registered statement.
        QVERIFY(!m_main->embeddedWindow()->isVisible());
        doubleClick(tree()->FindRend(1));
        QVERIFY(statementWindow()->isVisible());
        QVERIFY(registraEnabled());
        // Opening vouchers is allowed again on the reopened statement.
        QVERIFY(statementWindow()
                    ->findChild<QToolButton *>("apri_buono")
                    ->property("ruleEnabled")
                    .toBool());

        // Reopening it again is refused.
        m_main->action("mnuRiapriRendiconto")->trigger();
        // A second reopen of an open statement is refused and leaves its window showing.
        QCOMPARE(
            m_host.messages.last(),
            QStringLiteral("Operazione non possibile. Il rendiconto selezionato è già aperto."));
        QVERIFY(statementWindow()->isVisible());
    }

    // The grouped printouts and the accounts office's export, as the main window offers them:
    // the statement's print menu, the register's second print command, and Alt+E in the
    // statement window, which no letter of the menu bar takes.
    void byChapterAndCommitment()
    {
        start([](TDm &dm) {
            addYear(dm, 2017, 500.0);
            addStatement(dm);
            // A coded voucher of 120,00 gives the grouped printouts a chapter and a commitment to
            // group by.
            CodingFixture::codeVoucher(
                dm.DataBase, addVoucher(dm, 120.0),
                {"1010", "", 2017, 45, "01", "03", "1", "03", "U.1.03.01.02.001"});
        });
        // Runs the command and expects a modal to open. It records the modal's title and closes
        // it; when no modal opens, it returns placeholder text, so the comparison prints that text
        // instead of an empty title.
        const auto previewTitle = [](const std::function<void()> &command) {
            QString title;
            const bool shown = ModalDriver::run(command, [&](QWidget *dlg) {
                title = dlg->windowTitle();
                dlg->close();
            });
            return shown ? title : QStringLiteral("(nessuna anteprima)");
        };
        QAction *grouped = statementWindow()->findChild<QAction *>(
            QStringLiteral("mnuStampaRendicontoCapitoli"));
        QVERIFY(grouped && grouped->isEnabled());
        QCOMPARE(previewTitle([&] { grouped->trigger(); }),
                 QStringLiteral("Anteprima di stampa - Rendiconto 1 del 2017"));

        // The script records every save request and returns an empty path, which the chooser
        // treats as cancelled, so no file is written.
        QList<Choosers::FileRequest> requests;
        Choosers::setFileScript([&](const Choosers::FileRequest &request) {
            requests << request;
            return QString(); // cancelled
        });
        // Keyboard shortcuts only reach an active window, so the main window is activated and the
        // test waits for it.
        m_main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_main));
        // Whether the tool bar has room for the button or not (its letter must not make the key
        // ambiguous).
        auto *button = statementWindow()->findChild<QToolButton *>(QStringLiteral("btnRagioneria"));
        // At 800 pixels the tool bar has no room for btnRagioneria, while at 1600 it does. Alt+E
        // must start the export either way, so the loop expects two requests in total.
        for (const int width : {800, 1600}) {
            m_main->resize(width, m_main->height());
            // Lets the tool bar lay itself out again after the resize, before the button's
            // visibility is read.
            QCoreApplication::processEvents();
            QCOMPARE(button->isVisible(), width > 800);
            QTest::keyClick(m_main, Qt::Key_E, Qt::AltModifier);
        }
        // Clears the script so that later choosers are not intercepted.
        Choosers::setFileScript({});
        QCOMPARE(requests.size(), 2);
        // The proposed file name is built from the statement number and the year.
        QVERIFY2(requests.first().proposed.endsWith(
                     QStringLiteral("/Ragioneria rendiconto 1 del 2017.xlsx")),
                 qPrintable(requests.first().proposed));

        doubleClick(tree()->node(IndexTree::Register));
        auto *registro = qobject_cast<TfrmRegistro *>(m_main->embeddedWindow());
        QVERIFY(registro);
        // The register's second print command, grouped by chapter; it needs the coded voucher to
        // be enabled.
        auto *byChapter = registro->findChild<QToolButton *>(QStringLiteral("btnStampaCapitoli"));
        QVERIFY(byChapter->isEnabled());
        QCOMPARE(previewTitle([&] { byChapter->click(); }),
                 QStringLiteral("Anteprima di stampa - Registro 2017"));
        // None of the printouts or exports raised a box.
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // The check before registration: its findings are listed first, "Non registrare" stores
    // nothing, "Registra comunque" goes on to the question and the discharge act.
    void registrationShowsTheCheckFirst()
    {
        start([](TDm &dm) {
            addYear(dm, 2017, 500.0);
            addStatement(dm);
            addCleanVoucher(dm, 80.0);
            // This bare voucher is the one that gets the three findings; the clean voucher adds
            // none, so the count reads 2 vouchers checked with 3 findings on one voucher.
            addVoucher(dm, 120.0); // no items, nothing coded
        });
        QVERIFY(ModalDriver::run(
            [&] { m_main->action("mnuRegistra")->trigger(); },
            [](QWidget *dlg) {
                QCOMPARE(dlg->objectName(), QStringLiteral("dlgVerifica"));
                auto *check = qobject_cast<TdlgVerifica *>(dlg);
                QCOMPARE(check->rows().recordCount(), 3);
                QCOMPARE(ModalDriver::find<QLabel>(dlg, "lblEsito")->text(),
                         QStringLiteral("Buoni verificati: 2. Rilievi: 3 su un buono."));
                QVERIFY(ModalDriver::find<QLabel>(dlg, "lblDomanda")
                            ->text()
                            .contains(QStringLiteral("Vuoi registrare comunque il rendiconto?")));
                // Refusing here stores nothing and ends the command before the confirmation
                // question.
                ModalDriver::click(dlg, "btnNonRegistrare");
            }));
        QVERIFY(MessageBox::shown().isEmpty()); // not even the question
        QVERIFY(registraEnabled());
        // The statement is still unregistered, and no reimbursement row was written.
        QCOMPARE(m_dm->ttRendiconto.field("Registrato").asString(), QStringLiteral("0"));
        QCOMPARE(m_dm->ttRimborsi.recordCount(), 0);

        // Second round. Yes is queued for the question that follows "Registra comunque". The
        // discharge act's callback is registered inside the check dialog's callback, so that it
        // takes the modal opened after the check, not the check itself.
        MessageBox::setNextAnswer(QMessageBox::Yes);
        std::shared_ptr<bool> discharged;
        QVERIFY(ModalDriver::run([&] { m_main->action("mnuRegistra")->trigger(); },
                                 [&](QWidget *dlg) {
                                     discharged = ModalDriver::onNextModal([](QWidget *act) {
                                         ModalDriver::fill(act, "edtDeterminazione", "12");
                                         ModalDriver::fill(act, "edtData", "20/03/2017");
                                         ModalDriver::click(act, "OKBtn");
                                     });
                                     ModalDriver::click(dlg, "btnRegistra");
                                 }));
        // The flag is null if the check dialog's callback never ran, and false if no act dialog
        // opened.
        QVERIFY(discharged && *discharged);
        // The one box is the confirmation question.
        QCOMPARE(MessageBox::shown().size(), 1);
        QVERIFY(!registraEnabled());
        // Two reimbursement rows here, against one for the single voucher in
        // registerFromTheMenuThenReopen.
        QCOMPARE(m_dm->ttRimborsi.recordCount(), 2);
    }

    // The check of the statement shown (its window's "Verifica", Alt+V) and of the open year
    // (the menu), each only listed; "Documento" opens it in the preview.
    void checkOfTheStatementAndOfTheYear()
    {
        // Statement 1 is registered and holds a bare voucher; statement 2 is open and holds only a
        // clean voucher. The statement check of 2 finds nothing, while the year check also reaches
        // statement 1 and its three findings.
        start([](TDm &dm) {
            addYear(dm, 2017, 500.0);
            addStatement(dm);
            addVoucher(dm, 120.0);
            setStatement(dm, "1");
            addStatement(dm);
            addCleanVoucher(dm, 80.0);
        });
        QVERIFY(m_main->action("mnuVerificaEsercizio")->isEnabled());
        auto *button = statementWindow()->findChild<QToolButton *>("btnverifica");
        QVERIFY(button->isEnabled());
        QCOMPARE(button->shortcut(), QKeySequence(Qt::ALT | Qt::Key_V));
        QVERIFY(ModalDriver::run([&] { button->click(); },
                                 [](QWidget *dlg) {
                                     QCOMPARE(ModalDriver::find<QLabel>(dlg, "lblTitolo")->text(),
                                              QStringLiteral("VERIFICA DI REGOLARITÀ - RENDICONTO "
                                                             "N. 2 - ESERCIZIO 2017"));
                                     QCOMPARE(
                                         ModalDriver::find<QLabel>(dlg, "lblEsito")->text(),
                                         QStringLiteral("Buoni verificati: 1. Nessun rilievo."));
                                     // Opened from the check button, the dialog only lists
                                     // findings and offers no registration.
                                     QVERIFY(!ModalDriver::find<QPushButton>(dlg, "btnRegistra"));
                                     ModalDriver::click(dlg, "btnChiudi");
                                 }));

        std::shared_ptr<bool> previewed;
        QVERIFY(ModalDriver::run(
            [&] { m_main->action("mnuVerificaEsercizio")->trigger(); },
            [&](QWidget *dlg) {
                QCOMPARE(ModalDriver::find<QLabel>(dlg, "lblTitolo")->text(),
                         QStringLiteral("VERIFICA DI REGOLARITÀ - ESERCIZIO 2017"));
                auto *check = qobject_cast<TdlgVerifica *>(dlg);
                QCOMPARE(check->rows().recordCount(), 3);
                // Registered inside the check's callback, just before btnDocumento, so that it
                // takes the preview opened from the check dialog.
                previewed = ModalDriver::onNextModal([](QWidget *preview) {
                    QVERIFY(qobject_cast<ReportPreview *>(preview));
                    QCOMPARE(preview->windowTitle(),
                             QStringLiteral("Anteprima di stampa - Verifica di regolarità 2017"));
                    // Rejecting the preview returns control to the check dialog, which is then
                    // closed.
                    qobject_cast<QDialog *>(preview)->reject();
                });
                ModalDriver::click(dlg, "btnDocumento");
                ModalDriver::click(dlg, "btnChiudi");
            }));
        QVERIFY(previewed && *previewed);
    }

    // With an empty ledger callback there is no open year, so the year check is disabled.
    void yearCheckNeedsAnOpenYear()
    {
        start({});
        QVERIFY(!m_main->action("mnuVerificaEsercizio")->isEnabled());
    }

    // "Conto giudiziale...": refused while a statement is open; the year's findings come first
    // and stop the filing unless the user accepts them; then the dialog (no signature without a
    // key) builds the ZIP in the folder chosen. The account itself previews from "Stampa".
    void filingPackageFromTheMenu()
    {
        start([](TDm &dm) {
            addYear(dm, 2017, 500.0);
            addStatement(dm);
            addCleanVoucher(dm, 80.0);
            addVoucher(dm, 120.0); // no items, nothing coded
        });
        // The printed account previews even while statement 1 is unregistered, which the filing
        // command itself refuses.
        std::shared_ptr<bool> previewed = ModalDriver::onNextModal([](QWidget *preview) {
            QCOMPARE(preview->windowTitle(),
                     QStringLiteral("Anteprima di stampa - Conto giudiziale 2017"));
            preview->close();
        });
        m_main->action("mnuContoGiudizialeStampa")->trigger();
        QVERIFY(previewed && *previewed);

        QAction *command = m_main->action("mnuContoGiudiziale");
        // The & that marks the menu letter is removed before comparing the text.
        QCOMPARE(command->text().remove(QLatin1Char('&')), QStringLiteral("Conto giudiziale..."));
        QVERIFY(command->isEnabled());
        // First attempt: refused because statement 1 is not registered, and no check dialog opens.
        command->trigger();
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().last().text,
                 QStringLiteral("Il conto giudiziale dell'esercizio 2017 non si può formare: il "
                                "rendiconto n. 1 non è registrato. Registrarlo e ripetere."));
        MessageBox::clearShown();
        // Marks the statement registered directly in the data, so the next attempt reaches the
        // check.
        setStatement(*m_dm, "1");

        // The check lists the bare voucher's three findings. Interrupting is the default button,
        // and Escape closes the dialog without accepting, so nothing is filed and no box appears.
        QVERIFY(ModalDriver::run(
            [&] { command->trigger(); },
            [](QWidget *dlg) {
                QCOMPARE(dlg->objectName(), QStringLiteral("dlgVerifica"));
                QCOMPARE(qobject_cast<TdlgVerifica *>(dlg)->rows().recordCount(), 3);
                QVERIFY(ModalDriver::find<QPushButton>(dlg, "btnInterrompi")->isDefault());
                QVERIFY(!ModalDriver::find<QPushButton>(dlg, "btnAccetta")->isDefault());
                QTest::keyClick(dlg, Qt::Key_Escape);
            }));
        QVERIFY(MessageBox::shown().isEmpty());

        // Receives the package; the directory and the zip are removed when it goes out of scope.
        QTemporaryDir out;
        std::shared_ptr<bool> asked;
        QVERIFY(ModalDriver::run(
            [&] { command->trigger(); },
            [&](QWidget *dlg) {
                // Registered before btnAccetta, because accepting the findings is what opens the
                // filing dialog.
                asked = ModalDriver::onNextModal([&](QWidget *filing) {
                    QCOMPARE(filing->objectName(), QStringLiteral("dlgContoGiudiziale"));
                    auto *kind = ModalDriver::find<QComboBox>(filing, "cmbFirma");
                    auto *model = qobject_cast<QStandardItemModel *>(kind->model());
                    // Every kind is offered: the program can open a key to sign with.
                    for (int row = 0; row < 3; ++row)
                        QVERIFY(model->item(row)->isEnabled());
                    // The first kind stays selected, and the folder is typed in before "Forma"
                    // builds the package.
                    QCOMPARE(kind->currentIndex(), 0);
                    ModalDriver::fill(filing, "edtCartella", out.path());
                    ModalDriver::click(filing, "btnForma");
                });
                ModalDriver::click(dlg, "btnAccetta");
            }));
        QVERIFY(asked && *asked);
        // The zip is named after the entity given in start and the year.
        const QString zip
            = QDir(out.path())
                  .filePath(QStringLiteral("Conto giudiziale - COMUNE DI PISA - 2017.zip"));
        QVERIFY(QFileInfo::exists(zip));
        QCOMPARE(MessageBox::shown().size(), 1);
        // The closing message ends with the package's path in native separators.
        QVERIFY(MessageBox::shown().last().text.endsWith(QDir::toNativeSeparators(zip)));
    }

    // With a key to open, the kind chosen in the dialog goes to it once, and each PDF of the
    // package is signed that way; a key the user gave up on builds nothing.
    void filingPackageSigned()
    {
        start([](TDm &dm) {
            addYear(dm, 2017, 500.0);
            addStatement(dm);
            addCleanVoucher(dm, 80.0);
            setStatement(dm, "1");
        });
        // The filing is built by hand here rather than from the menu, so that a signer source can
        // be injected; the reports and the review share the program's data module and directory.
        ReportObjects reports(*m_dm, m_dir->path());
        // The entity name here differs in case from the one used in start, and it is this name
        // that appears in the zip's name.
        const auto entity = [] {
            return EntityData {QStringLiteral("Comune di Pisa"), {}, {}, {}, {}};
        };
        RegularityReview review(*m_dm, reports.variables, m_dir->path(), entity);
        // opened records the kind requested each time a signer is asked for; signedFiles records
        // the name of each file signed.
        QStringList opened;
        QStringList signedFiles;
        // While giveUp is true the source returns null, as when the user gives up opening the key.
        bool giveUp = true;
        const JudicialFiling::SignerSource source
            = [&](DocumentSigner::Kind kind, QWidget *) -> std::unique_ptr<DocumentSigner> {
            opened << (kind == DocumentSigner::Kind::Cades ? QStringLiteral("CAdES")
                                                           : QStringLiteral("PAdES"));
            if (giveUp)
                return nullptr;
            // Copies each input to its output in place of signing and records the output's name,
            // so the test can count the PDFs and see their extensions.
            struct Copying : DocumentSigner
            {
                QStringList &files;
                explicit Copying(QStringList &f) : files(f) { }
                QString signerName() const override { return QStringLiteral("MARIO ROSSI"); }
                QDateTime validUntil() const override { return {}; }
                void sign(Kind, const QString &input, const QString &output) override
                {
                    files << QFileInfo(output).fileName();
                    QFile::copy(input, output);
                }
            };
            return std::make_unique<Copying>(signedFiles);
        };
        JudicialFiling filing(*m_dm, reports, review, entity, source, [] { return QString(); });
        QTemporaryDir out;
        filing.setFolder(out.path());
        // Runs the filing under the modal driver, choosing CAdES and forming the package. It
        // returns the path built, or placeholder text when no dialog appeared.
        const auto choose = [&] {
            QString built;
            const bool shown
                = ModalDriver::run([&] { built = filing.run(m_main); },
                                   [](QWidget *dlg) {
                                       ModalDriver::fill(dlg, "cmbFirma", "CAdES (file .p7m)");
                                       ModalDriver::click(dlg, "btnForma");
                                   });
            return shown ? built : QStringLiteral("(nessun dialogo)");
        };
        // With no signer there is no package: an empty path, a single request for CAdES, and an
        // empty folder.
        QCOMPARE(choose(), QString());
        QCOMPARE(opened, QStringList {"CAdES"});
        QVERIFY(QDir(out.path()).isEmpty());

        giveUp = false;
        const QString zip = choose();
        QCOMPARE(QFileInfo(zip).fileName(),
                 QStringLiteral("Conto giudiziale - Comune di Pisa - 2017.zip"));
        // The second run asks once more, so there is one request per run and not one per file.
        QCOMPARE(opened, QStringList({"CAdES", "CAdES"}));
        // Eight PDFs were signed through the one signer. With CAdES each one gets a .p7m after its
        // .pdf, as the first file's name shows.
        QCOMPARE(signedFiles.size(), 8);
        QCOMPARE(signedFiles.first(), QStringLiteral("01 Conto giudiziale 2017.pdf.p7m"));
    }
};

QTEST_MAIN(TestStatements)
#include "tst_statements.moc"
