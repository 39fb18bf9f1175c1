/*
 * Checks the documents that Documents prints for a voucher, a payment order, the statements and
 * the yearly register, against a ledger rebuilt by init before each test. For each document it
 * checks the exact variables set in m_reports->variables, in order, and texts that the shipped
 * templates produce from them. codeSecondStatement adds chapter and commitment coding for the
 * grouped documents, and textOf prepares a report and returns its body text. The register tests
 * also check that the reimbursement filter is lifted and the current statement restored
 * afterwards, including when the callback throws. When pdftotext is installed, one test reads the
 * exported PDF back.
 */
#include "ReportTesting.h"
#include "data/Attachments.h"
#include "data/TDm.h"
#include "reports/Documents.h"
#include "reports/PreparedReport.h"
#include "reports/ReportObjects.h"
#include "support/CodingFixture.h"
#include "support/LedgerBuilder.h"
#include "support/TestSupport.h"

#include <QtTest>

using namespace LedgerBuilder;

namespace {
// Entity name, telephone, fax and two names; orderVoucher shows them as CENTE, CTEL, CFAX, CRESP
// and CDIR.
const EntityData kEntity {QStringLiteral("Comune di Prova"), QStringLiteral("050 123456"),
                          QStringLiteral("050 654321"), QStringLiteral("ROSSI MARIO"),
                          QStringLiteral("BIANCHI ANNA")};

// Each variable as "NAME=kind:value", in the order the document set them.
QStringList variables(const ReportVariables &v)
{
    // Indexed by int(value.kind()), so this order has to follow ReportValue::Kind; a Date value
    // prints as "date".
    static const char *const kinds[] = {"null", "text", "int", "num", "date", "bool"};
    QStringList out;
    for (const QString &name : v.names()) {
        const ReportValue value = v.value(name);
        // Dates go through Date::toText and the rest through toText, giving entries such as
        // "CBUONO=int:1" or "CDATA_B=date:15/03/2017".
        out << name + QLatin1Char('=') + QLatin1String(kinds[int(value.kind())]) + QLatin1Char(':')
                + (value.kind() == ReportValue::Kind::Date ? value.toDate().toText()
                                                           : value.toText());
    }
    return out;
}
} // namespace

// The documents of a voucher and of the statements: the variables each sets, and the text the
// shipped templates make of them.
class TestDocuments : public QObject
{
    Q_OBJECT
private:
    // Held by pointer so that init can give each test a new directory.
    std::unique_ptr<TempAppDir> m_dir;
    RecordingHost m_host;
    std::unique_ptr<TDm> m_dm;
    std::unique_ptr<ReportObjects> m_reports;
    // The id addStatement returns for the open statement. The register tests compare it to check
    // that the statement current before printing is current again.
    qint64 m_secondStatement = 0;

    // The open statement 2 gets three more vouchers, and its four are coded: two on chapter
    // 1010/2 and commitment 45/2017, one on chapter 205 and commitment 7/2017, one not at all.
    void codeSecondStatement()
    {
        TDm &dm = *m_dm;
        // After moving to the last, open statement, first() reaches its voucher from init. That id
        // is read before three more vouchers are added.
        dm.ttRendiconto.last();
        dm.ttBuoni.first();
        const qint64 first = dm.ttBuoni.field("ID_BUONO").asInteger();
        const qint64 second = addVoucher(dm, 25.5);
        const qint64 third = addVoucher(dm, 14.5);
        addVoucher(dm, 10.0);
        using CodingFixture::Coding;
        // Chapter "1010", article "2", commitment 45/2017, then mission, programme, title,
        // macroaggregate and account code, as the expected group heading prints them.
        const Coding office {"1010", "2", 2017, 45, "01", "03", "1", "03", "U.1.03.01.02.001"};
        CodingFixture::codeVoucher(dm.DataBase, first, office);
        CodingFixture::codeVoucher(dm.DataBase, third, office);
        CodingFixture::codeVoucher(dm.DataBase, second,
                                   {"205", "", 2017, 7, "04", "02", "1", "03", "U.1.03.02.99.999"});
        // Only chapter 1010/2 and commitment 45/2017 get descriptions, so the heading for chapter
        // 205 has none.
        CodingFixture::addChapter(dm.Registers, "1010", "2", "Cancelleria e stampati");
        CodingFixture::addCommitment(dm.Registers, 2017, 45, "1010", 500.0,
                                     "Forniture per gli uffici");
    }

    // On a failed prepare the error is logged and an empty text returned, so the caller's contains
    // checks fail after the logged error.
    QString textOf(ReportObject &report)
    {
        if (!report.prepare()) {
            qWarning() << report.error().text();
            return QString();
        }
        return report.preparedReport()->bodyText();
    }

private slots:
    void initTestCase() { pinTestEnvironment(); }

    // Year 2017 (advance 5.000,00, mandate 12 of 20/01/2017): statement 1 registered with two
    // vouchers and their reimbursements (the first collected), statement 2 open with a voucher
    // without supplier.
    void init()
    {
        // A new directory and TDm for each test, so no test sees another's edits.
        m_dir = std::make_unique<TempAppDir>();
        m_dm = std::make_unique<TDm>(m_dir->path(), m_host);
        TDm &dm = *m_dm;
        // The supplier's address fields become CSPETT_2, CCITTA, CCAP and CPROV in the order
        // voucher.
        const qint64 supplier = addSupplier(dm, QStringLiteral("CARTOLERIA ROSSI SRL"));
        dm.ttDitte.edit();
        dm.ttDitte.field("Indirizzo").setAsString("VIA ROMA 1");
        dm.ttDitte.field("Citta").setAsString("PISA");
        dm.ttDitte.field("Cap").setAsString("56100");
        dm.ttDitte.field("Prov").setAsString("PI");
        dm.ttDitte.post();
        addYear(dm, 2017);
        dm.ttEsercizi.edit();
        dm.ttEsercizi.field("NUM_MANDATO").setAsInteger(12);
        dm.ttEsercizi.field("DATA_MANDATO").setAsDate(Date::fromText("20/01/2017"));
        dm.ttEsercizi.post();
        addStatement(dm);
        // Net 1234.5 plus VAT 271.59 gives the 1506.09 total. The single item is 100 × 12.345, and
        // its unit price prints as "12,35".
        addVoucher(dm, 1506.09, supplier);
        Table &v = dm.ttBuoni;
        v.edit();
        v.field("Totale").setAsFloat(1234.5);
        v.field("Iva_tot").setAsFloat(271.59);
        v.field("Prot_B").setAsString("P/7");
        v.field("Richiedente").setAsString("UFFICIO TECNICO");
        v.field("Data_Rendiconto").setAsDate(Date::fromText("15/02/2017"));
        v.field("N_fattura").setAsString("F 12");
        v.field("flag").setAsString("E");
        v.field("Imp_Pag").setAsFloat(1506.09);
        v.field("Data_pag").setAsDate(Date::fromText("01/03/2017"));
        v.field("Capitolo").setAsString("1010");
        v.post();
        Table &items = dm.ttBuoni_Items;
        items.append();
        items.field("Prodotto").setAsString("RISME CARTA A4");
        items.field("Quantita").setAsInteger(100);
        items.field("Imp_Un").setAsFloat(12.345);
        items.field("Imp_Tot").setAsFloat(1234.5);
        items.field("IVA").setAsFloat(22);
        items.field("Imp_Iva").setAsFloat(271.59);
        items.field("Imp_Ivato").setAsFloat(1506.09);
        items.field("Dati_Iva").setAsString("I");
        items.post();
        // A second voucher of 40.0 with no supplier, so statement 1 totals 1506.09 + 40 = 1546.09.
        addVoucher(dm, 40.0);
        // The cash situation is computed before statement 1 is registered.
        dm.ComputeCashSituation();
        dm.RegisterStatement();
        Table &refunds = dm.ttRimborsi;
        // Only the first reimbursement is marked collected, with number 31. The register tests
        // expect only collected ones in the register, and two reimbursements in all.
        refunds.first();
        refunds.edit();
        refunds.field("INCASSATO").setAsString("1");
        refunds.field("N_RIMBORSO").setAsInteger(31);
        refunds.post();
        // Statement 2 stays open, with one voucher of 60.0 and no supplier.
        m_secondStatement = addStatement(dm);
        addVoucher(dm, 60.0);
        dm.ttRendiconto.first();
        dm.ttBuoni.first();
        // Built last, on the finished ledger, reading templates from the directory the build
        // defines.
        m_reports = std::make_unique<ReportObjects>(dm, QStringLiteral(ORDAVO_TEMPLATES_DIR "/"));
    }

    void cleanup()
    {
        // The reports are destroyed before the TDm they were built on. m_dir is replaced by the
        // next init.
        m_reports.reset();
        m_dm.reset();
    }

    void orderVoucher()
    {
        ReportObject &report = Documents::PrintVoucher(*m_reports, *m_dm, kEntity);
        // The exact names, kinds and values in setting order; an unset text prints as "text:" with
        // nothing after the colon.
        QCOMPARE(variables(m_reports->variables),
                 QStringList({"CENTE=text:Comune di Prova",
                              "CTEL=text:050 123456",
                              "CFAX=text:050 654321",
                              "CNPROT=text:P/7",
                              "CRIF=text:UFFICIO TECNICO",
                              "CPROT=text:",
                              "CDEL=date:30/12/1899",
                              "CBUONO=int:1",
                              "CDATA_B=date:15/03/2017",
                              "CIMP=int:0",
                              "CDATA_R=text:15/02/2017",
                              "CSPETT_1=text:CARTOLERIA ROSSI SRL",
                              "CSPETT_2=text:VIA ROMA 1",
                              "CCITTA=text:PISA",
                              "CCAP=text:56100",
                              "CPROV=text:PI",
                              "CTIT=text:",
                              "CTOT=text:1234,5",
                              "CTOT1=text:1506,09",
                              "CTOTIVA=text:271,59",
                              "CFUN=text:",
                              "CSER=text:",
                              "CINT=text:",
                              "CCAPIT=text:1010",
                              "CRESP=text:ROSSI MARIO",
                              "CDIR=text:BIANCHI ANNA"}));
        const QString text = textOf(report);
        // Amounts print with a thousands dot and two decimals, as in "1.234,50" and "1.506,09".
        for (const char *expected :
             {"BUONO D'ORDINE N. 1 del 15/03/2017", "CARTOLERIA ROSSI SRL", "56100 PISA (PI)",
              "RISME CARTA A4", "12,35", "1.234,50", "271,59", "1.506,09",
              "Si invita la ditta in indirizzo a fornire quanto segue:",
              "che presenta la necessaria disponibilità.", "BIANCHI ANNA"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        // What the preview calls it, and the file name it proposes.
        QCOMPARE(report.preparedReport()->title(), QStringLiteral("Buono 1 del 2017"));
    }

    // A voucher without a supplier record, and one without items.
    void withoutSupplierOrItems()
    {
        // The last voucher of the current statement, added without a supplier or items.
        m_dm->ttBuoni.last();
        Documents::PrintVoucher(*m_reports, *m_dm, kEntity);
        // Each supplier variable is set to an empty text, and fr1 must still prepare.
        for (const char *name : {"CSPETT_1", "CSPETT_2", "CCITTA", "CCAP", "CPROV"})
            QCOMPARE(m_reports->variables.value(QString::fromLatin1(name)).toText(), QString());
        QVERIFY(m_reports->fr1.prepare());
        ReportObject &payment = Documents::PrintPaymentOrder(*m_reports, *m_dm, kEntity);
        QCOMPARE(m_reports->variables.value("CDITTA").toText(), QString());
        QVERIFY(payment.prepare());
    }

    void paymentOrder()
    {
        ReportObject &report = Documents::PrintPaymentOrder(*m_reports, *m_dm, kEntity);
        // CIMP is now a number holding the amount paid, CDATA the payment date and CSCONT the
        // invoice number.
        QCOMPARE(variables(m_reports->variables),
                 QStringList({"CENTE=text:Comune di Prova", "CBUONO=int:1", "CIMP=num:1506,09",
                              "CDITTA=text:CARTOLERIA ROSSI SRL", "CDATA=date:01/03/2017",
                              "CSCONT=text:F 12", "CRESP=text:ROSSI MARIO"}));
        const QString text = textOf(report);
        for (const char *expected : {"DISPOSITIVO DI PAGAMENTO DEL BUONO N. 1", "QUIETANZA",
                                     "1.506,09", "Lì, 01/03/2017", "F 12"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    }

    void statementTitle_data()
    {
        QTest::addColumn<int>("statement");
        QTest::addColumn<QString>("title");
        // The first statement's title holds "\r"; the printed text shows it as " / ".
        QTest::newRow("first") << 0 << "MANDATO PER\rANTICIPAZIONE INIZIALE";
        QTest::newRow("later") << 1 << "RICOSTITUZIONE FONDO";
    }
    void statementTitle()
    {
        QFETCH(int, statement);
        QFETCH(QString, title);
        // Position 0 is statement 1 and position 1 is statement 2.
        m_dm->ttRendiconto.moveTo(statement);
        ReportObject &report = Documents::PrintStatement(*m_reports, *m_dm, kEntity);
        QCOMPARE(m_reports->variables.value("TITOLORIMB").toText(), title);
        // Past the first four entries, both statements set the same mandate figures: number 12,
        // its date and 5000.
        QCOMPARE(
            variables(m_reports->variables).mid(4),
            QStringList({"NRIMB=int:12", "DATARIMB=date:20/01/2017", "OGGETTO=text:Anticipazione",
                         "IMPRIMB=num:5000", "disp=num:5000", "cassa=num:5000", "rendic=int:0"}));
        const QString text = textOf(report);
        QVERIFY(text.contains(statement == 0
                                  ? QStringLiteral("MANDATO PER / ANTICIPAZIONE INIZIALE")
                                  : QStringLiteral("RICOSTITUZIONE FONDO")));
        // Statement 1 totals 1506.09 + 40 = 1546.09; statement 2 has only its 60.00 voucher.
        QVERIFY(
            text.contains(statement == 0 ? QStringLiteral("1.546,09") : QStringLiteral("60,00")));
    }

    // The statement can count the documents attached to each of its vouchers.
    void statementCountsAttachedDocuments()
    {
        m_dm->ttRendiconto.first();
        ReportObject &report = Documents::PrintStatement(*m_reports, *m_dm, kEntity);
        m_dm->ttBuoni.first();
        const Attachments::Voucher voucher {m_dm->dataDirectory(), 2017,
                                            m_dm->ttBuoni.field("ID_BUONO").asInteger()};
        const QString scan = m_dir->filePath(QStringLiteral("ricevuta.pdf"));
        QFile file(scan);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4");
        file.close();
        QString error;
        // The same scan added twice counts as two attachments, which the template below must print
        // as ":2".
        QVERIFY(!Attachments::add(voucher, scan, &error).isEmpty());
        QVERIFY(!Attachments::add(voucher, scan, &error).isEmpty());
        // The template is replaced after PrintStatement has set its variables and data. "{{data
        // frdb1}}" repeats the paragraph for each voucher, printing its number and ALLEGATI of its
        // id.
        report.loadFromText(
            QStringLiteral(
                "{{data frdb1}}<p>[frdb1.N_Buono]:[ALLEGATI(frdb1.ID_BUONO)]</p>{{end}}"),
            QStringLiteral("conta.frf"));
        const QString text = textOf(report);
        QVERIFY2(
            text.contains(QStringLiteral("%1:2").arg(m_dm->ttBuoni.field("N_Buono").asInteger())),
            qPrintable(text));
    }

    void yearWithoutMandateDate()
    {
        m_dm->ttEsercizi.edit();
        // With the mandate date cleared, the statement's DATARIMB is an empty Date, while the
        // register's VR1 is a text.
        m_dm->ttEsercizi.field("DATA_MANDATO").clear();
        m_dm->ttEsercizi.post();
        Documents::PrintStatement(*m_reports, *m_dm, kEntity);
        QCOMPARE(m_reports->variables.value("DATARIMB").toDate(), Date());
        // The callback does nothing, so the register is only prepared, not shown.
        Documents::PrintRegister(*m_reports, *m_dm, kEntity, [](ReportObject &) {});
        QCOMPARE(m_reports->variables.value("VR1").toText(), QStringLiteral("30/12/1899"));
    }

    // Only collected reimbursements are in the register; afterwards the filter is gone and the
    // statement that was current is current again, also when showing fails.
    void registerOfTheYear()
    {
        // The open statement is made current, and must be current again after printing.
        m_dm->ttRendiconto.last();
        QString text;
        const QString pdf = m_dir->filePath(QStringLiteral("registro.pdf"));
        // The callback runs while ttRimborsi is filtered; the PDF is exported inside it, during
        // that window.
        Documents::PrintRegister(*m_reports, *m_dm, kEntity, [&](ReportObject &report) {
            QVERIFY(m_dm->ttRimborsi.filtered());
            text = textOf(report);
            QVERIFY(report.exportToPdf(pdf));
        });
        // What the office files: the PDF read back has the same figures.
        if (haveTool(QStringLiteral("pdftotext"))) {
            const QString filed = runTool(QStringLiteral("pdftotext"),
                                          {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            for (const char *expected :
                 {"REGISTRO DEI RENDICONTI - ESERCIZIO 2017", "1.506,09", "Buono N.1", "40,00"})
                QVERIFY2(filed.contains(QString::fromUtf8(expected)), expected);
            // "Buono N.2" belongs to the uncollected reimbursement, so it must not reach the filed
            // PDF.
            QVERIFY(!filed.contains(QStringLiteral("Buono N.2")));
        }
        QCOMPARE(variables(m_reports->variables),
                 QStringList({"ENTE=text:Comune di Prova", "ES=int:2017", "VR0=int:12",
                              "VR1=text:20/01/2017", "VR2=text:Anticipazione", "VR3=num:5000",
                              "ANTIC=num:5000"}));
        QVERIFY(text.contains(QStringLiteral("Rendiconto n. 1 - registrato")));
        QVERIFY(text.contains(QStringLiteral("Rendiconto n. 2 - aperto")));
        QVERIFY(text.contains(QStringLiteral("Buono N.1")));
        QVERIFY(!text.contains(QStringLiteral("Buono N.2")));
        QVERIFY(!m_dm->ttRimborsi.filtered());
        QCOMPARE(m_dm->ttRendiconto.field("ID_RENDICONTO").asInteger(), m_secondStatement);

        // This time statement 1 is current. The callback's exception must leave PrintRegister,
        // after the filter is lifted and statement 1 made current again.
        m_dm->ttRendiconto.first();
        bool thrown = false;
        try {
            Documents::PrintRegister(*m_reports, *m_dm, kEntity,
                                     [](ReportObject &) { throw std::runtime_error("stampante"); });
        } catch (const std::runtime_error &) {
            thrown = true;
        }
        QVERIFY(thrown);
        QVERIFY(!m_dm->ttRimborsi.filtered());
        // Both reimbursements are visible once the filter is gone.
        QCOMPARE(m_dm->ttRimborsi.recordCount(), 2);
        QCOMPARE(m_dm->ttRendiconto.field("N_Rendiconto").asInteger(), 1);
    }

    // The grouped statement: one group per chapter and commitment, by chapter number, with its
    // coding and subtotal; the vouchers without coding last; the same total as the statement.
    void statementByChapterAndCommitment()
    {
        codeSecondStatement();
        ReportObject &grouped = Documents::PrintStatementByChapter(*m_reports, *m_dm, kEntity);
        // NREND is the open statement's number, 2.
        QCOMPARE(m_reports->variables.value("NREND").toInteger(), 2);
        const QString text = textOf(grouped);
        const QStringList expected {
            "Esercizio finanziario 2017 - spese per capitolo e impegno",
            "Capitolo 205 - Impegno n. 7/2017 - Missione 04, Programma 02, Titolo 1, "
            "Macroaggregato 03, Piano dei conti U.1.03.02.99.999",
            "4 | 15/03/2017 |  |  |  | 25,50 |",
            "Totale del capitolo e impegno (buoni: 1) | 25,50 | 0,00",
            "Capitolo 1010/2 - Cancelleria e stampati - Impegno n. 45/2017 - Forniture per gli "
            "uffici - Missione 01, Programma 03, Titolo 1, Macroaggregato 03, Piano dei conti "
            "U.1.03.01.02.001",
            "3 | 15/03/2017 |  |  |  | 60,00 |",
            "5 | 15/03/2017 |  |  |  | 14,50 |",
            "Totale del capitolo e impegno (buoni: 2) | 74,50 | 0,00",
            "Senza codifica\n6 | 15/03/2017 |  |  |  | 10,00 |",
            "Totale senza codifica (buoni: 1) | 10,00 | 0,00",
            "Totale del rendiconto (buoni: 4) | 110,00 |",
            "Spese rendicontate | 110,00"};
        // Each part is searched for after the end of the previous one. This checks order as well:
        // chapter 205 before 1010/2, and the uncoded voucher last. The group totals 25.50 + 74.50
        // + 10.00 give the statement's 110.00.
        qsizetype at = 0;
        for (const QString &part : expected) {
            const qsizetype found = text.indexOf(part, at);
            QVERIFY2(found >= 0, qPrintable(part + QStringLiteral("\n---\n") + text));
            at = found + part.size();
        }
        // The statement as it always printed: the same vouchers, the same total.
        const QString plain = textOf(Documents::PrintStatement(*m_reports, *m_dm, kEntity));
        // The plain statement labels its total "(4 buoni)" and has no uncoded group.
        QVERIFY(plain.contains(QStringLiteral("Totale del rendiconto (4 buoni) | 110,00")));
        QVERIFY(!plain.contains(QStringLiteral("Senza codifica")));
    }

    // The grouped register: each statement's groups, then the year's; the groups follow the
    // statements only while the document is made, and the statement that was current comes back.
    void registerByChapterAndCommitment()
    {
        codeSecondStatement();
        QString text;
        Documents::PrintRegisterByChapter(*m_reports, *m_dm, kEntity, [&](ReportObject &report) {
            QVERIFY(m_dm->ttRimborsi.filtered());
            text = textOf(report);
        });
        // In the year summary, the uncoded group joins statement 1's two vouchers with statement
        // 2's 10.00: 1546.09 + 10 = 1556.09. Adding 25.50 and 74.50 gives 1656.09 over 6 vouchers.
        const QStringList expected {
            "Rendiconto n. 1 - registrato",
            "Senza codifica\n1 | 15/03/2017 | UFFICIO TECNICO | CARTOLERIA ROSSI SRL | F 12 | "
            "1.506,09 | 1.506,09\n2 | 15/03/2017 |  |  |  | 40,00 |",
            "Totale senza codifica (buoni: 2) | 1.546,09 | 1.506,09",
            "Totale spese rendicontate | 1.546,09 |",
            "Rimborsi incassati:",
            "Rendiconto n. 2 - aperto",
            "Capitolo 205 - Impegno n. 7/2017",
            "Capitolo 1010/2 - Cancelleria e stampati",
            "Senza codifica",
            "Totale spese rendicontate | 110,00",
            "Riepilogo dell'esercizio per capitolo e impegno",
            "Capitolo 205 - Impegno n. 7/2017 | 04 | 02 | 1 | 03 | U.1.03.02.99.999 | 1 | 25,50",
            "Capitolo 1010/2 - Cancelleria e stampati - Impegno n. 45/2017 - Forniture per gli "
            "uffici | 01 | 03 | 1 | 03 | U.1.03.01.02.001 | 2 | 74,50",
            "Senza codifica |  |  |  |  |  | 3 | 1.556,09",
            "Totale dell'esercizio | 6 | 1.656,09"};
        qsizetype at = 0;
        for (const QString &part : expected) {
            const qsizetype found = text.indexOf(part, at);
            QVERIFY2(found >= 0, qPrintable(part + QStringLiteral("\n---\n") + text));
            at = found + part.size();
        }
        QVERIFY(!m_dm->ttRimborsi.filtered());
        QCOMPARE(m_dm->ttRendiconto.field("ID_RENDICONTO").asInteger(), m_secondStatement);
        // Moving along the statements afterwards leaves the groups alone.
        const int groups = m_reports->coding.groups.recordCount();
        m_dm->ttRendiconto.first();
        QCOMPARE(m_reports->coding.groups.recordCount(), groups);
    }

    void decimalTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // decimalText uses a decimal comma and drops trailing zeros. 0.1 + 0.2 prints as "0,3",
        // without the binary remainder, and 12.05 keeps both decimals.
        QTest::newRow("one decimal") << 1234.5 << "1234,5";
        QTest::newRow("whole") << 100.0 << "100";
        QTest::newRow("sum of tenths") << 0.1 + 0.2 << "0,3";
        QTest::newRow("cents") << 12.05 << "12,05";
    }
    void decimalTexts()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(Documents::decimalText(value), text);
    }
};

// Creates the application and runs the slots in order, with init before and cleanup after each
// test.
QTEST_MAIN(TestDocuments)
#include "tst_documents.moc"
