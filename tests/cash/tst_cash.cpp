/*
 * Tests the cash part over real data tables in a fresh folder for each test. Covered: the pure
 * cash arithmetic, the data module's situation of the current statement, the statement window's
 * figures, commands, keys and documents, the electronic invoice in the payment window,
 * registration with its discharge dialog and reimbursements, reopening, and the register window.
 * The discharge and invoice dialogs are built on the data module's tables and are always dropped
 * before it. Message boxes are scripted: answers are queued with setNextAnswer, and the messages
 * shown are read back. Some checks open the SQLite files with a connection of their own to see
 * what reached the disk.
 */
#include "cash/TdlgAllegati.h"
#include "cash/TdlgDiscarico.h"
#include "cash/TdlgFattura.h"
#include "cash/TfrmPagamento.h"
#include "cash/TfrmRegistro.h"
#include "cash/TfrmRendiconto.h"
#include "cash/Vouchers.h"
#include "data/Attachments.h"
#include "data/CashSituation.h"
#include "data/Codes.h"
#include "data/Ledger.h"
#include "data/TDm.h"
#include "support/LedgerBuilder.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "widgets/Choosers.h"
#include "widgets/DataGrid.h"
#include "widgets/HelpRequest.h"
#include "widgets/MessageBox.h"
#include "widgets/MoneyEdit.h"
#include "widgets/UrlOpener.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <sqlite3.h>

using namespace LedgerBuilder;
using VoucherRows = QVector<VoucherAmounts>;
using Amounts = QList<double>;
// Lets QTest data columns carry a vector of voucher amounts.
Q_DECLARE_METATYPE(VoucherRows)

namespace {
// Defaults: nothing paid, flag "F" and an empty second flag; the four values fill VoucherAmounts
// in its declared order.
VoucherAmounts voucher(double total, double paid = 0.0, const char *flag = "F",
                       const char *flag2 = "")
{
    return {total, paid, QString::fromLatin1(flag), QString::fromLatin1(flag2)};
}

// Sets the payment fields of the current voucher as the payment window stores them.
void setPaid(TDm &dm, double amount, const char *flag2 = "")
{
    // The voucher table is put in edit and posted around the three fields, as one change to the
    // current voucher. Flag "E" together with Imp_Pag is what the arithmetic below counts as paid.
    dm.ttBuoni.edit();
    dm.ttBuoni.field("flag").setAsString("E");
    dm.ttBuoni.field("Imp_Pag").setAsFloat(amount);
    dm.ttBuoni.field("flag2").setAsString(QString::fromLatin1(flag2));
    dm.ttBuoni.post();
}

QString text(QWidget *window, const char *name)
{
    return window->findChild<QLabel *>(QString::fromLatin1(name))->text();
}

// The first column of the first row, read through a connection of its own: what is on the disk.
QString sqlText(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *statement = nullptr;
    QString value;
    // Opened read-only, and the first column of the first row is read only if the open, prepare
    // and step all succeed. Otherwise the result stays an empty string, which the callers compare
    // against for "nothing stored".
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        value
            = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    // Finalize and close are called on every path, including failure, where the handles can still
    // be null.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

bool sqlExec(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    // Opened read-write, because the test writes a trigger into the file; true only when both the
    // open and the statement succeed.
    const bool ok = sqlite3_open(file.toUtf8().constData(), &db) == SQLITE_OK
        && sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}
} // namespace

// The cash situation of a statement, its registration with the discharge act, its reopening,
// and the statement and register windows over real tables.
class TestCash : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TempAppDir> m_dir;
    RecordingHost m_host;
    std::unique_ptr<TDm> m_dm;
    std::unique_ptr<TdlgDiscarico> m_discarico;
    std::unique_ptr<TdlgFattura> m_fattura;

    // The two dialogs are built on the new data module's tables, so they are rebuilt each time it
    // is reopened.
    void openDataModule()
    {
        m_dm = std::make_unique<TDm>(m_dir->path(), m_host);
        m_discarico = std::make_unique<TdlgDiscarico>(m_dm->ttRendiconto);
        m_fattura = std::make_unique<TdlgFattura>(m_dm->ttBuoni);
    }
    // Advance 500,00; statement 1 with 100,00, 50,00 (paid) and 25,00.
    void threeVouchers()
    {
        // Running figures of this ledger: available 400, 350, 325; cash 500, 450, 450; total
        // reported 175. Only the 50 counts as paid.
        addYear(*m_dm, 2017, 500.0);
        addStatement(*m_dm);
        addVoucher(*m_dm, 100.0);
        addVoucher(*m_dm, 50.0);
        setPaid(*m_dm, 50.0);
        addVoucher(*m_dm, 25.0);
    }
    std::unique_ptr<TfrmRendiconto> statementWindow(StatementHooks hooks = {})
    {
        auto window
            = std::make_unique<TfrmRendiconto>(*m_dm, *m_discarico, *m_fattura, std::move(hooks));
        window->show();
        return window;
    }
    QString statement(const char *field) { return m_dm->ttRendiconto.field(field).asString(); }
    // Each reimbursement as "subject|amount|collected", in table order; asFloat through
    // QString::number turns 100.0 into "100".
    QStringList reimbursements()
    {
        QStringList out;
        Table &r = m_dm->ttRimborsi;
        for (r.first(); !r.eof(); r.next())
            out << QStringLiteral("%1|%2|%3")
                       .arg(r.field("OGGETTO").asString(),
                            QString::number(r.field("IMPORTO").asFloat()),
                            r.field("INCASSATO").asString());
        return out;
    }
    // "Registra": Yes to the warning, then the discharge dialog filled with `number` and `date`.
    bool registerWith(TfrmRendiconto &window, const QString &number, const QString &date)
    {
        // Yes is queued for the warning before the call. The discharge dialog is handled by
        // onNextModal, and its flag says whether it was actually shown.
        MessageBox::setNextAnswer(QMessageBox::Yes);
        auto done = ModalDriver::onNextModal([=](QWidget *dlg) {
            ModalDriver::fill(dlg, "edtDeterminazione", number);
            ModalDriver::fill(dlg, "edtData", date);
            ModalDriver::click(dlg, "OKBtn");
        });
        const bool registered = window.Registra1Click();
        return *done && registered;
    }

private slots:
    void initTestCase() { pinTestEnvironment(); }
    void init()
    {
        MessageBox::startScripting();
        m_dir = std::make_unique<TempAppDir>();
        // A new recording host, so the messages of one test never show in the next.
        m_host = RecordingHost();
        openDataModule();
    }
    void cleanup()
    {
        // The dialogs go first, then the data module, then its folder.
        m_discarico.reset();
        m_fattura.reset();
        m_dm.reset();
        m_dir.reset();
        MessageBox::stopScripting();
    }

    void arithmetic_data()
    {
        QTest::addColumn<double>("advance");
        QTest::addColumn<VoucherRows>("vouchers");
        // Per row: Disponibilita, Cassa, Residuo, Rendicontate.
        QTest::addColumn<QList<Amounts>>("rows");
        // Disponibile, Impegnato, PagatoTot, Giacenza, PagatoDopoApprovazione.
        QTest::addColumn<Amounts>("totals");

        // With no vouchers, everything available stays at the advance of 500.
        QTest::newRow("no vouchers")
            << 500.0 << VoucherRows {} << QList<Amounts> {} << Amounts {500, 0, 0, 500, 0};
        // Worked case: available is 500 minus each running total (400, 350, 325), and cash is 500
        // minus each counted payment (500, 450, 450). Residue is total minus counted payment (100,
        // 0, 25), and reported is the running total (100, 150, 175).
        QTest::newRow("second of three paid")
            << 500.0 << VoucherRows {voucher(100), voucher(50, 50, "E"), voucher(25)}
            << QList<Amounts> {{400, 500, 100, 100}, {350, 450, 0, 150}, {325, 450, 25, 175}}
            << Amounts {325, 175, 50, 450, 0};
        // Flag "F" with 80 recorded as paid: the payment is not counted, so cash stays 500 and the
        // whole 80 is residue.
        QTest::newRow("waiting for the invoice, an old amount paid")
            << 500.0 << VoucherRows {voucher(80, 80, "F")} << QList<Amounts> {{420, 500, 80, 80}}
            << Amounts {420, 80, 0, 500, 0};
        // Lower-case "e" is not "E", so this row comes out exactly like the "F" one.
        QTest::newRow("codes are case-sensitive")
            << 500.0 << VoucherRows {voucher(80, 80, "e")} << QList<Amounts> {{420, 500, 80, 80}}
            << Amounts {420, 80, 0, 500, 0};
        // "D" on the second flag keeps the 40 out of cash (500) and out of the paid total, and
        // puts it in the paid-after-approval total. Lower-case "d" counts as an ordinary payment:
        // cash 490, paid total 10.
        QTest::newRow("paid after registration")
            << 500.0 << VoucherRows {voucher(40, 40, "E", "D"), voucher(10, 10, "E", "d")}
            << QList<Amounts> {{460, 500, 40, 40}, {450, 490, 0, 50}}
            << Amounts {450, 50, 10, 490, 40};
        // The commitments pass the advance: available goes to 20 and then −30, with no floor at
        // zero. Cash is 100 − 30 = 70 on both rows.
        QTest::newRow("advance below the commitments")
            << 100.0 << VoucherRows {voucher(80, 30, "E"), voucher(50)}
            << QList<Amounts> {{20, 70, 50, 80}, {-30, 70, 50, 130}}
            << Amounts {-30, 130, 30, 70, 0};
    }
    void arithmetic()
    {
        QFETCH(double, advance);
        QFETCH(VoucherRows, vouchers);
        QFETCH(QList<Amounts>, rows);
        QFETCH(Amounts, totals);
        // computeCashSituation is fed the amounts directly, without any table, so these rows test
        // only the arithmetic.
        const CashSituation s = computeCashSituation(advance, vouchers);
        QCOMPARE(s.rows.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            const CashRow &r = s.rows.at(i);
            QCOMPARE((Amounts {r.disponibilita, r.cassa, r.residuo, r.rendicontate}), rows.at(i));
            // Each row also repeats its voucher's total, its residue under a second name, and the
            // payment countedPayment says is counted.
            QCOMPARE(r.totImpegni, vouchers.at(i).totale1);
            QCOMPARE(r.diffPagImp, r.residuo);
            QCOMPARE(r.impPag, countedPayment(vouchers.at(i)));
        }
        const CashTotals &t = s.totals;
        QCOMPARE((Amounts {t.Disponibile, t.Impegnato, t.PagatoTot, t.Giacenza,
                           t.PagatoDopoApprovazione}),
                 totals);
    }

    void computesTheCurrentStatementOnly()
    {
        threeVouchers();
        m_dm->ttBuoni.first();
        // The selection is moved off the first voucher, to check that computing does not move it.
        m_dm->ttBuoni.next(); // the user's selection
        addStatement(*m_dm); // another statement's voucher never counts
        addVoucher(*m_dm, 999.0);
        m_dm->ttRendiconto.first();
        // Back on statement 1, with the second voucher selected again before computing.
        m_dm->ttBuoni.moveTo(1);

        m_dm->ComputeCashSituation();
        // Three rows: the 999 voucher belongs to statement 2 and is left out.
        QCOMPARE(m_dm->mtSitEco.recordCount(), 3);
        m_dm->mtSitEco.last();
        // The last row carries the running figures of threeVouchers: 325 available, 450 in cash.
        QCOMPARE(m_dm->mtSitEco.field("Disponibilita").asFloat(), 325.0);
        QCOMPARE(m_dm->mtSitEco.field("Cassa").asFloat(), 450.0);
        QCOMPARE(m_dm->cashTotals.Giacenza, 450.0);
        // The selected voucher is the same after the computation as before it.
        QCOMPARE(m_dm->ttBuoni.recNo(), 1);

        // Computed again, the table holds this statement's rows only.
        m_dm->ComputeCashSituation();
        // A second computation replaces the rows instead of adding three more.
        QCOMPARE(m_dm->mtSitEco.recordCount(), 3);
    }

    void statementWindowShowsTheFigures()
    {
        threeVouchers();
        addSupplier(*m_dm, "ROSSI S.R.L.");
        m_dm->ttBuoni.first();
        m_dm->ttBuoni.edit();
        // The first voucher is linked to supplier 1, whose name the lookup column shows below.
        m_dm->ttBuoni.field("Id_Ditte").setAsInteger(1);
        m_dm->ttBuoni.post();
        auto window = statementWindow();
        QCOMPARE(text(window.get(), "lblNumero"), QStringLiteral("RENDICONTO N: 1"));
        QCOMPARE(text(window.get(), "pnlDisponibile"), QStringLiteral("Disponibile: 325,00"));
        QCOMPARE(text(window.get(), "pnlGiacenza"), QStringLiteral("Giacenza cassa: 450,00"));
        QCOMPARE(text(window.get(), "pnlEsercizio"),
                 QStringLiteral("Esercizio Finanziario del: 2017"));
        QCOMPARE(window->findChild<MoneyEdit *>("edtDisponibilita")->text(),
                 QStringLiteral("325,00"));
        QCOMPARE(window->pages()->currentIndex(), 0);
        QCOMPARE(window->pages()->tabText(1), QStringLiteral("Registro di cassa"));
        QVERIFY(!window->pages()->isTabVisible(3)); // "Rimborsi" of an open statement

        TableModel *vouchers = window->voucherGrid()->tableModel();
        // The lookup column shows the supplier's name, not its id, and paid amounts are formatted
        // with a comma and two decimals.
        QCOMPARE(vouchers->displayText(0, vouchers->columnOfField("lkDitte")),
                 QStringLiteral("ROSSI S.R.L."));
        QCOMPARE(vouchers->displayText(1, vouchers->columnOfField("Imp_Pag")),
                 QStringLiteral("50,00"));

        TableModel *cash = window->cashGrid()->tableModel();
        // The cash grid's second header breaks onto two lines.
        QCOMPARE(cash->headerData(1, Qt::Horizontal).toString(),
                 QStringLiteral("Ulteriore disp.\nsul Budget"));
        QStringList lastRow;
        for (int c = 0; c < cash->columnCount(); ++c)
            lastRow << cash->displayText(2, c);
        // The third voucher's row, every figure formatted with two decimals: 325,00 available and
        // 450,00 in cash, as in threeVouchers.
        QCOMPARE(lastRow,
                 (QStringList {"25,00", "325,00", "0,00", "25,00", "25,00", "450,00", "175,00"}));

        // A payment made after registration shows only on the cash page's status bar.
        m_dm->ttBuoni.last();
        // A payment after registration ("D") on the last voucher is shown on its own, at the
        // bottom of the cash page.
        setPaid(*m_dm, 25.0, "D");
        window->RecalcAll();
        window->pages()->setCurrentIndex(1);
        QCOMPARE(text(window.get(), "pnlPagatoDopo"),
                 QStringLiteral("Pagamenti regolarizzati dopo l'approvazione: 25,00"));
        window->pages()->setCurrentIndex(2);
        QStringList totals;
        for (const char *name :
             {"vPagamenti", "vDaPagare", "vImpegni", "vDifferenze", "vGiacenti", "vRendicontate"})
            totals << text(window.get(), name);
        // The 25 paid after registration is left out of the payments: 50 paid, and 175 − 50 = 125
        // still to pay.
        QCOMPARE(totals, (QStringList {"50,00", "125,00", "175,00", "125,00", "450,00", "175,00"}));
    }

    // 0.3 minus 0.1 and 0.2 in doubles comes to a tiny negative number, not to zero. It must still
    // show as 0,00.
    void figuresOfAStatementWithoutVouchers()
    {
        // Sums that cancel out in binary must not show as "-0,00".
        addYear(*m_dm, 2017, 0.3);
        addStatement(*m_dm);
        auto window = statementWindow();
        window->pages()->setCurrentIndex(2);
        QCOMPARE(text(window.get(), "vGiacenti"), QStringLiteral("0,30"));
        QCOMPARE(text(window.get(), "vImpegni"), QStringLiteral("0,00"));
        addVoucher(*m_dm, 0.1);
        addVoucher(*m_dm, 0.2);
        window->RecalcAll();
        QCOMPARE(text(window.get(), "pnlDisponibile"), QStringLiteral("Disponibile: 0,00"));
    }

    void commandsFollowTheStatementAndTheirHandlers()
    {
        threeVouchers();
        int opened = 0;
        StatementHooks hooks;
        // Only openVoucher is hooked, so the new-voucher command has no editor to reach and stays
        // disabled.
        hooks.openVoucher = [&](TfrmRendiconto &) { ++opened; };
        auto window = statementWindow(hooks);
        auto *nuovo = window->findChild<QToolButton *>("nuovo_buono");
        auto *apri = window->findChild<QToolButton *>("apri_buono");
        QVERIFY(!nuovo->isEnabled()); // no voucher editor yet
        // The enabling rule allows a new voucher even though the button is disabled; the property
        // carries the rule's verdict on its own.
        QVERIFY(nuovo->property("ruleEnabled").toBool());
        QVERIFY(apri->isEnabled());
        // Activating a row opens the voucher through the same hook as the open command.
        emit window->voucherGrid()->rowActivated(0);
        QCOMPARE(opened, 1);
        QVERIFY(!window->findChild<QToolButton *>("stampa")->isEnabled());

        // Once registered, opening and the rule for new vouchers are off, and the reimbursements
        // page shows. Activating a row no longer reaches the hook: the count stays at 1.
        QVERIFY(registerWith(*window, "12/2017", "20/03/2017"));
        QVERIFY(!apri->isEnabled());
        QVERIFY(!nuovo->property("ruleEnabled").toBool());
        QVERIFY(window->pages()->isTabVisible(3));
        emit window->voucherGrid()->rowActivated(0);
        QCOMPARE(opened, 1);
    }

    // Every command of the statement window has its key, and its hint says which.
    void commandKeys_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("reached");
        // Each row pairs a command button with its key and with the word its hook records when
        // reached.
        QTest::newRow("new voucher") << "nuovo_buono" << QKeySequence(QKeySequence::New) << "nuovo";
        QTest::newRow("open voucher") << "apri_buono" << QKeySequence(QKeySequence::Open) << "apri";
        QTest::newRow("annul") << "elimina_buono" << QKeySequence(Qt::CTRL | Qt::Key_Delete)
                               << "elimina";
        QTest::newRow("payment") << "pagamento" << QKeySequence(Qt::CTRL | Qt::Key_G)
                                 << "pagamento";
        QTest::newRow("manual") << "btnhelp" << QKeySequence(Qt::Key_F1) << "guida";
    }
    void commandKeys()
    {
        QFETCH(QString, button);
        QFETCH(QKeySequence, keys);
        QFETCH(QString, reached);
        threeVouchers();
        QStringList calls;
        StatementHooks hooks;
        hooks.newVoucher = [&](TfrmRendiconto &) { calls << "nuovo"; };
        hooks.openVoucher = [&](TfrmRendiconto &) { calls << "apri"; };
        hooks.annulVoucher = [&](TfrmRendiconto &) { calls << "elimina"; };
        hooks.paymentState = [&](TfrmRendiconto &) { calls << "pagamento"; };
        HelpRequest::setHandler(
            [&](QWidget *, int topic) { calls << (topic == 11 ? "guida" : "?"); });
        auto window = statementWindow(hooks);
        // Narrow enough for the bar to put its last buttons (Guida) into its overflow menu: their
        // keys still reach them.
        window->resize(1200, 700);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto *tool = window->findChild<QToolButton *>(button);
        // The tooltip's hint must end with the key in the platform's own notation, in parentheses.
        QVERIFY(tool->toolTip().endsWith(
            QStringLiteral("(%1)").arg(keys.toString(QKeySequence::NativeText))));
        QTest::keySequence(window.get(), keys);
        // QTRY_COMPARE retries until the key has been handled; exactly one hook must be reached.
        QTRY_COMPARE(calls, QStringList {reached});
        // The help handler is global, so it is reset before the next row runs.
        HelpRequest::setHandler({});
    }

    // A voucher takes and gives up documents until it is paid; paid, it takes more (the
    // receipt comes with the payment) but gives up none; in a registered statement it does
    // neither. The commands are tried through their handlers too, past the buttons' state.
    void attachedDocumentsFollowTheVoucher_data()
    {
        QTest::addColumn<bool>("paid");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("allowed");
        QTest::addColumn<QStringList>("kept");
        const QString freely = QStringLiteral("Buono non pagato: si possono aggiungere e "
                                              "rimuovere documenti; dopo il pagamento solo "
                                              "aggiungerne.");
        const QString addOnly
            = QStringLiteral("Buono pagato: si possono aggiungere documenti, non rimuoverli.");
        const QString readOnly = QStringLiteral("Rendiconto registrato: i documenti si possono "
                                                "consultare, non aggiungere né rimuovere.");
        QTest::newRow("not paid") << false << false << freely << QStringList {"scontrino.pdf"};
        QTest::newRow("paid") << true << false << addOnly
                              << QStringList {"ricevuta.pdf", "scontrino.pdf"};
        QTest::newRow("paid, statement registered")
            << true << true << readOnly << QStringList {"ricevuta.pdf"};
        QTest::newRow("not paid, statement registered")
            << false << true << readOnly << QStringList {"ricevuta.pdf"};
    }
    void attachedDocumentsFollowTheVoucher()
    {
        QFETCH(bool, paid);
        QFETCH(bool, registered);
        QFETCH(QString, allowed);
        QFETCH(QStringList, kept);
        threeVouchers();
        // Registration is marked straight on the table, without going through the discharge
        // dialog.
        if (registered) {
            m_dm->ttRendiconto.edit();
            m_dm->ttRendiconto.field("Registrato").setAsString("1");
            m_dm->ttRendiconto.post();
        }
        // Each file starts with a PDF header, so it is taken as a document when added or opened.
        const auto scan = [&](const char *name) {
            const QString path = m_dir->filePath(QString::fromLatin1(name));
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write("%PDF-1.4 documento");
            return path;
        };
        const QString receipt = scan("ricevuta.pdf");
        const QString ticket = scan("scontrino.pdf");
        Choosers::setFileScript([&](const Choosers::FileRequest &) { return ticket; });
        QStringList opened;
        // Opening a document is recorded instead of being handed to the desktop.
        setUrlOpener([&](const QUrl &url) {
            opened << url.toLocalFile();
            return true;
        });
        auto window = statementWindow();
        Table &vouchers = m_dm->ttBuoni;
        // Moves to the first voucher whose paid state matches the row. In threeVouchers that is
        // the first voucher when unpaid, the second when paid.
        for (vouchers.first(); Codes::voucherPaid(vouchers) != paid; vouchers.next())
            QVERIFY(!vouchers.eof());
        const Attachments::Voucher documents = Ledger(*m_dm).documentsOfCurrentVoucher();
        QString error;
        // The receipt is added directly, past the dialog, so the list already holds "ricevuta.pdf"
        // when the dialog opens.
        QCOMPARE(Attachments::add(documents, receipt, &error), QStringLiteral("ricevuta.pdf"));

        // Adding is allowed only in an open statement, and removing only for an unpaid voucher in
        // an open statement.
        const bool adds = !registered;
        const bool removes = !paid && !registered;
        auto done = ModalDriver::onNextModal([&](QWidget *widget) {
            auto *dlg = qobject_cast<TdlgAllegati *>(widget);
            QVERIFY(dlg);
            QCOMPARE(dlg->lblConsentito->text(), allowed);
            QVERIFY(dlg->lblConsentito->isVisible());
            QCOMPARE(dlg->btnAggiungi->isEnabled(), adds);
            QCOMPARE(dlg->btnRimuovi->isEnabled(), removes);
            QVERIFY(dlg->btnApri->isEnabled());
            // Each command is called directly, even with its button disabled. Open opens the
            // receipt, add takes the ticket, and remove drops the first item. Unpaid and open, the
            // receipt goes and the ticket stays; paid and open, both stay; registered, only the
            // receipt stays.
            dlg->btnApriClick();
            dlg->btnAggiungiClick();
            dlg->lstAllegati->setCurrentItem(dlg->lstAllegati->topLevelItem(0));
            MessageBox::setNextAnswer(QMessageBox::Yes);
            dlg->btnRimuoviClick();
            QCOMPARE(dlg->lstAllegati->topLevelItemCount(), kept.size());
            ModalDriver::click(dlg, "btnChiudi");
        });
        window->findChild<QToolButton *>("btnallegati")->click();
        QVERIFY(*done);
        QStringList names;
        for (const Attachments::Item &item : Attachments::list(documents))
            names << item.name;
        QCOMPARE(names, kept);
        // Only the receipt, inside the voucher's own folder, was handed to the opener.
        QCOMPARE(opened,
                 QStringList {QDir(Attachments::folderOf(documents)).filePath("ricevuta.pdf")});
        Choosers::setFileScript({});
        setUrlOpener({});
    }

    // What an older version kept under its own name, or a link put among the documents, is
    // listed but never handed to the desktop.
    void openRefusesWhatIsNotADocument()
    {
        threeVouchers();
        const Attachments::Voucher voucher = Ledger(*m_dm).documentsOfCurrentVoucher();
        const QDir folder(Attachments::folderOf(voucher));
        QVERIFY(QDir().mkpath(folder.path()));
        const QByteArray pdf = "%PDF-1.4 eseguibile";
        QFile program(folder.filePath("virus.exe"));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write(pdf);
        program.close();
        QFile outside(m_dir->filePath("fuori.pdf"));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write(pdf);
        outside.close();
        // A symbolic link inside the voucher's folder, pointing at a PDF outside it.
        QVERIFY(QFile::link(outside.fileName(), folder.filePath("collegamento.pdf")));
        const QByteArray hash = QCryptographicHash::hash(pdf, QCryptographicHash::Sha256).toHex();
        QFile list(folder.filePath("SHA256SUMS"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        // The checksum list matches both files, so neither refusal below comes from a failed
        // integrity check.
        list.write(hash + "  virus.exe\n" + hash + "  collegamento.pdf\n");
        list.close();
        QStringList opened;
        setUrlOpener([&](const QUrl &url) {
            opened << url.toLocalFile();
            return true;
        });
        auto window = statementWindow();
        auto done = ModalDriver::onNextModal([](QWidget *dlg) {
            auto *documents = ModalDriver::find<QTreeWidget>(dlg, "lstAllegati");
            // Both entries are listed: the program file passes its check, and the link is marked
            // as not followed.
            QCOMPARE(documents->topLevelItemCount(), 2);
            QCOMPARE(documents->topLevelItem(0)->text(2), QStringLiteral("Integro"));
            QCOMPARE(documents->topLevelItem(1)->text(2),
                     QStringLiteral("Collegamento simbolico, non seguito"));
            // Apri is clicked on each of the two entries in turn.
            for (int row = 0; row < 2; ++row) {
                documents->setCurrentItem(documents->topLevelItem(row));
                ModalDriver::click(dlg, "btnApri");
            }
            ModalDriver::click(dlg, "btnChiudi");
        });
        window->findChild<QToolButton *>("btnallegati")->click();
        QVERIFY(*done);
        setUrlOpener({});
        // Neither file reached the opener. One message was shown for each: the first refuses the
        // file's type, the second refuses the link by its path.
        QVERIFY(opened.isEmpty());
        QCOMPARE(MessageBox::shown().size(), 2);
        QCOMPARE(MessageBox::shown().at(0).text,
                 QStringLiteral("Il documento virus.exe non è un PDF, un'immagine JPEG o PNG né "
                                "una fattura elettronica: il programma non lo apre."));
        QVERIFY2(MessageBox::shown().at(1).text.startsWith(folder.filePath("collegamento.pdf")
                                                           + " è un collegamento simbolico"),
                 qPrintable(MessageBox::shown().at(1).text));
    }

    // The supplier's electronic invoice in the payment window: every difference is asked about
    // first, and nothing is written until the window is saved. Refused, or accepted and then
    // cancelled, the supplier and the documents stay as they were; saved, the number is stored,
    // the supplier's missing VAT number written and the invoice kept with the voucher, once
    // however often it is read.
    void electronicInvoiceInThePayment_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("lastAsked");
        using B = QList<QMessageBox::StandardButton>;
        // The voucher is of 15/03/2017, the invoice of 10/03/2017.
        QTest::newRow("accepted and saved") << 89.5 << B {QMessageBox::Yes, QMessageBox::Yes}
                                            << "btnsalva" << true << "prima della data";
        QTest::newRow("accepted and cancelled") << 89.5 << B {QMessageBox::Yes, QMessageBox::Yes}
                                                << "btnannulla" << false << "prima della data";
        QTest::newRow("other total refused")
            << 100.0 << B {QMessageBox::Yes, QMessageBox::No} << "btnsalva" << false
            << "€ 89,50, è diverso dal totale del buono, € 100,00";
    }
    void electronicInvoiceInThePayment()
    {
        QFETCH(double, total);
        QFETCH(QList<QMessageBox::StandardButton>, answers);
        QFETCH(QString, button);
        QFETCH(bool, stored);
        QFETCH(QString, lastAsked);
        addYear(*m_dm, 2017, 500.0);
        addStatement(*m_dm);
        const qint64 supplier = addSupplier(*m_dm, QStringLiteral("CARTOLERIA ROSSI SRL"));
        addVoucher(*m_dm, total, supplier);
        Choosers::setFileScript([](const Choosers::FileRequest &) {
            return QStringLiteral(ORDAVO_FIXTURES_DIR "/einvoice/ordinaria.xml");
        });
        auto window = statementWindow();
        TfrmPagamento payment(*m_dm);
        const Attachments::Voucher documents = Ledger(*m_dm).documentsOfCurrentVoucher();
        const auto storedVat = [&] {
            return sqlText(
                m_dir->filePath("DATI/Ditte.DAT"),
                QStringLiteral("SELECT PIva FROM Ditte WHERE Id_Ditta = %1").arg(supplier));
        };
        // Whether the invoice is taken depends on the last answer. Here that is the total
        // question, or the date question when the totals agree.
        const bool accepted = answers.last() == QMessageBox::Yes;

        // Read twice before the window closes: the same questions both times, since the first
        // reading wrote nothing.
        for (int reading = 0; reading < 2; ++reading)
            for (const QMessageBox::StandardButton answer : answers)
                MessageBox::setNextAnswer(answer);
        // The invoice is read twice inside the same showing of the payment window, before the
        // window is saved or cancelled.
        auto done = ModalDriver::onNextModal([&](QWidget *dlg) {
            auto *number = ModalDriver::find<QLineEdit>(dlg, "edtFattura");
            // The typed number is replaced by the invoice's number only when the invoice is
            // accepted.
            number->setText(QStringLiteral("a mano"));
            for (int reading = 0; reading < 2; ++reading) {
                ModalDriver::click(dlg, "btnFatturaElettronica");
                // After each reading, the supplier's VAT number and the documents on disk are
                // still untouched.
                QCOMPARE(storedVat(), QString());
                QVERIFY(Attachments::list(documents).isEmpty());
            }
            QCOMPARE(number->text(),
                     accepted ? QStringLiteral("FPA 12/17") : QStringLiteral("a mano"));
            ModalDriver::click(dlg, button);
        });
        // Opens the payment window on the current voucher; the handler above runs while it is
        // modal.
        Vouchers::reg_pagamentoClick(*window, *m_dm, payment);
        Choosers::setFileScript({});
        QVERIFY(*done);

        // Both readings asked the same questions, so twice as many messages as answers.
        QCOMPARE(MessageBox::shown().size(), 2 * answers.size());
        // The first question is about the supplier's missing VAT number.
        QVERIFY(MessageBox::shown().first().text.contains(QStringLiteral("01234567890")));
        QVERIFY2(MessageBox::shown().last().text.contains(lastAsked),
                 qPrintable(MessageBox::shown().last().text));
        QCOMPARE(storedVat(), stored ? QStringLiteral("01234567890") : QString());
        // On disk: the invoice's number when saved after acceptance, the hand-typed text when
        // saved after a refusal, and nothing when cancelled.
        QCOMPARE(sqlText(m_dir->filePath("DATI/ARCHIVIO_BUONI.DAT"),
                         QStringLiteral("SELECT N_fattura FROM ARCHIVIO_BUONI")),
                 stored                     ? QStringLiteral("FPA 12/17")
                     : button == "btnsalva" ? QStringLiteral("a mano")
                                            : QString());
        const QList<Attachments::Item> kept = Attachments::list(documents);
        QCOMPARE(kept.size(), stored ? 1 : 0);
        if (!stored)
            return;
        QCOMPARE(kept.first().name, QStringLiteral("ordinaria.xml"));

        // Read and saved again, in another showing of the window: the supplier has its VAT
        // number now, so only the date is asked about, and the invoice is still kept once.
        Choosers::setFileScript([](const Choosers::FileRequest &) {
            return QStringLiteral(ORDAVO_FIXTURES_DIR "/einvoice/ordinaria.xml");
        });
        MessageBox::setNextAnswer(QMessageBox::Yes);
        done = ModalDriver::onNextModal([](QWidget *dlg) {
            ModalDriver::click(dlg, "btnFatturaElettronica");
            ModalDriver::click(dlg, "btnsalva");
        });
        Vouchers::reg_pagamentoClick(*window, *m_dm, payment);
        Choosers::setFileScript({});
        QVERIFY(*done);
        // Only the date question is added this time, and the invoice is kept once rather than
        // twice.
        QCOMPARE(MessageBox::shown().size(), 2 * answers.size() + 1);
        QCOMPARE(Attachments::list(documents).size(), 1);
    }

    void registrationStoresTotalsAndReimbursements()
    {
        threeVouchers();
        auto window = statementWindow();
        QVERIFY(registerWith(*window, "12/2017", "20/03/2017"));
        // The warning comes first, with an information icon.
        QCOMPARE(MessageBox::shown().first().caption, QStringLiteral("Attenzione"));
        QCOMPARE(
            MessageBox::shown().first().text,
            QStringLiteral("Attenzione dopo la registrazione del Rendiconto non è più possibile "
                           "modificare\ni buoni né aggiungerne altri! Vuoi continuare?"));
        QCOMPARE(MessageBox::shown().first().icon, QMessageBox::Information);
        QCOMPARE(statement("Registrato"), QStringLiteral("1"));
        QCOMPARE(statement("N_Determinazione"), QStringLiteral("12/2017"));
        QCOMPARE(statement("Data_Determ"), QStringLiteral("20/03/2017"));
        // The stored totals are those of threeVouchers: 325 available, 175 committed, 50 paid, 450
        // in cash.
        QCOMPARE(m_dm->ttRendiconto.field("Dispon").asFloat(), 325.0);
        QCOMPARE(m_dm->ttRendiconto.field("Impegni").asFloat(), 175.0);
        QCOMPARE(m_dm->ttRendiconto.field("Pagato").asFloat(), 50.0);
        QCOMPARE(m_dm->ttRendiconto.field("Cassa").asFloat(), 450.0);
        // One reimbursement per voucher, each for its total, none collected yet.
        QCOMPARE(reimbursements(),
                 (QStringList {"Buono N.1|100|0", "Buono N.2|50|0", "Buono N.3|25|0"}));

        // Reopened, changed and registered again: still one reimbursement per voucher; the one
        // already collected stays as recorded.
        QVERIFY(m_dm->ReopenStatement());
        // After reopening, the statement is open again but keeps its determination number.
        QCOMPARE(m_host.messages.last(), QStringLiteral("Operazione eseguita con successo."));
        QCOMPARE(statement("Registrato"), QStringLiteral("0"));
        QCOMPARE(statement("N_Determinazione"), QStringLiteral("12/2017"));
        QCOMPARE(reimbursements().size(), 3);
        m_dm->ttRimborsi.first();
        m_dm->ttRimborsi.edit();
        // The first reimbursement is marked collected before the vouchers change.
        m_dm->ttRimborsi.field("INCASSATO").setAsString("1");
        m_dm->ttRimborsi.post();
        m_dm->ttBuoni.first();
        m_dm->ttBuoni.edit();
        // Voucher 1 goes to 90 and voucher 3 to 30, and a fourth voucher of 5 is added.
        m_dm->ttBuoni.field("Totale1").setAsFloat(90.0);
        m_dm->ttBuoni.post();
        m_dm->ttBuoni.last();
        m_dm->ttBuoni.edit();
        m_dm->ttBuoni.field("Totale1").setAsFloat(30.0);
        m_dm->ttBuoni.post();
        addVoucher(*m_dm, 5.0);
        window->RecalcAll();
        QVERIFY(registerWith(*window, "13/2017", "21/03/2017"));
        // The collected reimbursement keeps its 100, although the voucher is now 90. Voucher 3's
        // reimbursement follows its new 30, and voucher 4 gets one of its own.
        QCOMPARE(
            reimbursements(),
            (QStringList {"Buono N.1|100|1", "Buono N.2|50|0", "Buono N.3|30|0", "Buono N.4|5|0"}));
        // 90 + 50 + 30 + 5 = 175: the committed total counts the vouchers' new totals.
        QCOMPARE(m_dm->ttRendiconto.field("Impegni").asFloat(), 175.0);
    }

    void registeringAnEmptyStatement()
    {
        addYear(*m_dm, 2017, 500.0);
        addStatement(*m_dm);
        auto window = statementWindow();
        // With no vouchers, available and cash equal the advance of 500, and no reimbursement is
        // written.
        QVERIFY(registerWith(*window, "1", "20/03/2017"));
        QCOMPARE(m_dm->ttRendiconto.field("Dispon").asFloat(), 500.0);
        QCOMPARE(m_dm->ttRendiconto.field("Cassa").asFloat(), 500.0);
        QCOMPARE(m_dm->ttRendiconto.field("Impegni").asFloat(), 0.0);
        QCOMPARE(m_dm->ttRendiconto.field("Pagato").asFloat(), 0.0);
        QVERIFY(reimbursements().isEmpty());
    }

    void registrationAbandoned_data()
    {
        QTest::addColumn<QList<int>>("answers"); // to the warning, then to the missing data
        QTest::addColumn<bool>("dialogShown");
        QTest::addColumn<bool>("cancelDialog");
        // No to the warning: the discharge dialog never opens.
        QTest::newRow("No to the warning") << QList<int> {QMessageBox::No} << false << false;
        QTest::newRow("dialog cancelled") << QList<int> {QMessageBox::Yes} << true << true;
        // Yes to the warning, then No when the missing data are listed.
        QTest::newRow("No to the missing data")
            << QList<int> {QMessageBox::Yes, QMessageBox::No} << true << false;
    }
    void registrationAbandoned()
    {
        QFETCH(QList<int>, answers);
        QFETCH(bool, dialogShown);
        QFETCH(bool, cancelDialog);
        threeVouchers();
        auto window = statementWindow();
        for (int answer : answers)
            MessageBox::setNextAnswer(QMessageBox::StandardButton(answer));
        std::shared_ptr<bool> done;
        if (dialogShown)
            done = ModalDriver::onNextModal([=](QWidget *dlg) {
                // Only spaces are typed as the number, which counts as missing.
                ModalDriver::fill(dlg, "edtDeterminazione", "   ");
                ModalDriver::click(dlg, cancelDialog ? "CancelBtn" : "OKBtn");
            });
        // In all three ways the registration returns false, and the statement stays open with no
        // number and no reimbursement.
        QVERIFY(!window->Registra1Click());
        QVERIFY(!done || *done);
        QCOMPARE(statement("Registrato"), QStringLiteral("0"));
        QCOMPARE(statement("N_Determinazione"), QString());
        QVERIFY(reimbursements().isEmpty());
        // With both fields empty, the question lists the number and the date.
        if (answers.size() == 2) {
            const MessageBox::Shown &missing = MessageBox::shown().last();
            QCOMPARE(missing.caption, QStringLiteral("Fornitori"));
            QCOMPARE(missing.text,
                     QStringLiteral("Attenzione mancano  seguenti dati:\n"
                                    " Determinazione N.;\n data.;\n\nVuoi continuare ?"));
            QCOMPARE(missing.icon, QMessageBox::Warning);
        }
    }

    void missingDischargeDataCanBeAccepted()
    {
        threeVouchers();
        auto window = statementWindow();
        // Two Yes answers: one to the warning, one to the missing date.
        MessageBox::setNextAnswer(QMessageBox::Yes);
        MessageBox::setNextAnswer(QMessageBox::Yes);
        auto done = ModalDriver::onNextModal([](QWidget *dlg) {
            ModalDriver::fill(dlg, "edtDeterminazione", "7");
            ModalDriver::click(dlg, "OKBtn");
        });
        QVERIFY(window->Registra1Click());
        QVERIFY(*done);
        QCOMPARE(
            MessageBox::shown().last().text,
            QStringLiteral("Attenzione mancano  seguenti dati:\n data.;\n\nVuoi continuare ?"));
        QCOMPARE(statement("Registrato"), QStringLiteral("1"));
        QCOMPARE(statement("N_Determinazione"), QStringLiteral("7"));
        // Registered with its number and with no date at all.
        QVERIFY(!m_dm->ttRendiconto.field("Data_Determ").asDate().isSet());
    }

    void failedRegistrationLeavesEverythingAsItWas()
    {
        threeVouchers();
        m_discarico.reset();
        m_fattura.reset();
        // The data module and its dialogs are closed so the data file can be changed by a
        // connection of its own.
        m_dm.reset();
        // The engine refuses the third reimbursement.
        QVERIFY(sqlExec(m_dir->dataDir() + "/RIMBORSI.DAT",
                        "CREATE TRIGGER refuse BEFORE INSERT ON RIMBORSI WHEN NEW.OGGETTO = "
                        "'Buono N.3' BEGIN SELECT RAISE(ABORT, 'disco pieno'); END"));
        // Reopened over the changed file, with the year made current before the window opens.
        openDataModule();
        m_dm->ttEsercizi.first();
        auto window = statementWindow();
        // The third reimbursement fails, and the engine's own message is shown as a critical
        // error.
        QVERIFY(!registerWith(*window, "12/2017", "20/03/2017"));
        QCOMPARE(MessageBox::shown().last().icon, QMessageBox::Critical);
        QVERIFY(MessageBox::shown().last().text.contains("disco pieno"));
        QCOMPARE(statement("Registrato"), QStringLiteral("0"));
        QCOMPARE(statement("N_Determinazione"), QString());
        // Nothing of the attempt remains: not registered, no number, no cash total, and not even
        // the first two reimbursements.
        QCOMPARE(m_dm->ttRendiconto.field("Cassa").asFloat(), 0.0);
        QVERIFY(reimbursements().isEmpty());
        // The voucher commands stay allowed, as for a statement still open.
        QVERIFY(window->findChild<QToolButton *>("apri_buono")->property("ruleEnabled").toBool());
    }

    void reopeningRefusals()
    {
        // No statement in the year.
        addYear(*m_dm, 2017, 500.0);
        // With no statement in the year, the generic refusal is shown.
        QVERIFY(!m_dm->ReopenStatement());
        QCOMPARE(m_host.messages.last(), QStringLiteral("Operazione non possibile."));
        // An open statement.
        addStatement(*m_dm);
        QVERIFY(!m_dm->ReopenStatement());
        QCOMPARE(
            m_host.messages.last(),
            QStringLiteral("Operazione non possibile. Il rendiconto selezionato è già aperto."));
        // A closed year is refused before anything else is looked at.
        m_dm->ttEsercizi.edit();
        // REVERSALE_REST is set to 3 and the statement is marked registered. The year's refusal is
        // then the message shown, although a registered statement could otherwise be reopened.
        m_dm->ttEsercizi.field("REVERSALE_REST").setAsInteger(3);
        m_dm->ttEsercizi.post();
        m_dm->ttRendiconto.edit();
        m_dm->ttRendiconto.field("Registrato").setAsString("1");
        m_dm->ttRendiconto.post();
        QVERIFY(!m_dm->ReopenStatement());
        QCOMPARE(m_host.messages.last(),
                 QStringLiteral("Operazione non possibile. L'Esercizio finanziario selezionato è "
                                "chiuso. Aprire prima l'Esercizio Finanziario."));
        // The refused reopening leaves the statement registered.
        QCOMPARE(statement("Registrato"), QStringLiteral("1"));
    }

    void paidTotalFollowsThePayments()
    {
        threeVouchers();
        auto window = statementWindow();
        QVERIFY(registerWith(*window, "1", "20/03/2017"));
        m_dm->ttBuoni.last();
        // The last voucher's 25 is paid with no second flag, so it counts as an ordinary payment.
        setPaid(*m_dm, 25.0);
        window->RecalcAll();
        AggiornaPagatoRendiconto(*m_dm);
        // 50 + 25 = 75 once the stored paid total is brought up to date, and the statement stays
        // registered.
        QCOMPARE(m_dm->ttRendiconto.field("Pagato").asFloat(), 75.0);
        QCOMPARE(statement("Registrato"), QStringLiteral("1"));
    }

    void invoiceNumberOfAnyVoucher()
    {
        threeVouchers();
        auto window = statementWindow();
        QVERIFY(registerWith(*window, "1", "20/03/2017"));
        // The second voucher of a registered statement gets its invoice number through btninsert.
        m_dm->ttBuoni.moveTo(1);
        auto done = ModalDriver::onNextModal([](QWidget *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Inserisci"));
            ModalDriver::fill(dlg, "edtFattura", "FT 123/A");
            ModalDriver::click(dlg, "OKBtn");
        });
        window->btninsertClick();
        QVERIFY(*done);
        QCOMPARE(m_dm->ttBuoni.field("N_fattura").asString(), QStringLiteral("FT 123/A"));
        done = ModalDriver::onNextModal([](QWidget *dlg) {
            ModalDriver::fill(dlg, "edtFattura", "ALTRO");
            ModalDriver::click(dlg, "CancelBtn");
        });
        window->btninsertClick();
        QVERIFY(*done);
        // Cancel keeps the number stored before and leaves the table out of edit.
        QCOMPARE(m_dm->ttBuoni.field("N_fattura").asString(), QStringLiteral("FT 123/A"));
        QVERIFY(!m_dm->ttBuoni.isEditing());
    }

    void registerWindowEditsOnlyRegisteredStatements()
    {
        addYear(*m_dm, 2017, 500.0);
        addStatement(*m_dm);
        m_dm->ttRendiconto.edit();
        m_dm->ttRendiconto.field("Registrato").setAsString("1");
        m_dm->ttRendiconto.post();
        addStatement(*m_dm);
        // Statement 1 is registered and statement 2 is still open.
        TfrmRegistro window(*m_dm, *m_discarico, {});
        window.show();
        // Printing is off while no row has been chosen.
        QVERIFY(!window.findChild<QToolButton *>("btnStampa")->isEnabled());
        TableModel *model = window.grid()->tableModel();
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(window.grid()->bandCount(), 2);

        // Statement 2 is open.
        emit window.grid()->rowActivated(1);
        // Activating the open statement is refused with this message.
        QCOMPARE(MessageBox::shown().last().text,
                 QStringLiteral(
                     "Impossibile eseguire questa operazione su un rendiconto non registrato"));

        m_dm->ttRendiconto.first();
        auto done = ModalDriver::onNextModal([](QWidget *dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("ESTREMI DEL PROVVEDIMENTO DI DISCARICO"));
            ModalDriver::fill(dlg, "edtDeterminazione", "44");
            ModalDriver::fill(dlg, "edtData", "01/04/2017");
            ModalDriver::click(dlg, "OKBtn");
        });
        // On the registered statement the discharge dialog opens, and its values reach the grid.
        window.grdRegistroDblClick();
        QVERIFY(*done);
        QCOMPARE(model->displayText(0, model->columnOfField("N_Determinazione")),
                 QStringLiteral("44"));
        QCOMPARE(model->displayText(0, model->columnOfField("Data_Determ")),
                 QStringLiteral("01/04/2017"));
        QCOMPARE(statement("Registrato"), QStringLiteral("1"));
        // Still registered, with 0 committed, since this statement has no vouchers.
        QCOMPARE(m_dm->ttRendiconto.field("Impegni").asFloat(), 0.0);
    }
};

QTEST_MAIN(TestCash)
#include "tst_cash.moc"
