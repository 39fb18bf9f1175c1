#pragma once

#include "data/LedgerRecords.h"

#include <QList>
#include <QString>
#include <optional>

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

    // -----------------------------------------------------------------------------------------
    // Statements, reimbursements, suppliers and the year's acts

private:
    TDm &m_dm;
};
