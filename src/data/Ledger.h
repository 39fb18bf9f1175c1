#pragma once

#include "core/Date.h"
#include "core/Error.h"
#include "data/Attachments.h"
#include "data/Budget.h"
#include "data/DataSet.h"
#include "data/LedgerRecords.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

class TDm;

// The acts of the petty-cash office on its ledger, one method each. Every method opens its own
// transaction (joining one already running), checks the office's rules, stores everything the
// act changes or nothing, and tells what happened; a refusal or a failure of the engine is thrown
// as the program's one Error, with the tables as they were. Windows collect the input, ask the
// user's questions and show the result: only this service writes the tables.
class Ledger
{
public:
    explicit Ledger(TDm &dm);

    // -----------------------------------------------------------------------------------------
    // Vouchers: issue and change with their items, payment, annulment, documents

    // What a supplier's electronic invoice, read and accepted in a window, adds to the voucher
    // it was read for: the supplier's missing data the user agreed to, and the invoice itself,
    // kept among the voucher's documents. Stored with the voucher, never before.
    struct InvoicePapers
    {
        qint64 supplierId = 0;
        QList<std::pair<QString, QString>> supplierFields; // Ditte field, value
        QString fileName;
        QByteArray content;
        // The invoice's VAT is kept by the office for the Treasury (split payment,
        // EsigibilitaIVA "S"): the voucher's extras take the mark and the VAT with the invoice.
        bool splitPayment = false;
        double retainedVat = 0.0;
    };

    // What storing a voucher did beyond the tables. The documents are files: they follow the
    // commit, and what kept them from their place is told here rather than undoing the voucher.
    struct VoucherStored
    {
        qint64 voucherId = 0;
        // The voucher did not fit: the statement was registered and the next one opened.
        int openedStatementNumber = 0;
        Bookmark openedStatement = kNoBookmark;
        QString documentsLeft; // why the documents are not in their place yet
        QString invoiceNotKept; // why the invoice is not among the documents
    };

    // A new voucher of the current statement as the office starts one: the number it will
    // probably take, today's date, waiting for its invoice. Nothing is stored.
    Voucher draftVoucher();
    // The voucher under the statement window's cursor, and the items stored for a voucher.
    Voucher currentVoucher() const;
    QList<VoucherItem> itemsOf(qint64 voucherId) const;
    // Where the documents of the current voucher are kept, how it is named to the user, and
    // what may be done with them now (added and removed while it may change, added once paid,
    // only read once its statement is registered).
    Attachments::Voucher documentsOfCurrentVoucher() const;
    QString currentVoucherCaption() const;
    Attachments::Access documentsAccess() const;
    // Where the documents of a voucher not stored yet wait (see DocumentMoves).
    Attachments::Voucher placeForNewDocuments() const;

    // Stores a new voucher of the current statement with its items, under its number or, when
    // it has none, the next number of the year taken now, with the documents attached meanwhile in
    // `pendingDocuments`. With `opensNextStatement` the voucher that did not fit closes the
    // statement, which is registered, and goes into the next one, opened for it.
    // With `extras` the voucher's coding, CIG, kind of expense... are stored with it, refused as
    // voucherRefusal() says; without them (the acts as they were before the harmonised coding)
    // the voucher gets no extras row, or keeps the one it has. An invoice under split payment
    // marks the extras in either case.
    VoucherStored issueVoucher(Voucher voucher, const QList<VoucherItem> &items,
                               const Attachments::Voucher &pendingDocuments,
                               bool opensNextStatement,
                               const std::optional<InvoicePapers> &invoice = std::nullopt,
                               const std::optional<Budget::VoucherExtras> &extras = std::nullopt);
    // Stores the changes of the current voucher and its items: items with a key are changed,
    // those without are added, the stored ones missing from `items` are removed.
    VoucherStored changeVoucher(const Voucher &voucher, const QList<VoucherItem> &items,
                                const std::optional<InvoicePapers> &invoice = std::nullopt,
                                const std::optional<Budget::VoucherExtras> &extras = std::nullopt);
    // Why the voucher cannot be stored with these extras (empty when it can): coding incomplete
    // without the "codifica da completare" mark, a CIG of the wrong shape, a kind of expense no
    // longer in the catalogue, the kind's ceiling exceeded (with both figures). The editor asks
    // before it closes; issueVoucher and changeVoucher refuse the same.
    QString voucherRefusal(const Voucher &voucher, const Budget::VoucherExtras &extras) const;
    // The voucher beyond what is left of its commitment, with both figures: a warning the editor
    // asks about before storing, counting what the other vouchers took from it. Empty when it
    // fits or names no commitment in the register.
    QString commitmentWarning(const Voucher &voucher, const Budget::VoucherExtras &extras) const;
    // What is left of a commitment for `voucherId` (0 for a new voucher): its amount less what
    // the other vouchers took. Nothing when the register does not hold it.
    std::optional<double> commitmentLeft(int year, qint64 number, qint64 voucherId) const;
    // The payment state of a voucher as the payment window sets it.
    struct Payment
    {
        bool paid = false;
        bool supplyAbandoned = false; // "La fornitura non sarà più eseguita"
        QString invoiceNumber;
        Date paidOn;
        // How it was paid: cash of the office's threshold or more is refused.
        Budget::PaymentMeans means = Budget::PaymentMeans::Unknown;
        QString pagoPaNotice;
    };
    // The payment the current voucher would have when the window proposes it: its whole amount,
    // on the day of its earlier payment or today, by the means recorded before.
    Payment proposedPayment() const;
    // What the current voucher's payee receives: the whole amount, or under split payment the
    // amount less the VAT retained for the Treasury.
    double amountToPayee() const;
    // Why `payment` cannot be stored on the current voucher (empty when it can): a payment
    // already counted in a registered statement cannot be taken back; cash of the office's
    // threshold or more to one payee is refused; pagoPA needs its 18-digit notice code.
    QString paymentRefusal(const Payment &payment) const;
    // Several cash payments to the current voucher's supplier on the payment's day that together
    // reach the threshold: the warning the payment window asks about, empty when there is none.
    QString splitCashWarning(const Payment &payment) const;
    // Records or takes back the payment of the current voucher, and with it the statement's
    // paid total. A payment made after the statement's registration is marked as such ("D"),
    // since it came out of a later fund; an unpaid voucher keeps no amount, date or means.
    VoucherStored recordPayment(qint64 voucherId, const Payment &payment,
                                const std::optional<InvoicePapers> &invoice = std::nullopt);
    // Annuls the current voucher, unless paid: its items, extras and reimbursement go, its number,
    // amount and reason go to the history, a registered statement's commitments lose it, its
    // documents go aside. Returns why the documents stayed where they were, if they did.
    QString annulVoucher(const QString &reason);

    // -----------------------------------------------------------------------------------------
    // Statements, reimbursements, suppliers and the year's acts

    // A refusal by the office's rules: nothing was stored, and the text says why in the words
    // the windows have always used, so that a window can show it as the plain message it was.
    // Any other Error is a failure of the engine.
    class Refusal : public Error
    {
    public:
        using Error::Error;
    };

    // The statements act on the open year (the year table's current record) and leave the
    // statement table's cursor on the statement they stored, as the windows always found it.

    // The record of the next statement of a year: numbered after the year's highest, open. New
    // statements get it however they are appended.
    CashStatement newStatement(qint64 fiscalYearId);
    // "Nuovo" of the statements: refused in a closed year, or while one of the year's
    // statements is still open (one at a time: a period's vouchers go to the open one).
    CashStatement openNextStatement();
    // Registers the statement with the discharge act `act` holds (N_Determinazione,
    // Data_Determ): stores the totals of its cash situation and one reimbursement per voucher,
    // keeping those a registration before a reopening wrote (a collected one as the treasury
    // recorded it). Refused for a registered statement or one the year does not show.
    CashStatement registerStatement(const CashStatement &act);
    // Registers the current statement as it stands and opens the next one, when a voucher does
    // not fit in it: both are stored, or neither. Meant to run inside the caller's transaction
    // (the voucher's), which it joins. Returns the new statement, which is then the current one.
    CashStatement closeStatementAndOpenNext();
    // Corrects the discharge act of a registered statement (the register's double click);
    // refused for an open statement.
    CashStatement changeDischargeAct(const CashStatement &act);
    // Turns a registered statement back to open. Refused in a closed year, without a statement,
    // or for one already open, in this order.
    CashStatement reopenStatement(const CashStatement &statement);
    // The current statement's Pagato takes the paid total of its cash situation (computed again
    // when the last computation was of another statement), registered or not: it follows every
    // change of a payment. Without a current statement nothing is stored.
    CashStatement updateStatementPaid();

    // Records the mandate of a reimbursement of the current statement: the fields of
    // Reimbursement::mandateFields(), the rest as registration wrote it. Refused for an open
    // statement or a reimbursement it does not show.
    Reimbursement recordMandate(const Reimbursement &mandate);

    // The invoice or till-receipt number (N_fattura) of a voucher of the current statement, paid
    // or not, registered or not; nothing else of the voucher changes.
    Voucher setInvoiceNumber(const Voucher &voucher);

    // A new supplier, which then is the supplier table's current record. Stored as a change of
    // its own: a supplier added from inside the voucher editor stays when the voucher is
    // cancelled. Refused without a name. Suppliers are never deleted: vouchers of every year
    // name them.
    Supplier addSupplier(const Supplier &supplier);
    // A supplier's changed data; refused without a name.
    Supplier changeSupplier(const Supplier &supplier);

    // A new fiscal year with its first statement, both or neither; the year is then the current
    // one. Refused for a year before 2000 or one already in the archive.
    FiscalYear openFiscalYear(const FiscalYear &year);
    // The year's data (FiscalYear::dataFields()); the year's number stays as created.
    FiscalYear changeFiscalYear(const FiscalYear &year);
    // A restitution's receipt order, number and date, whatever they are (also none, which
    // clears it). Refused while a statement of the year is open.
    FiscalYear recordRestitution(Restitution which, const FiscalYear &year);
    // Opens a closed year again, clearing the advance's receipt order. Refused without a year
    // or for an open one.
    FiscalYear reopenFiscalYear(const FiscalYear &year);

    // -----------------------------------------------------------------------------------------
    // The budget: chapters, commitments, kinds of expense, the office's settings

    // A new (id 0) or changed chapter; refused with a bad code or a chapter/article already in
    // the register. Returns it as stored, with its key.
    Budget::Chapter storeChapter(const Budget::Chapter &chapter);
    // Refused while a commitment or a voucher names it.
    void removeChapter(qint64 id);
    // An import confirmed by the user: the new chapters and the changed ones (matched by their
    // chapter and article), all or none.
    void importChapters(const QList<Budget::Chapter> &added, const QList<Budget::Chapter> &changed);
    // A new or changed commitment; refused with a missing chapter, a number already used in its
    // year, or an amount not above zero.
    Budget::Commitment storeCommitment(const Budget::Commitment &commitment);
    // Refused while a voucher takes from it.
    void removeCommitment(qint64 id);
    // Matched by year and number.
    void importCommitments(const QList<Budget::Commitment> &added,
                           const QList<Budget::Commitment> &changed);
    Budget::ExpenseKind storeExpenseKind(const Budget::ExpenseKind &kind);
    // Refused while a voucher is of that kind.
    void removeExpenseKind(qint64 id);
    void storeSettings(const Budget::Settings &settings);

private:
    void storeSupplierFields(const InvoicePapers &invoice);
    // The invoice among the documents at `place`; why it could not be kept goes into `result`.
    static void keepInvoice(const Attachments::Voucher &place,
                            const std::optional<InvoicePapers> &invoice, VoucherStored &result);
    // Points the vouchers' cursor at `id`; the Error when the voucher is no longer there.
    void gotoVoucher(qint64 id) const;
    void storeItems(qint64 voucherId, const QList<VoucherItem> &items);
    // The voucher's extras row, added or replaced, keyed by extras.voucherId.
    void storeExtras(const Budget::VoucherExtras &extras);
    // The extras to store with a voucher: those given, checked, and the split payment of the
    // invoice stored with it. Nothing when neither is given.
    std::optional<Budget::VoucherExtras>
    extrasToStore(const Voucher &voucher, const std::optional<Budget::VoucherExtras> &given,
                  const std::optional<InvoicePapers> &invoice) const;

    TDm &m_dm;
};
