// "Trova Buono": a voucher of the open fiscal year found by its number or by its invoice and
// supplier, shown selected in its statement's window.
#include "cash/TdlgcercaB.h"
#include "cash/TfrmRendiconto.h"
#include "core/Money.h"
#include "data/TDm.h"
#include "shell/IndexTree.h"
#include "shell/TfrmMain.h"
#include "widgets/CommandGuard.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QTabWidget>

// Without a data module, the dialog is not created and neither search is wired. The two handlers
// below rely on both m_dm and m_dlgCercaB, and this guard makes sure both exist whenever the
// handlers can run.
void TfrmMain::wireSearchCommands()
{
    if (!m_dm)
        return;
    m_dlgCercaB = new TdlgcercaB(this);
    wireCommand("mnuTrovaNumero", [this] { mnuCercaNumeroClick(); });
    wireCommand("mnuTrovaFattura", [this] { mnuCercaFatturaClick(); });
}

namespace {
// Reads ID_ESERCIZIO from the current record of the years table, or 0 when that table is inactive
// or empty. The searches then run with year id 0.
qint64 openYearId(TDm &dm)
{
    Table &years = dm.ttEsercizi;
    return years.isActive() && !years.isEmpty()
        ? years.field(QStringLiteral("ID_ESERCIZIO")).asInteger()
        : 0;
}
} // namespace

void TfrmMain::mnuCercaNumeroClick()
{
    m_dlgCercaB->askNumber();
    // A cancelled dialog ends the search. A number that trims to "0" or to nothing shows a message
    // and reopens the dialog; for example, " 0 " is refused.
    for (;;) {
        if (m_dlgCercaB->exec() != QDialog::Accepted)
            return;
        if (m_dlgCercaB->numberText().trimmed() != QLatin1String("0")
            && !m_dlgCercaB->numberText().trimmed().isEmpty())
            break;
        MessageBox::message(this, QStringLiteral("Inserire il numero del Buono da cercare "));
    }
    std::optional<TDm::FoundVoucher> found;
    std::optional<TDm::AnnulledVoucher> annulled;
    // When CommandGuard::run reports failure, nothing more happens. The annulled vouchers are
    // searched only when no live voucher has that number.
    if (!CommandGuard::run(this, [&] {
            found = m_dm->FindVoucherByNumber(openYearId(*m_dm), m_dlgCercaB->number());
            if (!found)
                annulled = m_dm->FindAnnulledVoucher(openYearId(*m_dm), m_dlgCercaB->number());
        }))
        return;
    // A live voucher always takes precedence over an annulled one with the same number.
    if (!found && annulled) {
        // "Does not exist" would send the bursar looking for a voucher that was annulled.
        QString text = QStringLiteral("Il Buono n. %1 è stato annullato (importo € %2).")
                           .arg(m_dlgCercaB->number())
                           .arg(formatMoney(annulled->amount));
        if (!annulled->reason.trimmed().isEmpty())
            text += QStringLiteral("\nMotivazione: ") + annulled->reason.trimmed();
        text += QStringLiteral("\nSi trova tra i Buoni annullati del menu Rendiconto.");
        MessageBox::message(this, text);
        return;
    }
    if (!found) {
        MessageBox::message(this, QStringLiteral("Il Buono cercato non esiste"));
        return;
    }
    showFoundVoucher(found->statementNumber, found->voucherId);
}

void TfrmMain::mnuCercaFatturaClick()
{
    m_dlgCercaB->askInvoice();
    for (;;) {
        if (m_dlgCercaB->exec() != QDialog::Accepted)
            return;
        // The invoice is checked before the supplier, and both must be non-blank to leave the
        // loop.
        if (m_dlgCercaB->invoice().trimmed().isEmpty())
            MessageBox::message(this, QStringLiteral("Inserire il numero di Fattura o Scontrino"));
        else if (m_dlgCercaB->supplier().trimmed().isEmpty())
            MessageBox::message(this, QStringLiteral("Inserire il Fornitore "));
        else
            break;
    }
    std::optional<TDm::FoundVoucher> found;
    if (!CommandGuard::run(this, [&] {
            found = m_dm->FindVoucherByInvoice(openYearId(*m_dm), m_dlgCercaB->invoice(),
                                               m_dlgCercaB->supplier());
        }))
        return;
    if (!found) {
        MessageBox::message(this,
                            QStringLiteral("Il Buono cercato non esiste, controllare i dati"));
        return;
    }
    showFoundVoucher(found->statementNumber, found->voucherId);
}

// Finds the statement node only by its text "Rendiconto N. " plus the number, then selects it
// without opening it. It returns false when the index has no such node, for example when the index
// was built without the statements table.
bool TfrmMain::FindRend(int statementNumber)
{
    QTreeWidgetItem *node = m_index->FindRend(statementNumber);
    if (!node)
        return false;
    m_index->setCurrentItem(node);
    return true;
}

// Opening goes through openSelectedNode, which moves ttRendiconto to the node's bookmark. If this
// node is already the open one, that method returns early and the existing window stays; the page
// switch and the locate below then act on that window.
void TfrmMain::showFoundVoucher(int statementNumber, qint64 voucherId)
{
    if (!FindRend(statementNumber))
        return;
    openSelectedNode();
    // The statement's window may have been open already, on another page: the voucher is shown
    // on the page of the vouchers.
    if (auto *statement = qobject_cast<TfrmRendiconto *>(m_embedded))
        statement->pages()->setCurrentIndex(0);
    // Positions the vouchers table on the found voucher's ID_BUONO, so the statement's window
    // shows it selected.
    CommandGuard::run(this, [&] { m_dm->ttBuoni.locate(QStringLiteral("ID_BUONO"), voucherId); });
}
