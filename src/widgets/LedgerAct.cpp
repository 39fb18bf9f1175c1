/*
 * Runs a ledger act inside CommandGuard::run, turns a Ledger::Refusal into a plain message, and
 * reports success only when the act returned normally.
 */
#include "widgets/LedgerAct.h"

#include "data/Ledger.h"
#include "widgets/CommandGuard.h"
#include "widgets/MessageBox.h"

namespace LedgerAct {

bool run(QWidget *parent, const std::function<void()> &act)
{
    bool done = false;
    CommandGuard::run(parent, [&] {
        try {
            act();
            done = true;
        } catch (const Ledger::Refusal &refusal) {
            MessageBox::message(parent, refusal.message());
        }
    });
    return done;
}

} // namespace LedgerAct
