/*
 * Holds the data module that every act of the ledger works through.
 */
#include "data/Ledger.h"

#include "data/TDm.h"

Ledger::Ledger(TDm &dm) : m_dm(dm) { }
