#include "cash/Statements.h"

#include "data/Ledger.h"
#include "data/TDm.h"
#include "widgets/LedgerAct.h"

bool mnuRendicontoNuovoClick(TDm &dm, QWidget *parent)
{
    Table &years = dm.ttEsercizi;
    if (!years.isActive() || years.isEmpty())
        return false;
    // Refused in a closed year, or while a statement is still open, each told in a message.
    return LedgerAct::run(parent, [&] { Ledger(dm).openNextStatement(); });
}
