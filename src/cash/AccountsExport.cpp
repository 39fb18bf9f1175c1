/*
 * Turns coding groups into a table for export, one row per group across eleven columns. Codes are
 * kept as text, empty values become null cells, and each row ends with the rounded total and the
 * number of vouchers. statementTable takes the statement under the cursor of ttRendiconto, groups
 * its vouchers by coding and builds the same table.
 */
#include "cash/AccountsExport.h"

#include "data/TDm.h"
#include "reports/Round2.h"

namespace AccountsExport {

namespace {
// An empty text becomes a null cell rather than an empty string, and wholeOrNull does the same for
// zero.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant wholeOrNull(qint64 value)
{
    return value == 0 ? QVariant() : QVariant(value);
}
} // namespace

ExportTable table(const QList<CodingGroups::Group> &groups, const QString &title)
{
    using Kind = ExportTable::Kind;
    ExportTable out;
    out.title = title;
    // The codes stay texts: "01" is the office's missione, not the number one.
    out.columns = {{QStringLiteral("Capitolo"), Kind::Text},
                   {QStringLiteral("Articolo"), Kind::Text},
                   {QStringLiteral("Anno impegno"), Kind::Number},
                   {QStringLiteral("Numero impegno"), Kind::Number},
                   {QStringLiteral("Missione"), Kind::Text},
                   {QStringLiteral("Programma"), Kind::Text},
                   {QStringLiteral("Titolo"), Kind::Text},
                   {QStringLiteral("Macroaggregato"), Kind::Text},
                   {QStringLiteral("Piano dei conti"), Kind::Text},
                   {QStringLiteral("Importo"), Kind::Money},
                   {QStringLiteral("Numero buoni"), Kind::Number}};
    // The two frozen columns are the first two, Capitolo and Articolo.
    out.frozenColumns = 2;
    for (const CodingGroups::Group &g : groups) {
        const CodingGroups::Coding &c = g.coding;
        // A payment order is for whole cents: the sum of the totals as the statement prints it.
        const double amount = round2(g.total);
        const qint64 count = g.vouchers.size();
        // A group with no coding gets one row labelled in the Capitolo column, with every code
        // cell null but the amount and count filled.
        if (c.isEmpty()) {
            out.rows.append({QStringLiteral("Senza codifica"), QVariant(), QVariant(), QVariant(),
                             QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), amount,
                             count});
            continue;
        }
        // The year appears only with a number: a coding that has a year but commitment number 0
        // leaves both cells empty.
        out.rows.append({textOrNull(c.chapter), textOrNull(c.article),
                         wholeOrNull(c.commitmentNumber == 0 ? 0 : c.commitmentYear),
                         wholeOrNull(c.commitmentNumber), textOrNull(c.mission),
                         textOrNull(c.programme), textOrNull(c.title), textOrNull(c.macroAggregate),
                         textOrNull(c.accountCode), amount, count});
    }
    return out;
}

ExportTable statementTable(TDm &dm, const QString &title)
{
    Table &statements = dm.ttRendiconto;
    // With the statements table closed or empty, the id is 0, and the vouchers are requested with
    // that id.
    const qint64 statementId = statements.isActive() && !statements.isEmpty()
        ? statements.field(QStringLiteral("ID_RENDICONTO")).asInteger()
        : 0;
    return table(CodingGroups::group(CodingGroups::statementVouchers(dm.DataBase, statementId)),
                 title);
}

} // namespace AccountsExport
