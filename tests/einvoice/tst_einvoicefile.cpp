/*
 * Tests reading a supplier's electronic invoice from bytes or from a file path: which fields are
 * extracted, which signature state is reported, and which files are refused with which reason and
 * message. Helpers in the anonymous namespace either load fixture files or build invoice markup in
 * memory, so each limit can be approached from just below and just above. Data-driven slots fill a
 * table in their _data function; the matching slot runs readEInvoiceData or readEInvoiceFile on
 * each row. Refusals arrive as EInvoiceError exceptions; the slots compare the reason exactly and
 * the message only by its prefix. The bound tests also time each read against kPromptly.
 */
#include "einvoice/EInvoiceError.h"
#include "einvoice/EInvoiceFile.h"
#include "einvoice/EInvoiceParser.h"
#include "einvoice/XmlLimits.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The fixture directory comes from the build as a string literal macro, so it joins with
// "/einvoice/" at compile time.
QString fixturePath(const QString &name)
{
    return QStringLiteral(ORDAVO_FIXTURES_DIR "/einvoice/") + name;
}

// Loads a fixture's raw bytes so a test can alter them or pass them under a different file name
// than the one on disk.
QByteArray fixture(const QString &name)
{
    QFile file(fixturePath(name));
    // qFatal stops the whole test run, not just the current row, so a missing fixture cannot pass
    // as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// Fifteen significant digits with 'g' drops trailing zeros. 35.0 prints as "35", 3.5 as "3.5", and
// 99999999999.98 keeps all of its fourteen digits, which lets the data tables write amounts in
// their shortest form.
QString num(double value)
{
    return QString::number(value, 'g', 15);
}

// Fields are joined with "|" so that one string compares a whole party, document or line; an empty
// field shows up as two adjacent bars.
QString joined(const QStringList &parts)
{
    return parts.join(QLatin1Char('|'));
}

// A small ordinary invoice; an empty argument leaves its element out.
QByteArray smallInvoice(const QString &number, const QString &date, const QString &vatCode,
                        const QString &total = QStringLiteral("12.20"))
{
    // An empty value gives an empty string, so the element is left out entirely rather than
    // written empty. That is how the "no number, no date" row produces an invoice that lacks them.
    const auto element = [](const char *name, const QString &value) {
        return value.isEmpty() ? QString()
                               : QStringLiteral("<%1>%2</%1>").arg(QLatin1String(name), value);
    };
    return QStringLiteral("<?xml version=\"1.0\"?>\n"
                          "<p:FatturaElettronica versione=\"FPR12\" xmlns:p=\"urn:prova\">\n"
                          "<FatturaElettronicaHeader><CedentePrestatore><DatiAnagrafici>%1"
                          "<Anagrafica><Denominazione>DITTA</Denominazione></Anagrafica>"
                          "</DatiAnagrafici></CedentePrestatore></FatturaElettronicaHeader>\n"
                          "<FatturaElettronicaBody><DatiGenerali><DatiGeneraliDocumento>\n"
                          "%2%3\n%4\n"
                          "</DatiGeneraliDocumento></DatiGenerali></FatturaElettronicaBody>\n"
                          "</p:FatturaElettronica>\n")
        .arg(vatCode.isEmpty() ? QString()
                               : QStringLiteral("<IdFiscaleIVA><IdPaese>IT</IdPaese><IdCodice>%1"
                                                "</IdCodice></IdFiscaleIVA>")
                                     .arg(vatCode),
             element("Data", date), element("Numero", number),
             element("ImportoTotaleDocumento", total))
        .toUtf8();
}

// An ordinary invoice numbered `number` (which may be any markup), with `goods` as its
// DatiBeniServizi and `extra` after them; the goods are on line 5, the extra on line 6.
QByteArray invoiceWith(const QByteArray &number, const QByteArray &goods = QByteArray(),
                       const QByteArray &extra = QByteArray())
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<p:FatturaElettronica versione=\"FPR12\" xmlns:p=\"urn:prova\">\n"
           "<FatturaElettronicaHeader><CedentePrestatore><DatiAnagrafici><IdFiscaleIVA>"
           "<IdPaese>IT</IdPaese><IdCodice>01234567890</IdCodice></IdFiscaleIVA>"
           "</DatiAnagrafici></CedentePrestatore></FatturaElettronicaHeader>\n"
           "<FatturaElettronicaBody><DatiGenerali><DatiGeneraliDocumento><Data>2017-03-10</Data>"
           "<Numero>"
        + number
        + "</Numero></DatiGeneraliDocumento></DatiGenerali>\n"
          "<DatiBeniServizi>"
        + goods + "</DatiBeniServizi>\n" + extra
        + "\n</FatturaElettronicaBody>\n"
          "</p:FatturaElettronica>\n";
}

// A simplified invoice numbered 7 with `goods` as its DatiBeniServizi.
QByteArray simplifiedWith(const QByteArray &goods)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<FatturaElettronicaSemplificata versione=\"FSM10\">\n"
           "<FatturaElettronicaHeader><CedentePrestatore><IdFiscaleIVA><IdPaese>IT</IdPaese>"
           "<IdCodice>01234567890</IdCodice></IdFiscaleIVA></CedentePrestatore>"
           "</FatturaElettronicaHeader>\n"
           "<FatturaElettronicaBody><DatiGenerali><DatiGeneraliDocumento><Data>2017-03-10</Data>"
           "<Numero>7</Numero></DatiGeneraliDocumento></DatiGenerali>\n"
        + goods
        + "\n</FatturaElettronicaBody>\n"
          "</FatturaElettronicaSemplificata>\n";
}

// `levels` elements one inside the other around `inside`.
QByteArray nested(int levels, const QByteArray &inside = QByteArray())
{
    // For example, nested(2, "x") gives "<a><a>x</a></a>". Each level adds one to the depth of
    // whatever contains the result.
    return QByteArray("<a>").repeated(levels) + inside + QByteArray("</a>").repeated(levels);
}

// An element with `count` attributes, `prefix` giving their names.
QByteArray withAttributes(int count, const QByteArray &prefix = "a")
{
    // For example, withAttributes(3) gives `<e a0="1" a1="1" a2="1">`. The element is left open,
    // so callers must add "</e>" themselves.
    QByteArray element = "<e";
    for (int i = 0; i < count; ++i)
        element += " " + prefix + QByteArray::number(i) + "=\"1\"";
    return element + ">";
}

// A VAT summary row of an ordinary invoice.
QByteArray summaryRow(const QByteArray &rate, const QByteArray &taxable, const QByteArray &tax)
{
    // Summary rows carry no Natura and no EsigibilitaIVA. splitPayment_data inserts these into the
    // text when a row needs them.
    return "<DatiRiepilogo><AliquotaIVA>" + rate + "</AliquotaIVA><ImponibileImporto>" + taxable
        + "</ImponibileImporto><Imposta>" + tax + "</Imposta></DatiRiepilogo>";
}

// How many elements `xml` holds.
int elementCount(const QByteArray &xml)
{
    // Each start tag and each self-closing tag has one "<" that is not part of "</" or "<?". For
    // example, "<a><b/></a>" has 3 "<" and 1 "</", which counts 2 elements. Comments or CDATA in
    // the markup would throw the count off; none of the generated invoices contain any.
    return int(xml.count('<') - xml.count("</") - xml.count("<?"));
}

QByteArray utf16(const QByteArray &utf8)
{
    // The declaration is rewritten to name UTF-16 so that it matches the bytes that follow.
    const QString text
        = QString::fromUtf8(utf8).replace(QStringLiteral("UTF-8"), QStringLiteral("UTF-16"));
    // The FF FE byte order mark comes first, followed by the raw bytes of the string's UTF-16 code
    // units, two per character.
    return QByteArray("\xFF\xFE")
        + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// The same markup in UTF-7, where "<" is written "+ADw-" and ">" "+AD4-".
QByteArray utf7(const QByteArray &ascii)
{
    // Only the tag delimiters are re-encoded. Every other ASCII character reads the same in UTF-7,
    // so a scan that looked at raw bytes instead of decoded characters would see no tags at all.
    QByteArray text = ascii;
    text.replace("<", "+ADw-").replace(">", "+AD4-");
    // The declaration itself stays in plain ASCII, which is how the reader learns the encoding
    // before it meets any "+ADw-".
    return "<?xml version=\"1.0\" encoding=\"UTF-7\"?>" + text;
}

// A hostile file is refused at once, whatever its shape: milliseconds in an optimised build. A
// second stays clear of a busy machine's noise and far below the minutes such files once cost.
constexpr qint64 kPromptly = 1000;

} // namespace

// Reading a supplier's invoice file: the fields the office uses, its signature, and the files
// that are refused with their reason.
class TestEInvoiceFile : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before any row of any slot.
    void initTestCase() { pinTestEnvironment(); }

    // Each column except bodies holds a whole record joined with "|" in the order given in its
    // comment, so one mismatch shows the full record that differs.
    void readsInvoices_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("supplier"); // name|VAT number|tax code|address|CAP|town|prov
        QTest::addColumn<QString>("customer"); // name|VAT number|tax code|address|town
        QTest::addColumn<QString>("document"); // type|currency|number|date
        QTest::addColumn<QStringList>(
            "lines"); // n|description|qty|unit|price|rate|nature|total|vat
        QTest::addColumn<QStringList>("vat"); // rate|nature|taxable|tax
        QTest::addColumn<QString>("totals"); // taxable|tax|total|where the total comes from
        QTest::addColumn<int>("bodies");

        // Shared by the first four rows, which read the same supplier from the plain file, the DER
        // envelope and the base64 envelope.
        const QString supplier = QStringLiteral(
            "CARTOLERIA ROSSI SRL|IT01234567890|01234567890|VIA ROMA, 1|56100|PISA|PI");
        const QString customer
            = QStringLiteral("COMUNE DI PROVA||80001234567|PIAZZA DEL MUNICIPIO 1|PISA");
        // The second line has no quantity: an amount, not goods counted.
        const QStringList lines {
            QStringLiteral("1|Risme carta A4 80 g/m² & buste|10|PZ|3.5|22||35|0"),
            QStringLiteral("2|Codice degli enti locali, edizione 2017|||45|4||45|0")};
        const QStringList vat {QStringLiteral("22||35|7.7"), QStringLiteral("4||45|1.8")};
        // The same content read bare, inside a DER envelope and inside a base64 envelope must give
        // identical fields.
        for (const char *file : {"ordinaria.xml", "ordinaria.xml.p7m", "ordinaria-base64.xml.p7m"})
            QTest::newRow(file) << file << "FPA12" << supplier << customer
                                << "TD01|EUR|FPA 12/17|10/03/2017" << lines << vat
                                << "80|9.5|89.5|stated" << 1;
        // The stamp duty is in the stated total and nowhere else: the stated total wins.
        QTest::newRow("stated total with stamp duty")
            << "totale-diverso.xml"
            << "FPA12" << supplier << customer
            << "TD01|EUR|2017/FATTURA-ELETTRONICA/0123|01/03/2017" << lines << vat
            << "80|9.5|91.5|stated" << 1;
        // This fixture's total is expected to come from its VAT summary, 100 taxable plus 22 tax
        // giving 122, and to report two bodies.
        QTest::newRow("ns2 prefix, total from the VAT summary, two invoices")
            << "partita-iva-diversa.xml"
            << "FPR12"
            << "FERRAMENTA VERDI SNC|IT11111111111||VIA DEI MILLE 22|56125|PISA|PI"
            << "COMUNE DI PROVA||80001234567|PIAZZA DEL MUNICIPIO 1|PISA"
            << "TD01|EUR|88|20/03/2017" << QStringList {"1|Lampade a led|4||25|22||100|0"}
            << QStringList {"22||100|22"} << "100|22|122|summary" << 2;
        // Amounts VAT included; the second line's VAT is worked out of its amount.
        QTest::newRow("simplified")
            << "semplificata.xml"
            << "FSM10"
            << "MARIO BIANCHI|IT09876543210||PIAZZA GARIBALDI 3|06012|CITTÀ DI CASTELLO|PG"
            << "COMUNE DI PROVA||80001234567|PIAZZA DEL MUNICIPIO 1|PISA"
            << "TD07|EUR|45|16/03/2017"
            << QStringList {"1|Riparazione serratura dell'ufficio protocollo|||61|22||61|11",
                            "2|Duplicazione chiavi|||12.1|10||12.1|0"}
            << QStringList {"22||50|11", "10||11|1.1"} << "61|12.1|73.1|lines" << 1;
    }
    void readsInvoices()
    {
        QFETCH(QString, file);
        QFETCH(QString, version);
        QFETCH(QString, supplier);
        QFETCH(QString, customer);
        QFETCH(QString, document);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, vat);
        QFETCH(QString, totals);
        QFETCH(int, bodies);

        // Going through readEInvoiceFile covers opening the file too; fileName is expected to be
        // the bare name without the fixture directory.
        const EInvoiceFile read = readEInvoiceFile(fixturePath(file));
        QCOMPARE(read.fileName, file);
        const EInvoice &inv = read.invoice;
        QCOMPARE(inv.version, version);
        // The format is derived from the version: only FSM10 counts as simplified.
        QCOMPARE(inv.format,
                 version == QLatin1String("FSM10") ? EInvoice::Format::Simplified
                                                   : EInvoice::Format::Ordinary);
        const EInvoiceParty &s = inv.supplier;
        QCOMPARE(
            joined({s.name, s.vatNumber(), s.taxCode, s.address, s.postalCode, s.town, s.province}),
            supplier);
        const EInvoiceParty &c = inv.customer;
        QCOMPARE(joined({c.name, c.vatNumber(), c.taxCode, c.address, c.town}), customer);
        QCOMPARE(joined({inv.documentType, inv.currency, inv.number, inv.date.toText()}), document);
        QStringList gotLines;
        for (const EInvoiceLine &l : inv.lines)
            gotLines << joined({QString::number(l.number), l.description,
                                l.hasQuantity ? num(l.quantity) : QString(), l.unit,
                                num(l.unitPrice), num(l.vatRate), l.nature, num(l.total),
                                num(l.vat)});
        QCOMPARE(gotLines, lines);
        QStringList gotVat;
        for (const EInvoiceVatRow &r : inv.vatSummary)
            gotVat << joined({num(r.rate), r.nature, num(r.taxable), num(r.tax)});
        QCOMPARE(gotVat, vat);
        // The array follows the order of the totalSource values, so value 0 reads "stated", 1
        // "summary" and 2 "lines". A reordered enum would need this array reordered too.
        static const char *const sources[] = {"stated", "summary", "lines"};
        QCOMPARE(joined({num(inv.taxable), num(inv.tax), num(inv.total),
                         QLatin1String(sources[int(inv.totalSource)])}),
                 totals);
        QCOMPARE(inv.bodyCount, bodies);
    }

    // A public body's invoice under split payment (EsigibilitaIVA "S") tells the VAT the body
    // keeps for the Treasury: that of the rows so marked, summed in cents like every figure.
    // Invoices without the mark, and simplified ones, which have no summary, are as ever.
    void splitPayment_data()
    {
        // split is the expected splitPayment flag and vat the expected splitVat amount.
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("split");
        QTest::addColumn<double>("vat");
        // Builds a summary row with an EsigibilitaIVA element placed just before the closing tag.
        const auto row = [](const QByteArray &rate, const QByteArray &taxable,
                            const QByteArray &tax, const QByteArray &chargeability) {
            QByteArray text = summaryRow(rate, taxable, tax);
            // Inserting at the position of "</DatiRiepilogo>" puts the new element inside the row,
            // after Imposta.
            text.insert(text.size() - int(strlen("</DatiRiepilogo>")),
                        "<EsigibilitaIVA>" + chargeability + "</EsigibilitaIVA>");
            return text;
        };
        // For the fixture with two rates the expected split VAT is 9.5, the 7.7 + 1.8 of both of
        // its rows.
        QTest::newRow("public body's invoice, two rates")
            << fixture(QStringLiteral("ordinaria.xml")) << true << 9.5;
        QTest::newRow("no chargeability given")
            << fixture(QStringLiteral("partita-iva-diversa.xml")) << false << 0.0;
        QTest::newRow("simplified") << fixture(QStringLiteral("semplificata.xml")) << false << 0.0;
        // "I" and "D" rows are valid chargeability values but not split payment, so both the flag
        // and the amount stay at zero.
        QTest::newRow("immediate")
            << invoiceWith("7", row("22.00", "100.00", "22.00", "I")) << false << 0.0;
        QTest::newRow("deferred") << invoiceWith("7", row("22.00", "100.00", "22.00", "D")) << false
                                  << 0.0;
        // 0.01 + 0.02 + 49382.69 = 49382.72. Summed as doubles this might not land on that exact
        // value, while a sum in integer cents does, and QCOMPARE checks the double against the
        // literal.
        QTest::newRow("cents of three rates")
            << invoiceWith("7",
                           row("22.00", "0.05", "0.01", "S") + row("10.00", "0.15", "0.02", "S")
                               + row("4.00", "1234567.25", "49382.69", "S"))
            << true << 49382.72;
        // The second row gets Natura N1 and chargeability "I", so it adds nothing and the split
        // VAT stays at the first row's 22.
        QTest::newRow("only the marked row")
            << invoiceWith("7",
                           row("22.00", "100.00", "22.00", "S")
                               + row("0.00", "16.00", "0.00", "I")
                                     .replace("<AliquotaIVA>", "<Natura>N1</Natura><AliquotaIVA>"))
            << true << 22.0;
    }
    // Reads from memory under a fixed file name, so only the content decides the result.
    void splitPayment()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, split);
        QFETCH(double, vat);
        const EInvoice invoice = readEInvoiceData(xml, QStringLiteral("fattura.xml")).invoice;
        QCOMPARE(invoice.splitPayment, split);
        QCOMPARE(invoice.splitVat, vat);
    }

    // The signature is reported and never stops the reading; the envelope is found by its
    // content as well as by its name.
    void signatureIsReported_data()
    {
        // state is the expected SignatureCheck state, text its wording for the office, and
        // firstLine the first invoice line's description, which proves the content was read.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<SignatureCheck::State>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("firstLine");

        // The same DER bytes are also passed under an .xml name, so the envelope has to be
        // recognised by its content rather than its extension.
        const QByteArray der = fixture(QStringLiteral("ordinaria.xml.p7m"));
        const QString valid = QStringLiteral(
            "Firma digitale valida di MARIO ROSSI: il contenuto è quello firmato. Il certificato "
            "del firmatario non è stato verificato presso il certificatore.");
        const QString risme = QStringLiteral("Risme carta A4 80 g/m² & buste");
        QTest::newRow("plain XML")
            << "ordinaria.xml" << fixture(QStringLiteral("ordinaria.xml"))
            << SignatureCheck::State::Unsigned << "Il file non è firmato digitalmente." << risme;
        // A plain XML file with a .p7m name is read as XML and reported as unsigned, not refused.
        QTest::newRow("plain XML named .p7m")
            << "fattura.xml.p7m" << fixture(QStringLiteral("ordinaria.xml"))
            << SignatureCheck::State::Unsigned << "Il file non è firmato digitalmente." << risme;
        QTest::newRow("DER") << "ordinaria.xml.p7m" << der << SignatureCheck::State::Valid << valid
                             << risme;
        QTest::newRow("DER named .xml")
            << "fattura.xml" << der << SignatureCheck::State::Valid << valid << risme;
        QTest::newRow("base64") << "ordinaria-base64.xml.p7m"
                                << fixture(QStringLiteral("ordinaria-base64.xml.p7m"))
                                << SignatureCheck::State::Valid << valid << risme;
        // One letter of the signed content changed after signing, the length kept.
        QByteArray altered = der;
        // Checked before the replace so that an altered fixture cannot turn this row into a plain
        // copy of the valid one.
        QVERIFY(altered.contains("Risme carta"));
        // The replacement has the same length, so the envelope's length fields still hold and the
        // envelope opens. Only the signature comparison can catch the change.
        altered.replace("Risme carta", "Rismo carta");
        QTest::newRow("altered after signing")
            << "ordinaria.xml.p7m" << altered << SignatureCheck::State::Invalid
            << "Firma digitale non valida: il contenuto non corrisponde a quello firmato da "
               "MARIO ROSSI."
            << "Rismo carta A4 80 g/m² & buste";
        // Without the signer's certificate, verification cannot be done, so the state is
        // NotChecked rather than Invalid.
        QTest::newRow("no certificate to check against")
            << "senza-certificato.xml.p7m" << fixture(QStringLiteral("senza-certificato.xml.p7m"))
            << SignatureCheck::State::NotChecked
            << "Firma digitale non verificata: il file non contiene il certificato del firmatario."
            << risme;
    }
    // Every row must yield the same invoice number and a readable first line, whatever its
    // signature state.
    void signatureIsReported()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, data);
        QFETCH(SignatureCheck::State, state);
        QFETCH(QString, text);
        QFETCH(QString, firstLine);
        const EInvoiceFile read = readEInvoiceData(data, fileName);
        QCOMPARE(read.signature.state, state);
        QCOMPARE(read.signature.text(), text);
        QCOMPARE(read.invoice.number, QStringLiteral("FPA 12/17"));
        // value(0) returns an empty line when there are no lines, so an invoice without lines
        // fails the comparison instead of crashing the test.
        QCOMPARE(read.invoice.lines.value(0).description, firstLine);
    }

    void refusals_data()
    {
        // reason is compared exactly; message is compared only as a prefix of the error's message.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<EInvoiceError::Reason>("reason");
        QTest::addColumn<QString>("message"); // the whole text, or the part that does not vary

        using R = EInvoiceError::Reason;
        // Only the prefix up to "colonna" is fixed, because the column number comes from the XML
        // reader.
        QTest::newRow("malformed")
            << "malformata.xml" << fixture(QStringLiteral("malformata.xml")) << R::MalformedXml
            << "Il file non è un documento XML ben formato: errore alla "
               "riga 13, colonna";
        QTest::newRow("not XML at all")
            << "fattura.xml" << QByteArray("%PDF-1.4 una fattura in PDF") << R::MalformedXml
            << "Il file non è un documento XML ben formato: errore alla riga 1,";
        // A DOCTYPE is refused as a reason of its own, before any of its content would be used.
        QTest::newRow("DOCTYPE") << "doctype.xml" << fixture(QStringLiteral("doctype.xml"))
                                 << R::Doctype
                                 << "Il file contiene una dichiarazione DOCTYPE, che una fattura "
                                    "elettronica non prevede: per sicurezza non viene letto.";
        // Well-formed XML whose root is not FatturaElettronica is refused, and the message names
        // the root's local name without its ns3 prefix.
        QTest::newRow("other XML")
            << "notifica.xml"
            << QByteArray("<?xml version=\"1.0\"?><ns3:RicevutaConsegna xmlns:ns3=\"urn:x\">"
                          "<IdentificativoSdI>1</IdentificativoSdI></ns3:RicevutaConsegna>")
            << R::NotAnInvoice
            << "Il file non è una fattura elettronica: il suo elemento principale è "
               "«RicevutaConsegna», non «FatturaElettronica».";
        // Both missing items are reported together in a single message.
        QTest::newRow("no number, no date")
            << "f.xml" << smallInvoice(QString(), QString(), QStringLiteral("01234567890"))
            << R::MissingData
            << "La fattura elettronica è incompleta: mancano il numero e la data.";
        // With no IdFiscaleIVA and no CodiceFiscale, the supplier cannot be identified.
        QTest::newRow("no supplier id")
            << "f.xml" << smallInvoice(QStringLiteral("7"), QStringLiteral("2017-03-10"), QString())
            << R::MissingData
            << "La fattura elettronica è incompleta: manca la partita IVA o il codice fiscale del "
               "fornitore.";
        QTest::newRow("decimal comma")
            << "f.xml"
            << smallInvoice(QStringLiteral("7"), QStringLiteral("2017-03-10"),
                            QStringLiteral("01234567890"), QStringLiteral("12,20"))
            << R::BadValue
            << "La fattura elettronica contiene un valore non valido: «12,20» nell'elemento "
               "ImportoTotaleDocumento, alla riga 6.";
        QTest::newRow("Italian date")
            << "f.xml"
            << smallInvoice(QStringLiteral("7"), QStringLiteral("10/03/2017"),
                            QStringLiteral("01234567890"))
            << R::BadValue
            << "La fattura elettronica contiene un valore non valido: «10/03/2017» nell'elemento "
               "Data, alla riga 5.";
        const QByteArray der = fixture(QStringLiteral("ordinaria.xml.p7m"));
        // Half of a DER envelope cannot be opened, and this message differs from the
        // text-named-.p7m row only after "(.p7m)".
        QTest::newRow("truncated envelope")
            << "ordinaria.xml.p7m" << der.left(der.size() / 2) << R::SignedFileUnreadable
            << "Il file firmato digitalmente non si apre: non è una busta di firma CAdES (.p7m) "
               "leggibile.";
        // A .p7m name over content that is neither DER nor base64 is refused, while plain XML
        // under the same name is read in signatureIsReported_data.
        QTest::newRow("text named .p7m")
            << "fattura.xml.p7m" << QByteArray("questa non è una busta di firma")
            << R::SignedFileUnreadable
            << "Il file firmato digitalmente non si apre: non è una busta di firma CAdES (.p7m), "
               "né binaria né in base64.";
        // Whitespace only counts as empty, and the message names the file.
        QTest::newRow("empty") << "vuota.xml" << QByteArray(" \n") << R::Unreadable
                               << "Il file «vuota.xml» è vuoto.";
    }
    // Reaching the line after the read means no exception was thrown, so the row fails.
    void refusals()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, data);
        QFETCH(EInvoiceError::Reason, reason);
        QFETCH(QString, message);
        try {
            readEInvoiceData(data, fileName);
            QFAIL("the file was taken");
        } catch (const EInvoiceError &error) {
            // The full message is printed on failure, so a changed wording shows up in the test
            // log.
            QVERIFY2(error.message().startsWith(message), qPrintable(error.message()));
            QCOMPARE(error.reason(), reason);
        }
    }

    // The size is checked before the file is read: one byte over the limit is refused by its
    // size, a file at the limit is read (and refused for what it holds).
    void sizeIsBoundedBeforeReading_data()
    {
        // -1 means no file is written, so opening the path fails.
        QTest::addColumn<qint64>("size"); // -1: no file
        QTest::addColumn<EInvoiceError::Reason>("reason");
        QTest::addColumn<QString>("message");
        // One byte over the limit is refused as too large, and the message gives the size as 5,1
        // MB.
        QTest::newRow("over the limit")
            << kMaxEInvoiceFileSize + 1 << EInvoiceError::Reason::TooLarge
            << "Il file «fattura.xml» è di 5,1 MB: una fattura elettronica non supera i 5 MB, e "
               "il file non viene letto.";
        // A file exactly at the limit passes the size check; its zero bytes are then refused as
        // malformed XML.
        QTest::newRow("at the limit") << kMaxEInvoiceFileSize << EInvoiceError::Reason::MalformedXml
                                      << "Il file non è un documento XML ben formato";
        // The message continues with the system's reason for the failure, which varies, so only
        // the part before it is fixed.
        QTest::newRow("missing") << qint64(-1) << EInvoiceError::Reason::Unreadable
                                 << "Il file «fattura.xml» non si può aprire: ";
    }
    // Uses readEInvoiceFile on a real path, because the size must be checked on the file before
    // its content is loaded.
    void sizeIsBoundedBeforeReading()
    {
        QFETCH(qint64, size);
        QFETCH(EInvoiceError::Reason, reason);
        QFETCH(QString, message);
        // The temporary directory is removed when the slot returns, file and all.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fattura.xml"));
        if (size >= 0) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // resize extends the empty file to the wanted size without writing any data.
            QVERIFY(file.resize(size)); // zeros: not XML
        }
        try {
            readEInvoiceFile(path);
            QFAIL("the file was taken");
        } catch (const EInvoiceError &error) {
            QVERIFY2(error.message().startsWith(message), qPrintable(error.message()));
            QCOMPARE(error.reason(), reason);
        }
    }

    // Files shaped to exhaust the reader: each is refused with its reason, and at once.
    void hostileFilesAreRefusedPromptly_data()
    {
        // reason is compared exactly, message as a prefix.
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<EInvoiceError::Reason>("reason");
        QTest::addColumn<QString>("message");

        using R = EInvoiceError::Reason;
        const QString tooDeep = QStringLiteral(
            "Il file contiene elementi annidati su più di 64 livelli (alla riga %1): una fattura "
            "elettronica non ne ha tanti, e il file non viene letto.");
        const QByteArray deep = invoiceWith("7", QByteArray(), nested(100000));
        QTest::newRow("100,000 levels") << deep << R::TooDeep << tooDeep.arg(6);
        // The number is read as text with whatever it holds.
        QTest::newRow("100,000 levels inside a text field")
            << invoiceWith(nested(100000, "7")) << R::TooDeep << tooDeep.arg(4);
        // The root and the body are two levels.
        QTest::newRow("one level too many")
            << invoiceWith("7", QByteArray(), nested(kMaxXmlDepth - 1)) << R::TooDeep
            << tooDeep.arg(6);
        // The scan reads the characters the XML reader reads, in whatever encoding.
        QTest::newRow("100,000 levels in UTF-16") << utf16(deep) << R::TooDeep << tooDeep.arg(6);
        QTest::newRow("100,000 levels in UTF-7")
            << utf7(deep.mid(deep.indexOf('\n'))) << R::TooDeep << tooDeep.arg(6);

        QTest::newRow("100,000 attributes")
            << invoiceWith("7", QByteArray(), withAttributes(100000) + "</e>")
            << R::TooManyAttributes
            << "Un elemento del file ha più di 32 attributi (alla riga 6): una fattura "
               "elettronica non ne ha tanti, e il file non viene letto.";
        // Each prefix would be looked up through all the namespaces declared around it. With
        // the root's own, these are 65.
        QTest::newRow("namespaces around an element")
            << invoiceWith("7", QByteArray(),
                           withAttributes(32, "xmlns:a") + withAttributes(32, "xmlns:b")
                               + "</e></e>")
            << R::TooManyAttributes
            << "Il file dichiara più di 64 spazi dei nomi XML validi nello stesso punto (alla "
               "riga 6): una fattura elettronica non ne ha tanti, e il file non viene letto.";
        // small is the invoice without extra markup, and it sets the byte and element budget left
        // for the padding.
        const QByteArray small = invoiceWith("7");
        // 4-byte "<a/>" elements fill what the size limit leaves after small, so the data stays
        // within the size limit, which the slot checks. It is the element count that is refused.
        QByteArray many
            = QByteArray("<a/>").repeated(int((kMaxEInvoiceFileSize - small.size()) / 4));
        QTest::newRow("1,300,000 elements in 5 MB")
            << invoiceWith("7", QByteArray(), many) << R::TooManyElements
            << "Il file contiene più di 200.000 elementi XML (alla riga 6): una fattura "
               "elettronica non ne ha tanti, e il file non viene letto.";
        // kMaxXmlElements minus the invoice's own elements plus one gives exactly one element over
        // the limit. The counterpart without the +1 is read in
        // largeFilesWithinTheBoundsAreRead_data.
        many = QByteArray("<a/>").repeated(kMaxXmlElements - elementCount(small) + 1);
        QTest::newRow("one element too many")
            << invoiceWith("7", QByteArray(), many) << R::TooManyElements
            << "Il file contiene più di 200.000 elementi XML (alla riga 6)";

        // 10,000 rows of 9.999.999.999.999,99 summed to 15.532.559.262.904.330,00 once, the
        // sum having wrapped around.
        QTest::newRow("an amount of thirteen digits")
            << invoiceWith("7", summaryRow("22.00", "9999999999999.99", "0.00").repeated(10000))
            << R::Implausible
            << "La fattura elettronica contiene un importo non plausibile: «9999999999999.99» "
               "nell'elemento ImponibileImporto, alla riga 5 (una fattura elettronica non indica "
               "importi oltre i 99.999.999.999,99 euro).";
        // Shared by both sum rows, whose message names no element or line, unlike the
        // single-amount refusals.
        const QString sumTooLarge = QStringLiteral(
            "La fattura elettronica non è plausibile: i suoi importi sommati superano i "
            "99.999.999.999,99 euro che una fattura elettronica può indicare.");
        // Each row is at the bound, but 10,000 of them summed go far beyond it.
        QTest::newRow("rows that sum beyond any invoice")
            << invoiceWith("7", summaryRow("0.00", "99999999999.99", "0.00").repeated(10000))
            << R::Implausible << sumTooLarge;
        // 99999999999.99 + 0.01 = 100000000000.00, one cent over the bound.
        QTest::newRow("taxable and tax that sum beyond any invoice")
            << invoiceWith("7", summaryRow("22.00", "99999999999.99", "0.01")) << R::Implausible
            << sumTooLarge;
        QTest::newRow("absurd rate")
            << invoiceWith("7", summaryRow("1000.00", "100.00", "1000.00")) << R::Implausible
            << "La fattura elettronica contiene un'aliquota IVA non plausibile: «1000.00» "
               "nell'elemento AliquotaIVA, alla riga 5 (un'aliquota è compresa tra 0 e 100).";
        QTest::newRow("negative rate")
            << invoiceWith("7", summaryRow("-22.00", "100.00", "-22.00")) << R::Implausible
            << "La fattura elettronica contiene un'aliquota IVA non plausibile: «-22.00»";
        // A unit price of thirteen integer digits is refused in a detail line, with the message
        // naming it a price.
        QTest::newRow("absurd unit price")
            << invoiceWith("7",
                           "<DettaglioLinee><PrezzoUnitario>1000000000000.00</PrezzoUnitario>"
                           "</DettaglioLinee>")
            << R::Implausible
            << "La fattura elettronica contiene un prezzo non plausibile: «1000000000000.00»";
    }
    void hostileFilesAreRefusedPromptly()
    {
        QFETCH(QByteArray, data);
        QFETCH(EInvoiceError::Reason, reason);
        QFETCH(QString, message);
        // Keeps each row under the size limit, so the refusal has to come from the content rather
        // than from the size check.
        QVERIFY(data.size() <= kMaxEInvoiceFileSize);
        // The timer covers only the read and the throw, not building the data in the _data
        // function.
        QElapsedTimer timer;
        timer.start();
        try {
            readEInvoiceData(data, QStringLiteral("fattura.xml"));
            QFAIL("the file was taken");
        } catch (const EInvoiceError &error) {
            QVERIFY2(error.message().startsWith(message), qPrintable(error.message()));
            QCOMPARE(error.reason(), reason);
        }
        // The elapsed milliseconds are printed if the read took kPromptly or longer.
        QVERIFY2(timer.elapsed() < kPromptly, qPrintable(QString::number(timer.elapsed())));
    }

    // What lies within the bounds is read, and in time linear in its size: a long name above
    // many elements, many VAT rates.
    void largeFilesWithinTheBoundsAreRead_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("total");

        // kMaxXmlDepth - 2 nested levels plus the root and the body give exactly kMaxXmlDepth,
        // which is still read. None of these padded rows state an amount, so the total reads "0".
        QTest::newRow("64 levels")
            << invoiceWith("7", QByteArray(), nested(kMaxXmlDepth - 2)) << "7"
            << "0";
        QTest::newRow("32 attributes")
            << invoiceWith("7", QByteArray(), withAttributes(32) + "</e>") << "7"
            << "0";
        // 32 + 31 declared here plus the root's xmlns:p make 64 namespaces in scope, the most that
        // is accepted.
        QTest::newRow("64 namespaces around an element") << invoiceWith(
            "7", QByteArray(),
            withAttributes(32, "xmlns:a") + withAttributes(31, "xmlns:b") + "</e></e>")
                                                         << "7"
                                                         << "0";
        const QByteArray small = invoiceWith("7");
        // Exactly kMaxXmlElements elements including the invoice's own, so this is the largest
        // count that is read.
        QTest::newRow("200,000 elements") << invoiceWith(
            "7", QByteArray(), QByteArray("<a/>").repeated(kMaxXmlElements - elementCount(small)))
                                          << "7"
                                          << "0";
        // Qt's reader takes names of up to 4,096 characters.
        const QByteArray name(4000, 'x');
        // 60 + 190,000 + 60 elements, with 120 names of 4,000 characters each. Names this long
        // above many elements must still be read in time.
        QTest::newRow("long names above many elements") << invoiceWith(
            "7", QByteArray(),
            QByteArray("<" + name + ">").repeated(60) + QByteArray("<a/>").repeated(190000)
                + QByteArray("</" + name + ">").repeated(60))
                                                        << "7"
                                                        << "0";
        // Each line a VAT summary row of its own, worked out of the lines.
        QByteArray lines;
        // Each of the 36,000 lines gets a distinct Natura, N0, N1 and so on, so no two share a VAT
        // row.
        for (int i = 0; i < 36000; ++i)
            lines += "<DatiBeniServizi><Importo>1.10</Importo><DatiIVA><Imposta>0.10</Imposta>"
                     "</DatiIVA><Natura>N"
                + QByteArray::number(i) + "</Natura></DatiBeniServizi>";
        // 36,000 × 1.10 = 39,600, the total expected to be worked out of the lines.
        QTest::newRow("36,000 lines, each of its own VAT row") << simplifiedWith(lines) << "7"
                                                               << "39600";
        // 49999999999.99 + 49999999999.99 = 99999999999.98, just under the bound, at the top rate
        // of 100.
        QTest::newRow("the largest amount and rate")
            << invoiceWith("7", summaryRow("100.00", "49999999999.99", "49999999999.99")) << "7"
            << "99999999999.98";
        // The "À" comes back through the UTF-16 decoding unchanged.
        QTest::newRow("UTF-16 with its byte order mark") << utf16(invoiceWith("7/À")) << "7/À"
                                                         << "0";
        // The single byte C0 stands for À in ISO-8859-1 and must be decoded by the declared
        // encoding, not as UTF-8.
        QTest::newRow("ISO-8859-1 declared")
            << invoiceWith("7/\xC0").replace("UTF-8", "ISO-8859-1") << "7/À"
            << "0";
    }
    // The same time bound applies to reads that succeed, so a large valid file cannot take longer
    // than a refused one.
    void largeFilesWithinTheBoundsAreRead()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, number);
        QFETCH(QString, total);
        QVERIFY(data.size() <= kMaxEInvoiceFileSize);
        QElapsedTimer timer;
        timer.start();
        const EInvoiceFile read = readEInvoiceData(data, QStringLiteral("fattura.xml"));
        QVERIFY2(timer.elapsed() < kPromptly, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(read.invoice.number, number);
        QCOMPARE(num(read.invoice.total), total);
    }

    // Amounts are read as written, with the point, whatever the locale; cents are exact.
    void amountsAreExactCents_data()
    {
        // When valid is false, cents is not checked.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("two decimals") << "1234.50" << true << qint64(123450);
        QTest::newRow("eight decimals") << "35.00000000" << true << qint64(3500);
        QTest::newRow("integer") << "12" << true << qint64(1200);
        // Half cents are rounded away from zero: 0.125 becomes 13 and -0.125 becomes -13.
        QTest::newRow("half up") << "0.125" << true << qint64(13);
        QTest::newRow("negative half away from zero") << "-0.125" << true << qint64(-13);
        // As a double 1.005 is 1.00499999..., which would round down.
        QTest::newRow("no binary error") << "1.005" << true << qint64(101);
        // -0.004 rounds to zero cents, and the value to compare is plain 0.
        QTest::newRow("negative to zero") << "-0.004" << true << qint64(0);
        QTest::newRow("comma") << "12,50" << false << qint64(0);
        // A point used as a thousands separator leaves two points, which is refused.
        QTest::newRow("grouped") << "1.234.50" << false << qint64(0);
        QTest::newRow("exponent") << "1e3" << false << qint64(0);
        QTest::newRow("plus sign") << "+5.00" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
    }
    void amountsAreExactCents()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qint64, cents);
        // -1 is a value no valid row expects, so a parse that succeeds without writing the result
        // would not go unnoticed.
        qint64 got = -1;
        QCOMPARE(parseCents(text, &got), valid);
        if (valid)
            QCOMPARE(got, cents);
    }
};

// Runs the slots with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestEInvoiceFile)
#include "tst_einvoicefile.moc"
