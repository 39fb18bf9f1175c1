/*
 * Two handlers of the statement menu. The first opens the next statement of the open year through
 * the ledger. The second lists the year's VAT retained under split payment. retainedVatTable
 * builds that list from the RetainedVat rows of the year, one line per statement and month,
 * followed by a total line. mnuIvaTrattenutaClick exports the list, or reports that the year has
 * none.
 */
#include "cash/Statements.h"

#include "data/Ledger.h"
#include "data/RetainedVat.h"
#include "data/TDm.h"
#include "export/ExportTable.h"
#include "widgets/GridExport.h"
#include "widgets/LedgerAct.h"
#include "widgets/MessageBox.h"

#include <cmath>

namespace {
// Italian name for months 1 to 12; any other value gives an empty string, so that row's month
// column shows only the year.
QString monthName(int month)
{
    static const char *const names[]
        = {"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
           "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};
    return month >= 1 && month <= 12 ? QString::fromLatin1(names[month - 1]) : QString();
}
} // namespace

bool mnuRendicontoNuovoClick(TDm &dm, QWidget *parent)
{
    Table &years = dm.ttEsercizi;
    // Without an open year nothing is attempted and false is returned.
    if (!years.isActive() || years.isEmpty())
        return false;
    // Refused in a closed year, or while a statement is still open, each told in a message.
    return LedgerAct::run(parent, [&] { Ledger(dm).openNextStatement(); });
}

ExportTable retainedVatTable(TDm &dm)
{
    const int year = int(dm.ttEsercizi.field(QStringLiteral("ANNO")).asInteger());
    ExportTable table;
    table.title = QStringLiteral("IVA trattenuta %1").arg(year);
    using K = ExportTable::Kind;
    table.columns = {{QStringLiteral("Rendiconto n."), K::Number},
                     {QStringLiteral("Mese del pagamento"), K::Text},
                     {QStringLiteral("Buoni"), K::Number},
                     {QStringLiteral("Importo dei buoni"), K::Money},
                     {QStringLiteral("Pagato ai fornitori"), K::Money},
                     {QStringLiteral("IVA trattenuta"), K::Money}};
    // The two leading columns, statement number and month, are the frozen ones.
    table.frozenColumns = 2;
    qint64 retained = 0;
    for (const RetainedVat::Row &row : RetainedVat::ofYear(
             dm.DataBase, dm.ttEsercizi.field(QStringLiteral("ID_ESERCIZIO")).asInteger())) {
        table.rows.append({qint64(row.statement),
                           QStringLiteral("%1 %2").arg(monthName(row.month)).arg(row.year),
                           qint64(row.vouchers), row.total, row.toSuppliers, row.retained});
        // Summed in whole cents so that floating error does not build up. For example, 0.10 and
        // 0.20 give 10 + 20 = 30 cents, written as 0.30.
        retained += std::llround(row.retained * 100.0);
    }
    // The total line is added only when there are rows, so an empty table still tells the caller
    // that the year has no such payments. Its other columns are null values.
    if (!table.rows.isEmpty())
        table.rows.append({QVariant(), QStringLiteral("Totale"), QVariant(), QVariant(), QVariant(),
                           double(retained) / 100.0});
    return table;
}

void mnuIvaTrattenutaClick(TDm &dm, QWidget *parent)
{
    Table &years = dm.ttEsercizi;
    if (!years.isActive() || years.isEmpty())
        return;
    const ExportTable table = retainedVatTable(dm);
    // Emptiness is tested on the built table, which has a total line only when it also has data
    // rows.
    if (table.rows.isEmpty()) {
        MessageBox::message(parent,
                            QStringLiteral("Nell'esercizio %1 non risultano pagamenti in "
                                           "scissione dei pagamenti.")
                                .arg(years.field(QStringLiteral("ANNO")).asInteger()));
        return;
    }
    GridExport::exportTable(table, parent);
}
