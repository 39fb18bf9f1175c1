/*
 * Turns one parsed electronic invoice into a printable report. The constructor defines the two
 * in-memory data sets, invoice lines and VAT summary, opens them and registers them once with the
 * report. load can then be called for each invoice file: it refills both data sets and the report
 * variables from the invoice, reloads the template and returns the same report object, ready to be
 * prepared. invoiceDecimalText formats amounts in the locale with trailing zeros trimmed.
 */
#include "reports/InvoiceDocument.h"

#include "reports/ReportVariables.h"

#include <QLocale>

namespace {

const QString kTemplate = QStringLiteral("FatturaElettronica.frf");

// Each variable is the prefix plus a suffix, as in "FE_FORNITORE_PIVA". The empty suffix puts the
// party's name under the prefix itself, "FE_FORNITORE".
void setParty(ReportVariables &v, const QString &prefix, const EInvoiceParty &party)
{
    const auto set = [&](const char *name, const QString &value) {
        v.setText(prefix + QString::fromLatin1(name), value);
    };
    set("", party.name);
    set("_PIVA", party.vatNumber());
    set("_CF", party.taxCode);
    set("_INDIRIZZO", party.address);
    set("_CAP", party.postalCode);
    set("_COMUNE", party.town);
    set("_PROV", party.province);
    set("_NAZIONE", party.country);
}

// A stated total gets no note. The other sources tell the reader how the total was computed. The
// final return covers values outside the listed cases.
QString totalNote(EInvoice::TotalSource source)
{
    switch (source) {
    case EInvoice::TotalSource::Stated:
        return QString();
    case EInvoice::TotalSource::VatSummary:
        return QStringLiteral("calcolato dal riepilogo IVA");
    case EInvoice::TotalSource::Lines:
        return QStringLiteral("calcolato dalle righe");
    }
    return QString();
}

} // namespace

QString invoiceDecimalText(double value, int minDecimals)
{
    QLocale locale;
    // Eight decimals are printed first and then trimmed. With "." as the point, 12.5 and
    // minDecimals 2 give "12.50000000", trimmed to "12.50".
    QString text = locale.toString(value, 'f', 8);
    const QString point = locale.decimalPoint();
    const qsizetype at = text.lastIndexOf(point);
    if (at < 0)
        return text;
    qsizetype end = text.size();
    // Zeros are dropped only beyond minDecimals digits after the point. The point's own length is
    // counted, in case it is more than one character.
    while (end > at + point.size() + minDecimals && text.at(end - 1) == QLatin1Char('0'))
        --end;
    // When every decimal was dropped, the point goes too. With minDecimals 0, 3.0 gives "3".
    if (end == at + point.size())
        end = at;
    return text.left(end);
}

InvoiceDocument::InvoiceDocument(ReportVariables &variables, const QString &applicationDir)
    : m_report(variables, applicationDir)
{
    // The field order here is the column order every record in load must follow. The template
    // reads these fields as frdbRighe.<field>.
    m_lines.addField(QStringLiteral("Numero"), FieldType::Integer);
    m_lines.addField(QStringLiteral("Descrizione"), FieldType::String);
    m_lines.addField(QStringLiteral("Quantita"), FieldType::Float);
    m_lines.addField(QStringLiteral("UM"), FieldType::String);
    m_lines.addField(QStringLiteral("PrezzoUnitario"), FieldType::Float);
    // A text column holding the unit price as invoiceDecimalText formats it, beside the numeric
    // PrezzoUnitario.
    m_lines.addField(QStringLiteral("Prezzo"), FieldType::String);
    m_lines.addField(QStringLiteral("AliquotaIVA"), FieldType::Float);
    m_lines.addField(QStringLiteral("Natura"), FieldType::String);
    m_lines.addField(QStringLiteral("Importo"), FieldType::Float);
    m_vatSummary.addField(QStringLiteral("AliquotaIVA"), FieldType::Float);
    m_vatSummary.addField(QStringLiteral("Natura"), FieldType::String);
    m_vatSummary.addField(QStringLiteral("Imponibile"), FieldType::Float);
    m_vatSummary.addField(QStringLiteral("Imposta"), FieldType::Float);
    m_lines.open();
    m_vatSummary.open();
    m_report.setObjectName(QStringLiteral("frFattura"));
    // frdbRighe is the main data set, the one the report runs over row by row. frdbIva is only
    // registered by name.
    m_report.setMainDataSet(m_report.addDataSet(QStringLiteral("frdbRighe"), &m_lines));
    m_report.addDataSet(QStringLiteral("frdbIva"), &m_vatSummary);
}

ReportObject &InvoiceDocument::load(const EInvoiceFile &file, const EntityData &entity)
{
    const EInvoice &invoice = file.invoice;
    const bool simplified = invoice.format == EInvoice::Format::Simplified;
    QVector<QVector<QVariant>> lines;
    for (const EInvoiceLine &line : invoice.lines) {
        // A simplified invoice's line has only its amount: no price of its own to show.
        const bool priced = !simplified;
        // Values in the order of the fields declared in the constructor. A missing quantity, and
        // the price of a simplified invoice, go in as null QVariants.
        lines << QVector<QVariant> {
            qint64(line.number),
            line.description,
            line.hasQuantity ? QVariant(line.quantity) : QVariant(),
            line.unit,
            priced ? QVariant(line.unitPrice) : QVariant(),
            priced ? invoiceDecimalText(line.unitPrice) : QString(),
            line.vatRate,
            line.nature,
            line.total,
        };
    }
    m_lines.setRecords(std::move(lines));
    QVector<QVector<QVariant>> rows;
    for (const EInvoiceVatRow &row : invoice.vatSummary)
        rows << QVector<QVariant> {row.rate, row.nature, row.taxable, row.tax};
    m_vatSummary.setRecords(std::move(rows));

    // Variables are cleared and then set from scratch, so each call describes only this invoice.
    ReportVariables &v = m_report.variables();
    v.clear();
    v.setText(QStringLiteral("CENTE"), entity.name);
    setParty(v, QStringLiteral("FE_FORNITORE"), invoice.supplier);
    setParty(v, QStringLiteral("FE_CLIENTE"), invoice.customer);
    v.setText(QStringLiteral("FE_TIPO"), invoice.documentType);
    v.setText(QStringLiteral("FE_TIPO_DESCR"), documentTypeText(invoice.documentType));
    v.setText(QStringLiteral("FE_NUMERO"), invoice.number);
    v.setDate(QStringLiteral("FE_DATA"), invoice.date);
    v.setText(QStringLiteral("FE_DIVISA"), invoice.currency);
    v.setText(QStringLiteral("FE_FORMATO"), invoice.version);
    // "S" or empty, so the template can test it as a condition.
    v.setText(QStringLiteral("FE_SEMPLIFICATA"), simplified ? QStringLiteral("S") : QString());
    // All reasons are joined into one line, separated by spaces.
    v.setText(QStringLiteral("FE_CAUSALE"), invoice.reasons.join(QLatin1Char(' ')));
    v.setNumber(QStringLiteral("FE_IMPONIBILE"), invoice.taxable);
    v.setNumber(QStringLiteral("FE_IMPOSTA"), invoice.tax);
    v.setNumber(QStringLiteral("FE_TOTALE"), invoice.total);
    v.setText(QStringLiteral("FE_TOTALE_NOTA"), totalNote(invoice.totalSource));
    v.setText(QStringLiteral("FE_FIRMA"), file.signature.text());
    v.setText(QStringLiteral("FE_FILE"), file.fileName);
    v.setText(QStringLiteral("FE_NOTA"), otherBodiesText(invoice));
    // The template is loaded again on every call after the data and variables are set. The
    // returned reference is the member report, valid as long as this InvoiceDocument.
    m_report.clear();
    m_report.loadTemplate(kTemplate);
    return m_report;
}
