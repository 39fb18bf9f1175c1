/*
 * Tests how a cash year's general statement is computed, laid out, shown and printed, and the
 * quarterly and management figures. Each check runs either as a pure function on hand-built
 * figures or through the windows and Documents on a ledger. The ledger tests build a TDm in a
 * fresh TempAppDir with a RecordingHost, then add a year, statements and vouchers through
 * LedgerBuilder before computing anything. Where message boxes are checked, MessageBox scripting
 * starts before the action and stops after its boxes have been read.
 */
#include "cash/TFrmVerbaleTrim.h"
#include "cash/Tfrmgenerale.h"
#include "core/Money.h"
#include "data/GeneralStatement.h"
#include "data/Journal.h"
#include "data/TDm.h"
#include "data/YearAccounts.h"
#include "reports/Documents.h"
#include "reports/PreparedReport.h"
#include "reports/ReportObjects.h"
#include "support/LedgerBuilder.h"
#include "support/TestSupport.h"
#include "widgets/MessageBox.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTreeWidget>
#include <QtTest>

using namespace LedgerBuilder;

namespace {
// Returns the value of the nth matching row, counting from 0. The "<missing>" sentinel keeps an
// absent caption apart from a row whose expected value is empty, as several captions in rows_data
// are.
QString shown(const QVector<GeneralRow> &rows, const QString &caption, int nth = 0)
{
    // nth is decremented only when the caption matches, because && short-circuits. So nth=1 skips
    // the first row with that caption and returns the second.
    for (const GeneralRow &row : rows)
        if (row.caption == caption && nth-- == 0)
            return row.value;
    return QStringLiteral("<missing>");
}
} // namespace

// The general statement of a year: what counts, how the rows read in each state of the year's
// receipt orders, and what the window prints.
class TestGeneral : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before any slot; quarterlyMinutesProposals depends on the pinned today of
    // 15/03/2017 stated there.
    void initTestCase() { pinTestEnvironment(); }

    // rest and inuti are the receipt-order numbers for the returned advance and for the returned
    // unspent sums; 0 means none has been issued yet.
    void rows_data()
    {
        QTest::addColumn<qint64>("rest");
        QTest::addColumn<qint64>("inuti");
        // "Reversale n.#1=0" compares the second row captioned "Reversale n.", since the index
        // after # counts from 0.
        QTest::addColumn<QStringList>("expected"); // caption=value, "#2" picks the second row
        // From the figures set in rows(), with A=400, B=300 and d0=30: C reads 70,00, A-B-C reads
        // 400-300-70=30,00, and SALDO reads 1000-400+250=850,00. With no receipt order, the two
        // return captions show empty values and the advance stays in the balance row.
        QTest::newRow("year open")
            << qint64(0) << qint64(0)
            << QStringList {"Restituzione Anticipazione=",
                            "Reversale n.=",
                            "Saldo Anticipazione Economato=1.000,00",
                            "Reversale n.#1=0",
                            "Importo =0,00",
                            "Restituzione somme impegnate non utilizzate=0,00",
                            "Differenza tra somme impegnate e utilizzate (A-B-C)=30,00",
                            "Totale somme in cassa per pagamenti ancora da effettuare (C)=70,00",
                            "Totale spese rendicontate=400,00",
                            "SALDO=850,00"};
        // Receipt order 7 moves the 1.000,00 advance into the returned rows. Spending reported
        // becomes 400+1000=1.400,00 and SALDO becomes 850-1000=-150,00.
        QTest::newRow("advance returned")
            << qint64(7) << qint64(0)
            << QStringList {
                   "Restituzione Anticipazione=1.000,00", "Reversale n.=7",
                   "Saldo Anticipazione Economato=0,00",  "Restituzione Anticipazione#1=1.000,00",
                   "Totale spese rendicontate=1.400,00",  "SALDO=-150,00"};
        // Receipt order 9 shows d0's 30,00 as returned. Total outgoings B+C+D then read
        // 300+70+30=400,00.
        QTest::newRow("unspent returned")
            << qint64(0) << qint64(9)
            << QStringList {"Reversale n.#1=9", "Importo =30,00",
                            "Restituzione somme impegnate non utilizzate=30,00",
                            "Totale uscite (B+C+D)=400,00"};
    }
    // Only the two receipt-order numbers vary between rows; every other figure is the same, so
    // each difference in output comes from those numbers.
    void rows()
    {
        QFETCH(qint64, rest);
        QFETCH(qint64, inuti);
        QFETCH(QStringList, expected);
        GeneralFigures f;
        f.antic = 1000;
        f.a = 400;
        f.b = 300;
        f.d0 = 30;
        f.e = 250;
        f.reversaleRest = rest;
        f.reversaleInuti = inuti;
        const QVector<GeneralRow> rows = generalStatementRows(f);
        for (const QString &line : expected) {
            // The caption is everything before the first '='. The value is everything after it,
            // and may be empty.
            QString caption = line.section(QLatin1Char('='), 0, 0);
            const QString value = line.section(QLatin1Char('='), 1);
            int nth = 0;
            // A '#n' suffix on the caption selects the nth occurrence and is stripped before the
            // lookup.
            if (caption.contains(QLatin1Char('#'))) {
                nth = caption.section(QLatin1Char('#'), 1).toInt();
                caption = caption.section(QLatin1Char('#'), 0, 0);
            }
            QCOMPARE(shown(rows, caption, nth), value);
        }
    }

    // Only registered statements and collected reimbursements count; paid and unsupplied
    // amounts are each rounded to the cent before they are summed. The window shows it, and
    // what the user types as reimbursements received is what prints.
    void figuresWindowAndPrintout()
    {
        TempAppDir dir;
        RecordingHost host;
        TDm dm(dir.path(), host);
        // Year 2017 with an advance of 1000; ComputeGeneralFigures reports it as antic.
        addYear(dm, 2017, 1000.0, 500.0);
        addStatement(dm);
        // The first voucher is fully paid (flag E) at 100.005, so its amount is half a cent off a
        // round figure.
        addVoucher(dm, 100.005);
        dm.ttBuoni.edit();
        dm.ttBuoni.field("flag").setAsString("E");
        dm.ttBuoni.field("Imp_Pag").setAsFloat(100.005);
        dm.ttBuoni.post();
        // The second voucher, 40.004, is marked with flagnull; it supplies d0.
        addVoucher(dm, 40.004);
        dm.ttBuoni.edit();
        dm.ttBuoni.field("flagnull").setAsString("1");
        dm.ttBuoni.post();
        dm.ComputeCashSituation();
        dm.RegisterStatement();
        // Marking the registered statement's reimbursement as collected makes it count in e.
        dm.ttRimborsi.first();
        dm.ttRimborsi.edit();
        dm.ttRimborsi.field("INCASSATO").setAsString("1");
        dm.ttRimborsi.post();
        addStatement(dm); // open: its voucher does not count
        addVoucher(dm, 500.0);

        // a is the unrounded sum 100.005+40.004=140.009, hence the tolerance check. b is 100.005
        // rounded to 100.01, and d0 is 40.004 rounded to 40.00. The open statement's 500 appears
        // in none of them.
        const GeneralFigures f = dm.ComputeGeneralFigures();
        QCOMPARE(f.antic, 1000.0);
        QVERIFY(qAbs(f.a - 140.009) < 1e-9);
        QCOMPARE(f.b, 100.01);
        QVERIFY(qAbs(f.e - 100.005) < 1e-9);
        QCOMPARE(f.d0, 40.0);

        QList<QPair<QString, QString>> printed;
        // The callback receives the caption/value pairs that the print button sends, so the test
        // can read them without printing.
        Tfrmgenerale window(
            dm, [&](const QList<QPair<QString, QString>> &values) { printed = values; });
        window.show();
        QTreeWidget *tree = window.tree();
        // The window shows three top-level groups, and the third is expanded when shown.
        QCOMPARE(tree->topLevelItemCount(), 3);
        QVERIFY(tree->topLevelItem(2)->isExpanded());
        // The window shows A as 140,01, the two-decimal rendering of 140.009.
        QCOMPARE(window.valueOf("Totale spese impegnate (A)"), QStringLiteral("140,01"));
        QCOMPARE(window.valueOf("TOTALE RIMBORSI RICEVUTI (E)"), formatMoney(f.e));
        QTreeWidgetItem *received = tree->findItems(QStringLiteral("TOTALE RIMBORSI RICEVUTI (E)"),
                                                    Qt::MatchExactly | Qt::MatchRecursive)
                                        .value(0);
        QVERIFY(received && (received->flags() & Qt::ItemIsEditable));
        // Column 1 of the editable E row is overwritten. The print button then sends the typed
        // text as IMP_RIM instead of the computed figure.
        received->setText(1, QStringLiteral("120,00"));
        window.btnStampaClick();
        QCOMPARE(printed.size(), 16);
        QCOMPARE(printed.at(12), qMakePair(QStringLiteral("IMP_RIM"), QStringLiteral("120,00")));
        QCOMPARE(printed.at(0), qMakePair(QStringLiteral("ANTIC"), QStringLiteral("1.000,00")));

        // ORDAVO_TEMPLATES_DIR comes from the build. The report variables begin with ENTE and ES,
        // followed by the printed pairs starting at ANTIC.
        ReportObjects reports(dm, QStringLiteral(ORDAVO_TEMPLATES_DIR "/"));
        ReportObject &report = Documents::PrintGeneralStatement(
            reports, dm, EntityData {QStringLiteral("Comune di Prova"), {}, {}, {}, {}}, printed);
        QCOMPARE(reports.variables.names().mid(0, 3), QStringList({"ENTE", "ES", "ANTIC"}));
        // On failure, the report's own error text is shown.
        QVERIFY2(report.prepare(), qPrintable(report.error().text()));
        const QString text = report.preparedReport()->bodyText();
        QVERIFY(text.contains(QStringLiteral("RENDICONTO GENERALE")));
        QVERIFY(text.contains(QStringLiteral("120,00")));
        QVERIFY(text.contains(QStringLiteral("140,01")));
    }

    // The quarters of the minutes: where vouchers, payments and discharge acts fall.
    void quarterFigures()
    {
        // A voucher with anything paid gets flag E, otherwise F; flag2 is passed through, and "D"
        // marks the July voucher.
        const auto voucher
            = [](const char *date, double total, double paid, const char *flag2 = "") {
                  return YearVoucher {Date::fromText(QString::fromLatin1(date)), total, paid,
                                      paid > 0 ? QStringLiteral("E") : QStringLiteral("F"),
                                      QString::fromLatin1(flag2)};
              };
        // Statement 1 discharged in August; statement 2, the last, discharged in February.
        const QVector<YearStatement> statements {
            {Date::fromText("10/08/2017"),
             {voucher("15/05/2017", 100, 100), voucher("30/06/2017", 50, 0),
              voucher("01/07/2017", 30, 30, "D")},
             {}},
            {Date::fromText("01/02/2017"), {voucher("15/11/2017", 20, 20)}, {}},
        };
        // The advance is 1000; each row holds one quarter.
        const auto rows = computeQuarterFigures(1000, statements);
        const auto row = [&](int q) {
            const QuarterRow &r = rows[q];
            return QList<double> {r.pagamenti,  r.somme,         r.totaleImpegni,
                                  r.differenze, r.sommeGiacenti, r.totale};
        };
        // Nothing falls in the first quarter, so the whole advance sits as sums held.
        QCOMPARE(row(0), (QList<double> {0, 0, 0, 0, 1000, 0}));
        // May pays 100 and June commits 50 unpaid, so the commitments total 150 with a difference
        // of 50. Sums held fall to 1000-100=900.
        QCOMPARE(row(1),
                 (QList<double> {100, 50, 150, 50, 900,
                                 150})); // the advance carried, less May's payment
        // July's payment was made after registration: committed, not paid. August's discharge
        // adds statement 1's 180.
        QCOMPARE(row(2), (QList<double> {0, 30, 30, 30, 1080, 30}));
        // The last statement's discharge in February never counts.
        QCOMPARE(row(3), (QList<double> {20, 0, 20, 0, 1060, 20}));

        // With no statements, the first quarter holds the whole advance and no quarter shows
        // payments.
        const auto empty = computeQuarterFigures(500, {});
        QCOMPARE(empty[0].sommeGiacenti, 500.0);
        QCOMPARE(empty[3].pagamenti, 0.0);
    }

    // The minutes exported as RTF replace an earlier file, end with the notice, and keep the
    // records the windows stand on.
    void quarterlyMinutesExported()
    {
        TempAppDir dir;
        RecordingHost host;
        TDm dm(dir.path(), host);
        addYear(dm, 2017, 1000.0, 500.0);
        addStatement(dm);
        addVoucher(dm, 80.0);
        dm.ttBuoni.edit();
        // The statement date of 15/05/2017 puts the voucher in the second quarter, index 1, which
        // the TR variable later confirms.
        dm.ttBuoni.field("Data_Rendiconto").setAsDate(Date::fromText("15/05/2017"));
        dm.ttBuoni.post();
        // Saved to check that exporting leaves the voucher table on the same record.
        const qint64 voucher = dm.ttBuoni.field("ID_BUONO").asInteger();
        ReportObjects reports(dm, QStringLiteral(ORDAVO_TEMPLATES_DIR "/"));
        TFrmVerbaleTrim minutes(dm, reports, [] {
            return EntityData {QStringLiteral("Comune di Prova"), {}, {}, {}, {}};
        });
        const QString target = dir.filePath("uscita/Verbale.rtf");
        minutes.setExportPath(target);
        // A file already at the target shows that the export replaces it: the content read back
        // starts with the RTF header, not "vecchio".
        QDir().mkpath(dir.filePath("uscita"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("vecchio");
        old.close();

        MessageBox::startScripting();
        // The typed 1234 comes back as "Euro 1.234,00" in DEPOSITO_EURO.
        minutes.findChild<QLineEdit *>("PerEuro")->setText("1234");
        minutes.PrintQuarterlyVerification(1, QStringLiteral("Esporta"));
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().at(0).caption, QStringLiteral("Avviso"));
        QVERIFY(MessageBox::shown().at(0).text.startsWith(
            QStringLiteral("Il Verbale è Stato salvato nel file: ")));
        MessageBox::stopScripting();
        QFile rtf(target);
        QVERIFY(rtf.open(QIODevice::ReadOnly));
        const QByteArray content = rtf.readAll();
        QVERIFY(content.startsWith("{\\rtf1"));
        QCOMPARE(reports.variables.value("TR").toText(), QStringLiteral("Secondo Trimestre"));
        QCOMPARE(reports.variables.value("TOTALE_IMPEGNI").toText(), QStringLiteral("Euro 80,00"));
        QCOMPARE(reports.variables.value("DEPOSITO_EURO").toText(),
                 QStringLiteral("Euro 1.234,00"));
        // The signed minutes fix the ledger as it is: the head of its journal.
        const QString head = Journal::head(dm.DataBase);
        QCOMPARE(head.size(), 64);
        QCOMPARE(reports.variables.value("IMPRONTA_ARCHIVIO").toText(), head);
        QCOMPARE(dm.ttBuoni.field("ID_BUONO").asInteger(), voucher);
        // After the export, the year table's controls are enabled again.
        QVERIFY(!dm.ttEsercizi.controlsDisabled());
        rtf.close();
        // What a word processor reads of it.
        QProcess unrtf;
        // unrtf is optional: if it is not installed or fails within 20 seconds, the text checks
        // are skipped rather than failing the test.
        unrtf.start(QStringLiteral("unrtf"), {QStringLiteral("--text"), target});
        if (unrtf.waitForFinished(20000) && unrtf.exitCode() == 0) {
            const QString text = QString::fromUtf8(unrtf.readAllStandardOutput());
            QVERIFY(text.contains(QStringLiteral("VERBALE DI VERIFICA DI CASSA")));
            QVERIFY(text.contains(QStringLiteral("Euro 80,00")));
            QVERIFY(text.contains(QStringLiteral("Euro 1.234,00")));
            QVERIFY(text.contains(QStringLiteral("Impronta dell'archivio: ") + head));
        }

        // A target that cannot be written: the reason, no notice, and what was typed stays.
        QFile blocker(dir.filePath("bloccato"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        minutes.setExportPath(dir.filePath("bloccato/Verbale.rtf"));
        MessageBox::startScripting();
        minutes.PrintQuarterlyVerification(1, QStringLiteral("Esporta"));
        // The only box is a Critical one with the reason, with no "Avviso" notice, and the typed
        // deposit survives.
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().at(0).icon, QMessageBox::Critical);
        MessageBox::stopScripting();
        QCOMPARE(minutes.findChild<QLineEdit *>("PerEuro")->text(), QStringLiteral("1234"));
        QVERIFY(!dm.ttEsercizi.controlsDisabled());
    }

    // Made once at the start, the window proposes at each showing what has changed since: the
    // responsible person entered meanwhile and the quarter last ended; what the user chose
    // stays.
    void quarterlyMinutesProposals()
    {
        // The proposal is the last quarter ended, counting from 0. On 13 December that is the
        // third (2). Before any quarter of the year has ended, it is the first (0). For a past
        // year it is the fourth (3).
        QCOMPARE(TFrmVerbaleTrim::proposedQuarter(2026, QDate(2026, 12, 13)), 2);
        QCOMPARE(TFrmVerbaleTrim::proposedQuarter(2026, QDate(2026, 4, 1)), 0);
        QCOMPARE(TFrmVerbaleTrim::proposedQuarter(2026, QDate(2026, 2, 10)), 0);
        QCOMPARE(TFrmVerbaleTrim::proposedQuarter(2025, QDate(2026, 1, 20)), 3);

        TempAppDir dir;
        RecordingHost host;
        TDm dm(dir.path(), host);
        addYear(dm, 2016, 1000.0, 500.0); // today is 15/03/2017: the year gone by
        ReportObjects reports(dm, QStringLiteral(ORDAVO_TEMPLATES_DIR "/"));
        QString responsible;
        // responsible is captured by reference, so each showing reads its value at that moment.
        TFrmVerbaleTrim minutes(dm, reports, [&] {
            return EntityData {QStringLiteral("Comune di Prova"), {}, {}, responsible, {}};
        });
        auto *quarter = minutes.findChild<QComboBox *>("ComboTrimestre");
        auto *name = minutes.findChild<QLineEdit *>("TxtResponsabile");
        minutes.show();
        // Year 2016 with today in 2017 proposes "Quarto", the last quarter of the year gone by.
        QCOMPARE(quarter->currentText(), QStringLiteral("Quarto"));
        QCOMPARE(name->text(), QString());
        minutes.hide();
        // A responsible person entered between showings fills the still-empty field on the next
        // show.
        responsible = QStringLiteral("ROSSI MARIO");
        minutes.show();
        QCOMPARE(name->text(), QStringLiteral("ROSSI MARIO"));
        minutes.hide();
        // Once the user has changed the name and the quarter, a later showing keeps both, even
        // though responsible has changed again.
        name->setText(QStringLiteral("BIANCHI ANNA"));
        quarter->setCurrentIndex(1);
        responsible = QStringLiteral("VERDI LUCA");
        minutes.show();
        QCOMPARE(name->text(), QStringLiteral("BIANCHI ANNA"));
        QCOMPARE(quarter->currentIndex(), 1);
    }

    // The management statement's grid: receipts, vouchers and discharge acts by month.
    void managementGrid()
    {
        // The voucher number is the last field; paid amount and flags are left empty.
        const auto voucher = [](const char *date, double total, qint64 number) {
            return YearVoucher {
                Date::fromText(QString::fromLatin1(date)), total, 0, QString(), QString(), number};
        };
        // Builds a statement from its discharge date, its vouchers and its act number.
        const auto act = [](const char *date, const char *number, QVector<YearVoucher> vouchers) {
            return YearStatement {Date::fromText(QString::fromLatin1(date)), std::move(vouchers),
                                  QString::fromLatin1(number)};
        };
        // An advance in February; in March two discharges (12 and 15), in February one more;
        // the last statement, discharged in April, adds no receipt but lists its act.
        const QVector<YearStatement> statements {
            act("05/03/2017", "12", {voucher("10/05/2017", 100, 7), voucher("11/05/2017", 50, 3)}),
            act("20/03/2017", "15", {voucher("12/05/2017", 25, 9)}),
            act("", "", {voucher("02/06/2017", 0, 11)}),
            act("28/02/2017", "8", {voucher("15/01/2017", 10, 1)}),
            act("03/04/2017", "20", {voucher("20/07/2017", 40, 12)}),
        };
        // The advance of 1000 is mandated on 14/02/2017. grid.cell holds one row per month plus a
        // totals row at index 12; row(r) takes the month from 1.
        const ManagementGrid grid
            = computeManagementGrid(1000, Date::fromText("14/02/2017"), statements);
        const auto row = [&](int r) {
            QStringList cells;
            for (const QString &cell : grid.cell[r - 1])
                cells << cell;
            return cells;
        };
        // January has voucher 1 of 10,00.
        QCOMPARE(row(1),
                 QStringList({"-", "-", "-", "Operazioni dal n. 1 al n. 1", "1", "10,00", "-"}));
        // February receipts are the 1000 advance plus act 8's 10, giving 1.010,00 over two
        // entries.
        QCOMPARE(row(2),
                 QStringList({"Anticipazioni n.1 Rimborsi n. 1", "2", "1.010,00", "-", "-", "-",
                              "n. 8; "}));
        // March collects acts 12 and 15: 100+50+25=175,00.
        QCOMPARE(row(3),
                 QStringList({"- Rimborsi n. 2", "2", "175,00", "-", "-", "-", "n. 12; n. 15; "}));
        QCOMPARE(row(4), QStringList({"-", "-", "-", "-", "-", "-", "n. 20; "}));
        // May's vouchers 7, 3 and 9 give the range 3 to 9 and 175,00.
        QCOMPARE(row(5),
                 QStringList({"-", "-", "-", "Operazioni dal n. 3 al n. 9", "3", "175,00", "-"}));
        QCOMPARE(row(6), QStringList({"-", "-", "-", "-", "-", "-", "-"})); // a month summing to 0
        // Receipts total 1000+10+175=1.185,00. Payments total 10+175+40=225,00; July's 40 is on
        // row 7.
        QCOMPARE(grid.cell[12][2], QStringLiteral("1.185,00"));
        QCOMPARE(grid.cell[12][5], QStringLiteral("225,00"));
        QCOMPARE(grid.riscossioni, 1185.0);

        // Without the mandate's date the advance is in December.
        const ManagementGrid bare = computeManagementGrid(500, Date(), {});
        QCOMPARE(bare.cell[11][0], QStringLiteral("Anticipazioni n.1"));
        QCOMPARE(bare.cell[11][2], QStringLiteral("500,00"));
        QCOMPARE(bare.cell[12][5], QStringLiteral("0,00"));
    }

    void managementDocument()
    {
        TempAppDir dir;
        RecordingHost host;
        TDm dm(dir.path(), host);
        addYear(dm, 2017, 1000.0, 500.0);
        addStatement(dm);
        addVoucher(dm, 80.0);
        ReportObjects reports(dm, QStringLiteral(ORDAVO_TEMPLATES_DIR "/"));
        ReportObject &report = Documents::PrintManagementStatement(
            reports, dm, EntityData {QStringLiteral("Comune di Prova"), {}, {}, {}, {}});
        const QStringList names = reports.variables.names();
        // The first three variables name the entity, year and cashier, and the cell variables
        // follow. The last three names are RISCOSSIONI, PAGAMENTI and SALDO.
        QCOMPARE(names.mid(0, 4), QStringList({"CDENOM", "ANNO", "NOME_ECONOMO", "CEL_1_1"}));
        QCOMPARE(names.at(3 + 36), QStringLiteral("CEL_13_3"));
        QCOMPARE(names.at(3 + 37 + 48), QStringLiteral("CEL_13_6"));
        QCOMPARE(names.mid(3 + 38 + 48), QStringList({"RISCOSSIONI", "PAGAMENTI", "SALDO"}));
        QVERIFY2(report.prepare(), qPrintable(report.error().text()));
        QVERIFY(report.preparedReport()->bodyText().contains(
            QStringLiteral("RENDICONTO DELLA GESTIONE")));
    }
};

// Creates the application QtTest needs and runs every private slot in order.
QTEST_MAIN(TestGeneral)
#include "tst_general.moc"
