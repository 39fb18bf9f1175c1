#include "cash/Tfrmgenerale.h"
#include "data/GeneralStatement.h"
#include "core/Money.h"
#include "data/TDm.h"
#include "reports/Documents.h"
#include "reports/PreparedReport.h"
#include "reports/ReportObjects.h"
#include "support/LedgerBuilder.h"
#include "support/TestSupport.h"

#include <QTreeWidget>
#include <QtTest>

using namespace LedgerBuilder;

namespace {
QString shown(const QVector<GeneralRow> &rows, const QString &caption, int nth = 0)
{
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
    void initTestCase() { pinTestEnvironment(); }

    void rows_data()
    {
        QTest::addColumn<qint64>("rest");
        QTest::addColumn<qint64>("inuti");
        QTest::addColumn<QStringList>("expected"); // caption=value, "#2" picks the second row
        QTest::newRow("year open") << qint64(0) << qint64(0)
                                   << QStringList{"Restituzione Anticipazione=", "Reversale n.=",
                                                  "Saldo Anticipazione Economato=1.000,00", "Reversale n.#1=0",
                                                  "Importo =0,00", "Restituzione somme impegnate non utilizzate=0,00",
                                                  "Differenza tra somme impegnate e utilizzate (A-B-C)=30,00",
                                                  "Totale somme in cassa per pagamenti ancora da effettuare (C)=70,00",
                                                  "Totale spese rendicontate=400,00", "SALDO=850,00"};
        QTest::newRow("advance returned") << qint64(7) << qint64(0)
                                          << QStringList{"Restituzione Anticipazione=1.000,00", "Reversale n.=7",
                                                         "Saldo Anticipazione Economato=0,00",
                                                         "Restituzione Anticipazione#1=1.000,00",
                                                         "Totale spese rendicontate=1.400,00", "SALDO=-150,00"};
        QTest::newRow("unspent returned") << qint64(0) << qint64(9)
                                          << QStringList{"Reversale n.#1=9", "Importo =30,00",
                                                         "Restituzione somme impegnate non utilizzate=30,00",
                                                         "Totale uscite (B+C+D)=400,00"};
    }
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
            QString caption = line.section(QLatin1Char('='), 0, 0);
            const QString value = line.section(QLatin1Char('='), 1);
            int nth = 0;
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
        addYear(dm, 2017, 1000.0, 500.0);
        addStatement(dm);
        addVoucher(dm, 100.005);
        dm.ttBuoni.edit();
        dm.ttBuoni.field("flag").setAsString("E");
        dm.ttBuoni.field("Imp_Pag").setAsFloat(100.005);
        dm.ttBuoni.post();
        addVoucher(dm, 40.004);
        dm.ttBuoni.edit();
        dm.ttBuoni.field("flagnull").setAsString("1");
        dm.ttBuoni.post();
        dm.ComputeCashSituation();
        dm.RegisterStatement();
        dm.ttRimborsi.first();
        dm.ttRimborsi.edit();
        dm.ttRimborsi.field("INCASSATO").setAsString("1");
        dm.ttRimborsi.post();
        addStatement(dm); // open: its voucher does not count
        addVoucher(dm, 500.0);

        const GeneralFigures f = dm.ComputeGeneralFigures();
        QCOMPARE(f.antic, 1000.0);
        QVERIFY(qAbs(f.a - 140.009) < 1e-9);
        QCOMPARE(f.b, 100.01);
        QVERIFY(qAbs(f.e - 100.005) < 1e-9);
        QCOMPARE(f.d0, 40.0);

        QList<QPair<QString, QString>> printed;
        Tfrmgenerale window(dm, [&](const QList<QPair<QString, QString>> &values) { printed = values; });
        window.show();
        QTreeWidget *tree = window.tree();
        QCOMPARE(tree->topLevelItemCount(), 3);
        QVERIFY(tree->topLevelItem(2)->isExpanded());
        QCOMPARE(window.valueOf("Totale spese impegnate (A)"), QStringLiteral("140,01"));
        QCOMPARE(window.valueOf("TOTALE RIMBORSI RICEVUTI (E)"), formatMoney(f.e));
        QTreeWidgetItem *received = tree->findItems(QStringLiteral("TOTALE RIMBORSI RICEVUTI (E)"),
                                                    Qt::MatchExactly | Qt::MatchRecursive).value(0);
        QVERIFY(received && (received->flags() & Qt::ItemIsEditable));
        received->setText(1, QStringLiteral("120,00"));
        window.btnStampaClick();
        QCOMPARE(printed.size(), 16);
        QCOMPARE(printed.at(12), qMakePair(QStringLiteral("IMP_RIM"), QStringLiteral("120,00")));
        QCOMPARE(printed.at(0), qMakePair(QStringLiteral("ANTIC"), QStringLiteral("1.000,00")));

        ReportObjects reports(dm, QStringLiteral(ORDAVO_TEMPLATES_DIR "/"));
        ReportObject &report = Documents::PrintGeneralStatement(reports, dm, EntityData{QStringLiteral("Comune di Prova")}, printed);
        QCOMPARE(reports.variables.names().mid(0, 3), QStringList({"ENTE", "ES", "ANTIC"}));
        QVERIFY2(report.prepare(), qPrintable(report.error().text()));
        const QString text = report.preparedReport()->bodyText();
        QVERIFY(text.contains(QStringLiteral("RENDICONTO GENERALE")));
        QVERIFY(text.contains(QStringLiteral("120,00")));
        QVERIFY(text.contains(QStringLiteral("140,01")));
    }
};

QTEST_MAIN(TestGeneral)
#include "tst_general.moc"
