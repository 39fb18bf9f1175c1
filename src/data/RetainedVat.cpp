/*
 * Groups a fiscal year's split-payment vouchers into one Row per statement and payment month. The
 * query orders rows by statement, payment date and voucher number, so each Row's vouchers arrive
 * one after another. The loop counts vouchers and sums the amounts in integer cents. Cents become
 * currency only when a Row is closed.
 */
#include "data/RetainedVat.h"

#include "core/Date.h"
#include "data/Database.h"

#include <cmath>

namespace RetainedVat {

QList<Row> ofYear(Database &db, qint64 fiscalYearId)
{
    Statement stmt = db.prepare(
        QStringLiteral("SELECT R.N_Rendiconto, B.Data_pag, B.Totale1, A.IVA_TRATTENUTA "
                       "FROM ARCHIVIO_BUONI B JOIN BUONI_AGGIUNTIVI A ON A.ID_BUONO = B.ID_BUONO "
                       "JOIN Rendiconto R ON R.ID_RENDICONTO = B.id_rendiconto "
                       "WHERE R.ID_Esercizio = :year AND A.SCISSIONE = 'S' AND B.flag = 'E' "
                       "ORDER BY R.N_Rendiconto, B.Data_pag, B.N_Buono"));
    stmt.bind(QStringLiteral("year"), fiscalYearId);
    QList<Row> rows;
    qint64 total = 0;
    qint64 retained = 0;
    // Called before each new Row and once after the loop, so the last group is also written; with
    // no rows it does nothing.
    const auto close = [&] {
        if (rows.isEmpty())
            return;
        rows.last().total = double(total) / 100.0;
        rows.last().retained = double(retained) / 100.0;
        rows.last().toSuppliers = double(total - retained) / 100.0;
    };
    while (stmt.step()) {
        const int statement = int(stmt.columnInt64(0));
        const QDate paid = Date::fromIso(stmt.columnString(1)).toQDate();
        // A new Row starts whenever statement, year or month changes. Example: statement 3 paid in
        // January, January, February gives two rows with 2 and 1 vouchers.
        if (rows.isEmpty() || rows.last().statement != statement || rows.last().year != paid.year()
            || rows.last().month != paid.month()) {
            close();
            rows.append(Row {statement, paid.year(), paid.month(), 0, 0.0, 0.0, 0.0});
            total = 0;
            retained = 0;
        }
        ++rows.last().vouchers;
        // Each amount is rounded to cents before it is added, so 10.10 counts as exactly 1010 and
        // the sums do not drift.
        total += std::llround(stmt.columnDouble(2) * 100.0);
        retained += std::llround(stmt.columnDouble(3) * 100.0);
    }
    close();
    return rows;
}

} // namespace RetainedVat
