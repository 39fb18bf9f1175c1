/*
 * Keeps a per-row copy of each voucher's cash inputs in step with the data set's row signals, and
 * resumes the cash walk only from the earliest row touched. The signal handlers patch m_amounts
 * and lower m_dirtyFrom, or drop validity when a signal cannot be applied. update() then either
 * reads and walks everything again (after invalidation, or a new advance, statement or row count)
 * or rewalks from m_dirtyFrom. Signals only mark work; update() has to run before situation()
 * reflects them.
 */
#include "data/CashSituationKeeper.h"

#include "data/DataSet.h"

CashSituationKeeper::CashSituationKeeper(DataSet &vouchers, QObject *parent)
    : QObject(parent), m_vouchers(vouchers)
{
    // Views hear nothing while a data set's display is suspended, and neither does the keeper;
    // the reset that ends the suspension makes it read everything again.
    connect(&vouchers, &DataSet::rowsReset, this, &CashSituationKeeper::invalidate);
    connect(&vouchers, &DataSet::rowChanged, this, [this](int row) {
        // A row past the copy means the copy already missed a change, so rather than patch a wrong
        // list the keeper falls back to a full read at the next update().
        if (!m_valid || row < 0 || row >= m_amounts.size())
            return invalidate();
        m_amounts[row] = amountsOf(row);
        changedFrom(row);
    });
    connect(&vouchers, &DataSet::rowInserted, this, [this](int row) {
        // Unlike a change or removal, an insertion may land one past the last row (an append), so
        // a row equal to the size is accepted here.
        if (!m_valid || row < 0 || row > m_amounts.size())
            return invalidate();
        m_amounts.insert(row, amountsOf(row));
        changedFrom(row);
    });
    connect(&vouchers, &DataSet::rowRemoved, this, [this](int row) {
        if (!m_valid || row < 0 || row >= m_amounts.size())
            return invalidate();
        m_amounts.remove(row);
        // Removing row r shifts every later row up by one, so the walk resumes at r; when r was
        // the last row, the rewalk only trims the list to the new count.
        changedFrom(row);
    });
}

bool CashSituationKeeper::resolveFields()
{
    m_totale1 = m_vouchers.fieldIndex(QStringLiteral("Totale1"));
    m_impPag = m_vouchers.fieldIndex(QStringLiteral("Imp_Pag"));
    m_flag = m_vouchers.fieldIndex(QStringLiteral("flag"));
    m_flag2 = m_vouchers.fieldIndex(QStringLiteral("flag2"));
    // All four columns must exist. If any is missing, update() leaves the copy empty, and the
    // count check makes the next update() try the full read again.
    return m_totale1 >= 0 && m_impPag >= 0 && m_flag >= 0 && m_flag2 >= 0;
}

CashInput CashSituationKeeper::amountsOf(int row) const
{
    VoucherAmounts v;
    v.totale1 = m_vouchers.rowValue(row, m_totale1).toDouble();
    v.impPag = m_vouchers.rowValue(row, m_impPag).toDouble();
    v.flag = m_vouchers.rowValue(row, m_flag).toString();
    v.flag2 = m_vouchers.rowValue(row, m_flag2).toString();
    return cashInputOf(v);
}

void CashSituationKeeper::changedFrom(int row)
{
    // Only the lowest touched row matters. For example, changes at row 7 and then row 3 leave 3,
    // and rows 3 onward are walked once at the next update().
    m_dirtyFrom = m_dirtyFrom < 0 ? row : qMin(m_dirtyFrom, row);
}

CashSituationKeeper::Update CashSituationKeeper::update(double advance, qint64 statementId)
{
    Update result;
    // A row count that disagrees means a change the keeper did not hear of: read it all.
    if (!m_valid || advance != m_advance || statementId != m_statementId
        || m_amounts.size() != (m_vouchers.isActive() ? m_vouchers.recordCount() : 0)) {
        // Every row's figures depend on the advance and on all earlier rows, so any of these
        // mismatches discards the copy and reads every voucher again.
        m_amounts.clear();
        if (m_vouchers.isActive() && resolveFields()) {
            const int count = m_vouchers.recordCount();
            m_amounts.reserve(count);
            for (int row = 0; row < count; ++row)
                m_amounts.append(amountsOf(row));
        }
        // The situation is reset before walking from 0, so no row of the previous statement
        // survives into the new one.
        m_situation = CashSituation();
        rewalkCashSituation(advance, m_amounts, 0, m_situation);
        // With an inactive data set the keeper stays invalid, so the next update() reads again
        // instead of trusting an empty copy.
        m_valid = m_vouchers.isActive();
        m_advance = advance;
        m_statementId = statementId;
        m_dirtyFrom = -1;
        result.whole = true;
        return result;
    }
    if (m_dirtyFrom >= 0) {
        // Rows before m_dirtyFrom keep their figures. firstChanged tells the caller the first row
        // to repaint.
        rewalkCashSituation(advance, m_amounts, m_dirtyFrom, m_situation);
        result.firstChanged = m_dirtyFrom;
        m_dirtyFrom = -1;
    }
    // With nothing dirty, the result has whole false and firstChanged -1, meaning the situation
    // did not change.
    return result;
}
