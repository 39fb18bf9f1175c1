#pragma once

#include "core/Date.h"
#include "data/Budget.h"

#include <QList>
#include <QString>
#include <optional>

// The rules a petty-cash office of a local body lives by beyond the ledger's own: the harmonised
// coding of every expense (D.Lgs 118/2011), the cash limit (art. 49 D.Lgs 231/2007), the CIG of
// the traceability rules, the ceilings of the office's regulation. Pure functions of their
// arguments, so that each is tested on its boundaries; the ledger applies them when it stores and
// the check before certification lists what they find. Amounts are compared in cents, as the
// office reads them: 4.999,99 is below 5.000,00 whatever the doubles' last bits.
namespace OfficeRules {

qint64 cents(double amount);

// -----------------------------------------------------------------------------------------------
// Codes

// Each gives why the code is not valid (empty when it is): missione two digits, programma two,
// titolo one, macroaggregato two, the fifth-level code "U.d.dd.dd.dd.ddd".
QString missionProblem(const QString &code);
QString programmeProblem(const QString &code);
QString titleProblem(const QString &code);
QString macroAggregateProblem(const QString &code);
QString accountCodeProblem(const QString &code);
// Every problem of a chapter's coding, one per line, in field order; empty when it is sound (a
// chapter needs its number and description too).
QStringList chapterProblems(const Budget::Chapter &chapter);
// A commitment needs a year, a number, a chapter and an amount above zero.
QStringList commitmentProblems(const Budget::Commitment &commitment);
// A CIG is ten characters, capital letters and digits; empty when it is one.
QString cigProblem(const QString &cig);

// -----------------------------------------------------------------------------------------------
// What the ledger refuses or warns about

// What the payee receives of a voucher's amount: under split payment the VAT stays with the
// office for the Treasury. The cash rules weigh this, not the voucher's total.
double amountToPayee(double amount, const Budget::VoucherExtras &extras);
// Cash of the threshold or more to one payee: the refusal's text, empty when allowed.
QString cashRefusal(Budget::PaymentMeans means, double amount, double threshold);
// Several cash payments to the same supplier on the same day that together reach the threshold
// while each stays below it: the warning's text, empty when there is none. `sameDayCash` holds
// the other cash payments of that supplier on that day.
QString splitCashWarning(double amount, const QList<double> &sameDayCash, double threshold);
// A voucher beyond what is left of its commitment: the warning with both figures, empty when it
// fits (exactly using what is left fits).
QString commitmentWarning(const Budget::Commitment &commitment, double usedByOthers,
                          double voucherTotal);
// A voucher over its kind's ceiling (the documented or the undocumented one): the refusal with
// both figures, empty when within it or when the kind sets none.
QString ceilingRefusal(const Budget::ExpenseKind &kind, bool documented, double voucherTotal);
// Why the voucher's extras cannot be stored as they are (empty when they can): coding
// incomplete and not marked to complete, a CIG of the wrong shape.
QString extrasRefusal(const Budget::VoucherExtras &extras);

// -----------------------------------------------------------------------------------------------
// The check before certification

enum class Finding {
    CodingMissing, // no coding, or incomplete
    CodingToComplete, // saved with the "codifica da completare" mark
    CommitmentExceeded,
    CeilingExceeded,
    CashOverThreshold,
    CashSplit,
    CigMissing, // neither CIG nor exemption
    GenericDescription,
    DateOutsideYear,
    PaidBeforeIssued,
};
// The finding as the check prints it.
QString findingText(Finding finding);

// A description made only of the office's generic words ("varie", "Spese diverse.", ...),
// compared without regard to case, spaces and punctuation; an empty description is generic too.
bool genericDescription(const QString &description, const QStringList &genericWords);

} // namespace OfficeRules
