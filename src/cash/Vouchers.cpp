#include "cash/Vouchers.h"

#include "cash/InvoiceImport.h"
#include "cash/TFrmBuoni.h"
#include "cash/Tdlgstorno.h"
#include "cash/TfrmPagamento.h"
#include "cash/TfrmRendiconto.h"
#include "core/Money.h"
#include "data/Attachments.h"
#include "data/Codes.h"
#include "data/Ledger.h"
#include "data/TDm.h"
#include "widgets/CommandGuard.h"
#include "widgets/MessageBox.h"

#include <optional>

namespace Vouchers {

namespace {
void tellDocumentsLeft(QWidget *parent, const QString &what, const QString &why)
{
    if (!why.isEmpty())
        MessageBox::warning(parent, QStringLiteral("Allegati"), what + QLatin1Char('\n') + why);
}
} // namespace

// The editors work on copies; the ledger stores what they confirm, all of it or nothing, and
// a failure is shown by the command guard with the tables as they were.

void nuovo_buonoClick(TfrmRendiconto &window, TDm &dm, TFrmBuoni &editor,
                      const StatementAdded &statementAdded)
{
    Ledger ledger(dm);
    // The documents attached in the editor wait apart until the voucher is stored: its ID_BUONO
    // goes back to the next new voucher if it is not.
    const Attachments::Voucher pending = ledger.placeForNewDocuments();
    std::optional<Ledger::VoucherStored> stored;
    CommandGuard::run(&window, [&] {
        editor.PrevTotale1 = 0.0;
        editor.IsNewVoucher = true;
        editor.NewDocuments = pending;
        const Voucher draft = ledger.draftVoucher();
        if (editor.editVoucher(draft, {}) != QDialog::Accepted)
            return;
        // The proposed number is only a proposal: the voucher takes the year's next number when
        // it is stored, unless the user typed another one.
        Voucher voucher = editor.voucher();
        if (voucher.number() == draft.number())
            voucher.clear(QStringLiteral("N_Buono"));
        stored
            = ledger.issueVoucher(voucher, editor.items(), pending, editor.NewStatementRequested,
                                  InvoiceImport::papersOf(editor.AcceptedInvoice), editor.extras());
    });
    if (!stored)
        Attachments::discard(pending); // those of a voucher cancelled or not stored
    else {
        tellDocumentsLeft(&window,
                          QStringLiteral("Il buono è stato salvato, ma i suoi documenti allegati "
                                         "non sono ancora al loro posto."),
                          stored->documentsLeft);
        InvoiceImport::tellNotKept(&window, stored->invoiceNotKept);
    }
    window.RecalcAll();
    // The index learns of the new statement only once it is really stored.
    if (stored && stored->openedStatementNumber > 0 && statementAdded)
        statementAdded(stored->openedStatementNumber, stored->openedStatement);
    window.showCurrentStatement();
}

void apri_buonoClick(TfrmRendiconto &window, TDm &dm, TFrmBuoni &editor)
{
    Table &vouchers = dm.ttBuoni;
    if (!vouchers.isActive() || vouchers.isEmpty())
        return;
    if (Codes::voucherPaid(vouchers)) {
        MessageBox::message(&window,
                            QStringLiteral("Questa operazione non è consentita su un Buono "
                                           "Pagato."));
        return;
    }

    const Bookmark selected = vouchers.bookmark();
    Ledger ledger(dm);
    CommandGuard::run(&window, [&] {
        const Voucher voucher = ledger.currentVoucher();
        editor.PrevTotale1 = voucher.total();
        editor.IsNewVoucher = false;
        if (editor.editVoucher(voucher, ledger.itemsOf(voucher.id())) != QDialog::Accepted)
            return;
        const Ledger::VoucherStored stored = ledger.changeVoucher(
            editor.voucher(), editor.items(), InvoiceImport::papersOf(editor.AcceptedInvoice),
            editor.extras());
        InvoiceImport::tellNotKept(&window, stored.invoiceNotKept);
    });
    window.RecalcAll();
    vouchers.gotoBookmark(selected);
}

void reg_pagamentoClick(TfrmRendiconto &window, TDm &dm, TfrmPagamento &payment)
{
    Table &vouchers = dm.ttBuoni;
    if (!vouchers.isActive() || vouchers.isEmpty())
        return;
    const Bookmark selected = vouchers.bookmark();
    Ledger ledger(dm);
    CommandGuard::run(&window, [&] {
        const qint64 voucherId = ledger.currentVoucher().id();
        if (payment.exec() != QDialog::Accepted)
            return;
        const Ledger::VoucherStored stored = ledger.recordPayment(
            voucherId, payment.payment(), InvoiceImport::papersOf(payment.acceptedInvoice()));
        InvoiceImport::tellNotKept(&window, stored.invoiceNotKept);
    });
    window.RecalcAll();
    vouchers.gotoBookmark(selected);
}

void elimina_buonoClick(TfrmRendiconto &window, TDm &dm, Tdlgstorno &reason)
{
    Table &vouchers = dm.ttBuoni;
    if (!vouchers.isActive() || vouchers.isEmpty())
        return;
    if (Codes::voucherPaid(vouchers)) {
        MessageBox::message(&window,
                            QStringLiteral("Questa operazione non è consentita su un Buono per "
                                           "cui è stato eseguito il Pagamento."));
        return;
    }
    // The voucher named, not "the selected one": the selection may not be the row the user
    // has in mind.
    const QString which
        = QStringLiteral("il Buono n. %1 di € %2")
              .arg(QString::number(vouchers.field(QStringLiteral("N_Buono")).asInteger()),
                   formatMoney(vouchers.field(QStringLiteral("Totale1")).asFloat()));
    if (MessageBox::question(&window, QStringLiteral("Avviso"),
                             QStringLiteral("Sei sicuro di voler annullare %1 ?").arg(which),
                             QMessageBox::No)
        != QMessageBox::Yes)
        return;

    CommandGuard::run(&window, [&] {
        if (reason.exec() != QDialog::Accepted)
            return;
        tellDocumentsLeft(&window,
                          QStringLiteral("Il buono è stato annullato, ma i suoi documenti "
                                         "allegati sono rimasti al loro posto."),
                          Ledger(dm).annulVoucher(reason.reason()));
    });
    window.RecalcAll();
}

} // namespace Vouchers
