#include "cash/Vouchers.h"

#include "cash/CashWindowParts.h"
#include "cash/TFrmBuoni.h"
#include "cash/TfrmRendiconto.h"
#include "data/TDm.h"
#include "widgets/MessageBox.h"

#include <optional>

namespace Vouchers {

namespace {

void cancelPending(TDm &dm)
{
    for (Table *table : {&dm.ttBuoni_Items, &dm.ttBuoni, &dm.ttRendiconto, &dm.ttRimborsi})
        if (table->isEditing())
            table->cancel();
}

// After a rollback the tables must show what the file holds again; they re-read themselves on
// the rollback, and this covers a table that was left in edit.
void reread(TDm &dm)
{
    cancelPending(dm);
    for (Table *table : {&dm.ttRendiconto, &dm.ttBuoni, &dm.ttBuoni_Items}) {
        try {
            table->refresh();
        } catch (const std::exception &) {
            // The rows stay as they were; the next move reads them again.
        }
    }
}

} // namespace

void nuovo_buonoClick(TfrmRendiconto &window, TDm &dm, TFrmBuoni &editor,
                      const StatementAdded &statementAdded)
{
    std::optional<Transaction> transaction;
    try {
        transaction.emplace(dm.DataBase);
        // Posted at once so that the items can refer to its ID_BUONO, then edited in the
        // editor; the transaction keeps it private until it is confirmed.
        dm.ttBuoni.append();
        dm.ttBuoni.post();
        dm.ttBuoni.edit();
    } catch (const std::exception &error) {
        cancelPending(dm);
        transaction.reset();
        reread(dm);
        MessageBox::error(&window, MessageBox::applicationCaption(),
                          CashWindowParts::errorText(error));
        return;
    }

    editor.PrevTotale1 = 0.0;
    editor.IsNewVoucher = true;
    if (editor.exec() != QDialog::Accepted) {
        dm.ttBuoni.cancel();
        transaction.reset(); // rolls back: the voucher, its items and its number are gone
        reread(dm);
        window.RecalcAll();
        return;
    }

    std::optional<std::pair<int, Bookmark>> added;
    try {
        dm.ttBuoni.post();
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
            added.emplace(int(dm.ttRendiconto.field(QStringLiteral("N_Rendiconto")).asInteger()),
                          dm.ttRendiconto.bookmark());
        }
        transaction->commit();
        window.RecalcAll();
    } catch (const std::exception &) {
        // Nothing of the operation stays: voucher, items, and on overflow the registration,
        // the reimbursements, the new statement and the move.
        cancelPending(dm);
        transaction.reset();
        reread(dm);
        added.reset();
    }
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
    if (vouchers.field(QStringLiteral("flag")).asString() == QLatin1String("E")) {
        MessageBox::message(&window,
                            QStringLiteral("Questa operazione non è consentita su un Buono "
                                           "Pagato."));
        return;
    }

    const Bookmark selected = vouchers.bookmark();
    std::optional<Transaction> transaction;
    try {
        transaction.emplace(dm.DataBase);
        vouchers.edit();
    } catch (const std::exception &error) {
        cancelPending(dm);
        transaction.reset();
        reread(dm);
        MessageBox::error(&window, MessageBox::applicationCaption(),
                          CashWindowParts::errorText(error));
        return;
    }
    editor.PrevTotale1 = vouchers.field(QStringLiteral("Totale1")).asFloat();
    editor.IsNewVoucher = false;
    if (editor.exec() != QDialog::Accepted) {
        vouchers.cancel();
        transaction.reset();
        reread(dm);
        vouchers.gotoBookmark(selected);
        window.RecalcAll();
        return;
    }
    try {
        vouchers.post();
        transaction->commit();
        window.RecalcAll();
        vouchers.gotoBookmark(selected);
    } catch (const std::exception &) {
        cancelPending(dm);
        transaction.reset();
        reread(dm);
        vouchers.gotoBookmark(selected);
    }
}

} // namespace Vouchers
