#pragma once

#include "core/Date.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class TDm;

// The office's budget as the accounting office codes it since the harmonisation of public
// accounts: spending chapters with their missione, programma, titolo, macroaggregato and the
// fifth level of the integrated chart of accounts (which is also the SIOPE code), the year's
// commitments on them, the kinds of expense the office's regulation allows, and the office's
// settings. Plain values: the ledger stores them (Ledger's budget acts), windows show them.
namespace Budget {

// A spending chapter (CAPITOLI). The chapter and its article together name it; the article may
// be empty.
struct Chapter
{
    qint64 id = 0; // 0 for one not stored
    QString chapter;
    QString article;
    QString description;
    QString mission; // two digits, "01"
    QString programme; // two digits
    QString title; // one digit
    QString macroAggregate; // two digits
    QString accountCode; // fifth level, "U.1.03.01.02.001"

    // "123" or "123/4": how the office writes a chapter with its article.
    QString key() const;
    bool operator==(const Chapter &) const = default;
};

// A commitment of a year on a chapter (IMPEGNI). Amounts in euro, as the ledger keeps them.
struct Commitment
{
    qint64 id = 0;
    int year = 0;
    qint64 number = 0;
    QString chapter;
    QString article;
    double amount = 0.0;
    QString description;

    QString chapterKey() const;
    bool operator==(const Commitment &) const = default;
};

// A kind of expense the regulation allows, with its ceilings (MASSIMALE for a documented expense,
// MASSIMALE_NON_DOC for one without a receipt; nothing where the regulation sets none).
struct ExpenseKind
{
    qint64 id = 0;
    QString description;
    std::optional<double> ceiling;
    std::optional<double> undocumentedCeiling;
    bool operator==(const ExpenseKind &) const = default;
};

// How a payment was made (MEZZO_PAGAMENTO): the letter stored, and the words the office reads.
enum class PaymentMeans { Unknown, Cash, PrepaidCard, BankTransfer, PagoPa, Other };
QString meansCode(PaymentMeans means); // "", "C", "P", "B", "A", "X"
PaymentMeans meansFromCode(const QString &code);
QString
meansName(PaymentMeans means); // "contanti", "carta prepagata", "bonifico", "pagoPA", "altro"

// What a voucher carries beyond its archive's fields (BUONI_AGGIUNTIVI), one per voucher.
struct VoucherExtras
{
    qint64 voucherId = 0;
    // The harmonised coding, copied from the chapter when it is picked, so that a voucher keeps
    // the coding it was issued under when the chapter's is later corrected.
    QString chapter;
    QString article;
    int commitmentYear = 0;
    qint64 commitmentNumber = 0; // 0: none
    QString mission;
    QString programme;
    QString title;
    QString macroAggregate;
    QString accountCode;
    bool codingToComplete = false; // saved knowingly without complete coding
    QString cig;
    QString cigExemption; // why no CIG is needed
    qint64 expenseKindId = 0; // 0: none picked
    bool documented = true; // with a receipt or invoice
    bool splitPayment = false; // the invoice's EsigibilitaIVA "S"
    double retainedVat = 0.0; // the VAT kept for the Treasury under split payment
    PaymentMeans means = PaymentMeans::Unknown;
    QString pagoPaNotice; // the notice code, for pagoPA

    // Copies the chapter's coding (and its key) into the voucher's.
    void takeCoding(const Chapter &chapter);
    // Every harmonised field present: chapter, missione, programma, titolo, macroaggregato and
    // the fifth-level code.
    bool codingComplete() const;
    bool operator==(const VoucherExtras &) const = default;
};

// The office's settings (IMPOSTAZIONI), with the defaults of a new office.
struct Settings
{
    // Cash of this amount or more to one payee is refused (art. 49 D.Lgs 231/2007; a setting,
    // since the law moves).
    double cashThreshold = 5000.0;
    // The reason a voucher needs no CIG, proposed for every new voucher.
    QString cigExemption;
    // Descriptions too vague for an auditor, compared without regard to case.
    QStringList genericWords {QStringLiteral("varie"), QStringLiteral("spese diverse"),
                              QStringLiteral("materiale vario")};
    bool operator==(const Settings &) const = default;
};

// Reading them from the tables. The registers (chapters, commitments, kinds, settings) live on
// the data module's second connection (TDm::Registers), the vouchers' extras on the ledger's
// (TDm::DataBase) beside the vouchers, so no SQL joins a register with the vouchers: read the
// register here and join in memory. Each throws the engine's DbError when a table cannot be read.
QList<Chapter> chapters(TDm &dm);
std::optional<Chapter> chapter(TDm &dm, const QString &chapter, const QString &article);
QList<Commitment> commitments(TDm &dm, int year); // 0: every year
std::optional<Commitment> commitment(TDm &dm, int year, qint64 number);
// What the vouchers stored so far have taken from a commitment (their totals), leaving out the
// voucher `exceptVoucherId` (the one being changed).
double commitmentUsed(TDm &dm, int year, qint64 number, qint64 exceptVoucherId = 0);
QList<ExpenseKind> expenseKinds(TDm &dm);
std::optional<ExpenseKind> expenseKind(TDm &dm, qint64 id);
// The voucher's extras; a voucher without a row gets the defaults (nothing coded, means unknown).
VoucherExtras extrasOf(TDm &dm, qint64 voucherId);
Settings settings(TDm &dm);
// The settings as IMPOSTAZIONI keeps them: key and value, the threshold in the C locale.
QList<std::pair<QString, QString>> settingsRows(const Settings &settings);

} // namespace Budget
