/*
 * Checks how matchInvoice holds an electronic invoice, read from a fixture file, against the facts
 * of a voucher. The first test compares the ordered findings it reports and their Italian
 * messages, together with the invoice number the voucher is to receive and whether that number was
 * shortened. The second test puts its own issuer into a fixture invoice and sets the voucher total
 * to match. This leaves the missing VAT number as the only finding, so the test can compare the
 * supplier fields that finding offers to fill. Every row starts from a fresh read of its file, so
 * no state passes between rows.
 */
#include "einvoice/EInvoiceFile.h"
#include "einvoice/InvoiceMatch.h"
#include "support/TestSupport.h"

#include <QTest>

namespace {

// Builds the path at compile time by joining the fixtures directory macro with the einvoice folder
// as string literals. It keeps only the invoice part of what readEInvoiceFile returns.
EInvoice invoiceOf(const QString &name)
{
    return readEInvoiceFile(QStringLiteral(ORDAVO_FIXTURES_DIR "/einvoice/") + name).invoice;
}

// The voucher of the ordinary invoice: its supplier with its VAT number, the same total, dated
// before the invoice, no invoice number yet.
VoucherFacts rossiVoucher()
{
    VoucherFacts v;
    // The same total as ordinaria.xml, € 89,50, so the "all agree" row raises no TotalDiffers. Its
    // date, 05/03/2017, comes before that invoice's date of 10/03/2017.
    v.total = 89.5;
    v.date = Date::fromText(QStringLiteral("05/03/2017"));
    v.hasSupplier = true;
    v.supplierName = QStringLiteral("CARTOLERIA ROSSI SRL");
    v.supplierVat = QStringLiteral("01234567890");
    v.supplierAddress = QStringLiteral("VIA ROMA 1");
    v.supplierPostalCode = QStringLiteral("56100");
    v.supplierTown = QStringLiteral("PISA");
    v.supplierProvince = QStringLiteral("PI");
    return v;
}

using Kind = InvoiceFinding::Kind;

} // namespace

// Holding an invoice against its voucher: what the user is asked, in which words, and the
// invoice number the voucher receives.
class TestInvoiceMatch : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this once, before the first data function and the first test.
    void initTestCase() { pinTestEnvironment(); }

    // The kinds and messages columns are parallel lists, in the order matchInvoice reports its
    // findings. An empty pair means the invoice is accepted without a question.
    void findings_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<VoucherFacts>("voucher");
        QTest::addColumn<QList<Kind>>("kinds");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("number"); // the value for N_fattura
        // True when the invoice number had to be shortened to fit the voucher.
        QTest::addColumn<bool>("cut");

        const QString ordinary = QStringLiteral("ordinaria.xml");
        const QString number = QStringLiteral("FPA 12/17");
        // With no number on the voucher, the invoice's "FPA 12/17" is taken as it stands and no
        // NumberReplaces finding arises.
        QTest::newRow("all agree")
            << ordinary << rossiVoucher() << QList<Kind>() << QStringList() << number << false;

        // The registry writes VAT numbers as it pleases: spaces, the country, small letters.
        VoucherFacts written = rossiVoucher();
        written.supplierVat = QStringLiteral("it 01234 567890");
        written.total = 89.49; // one cent is rounding, not a difference
        written.date = Date::fromText(QStringLiteral("10/03/2017")); // the same day
        // The voucher already holds the invoice's own number, so there is nothing to replace.
        written.invoiceNumber = number;
        QTest::newRow("same VAT number written otherwise, one cent off, same day")
            << ordinary << written << QList<Kind>() << QStringList() << number << false;

        VoucherFacts spaced = rossiVoucher();
        // A trailing space alone is not a different VAT number.
        spaced.supplierVat = QStringLiteral("01234567890 ");
        // 89,50 − 89,48 = 0,02 is past the one cent the previous row tolerates. The message gives
        // the difference as invoice minus voucher.
        spaced.total = 89.48;
        // With no voucher date there is nothing to compare, so no date finding appears.
        spaced.date = Date();
        QTest::newRow("two cents off, voucher without date")
            << ordinary << spaced << QList<Kind> {Kind::TotalDiffers}
            << QStringList {"Il totale della fattura, € 89,50, è diverso dal totale del buono, "
                            "€ 89,48 (differenza € 0,02). Continuare comunque?"}
            << number << false;

        VoucherFacts other = rossiVoucher();
        // The voucher total is set to match partita-iva-diversa.xml, so only the file and the
        // supplier give findings. The number "88" comes from the first of the file's two invoices.
        other.total = 122;
        QTest::newRow("another supplier, two invoices in the file")
            << "partita-iva-diversa.xml" << other
            << QList<Kind> {Kind::OtherInvoicesInFile, Kind::VatNumberDiffers}
            << QStringList {"Il file contiene 2 fatture: è stata letta solo la prima (n. 88 del "
                            "20/03/2017). Continuare con la prima?",
                            "La fattura è di «FERRAMENTA VERDI SNC» (partita IVA IT11111111111), "
                            "mentre il fornitore del buono è «CARTOLERIA ROSSI SRL» (partita IVA "
                            "01234567890). Continuare comunque?"}
            << "88" << false;

        // Only what the registry lacks is offered; the town it has stays.
        VoucherFacts bare;
        // This voucher has no date and no VAT number. The offered data lists the VAT number,
        // address, postal code and province taken from the invoice, and leaves out the town the
        // voucher already has.
        bare.total = 89.5;
        bare.hasSupplier = true;
        bare.supplierName = QStringLiteral("CARTOLERIA ROSSI");
        bare.supplierTown = QStringLiteral("Pisa");
        QTest::newRow("supplier without VAT number")
            << ordinary << bare << QList<Kind> {Kind::SupplierWithoutVatNumber}
            << QStringList {"Il fornitore del buono, «CARTOLERIA ROSSI», non ha la partita IVA. "
                            "Completare i suoi dati con quelli della fattura?\n\n"
                            "Partita IVA: 01234567890\nIndirizzo: VIA ROMA, 1\nC.A.P.: 56100\n"
                            "Provincia: PI"}
            << number << false;

        VoucherFacts late = rossiVoucher();
        late.total = 1234.5;
        // The voucher already has a number, and the invoice's 29-character
        // "2017/FATTURA-ELETTRONICA/0123" is cut to its first 20, "2017/FATTURA-ELETTRO". The
        // replacement question already quotes the cut number. totale-diverso.xml is dated
        // 01/03/2017, before the voucher's 05/03/2017. The difference is 91,50 − 1.234,50 =
        // −1.143,00.
        late.invoiceNumber = QStringLiteral("FPA 12/17");
        QTest::newRow("total, date and number all differ")
            << "totale-diverso.xml" << late
            << QList<Kind> {Kind::TotalDiffers, Kind::DatedBeforeVoucher, Kind::NumberReplaces,
                            Kind::NumberCut}
            << QStringList {"Il totale della fattura, € 91,50, è diverso dal totale del buono, "
                            "€ 1.234,50 (differenza € -1.143,00). Continuare comunque?",
                            "La fattura è del 01/03/2017, prima della data del buono "
                            "(05/03/2017). Continuare comunque?",
                            "Il buono riporta già la fattura n. «FPA 12/17»: sostituirla con la "
                            "n. «2017/FATTURA-ELETTRO»?",
                            "Il numero della fattura, «2017/FATTURA-ELETTRONICA/0123», è più "
                            "lungo dei 20 caratteri che il buono registra: sarà registrato come "
                            "«2017/FATTURA-ELETTRO». Continuare comunque?"}
            << "2017/FATTURA-ELETTRO" << true;

        // hasSupplier keeps its default here, so the only finding is NoSupplier, which names the
        // invoice's issuer.
        VoucherFacts none;
        none.total = 73.1;
        QTest::newRow("voucher without supplier")
            << "semplificata.xml" << none << QList<Kind> {Kind::NoSupplier}
            << QStringList {"Il buono non indica un fornitore; la fattura è di «MARIO BIANCHI» "
                            "(partita IVA IT09876543210). Continuare comunque?"}
            << "45" << false;
    }
    void findings()
    {
        QFETCH(QString, file);
        QFETCH(VoucherFacts, voucher);
        QFETCH(QList<Kind>, kinds);
        QFETCH(QStringList, messages);
        QFETCH(QString, number);
        QFETCH(bool, cut);
        // Each row reads its own fixture and matches it against the row's voucher.
        const InvoiceMatch match = matchInvoice(invoiceOf(file), voucher);
        QList<Kind> gotKinds;
        QStringList gotMessages;
        for (const InvoiceFinding &f : match.findings) {
            gotKinds << f.kind;
            gotMessages << f.message;
        }
        // Comparing messages before kinds makes a failing row show the differing texts, not only
        // the enum values.
        QCOMPARE(gotMessages, messages);
        QCOMPARE(gotKinds, kinds);
        QCOMPARE(match.invoiceNumber, number);
        QCOMPARE(match.numberCut, cut);
    }

    // What accepting the offer writes into the supplier record: the fields it lacks, each cut
    // to its size; a foreign issuer keeps its country in PIva.
    void supplierFills_data()
    {
        // Each fill is a pair of supplier field name and value, in the order the finding offers
        // them.
        QTest::addColumn<EInvoiceParty>("issuer");
        QTest::addColumn<VoucherFacts>("voucher");
        QTest::addColumn<QList<SupplierFill>>("fills");

        // A supplier with every field empty, so every field the issuer has is offered.
        VoucherFacts empty;
        empty.hasSupplier = true;
        EInvoiceParty italian;
        italian.vatCountry = QStringLiteral("IT");
        italian.vatCode = QStringLiteral("01234567890");
        // The expected address keeps the first 39 characters, up to "DELLA"; the source's 40th
        // character is a space. The Italian VAT number is written without its country code.
        italian.address = QStringLiteral("VIA DEL CAMPO SPORTIVO COMUNALE E DELLA PISCINA, 12");
        italian.postalCode = QStringLiteral("56100");
        italian.town = QStringLiteral("PISA");
        italian.province = QStringLiteral("PI");
        QTest::newRow("everything, the address cut")
            << italian << empty
            << QList<SupplierFill> {{"PIva", "01234567890"},
                                    {"Indirizzo", "VIA DEL CAMPO SPORTIVO COMUNALE E DELLA"},
                                    {"Cap", "56100"},
                                    {"Citta", "PISA"},
                                    {"Prov", "PI"}};

        // The address fields are all known, so only PIva is offered. The foreign town is not
        // offered even though it differs in case.
        VoucherFacts addressKnown = empty;
        addressKnown.supplierAddress = QStringLiteral("Via Roma 1");
        addressKnown.supplierPostalCode = QStringLiteral("56100");
        addressKnown.supplierTown = QStringLiteral("Pisa");
        addressKnown.supplierProvince = QStringLiteral("PI");
        EInvoiceParty foreign;
        foreign.vatCountry = QStringLiteral("DE");
        foreign.vatCode = QStringLiteral("123456789");
        foreign.town = QStringLiteral("MÜNCHEN");
        QTest::newRow("foreign issuer, address known")
            << foreign << addressKnown << QList<SupplierFill> {{"PIva", "DE123456789"}};

        EInvoiceParty person;
        // An issuer with no VAT number, only a tax code. The code itself goes into PIva.
        person.taxCode = QStringLiteral("BNCMRA70A01C745X");
        QTest::newRow("tax code only")
            << person << addressKnown << QList<SupplierFill> {{"PIva", "BNCMRA70A01C745X"}};
    }
    void supplierFills()
    {
        QFETCH(EInvoiceParty, issuer);
        QFETCH(VoucherFacts, voucher);
        QFETCH(QList<SupplierFill>, fills);
        // The invoice is read for its other data; its issuer is replaced by the row's issuer.
        EInvoice invoice = invoiceOf(QStringLiteral("ordinaria.xml"));
        invoice.supplier = issuer;
        // With matching totals, no voucher date and no voucher number, the missing VAT number is
        // left as the only finding.
        voucher.total = invoice.total;
        const InvoiceMatch match = matchInvoice(invoice, voucher);
        QCOMPARE(match.findings.size(), 1);
        QCOMPARE(match.findings.first().kind, Kind::SupplierWithoutVatNumber);
        QCOMPARE(match.findings.first().fills, fills);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. The moc include is needed because a
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestInvoiceMatch)
#include "tst_invoicematch.moc"
