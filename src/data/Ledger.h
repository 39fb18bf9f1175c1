#pragma once

#include "core/Date.h"
#include "data/Attachments.h"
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

    // Stores a new voucher of the current statement with its items, under the next number of
    // the year (taken now, not when it was drafted), with the documents attached meanwhile in
    // `pendingDocuments`. With `opensNextStatement` the voucher that did not fit closes the
    // statement, which is registered, and goes into the next one, opened for it.
    VoucherStored issueVoucher(Voucher voucher, const QList<VoucherItem> &items,
                               const Attachments::Voucher &pendingDocuments,
                               bool opensNextStatement,
                               const std::optional<InvoicePapers> &invoice = std::nullopt);
    // Stores the changes of the current voucher and its items: items with a key are changed,
    // those without are added, the stored ones missing from `items` are removed.
    VoucherStored changeVoucher(const Voucher &voucher, const QList<VoucherItem> &items,
                                const std::optional<InvoicePapers> &invoice = std::nullopt);
    // The payment state of a voucher as the payment window sets it.
    struct Payment
    {
        bool paid = false;
        bool supplyAbandoned = false; // "La fornitura non sarà più eseguita"
        QString invoiceNumber;
        Date paidOn;
    };
    // The payment the current voucher would have when the window proposes it: its whole amount,
    // on the day of its earlier payment or today.
    Payment proposedPayment() const;
    // Why `payment` cannot be stored on the current voucher (empty when it can): a payment
    // already counted in a registered statement cannot be taken back.
    QString paymentRefusal(const Payment &payment) const;
    // Records or takes back the payment of the current voucher, and with it the statement's
    // paid total. A payment made after the statement's registration is marked as such ("D"),
    // since it came out of a later fund; an unpaid voucher keeps no amount or date.
    VoucherStored recordPayment(qint64 voucherId, const Payment &payment,
                                const std::optional<InvoicePapers> &invoice = std::nullopt);
    // Annuls the current voucher, unless paid: its items and reimbursement go, its number,
    // amount and reason go to the history, a registered statement's commitments lose it, its
    // documents go aside. Returns why the documents stayed where they were, if they did.
    QString annulVoucher(const QString &reason);

    // -----------------------------------------------------------------------------------------
    // Statements, reimbursements, suppliers and the year's acts

private:
    void storeSupplierFields(const InvoicePapers &invoice);
    // Points the vouchers' cursor at `id`; the Error when the voucher is no longer there.
    void gotoVoucher(qint64 id) const;
    void storeItems(qint64 voucherId, const QList<VoucherItem> &items);
    void storePaidTotal();

    TDm &m_dm;
};
