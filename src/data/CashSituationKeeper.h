#pragma once

#include "data/CashSituation.h"

#include <QObject>

class DataSet;

// Keeps the cash situation of the vouchers a data set holds up to date as they change: each
// stored, added or removed voucher changes its own amounts, and the walk is resumed from it, so
// a save in a statement of many vouchers does not read and walk them all again. A reload of the
// data set (another statement, a rollback) starts again from the whole list.
class CashSituationKeeper : public QObject
{
    Q_OBJECT
public:
    explicit CashSituationKeeper(DataSet &vouchers, QObject *parent = nullptr);

    struct Update
    {
        bool whole = false; // every row was walked again
        int firstChanged = -1; // otherwise the first row that may differ, -1 when none
    };
    // Brings the situation up to date for the statement `statementId` with `advance`.
    Update update(double advance, qint64 statementId);
    const CashSituation &situation() const { return m_situation; }

private:
    CashInput amountsOf(int row) const;
    void invalidate() { m_valid = false; }
    void changedFrom(int row);
    bool resolveFields();

    DataSet &m_vouchers;
    QVector<CashInput> m_amounts; // one per row of the data set, in its order
    CashSituation m_situation;
    bool m_valid = false;
    int m_dirtyFrom = -1; // -1: nothing changed since the last update
    double m_advance = 0.0;
    qint64 m_statementId = 0;
    int m_totale1 = -1, m_impPag = -1, m_flag = -1, m_flag2 = -1;
};
