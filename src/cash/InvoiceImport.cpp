/*
 * Reads a supplier's electronic invoice for a voucher and returns what the user accepted, writing
 * nothing. chooseFor asks for the file, reads its bytes once and reports a signature when there is
 * one. It then compares the invoice with the voucher's facts through matchInvoice and asks about
 * each finding. papersOf turns an accepted Reading into the papers the ledger stores, and
 * tellNotKept reports an invoice the ledger did not keep.
 */
#include "cash/InvoiceImport.h"

#include "core/Money.h"
#include "data/TDm.h"
#include "einvoice/EInvoiceError.h"
#include "einvoice/EInvoiceFile.h"
#include "einvoice/InvoiceMatch.h"
#include "widgets/Choosers.h"
#include "widgets/MessageBox.h"
#include "widgets/StatusMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace InvoiceImport {

namespace {

const QString kCaption = QStringLiteral("Fattura elettronica");

QString text(Table &table, const char *field)
{
    return table.field(QString::fromLatin1(field)).asString();
}

// The voucher and, when it names one, its supplier; the suppliers' cursor is left on it.
VoucherFacts factsOf(TDm &dm, const Voucher &voucher)
{
    VoucherFacts facts;
    facts.total = voucher.total();
    facts.date = voucher.date(QStringLiteral("Data_B"));
    facts.invoiceNumber = voucher.text(QStringLiteral("N_fattura"));
    // Supplier data is filled only when the voucher names a supplier (id above zero), the
    // suppliers' table is open and the id is found. Otherwise hasSupplier stays false.
    const qint64 supplier = voucher.integer(QStringLiteral("Id_Ditte"));
    Table &suppliers = dm.ttDitte;
    if (supplier > 0 && suppliers.isActive()
        && suppliers.locate(QStringLiteral("Id_Ditta"), supplier)) {
        facts.hasSupplier = true;
        facts.supplierName = text(suppliers, "RagSoc");
        facts.supplierVat = text(suppliers, "PIva");
        facts.supplierAddress = text(suppliers, "Indirizzo");
        facts.supplierPostalCode = text(suppliers, "Cap");
        facts.supplierTown = text(suppliers, "Citta");
        facts.supplierProvince = text(suppliers, "Prov");
    }
    return facts;
}

} // namespace

std::optional<Reading> chooseFor(QWidget *parent, TDm &dm, const Voucher &voucher)
{
    Choosers::FileRequest request;
    request.caption = QStringLiteral("Scegli la fattura elettronica");
    request.proposed = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    request.filters = QStringLiteral("Fatture elettroniche (*.xml *.p7m *.XML *.P7M);;"
                                     "Tutti i file (*)");
    const QString path = Choosers::chooseFile(parent, request);
    // An empty path means the user cancelled the choice.
    if (path.isEmpty())
        return std::nullopt;

    Reading reading;
    reading.fileName = QFileInfo(path).fileName();
    EInvoiceFile file;
    try {
        // Read once: the bytes checked here are the ones kept, whatever happens to the file
        // before the window is confirmed.
        QFile source(path);
        if (!source.open(QIODevice::ReadOnly))
            throw EInvoiceError(EInvoiceError::Reason::Unreadable,
                                QStringLiteral("Il file «%1» non si può aprire: %2.")
                                    .arg(reading.fileName, source.errorString()));
        // At most one byte past kMaxEInvoiceFileSize is read, so a file over the limit still
        // arrives longer than the limit.
        reading.content = source.read(kMaxEInvoiceFileSize + 1);
        file = readEInvoiceData(reading.content, reading.fileName);
    } catch (const EInvoiceError &error) {
        // A file that cannot be opened and any EInvoiceError from readEInvoiceData are shown, and
        // the command ends with nothing.
        MessageBox::error(parent, kCaption, error.message());
        return std::nullopt;
    }
    // Any signature state other than Unsigned is reported to the user, but it does not stop the
    // reading.
    if (file.signature.state != SignatureCheck::State::Unsigned)
        MessageBox::information(parent, kCaption, file.signature.text());

    // Every difference is asked about before anything is accepted.
    const InvoiceMatch match = matchInvoice(file.invoice, factsOf(dm, voucher));
    for (const InvoiceFinding &finding : match.findings) {
        const bool yes = MessageBox::question(parent, kCaption, finding.message, QMessageBox::No)
            == QMessageBox::Yes;
        // Refusing a finding of any other kind ends the command. This kind only decides whether
        // its fills are kept.
        if (finding.kind == InvoiceFinding::Kind::SupplierWithoutVatNumber) {
            if (yes)
                reading.fills = finding.fills; // an offer: refusing it does not stop the rest
        } else if (!yes) {
            return std::nullopt;
        }
    }
    reading.number = match.invoiceNumber;
    // The supplier is the one the voucher names now, not one taken from the invoice.
    reading.supplierId = voucher.integer(QStringLiteral("Id_Ditte"));
    reading.splitPayment = file.invoice.splitPayment;
    reading.retainedVat = file.invoice.splitVat;
    // Under split payment, the status message also gives the retained VAT.
    StatusMessage::show(
        parent,
        (reading.splitPayment
             ? QStringLiteral("Fattura n. %1 letta da «%2», in scissione dei pagamenti (IVA "
                              "trattenuta € %3): sarà conservata tra i documenti del buono al "
                              "salvataggio")
                   .arg(reading.number, reading.fileName, formatMoney(reading.retainedVat))
             : QStringLiteral("Fattura n. %1 letta da «%2»: sarà conservata tra "
                              "i documenti del buono al salvataggio")
                   .arg(reading.number, reading.fileName)));
    return reading;
}

Ledger::InvoicePapers papersOf(const Reading &reading)
{
    Ledger::InvoicePapers papers;
    papers.supplierId = reading.supplierId;
    for (const SupplierFill &fill : reading.fills)
        papers.supplierFields.append({fill.field, fill.value});
    papers.fileName = reading.fileName;
    papers.content = reading.content;
    papers.splitPayment = reading.splitPayment;
    papers.retainedVat = reading.retainedVat;
    return papers;
}

std::optional<Ledger::InvoicePapers> papersOf(const std::optional<Reading> &reading)
{
    // With no reading there are no papers; the absent case passes straight through.
    if (!reading)
        return std::nullopt;
    return papersOf(*reading);
}

void tellNotKept(QWidget *parent, const QString &why)
{
    // An empty reason shows nothing.
    if (!why.isEmpty())
        MessageBox::warning(parent, kCaption,
                            QStringLiteral("La fattura non è stata conservata tra i documenti del "
                                           "buono.\n%1")
                                .arg(why));
}

} // namespace InvoiceImport
