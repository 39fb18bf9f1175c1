/*
 * Builds the regularity-check document from a check result. The constructor defines the columns of
 * two in-memory tables and registers both on the owned report object, with the presence table as
 * the main data set. load() then groups the findings into one row per voucher and adds the single
 * presence row only when there is at least one voucher row. It fills the shared variables, and
 * finally clears the report, loads the template and sets the title. The title must come after the
 * template, because loading a file clears the title.
 */
#include "reports/RegularityDocument.h"

#include "reports/ReportVariables.h"

namespace {
const QString kTemplate = QStringLiteral("VerificaRegolarita.frf");
} // namespace

QString RegularityDocument::Period::text() const
{
    const QString yearText = QStringLiteral("Esercizio %1").arg(year);
    // A statement of zero or less gives the year text alone; only a positive number adds the
    // statement prefix.
    return statement > 0 ? QStringLiteral("Rendiconto n. %1 - ").arg(statement) + yearText
                         : yearText;
}

QString RegularityDocument::Period::title() const
{
    return statement > 0
        ? QStringLiteral("Verifica di regolarità rendiconto %1 del %2").arg(statement).arg(year)
        : QStringLiteral("Verifica di regolarità %1").arg(year);
}

QString findingLine(const RegularityCheck::Finding &finding)
{
    // With an empty detail the line is the finding's text alone, with no trailing colon.
    return finding.detail.isEmpty() ? finding.text()
                                    : finding.text() + QStringLiteral(": ") + finding.detail;
}

RegularityDocument::RegularityDocument(ReportVariables &variables, const QString &applicationDir)
    : m_report(variables, applicationDir)
{
    m_present.addField(QStringLiteral("Presente"), FieldType::Integer);
    // The column order is the one load() fills by position: index 5 is Rilievi and index 6 is
    // NumRilievi.
    m_vouchers.addField(QStringLiteral("Rendiconto"), FieldType::Integer);
    m_vouchers.addField(QStringLiteral("Buono"), FieldType::Integer);
    m_vouchers.addField(QStringLiteral("Data"), FieldType::Date);
    m_vouchers.addField(QStringLiteral("Fornitore"), FieldType::String);
    m_vouchers.addField(QStringLiteral("Importo"), FieldType::Float);
    m_vouchers.addField(QStringLiteral("Rilievi"), FieldType::String);
    m_vouchers.addField(QStringLiteral("NumRilievi"), FieldType::Integer);
    // The tables are opened only after every field is added.
    m_present.open();
    m_vouchers.open();
    m_report.setObjectName(QStringLiteral("frVerifica"));
    // addDataSet returns the object's own binding, and making it the main data set means a
    // {{data}} band without a name walks the presence table.
    m_report.setMainDataSet(m_report.addDataSet(QStringLiteral("frdbVerifica"), &m_present));
    m_report.addDataSet(QStringLiteral("frdbRilievi"), &m_vouchers);
}

ReportObject &RegularityDocument::load(const RegularityCheck::Result &result, const Period &period,
                                       const EntityData &entity)
{
    // The check lists a voucher's findings one after the other: each voucher is one row.
    QVector<QVector<QVariant>> rows;
    // -1 is only a starting value; the rows.isEmpty() test below makes the first finding open a
    // row whatever its id.
    qint64 voucher = -1;
    for (const RegularityCheck::Finding &f : result.findings) {
        // Grouping only compares a finding with the one before it. For vouchers 7, 7, 9 this gives
        // two rows: voucher 7 with two lines and NumRilievi 2, then voucher 9 with 1.
        if (rows.isEmpty() || f.voucherId != voucher) {
            voucher = f.voucherId;
            // An unset date goes in as a null value; a set one goes in as ISO text, which the
            // renderer parses back for a Date field.
            rows << QVector<QVariant> {f.statementNumber,
                                       f.voucherNumber,
                                       f.date.isSet() ? QVariant(f.date.toIso()) : QVariant(),
                                       f.supplier,
                                       f.amount,
                                       findingLine(f),
                                       qint64(1)};
            continue;
        }
        QVector<QVariant> &row = rows.last();
        // Each further finding of the same voucher adds a line to Rilievi and one to its count.
        row[5] = row[5].toString() + QLatin1Char('\n') + findingLine(f);
        row[6] = row[6].toLongLong() + 1;
    }
    // The count is taken before the rows are moved into the table.
    const qsizetype voucherCount = rows.size();
    m_vouchers.setRecords(std::move(rows));
    QVector<QVector<QVariant>> present;
    // With no voucher rows the presence table stays empty, so the band that holds the voucher
    // table prints nothing.
    if (voucherCount > 0)
        present << QVector<QVariant> {qint64(1)};
    m_present.setRecords(std::move(present));

    ReportVariables &v = m_report.variables();
    // The variables are the set passed to the constructor, so clearing them also drops whatever an
    // earlier document left there.
    v.clear();
    v.setText(QStringLiteral("CENTE"), entity.name);
    v.setText(QStringLiteral("RESP"), entity.responsible);
    v.setInteger(QStringLiteral("ANNO"), period.year);
    v.setInteger(QStringLiteral("NREND"), period.statement);
    v.setText(QStringLiteral("PERIODO"), period.text());
    v.setInteger(QStringLiteral("NUMVERIFICATI"), result.vouchers);
    v.setInteger(QStringLiteral("NUMBUONI"), voucherCount);
    // NUMBUONI counts the grouped rows, while NUMRILIEVI counts every finding.
    v.setInteger(QStringLiteral("NUMRILIEVI"), result.findings.size());
    m_report.clear();
    m_report.loadTemplate(kTemplate);
    // Set after loadTemplate, because loading a file clears the report and, with it, the title.
    m_report.setDocumentTitle(period.title());
    return m_report;
}
