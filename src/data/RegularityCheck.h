#pragma once

#include "core/Date.h"
#include "data/Budget.h"
#include "data/OfficeRules.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class TDm;

// The check an auditor would make before a statement is certified: every voucher of the
// statement, or of the whole fiscal year, with what the office's rules find wrong in it. The
// year's rows are read in one pass (RegularityCheck::readYear); what is found is then decided by
// plain functions of what was read (RegularityCheck::findings), the office's rules applied as
// the ledger applies them when it stores a voucher (OfficeRules). Nothing is written.
namespace RegularityCheck {

// What the check reads of one voucher. The extras are a voucher's BUONI_AGGIUNTIVI row (the
// defaults when it has none), the commitment and the kind of expense the ones it names, when
// their registers hold them.
struct CheckedVoucher
{
    qint64 statementId = 0;
    qint64 statementNumber = 0;
    qint64 id = 0;
    qint64 number = 0;
    Date date; // Data_B, the day it was issued
    Date paidOn; // Data_pag
    double total = 0.0; // Totale1, VAT included
    double paid = 0.0; // Imp_Pag
    bool isPaid = false; // flag "E"
    qint64 supplierId = 0;
    QString supplier; // the supplier's name, empty without one
    bool hasExtras = false;
    Budget::VoucherExtras extras;
    std::optional<double> commitmentAmount; // the commitment named, when the register holds it
    std::optional<Budget::ExpenseKind> kind; // the kind named, when the catalogue holds it
    QStringList items; // the voucher's items' Prodotto, in their order
};

// A finding of the check, as its list and its document show it.
struct Finding
{
    qint64 statementId = 0;
    qint64 statementNumber = 0;
    qint64 voucherId = 0;
    qint64 voucherNumber = 0;
    Date date;
    QString supplier;
    double amount = 0.0; // the voucher's Totale1
    OfficeRules::Finding finding = OfficeRules::Finding::CodingMissing;
    QString detail; // what was found, with the figures where there are some

    QString text() const { return OfficeRules::findingText(finding); }
    bool operator==(const Finding &) const = default;
};

// The year's vouchers, the statements in their table's order and each one's vouchers in theirs,
// in one pass over the rows of the year's statements joined to their vouchers, their extras,
// suppliers and items; the commitments they name and the kinds of expense, registers of the
// other connection, are joined to them in memory. Throws DbError.
QVector<CheckedVoucher> readYear(TDm &dm, qint64 yearId);

// What the rules find in the year's vouchers (`year` is the fiscal year's number, for the
// dates), in the order the vouchers were given and, for each voucher, in the order of the
// findings. A commitment's vouchers are added up in the order of their numbers, so the one that
// goes beyond it and every one after it are found; cash payments of the same supplier on the
// same day are taken together. `statementId` other than 0 keeps only that statement's vouchers,
// still measured against the whole year's.
QList<Finding> findings(const QVector<CheckedVoucher> &vouchers, int year,
                        const Budget::Settings &settings, qint64 statementId = 0);

// What a check found, and how many vouchers it looked at.
struct Result
{
    QList<Finding> findings;
    qsizetype vouchers = 0;
};

// The check of a fiscal year (by its key), or of one of its statements, on the tables: the
// year's number and the office's settings are read with the vouchers. Throws DbError.
Result checkYear(TDm &dm, qint64 yearId);
Result checkStatement(TDm &dm, qint64 yearId, qint64 statementId);

// The amount a voucher pays out: what was paid once it is paid, its total before.
double payment(const CheckedVoucher &voucher);

} // namespace RegularityCheck
