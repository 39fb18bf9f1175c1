#pragma once

#include "core/Error.h"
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

    // A refusal by the office's rules: nothing was stored, and the text says why in the words
    // the windows have always used, so that a window can show it as the plain message it was.
    // Any other Error is a failure of the engine.
    class Refusal : public Error
    {
    public:
        using Error::Error;
    };

    // The statements act on the open year (the year table's current record) and leave the
    // statement table's cursor on the statement they stored, as the windows always found it.

    // The record of the next statement of a year: numbered after the year's highest, open. New
    // statements get it however they are appended.
    CashStatement newStatement(qint64 fiscalYearId);
    // "Nuovo" of the statements: refused in a closed year, or while one of the year's
    // statements is still open (one at a time: a period's vouchers go to the open one).
    CashStatement openNextStatement();
    // Registers the statement with the discharge act `act` holds (N_Determinazione,
    // Data_Determ): stores the totals of its cash situation and one reimbursement per voucher,
    // keeping those a registration before a reopening wrote (a collected one as the treasury
    // recorded it). Refused for a registered statement or one the year does not show.
    CashStatement registerStatement(const CashStatement &act);
    // Registers the current statement as it stands and opens the next one, when a voucher does
    // not fit in it: both are stored, or neither. Meant to run inside the caller's transaction
    // (the voucher's), which it joins. Returns the new statement, which is then the current one.
    CashStatement closeStatementAndOpenNext();
    // Corrects the discharge act of a registered statement (the register's double click);
    // refused for an open statement.
    CashStatement changeDischargeAct(const CashStatement &act);
    // Turns a registered statement back to open. Refused in a closed year, without a statement,
    // or for one already open, in this order.
    CashStatement reopenStatement(const CashStatement &statement);
    // The current statement's Pagato takes the paid total of its cash situation (computed again
    // when the last computation was of another statement), registered or not: it follows every
    // change of a payment. Without a current statement nothing is stored.
    CashStatement updateStatementPaid();

    // Records the mandate of a reimbursement of the current statement: the fields of
    // Reimbursement::mandateFields(), the rest as registration wrote it. Refused for an open
    // statement or a reimbursement it does not show.
    Reimbursement recordMandate(const Reimbursement &mandate);

    // The invoice or till-receipt number (N_fattura) of a voucher of the current statement, paid
    // or not, registered or not; nothing else of the voucher changes.
    Voucher setInvoiceNumber(const Voucher &voucher);

    // A new supplier, which then is the supplier table's current record. Stored as a change of
    // its own: a supplier added from inside the voucher editor stays when the voucher is
    // cancelled. Refused without a name. Suppliers are never deleted: vouchers of every year
    // name them.
    Supplier addSupplier(const Supplier &supplier);
    // A supplier's changed data; refused without a name.
    Supplier changeSupplier(const Supplier &supplier);

    // A new fiscal year with its first statement, both or neither; the year is then the current
    // one. Refused for a year before 2000 or one already in the archive.
    FiscalYear openFiscalYear(const FiscalYear &year);
    // The year's data (FiscalYear::dataFields()); the year's number stays as created.
    FiscalYear changeFiscalYear(const FiscalYear &year);
    // A restitution's receipt order, number and date, whatever they are (also none, which
    // clears it). Refused while a statement of the year is open.
    FiscalYear recordRestitution(Restitution which, const FiscalYear &year);
    // Opens a closed year again, clearing the advance's receipt order. Refused without a year
    // or for an open one.
    FiscalYear reopenFiscalYear(const FiscalYear &year);

private:
    TDm &m_dm;
};
