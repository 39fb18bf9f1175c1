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
// once and every row that holds it is given that one, rather than a string made per voucher.
class CodeTexts
{
public:
    // The text of the row's column; `other` holds it when it is none of the shared ones. Valid
    // until the next call with the same `other`.
    const QString &read(const Statement &row, int column, QString &other)
    {
        const std::optional<QByteArrayView> utf8 = row.columnUtf8(column);
        if (!utf8) {
            other = row.columnString(column);
            return other;
        }
        if (utf8->isNull())
            return m_null;
        // A longer text is no code (a hand-edited file may hold anything there).
        if (utf8->size() <= qsizetype(sizeof(quint32))) {
            quint32 key = 0;
            std::memcpy(&key, utf8->data(), size_t(utf8->size()));
            for (const Known &known : m_known)
                if (known.key == key && known.size == utf8->size())
                    return known.text;
            // The array never grows past its own room, so the texts given out stay where they
            // are.
            if (m_known.size() < kKnown) {
                m_known.append(Known {key, utf8->size(), QString::fromUtf8(*utf8)});
                return m_known.last().text;
            }
        }
        other = QString::fromUtf8(*utf8);
        return other;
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
    const QString m_null;
};

Date dateAt(const Statement &row, int column)
{
    if (const std::optional<QByteArrayView> utf8 = row.columnUtf8(column))
        return Date::fromIsoUtf8(*utf8);
    return Date::fromIso(row.columnString(column));
}

// The walk that keeps what it is given.
class Holding : public YearWalk
{
public:
    void statement(const YearStatement &s) override
    {
        statements.append(
            YearStatement {s.dataDeterm, {}, s.nDeterminazione, s.nRendiconto, s.registrato});
    }
    void voucher(const VoucherRow &v) override
    {
        statements.last().vouchers.append(YearVoucher {v.dataRendiconto, v.totale1, v.impPag,
                                                       v.flag, v.flag2, v.nBuono, v.idDitte,
                                                       v.notCarriedOut});
    }

    QVector<YearStatement> statements;
};

int quarterOf(Date date)
{
    return (date.month() - 1) / 3;
}

// The month of a date, 1 to 12; an empty date is day zero, in December.
int monthOf(Date date)
{
    return date.month();
}
} // namespace

void walkYear(Database &db, qint64 yearId, bool withSuppliers, YearWalk &walk)
{
    Statement row = db.prepare(withSuppliers ? kYearRowsWithSuppliers : kYearRows);
    row.bind(1, yearId);
    CodeTexts codes;
    QString registrato, flag, flag2; // codes that are none of the shared texts
    bool first = true;
    qint64 statementRow = 0;
    while (row.step()) {
        const qint64 rowid = row.columnInt64(0);
        if (first || rowid != statementRow) {
            first = false;
            statementRow = rowid;
            walk.statement(YearStatement {dateAt(row, 1),
                                          {},
                                          row.columnString(2),
                                          row.columnInt64(3),
                                          codes.read(row, 4, registrato)});
        }
        if (row.columnIsNull(5))
            continue; // the statement has no voucher
        walk.voucher(VoucherRow {dateAt(row, 6), row.columnDouble(7), row.columnDouble(8),
                                 codes.read(row, 9, flag), codes.read(row, 10, flag2),
                                 row.columnInt64(11), withSuppliers ? row.columnInt64(12) : 0,
                                 withSuppliers && row.columnInt64(13) != 0});
    }
}

void walkYear(const QVector<YearStatement> &statements, YearWalk &walk)
{
    for (const YearStatement &statement : statements) {
        walk.statement(statement);
        for (const YearVoucher &v : statement.vouchers)
            walk.voucher(VoucherRow::of(v));
    }
}

QVector<YearStatement> readYearStatements(Database &db, qint64 yearId, bool withSuppliers)
{
    Holding holding;
    walkYear(db, yearId, withSuppliers, holding);
    return std::move(holding.statements);
}

void QuarterSums::statement(const YearStatement &statement)
{
    m_statements.append(
        Discharge {statement.dataDeterm.isSet() ? quarterOf(statement.dataDeterm) : -1, 0.0});
}

void QuarterSums::voucher(const VoucherRow &v)
{
    // A voucher without its date has month 12 of day zero: it counts in the last quarter, as
    // the date's month says. As in the cash situation, a payment made after registration does
    // not count.
    const int q = quarterOf(v.dataRendiconto);
    const double pay = countedPayment(v.impPag, v.flag, v.flag2);
    m_statements.last().total += v.totale1;
    m_committed[q] += v.totale1;
    m_paid[q] += pay;
    m_payments[q].append(pay);
}

std::array<QuarterRow, 4> QuarterSums::rows(double advance) const
{
    double cash[4] = {advance, 0.0, 0.0, 0.0};
    for (qsizetype s = 0; s + 1 < m_statements.size(); ++s)
        if (m_statements.at(s).quarter >= 0)
            cash[m_statements.at(s).quarter] += m_statements.at(s).total;

    std::array<QuarterRow, 4> rows;
    for (int q = 0; q < 4; ++q) {
        for (const double pay : m_payments[q])
            cash[q] -= pay;
        const double committed = m_committed[q];
        const double paid = m_paid[q];
        rows[q]
            = QuarterRow {paid, committed - paid, committed, committed - paid, cash[q], committed};
        if (q < 3)
            cash[q + 1] += cash[q];
    }
    return rows;
}

std::array<QuarterRow, 4> computeQuarterFigures(double advance,
                                                const QVector<YearStatement> &statements)
{
    QuarterSums sums;
    walkYear(statements, sums);
    return sums.rows(advance);
}

void MonthSums::add(const VoucherRow &v)
{
    MonthVouchers &month = m_months[monthOf(v.dataRendiconto) - 1];
    month.committed += v.totale1;
    month.paid += countedPayment(v.impPag, v.flag, v.flag2);
    month.first = month.count == 0 ? v.nBuono : qMin(month.first, v.nBuono);
    month.last = month.count == 0 ? v.nBuono : qMax(month.last, v.nBuono);
    ++month.count;
}

void ManagementSums::statement(const YearStatement &statement)
{
    m_statements.append(Discharge {statement.dataDeterm, statement.nDeterminazione, 0.0});
}

void ManagementSums::voucher(const VoucherRow &v)
{
    m_statements.last().total += v.totale1;
    m_months.add(v);
}

ManagementGrid ManagementSums::grid(double advance, Date dataMandato) const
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

    for (qsizetype s = 0; s + 1 < m_statements.size(); ++s) {
        const Discharge &statement = m_statements.at(s);
        if (!statement.date.isSet())
            continue;
        const int m = monthOf(statement.date);
        reimbursements[m] += 1;
        receipts[m] += statement.total;
        risc += statement.total;
    }
    for (const Discharge &statement : m_statements) {
        if (!statement.date.isSet())
            continue;
        QString &acts = grid.cell[monthOf(statement.date) - 1][6];
        if (acts == QLatin1String("-"))
            acts.clear();
        acts += QStringLiteral("n. ") + statement.number + QStringLiteral("; ");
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

    const std::array<MonthVouchers, 12> &months = m_months.months();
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

ManagementGrid computeManagementGrid(double advance, Date dataMandato,
                                     const QVector<YearStatement> &statements)
{
    ManagementSums sums;
    walkYear(statements, sums);
    return sums.grid(advance, dataMandato);
}
