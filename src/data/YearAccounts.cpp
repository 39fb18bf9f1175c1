#include "data/YearAccounts.h"

#include "core/Money.h"
#include "data/CashSituation.h"
#include "data/Database.h"

#include <QVarLengthArray>
#include <cstring>

double YearStatement::total() const
{
    double sum = 0.0;
    for (const YearVoucher &v : vouchers)
        sum += v.totale1;
    return sum;
}

namespace {
// The year in one statement: the statements in their table's order, each followed by its
// vouchers in theirs (a statement without vouchers comes once, with NULLs). The engine walks
// both indexes in that order, so nothing is sorted.
const QString kYearRows = QStringLiteral(
    "SELECT r.rowid, r.Data_Determ, r.N_Determinazione, r.N_Rendiconto, r.Registrato,"
    " b.rowid, b.Data_Rendiconto, b.Totale1, b.Imp_Pag, b.flag, b.flag2, b.N_Buono"
    " FROM Rendiconto r LEFT JOIN ARCHIVIO_BUONI b ON b.id_rendiconto = r.ID_RENDICONTO"
    " WHERE r.ID_Esercizio = ?1 ORDER BY r.ID_Esercizio, r.rowid, b.rowid");
const QString kYearRowsWithSuppliers = QStringLiteral(
    "SELECT r.rowid, r.Data_Determ, r.N_Determinazione, r.N_Rendiconto, r.Registrato,"
    " b.rowid, b.Data_Rendiconto, b.Totale1, b.Imp_Pag, b.flag, b.flag2, b.N_Buono,"
    " b.Id_Ditte, b.flagnull = '1'"
    " FROM Rendiconto r LEFT JOIN ARCHIVIO_BUONI b ON b.id_rendiconto = r.ID_RENDICONTO"
    " WHERE r.ID_Esercizio = ?1 ORDER BY r.ID_Esercizio, r.rowid, b.rowid");

// The one-letter codes take a handful of values in a whole year: each text becomes a QString
// once and is shared by every row that holds it, rather than one string made per voucher.
class CodeTexts
{
public:
    QString read(const Statement &row, int column)
    {
        const std::optional<QByteArrayView> utf8 = row.columnUtf8(column);
        if (!utf8)
            return row.columnString(column);
        if (utf8->isNull())
            return QString();
        // A longer text is no code (a hand-edited file may hold anything there): it is made
        // every time.
        if (utf8->size() > qsizetype(sizeof(quint32)))
            return QString::fromUtf8(*utf8);
        quint32 key = 0;
        std::memcpy(&key, utf8->data(), size_t(utf8->size()));
        for (const Known &known : m_known)
            if (known.key == key && known.size == utf8->size())
                return known.text;
        QString text = QString::fromUtf8(*utf8);
        if (m_known.size() < kKnown)
            m_known.append(Known {key, utf8->size(), text});
        return text;
    }

private:
    struct Known
    {
        quint32 key; // the bytes, zeros after them
        qsizetype size;
        QString text;
    };
    static constexpr qsizetype kKnown = 8;
    QVarLengthArray<Known, kKnown> m_known;
};

Date dateAt(const Statement &row, int column)
{
    if (const std::optional<QByteArrayView> utf8 = row.columnUtf8(column))
        return Date::fromIsoUtf8(*utf8);
    return Date::fromIso(row.columnString(column));
}
} // namespace

QVector<YearStatement> readYearStatements(Database &db, qint64 yearId, bool withSuppliers)
{
    QVector<YearStatement> statements;
    Statement row = db.prepare(withSuppliers ? kYearRowsWithSuppliers : kYearRows);
    row.bind(1, yearId);
    CodeTexts codes;
    qint64 statementRow = 0;
    while (row.step()) {
        const qint64 rowid = row.columnInt64(0);
        if (statements.isEmpty() || rowid != statementRow) {
            statementRow = rowid;
            statements.append(YearStatement {
                dateAt(row, 1), {}, row.columnString(2), row.columnInt64(3), codes.read(row, 4)});
        }
        if (row.columnIsNull(5))
            continue; // the statement has no voucher
        YearVoucher voucher {dateAt(row, 6),     row.columnDouble(7), row.columnDouble(8),
                             codes.read(row, 9), codes.read(row, 10), row.columnInt64(11)};
        if (withSuppliers) {
            voucher.idDitte = row.columnInt64(12);
            voucher.notCarriedOut = row.columnInt64(13) != 0;
        }
        statements.last().vouchers.append(std::move(voucher));
    }
    return statements;
}

namespace {
int quarterOf(Date date)
{
    return (date.month() - 1) / 3;
}
} // namespace

std::array<QuarterRow, 4> computeQuarterFigures(double advance,
                                                const QVector<YearStatement> &statements)
{
    double cash[4] = {advance, 0.0, 0.0, 0.0};
    double committed[4] = {0.0, 0.0, 0.0, 0.0};
    double paid[4] = {0.0, 0.0, 0.0, 0.0};

    for (int s = 0; s + 1 < statements.size(); ++s) {
        const YearStatement &statement = statements.at(s);
        if (!statement.dataDeterm.isSet())
            continue;
        cash[quarterOf(statement.dataDeterm)] += statement.total();
    }

    // A voucher without its date has month 12 of day zero: it counts in the last quarter, as
    // the date's month says. Each voucher's quarter is worked out once.
    QVector<QVector<int>> quarters(statements.size());
    for (int s = 0; s < statements.size(); ++s)
        for (const YearVoucher &v : statements.at(s).vouchers)
            quarters[s].append(quarterOf(v.dataRendiconto));

    std::array<QuarterRow, 4> rows;
    for (int q = 0; q < 4; ++q) {
        for (int s = 0; s < statements.size(); ++s) {
            const QVector<YearVoucher> &vouchers = statements.at(s).vouchers;
            for (int i = 0; i < vouchers.size(); ++i) {
                const YearVoucher &v = vouchers.at(i);
                if (quarters.at(s).at(i) != q)
                    continue;
                // As in the cash situation: a payment made after registration does not count.
                const double pay = countedPayment(v.impPag, v.flag, v.flag2);
                committed[q] += v.totale1;
                paid[q] += pay;
                cash[q] -= pay;
            }
        }
        rows[q] = QuarterRow {paid[q],      committed[q] - paid[q],
                              committed[q], committed[q] - paid[q],
                              cash[q],      committed[q]};
        if (q < 3)
            cash[q + 1] += cash[q];
    }
    return rows;
}

namespace {
// The month of a date, 1 to 12; an empty date is day zero, in December.
int monthOf(Date date)
{
    return date.month();
}
} // namespace

std::array<MonthVouchers, 12> vouchersByMonth(const QVector<YearStatement> &statements)
{
    std::array<MonthVouchers, 12> months;
    for (const YearStatement &statement : statements) {
        for (const YearVoucher &v : statement.vouchers) {
            MonthVouchers &month = months[monthOf(v.dataRendiconto) - 1];
            month.committed += v.totale1;
            month.paid += countedPayment(v.impPag, v.flag, v.flag2);
            month.first = month.count == 0 ? v.nBuono : qMin(month.first, v.nBuono);
            month.last = month.count == 0 ? v.nBuono : qMax(month.last, v.nBuono);
            ++month.count;
        }
    }
    return months;
}

ManagementGrid computeManagementGrid(double advance, Date dataMandato,
                                     const QVector<YearStatement> &statements)
{
    ManagementGrid grid;
    for (auto &row : grid.cell)
        for (QString &cell : row)
            cell = QStringLiteral("-");
    int advances[13] = {};
    int reimbursements[13] = {};
    double receipts[13] = {};
    double risc = advance;

    const int m0 = monthOf(dataMandato);
    receipts[m0] = advance;
    advances[m0] = 1;

    for (int s = 0; s + 1 < statements.size(); ++s) {
        const YearStatement &statement = statements.at(s);
        if (!statement.dataDeterm.isSet())
            continue;
        const double total = statement.total();
        const int m = monthOf(statement.dataDeterm);
        reimbursements[m] += 1;
        receipts[m] += total;
        risc += total;
    }
    for (const YearStatement &statement : statements) {
        if (!statement.dataDeterm.isSet())
            continue;
        QString &acts = grid.cell[monthOf(statement.dataDeterm) - 1][6];
        if (acts == QLatin1String("-"))
            acts.clear();
        acts += QStringLiteral("n. ") + statement.nDeterminazione + QStringLiteral("; ");
    }
    for (int m = 1; m <= 12; ++m) {
        QString *row = grid.cell[m - 1];
        if (advances[m] > 0)
            row[0] = QStringLiteral("Anticipazioni n.") + QString::number(advances[m]);
        if (reimbursements[m] > 0)
            row[0] += QStringLiteral(" Rimborsi n. ") + QString::number(reimbursements[m]);
        if (advances[m] + reimbursements[m] > 0)
            row[1] = QString::number(advances[m] + reimbursements[m]);
        if (receipts[m] > 0)
            row[2] = formatMoney(receipts[m]);
    }
    grid.cell[12][2] = formatMoney(risc);

    const std::array<MonthVouchers, 12> months = vouchersByMonth(statements);
    double pag = 0.0;
    for (int j = 1; j <= 12; ++j) {
        const MonthVouchers &month = months[j - 1];
        if (month.committed > 0) {
            pag += month.committed;
            QString *row = grid.cell[j - 1];
            row[3]
                = QStringLiteral("Operazioni dal n. %1 al n. %2").arg(month.first).arg(month.last);
            row[4] = QString::number(month.count);
            row[5] = formatMoney(month.committed);
        }
    }
    grid.cell[12][5] = formatMoney(pag);
    grid.riscossioni = risc;
    grid.pagamenti = pag;
    return grid;
}
