#pragma once

#include "data/CashSituation.h"
#include "data/DataSet.h"

// The cash register's grid table (one row per voucher of the statement): its figures are read
// from the cash situation itself rather than copied into the rows, so that bringing a long
// statement up to date after a save writes nothing per row; views are told which rows changed.
class CashSituationTable : public DataSet
{
    Q_OBJECT
public:
    explicit CashSituationTable(QObject *parent = nullptr);

    // The figures of a row, one field each, in this order.
    static const QStringList &fieldNames();

    // Shows `situation`, which must outlive the table or be shown again: every row anew, or the
    // rows from `first` on (the earlier ones unchanged).
    void showAll(const CashSituation &situation);
    void showFrom(const CashSituation &situation, int first);
    void close();

protected:
    QVariant storedValue(int row, int field) const override;
    void storeRow(Row &, bool) override;
    void deleteRow(const Row &) override { }

private:
    const CashSituation *m_situation = nullptr;
    Bookmark m_nextKey = 1;
};
