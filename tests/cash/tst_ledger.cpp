/*
 * Qt Test suite that drives the cash statement window through the program's main window, as a user
 * would. Each test calls start() to seed a fresh ledger and open the program logged in. It then
 * presses the window's tool buttons or menu actions and drives the modal dialogs that open,
 * through ModalDriver steps armed beforehand. Message box answers are scripted, and every box
 * shown is recorded. Results are checked three ways: against the database through raw SQL, against
 * the data module's open tables, and against the window's labels and grids. init() starts message
 * box scripting and creates a temporary directory before each test; cleanup() destroys the program
 * before that directory and stops scripting last.
 */
#include "cash/TfrmRendiconto.h"
#include "data/Ledger.h"
#include "data/TDm.h"
#include "shell/IndexTree.h"
#include "shell/ProgramFixture.h"
#include "shell/TfrmMain.h"
#include "support/LedgerBuilder.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "widgets/DataGrid.h"
#include "widgets/MessageBox.h"
#include "widgets/TableModel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace LedgerBuilder;

namespace {
// Chooses whether start() registers the seeded statement before the program opens, which decides
// what the tests may change and which totals are stored.
enum class Registration { Open, Registered };

// The same dialog shown again after the program re-asks: `step` runs once it has closed and
// opened again.
std::shared_ptr<bool> onShownAgain(QWidget *dialog, ModalDriver::Step step)
{
    // Both flags are shared pointers, so the timer's lambda and the caller still see them after
    // this function returns.
    auto done = std::make_shared<bool>(false);
    auto closed = std::make_shared<bool>(false);
    QPointer<QWidget> watched = dialog;
    // Closing and showing again happen without the event loop running in between: the close
    // is seen through the dialog's signal, not by looking.
    if (auto *box = qobject_cast<QDialog *>(dialog))
        QObject::connect(box, &QDialog::finished, box, [closed] { *closed = true; });
    // A parentless timer polls every 5 ms; it deletes itself once the dialog is gone or once the
    // step has run, so the step runs at most once.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [=] {
        // If the dialog was destroyed without being shown again, polling stops and `done` stays
        // false, which the caller's check then reports.
        if (!watched) {
            timer->stop();
            timer->deleteLater();
        } else if (*closed && watched->isVisible()) {
            timer->stop();
            timer->deleteLater();
            step(watched);
            *done = true;
        }
    });
    timer->start();
    return done;
}
} // namespace
Q_DECLARE_METATYPE(Registration)

// The bursar's daily cycle in the statement window: payments, annulments, reimbursement
// mandates, and finding a voucher again.
class TestLedger : public QObject
{
    Q_OBJECT
private:
    // A fresh temporary application directory for each test, created in init() and removed in
    // cleanup() after the program that uses it.
    std::unique_ptr<TempAppDir> m_dir;
    RecordingHost m_host;
    AppState m_state;
    std::unique_ptr<ProgramFixture> m_program;
    // m_main and m_dm are set by start() and point into m_program; they dangle once cleanup()
    // resets it.
    TfrmMain *m_main = nullptr;
    TDm *m_dm = nullptr;

    // The year 2017, with an advance of 1.000,00 and one statement of three vouchers of 100, 40
    // and 60; the second has items, and an invoice "F 12" of ROSSI SRL. Registered on request.
    void start(Registration statement = Registration::Open)
    {
        // The seeding order matters. 2018 is added first and 2017 last, so 2017 is the year whose
        // statement the window shows; the SQL checks below look it up as ID_Esercizio = 2.
        QVERIFY(startLoggedIn(m_program, m_state, m_dir->path(), m_host, [&](TDm &dm) {
            // A later year with a voucher of its own: never found from the year that is open.
            addYear(dm, 2018, 1000.0, 500.0);
            addStatement(dm);
            addVoucher(dm, 30.0);
            dm.ttBuoni.edit();
            // Renumbering this voucher to 30 keeps it distinct from this year's vouchers 1 to 3;
            // the number search then expects 30 to be reported as missing.
            dm.ttBuoni.field("N_Buono").setAsInteger(30);
            dm.ttBuoni.post();
            addYear(dm, 2017, 1000.0, 500.0);
            addStatement(dm);
            const qint64 rossi = addSupplier(dm, QStringLiteral("ROSSI SRL"));
            addVoucher(dm, 100.0);
            // Voucher 2 is the one most tests act on: 40,00 to ROSSI SRL, with invoice "F 12" and
            // the only item, CARTA.
            addVoucher(dm, 40.0, rossi);
            dm.ttBuoni.edit();
            dm.ttBuoni.field("N_fattura").setAsString("F 12");
            dm.ttBuoni.post();
            dm.ttBuoni_Items.append();
            dm.ttBuoni_Items.field("Prodotto").setAsString("CARTA");
            dm.ttBuoni_Items.post();
            addVoucher(dm, 60.0);
            // Voucher number 7 is recorded as already annulled in this year. It makes the history
            // hold one row from the start, and it reserves the number that NextVoucherNumber must
            // skip past.
            addAnnulled(dm, dm.ttEsercizi.field("ID_ESERCIZIO").asInteger(), 7);
            if (statement == Registration::Registered) {
                // Registration sums the commitments, 100 + 40 + 60 = 200, which the annulment
                // tests read back as Impegni. It also gives the RIMBORSI rows the tests count:
                // three, one per voucher.
                dm.ComputeCashSituation();
                dm.RegisterStatement();
            }
        }));
        m_main = m_program->main.get();
        m_dm = m_program->dm.get();
        QVERIFY(window());
        // Clears anything shown while starting, so texts() in each test holds only the boxes that
        // test caused.
        MessageBox::clearShown();
    }
    TfrmRendiconto *window() const
    {
        // Returns null when the embedded window is not the statement window, for instance after
        // another index node was opened; searchByNumber relies on that.
        return qobject_cast<TfrmRendiconto *>(m_main->embeddedWindow());
    }
    QString label(const char *name) const
    {
        return window()->findChild<QLabel *>(QString::fromLatin1(name))->text();
    }
    // Moves the data module's voucher cursor; the statement commands act on whichever voucher is
    // current.
    void select(int voucherNumber) { QVERIFY(m_dm->ttBuoni.locate("N_Buono", voucherNumber)); }
    // Runs a statement command with its dialog driven by `step`.
    void run(const char *command, const ModalDriver::Step &step)
    {
        // The step must be armed before the click, because the click does not return until the
        // dialog's own event loop has ended.
        auto done = ModalDriver::onNextModal(step);
        window()->findChild<QToolButton *>(QString::fromLatin1(command))->click();
        // Fails the test if no modal dialog opened, or if the step did not run to its end.
        QVERIFY(*done);
    }
    QVariant value(const QString &sql)
    {
        Statement stmt = m_dm->DataBase.prepare(sql);
        // Returns the first column of the first row, or an invalid QVariant when the query yields
        // no row.
        return stmt.step() ? stmt.column(0) : QVariant();
    }
    QStringList texts() const
    {
        QStringList all;
        // Lists the texts of the message boxes in the order they were shown since the last
        // clearShown().
        for (const MessageBox::Shown &shown : MessageBox::shown())
            all << shown.text;
        return all;
    }

private slots:
    void initTestCase() { pinTestEnvironment(); }
    void init()
    {
        MessageBox::startScripting();
        m_dir = std::make_unique<TempAppDir>();
    }
    void cleanup()
    {
        m_program.reset();
        m_dir.reset();
        MessageBox::stopScripting();
    }

    void payments_data()
    {
        QTest::addColumn<Registration>("statement");
        QTest::addColumn<bool>("pay");
        QTest::addColumn<QString>("flag2");
        QTest::addColumn<double>("paid");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<double>("statementPaid");
        QTest::addColumn<QString>("paidAfter");
        // Paid while the statement is open, the 40,00 leaves the cash at once: 1.000,00 − 40,00 =
        // 960,00, and the statement's Pagato becomes 40.
        QTest::newRow("paid in an open statement") << Registration::Open << true << "" << 40.0
                                                   << "Giacenza cassa: 960,00" << 40.0 << "0,00";
        // Paid after registration, the voucher is marked with flag2 "D". Cash and Pagato stay as
        // registered, and the 40,00 shows instead as a payment settled after approval.
        QTest::newRow("paid after registration") << Registration::Registered << true << "D" << 40.0
                                                 << "Giacenza cassa: 1.000,00" << 0.0 << "40,00";
        // Left unpaid, the "not carried out" box stays ticked, so flagnull is stored as 1 and no
        // amount or date is recorded.
        QTest::newRow("left unpaid") << Registration::Open << false << "" << 0.0
                                     << "Giacenza cassa: 1.000,00" << 0.0 << "0,00";
    }
    void payments()
    {
        QFETCH(Registration, statement);
        QFETCH(bool, pay);
        QFETCH(QString, flag2);
        QFETCH(double, paid);
        QFETCH(QString, cash);
        QFETCH(double, statementPaid);
        QFETCH(QString, paidAfter);
        start(statement);
        select(2);
        run("pagamento", [&](QWidget *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("SERVIZIO ECONOMATO"));
            // The voucher has an invoice and is not paid: the first choice says so.
            QCOMPARE(ModalDriver::find<QRadioButton>(dlg, "rbNonPagato")->text(),
                     QStringLiteral("Pagamento non ancora avvenuto"));
            QCOMPARE(ModalDriver::find<QLineEdit>(dlg, "edtDitta")->text(),
                     QStringLiteral("ROSSI SRL"));
            QCOMPARE(ModalDriver::find<QLineEdit>(dlg, "edtImporto")->text(),
                     QStringLiteral("40,00"));
            auto *never = ModalDriver::find<QCheckBox>(dlg, "chkNonEseguita");
            // Ticked first in every row, so that choosing "paid" can be seen to clear it; in the
            // unpaid row it stays ticked and is saved that way.
            never->setChecked(true);
            if (pay) {
                ModalDriver::find<QRadioButton>(dlg, "rbPagato")->click();
                QVERIFY(!never->isChecked()); // a paid supply has been made
            }
            ModalDriver::click(dlg, "btnsalva");
        });
        QCOMPARE(value("SELECT flag FROM ARCHIVIO_BUONI WHERE N_Buono = 2").toString(),
                 pay ? QStringLiteral("E") : QStringLiteral("F"));
        QCOMPARE(value("SELECT ifnull(flag2, '') FROM ARCHIVIO_BUONI WHERE N_Buono = 2").toString(),
                 flag2);
        QCOMPARE(value("SELECT flagnull FROM ARCHIVIO_BUONI WHERE N_Buono = 2").toString(),
                 pay ? QStringLiteral("0") : QStringLiteral("1"));
        QCOMPARE(value("SELECT Imp_Pag FROM ARCHIVIO_BUONI WHERE N_Buono = 2").toDouble(), paid);
        // A payment carries today's date; an unpaid voucher keeps none.
        QCOMPARE(value("SELECT Data_pag IS NOT NULL FROM ARCHIVIO_BUONI WHERE N_Buono = 2").toInt(),
                 pay ? 1 : 0);
        QCOMPARE(value("SELECT ifnull(Pagato, 0) FROM Rendiconto WHERE N_Rendiconto = 1 AND "
                       "ID_Esercizio = 2")
                     .toDouble(),
                 statementPaid);
        QCOMPARE(label("pnlGiacenza"), cash);
        // The settled-after-approval label is on the second page, so that page is shown before it
        // is read.
        window()->pages()->setCurrentIndex(1);
        QCOMPARE(label("pnlPagatoDopo"),
                 QStringLiteral("Pagamenti regolarizzati dopo l'approvazione: ") + paidAfter);
        QCOMPARE(m_dm->ttBuoni.field("N_Buono").asInteger(), 2); // selected again
        // A save must leave no transaction open, whichever branch it took.
        QVERIFY(!m_dm->DataBase.inTransaction());
    }

    // How the voucher was paid: cash is proposed, the notice code is asked for pagoPA only,
    // and the office's cash threshold is refused in plain words, leaving the window open.
    void paymentMeansInTheWindow()
    {
        start();
        Budget::Settings settings;
        // With a threshold of 40,00, paying voucher 2's 40,00 in cash is refused, so reaching the
        // threshold exactly is enough to refuse.
        settings.cashThreshold = 40.0;
        Ledger(*m_dm).storeSettings(settings);
        select(2);
        run("pagamento", [&](QWidget *dlg) {
            auto *means = ModalDriver::find<QComboBox>(dlg, "cbMezzo");
            auto *notice = ModalDriver::find<QLineEdit>(dlg, "edtAvvisoPagoPA");
            QStringList offered;
            for (int i = 0; i < means->count(); ++i)
                offered << means->itemText(i);
            QCOMPARE(offered,
                     QStringList({"contanti", "carta prepagata", "bonifico", "pagoPA", "altro"}));
            QCOMPARE(means->currentText(), QStringLiteral("contanti"));
            QVERIFY(!notice->isEnabled());
            QVERIFY(ModalDriver::find<QWidget>(dlg, "edtAlFornitore")->isHidden());
            ModalDriver::find<QRadioButton>(dlg, "rbPagato")->click();
            // Refused, so the dialog must stay open; this refusal is the first of the two boxes
            // counted after the run.
            ModalDriver::click(dlg, "btnsalva"); // 40,00 in cash: the threshold
            QVERIFY(dlg->isVisible());
            ModalDriver::fill(dlg, "cbMezzo", QStringLiteral("pagoPA"));
            QVERIFY(notice->isEnabled());
            // The letter is dropped by the field, leaving 17 digits, one short of the 18 that the
            // save accepts at the next attempt.
            ModalDriver::fill(dlg, "edtAvvisoPagoPA", QStringLiteral("3010000000123456x7"));
            QCOMPARE(notice->text(), QStringLiteral("30100000001234567")); // digits only
            ModalDriver::click(dlg, "btnsalva"); // a digit short
            QVERIFY(dlg->isVisible());
            ModalDriver::fill(dlg, "edtAvvisoPagoPA", QStringLiteral("301000000012345678"));
            ModalDriver::click(dlg, "btnsalva");
        });
        const QStringList shown = texts();
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown.at(0).contains(QStringLiteral("40,00")), qPrintable(shown.at(0)));
        QVERIFY2(shown.at(1).contains(QStringLiteral("pagoPA")), qPrintable(shown.at(1)));
        // pagoPA is stored as the code "A", with the notice number, in the voucher's extra row;
        // ID_BUONO 3 is the id these checks use for voucher 2.
        QCOMPARE(value("SELECT MEZZO_PAGAMENTO || ' ' || AVVISO_PAGOPA FROM BUONI_AGGIUNTIVI "
                       "WHERE ID_BUONO = 3")
                     .toString(),
                 QStringLiteral("A 301000000012345678"));
        QCOMPARE(value("SELECT flag FROM ARCHIVIO_BUONI WHERE ID_BUONO = 3").toString(),
                 QStringLiteral("E"));
        // Opened again, the window shows the means recorded.
        run("pagamento", [](QWidget *dlg) {
            QCOMPARE(ModalDriver::find<QComboBox>(dlg, "cbMezzo")->currentText(),
                     QStringLiteral("pagoPA"));
            QCOMPARE(ModalDriver::find<QLineEdit>(dlg, "edtAvvisoPagoPA")->text(),
                     QStringLiteral("301000000012345678"));
            ModalDriver::click(dlg, "btnannulla");
        });
    }

    // Cash to the same supplier on the same day that together reaches the threshold is asked
    // about: "No" leaves the window open, "Sì" stores the payment.
    void splitCashIsAsked()
    {
        start();
        Budget::Settings settings;
        settings.cashThreshold = 100.0;
        Ledger(*m_dm).storeSettings(settings);
        // Voucher 3 is given supplier id 1, the id the test treats as ROSSI SRL, so that both cash
        // payments go to the same supplier.
        select(3); // 60,00, given to ROSSI SRL like the 40,00 of voucher 2
        m_dm->ttBuoni.edit();
        m_dm->ttBuoni.field("Id_Ditte").setAsInteger(1);
        m_dm->ttBuoni.post();
        const auto pay = [&](const ModalDriver::Step &more) {
            // `more` is captured by reference; this is safe because run() returns only after the
            // dialog has closed.
            run("pagamento", [&](QWidget *dlg) {
                ModalDriver::find<QRadioButton>(dlg, "rbPagato")->click();
                ModalDriver::click(dlg, "btnsalva");
                more(dlg);
            });
        };
        select(2);
        // 40,00 alone stays below the threshold of 100,00, so no question is asked.
        pay([](QWidget *) {});
        QCOMPARE(texts(), QStringList());
        select(3);
        // 40,00 already paid plus 60,00 makes 100,00, which reaches the threshold: the question is
        // asked, with No as its default. Answering No must leave the dialog open for the second
        // save.
        MessageBox::setNextAnswer(QMessageBox::No);
        pay([](QWidget *dlg) {
            QVERIFY(dlg->isVisible());
            MessageBox::setNextAnswer(QMessageBox::Yes);
            ModalDriver::click(dlg, "btnsalva");
        });
        QCOMPARE(texts().size(), 2);
        QCOMPARE(MessageBox::shown().at(0).defaultButton, QMessageBox::No);
        QVERIFY2(texts().at(0).endsWith(QStringLiteral("in contanti?")), qPrintable(texts().at(0)));
        // Both vouchers end up paid in cash ("C"): voucher 2 from the first payment and voucher 3
        // from the confirmed one.
        QCOMPARE(value("SELECT count(*) FROM ARCHIVIO_BUONI B JOIN BUONI_AGGIUNTIVI A ON "
                       "A.ID_BUONO = B.ID_BUONO WHERE flag = 'E' AND MEZZO_PAGAMENTO = 'C'")
                     .toInt(),
                 2);
    }

    // Under split payment the window shows what the supplier receives and the VAT retained;
    // the amount paid is the voucher's whole total, as the ledger keeps it.
    void splitPaymentInTheWindow()
    {
        start();
        select(2);
        Ledger ledger(*m_dm);
        Budget::VoucherExtras extras;
        extras.codingToComplete = true;
        extras.splitPayment = true;
        extras.retainedVat = 7.21;
        const Voucher voucher = ledger.currentVoucher();
        // Keeps the voucher's items and changes only its extras, marking it as split payment with
        // 7,21 of VAT retained.
        ledger.changeVoucher(voucher, ledger.itemsOf(voucher.id()), std::nullopt, extras);
        // Selected again, so the dialog opens on voucher 2 whatever record the change left
        // current.
        select(2);
        run("pagamento", [](QWidget *dlg) {
            QVERIFY(!ModalDriver::find<QWidget>(dlg, "edtAlFornitore")->isHidden());
            QCOMPARE(ModalDriver::find<QLineEdit>(dlg, "edtImporto")->text(),
                     QStringLiteral("40,00"));
            // The supplier receives the total less the retained VAT: 40,00 − 7,21 = 32,79.
            QCOMPARE(ModalDriver::find<QLineEdit>(dlg, "edtAlFornitore")->text(),
                     QStringLiteral("32,79"));
            QCOMPARE(ModalDriver::find<QLineEdit>(dlg, "edtIvaTrattenuta")->text(),
                     QStringLiteral("7,21"));
            ModalDriver::click(dlg, "btnannulla");
        });
    }

    // A payment can be taken back while the statement is open, never once it is registered.
    void takingAPaymentBack_data()
    {
        QTest::addColumn<Registration>("statement");
        QTest::newRow("open") << Registration::Open;
        QTest::newRow("registered") << Registration::Registered;
    }
    void takingAPaymentBack()
    {
        QFETCH(Registration, statement);
        start(statement);
        // Voucher 1 is marked paid directly in the table, without the dialog, so that only taking
        // the payment back goes through the window.
        m_dm->ttBuoni.first();
        m_dm->ttBuoni.edit();
        m_dm->ttBuoni.field("flag").setAsString("E");
        m_dm->ttBuoni.field("Imp_Pag").setAsFloat(100.0);
        m_dm->ttBuoni.field("Data_pag").setAsDate(Date::fromText("10/02/2017"));
        m_dm->ttBuoni.post();
        // Drops anything shown while posting, so only the dialog's own refusal, if any, is
        // compared below.
        MessageBox::clearShown();
        run("pagamento", [&](QWidget *dlg) {
            ModalDriver::find<QRadioButton>(dlg, "rbNonPagato")->click();
            ModalDriver::click(dlg, "btnsalva");
            // On a registered statement the save is refused and the dialog stays open, so it has
            // to be cancelled for run() to return.
            if (statement == Registration::Registered) {
                QVERIFY(dlg->isVisible());
                ModalDriver::click(dlg, "btnannulla");
            }
        });
        const bool refused = statement == Registration::Registered;
        QCOMPARE(texts(),
                 refused ? QStringList {"Impossibile eseguire questa operazione su \nun Rendiconto "
                                        "già registrato"}
                         : QStringList {});
        // Totale1 = 100 narrows each query to the seeded 100,00 voucher numbered 1.
        QCOMPARE(
            value("SELECT flag FROM ARCHIVIO_BUONI WHERE N_Buono = 1 AND Totale1 = 100").toString(),
            refused ? QStringLiteral("E") : QStringLiteral("F"));
        QCOMPARE(value("SELECT Imp_Pag FROM ARCHIVIO_BUONI WHERE N_Buono = 1 AND Totale1 = 100")
                     .toDouble(),
                 refused ? 100.0 : 0.0);
        QCOMPARE(
            value("SELECT Data_pag IS NULL FROM ARCHIVIO_BUONI WHERE N_Buono = 1 AND Totale1 = 100")
                .toInt(),
            refused ? 0 : 1);
    }

    // The engine refuses the statement's new paid total: the payment is not stored either.
    void failedPaymentStoresNothing()
    {
        start();
        // A temporary trigger makes the statement's Pagato update fail with "disco pieno", after
        // the voucher itself may already have been written.
        m_dm->DataBase.exec(
            QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF Pagato ON Rendiconto "
                           "BEGIN SELECT RAISE(ABORT, 'disco pieno'); END"));
        select(2);
        run("pagamento", [](QWidget *dlg) {
            ModalDriver::find<QRadioButton>(dlg, "rbPagato")->click();
            ModalDriver::click(dlg, "btnsalva");
        });
        QCOMPARE(texts(), QStringList {"disco pieno"});
        // Neither the stored row nor the data module's open record keeps the payment, so the
        // voucher write was rolled back together with the failed total.
        QCOMPARE(value("SELECT flag FROM ARCHIVIO_BUONI WHERE N_Buono = 2").toString(),
                 QStringLiteral("F"));
        QCOMPARE(m_dm->ttBuoni.field("flag").asString(), QStringLiteral("F"));
        QCOMPARE(label("pnlGiacenza"), QStringLiteral("Giacenza cassa: 1.000,00"));
        QVERIFY(!m_dm->DataBase.inTransaction());
    }

    // The stored commitments are those summed at registration: an annulment lowers them in a
    // registered statement, and leaves an open one's alone until it is registered.
    void annulment_data()
    {
        QTest::addColumn<Registration>("statement");
        QTest::addColumn<double>("committedBefore");
        QTest::addColumn<double>("committedAfter");
        QTest::addColumn<int>("reimbursementsAfter");
        QTest::newRow("open statement") << Registration::Open << 0.0 << 0.0 << 0;
        // Registered, the commitments drop from 200 to 200 − 40 = 160; the reimbursement rows drop
        // from three to two.
        QTest::newRow("registered statement") << Registration::Registered << 200.0 << 160.0 << 2;
    }
    void annulment()
    {
        QFETCH(Registration, statement);
        QFETCH(double, committedBefore);
        QFETCH(double, committedAfter);
        QFETCH(int, reimbursementsAfter);
        start(statement);
        const QString committed
            = QStringLiteral("SELECT ifnull(Impegni, 0) FROM Rendiconto WHERE ID_Esercizio = 2");
        QCOMPARE(value(committed).toDouble(), committedBefore);
        select(2);
        MessageBox::setNextAnswer(QMessageBox::Yes);
        run("elimina_buono", [](QWidget *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Elimina Buono"));
            QCOMPARE(ModalDriver::find<QLineEdit>(dlg, "edtNumero")->text(), QStringLiteral("2"));
            QCOMPARE(ModalDriver::find<QLineEdit>(dlg, "edtImporto")->text(),
                     QStringLiteral("40,00"));
            QTest::keyClicks(ModalDriver::find<QLineEdit>(dlg, "edtMotivazione"),
                             "fornitura annullata");
            ModalDriver::click(dlg, "btnElimina");
        });
        // The question came first, naming the voucher, with No as its default.
        QCOMPARE(MessageBox::shown().first().caption, QStringLiteral("Avviso"));
        QCOMPARE(MessageBox::shown().first().text,
                 QStringLiteral("Sei sicuro di voler annullare il Buono n. 2 di € 40,00 ?"));
        QCOMPARE(MessageBox::shown().first().defaultButton, QMessageBox::No);
        // The history row keeps the number, the amount as stored (40.0) and the reason, which is
        // saved in upper case.
        QCOMPARE(value("SELECT NBuono || ' ' || Importo || ' ' || Descrizione FROM Storico WHERE "
                       "NBuono = 2")
                     .toString(),
                 QStringLiteral("2 40.0 FORNITURA ANNULLATA"));
        QCOMPARE(
            value("SELECT count(*) FROM ARCHIVIO_BUONI WHERE N_Buono = 2 AND Totale1 = 40").toInt(),
            0);
        // Voucher 2 held the only item, so after the annulment no item row is left at all.
        QCOMPARE(value("SELECT count(*) FROM buoni_items").toInt(), 0);
        QCOMPARE(value("SELECT count(*) FROM RIMBORSI WHERE OGGETTO = 'Buono N.2'").toInt(), 0);
        QCOMPARE(value("SELECT count(*) FROM RIMBORSI").toInt(), reimbursementsAfter);
        QCOMPARE(value(committed).toDouble(), committedAfter);
        QCOMPARE(m_dm->ttBuoni.recordCount(), 2);
        QCOMPARE(m_dm->ttRimborsi.recordCount(), reimbursementsAfter);
        // The number stays taken.
        QCOMPARE(m_dm->NextVoucherNumber(2), 8);

        // The history of the year shows it.
        auto done = ModalDriver::onNextModal([](QWidget *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("STORICO"));
            auto *grid = ModalDriver::find<DataGrid>(dlg, "grdStorico");
            // Two rows: the annulment seeded in start() and voucher 2's.
            QCOMPARE(grid->tableModel()->rowCount(), 2);
            ModalDriver::click(dlg, "btnEsci");
        });
        m_main->action("mnuBuoniAnnullati")->trigger();
        QVERIFY(*done);
    }

    // Paid vouchers are refused before any question; No, "&Annulla" and a failing write store
    // nothing.
    void annulmentThatStoresNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("paid") << "paid";
        QTest::newRow("no") << "no";
        QTest::newRow("annulla") << "annulla";
        QTest::newRow("engine refuses") << "engine";
    }
    void annulmentThatStoresNothing()
    {
        QFETCH(QString, how);
        // Registered, so the stored commitments (200) and the three reimbursement rows are there
        // to be checked as unchanged.
        start(Registration::Registered);
        select(2);
        if (how == "paid") {
            m_dm->ttBuoni.edit();
            m_dm->ttBuoni.field("flag").setAsString("E");
            m_dm->ttBuoni.post();
            // A paid voucher is refused by a message box before any question or dialog, so no
            // modal step is armed here.
            window()->findChild<QToolButton *>("elimina_buono")->click();
            QCOMPARE(texts(),
                     QStringList {"Questa operazione non è consentita su un Buono per cui è "
                                  "stato eseguito il Pagamento."});
        } else if (how == "no") {
            MessageBox::setNextAnswer(QMessageBox::No);
            // Answering No to the question means the annulment dialog never opens, so the button
            // is clicked directly instead of through run().
            window()->findChild<QToolButton *>("elimina_buono")->click();
        } else {
            if (how == "engine")
                m_dm->DataBase.exec(
                    QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE DELETE ON ARCHIVIO_BUONI "
                                   "BEGIN SELECT RAISE(ABORT, 'disco pieno'); END"));
            MessageBox::setNextAnswer(QMessageBox::Yes);
            run("elimina_buono", [&](QWidget *dlg) {
                QTest::keyClicks(ModalDriver::find<QLineEdit>(dlg, "edtMotivazione"), "errore");
                ModalDriver::click(dlg, how == "annulla" ? "btnAnnulla" : "btnElimina");
            });
            if (how == "engine")
                QCOMPARE(texts().last(), QStringLiteral("disco pieno"));
        }
        // These counts are the seeded state: one history row, four vouchers including 2018's, one
        // item, three mandates, and commitments of 200.
        QCOMPARE(value("SELECT count(*) FROM Storico").toInt(), 1);
        QCOMPARE(value("SELECT count(*) FROM ARCHIVIO_BUONI").toInt(), 4);
        QCOMPARE(value("SELECT count(*) FROM buoni_items").toInt(), 1);
        QCOMPARE(value("SELECT count(*) FROM RIMBORSI").toInt(), 3);
        QCOMPARE(value("SELECT Impegni FROM Rendiconto WHERE ID_Esercizio = 2").toDouble(), 200.0);
        QCOMPARE(m_dm->ttBuoni.recordCount(), 3);
        QVERIFY(!m_dm->DataBase.inTransaction());
    }

    // The mandates are completed in place; each record is stored when the user leaves it.
    void reimbursementMandates()
    {
        start(Registration::Registered);
        QTabWidget *pages = window()->pages();
        // The mandates page is the fourth tab, checked to be visible on a registered statement
        // before it is opened.
        QVERIFY(pages->isTabVisible(3));
        pages->setCurrentIndex(3);
        auto *grid = window()->findChild<DataGrid *>("grdRimborsi");
        TableModel *model = grid->tableModel();
        const auto cell = [&](int row, const char *field) {
            return model->index(row, model->columnOfField(QString::fromLatin1(field)));
        };
        // The amount comes from the voucher and cannot be edited in the grid; the other fields
        // can.
        QVERIFY(!(model->flags(cell(0, "IMPORTO")) & Qt::ItemIsEditable));
        QVERIFY(model->setData(cell(0, "N_RIMBORSO"), 15));
        QVERIFY(model->setData(cell(0, "DATA"), QDate(2017, 3, 1)));
        QVERIFY(model->setData(cell(0, "INCASSATO"), int(Qt::Checked), Qt::CheckStateRole));
        // Moving the table's cursor off row 0 is what stores the three edits made to it.
        m_dm->ttRimborsi.moveTo(1); // leaving the record stores it
        QVERIFY(model->setData(cell(1, "OGGETTO"), QStringLiteral("Buono N.2 - saldo")));
        pages->setCurrentIndex(0); // so does leaving the page
        // The date is stored as ISO text, and the ticked check state is stored as 1.
        QCOMPARE(value("SELECT N_RIMBORSO || ' ' || DATA || ' ' || INCASSATO FROM RIMBORSI "
                       "WHERE OGGETTO = 'Buono N.1'")
                     .toString(),
                 QStringLiteral("15 2017-03-01 1"));
        // Row 1 was stored only when the page changed, with its untouched check box as 0.
        QCOMPARE(
            value("SELECT INCASSATO FROM RIMBORSI WHERE OGGETTO = 'Buono N.2 - saldo'").toString(),
            QStringLiteral("0"));
    }

    // Ctrl+N on a registered statement says in the status bar why no voucher can be issued.
    void newVoucherKeyOnARegisteredStatement()
    {
        start(Registration::Registered);
        // The New shortcut only reaches the main window once it is active, so activation is waited
        // for first.
        m_main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_main));
        QTest::keySequence(m_main, QKeySequence::New);
        // Polled, because the status message may appear only after further events are processed.
        QTRY_VERIFY(m_main->statusBar()->currentMessage().startsWith(QStringLiteral(
            "Il Rendiconto n. 1 è registrato: non si possono emettere altri buoni.")));
        // The reason is given only in the status bar; no message box is raised.
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void searchByNumber()
    {
        start(Registration::Registered);
        // Another node first, so that the search has to open the statement again.
        m_main->index()->setCurrentItem(m_main->index()->node(IndexTree::Suppliers));
        // Opening the suppliers node replaces the statement window, so the search must bring it
        // back.
        m_main->openSelectedNode();
        QVERIFY(!window());
        // 0 asks again; 7 is annulled, 30 is a voucher of another year.
        for (const char *missing : {"7", "30"}) {
            MessageBox::clearShown();
            std::shared_ptr<bool> again;
            // The first showing is searched with no number, which the program refuses and answers
            // by showing the dialog again; onShownAgain then fills in the number being tested.
            auto first = ModalDriver::onNextModal([&](QWidget *dlg) {
                again = onShownAgain(dlg, [missing](QWidget *dlg) {
                    ModalDriver::fill(dlg, "edtNumero", missing);
                    ModalDriver::click(dlg, "btnCerca");
                });
                ModalDriver::click(dlg, "btnCerca");
            });
            m_main->action("mnuTrovaNumero")->trigger();
            QVERIFY(*first);
            // `again` is set inside the first step, so it is still null if that step never ran.
            QVERIFY(again && *again);
            // An annulled number is told as annulled, with its amount.
            QCOMPARE(texts(),
                     QStringList({"Inserire il numero del Buono da cercare ",
                                  QString(missing) == "7"
                                      ? QStringLiteral("Il Buono n. 7 è stato annullato (importo "
                                                       "€ 10,00).\nSi trova tra i Buoni annullati "
                                                       "del menu Rendiconto.")
                                      : QStringLiteral("Il Buono cercato non esiste")}));
        }
        // Voucher 3 exists in the open year, so the dialog closes and the statement window opens
        // on it.
        auto done = ModalDriver::onNextModal([](QWidget *dlg) {
            ModalDriver::fill(dlg, "edtNumero", QStringLiteral("3"));
            ModalDriver::click(dlg, "btnCerca");
        });
        m_main->action("mnuTrovaNumero")->trigger();
        QVERIFY(*done);
        QVERIFY(window());
        QCOMPARE(m_main->index()->currentItem()->text(0), QStringLiteral("Rendiconto N. 1"));
        QCOMPARE(m_dm->ttBuoni.field("Totale1").asFloat(), 60.0);
        // The third row, counting from 0, holds voucher 3, whose total is 60,00.
        QCOMPARE(window()->voucherGrid()->currentRow(), 2);
        // A registered statement: the found voucher cannot be opened from here.
        QVERIFY(!window()->findChild<QToolButton *>("apri_buono")->isEnabled());
    }

    void searchByInvoice()
    {
        start();
        // The invoice alone is not enough, and stays in the dialog.
        std::shared_ptr<bool> second;
        // The number field is hidden in this search. An invoice without a supplier is refused and
        // the dialog is shown again, keeping the invoice typed.
        auto first = ModalDriver::onNextModal([&](QWidget *dlg) {
            QVERIFY(!ModalDriver::find<QLineEdit>(dlg, "edtNumero")->isVisible());
            second = onShownAgain(dlg, [](QWidget *dlg) {
                QCOMPARE(ModalDriver::find<QLineEdit>(dlg, "edtFattura")->text(),
                         QStringLiteral("F 12"));
                // Typed in lower case, the name still finds voucher 2, while "ROSSI" alone,
                // checked below, finds nothing.
                QTest::keyClicks(ModalDriver::find<QLineEdit>(dlg, "edtRagSoc"), "rossi srl");
                ModalDriver::click(dlg, "btnCerca");
            });
            ModalDriver::fill(dlg, "edtFattura", QStringLiteral("F 12"));
            ModalDriver::click(dlg, "btnCerca");
        });
        // Voucher 1 is made current first, so that landing on voucher 2 shows that the search
        // moved the cursor.
        m_dm->ttBuoni.first();
        m_main->action("mnuTrovaFattura")->trigger();
        QVERIFY(*first);
        QVERIFY(second && *second);
        QCOMPARE(texts(), QStringList {"Inserire il Fornitore "});
        QCOMPARE(m_dm->ttBuoni.field("N_Buono").asInteger(), 2);

        // A supplier named differently is not the same supplier.
        MessageBox::clearShown();
        auto wrong = ModalDriver::onNextModal([](QWidget *dlg) {
            ModalDriver::fill(dlg, "edtFattura", QStringLiteral("F 12"));
            ModalDriver::fill(dlg, "edtRagSoc", QStringLiteral("ROSSI"));
            ModalDriver::click(dlg, "btnCerca");
        });
        m_main->action("mnuTrovaFattura")->trigger();
        QVERIFY(*wrong);
        QCOMPARE(texts(), QStringList {"Il Buono cercato non esiste, controllare i dati"});
    }
};

// Builds the application object and runs every private slot, each with init() and cleanup() around
// it; data-driven slots run once per row.
QTEST_MAIN(TestLedger)
#include "tst_ledger.moc"
