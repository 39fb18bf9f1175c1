/*
 * Tests the voucher arithmetic of VoucherMath on its own with data rows, then the voucher editor
 * opened from the statement window. The editor tests cover storing, cancelling, failed saves,
 * attachments and electronic invoices held until "Salva", harmonised coding and commitments, the
 * office's rules, spills into a new statement, edits beyond the availability, suppliers added in
 * the editor, and paid vouchers. Each editor test logs in through start with a ledger callback,
 * queues the answers to message boxes in the order the boxes appear, and drives modal dialogs
 * through callbacks registered before the click that opens them. Outcomes are read back through
 * count queries. Failed commits are forced by a second SQLite connection holding a read
 * transaction on the voucher file.
 */
#include "cash/TFrmBuoni.h"
#include "cash/TfrmRendiconto.h"
#include "cash/VoucherMath.h"
#include "core/IniFile.h"
#include "core/Password.h"
#include "data/Attachments.h"
#include "data/Ledger.h"
#include "data/TDm.h"
#include "shell/IndexTree.h"
#include "shell/ProgramFixture.h"
#include "shell/TfrmMain.h"
#include "support/LedgerBuilder.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "support/VoucherSteps.h"
#include "widgets/Choosers.h"
#include "widgets/DataGrid.h"
#include "widgets/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <sqlite3.h>

using namespace LedgerBuilder;
using namespace VoucherMath;
using namespace VoucherSteps;

namespace {
// The first line of the warnings box; tests use it to recognise that box and to filter it out.
const QString kWarningsHead
    = QStringLiteral("Attenzione sono state rilevate le seguenti segnalazioni:\n");

// The budget of 2017 an office has imported: two chapters, commitments on both and one of the
// year before, the regulation's stationery with its ceiling, and the office's CIG exemption.
void budget(TDm &dm)
{
    // Stores two chapters with their coding, four commitments, an expense kind with a ceiling of
    // 200,00 and the office's CIG exemption text, which the editor proposes for a new voucher.
    Ledger ledger(dm);
    // Mission, programme, title and macroaggregate are the same for both chapters; only the
    // number, the description and the account code differ.
    const auto chapter = [&](const char *number, const char *description, const char *code) {
        Budget::Chapter c;
        c.chapter = QString::fromLatin1(number);
        c.description = QString::fromLatin1(description);
        c.mission = QStringLiteral("01");
        c.programme = QStringLiteral("03");
        c.title = QStringLiteral("1");
        c.macroAggregate = QStringLiteral("03");
        c.accountCode = QString::fromLatin1(code);
        ledger.storeChapter(c);
    };
    chapter("1120", "Cancelleria e stampati", "U.1.03.01.02.001");
    chapter("1310", "Manutenzione ordinaria degli uffici", "U.1.03.02.09.008");
    const auto commitment
        = [&](int year, qint64 number, const char *on, double amount, const char *description) {
              Budget::Commitment c;
              c.year = year;
              c.number = number;
              c.chapter = QString::fromLatin1(on);
              c.amount = amount;
              c.description = QString::fromLatin1(description);
              ledger.storeCommitment(c);
          };
    commitment(2017, 15, "1120", 1000.0, "Cancelleria degli uffici");
    commitment(2017, 16, "1310", 300.0, "Piccole riparazioni");
    // Commitment 17 holds only 50,00, so a 60,00 voucher on it exceeds it in
    // codingRulesAreToldBeforeStoring.
    commitment(2017, 17, "1120", 50.0, "Timbri");
    // Same chapter but the year before; harmonisedCodingIsPickedAndKept expects it to be left out
    // of the offered list.
    commitment(2016, 9, "1120", 800.0, "Cancelleria 2016");
    Budget::ExpenseKind stationery;
    stationery.description = QStringLiteral("Cancelleria");
    stationery.ceiling = 200.0;
    ledger.storeExpenseKind(stationery);
    Budget::Settings settings;
    settings.cigExemption = QStringLiteral("Spesa economale esclusa dalla tracciabilità");
    ledger.storeSettings(settings);
}

// Searches the combo's entries for `search` as the user types it, and picks the first one the
// list offers.
void pickFrom(QWidget *dlg, const char *name, const QString &search)
{
    // Types the prefix into the combo's completer and fails with the search text if nothing
    // matches. It then selects the first match and emits activated, as when the user clicks it in
    // the popup. A failed QVERIFY2 returns from this helper only.
    auto *combo = ModalDriver::find<QComboBox>(dlg, name);
    QCompleter *completer = combo->completer();
    completer->setCompletionPrefix(search);
    QVERIFY2(completer->completionCount() > 0, qPrintable(search));
    completer->setCurrentRow(0);
    emit completer->activated(completer->currentIndex());
}

QString text(QWidget *dlg, const char *name)
{
    return ModalDriver::find<QLineEdit>(dlg, name)->text();
}
} // namespace

class TestVouchers : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TempAppDir> m_dir;
    RecordingHost m_host;
    AppState m_state;
    std::unique_ptr<ProgramFixture> m_program;
    TfrmMain *m_main = nullptr;
    TDm *m_dm = nullptr;

    // Also requires that a statement window is embedded, because every voucher command is one of
    // that window's tool buttons.
    void start(const std::function<void(TDm &)> &ledger)
    {
        QVERIFY(startLoggedIn(m_program, m_state, m_dir->path(), m_host, ledger));
        m_main = m_program->main.get();
        m_dm = m_program->dm.get();
        QVERIFY(window());
        MessageBox::clearShown();
    }
    TfrmRendiconto *window() const
    {
        return qobject_cast<TfrmRendiconto *>(m_main->embeddedWindow());
    }
    // Runs a voucher command with the editor driven by `step`; the editor must have been shown.
    void run(const char *command, const ModalDriver::Step &step)
    {
        auto done = ModalDriver::onNextModal(step);
        window()->findChild<QToolButton *>(QString::fromLatin1(command))->click();
        QVERIFY(*done);
    }
    // Returns the first column of the first row as an integer. It is also used for single values,
    // such as a Totale1 of 50 or a Registrato of "1", which reads as 1.
    qint64 count(const char *sql)
    {
        Query q(m_dm->DataBase);
        q.setSql({QString::fromLatin1(sql)});
        q.open();
        return q.field(0).asInteger();
    }
    // The texts of the boxes recorded so far, in the order they were shown.
    QStringList texts() const
    {
        QStringList all;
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

    // The first code is the VAT status and the second the document, paired by row name (for
    // example invoice "I"/"F", receipt "I"/"C", exempt "E"). Invoice: 3 × 10,00 = 30,00 taxable,
    // plus 22 % = 6,60, giving 36,60. Receipt: 12,20 already includes VAT, so 12,20 / 1,22 = 10,00
    // taxable and 2,20 VAT. Exempt and out of scope: nothing taxable and no VAT, with 2 × 5,00 and
    // 4 × 2,50 = 10,00 as the total. A quantity of -1 makes a discount with every amount negative.
    void itemAmounts_data()
    {
        QTest::addColumn<QString>("datiIva");
        QTest::addColumn<QString>("soggetto");
        QTest::addColumn<qint64>("qty");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("vat");
        QTest::addColumn<double>("tot");
        QTest::addColumn<double>("iva");
        QTest::addColumn<double>("ivato");
        QTest::newRow("invoice") << "I"
                                 << "F" << qint64(3) << 10.0 << 22.0 << 30.0 << 6.6 << 36.6;
        QTest::newRow("receipt") << "I"
                                 << "C" << qint64(1) << 12.2 << 22.0 << 10.0 << 2.2 << 12.2;
        QTest::newRow("exempt") << "E"
                                << "" << qint64(2) << 5.0 << 0.0 << 0.0 << 0.0 << 10.0;
        QTest::newRow("out of scope") << "F"
                                      << "" << qint64(4) << 2.5 << 0.0 << 0.0 << 0.0 << 10.0;
        QTest::newRow("discount line")
            << "I"
            << "F" << qint64(-1) << 10.0 << 10.0 << -10.0 << -1.0 << -11.0;
        QTest::newRow("taxable at 0 %") << "I"
                                        << "C" << qint64(2) << 7.0 << 0.0 << 14.0 << 0.0 << 14.0;
    }
    void itemAmounts()
    {
        QFETCH(QString, datiIva);
        QFETCH(QString, soggetto);
        QFETCH(qint64, qty);
        QFETCH(double, price);
        QFETCH(double, vat);
        const ItemAmounts a = VoucherMath::itemAmounts(datiIva, soggetto, qty, price, vat);
        QTEST(a.impTot, "tot");
        QTEST(a.impIva, "iva");
        QTEST(a.impIvato, "ivato");
    }

    // A receipt's price includes VAT, as the receipt row above shows (12,20 at 22 % is 10,00
    // taxable), so -100 % would make 1 + vat/100 zero. On an invoice VAT is added instead, so -100
    // % is accepted there.
    void receiptAtMinusHundredPercentIsRefused()
    {
        QVERIFY(!vatPercentUsable("I", "C", -100.0));
        QVERIFY(vatPercentUsable("I", "F", -100.0));
        QVERIFY(vatPercentUsable("I", "C", 0.0));
    }

    // Halves round away from zero, even 100.005, whose double lies just below the half, and
    // -0.005, which goes to -0.01. 0.1 + 0.2 comes out as 0.3.
    void roundToCents_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("rounded");
        QTest::newRow("below half") << 100.004 << 100.0;
        QTest::newRow("half, double just below") << 100.005 << 100.01;
        QTest::newRow("1,005") << 1.005 << 1.01;
        QTest::newRow("negative half") << -0.005 << -0.01;
        QTest::newRow("sum of tenths") << (0.1 + 0.2) << 0.3;
        QTest::newRow("whole") << 250.0 << 250.0;
    }
    void roundToCents()
    {
        QFETCH(double, amount);
        QTEST(VoucherMath::roundToCents(amount), "rounded");
    }

    // A voucher exceeds the limit only when it is strictly above it, and a limit of 0 lets nothing
    // through but 0. increaseFits takes the new total, the old total and what is left: 100.004
    // against 100 left fits once rounded to cents; raising 50 to 80 needs 30 with only 20 left;
    // lowering fits unless what is left is already negative.
    void limitAndAvailability()
    {
        QVERIFY(!exceedsLimit(500.0, 500.0));
        QVERIFY(exceedsLimit(500.0, 500.01));
        QVERIFY(exceedsLimit(0.0, 0.01));
        QVERIFY(!exceedsLimit(0.0, 0.0));

        QVERIFY(increaseFits(100.004, 0.0, 100.0));
        QVERIFY(!increaseFits(100.01, 0.0, 100.0));
        QVERIFY(!increaseFits(80.0, 50.0, 20.0)); // raised by 30 with 20 left
        QVERIFY(increaseFits(30.0, 50.0, 0.0)); // lowered
        QVERIFY(!increaseFits(30.0, 50.0, -25.0)); // lowered, but the statement is overdrawn
    }

    // An empty voucher gets all twelve warnings in the order the fields are read. A full one gets
    // none, and a chapter of blanks counts as missing.
    void warningsInReadingOrder()
    {
        QCOMPARE(
            voucherWarnings({}),
            QStringList({"Campo Data Lì mancante;", "Campo Data Rendiconto mancante;",
                         "Campo Protocollo Servizio mancante;", "Campo Data Servizio mancante;",
                         "Campo Fornitore mancante;", "Campo Titolo mancante;",
                         "Campo Funzione mancante;", "Campo Servizio mancante;",
                         "Campo Intervento mancante;", "Campo Capitolo mancante;",
                         "Campo N. Impegno mancante;", "Inserire almeno un prodotto;"}));
        VoucherFields full {true, true, "12", true, true, "1", "2", "3", "4", "5", true, 1};
        QVERIFY(voucherWarnings(full).isEmpty());
        full.capitolo = QStringLiteral("   ");
        QCOMPARE(voucherWarnings(full), QStringList({"Campo Capitolo mancante;"}));
    }

    void newVoucherWithItemsIsStored()
    {
        start([](TDm &dm) {
            addYear(dm, 2017, 1000.0, 500.0);
            addStatement(dm);
        });
        // The voucher step leaves the chapter empty, so saving first asks about the warnings.
        MessageBox::setNextAnswer(QMessageBox::Yes); // save despite the warnings
        // Totals: taxable 30,00 + 10,00 = 40,00 (the exempt item adds none); VAT 6,60 + 2,20 =
        // 8,80; gross 36,60 + 12,20 + 10,00 = 58,80. What is available drops from 1.000,00 to
        // 941,20.
        run("nuovo_buono",
            voucher({item("CARTA A4", "10,00", "3", "rbImponibile", "rbFattura", "22"),
                     item("TIMBRO", "12,20", "1", "rbImponibile", "rbScontrino", "22"),
                     item("BOLLI", "5,00", "2", "rbEsente")}));
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().caption, QStringLiteral("Dettaglio buono"));
        QVERIFY(MessageBox::shown().first().text.startsWith(kWarningsHead));
        QVERIFY(MessageBox::shown().first().text.endsWith(
            QStringLiteral("Campo Capitolo mancante;\n\nSi vuole comunque salvare?")));
        // The items are there, so the warning about missing products is not among them.
        QVERIFY(!MessageBox::shown().first().text.contains(QStringLiteral("prodotto")));

        // The save committed, so no transaction is left open.
        QVERIFY(!m_dm->DataBase.inTransaction());
        QCOMPARE(count("SELECT COUNT(*) FROM ARCHIVIO_BUONI"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM buoni_items"), 3);
        Table &v = m_dm->ttBuoni;
        QCOMPARE(v.field("N_Buono").asInteger(), 1);
        QCOMPARE(v.field("Prot_B").asString(), QStringLiteral("P/12"));
        QCOMPARE(v.field("N_Impegno").asInteger(), 7);
        QCOMPARE(v.field("Totale").asFloat(), 40.0);
        QCOMPARE(v.field("Iva_tot").asFloat(), 8.8);
        QCOMPARE(v.field("Totale1").asFloat(), 58.8);
        QCOMPARE(window()->findChild<QLabel *>("pnlDisponibile")->text(),
                 QStringLiteral("Disponibile: 941,20"));
    }

    void cancelledNewVoucherLeavesNoTrace()
    {
        start([](TDm &dm) {
            addYear(dm, 2017, 1000.0, 500.0);
            addStatement(dm);
            addVoucher(dm, 10.0);
        });
        // Read while the editor is still open, to show that the voucher being written is not in
        // the list behind it.
        int listedWhileEditing = -1;
        run("nuovo_buono", [&](QWidget *dlg) {
            auto done = ModalDriver::onNextModal(item("CARTA", "1,00", "1", "rbFuoriCampo"));
            ModalDriver::click(dlg, "btnAggiungi");
            QVERIFY(*done);
            listedWhileEditing = window()->voucherGrid()->tableModel()->rowCount();
            ModalDriver::click(dlg, "btnannulla");
        });
        // The list behind the editor never showed the voucher being written.
        QCOMPARE(listedWhileEditing, 1);
        QCOMPARE(window()->voucherGrid()->tableModel()->rowCount(), 1);
        QVERIFY(!m_dm->DataBase.inTransaction());
        QCOMPARE(count("SELECT COUNT(*) FROM ARCHIVIO_BUONI"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM buoni_items"), 0);
        QCOMPARE(m_dm->ttBuoni.recordCount(), 1);
        // The cancelled voucher used up no number: the next one is still 2.
        QCOMPARE(m_dm->NextVoucherNumber(m_dm->ttEsercizi.field("ID_ESERCIZIO").asInteger()), 2);
    }

    // The documents attached in a new voucher's editor are the voucher's once it is saved; when
    // it is cancelled or its saving fails they go, and the next new voucher, which gets the
    // ID_BUONO the lost one would have had, shows none of them.
    void newVoucherDocuments_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("saved") << "salvato";
        QTest::newRow("cancelled") << "annullato";
        QTest::newRow("saving failed") << "non salvato";
    }
    void newVoucherDocuments()
    {
        QFETCH(QString, ending);
        start([](TDm &dm) {
            addYear(dm, 2017, 1000.0, 500.0);
            addStatement(dm);
        });
        // A small PDF in the application directory, returned by the file chooser for every
        // request.
        const QString scan = m_dir->filePath(QStringLiteral("ricevuta.pdf"));
        QFile file(scan);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 ricevuta");
        file.close();
        Choosers::setFileScript([&](const Choosers::FileRequest &) { return scan; });
        // Lists the documents filed under the data directory, the year 2017 and the voucher's ID.
        const auto documentsOf = [&](qint64 id) {
            return Attachments::list({m_dm->dataDirectory(), 2017, id});
        };
        // Another reader of the voucher file keeps the commit from taking its lock.
        sqlite3 *reader = nullptr;
        // BEGIN on its own takes no lock; the SELECT inside the open transaction holds the file's
        // read lock until COMMIT, and the program's save fails while it does.
        if (ending == "non salvato") {
            QCOMPARE(sqlite3_open(m_dir->filePath("DATI/ARCHIVIO_BUONI.DAT").toUtf8().constData(),
                                  &reader),
                     SQLITE_OK);
            QCOMPARE(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM ARCHIVIO_BUONI;", nullptr,
                                  nullptr, nullptr),
                     SQLITE_OK);
        }
        // The ID_BUONO the first voucher of the ledger takes.
        const qint64 id = 1;
        MessageBox::setNextAnswer(QMessageBox::Yes); // save despite the warnings
        run("nuovo_buono", [&](QWidget *dlg) {
            // In the documents dialog, "Aggiungi" takes the scripted file, so one document is
            // listed before the dialog closes.
            auto done = ModalDriver::onNextModal([](QWidget *documents) {
                ModalDriver::click(documents, "btnAggiungi");
                QCOMPARE(
                    ModalDriver::find<QTreeWidget>(documents, "lstAllegati")->topLevelItemCount(),
                    1);
                ModalDriver::click(documents, "btnChiudi");
            });
            ModalDriver::click(dlg, "btnAllegati");
            QVERIFY(*done);
            // Nothing under the voucher's ID while it is not stored.
            QVERIFY(documentsOf(id).isEmpty());
            if (ending == "annullato")
                ModalDriver::click(dlg, "btnannulla");
            else
                voucher({item("CARTA", "1,00", "1", "rbFuoriCampo")})(dlg);
        });
        Choosers::setFileScript({});
        // The lock is released only after the editor has closed, so the counts below can read the
        // file.
        if (reader) {
            sqlite3_exec(reader, "COMMIT;", nullptr, nullptr, nullptr);
            sqlite3_close(reader);
        }
        const bool stored = ending == "salvato";
        QCOMPARE(count("SELECT COUNT(*) FROM ARCHIVIO_BUONI"), stored ? 1 : 0);
        const QList<Attachments::Item> kept = documentsOf(id);
        QCOMPARE(kept.size(), stored ? 1 : 0);
        if (stored)
            QCOMPARE(kept.first().name, QStringLiteral("ricevuta.pdf"));
        // For every ending the in-attesa holding folder is left absent or empty: nothing held back
        // is left behind.
        QVERIFY(!QFileInfo::exists(m_dm->dataDirectory() + "/Allegati/in-attesa")
                || QDir(m_dm->dataDirectory() + "/Allegati/in-attesa")
                       .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        if (stored)
            return;

        // A second voucher reuses ID 1, since the lost one used nothing up, and shows none of the
        // earlier documents.
        MessageBox::setNextAnswer(QMessageBox::Yes);
        run("nuovo_buono", voucher({item("PENNE", "2,00", "1", "rbFuoriCampo")}));
        QCOMPARE(m_dm->ttBuoni.field("ID_BUONO").asInteger(), id);
        QVERIFY(documentsOf(id).isEmpty());
    }

    // The supplier's electronic invoice read in a new voucher's editor: the supplier's missing
    // data and the invoice wait for "Salva", and then go with the voucher; "Annulla" leaves the
    // supplier and the documents as they were.
    void electronicInvoiceInTheEditor_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::newRow("saved") << true;
        QTest::newRow("cancelled") << false;
    }
    void electronicInvoiceInTheEditor()
    {
        QFETCH(bool, saved);
        start([](TDm &dm) {
            addYear(dm, 2017, 1000.0, 500.0);
            addStatement(dm);
            addSupplier(dm, QStringLiteral("CARTOLERIA ROSSI SRL"));
        });
        // Reads the PIva of the ledger's only supplier.
        const auto vatNumber = [this] {
            Query q(m_dm->DataBase);
            q.setSql({QStringLiteral("SELECT PIva FROM Ditte")});
            q.open();
            return q.field(0).asString();
        };
        Choosers::setFileScript([](const Choosers::FileRequest &) {
            return QStringLiteral(ORDAVO_FIXTURES_DIR "/einvoice/ordinaria.xml");
        });
        MessageBox::setNextAnswer(QMessageBox::Yes); // fill in the supplier's VAT number
        MessageBox::setNextAnswer(QMessageBox::Yes); // the invoice is older than the voucher
        MessageBox::setNextAnswer(QMessageBox::Yes); // save despite the warnings
        const qint64 id = 1; // the first voucher of the ledger
        run("nuovo_buono", [&](QWidget *dlg) {
            // A voucher date after the invoice's date raises the question about the invoice being
            // older than the voucher.
            ModalDriver::fill(dlg, "edtData_B", QStringLiteral("15/03/2017"));
            ModalDriver::fill(dlg, "lkDitte", QStringLiteral("CARTOLERIA ROSSI SRL"));
            auto done = ModalDriver::onNextModal(item("CARTA", "89,50", "1", "rbFuoriCampo"));
            ModalDriver::click(dlg, "btnAggiungi");
            QVERIFY(*done);
            // Reading the invoice fills the invoice number and the split-payment label while the
            // editor is open.
            ModalDriver::click(dlg, "btnFatturaElettronica");
            QCOMPARE(qobject_cast<TFrmBuoni *>(dlg)->voucher().text("N_fattura"),
                     QStringLiteral("FPA 12/17"));
            QCOMPARE(ModalDriver::find<QLabel>(dlg, "lblScissione")->text(),
                     QStringLiteral("Scissione dei pagamenti: IVA trattenuta € 9,50"));
            // The supplier's VAT number is not stored yet; it waits for "Salva".
            QCOMPARE(vatNumber(), QString());
            if (saved)
                voucher({})(dlg);
            else
                ModalDriver::click(dlg, "btnannulla");
        });
        Choosers::setFileScript({});
        // Cancelling skips the warnings question, which only comes with "Salva", so two boxes
        // appear instead of three.
        QCOMPARE(MessageBox::shown().size(), saved ? 3 : 2);
        QVERIFY(MessageBox::shown().at(1).text.contains(QStringLiteral("prima della data")));
        QCOMPARE(vatNumber(), saved ? QStringLiteral("01234567890") : QString());
        // The public body's invoice is under split payment: the voucher keeps its VAT.
        QCOMPARE(count("SELECT COUNT(*) FROM BUONI_AGGIUNTIVI WHERE SCISSIONE = 'S' AND "
                       "IVA_TRATTENUTA = 9.5"),
                 saved ? 1 : 0);
        const QList<Attachments::Item> kept = Attachments::list({m_dm->dataDirectory(), 2017, id});
        QCOMPARE(kept.size(), saved ? 1 : 0);
        if (saved)
            QCOMPARE(kept.first().name, QStringLiteral("ordinaria.xml"));
        QVERIFY(!QFileInfo::exists(m_dm->dataDirectory() + "/Allegati/in-attesa")
                || QDir(m_dm->dataDirectory() + "/Allegati/in-attesa")
                       .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    void refusalsKeepTheEditorOpen()
    {
        start([](TDm &dm) {
            addYear(dm, 2017, 1000.0, 500.0);
            addStatement(dm);
        });
        // Each refusal leaves the editor open; the last step cancels it.
        run("nuovo_buono", [](QWidget *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Nuovo buono d'ordine - Rendiconto n. 1"));
            ModalDriver::click(dlg, "btnsalva");
            ModalDriver::fill(dlg, "edtProt_B", QStringLiteral("P/1"));
            ModalDriver::click(dlg, "btnsalva");
            ModalDriver::fill(dlg, "edtN_Impegno", QStringLiteral("3"));
            auto done = ModalDriver::onNextModal(item("PC", "500,01", "1", "rbFuoriCampo"));
            ModalDriver::click(dlg, "btnAggiungi");
            QVERIFY(*done);
            MessageBox::setNextAnswer(QMessageBox::Yes);
            ModalDriver::click(dlg, "btnsalva");
            QVERIFY(dlg->isVisible());
            ModalDriver::click(dlg, "btnannulla");
        });
        const QStringList shown = texts();
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown.at(0), QStringLiteral("Campo Protocollo obbligatorio"));
        QCOMPARE(shown.at(1), QStringLiteral("Campo \"N. Impegno\" obbligatorio"));
        QVERIFY(shown.at(2).startsWith(kWarningsHead));
        QCOMPARE(shown.at(3),
                 QStringLiteral("Attenzione non è possibile emettere un buono con "
                                "tale importo.\nSi supera il limite massimo per "
                                "singola spesa.\n\nImporto del buono: € 500,01\n"
                                "Limite per singola spesa: € 500,00"));
        // No refusal stored anything.
        QCOMPARE(count("SELECT COUNT(*) FROM ARCHIVIO_BUONI"), 0);
    }

    // The chapter is found by its number or a word of its description, the commitments are the
    // open year's on that chapter; the coding follows the chapter and fills the old fields. The
    // voucher opened again shows what it was stored with, and what is left of its commitment
    // without its own amount.
    void harmonisedCodingIsPickedAndKept()
    {
        start([](TDm &dm) {
            addYear(dm, 2017, 1000.0, 500.0);
            addStatement(dm);
            budget(dm);
        });
        MessageBox::setNextAnswer(QMessageBox::Yes); // save despite the old fields' warnings
        run("nuovo_buono", [](QWidget *dlg) {
            ModalDriver::fill(dlg, "edtProt_B", QStringLiteral("P/1"));
            // Adds the item to the editor without saving.
            VoucherSteps::addItems(dlg, {item("RISME", "60,00", "1", "rbFuoriCampo")});
            // The office's exemption is proposed.
            QVERIFY(ModalDriver::find<QCheckBox>(dlg, "chkEsenteCig")->isChecked());
            QCOMPARE(text(dlg, "edtEsenzioneCig"),
                     QStringLiteral("Spesa economale esclusa dalla tracciabilità"));
            auto *chapters = ModalDriver::find<QComboBox>(dlg, "cbCapitolo");
            // The completer matches the chapter number or a word of the description, without
            // regard to case. Each of these three finds only chapter 1310.
            for (const char *search : {"1310", "manutenz", "UFFICI"}) {
                chapters->completer()->setCompletionPrefix(QString::fromLatin1(search));
                QCOMPARE(chapters->completer()->completionCount(), 1);
            }
            // Picking the chapter fills the coding fields and the old chapter field from it.
            pickFrom(dlg, "cbCapitolo", QStringLiteral("stampati"));
            QCOMPARE(chapters->currentText(), QStringLiteral("1120 - Cancelleria e stampati"));
            QCOMPARE(QStringList({text(dlg, "edtMissione"), text(dlg, "edtProgramma"),
                                  text(dlg, "edtTitoloArm"), text(dlg, "edtMacroaggregato"),
                                  text(dlg, "edtPianoConti"), text(dlg, "edtCapitolo")}),
                     QStringList({"01", "03", "1", "03", "U.1.03.01.02.001", "1120"}));
            // Only 2017 commitments on chapter 1120 are offered: 16 is on another chapter and 9 is
            // of 2016.
            auto *commitments = ModalDriver::find<QComboBox>(dlg, "cbImpegno");
            QStringList offered;
            for (int i = 0; i < commitments->count(); ++i)
                offered << commitments->itemText(i);
            QCOMPARE(offered,
                     QStringList(
                         {"15 - Cancelleria degli uffici (cap. 1120)", "17 - Timbri (cap. 1120)"}));
            pickFrom(dlg, "cbImpegno", QStringLiteral("uffici"));
            QCOMPARE(text(dlg, "edtN_Impegno"), QStringLiteral("15"));
            // Nothing is taken from commitment 15 yet, so all of its 1.000,00 is left.
            QCOMPARE(ModalDriver::find<QLabel>(dlg, "lblResiduo")->text(),
                     QStringLiteral("Residuo impegno: € 1.000,00"));
            ModalDriver::fill(dlg, "cbTipoSpesa", QStringLiteral("Cancelleria (max € 200,00)"));
            ModalDriver::click(dlg, "btnsalva");
        });
        // The one box is the warnings question answered Yes.
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM ARCHIVIO_BUONI WHERE Capitolo = '1120' AND "
                       "N_Impegno = 15"),
                 1);
        const Budget::VoucherExtras stored = Budget::extrasOf(*m_dm, 1);
        QCOMPARE(stored.accountCode, QStringLiteral("U.1.03.01.02.001"));
        QCOMPARE(stored.commitmentYear, 2017);
        QCOMPARE(stored.commitmentNumber, 15);
        QCOMPARE(stored.cigExemption,
                 QStringLiteral("Spesa economale esclusa dalla tracciabilità"));
        QVERIFY(stored.expenseKindId > 0);
        // The voucher is coded, so it is not marked as having coding to complete.
        QVERIFY(!stored.codingToComplete);

        // A second voucher takes 100,00 of the commitment; the first, opened again, sees what
        // that one left.
        MessageBox::setNextAnswer(QMessageBox::Yes);
        run("nuovo_buono", [](QWidget *dlg) {
            ModalDriver::fill(dlg, "edtProt_B", QStringLiteral("P/2"));
            VoucherSteps::addItems(dlg, {item("TONER", "100,00", "1", "rbFuoriCampo")});
            // The commitment is picked without a chapter and brings its chapter's coding with it.
            // The first voucher's 60,00 leaves 940,00.
            pickFrom(dlg, "cbImpegno", QStringLiteral("15"));
            // The commitment picked first brings its chapter.
            QCOMPARE(text(dlg, "edtPianoConti"), QStringLiteral("U.1.03.01.02.001"));
            QCOMPARE(ModalDriver::find<QLabel>(dlg, "lblResiduo")->text(),
                     QStringLiteral("Residuo impegno: € 940,00"));
            ModalDriver::click(dlg, "btnsalva");
        });
        QCOMPARE(count("SELECT COUNT(*) FROM BUONI_AGGIUNTIVI"), 2);
        // Makes voucher 1 current, so apri_buono opens it.
        QVERIFY(m_dm->ttBuoni.locate("N_Buono", 1));
        run("apri_buono", [](QWidget *dlg) {
            QCOMPARE(ModalDriver::find<QComboBox>(dlg, "cbCapitolo")->currentText(),
                     QStringLiteral("1120 - Cancelleria e stampati"));
            QCOMPARE(ModalDriver::find<QComboBox>(dlg, "cbImpegno")->currentText(),
                     QStringLiteral("15 - Cancelleria degli uffici (cap. 1120)"));
            // 1.000,00 less the second voucher's 100,00 is 900,00; the voucher's own 60,00 is not
            // subtracted.
            QCOMPARE(ModalDriver::find<QLabel>(dlg, "lblResiduo")->text(),
                     QStringLiteral("Residuo impegno: € 900,00"));
            QCOMPARE(ModalDriver::find<QComboBox>(dlg, "cbTipoSpesa")->currentText(),
                     QStringLiteral("Cancelleria (max € 200,00)"));
            ModalDriver::click(dlg, "btnannulla");
        });
    }

    // The office's rules on the coding are told before the editor closes, which stays open on
    // a refusal, and asks about a commitment exceeded.
    void codingRulesAreToldBeforeStoring()
    {
        start([](TDm &dm) {
            addYear(dm, 2017, 1000.0, 500.0);
            addStatement(dm);
            budget(dm);
        });
        // Each "Salva" first asks about the old fields left empty, answered Yes, then tells the
        // coding's refusal or asks its question.
        const auto save = [](QWidget *dlg, QMessageBox::StandardButton second) {
            MessageBox::setNextAnswer(QMessageBox::Yes);
            MessageBox::setNextAnswer(second);
            ModalDriver::click(dlg, "btnsalva");
        };
        run("nuovo_buono", [&](QWidget *dlg) {
            ModalDriver::fill(dlg, "edtProt_B", QStringLiteral("P/1"));
            ModalDriver::fill(dlg, "edtN_Impegno", QStringLiteral("3"));
            VoucherSteps::addItems(dlg, {item("TIMBRO", "60,00", "1", "rbFuoriCampo")});
            // No coding and no mark, so the save is refused and Ok only dismisses the box.
            save(dlg, QMessageBox::Ok); // no coding, no mark
            QVERIFY(dlg->isVisible());
            // Commitment 17 holds 50,00 for a 60,00 voucher.
            pickFrom(dlg, "cbImpegno", QStringLiteral("Timbri"));
            // Without the exemption the voucher needs a CIG.
            ModalDriver::find<QCheckBox>(dlg, "chkEsenteCig")->setChecked(false);
            ModalDriver::fill(dlg, "edtCig", QStringLiteral("z1a2"));
            // The field turns what is typed into upper case.
            QCOMPARE(text(dlg, "edtCig"), QStringLiteral("Z1A2"));
            save(dlg, QMessageBox::Ok); // a CIG of four characters
            QVERIFY(dlg->isVisible());
            ModalDriver::fill(dlg, "edtCig", QStringLiteral("z1a2b3c4d5"));
            // Answering No to the exceeded commitment keeps the editor open and stores nothing.
            save(dlg, QMessageBox::No); // 60,00 on a commitment of 50,00: not saved
            QVERIFY(dlg->isVisible());
            save(dlg, QMessageBox::Yes);
            // If the save still failed, the editor is cancelled first so the modal does not block,
            // and then the boxes are printed in the failure.
            if (dlg->isVisible()) {
                ModalDriver::click(dlg, "btnannulla");
                QFAIL(qPrintable(texts().join(QLatin1Char('\n'))));
            }
        });
        QStringList shown = texts();
        // Drops the warnings boxes, one per save, leaving the coding refusal, the CIG refusal and
        // the two questions about 60,00 against 50,00.
        shown.removeIf([](const QString &text) { return text.startsWith(kWarningsHead); });
        QCOMPARE(shown.size(), 4);
        QVERIFY2(shown.at(0).contains(QStringLiteral("codifica")), qPrintable(shown.at(0)));
        QVERIFY2(shown.at(1).contains(QStringLiteral("CIG")), qPrintable(shown.at(1)));
        for (const int question : {2, 3}) {
            QVERIFY2(shown.at(question).contains(QStringLiteral("50,00"))
                         && shown.at(question).contains(QStringLiteral("60,00"))
                         && shown.at(question).endsWith(QStringLiteral("salvare?")),
                     qPrintable(shown.at(question)));
        }
        const Budget::VoucherExtras stored = Budget::extrasOf(*m_dm, 1);
        // Stored in upper case, with no exemption text since the exemption was unchecked, on
        // commitment 17.
        QCOMPARE(stored.cig, QStringLiteral("Z1A2B3C4D5"));
        QCOMPARE(stored.cigExemption, QString());
        QCOMPARE(stored.commitmentNumber, 17);

        // Marked "codifica da completare", a voucher without coding is saved.
        MessageBox::clearShown();
        MessageBox::setNextAnswer(QMessageBox::Yes);
        run("nuovo_buono", voucher({item("BUSTE", "5,00", "1", "rbFuoriCampo")}));
        QCOMPARE(count("SELECT COUNT(*) FROM BUONI_AGGIUNTIVI WHERE DA_COMPLETARE = 'S' AND "
                       "CAPITOLO IS NULL"),
                 1);
    }

    void itemDialogChecks()
    {
        start([](TDm &dm) {
            addYear(dm, 2017, 1000.0, 500.0);
            addStatement(dm);
        });
        run("nuovo_buono", [](QWidget *dlg) {
            // A save with empty fields lists all three missing fields in one box; then a taxable
            // item without a document is refused; then -100 % on a receipt is refused.
            auto done = ModalDriver::onNextModal([](QWidget *item) {
                ModalDriver::click(item, "btnSalva");
                ModalDriver::fill(item, "edtProdotto", QStringLiteral("CARTA"));
                ModalDriver::fill(item, "edtImp_Un", QStringLiteral("2,00"));
                ModalDriver::fill(item, "edtQuantita", QStringLiteral("1"));
                ModalDriver::find<QRadioButton>(item, "rbImponibile")->click();
                ModalDriver::click(item, "btnSalva"); // no "Soggetto a:"
                // The choice missing has the focus.
                QCOMPARE(item->focusWidget(), ModalDriver::find<QRadioButton>(item, "rbFattura"));
                ModalDriver::find<QRadioButton>(item, "rbScontrino")->click();
                ModalDriver::fill(item, "edtIVA", QStringLiteral("-100"));
                ModalDriver::click(item, "btnSalva");
                // Exempt clears the document and the percentage and locks them.
                ModalDriver::find<QRadioButton>(item, "rbEsente")->click();
                QVERIFY(!ModalDriver::find<QRadioButton>(item, "rbScontrino")->isChecked());
                QVERIFY(!ModalDriver::find<QWidget>(item, "rgSoggetto")->isEnabled());
                ModalDriver::click(item, "btnSalva");
            });
            ModalDriver::click(dlg, "btnAggiungi");
            QVERIFY(*done);
            ModalDriver::click(dlg, "btnannulla");
        });
        const QStringList shown = texts();
        // Cancelling the editor raised no box of its own.
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.at(0),
                 kWarningsHead
                     + QStringLiteral("Campo Prodotto obbligatorio;\nCampo "
                                      "Prezzo Unitario obbligatorio;\n"
                                      "Campo Quantità obbligatorio;\n"));
        // The missing-fields box is shown as an error.
        QCOMPARE(MessageBox::shown().at(0).icon, QMessageBox::Critical);
        QCOMPARE(shown.at(1),
                 QStringLiteral("Completare l'Inserimento dei dati: indicare se la "
                                "spesa è soggetta a Fattura o Scontrino."));
        QCOMPARE(shown.at(2), QStringLiteral("Percentuale IVA non valida."));
    }

    void overflowingVoucherOpensANewStatement()
    {
        start([](TDm &dm) {
            // 100,00 is available and 60,00 is already spent, so an 80,00 voucher overflows the
            // 40,00 left.
            addYear(dm, 2017, 100.0, 500.0);
            addStatement(dm);
            addVoucher(dm, 60.0);
        });
        MessageBox::setNextAnswer(QMessageBox::Yes); // warnings
        // Yes registers statement 1 and moves the voucher into a new statement 2.
        MessageBox::setNextAnswer(QMessageBox::Yes); // new statement
        run("nuovo_buono", voucher({item("SEDIA", "80,00", "1", "rbFuoriCampo")}));
        QCOMPARE(MessageBox::shown().size(), 2);
        // The second box carries the application's caption rather than the editor's.
        QCOMPARE(MessageBox::shown().at(1).caption, MessageBox::applicationCaption());

        QVERIFY(!m_dm->DataBase.inTransaction());
        QCOMPARE(count("SELECT COUNT(*) FROM Rendiconto"), 2);
        QCOMPARE(count("SELECT Registrato FROM Rendiconto WHERE N_Rendiconto = 1"), 1);
        // Statement 1 is registered with its 60,00 of commitments and gets one reimbursement row.
        QCOMPARE(count("SELECT Impegni FROM Rendiconto WHERE N_Rendiconto = 1"), 60);
        QCOMPARE(count("SELECT COUNT(*) FROM RIMBORSI"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM ARCHIVIO_BUONI b JOIN Rendiconto r "
                       "ON b.id_rendiconto = r.ID_RENDICONTO WHERE r.N_Rendiconto = 2"),
                 1);
        QCOMPARE(m_dm->ttRendiconto.field("N_Rendiconto").asInteger(), 2);
        QCOMPARE(m_dm->ttBuoni.recordCount(), 1);
        QCOMPARE(m_dm->ttBuoni.field("Totale1").asFloat(), 80.0);
        QCOMPARE(window()->findChild<QLabel *>("lblNumero")->text(),
                 QStringLiteral("RENDICONTO N: 2"));
        // The new statement gets the full 100,00 again: 100,00 - 80,00 = 20,00.
        QCOMPARE(window()->findChild<QLabel *>("pnlDisponibile")->text(),
                 QStringLiteral("Disponibile: 20,00"));
        // The index shows the new statement's node, opened and current.
        QTreeWidgetItem *node = m_main->index()->FindRend(2);
        QVERIFY(node);
        QCOMPARE(m_main->openNode(), node);
        QCOMPARE(m_main->index()->currentItem(), node);
    }

    void failedCommitUndoesTheWholeOverflow()
    {
        start([](TDm &dm) {
            addYear(dm, 2017, 100.0, 500.0);
            addStatement(dm);
            addVoucher(dm, 60.0);
        });
        // Another reader of the voucher file keeps the commit from taking its lock.
        sqlite3 *reader = nullptr;
        QCOMPARE(
            sqlite3_open(m_dir->filePath("DATI/ARCHIVIO_BUONI.DAT").toUtf8().constData(), &reader),
            SQLITE_OK);
        QCOMPARE(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM ARCHIVIO_BUONI;", nullptr,
                              nullptr, nullptr),
                 SQLITE_OK);
        MessageBox::setNextAnswer(QMessageBox::Yes);
        MessageBox::setNextAnswer(QMessageBox::Yes);
        // Same overflow as above, but the commit fails on the reader's lock.
        run("nuovo_buono", voucher({item("SEDIA", "80,00", "1", "rbFuoriCampo")}));
        sqlite3_exec(reader, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(reader);

        // The two questions, then the reason the voucher was not stored.
        QCOMPARE(MessageBox::shown().size(), 3);
        // The third box, shown as an error, gives the reason the voucher was not stored.
        QCOMPARE(MessageBox::shown().at(2).icon, QMessageBox::Critical);
        QVERIFY(!m_dm->DataBase.inTransaction());
        // Everything is rolled back: one statement, still unregistered, no reimbursement, no new
        // voucher or items, no node 2, and the window still on statement 1.
        QCOMPARE(count("SELECT COUNT(*) FROM Rendiconto"), 1);
        QCOMPARE(count("SELECT Registrato FROM Rendiconto"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM RIMBORSI"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM ARCHIVIO_BUONI"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM buoni_items"), 0);
        QVERIFY(!m_main->index()->FindRend(2));
        QCOMPARE(m_dm->ttBuoni.recordCount(), 1);
        QCOMPARE(window()->findChild<QLabel *>("lblNumero")->text(),
                 QStringLiteral("RENDICONTO N: 1"));
    }

    void overflowAnsweredNoStays()
    {
        start([](TDm &dm) {
            addYear(dm, 2017, 100.0, 500.0);
            addStatement(dm);
        });
        MessageBox::setNextAnswer(QMessageBox::Yes);
        // No to the new statement keeps the editor open on the 150,00 voucher.
        MessageBox::setNextAnswer(QMessageBox::No);
        run("nuovo_buono", [](QWidget *dlg) {
            voucher({item("SEDIA", "150,00", "1", "rbFuoriCampo")})(dlg);
            QVERIFY(dlg->isVisible());
            ModalDriver::click(dlg, "btnannulla");
        });
        QCOMPARE(count("SELECT COUNT(*) FROM Rendiconto"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM ARCHIVIO_BUONI"), 0);
    }

    void changedVoucherBeyondTheAvailability()
    {
        start([](TDm &dm) {
            addYear(dm, 2017, 70.0, 500.0);
            addStatement(dm);
            addVoucher(dm, 50.0);
        });
        MessageBox::setNextAnswer(QMessageBox::Yes);
        run("apri_buono", [](QWidget *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Buono d'ordine n. 1 - Rendiconto n. 1"));
            // Shows 70,00: the 20,00 left plus the voucher's own 50,00.
            QCOMPARE(ModalDriver::find<QLineEdit>(dlg, "edtDisponibilita")->text(),
                     QStringLiteral("70,00"));
            // Raising 50,00 to 80,00 needs 30,00 with only 20,00 left, so the change is refused
            // and the editor stays open.
            voucher({item("SEDIA", "80,00", "1", "rbFuoriCampo")})(dlg);
            QVERIFY(dlg->isVisible());
            ModalDriver::click(dlg, "btnannulla");
        });
        QCOMPARE(texts().last(),
                 QStringLiteral("Non è possibile modificare il buono!\nIl Totale "
                                "della somma impegnata supera la disponibilità."));
        QVERIFY(!m_dm->DataBase.inTransaction());
        // The stored voucher keeps its 50,00 and no items.
        QCOMPARE(count("SELECT Totale1 FROM ARCHIVIO_BUONI"), 50);
        QCOMPARE(count("SELECT COUNT(*) FROM buoni_items"), 0);
    }

    void supplierAddedOnTheSpotIsChosen()
    {
        start([](TDm &dm) {
            addYear(dm, 2017, 1000.0, 500.0);
            addSupplier(dm, "BIANCHI SPA");
            addStatement(dm);
            // The voucher opens with BIANCHI SPA as its supplier.
            addVoucher(dm, 0.0, 1);
        });
        run("apri_buono", [](QWidget *dlg) {
            auto *list = ModalDriver::find<QComboBox>(dlg, "lkDitte");
            QCOMPARE(list->currentText(), QStringLiteral("BIANCHI SPA"));
            // The new supplier's dialog: Yes answers the question about its missing fields, and
            // the saved supplier becomes the voucher's choice.
            auto done = ModalDriver::onNextModal([](QWidget *ditta) {
                MessageBox::setNextAnswer(QMessageBox::Yes); // the supplier's missing fields
                ModalDriver::fill(ditta, "dbRagSoc", QStringLiteral("ROSSI SRL"));
                ModalDriver::click(ditta, "btnSalva");
            });
            ModalDriver::click(dlg, "btnNuovaDitta");
            QVERIFY(*done);
            QCOMPARE(list->currentText(), QStringLiteral("ROSSI SRL"));
            MessageBox::setNextAnswer(QMessageBox::Yes); // the voucher's warnings
            voucher({})(dlg);
        });
        // The comparison gives 1 when the stored voucher points at the new supplier.
        QCOMPARE(count("SELECT d.RagSoc = 'ROSSI SRL' FROM ARCHIVIO_BUONI b "
                       "JOIN Ditte d ON d.Id_Ditta = b.Id_Ditte"),
                 1);
    }

    // The supplier is saved by the user on its own: cancelling the voucher must not take it.
    void supplierAddedOnTheSpotOutlivesTheCancelledVoucher()
    {
        start([](TDm &dm) {
            addYear(dm, 2017, 1000.0, 500.0);
            addStatement(dm);
        });
        run("nuovo_buono", [](QWidget *dlg) {
            auto done = ModalDriver::onNextModal([](QWidget *ditta) {
                MessageBox::setNextAnswer(QMessageBox::Yes); // the supplier's missing fields
                ModalDriver::fill(ditta, "dbRagSoc", QStringLiteral("ROSSI SRL"));
                ModalDriver::click(ditta, "btnSalva");
            });
            ModalDriver::click(dlg, "btnNuovaDitta");
            QVERIFY(*done);
            ModalDriver::click(dlg, "btnannulla");
        });
        QVERIFY(!m_dm->DataBase.inTransaction());
        QCOMPARE(count("SELECT COUNT(*) FROM ARCHIVIO_BUONI"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM Ditte WHERE RagSoc = 'ROSSI SRL'"), 1);
        // The supplier's table also finds the saved supplier.
        QVERIFY(m_dm->ttDitte.locate(QStringLiteral("RagSoc"), QStringLiteral("ROSSI SRL")));
    }

    void removedItemLeavesTheTotals()
    {
        start([](TDm &dm) {
            addYear(dm, 2017, 1000.0, 500.0);
            addStatement(dm);
        });
        run("nuovo_buono", [this](QWidget *dlg) {
            addItems(dlg,
                     {item("CARTA", "10,00", "3", "rbImponibile", "rbFattura", "22"),
                      item("BOLLI", "5,00", "2", "rbEsente")});
            // Makes CARTA the current row, so "Elimina" acts on it.
            QVERIFY(ModalDriver::find<DataGrid>(dlg, "grdItems")
                        ->dataSet()
                        ->locate("Prodotto", "CARTA"));
            // No keeps the item: the gross total stays 36,60 + 10,00 = 46,60.
            MessageBox::setNextAnswer(QMessageBox::No);
            ModalDriver::click(dlg, "btnElimina");
            QCOMPARE(ModalDriver::find<QLineEdit>(dlg, "edtTotale1")->text(),
                     QStringLiteral("46,60"));
            // Yes removes CARTA. The taxable total falls to 0,00, since exempt items add none, and
            // the gross total to the exempt 10,00.
            MessageBox::setNextAnswer(QMessageBox::Yes);
            ModalDriver::click(dlg, "btnElimina");
            QCOMPARE(ModalDriver::find<QLineEdit>(dlg, "edtTotale")->text(),
                     QStringLiteral("0,00"));
            QCOMPARE(ModalDriver::find<QLineEdit>(dlg, "edtTotale1")->text(),
                     QStringLiteral("10,00"));
            ModalDriver::click(dlg, "btnannulla");
        });
        // The removal went with the cancelled voucher: nothing of it is stored.
        QCOMPARE(count("SELECT COUNT(*) FROM buoni_items"), 0);
    }

    void paidVoucherCannotBeOpened()
    {
        start([](TDm &dm) {
            addYear(dm, 2017, 1000.0, 500.0);
            addStatement(dm);
            addVoucher(dm, 50.0);
            dm.ttBuoni.edit();
            // flag "E" is what makes this voucher paid here, as the refusal below confirms.
            dm.ttBuoni.field("flag").setAsString("E");
            dm.ttBuoni.post();
        });
        // Clicked directly, not through run, because no editor opens, only the refusal.
        window()->findChild<QToolButton *>("apri_buono")->click();
        QCOMPARE(texts(), QStringList({"Questa operazione non è consentita su un Buono Pagato."}));
        QVERIFY(!m_dm->DataBase.inTransaction());
    }
};

QTEST_MAIN(TestVouchers)
#include "tst_vouchers.moc"
