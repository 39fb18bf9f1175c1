#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The arithmetic of a voucher and its items, kept apart from the editors so it can be checked
// case by case.
namespace VoucherMath {

// The three amounts of an item: taxable, VAT, and the amount including VAT.
struct ItemAmounts
{
    double impTot = 0.0;
    double impIva = 0.0;
    double impIvato = 0.0;
};

// The amounts of an item from its VAT treatment ("F" out of scope, "E" exempt, "I" taxable) and,
// for a taxable item, the document its price refers to ("F" invoice, price without VAT; "C" till
// receipt, price with VAT). No rounding: the amounts keep all their decimals.
ItemAmounts itemAmounts(const QString &datiIva, const QString &soggetto, qint64 quantity,
                        double unitPrice, double vatPercent);

// A receipt price is split by dividing by (100 + VAT): at -100 % that is a division by zero and
// the item would store infinite amounts, which then spread into every total of the statement.
bool vatPercentUsable(const QString &datiIva, const QString &soggetto, double vatPercent);

// Totale, Iva_tot and Totale1 of a voucher: plain sums of its items.
struct VoucherTotals
{
    double totale = 0.0;
    double ivaTot = 0.0;
    double totale1 = 0.0;
};
VoucherTotals sumItems(const QList<ItemAmounts> &items);

// Rounds to the cent, half away from zero at the third decimal, on the decimal figure the user
// sees: 100,005 becomes 100,01 even though its double lies a hair below.
double roundToCents(double amount);

// The single-expense limit: a total equal to the limit passes.
bool exceedsLimit(double limit, double total);

// Whether raising a voucher from previousTotal to newTotal fits in what the statement still has
// available; both the increase and the availability are taken to the cent first.
bool increaseFits(double newTotal, double previousTotal, double available);

// What the voucher editor checks before saving, apart from the two mandatory fields.
struct VoucherFields
{
    bool hasDataB = false;
    bool hasDataRendiconto = false;
    QString nProtRic;
    bool hasDataRic = false;
    bool hasSupplier = false;
    QString titolo, funzione, servizio, intervento, capitolo;
    bool hasImpegno = false;
    int itemCount = 0;
};
// One line per missing field, each ending with ";", in the order the user reads the voucher.
QStringList voucherWarnings(const VoucherFields &fields);

// The lines of an item that cannot be stored: blank product, zero price, zero quantity.
QStringList itemErrors(const QString &prodotto, double unitPrice, qint64 quantity);

} // namespace VoucherMath
