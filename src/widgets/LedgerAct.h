#pragma once

#include <functional>

class QWidget;

// An act of the ledger run for a window, as a command of the user: a refusal of the office's
// rules (Ledger::Refusal) is told in the plain message the windows have always shown for it, any
// other failure in the error box of the command guard. Either way nothing was stored.
namespace LedgerAct {

// True when the act was done.
bool run(QWidget *parent, const std::function<void()> &act);

} // namespace LedgerAct
