#pragma once

#include "data/CashSituation.h"
#include "data/YearAccounts.h"

#include <QHash>
#include <QString>
#include <QVector>
#include <array>
#include <functional>
#include <optional>

// A supplier and what the year's vouchers committed with it.
struct SupplierSpending
{
    QString name;
    double amount = 0.0;
};

// The open fiscal year as the empty work area sums it up. Every figure is one the cash
// situation or the management statement already works out; nothing here is rounded.
struct YearGlance
{
    int anno = 0; // 0: no year is open
    bool closed = false; // the advance has gone back to the treasury
    double anticipazione = 0.0;
    // The totals of the cash situations of all the year's statements.
    double impegnato = 0.0;
    double pagato = 0.0;
    double pagatoDopoApprovazione = 0.0; // paid after registration: not in pagato
    // Money held now, as the statement window's "Totali" page shows it: that of the open
    // statement's cash situation or, with none open, of the last statement's.
    double giacenza = 0.0;
    qint64 cashStatement = 0; // the statement giacenza is read from; 0: none yet
    qint64 openStatement = 0; // the number of the statement still open; 0: none
    double disponibile = 0.0; // that statement's availability
    std::array<MonthVouchers, 12> months; // as the management statement places the vouchers
    QVector<SupplierSpending> topSuppliers;

    bool hasYear() const { return anno != 0; }
};

// The year at a glance summed while walking the year. The open statement is the first one not
// registered, the one the office must register before it starts another. Each statement's cash
// situation starts from the whole advance, as the statement window computes it.
class YearGlanceSums : public YearWalk
{
public:
    explicit YearGlanceSums(double advance);
    void statement(const YearStatement &statement) override;
    void voucher(const VoucherRow &voucher) override;
    // What the vouchers committed with each supplier: a voucher without a supplier or whose
    // supply was not carried out does not count.
    const QHash<qint64, double> &spent() const { return m_spent; }
    // The figures, once the walk is over.
    YearGlance glance(int anno, bool closed, QVector<SupplierSpending> suppliers);

private:
    void endStatement();

    YearGlance m_glance;
    double m_advance;
    QVector<VoucherAmounts> m_amounts; // of the statement being walked
    qint64 m_statement = 0;
    bool m_registered = false;
    bool m_inStatement = false;
    bool m_openFound = false;
    MonthSums m_months;
    QHash<qint64, double> m_spent;
};

// The suppliers the vouchers committed most with, at most `count`, the highest first; amounts
// equal to the cent go by name, case aside, then by the supplier's key. spent is what
// YearGlanceSums sums for each supplier. nameOf gives a supplier's name, or nothing when the
// registry no longer holds it: such a supplier is left out. It is asked only of the suppliers
// that can make the list.
QVector<SupplierSpending>
rankSuppliers(const QHash<qint64, double> &spent, int count,
              const std::function<std::optional<QString>(qint64 supplierId)> &nameOf);
