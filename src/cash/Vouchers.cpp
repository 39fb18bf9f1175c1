#include "cash/Vouchers.h"

#include "cash/TFrmBuoni.h"
#include "cash/TfrmRendiconto.h"
#include "data/Codes.h"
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
    CommandGuard::run(&window, [&] {
        Transaction transaction(dm.DataBase);
        // Posted at once so that the items can refer to its ID_BUONO, then edited in the
        // editor; the transaction keeps it private until it is confirmed.
        dm.ttBuoni.append();
        dm.ttBuoni.post();
        dm.ttBuoni.edit();

        editor.PrevTotale1 = 0.0;
        editor.IsNewVoucher = true;
        if (editor.exec() != QDialog::Accepted) {
            dm.ttBuoni.cancel();
            return; // the voucher, its items and its number are gone with the rollback
        }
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
        transaction.commit();
    }, [&] { added.reset(); });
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
        vouchers.post();
        transaction.commit();
    });
    window.RecalcAll();
    vouchers.gotoBookmark(selected);
}

} // namespace Vouchers
