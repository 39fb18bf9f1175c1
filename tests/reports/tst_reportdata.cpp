/*
 * Tests the documents of ReportObjects against a real TDm data module in a temporary directory.
 * init() builds two statements, with two and three vouchers. It marks the first statement
 * registered and its second voucher paid, then parks the cursors on those two rows. Each case
 * loads a template into fr0, fr1 or fr2 and checks the prepared text. The walk case also checks
 * that cursors, the currentChanged signal and the disabled-controls state are restored afterwards.
 * cleanup() drops the reports before the data module they were built over.
 */
#include "ReportTesting.h"
#include "data/TDm.h"
#include "reports/PreparedReport.h"
#include "reports/ReportObjects.h"
#include "support/LedgerBuilder.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QtTest>

using namespace LedgerBuilder;

// The data module's documents walk its real tables: statements and, inside each, its vouchers.
class TestReportData : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TempAppDir> m_dir;
    RecordingHost m_host;
    std::unique_ptr<TDm> m_dm;
    std::unique_ptr<ReportObjects> m_reports;
    // Ids kept from init(), so the cases can check that preparing a report returns the cursors to
    // these rows.
    qint64 m_firstStatement = 0;
    qint64 m_secondVoucher = 0;

    // Reads an integer field from the table's current row.
    qint64 id(Table &table, const char *field)
    {
        return table.field(QString::fromLatin1(field)).asInteger();
    }

private slots:
    void initTestCase() { pinTestEnvironment(); }

    void init()
    {
        m_dir = std::make_unique<TempAppDir>();
        m_dm = std::make_unique<TDm>(m_dir->path(), m_host);
        const qint64 supplier = addSupplier(*m_dm, QStringLiteral("ROSSI S.R.L."));
        addYear(*m_dm, 2017);
        // Vouchers go to the statement added last, as the fr0 case's "1: 2 buoni" and "2: 3 buoni"
        // confirm.
        m_firstStatement = addStatement(*m_dm);
        addVoucher(*m_dm, 100.005, supplier);
        m_secondVoucher = addVoucher(*m_dm, 250.5);
        // Registered, and its second voucher paid after the registration.
        Table &statements = m_dm->ttRendiconto;
        // Each table is edited at its current row, here the statement and the voucher just added.
        statements.edit();
        statements.field(QStringLiteral("Registrato")).setAsString(QStringLiteral("1"));
        statements.post();
        Table &vouchers = m_dm->ttBuoni;
        vouchers.edit();
        vouchers.field(QStringLiteral("flag2")).setAsString(QStringLiteral("D"));
        vouchers.field(QStringLiteral("Data_pag"))
            .setAsDate(Date::fromText(QStringLiteral("10/03/2017")));
        vouchers.post();
        addStatement(*m_dm);
        addVoucher(*m_dm, 10.125);
        addVoucher(*m_dm, 20);
        addVoucher(*m_dm, 30.555, supplier);

        // ENTE and ES feed the page header that statementsWithTheirVouchers compares.
        m_reports = std::make_unique<ReportObjects>(*m_dm, m_dir->path());
        m_reports->variables.setText(QStringLiteral("ENTE"), QStringLiteral("Comune di Prova"));
        m_reports->variables.setInteger(QStringLiteral("ES"), 2017);
        // The office stands on the second voucher of the first statement.
        QVERIFY(m_dm->ttRendiconto.locate(QStringLiteral("ID_RENDICONTO"), m_firstStatement));
        QVERIFY(m_dm->ttBuoni.locate(QStringLiteral("ID_BUONO"), m_secondVoucher));
    }

    void cleanup()
    {
        // Reports go first because they were built over *m_dm and read its tables.
        m_reports.reset();
        m_dm.reset();
    }

    void statementsWithTheirVouchers()
    {
        // Counts currentChanged on the statements table while the report walks every statement.
        QSignalSpy moved(&m_dm->ttRendiconto, &DataSet::currentChanged);
        ReportObject &report = m_reports->fr1;
        report.clear();
        QVERIFY(report.loadFromFile(fixturePath(QStringLiteral("registro.frf"))));
        QVERIFY2(report.prepare(), qPrintable(report.error().text()));
        // The fixture file ends with a newline, so one is appended before comparing.
        const QString text = report.preparedReport()->bodyText() + QLatin1Char('\n');
        // On a mismatch, the actual text is written beside the build so it can be diffed against,
        // or used to replace, the fixture.
        if (text != readFixture(QStringLiteral("registro.txt"))) {
            QFile actual(QStringLiteral("registro.actual.txt"));
            if (actual.open(QIODevice::WriteOnly))
                actual.write(text.toUtf8());
        }
        QCOMPARE(text, readFixture(QStringLiteral("registro.txt")));
        QCOMPARE(report.preparedReport()->pageHeaderText(0),
                 QStringLiteral("Comune di Prova - Registro dei rendiconti 2017"));

        // The office is where it was, and its windows heard of the walk once, at the end.
        QCOMPARE(id(m_dm->ttRendiconto, "ID_RENDICONTO"), m_firstStatement);
        QCOMPARE(id(m_dm->ttBuoni, "ID_BUONO"), m_secondVoucher);
        // One signal is expected: neither silence nor one signal per visited row.
        QCOMPARE(moved.count(), 1);
        // The walk must leave both tables with their controls enabled again.
        QVERIFY(!m_dm->ttRendiconto.controlsDisabled());
        QVERIFY(!m_dm->ttBuoni.controlsDisabled());
    }

    void mainDataSetOfFr0()
    {
        // fr0's bands walk frdb0 without naming it; ROUND2 is not among its functions.
        ReportObject &report = m_reports->fr0;
        // COUNT(frdbB) stands before the frdbB band it counts, so prepare must fail. The second
        // template moves the inner band ahead of the paragraph.
        report.loadFromText(QStringLiteral("{{data}}<p>[frdb0.N_Rendiconto]: [COUNT(frdbB)]</p>\n"
                                           "{{data frdbB}}{{end}}{{end}}"),
                            QStringLiteral("fr0.frf"));
        QVERIFY(!report.prepare());
        report.loadFromText(
            QStringLiteral("{{data}}\n{{data frdbB}}{{end}}\n"
                           "<p>[frdb0.N_Rendiconto]: [COUNT(frdbB)] buoni</p>\n{{end}}"),
            QStringLiteral("fr0.frf"));
        QVERIFY2(report.prepare(), qPrintable(report.error().text()));
        // One line per statement, giving its number and the count of its vouchers: 2 for the
        // first, 3 for the second.
        QCOMPARE(report.preparedReport()->bodyText(), QStringLiteral("1: 2 buoni\n2: 3 buoni"));

        // fr0 registers no ROUND2, so the name is an unknown function.
        report.loadFromText(QStringLiteral("[ROUND2(1.005)]"), QStringLiteral("fr0.frf"));
        QVERIFY(!report.prepare());
        QVERIFY(report.error().text().contains(QStringLiteral("funzione sconosciuta: ROUND2")));
    }

    void frdb1FollowsWhatItIsPointedAt()
    {
        ReportObject &report = m_reports->fr1;
        report.loadFromText(
            QStringLiteral("{{data frdb1}}<p>[frdb1.N_Buono]</p>{{end}}<p>fine</p>"),
            QStringLiteral("rendic.frf"));
        // Bound to nothing yet: a band without rows.
        QVERIFY(report.prepare());
        // An unbound data set yields no rows, so only the text after the band prints.
        QCOMPARE(report.preparedReport()->bodyText(), QStringLiteral("fine"));
        // Bound to ttBuoni, the band prints only the two vouchers of the current statement,
        // numbered 1 and 2.
        m_reports->frdb1.setDataSet(&m_dm->ttBuoni);
        QVERIFY(report.prepare());
        QCOMPARE(report.preparedReport()->bodyText(), QStringLiteral("1\n2\nfine"));
    }

    void detailOfTheCurrentRecordOutsideBands()
    {
        // Outside any band a field reads the current record: the voucher the office stands on.
        ReportObject &report = m_reports->fr2;
        report.loadFromText(
            QStringLiteral(
                "<p>[frdbB.N_Buono] [FORMAT(frdbB.Totale1; ',0.00')] [frdbC.IMPORTO]|</p>"),
            QStringLiteral("buono.frf"));
        QVERIFY(report.prepare());
        // Voucher 2, its 250.5 formatted with ',0.00' as 250,50 (no thousands separator below
        // 1000), and an empty frdbC.IMPORTO before the bar.
        QCOMPARE(report.preparedReport()->bodyText(), QStringLiteral("2 250,50 |"));
    }
};

QTEST_MAIN(TestReportData)
#include "tst_reportdata.moc"
