/*
 * Tests that RegularityDocument turns a RegularityCheck::Result into a printable report. load()
 * takes the result, a period pair and the entity data, fills the vouchers data set and returns the
 * ReportObject that prepare() renders. The first case expects the findings of one voucher to share
 * a row, joined by " / ", with any detail after a colon. It also expects summary counts of
 * vouchers checked, vouchers with findings and findings. The second case passes a period whose
 * second value is 0 and expects only the exercise year in the heading, the no-findings line and no
 * table.
 */
#include "reports/PreparedReport.h"
#include "reports/RegularityDocument.h"
#include "reports/ReportVariables.h"
#include "support/TestSupport.h"

#include <QtTest>

namespace {

// Entity data given to every load. Its first text appears in the page header before the office
// name, and its fourth text is expected in the body.
const EntityData kEntity {QStringLiteral("Comune di Prova"), QString(), QString(),
                          QStringLiteral("ROSSI MARIO"), QString()};

// Builds a finding for voucher number `voucher`, with the voucher id offset by 100 so ids and
// numbers differ. Statement, date, supplier and amount are fixed, so the row texts checked below
// are known in advance; for example, 1234.5 prints as 1.234,50.
RegularityCheck::Finding finding(qint64 voucher, OfficeRules::Finding what, const QString &detail)
{
    RegularityCheck::Finding f;
    f.statementId = 30;
    f.statementNumber = 3;
    f.voucherId = 100 + voucher;
    f.voucherNumber = voucher;
    f.date = Date::fromIso(QStringLiteral("2026-03-05"));
    f.supplier = QStringLiteral("Cartoleria Rossi & Figli");
    f.amount = 1234.5;
    f.finding = what;
    f.detail = detail;
    return f;
}

} // namespace

// The check as a document: one row per voucher with its findings one a line, the period
// checked, and "Nessun rilievo" with no table when nothing was found.
class TestRegularityDocument : public QObject
{
    Q_OBJECT
private:
    ReportVariables m_variables;

private slots:
    void initTestCase() { pinTestEnvironment(); }

    void vouchersWithTheirFindings()
    {
        using F = OfficeRules::Finding;
        // Three findings on two vouchers: two on voucher 12 and one on voucher 15. The summary
        // should therefore report 2 vouchers with findings and 3 findings, with 40 vouchers
        // checked.
        RegularityCheck::Result result;
        result.vouchers = 40;
        result.findings = {
            finding(12, F::CigMissing, QString()),
            finding(12, F::DateOutsideYear, QStringLiteral("buono del 31/12/2025, esercizio 2026")),
            finding(15, F::GenericDescription, QStringLiteral("«Varie»"))};
        RegularityDocument document(m_variables, QStringLiteral(ORDAVO_TEMPLATES_DIR "/"));
        ReportObject &report = document.load(result, {2026, 3}, kEntity);
        // Records are vouchers, not findings: the two findings of voucher 12 fold into a single
        // record.
        QCOMPARE(document.vouchers().recordCount(), 2);
        QVERIFY2(report.prepare(), qPrintable(report.error().text()));
        const QString text = report.preparedReport()->bodyText();
        // For voucher 12, the finding without detail prints its text alone, then " / ", then the
        // dated finding with its detail after a colon, in the order the findings were given.
        for (const QString &s :
             {QStringLiteral("VERIFICA DI REGOLARITÀ"),
              QStringLiteral("Rendiconto n. 3 - Esercizio 2026"),
              QStringLiteral("Buoni verificati: 40."),
              QStringLiteral("Buoni con rilievi: 2; rilievi: 3."), QStringLiteral("Rilievi"),
              QStringLiteral("05/03/2026"), QStringLiteral("Cartoleria Rossi & Figli"),
              QStringLiteral("1.234,50"),
              OfficeRules::findingText(F::CigMissing) + QStringLiteral(" / ")
                  + OfficeRules::findingText(F::DateOutsideYear)
                  + QStringLiteral(": buono del 31/12/2025, esercizio 2026"),
              OfficeRules::findingText(F::GenericDescription) + QStringLiteral(": «Varie»"),
              QStringLiteral("ROSSI MARIO")})
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral("\n---\n") + text));
        // When there are findings, the empty-case sentence must not appear at all.
        QVERIFY(!text.contains(QStringLiteral("Nessun rilievo")));
        // The header joins the entity's first text and the office name with " - ".
        QVERIFY(report.preparedReport()->pageHeaderText(1).contains(
            QStringLiteral("Comune di Prova - Servizio Economato")));
    }

    void nothingFound()
    {
        RegularityCheck::Result result;
        result.vouchers = 7;
        RegularityDocument document(m_variables, QStringLiteral(ORDAVO_TEMPLATES_DIR "/"));
        // A period whose second value is 0 leaves the statement number out of the heading, so only
        // the year is printed.
        ReportObject &report = document.load(result, {2026, 0}, kEntity);
        QVERIFY2(report.prepare(), qPrintable(report.error().text()));
        const QString text = report.preparedReport()->bodyText();
        QVERIFY2(text.contains(QStringLiteral("Esercizio 2026")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Rendiconto n.")));
        QVERIFY(text.contains(QStringLiteral("Buoni verificati: 7.")));
        QVERIFY(text.contains(QStringLiteral("Nessun rilievo.")));
        // No empty table under it.
        QVERIFY(!text.contains(QStringLiteral("Fornitore")));
    }
};

QTEST_MAIN(TestRegularityDocument)
#include "tst_regularitydocument.moc"
