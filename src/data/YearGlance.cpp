#include "data/YearGlance.h"

#include "data/CashSituation.h"
#include "data/Codes.h"

#include <QHash>
#include <algorithm>

YearGlance buildYearGlance(int anno, double advance, bool closed,
                           const QVector<YearStatement> &statements,
                           QVector<SupplierSpending> suppliers)
{
    YearGlance glance;
    glance.anno = anno;
    glance.closed = closed;
    glance.anticipazione = advance;
    glance.topSuppliers = std::move(suppliers);

    QVector<VoucherAmounts> amounts;
    bool openFound = false;
    // Without statements the whole advance is held.
    glance.giacenza = computeCashSituation(advance, {}).totals.Giacenza;
    for (const YearStatement &statement : statements) {
        amounts.clear();
        amounts.reserve(statement.vouchers.size());
        for (const YearVoucher &v : statement.vouchers)
            amounts.append(VoucherAmounts {v.totale1, v.impPag, v.flag, v.flag2});
        const CashTotals totals = computeCashSituation(advance, amounts).totals;
        glance.impegnato += totals.Impegnato;
        glance.pagato += totals.PagatoTot;
        glance.pagatoDopoApprovazione += totals.PagatoDopoApprovazione;
        // The figure the statement window shows, with the same caption: the open statement's,
        // else the last one's (until the next statement opens, the reimbursement of the last
        // one has not made the fund whole again).
        if (!openFound) {
            glance.giacenza = totals.Giacenza;
            glance.cashStatement = statement.nRendiconto;
        }
        if (!openFound && !Codes::statementRegistered(statement.registrato)) {
            openFound = true;
            glance.openStatement = statement.nRendiconto;
            glance.disponibile = totals.Disponibile;
        }
    }
    // Once the advance has been given back nothing is held (the general statement's "Saldo
    // Anticipazione Economato").
    if (closed)
        glance.giacenza = 0.0;
    glance.months = vouchersByMonth(statements);
    return glance;
}

QVector<SupplierSpending>
topSuppliers(const QVector<YearStatement> &statements, int count,
             const std::function<std::optional<QString>(qint64 supplierId)> &nameOf)
{
    // Summed here from the vouchers the year's accounts read anyway: grouping them again in SQL
    // would read every voucher of the year a second time and sort them all.
    QHash<qint64, double> spent;
    for (const YearStatement &statement : statements)
        for (const YearVoucher &v : statement.vouchers)
            if (v.idDitte > 0 && !v.notCarriedOut)
                spent[v.idDitte] += v.totale1;

    struct Candidate
    {
        qint64 id;
        double amount;
        qint64 cents;
    };
    QVector<Candidate> candidates;
    candidates.reserve(spent.size());
    for (auto it = spent.cbegin(); it != spent.cend(); ++it) {
        const qint64 cents = qRound64(it.value() * 100.0);
        if (cents > 0)
            candidates.append(Candidate {it.key(), it.value(), cents});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        return a.cents != b.cents ? a.cents > b.cents : a.id < b.id;
    });

    // Names are needed only to order equal amounts: they are read one amount at a time, until
    // the list is full.
    QVector<SupplierSpending> top;
    for (qsizetype i = 0; i < candidates.size() && top.size() < count;) {
        qsizetype end = i;
        QVector<SupplierSpending> equal;
        for (; end < candidates.size() && candidates.at(end).cents == candidates.at(i).cents;
             ++end) {
            if (const std::optional<QString> name = nameOf(candidates.at(end).id))
                equal.append(SupplierSpending {*name, candidates.at(end).amount});
        }
        std::stable_sort(equal.begin(), equal.end(),
                         [](const SupplierSpending &a, const SupplierSpending &b) {
                             return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
                         });
        for (const SupplierSpending &s : equal)
            if (top.size() < count)
                top.append(s);
        i = end;
    }
    return top;
}
