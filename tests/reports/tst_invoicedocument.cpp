/*
 * Loads supplier e-invoice fixtures into an `InvoiceDocument` and checks both the report variables
 * it sets and the text the shipped template prints from them. One `ReportVariables` member is
 * handed to every `InvoiceDocument` built in the slots; `load` fills it and returns the
 * `ReportObject` to prepare. The slots cover the variable set and its order, the rendering of an
 * ordinary signed and a simplified invoice, the replacement of lines on a second load, and the
 * formatting of unit prices.
 */
#include "einvoice/EInvoiceFile.h"
#include "reports/InvoiceDocument.h"
#include "reports/PreparedReport.h"
#include "reports/ReportVariables.h"
#include "support/TestSupport.h"

#include <QtTest>

namespace {

// The entity name prints as "CENTE" and in the page footer.
const EntityData kEntity {QStringLiteral("Comune di Prova"), QString(), QString(),
                          QStringLiteral("ROSSI MARIO"), QString()};

// Fixtures are read from the einvoice folder under the fixtures directory.
EInvoiceFile invoiceFile(const QString &name)
{
    return readEInvoiceFile(QStringLiteral(ORDAVO_FIXTURES_DIR "/einvoice/") + name);
}

} // namespace

// A supplier's invoice as a document: the variables it sets and what the shipped template
// makes of them.
class TestInvoiceDocument : public QObject
{
    Q_OBJECT
private:
    // Shared by every slot; each `InvoiceDocument` writes into it on `load`, so its values reflect
    // the last load.
    ReportVariables m_variables;

private slots:
    // Pins the test environment; no date is given here, unlike the filing tests.
    void initTestCase() { pinTestEnvironment(); }

    void variables()
    {
        InvoiceDocument document(m_variables, QStringLiteral(ORDAVO_TEMPLATES_DIR "/"));
        document.load(invoiceFile(QStringLiteral("partita-iva-diversa.xml")), kEntity);
        QStringList got;
        // The comparison follows the order of `names()`, so it checks which variables exist and in
        // what order.
        for (const QString &name : m_variables.names()) {
            const ReportValue value = m_variables.value(name);
            // Date values are turned into text through the date type; all other kinds through
            // `toText`.
            got << name + QLatin1Char('=')
                    + (value.kind() == ReportValue::Kind::Date ? value.toDate().toText()
                                                               : value.toText());
        }
        // The file carries no total, so 122 is taken from the VAT summary, 100 + 22, and noted.
        // The file holds two invoices and only the first is read.
        QCOMPARE(got,
                 QStringList({"CENTE=Comune di Prova",
                              "FE_FORNITORE=FERRAMENTA VERDI SNC",
                              "FE_FORNITORE_PIVA=IT11111111111",
                              "FE_FORNITORE_CF=",
                              "FE_FORNITORE_INDIRIZZO=VIA DEI MILLE 22",
                              "FE_FORNITORE_CAP=56125",
                              "FE_FORNITORE_COMUNE=PISA",
                              "FE_FORNITORE_PROV=PI",
                              "FE_FORNITORE_NAZIONE=IT",
                              "FE_CLIENTE=COMUNE DI PROVA",
                              "FE_CLIENTE_PIVA=",
                              "FE_CLIENTE_CF=80001234567",
                              "FE_CLIENTE_INDIRIZZO=PIAZZA DEL MUNICIPIO 1",
                              "FE_CLIENTE_CAP=56121",
                              "FE_CLIENTE_COMUNE=PISA",
                              "FE_CLIENTE_PROV=",
                              "FE_CLIENTE_NAZIONE=IT",
                              "FE_TIPO=TD01",
                              "FE_TIPO_DESCR=Fattura",
                              "FE_NUMERO=88",
                              "FE_DATA=20/03/2017",
                              "FE_DIVISA=EUR",
                              "FE_FORMATO=FPR12",
                              "FE_SEMPLIFICATA=",
                              "FE_CAUSALE=",
                              "FE_IMPONIBILE=100",
                              "FE_IMPOSTA=22",
                              "FE_TOTALE=122",
                              "FE_TOTALE_NOTA=calcolato dal riepilogo IVA",
                              "FE_FIRMA=Il file non è firmato digitalmente.",
                              "FE_FILE=partita-iva-diversa.xml",
                              "FE_NOTA=Il file contiene 2 fatture: è stata letta solo la prima (n. "
                              "88 del 20/03/2017)."}));
    }

    void rendersInvoice_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("notShown");
        // A signed `.p7m` fixture: the invoice inside is shown along with a valid-signature line,
        // without the computed-total note or the multiple-invoice note.
        QTest::newRow("ordinary, signed")
            << "ordinaria.xml.p7m"
            << QStringList {"CARTOLERIA ROSSI SRL",
                            "VIA ROMA, 1",
                            "56100 PISA (PI)",
                            "Partita IVA IT01234567890 - Codice fiscale 01234567890",
                            "FATTURA",
                            "n. FPA 12/17 del 10/03/2017",
                            "Spett.le",
                            "PIAZZA DEL MUNICIPIO 1",
                            "Causale: Fornitura del buono d'ordine n. 1",
                            "Risme carta A4 80 g/m² & buste",
                            "3,50",
                            "35,00",
                            "Codice degli enti locali, edizione 2017",
                            "Riepilogo IVA",
                            "7,70",
                            "1,80",
                            "EUR 80,00",
                            "EUR 9,50",
                            "EUR 89,50",
                            "Firma digitale valida di MARIO ROSSI"}
            << QStringList {"calcolato", "Importo IVA compresa", "fatture:"};
        // A simplified invoice: amounts are VAT-inclusive, and with no total given it is computed
        // from the lines: 61,00 + 12,10 = 73,10.
        QTest::newRow("simplified")
            << "semplificata.xml"
            << QStringList {"MARIO BIANCHI",
                            "06012 CITTÀ DI CASTELLO (PG)",
                            "FATTURA SEMPLIFICATA",
                            "n. 45 del 16/03/2017",
                            "Importo IVA compresa",
                            "Riparazione serratura dell'ufficio protocollo",
                            "61,00",
                            "EUR 61,00",
                            "EUR 12,10",
                            "EUR 73,10",
                            "Totale calcolato dalle righe: la fattura non lo indica.",
                            "Il file non è firmato digitalmente."}
            << QStringList {"Causale", "IT09876543210 -"};
    }
    void rendersInvoice()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, notShown);
        InvoiceDocument document(m_variables, QStringLiteral(ORDAVO_TEMPLATES_DIR "/"));
        ReportObject &report = document.load(invoiceFile(file), kEntity);
        QVERIFY2(report.prepare(), qPrintable(report.error().text()));
        const QString text = report.preparedReport()->bodyText();
        for (const QString &s : shown)
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral("\n---\n") + text));
        for (const QString &s : notShown)
            QVERIFY2(!text.contains(s), qPrintable(s));
        // The footer of page 1 must carry the entity name and the office label.
        QVERIFY(report.preparedReport()->pageFooterText(1).contains(
            QStringLiteral("Comune di Prova - Servizio Economato - ")));
    }

    // A second invoice through the same document replaces the first one's lines.
    void loadReplacesTheLines()
    {
        InvoiceDocument document(m_variables, QStringLiteral(ORDAVO_TEMPLATES_DIR "/"));
        document.load(invoiceFile(QStringLiteral("ordinaria.xml")), kEntity);
        // The ordinary invoice has two lines.
        QCOMPARE(document.lines().recordCount(), 2);
        ReportObject &report
            = document.load(invoiceFile(QStringLiteral("partita-iva-diversa.xml")), kEntity);
        // After the second load only its single line and single VAT summary row remain, so `load`
        // clears earlier rows rather than appending.
        QCOMPARE(document.lines().recordCount(), 1);
        QCOMPARE(document.vatSummary().recordCount(), 1);
        QVERIFY(report.prepare());
        // The first invoice's line text must be gone from the render.
        QVERIFY(!report.preparedReport()->bodyText().contains(QStringLiteral("Risme")));
    }

    void unitPrices_data()
    {
        // Prices show at least two decimals and up to eight, with '.' grouping thousands and ','
        // as the decimal mark.
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("fuel, three decimals") << 1.589 << "1,589";
        QTest::newRow("two decimals at least") << 3.5 << "3,50";
        QTest::newRow("whole") << 10.0 << "10,00";
        QTest::newRow("grouped") << 1234.5 << "1.234,50";
        QTest::newRow("eight decimals") << 0.12345678 << "0,12345678";
    }
    void unitPrices()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(invoiceDecimalText(value), text);
    }
};

QTEST_MAIN(TestInvoiceDocument)
#include "tst_invoicedocument.moc"
