#include "cash/Vouchers.h"

#include "cash/InvoiceImport.h"
#include "cash/TFrmBuoni.h"
#include "cash/TdlgAllegati.h"
#include "cash/Tdlgstorno.h"
#include "cash/TfrmPagamento.h"
#include "cash/TfrmRendiconto.h"
#include "core/Date.h"
#include "core/Money.h"
#include "data/Codes.h"
#include "data/DocumentMoves.h"
#include "data/TDm.h"
#include "widgets/CommandGuard.h"
#include "widgets/MessageBox.h"

#include <optional>

namespace Vouchers {

// Whatever fails or is cancelled, the transaction's rollback undoes every store of the command
// and the tables re-read what the files hold; records left in edit are dropped with it.

void nuovo_buonoClick(TfrmRendiconto &window, TDm &dm, TFrmBuoni &editor,
                      const StatementAdded &statementAdded)
{
    std::optional<std::pair<int, Bookmark>> added;
    // The documents attached in the editor wait apart until the voucher is stored: its ID_BUONO
    // goes back to the next new voucher if it is not.
    const Attachments::Voucher pending = DocumentMoves::pendingPlace(
        dm.dataDirectory(), dm.ttEsercizi.field(QStringLiteral("ANNO")).asInteger());
    QString documentsLeft; // why the documents did not follow the stored voucher
    CommandGuard::run(
        &window,
        [&] {
            // The list behind the editor shows stored vouchers only: the new one appears when
            // it is saved (or never, when the editor is left), not while it is being written.
            // Declared before the transaction, so the list comes back after its end.
            SuspendedDisplay listShowsStoredVouchers(dm.ttBuoni);
            Transaction transaction(dm.DataBase);
            // Posted at once so that the items can refer to its ID_BUONO, then edited in the
            // editor; the transaction keeps it private until it is confirmed.
            dm.ttBuoni.append();
            dm.ttBuoni.post();
            dm.ttBuoni.edit();

            editor.PrevTotale1 = 0.0;
            editor.IsNewVoucher = true;
            editor.NewDocuments = pending;
            if (editor.exec() != QDialog::Accepted) {
                dm.ttBuoni.cancel();
                return; // the voucher, its items and its number are gone with the rollback
            }
            if (editor.AcceptedInvoice)
                InvoiceImport::storeSupplier(dm, *editor.AcceptedInvoice);
            dm.ttBuoni.post();
            Attachments::Voucher stored = pending;
            stored.pendingKey.clear();
            stored.id = dm.ttBuoni.field(QStringLiteral("ID_BUONO")).asInteger();
            if (editor.NewStatementRequested) {
                // The voucher has left this statement (id_rendiconto -1): the registration must
                // neither count it nor write a reimbursement for it.
                dm.ttBuoni.refresh();
                dm.RegisterStatement();
                dm.ttRendiconto.append(); // numbered and left open by the data module
                dm.ttRendiconto.post();
                const qint64 statementId
                    = dm.ttRendiconto.field(QStringLiteral("ID_RENDICONTO")).asInteger();
                dm.AssignVoucherToStatement(editor.MovedVoucherId, statementId);
                dm.ttBuoni.refresh();
                added.emplace(
                    int(dm.ttRendiconto.field(QStringLiteral("N_Rendiconto")).asInteger()),
                    dm.ttRendiconto.bookmark());
            }
            if (editor.AcceptedInvoice)
                InvoiceImport::keepDocument(&window, pending, *editor.AcceptedInvoice);
            // Written down before the commit and made after it: a run cut short in between is
            // finished at the next start, and a commit that fails takes the record with it.
            DocumentMoves::Move documents = DocumentMoves::Move::join(pending, stored);
            transaction.commit();
            // Should the move fail, they wait for the next start, which finds the voucher stored.
            documents.complete(&documentsLeft);
        },
        [&] { added.reset(); });
    if (documentsLeft.isEmpty())
        Attachments::discard(pending); // those of a voucher cancelled or not stored
    else
        MessageBox::warning(&window, QStringLiteral("Allegati"),
                            QStringLiteral("Il buono è stato salvato, ma i suoi documenti "
                                           "allegati non sono ancora al loro posto.\n%1")
                                .arg(documentsLeft));
    window.RecalcAll();
    // The index learns of the new statement only once it is really stored.
    if (added && statementAdded)
        statementAdded(added->first, added->second);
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
    CommandGuard::run(&window, [&] {
        Transaction transaction(dm.DataBase);
        vouchers.edit();
        editor.PrevTotale1 = vouchers.field(QStringLiteral("Totale1")).asFloat();
        editor.IsNewVoucher = false;
        if (editor.exec() != QDialog::Accepted) {
            vouchers.cancel();
            return;
        }
        if (editor.AcceptedInvoice)
            InvoiceImport::storeSupplier(dm, *editor.AcceptedInvoice);
        vouchers.post();
        transaction.commit();
        if (editor.AcceptedInvoice)
            InvoiceImport::keepDocument(&window, TdlgAllegati::currentVoucher(dm),
                                        *editor.AcceptedInvoice);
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
    CommandGuard::run(
        &window,
        [&] {
            vouchers.edit();
            vouchers.field(QStringLiteral("Imp_Pag"))
                .setAsFloat(vouchers.field(QStringLiteral("Totale1")).asFloat());
            Field paidOn = vouchers.field(QStringLiteral("Data_pag"));
            if (!paidOn.asDate().isSet())
                paidOn.setAsDate(Date::today());
            if (payment.exec() != QDialog::Accepted) {
                vouchers.cancel();
                return;
            }
            // The voucher and the statement's paid total are stored together: a paid voucher that
            // the statement does not count would make its figures disagree.
            const Attachments::Voucher documents = TdlgAllegati::currentVoucher(dm);
            Transaction transaction(dm.DataBase);
            if (payment.acceptedInvoice())
                InvoiceImport::storeSupplier(dm, *payment.acceptedInvoice());
            vouchers.post();
            window.RecalcAll();
            AggiornaPagatoRendiconto(dm);
            transaction.commit();
            if (payment.acceptedInvoice())
                InvoiceImport::keepDocument(&window, documents, *payment.acceptedInvoice());
        },
        [&] {
            if (vouchers.isEditing())
                vouchers.cancel();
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

    Table &history = dm.ttStorico;
    QString documentsLeft; // why the annulled voucher's documents did not go aside
    CommandGuard::run(
        &window,
        [&] {
            history.append();
            if (reason.exec() != QDialog::Accepted) {
                history.cancel();
                return;
            }
            const qint64 voucherId = vouchers.field(QStringLiteral("ID_BUONO")).asInteger();
            const Attachments::Voucher annulled = TdlgAllegati::currentVoucher(dm);
            const double total = vouchers.field(QStringLiteral("Totale1")).asFloat();
            // The writes that make one annulment: a voucher both annulled and still alive, or gone
            // without its trace in the history, would be a ledger that does not add up.
            Transaction transaction(dm.DataBase);
            history.field(QStringLiteral("NBuono"))
                .setAsInteger(vouchers.field(QStringLiteral("N_Buono")).asInteger());
            history.field(QStringLiteral("Importo")).setAsFloat(total);
            history.post();
            dm.DeleteVoucherDependants(voucherId);
            // A statement's commitments are stored when it is registered, summed from the
            // vouchers it has then: only a registered statement's figure counts this voucher. An
            // open statement (a reopened one too) has its figure summed anew at registration;
            // lowering it now would take the voucher from a sum that may not hold it, down to
            // below zero.
            Table &statements = dm.ttRendiconto;
            if (Codes::statementRegistered(statements)) {
                statements.edit();
                Field committed = statements.field(QStringLiteral("Impegni"));
                committed.setAsFloat(committed.asFloat() - total);
                statements.post();
            }
            vouchers.remove();
            // The annulled voucher's documents stay, aside with its trace in the history. The
            // move is written down before the commit and made after it: a run cut short in
            // between is finished at the next start.
            DocumentMoves::Move documents = DocumentMoves::Move::annulment(annulled);
            transaction.commit();
            documents.complete(&documentsLeft);
        },
        [&] {
            if (history.isEditing())
                history.cancel();
        });
    if (!documentsLeft.isEmpty())
        MessageBox::warning(&window, QStringLiteral("Allegati"),
                            QStringLiteral("Il buono è stato annullato, ma i suoi documenti "
                                           "allegati sono rimasti al loro posto.\n%1")
                                .arg(documentsLeft));
    window.RecalcAll();
}

} // namespace Vouchers
