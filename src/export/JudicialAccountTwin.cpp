/*
 * Writes a JudicialAccount as two files for other programs: a CSV and an XML document. csv builds
 * an ExportTable of fourteen columns, with one row per month and a final totals row, and leaves
 * quoting and number formatting to CsvExport::toBytes. xml walks the same twelve months with
 * QXmlStreamWriter, then writes the totals, the closing balance and any acts after the closing.
 * XML amounts pass through amount and dates through isoDate. Neither function changes the account.
 */
#include "export/JudicialAccountTwin.h"

#include "data/JudicialAccount.h"
#include "export/CsvExport.h"
#include "export/ExportTable.h"

#include <QXmlStreamWriter>

namespace {

// An amount for a program: a decimal point, two decimals, never "-0.00".
QString amount(double value)
{
    // Values that round to zero from below, e.g. -0.001, come out as "-0.00".
    QString text = QString::number(value, 'f', 2);
    if (text == QLatin1String("-0.00"))
        text.remove(0, 1);
    return text;
}

QString isoDate(Date date)
{
    // An unset date gives an empty string, so the attribute is still written, empty, rather than
    // left out.
    return date.isSet() ? date.toIso() : QString();
}

} // namespace

namespace JudicialAccountTwin {

QByteArray csv(const JudicialAccount &account)
{
    using Kind = ExportTable::Kind;
    ExportTable table;
    table.title = QStringLiteral("Conto giudiziale %1").arg(account.year);
    // Columns are appended in order, and each row below must list its values in that same order,
    // because CsvExport takes row.value(c) by position.
    const auto column = [&](const char *caption, Kind kind) {
        table.columns.append({QString::fromLatin1(caption), kind});
    };
    column("Anno", Kind::Number);
    column("Mese", Kind::Number);
    column("NomeMese", Kind::Text);
    column("SaldoInizioMese", Kind::Money);
    column("Anticipazione", Kind::Money);
    column("NumRimborsi", Kind::Number);
    column("Rimborsi", Kind::Money);
    column("Riscossioni", Kind::Money);
    column("NumBuoni", Kind::Number);
    column("DalBuono", Kind::Number);
    column("AlBuono", Kind::Number);
    column("Pagamenti", Kind::Money);
    column("Discarichi", Kind::Text);
    column("SaldoFineMese", Kind::Money);

    // Each row's opening balance is the previous month's closing one: with opening 100 and January
    // ending at 80, February's SaldoInizioMese is 80.
    double balance = account.opening;
    for (int m = 0; m < 12; ++m) {
        const JudicialMonth &month = account.months[m];
        // The voucher range is filled only in months with vouchers; a null QVariant becomes an
        // empty cell rather than 0.
        const QVariant first = month.vouchers > 0 ? QVariant(month.firstVoucher) : QVariant();
        const QVariant last = month.vouchers > 0 ? QVariant(month.lastVoucher) : QVariant();
        QString acts = month.actsText();
        // Line breaks between acts become " | ", so each month stays on a single line of the file.
        acts.replace(QLatin1Char('\n'), QStringLiteral(" | "));
        // Counts go in as qint64, so the Number columns write them as whole numbers.
        table.rows.append({qint64(account.year), qint64(m + 1), JudicialAccount::monthName(m),
                           balance, month.advance, qint64(month.reimbursementCount),
                           month.reimbursements, month.receipts(), qint64(month.vouchers), first,
                           last, month.payments, acts, month.balance});
        balance = month.balance;
    }
    // In the totals row, Mese, the voucher range and the acts are empty, and "Totale" stands in
    // the month-name column.
    table.rows.append({qint64(account.year), QVariant(), QStringLiteral("Totale"), account.opening,
                       account.advances, qint64(account.reimbursementCount), account.reimbursements,
                       account.receipts, qint64(account.vouchers), QVariant(), QVariant(),
                       account.payments, QString(), account.closing});
    return CsvExport::toBytes(table);
}

QByteArray xml(const JudicialAccount &account, const Heading &heading)
{
    QByteArray out;
    // The writer appends to out, which holds the complete document once writeEndDocument has run.
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("ContoGiudiziale"));
    w.writeAttribute(QStringLiteral("versione"), QStringLiteral("1"));
    w.writeAttribute(QStringLiteral("anno"), QString::number(account.year));
    w.writeAttribute(QStringLiteral("dal"), isoDate(account.from()));
    w.writeAttribute(QStringLiteral("al"), isoDate(account.to()));
    w.writeTextElement(QStringLiteral("Ente"), heading.entity);
    w.writeTextElement(QStringLiteral("AgenteContabile"), heading.bursar);
    w.writeTextElement(QStringLiteral("SaldoIniziale"), amount(account.opening));
    for (int m = 0; m < 12; ++m) {
        const JudicialMonth &month = account.months[m];
        w.writeStartElement(QStringLiteral("Mese"));
        w.writeAttribute(QStringLiteral("numero"), QString::number(m + 1));
        w.writeAttribute(QStringLiteral("nome"), JudicialAccount::monthName(m));
        w.writeTextElement(QStringLiteral("Anticipazione"), amount(month.advance));
        // Rimborsi carries its count as an attribute and its amount as text; the totals repeat
        // this shape.
        w.writeStartElement(QStringLiteral("Rimborsi"));
        w.writeAttribute(QStringLiteral("numero"), QString::number(month.reimbursementCount));
        w.writeCharacters(amount(month.reimbursements));
        w.writeEndElement();
        w.writeTextElement(QStringLiteral("Riscossioni"), amount(month.receipts()));
        w.writeStartElement(QStringLiteral("Pagamenti"));
        w.writeAttribute(QStringLiteral("buoni"), QString::number(month.vouchers));
        // Same rule as the CSV: dal and al appear only when the month issued vouchers.
        if (month.vouchers > 0) {
            w.writeAttribute(QStringLiteral("dal"), QString::number(month.firstVoucher));
            w.writeAttribute(QStringLiteral("al"), QString::number(month.lastVoucher));
        }
        w.writeCharacters(amount(month.payments));
        w.writeEndElement();
        for (const DischargeAct &act : month.acts) {
            // The attributes written next belong to this empty element. Each act of the month
            // becomes one Discarico between Pagamenti and SaldoFineMese.
            w.writeEmptyElement(QStringLiteral("Discarico"));
            w.writeAttribute(QStringLiteral("rendiconto"), QString::number(act.statement));
            w.writeAttribute(QStringLiteral("numero"), act.number);
            w.writeAttribute(QStringLiteral("data"), isoDate(act.date));
        }
        w.writeTextElement(QStringLiteral("SaldoFineMese"), amount(month.balance));
        w.writeEndElement();
    }
    w.writeStartElement(QStringLiteral("Totali"));
    w.writeTextElement(QStringLiteral("Anticipazione"), amount(account.advances));
    w.writeStartElement(QStringLiteral("Rimborsi"));
    w.writeAttribute(QStringLiteral("numero"), QString::number(account.reimbursementCount));
    w.writeCharacters(amount(account.reimbursements));
    w.writeEndElement();
    w.writeTextElement(QStringLiteral("Riscossioni"), amount(account.receipts));
    // The yearly Pagamenti gives only the voucher count, with no dal or al range.
    w.writeStartElement(QStringLiteral("Pagamenti"));
    w.writeAttribute(QStringLiteral("buoni"), QString::number(account.vouchers));
    w.writeCharacters(amount(account.payments));
    w.writeEndElement();
    // This closes Totali, so SaldoFinale is its sibling under ContoGiudiziale.
    w.writeEndElement();
    w.writeTextElement(QStringLiteral("SaldoFinale"), amount(account.closing));
    // The acts of the year's statements adopted after its closing belong to no month of it.
    for (const DischargeAct &act : account.actsOutsideYear) {
        w.writeEmptyElement(QStringLiteral("DiscaricoDopoLaChiusura"));
        w.writeAttribute(QStringLiteral("rendiconto"), QString::number(act.statement));
        w.writeAttribute(QStringLiteral("numero"), act.number);
        w.writeAttribute(QStringLiteral("data"), isoDate(act.date));
    }
    // An empty fingerprint leaves out the whole ImprontaArchivio element.
    if (!heading.archiveFingerprint.isEmpty())
        w.writeTextElement(QStringLiteral("ImprontaArchivio"), heading.archiveFingerprint);
    // This closes ContoGiudiziale; writeEndDocument then closes anything still open.
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

} // namespace JudicialAccountTwin
