#include "data/YearGlance.h"

#include "data/CashSituation.h"
#include "data/Codes.h"

#include <QHash>
#include <algorithm>

YearGlanceSums::YearGlanceSums(double advance) : m_advance(advance)
{
    // Without statements the whole advance is held.
    m_glance.giacenza = computeCashSituation(advance, {}).totals.Giacenza;
}

void YearGlanceSums::statement(const YearStatement &statement)
{
    endStatement();
    m_inStatement = true;
    m_statement = statement.nRendiconto;
    m_registered = Codes::statementRegistered(statement.registrato);
    m_amounts.clear();
}

void YearGlanceSums::voucher(const VoucherRow &v)
{
    m_amounts.append(VoucherAmounts {v.totale1, v.impPag, v.flag, v.flag2});
    m_months.add(v);
    // Summed here from the vouchers the year's accounts read anyway: grouping them again in SQL
    // would read every voucher of the year a second time and sort them all.
    if (v.idDitte > 0 && !v.notCarriedOut)
        m_spent[v.idDitte] += v.totale1;
}

void YearGlanceSums::endStatement()
{
    if (!m_inStatement)
        return;
    m_inStatement = false;
    const CashTotals totals = computeCashSituation(m_advance, m_amounts).totals;
    m_glance.impegnato += totals.Impegnato;
    m_glance.pagato += totals.PagatoTot;
    m_glance.pagatoDopoApprovazione += totals.PagatoDopoApprovazione;
    // The figure the statement window shows, with the same caption: the open statement's, else
    // the last one's (until the next statement opens, the reimbursement of the last one has not
    // made the fund whole again).
    if (!m_openFound) {
        m_glance.giacenza = totals.Giacenza;
        m_glance.cashStatement = m_statement;
    }
    if (!m_openFound && !m_registered) {
        m_openFound = true;
        m_glance.openStatement = m_statement;
        m_glance.disponibile = totals.Disponibile;
    }
}

YearGlance YearGlanceSums::glance(int anno, bool closed, QVector<SupplierSpending> suppliers)
{
    endStatement();
    YearGlance glance = m_glance;
    glance.anno = anno;
    glance.closed = closed;
    glance.anticipazione = m_advance;
    glance.topSuppliers = std::move(suppliers);
    // Once the advance has been given back nothing is held (the general statement's "Saldo
    // Anticipazione Economato").
    if (closed)
        glance.giacenza = 0.0;
    glance.months = m_months.months();
    return glance;
}

QVector<SupplierSpending>
rankSuppliers(const QHash<qint64, double> &spent, int count,
              const std::function<std::optional<QString>(qint64 supplierId)> &nameOf)
{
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
