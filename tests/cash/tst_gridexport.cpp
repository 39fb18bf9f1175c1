/*
 * Tests the register, statement and VAT windows exporting grids to an Excel workbook or semicolon
 * CSV, chosen by the suffix of the path the file dialog returns. init builds a new folder and
 * ledger of three 2017 statements for every test. It also scripts message boxes and the file
 * chooser, which records each request and returns m_answer. cleanup removes the chooser script and
 * destroys the dialog, data module and folder in that order. Tests set m_answer before triggering
 * an export, then read the file back: CSV starts with a UTF-8 byte order mark and ends lines with
 * CRLF, while workbooks are recognised by the zip signature "PK".
 */
#include "cash/Statements.h"
#include "cash/TdlgDiscarico.h"
#include "cash/TdlgFattura.h"
#include "cash/TfrmRegistro.h"
#include "cash/TfrmRendiconto.h"
#include "data/TDm.h"
#include "support/CodingFixture.h"
#include "support/LedgerBuilder.h"
#include "support/TestSupport.h"
#include "widgets/Choosers.h"
#include "widgets/DataGrid.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace LedgerBuilder;

namespace {
// An unreadable or missing file gives an empty array, so the comparison fails instead of the test
// crashing.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Edits the current statement, the one addStatement just added, and posts it at once.
void setStatement(TDm &dm, double total, const char *registered, const char *act, Date date)
{
    Table &t = dm.ttRendiconto;
    t.edit();
    t.field("Impegni").setAsFloat(total);
    t.field("Registrato").setAsString(QString::fromLatin1(registered));
    t.field("N_Determinazione").setAsString(QString::fromLatin1(act));
    t.field("Data_Determ").setAsDate(date);
    t.post();
}
} // namespace

// "Esporta in Excel..." in the real windows: the file the user chose holds the grid's rows as
// the grid shows them, and what goes wrong is said without touching the file already there.
class TestGridExport : public QObject
{
    Q_OBJECT
private:
    // Held by pointer so that each test gets a new folder and ledger, destroyed in cleanup.
    std::unique_ptr<TempAppDir> m_dir;
    RecordingHost m_host;
    std::unique_ptr<TDm> m_dm;
    // Built on m_dm's statement table, so it must be destroyed before m_dm.
    std::unique_ptr<TdlgDiscarico> m_discarico;
    QList<Choosers::FileRequest> m_requests;
    QString m_answer; // the path the file dialog gives back

    QString outPath(const QString &name) const { return m_dir->filePath(name); }

private slots:
    void initTestCase() { pinTestEnvironment(); }
    void init()
    {
        MessageBox::startScripting();
        MessageBox::clearShown();
        m_dir = std::make_unique<TempAppDir>();
        m_dm = std::make_unique<TDm>(m_dir->path(), m_host);
        m_discarico = std::make_unique<TdlgDiscarico>(m_dm->ttRendiconto);
        m_requests.clear();
        // Every file request is recorded. An empty m_answer is how a cancelled dialog is scripted.
        Choosers::setFileScript([this](const Choosers::FileRequest &request) {
            m_requests << request;
            return m_answer;
        });

        // Three statements of 2017: two registered, the last one open.
        addYear(*m_dm, 2017, 5000.0);
        addStatement(*m_dm);
        setStatement(*m_dm, 80.0, "1", "12", Date::fromQDate(QDate(2017, 4, 1)));
        addStatement(*m_dm);
        setStatement(*m_dm, 1234.5, "1", "44; bis", Date::fromQDate(QDate(2017, 6, 30)));
        addStatement(*m_dm);
        // The third statement stays open, with no registration flag, act or date.
        setStatement(*m_dm, 0.0, "", "", Date());
    }
    void cleanup()
    {
        Choosers::setFileScript({});
        m_discarico.reset();
        m_dm.reset();
        m_dir.reset();
        MessageBox::stopScripting();
    }

    // A sortColumn or groupColumn of -1 leaves the grid unsorted or ungrouped.
    void registerAsShown_data()
    {
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<int>("order");
        QTest::addColumn<int>("groupColumn");
        QTest::addColumn<QByteArray>("rows");
        const QByteArray first = "1;80,00;Sì;12;01/04/2017\r\n";
        // "44; bis" is quoted because it contains the separator. An empty act and an invalid date
        // give empty fields.
        const QByteArray second = "2;1234,50;Sì;\"44; bis\";30/06/2017\r\n";
        const QByteArray third = "3;0,00;No;;\r\n";
        QTest::newRow("the register's own order") << -1 << 0 << -1 << first + second + third;
        QTest::newRow("sorted by total, descending")
            << 1 << int(Qt::DescendingOrder) << -1 << second + first + third;
        // The grouped column leaves the grid but not the file: its groups become plain rows.
        QTest::newRow("grouped by registration") << -1 << 0 << 2 << third + first + second;
    }
    void registerAsShown()
    {
        QFETCH(int, sortColumn);
        QFETCH(int, order);
        QFETCH(int, groupColumn);
        QFETCH(QByteArray, rows);

        TfrmRegistro window(*m_dm, *m_discarico, {});
        window.show();
        window.grid()->sortByColumn(sortColumn, Qt::SortOrder(order));
        window.grid()->groupBy(groupColumn);
        m_answer = outPath(QStringLiteral("registro.csv"));
        window.findChild<QToolButton *>(QStringLiteral("btnEsporta"))->click();

        QCOMPARE(m_requests.size(), 1);
        const Choosers::FileRequest &request = m_requests.first();
        QCOMPARE(request.kind, Choosers::FileRequest::Save);
        QCOMPARE(request.caption, QStringLiteral("Esporta in Excel"));
        // The export is CSV because the answer ends in .csv, although the proposed name ends in
        // .xlsx.
        QCOMPARE(request.filters,
                 QStringLiteral("Cartella di lavoro Excel (*.xlsx);;"
                                "CSV (separatore punto e virgola) (*.csv)"));
        QVERIFY2(request.proposed.endsWith(QStringLiteral("/Registro dei rendiconti.xlsx")),
                 qPrintable(request.proposed));
        QCOMPARE(MessageBox::shown().size(), 0);
        QCOMPARE(
            readFile(m_answer),
            QByteArray("\xEF\xBB\xBFN.;Totale spese rendicontate;Reg.;Determinazione N.;Del\r\n")
                + rows);
    }

    // The VAT retained under split payment, by statement and month of payment, for the accounts
    // office: paid vouchers only, each figure summed in cents.
    void retainedVatList()
    {
        m_answer = outPath(QStringLiteral("iva.csv"));
        // With no vouchers yet, only the notice appears and no file is asked for.
        mnuIvaTrattenutaClick(*m_dm, nullptr);
        QCOMPARE(m_requests.size(), 0);
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().text,
                 QStringLiteral("Nell'esercizio 2017 non risultano pagamenti in scissione dei "
                                "pagamenti."));

        // statement, total, retained VAT (negative: no split payment), paid on
        const struct
        {
            qint64 statement;
            double total;
            double vat;
            const char *paid;
        } vouchers[] = {{1, 0.3, 0.1, "2017-01-10"},   {1, 0.3, 0.2, "2017-01-31"},
                        {1, 61.0, 11.0, "2017-02-01"}, {1, 100.0, -1, "2017-01-12"},
                        {1, 244.0, 44.0, nullptr},     {3, 12.2, 2.2, "2017-02-03"}};
        for (const auto &v : vouchers) {
            // Moving to the statement makes addVoucher attach the voucher to it.
            QVERIFY(m_dm->ttRendiconto.locate("ID_RENDICONTO", v.statement));
            const qint64 id = addVoucher(*m_dm, v.total);
            // Only vouchers with a date are paid. The 244 voucher stays unpaid and is left out.
            if (v.paid) {
                m_dm->ttBuoni.edit();
                m_dm->ttBuoni.field("flag").setAsString("E");
                m_dm->ttBuoni.field("Imp_Pag").setAsFloat(v.total);
                m_dm->ttBuoni.field("Data_pag").setAsDate(Date::fromIso(v.paid));
                m_dm->ttBuoni.post();
            }
            // A negative vat marks a voucher outside split payment: it is stored as 'N' with 0 and
            // left out of the list.
            m_dm->DataBase.exec(QStringLiteral("INSERT INTO BUONI_AGGIUNTIVI (ID_BUONO, "
                                               "SCISSIONE, IVA_TRATTENUTA) VALUES (%1, '%2', %3)")
                                    .arg(id)
                                    .arg(v.vat < 0 ? "N" : "S")
                                    .arg(v.vat < 0 ? 0.0 : v.vat));
        }
        mnuIvaTrattenutaClick(*m_dm, nullptr);
        QCOMPARE(m_requests.size(), 1);
        QVERIFY2(m_requests.first().proposed.endsWith(QStringLiteral("/IVA trattenuta 2017.xlsx")),
                 qPrintable(m_requests.first().proposed));
        // January, statement 1: 0.1+0.2, each summed in cents, gives exactly 0,30 against 0,60 of
        // vouchers. The total 13,50 is 0,30+11,00+2,20.
        QCOMPARE(readFile(m_answer),
                 QByteArray("\xEF\xBB\xBFRendiconto n.;Mese del pagamento;Buoni;Importo dei "
                            "buoni;Pagato ai fornitori;IVA trattenuta\r\n"
                            "1;gennaio 2017;2;0,60;0,30;0,30\r\n"
                            "1;febbraio 2017;1;61,00;50,00;11,00\r\n"
                            "3;febbraio 2017;1;12,20;10,00;2,20\r\n"
                            ";Totale;;;;13,50\r\n"));
    }

    void choosingTheFile_data()
    {
        // Relative to the test folder; the other columns use an empty value for "none".
        QTest::addColumn<QString>("answer"); // under the test folder; empty: cancelled
        QTest::addColumn<int>("reply"); // to a question, when one is asked
        QTest::addColumn<QString>("written"); // the file that then holds a workbook, or empty
        QTest::addColumn<QString>("shown"); // the message box shown, or empty
        QTest::newRow("cancelled") << QString() << 0 << QString() << QString();
        QTest::newRow("a name without suffix takes the filter's")
            << "nuovo" << 0 << "nuovo.xlsx" << QString();
        // "vecchio" takes the .xlsx suffix and names the existing file, so replacing it is asked;
        // %1 becomes the folder path.
        QTest::newRow("replacing a file the dialog did not name is asked")
            << "vecchio" << int(QMessageBox::Yes) << "vecchio.xlsx"
            << "Il file \"%1vecchio.xlsx\" esiste già.\nSostituirlo?";
        QTest::newRow("and can be refused")
            << "vecchio" << int(QMessageBox::No) << QString()
            << "Il file \"%1vecchio.xlsx\" esiste già.\nSostituirlo?";
        // The missing "manca" folder makes the save fail; the message is checked only up to the
        // opening parenthesis.
        QTest::newRow("a folder that does not exist")
            << "manca/elenco.xlsx" << 0 << QString()
            << "Impossibile salvare il file \"%1manca/elenco.xlsx\": la cartella non esiste o "
               "non si può scrivere (";
    }
    void choosingTheFile()
    {
        QFETCH(QString, answer);
        QFETCH(int, reply);
        QFETCH(QString, written);
        QFETCH(QString, shown);
        // A file with known bytes lets each row check that it is untouched unless it was the one
        // written.
        const QByteArray old = "earlier export";
        QFile existing(outPath(QStringLiteral("vecchio.xlsx")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write(old);
        existing.close();

        TfrmRegistro window(*m_dm, *m_discarico, {});
        window.show();
        m_answer = answer.isEmpty() ? QString() : outPath(answer);
        // A reply of 0 scripts no answer, for rows where no question is expected.
        if (reply)
            MessageBox::setNextAnswer(QMessageBox::StandardButton(reply));
        window.findChild<QToolButton *>(QStringLiteral("btnEsporta"))->click();

        if (shown.isEmpty()) {
            QCOMPARE(MessageBox::shown().size(), 0);
        } else {
            QCOMPARE(MessageBox::shown().size(), 1);
            QCOMPARE(MessageBox::shown().first().caption, QStringLiteral("Esporta in Excel"));
            QVERIFY2(MessageBox::shown().first().text.startsWith(shown.arg(m_dir->path())),
                     qPrintable(MessageBox::shown().first().text));
        }
        if (!written.isEmpty())
            QCOMPARE(readFile(outPath(written)).left(2), QByteArray("PK"));
        // In every row except the one that replaces it, the earlier export keeps its bytes.
        if (written != QLatin1String("vecchio.xlsx"))
            QCOMPARE(readFile(outPath(QStringLiteral("vecchio.xlsx"))), old);
    }

    void statementPages()
    {
        // A payment taken back is stored negative and shown as an amount: the file says what
        // the grid says, with the supplier's name looked up.
        const qint64 supplier = addSupplier(*m_dm, QStringLiteral("ROSSI S.R.L."));
        // The voucher joins the current statement, the third, which is why the proposed name says
        // "rendiconto 3".
        addVoucher(*m_dm, 100.0, supplier);
        m_dm->ttBuoni.edit();
        m_dm->ttBuoni.field("Imp_Pag").setAsFloat(-40.0);
        m_dm->ttBuoni.field("flag").setAsString(QStringLiteral("E"));
        m_dm->ttBuoni.post();
        TdlgFattura fattura(m_dm->ttBuoni);
        TfrmRendiconto window(*m_dm, *m_discarico, fattura, {});
        window.show();

        // Each of the three grids offers the export both as an action and as a button next to it.
        for (const char *grid : {"grdBuoni", "grdSitEco", "grdRimborsi"}) {
            auto *g = window.findChild<DataGrid *>(QString::fromLatin1(grid));
            QVERIFY2(g->findChild<QAction *>(QStringLiteral("actEsporta")), grid);
            QVERIFY2(g->parentWidget()->findChild<QToolButton *>(QStringLiteral("btnEsporta")),
                     grid);
        }
        m_answer = outPath(QStringLiteral("buoni.csv"));
        window.voucherGrid()->findChild<QAction *>(QStringLiteral("actEsporta"))->trigger();
        QVERIFY2(m_requests.value(0).proposed.endsWith(
                     QStringLiteral("/Buoni rendiconto 3 del 2017.xlsx")),
                 qPrintable(m_requests.value(0).proposed));
        // Splitting on '\n' gives the header, one voucher line, and an empty piece after the final
        // CRLF.
        const QList<QByteArray> lines = readFile(m_answer).split('\n');
        QCOMPARE(lines.size(), 3);
        // The negative -40 paid is written as 40,00, and the supplier's name is looked up.
        QVERIFY2(lines.at(1).contains(";ROSSI S.R.L.;;100,00;40,00;"), lines.at(1));
    }

    // "Esporta per la ragioneria": one line per chapter and commitment of the statement, and
    // per coding within it; the vouchers without coding together on the last line.
    void statementForTheAccountsOffice()
    {
        using CodingFixture::Coding;
        Database &db = m_dm->DataBase;
        const Coding office {"1010", "2", 2017, 45, "01", "03", "1", "03", "U.1.03.01.02.001"};
        // A voucher of the second statement, on the same commitment: not this statement's.
        m_dm->ttRendiconto.moveTo(1);
        CodingFixture::codeVoucher(db, addVoucher(*m_dm, 1000.0), office);
        // Every voucher added from here on belongs to the third statement.
        m_dm->ttRendiconto.last();
        const qint64 first = addVoucher(*m_dm, 100.0);
        // An earlier row of extras for the same voucher, as a file mended by hand may hold: the
        // last one counts, and the voucher once.
        CodingFixture::codeVoucher(db, first, {"999", "", 2016, 1, "", "", "", "", ""});
        CodingFixture::codeVoucher(db, first, office);
        CodingFixture::codeVoucher(db, addVoucher(*m_dm, 50.1), office);
        Coding recoded = office;
        recoded.accountCode = QStringLiteral("U.1.03.01.02.002");
        // The same chapter and commitment with another account code make a separate line: 12,50 on
        // its own.
        CodingFixture::codeVoucher(db, addVoucher(*m_dm, 12.5), recoded);
        CodingFixture::codeVoucher(db, addVoucher(*m_dm, 7.25),
                                   {"205", "", 0, 0, "04", "02", "1", "03", "U.1.03.02.99.999"});
        addVoucher(*m_dm, 30.0); // no extras at all
        // Extras without chapter or commitment, whatever else they say: not coded.
        CodingFixture::codeVoucher(db, addVoucher(*m_dm, 5.0),
                                   {"", "", 0, 0, "01", "", "", "", ""});

        TdlgFattura fattura(m_dm->ttBuoni);
        TfrmRendiconto window(*m_dm, *m_discarico, fattura, {});
        window.show();
        auto *button = window.findChild<QToolButton *>(QStringLiteral("btnRagioneria"));
        auto *action = window.findChild<QAction *>(QStringLiteral("actRagioneria"));
        QCOMPARE(action->text(), QStringLiteral("&Esporta per la ragioneria"));
        QCOMPARE(action->shortcut(), QKeySequence(Qt::ALT | Qt::Key_E));
        m_answer = outPath(QStringLiteral("ragioneria.csv"));
        button->click();

        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests.first().caption, QStringLiteral("Esporta per la ragioneria"));
        QVERIFY2(m_requests.first().proposed.endsWith(
                     QStringLiteral("/Ragioneria rendiconto 3 del 2017.xlsx")),
                 qPrintable(m_requests.first().proposed));
        QCOMPARE(MessageBox::shown().size(), 0);
        // The office line sums 100+50.1=150,10 over 2 vouchers. The uncoded 30 and 5 give 35,00
        // over 2 vouchers, and the second statement's 1000 is absent.
        QCOMPARE(readFile(m_answer),
                 QByteArray("\xEF\xBB\xBF"
                            "Capitolo;Articolo;Anno impegno;Numero impegno;Missione;Programma;"
                            "Titolo;Macroaggregato;Piano dei conti;Importo;Numero buoni\r\n"
                            "205;;;;04;02;1;03;U.1.03.02.99.999;7,25;1\r\n"
                            "1010;2;2017;45;01;03;1;03;U.1.03.01.02.001;150,10;2\r\n"
                            "1010;2;2017;45;01;03;1;03;U.1.03.01.02.002;12,50;1\r\n"
                            "Senza codifica;;;;;;;;;35,00;2\r\n"));

        // The workbook holds the same list.
        m_answer = outPath(QStringLiteral("ragioneria.xlsx"));
        // The same button with an .xlsx answer writes a workbook instead of CSV.
        button->click();
        QCOMPARE(readFile(m_answer).left(2), QByteArray("PK"));
    }
};

// Creates the application QtTest needs and runs every private slot, with init and cleanup around
// each one.
QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
