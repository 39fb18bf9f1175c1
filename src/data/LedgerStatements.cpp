// The ledger's acts on statements: opening the next one, registering it with its discharge act,
// correcting the act, reopening it, its paid total, the mandates of its reimbursements and the
// invoice numbers of its vouchers.
#include "core/Progress.h"
#include "data/Codes.h"
#include "data/Ledger.h"
#include "data/LedgerTables.h"
#include "data/TDm.h"
#include "data/TableDefs.h"

#include <QHash>

using LedgerTables::current;

bool CashStatement::registered() const
{
    return Codes::statementRegistered(text(QStringLiteral("Registrato")));
}

Reimbursement::Reimbursement() : RowRecord(TableDefs::rimborsi()) { }

const QStringList &Reimbursement::mandateFields()
{
    static const QStringList fields {QStringLiteral("N_RIMBORSO"), QStringLiteral("DATA"),
                                     QStringLiteral("OGGETTO"), QStringLiteral("INCASSATO")};
    return fields;
}

namespace {

const QString kNotPossible = QStringLiteral("Operazione non possibile.");

QString statementStillOpen(qint64 number)
{
    return QStringLiteral("Il Rendiconto N.%1 non è stato registrato.\nImpossibile eseguire "
                          "questa operazione")
        .arg(number);
}

// The statement `id` made the current one, or the refusal of an act on a statement the open
// year does not show.
CashStatement showStatement(TDm &dm, qint64 id)
{
    if (!LedgerTables::show(dm.ttRendiconto, id))
        throw Ledger::Refusal(kNotPossible);
    return current<CashStatement>(dm.ttRendiconto);
}

void refuseRegistered(const CashStatement &statement)
{
    if (statement.registered())
        throw Ledger::Refusal(
            QStringLiteral("Operazione non possibile. Il Rendiconto N.%1 è già registrato.")
                .arg(statement.number()));
}

// Registers the current statement, with the discharge act of `act` when one is given: the
// totals of its cash situation, then one reimbursement per voucher. The caller's transaction
// holds it all.
void storeRegistration(TDm &dm, const CashStatement *act)
{
    Table &statements = dm.ttRendiconto;
    // The stored totals must be those of this statement: when the last computation was made
    // for another one (a report that walked the year), it is made again here.
    CashStatement registered = current<CashStatement>(statements);
    if (dm.cashTotalsStatementId != registered.id())
        dm.ComputeCashSituation();
    QStringList fields {QStringLiteral("Registrato"), QStringLiteral("Dispon"),
                        QStringLiteral("Impegni"), QStringLiteral("Pagato"),
                        QStringLiteral("Cassa")};
    if (act) {
        for (const QString &field :
             {QStringLiteral("N_Determinazione"), QStringLiteral("Data_Determ")}) {
            registered.setValue(field, act->value(field));
            fields << field;
        }
    }
    registered.setText(QStringLiteral("Registrato"), QStringLiteral("1"));
    registered.setReal(QStringLiteral("Dispon"), dm.cashTotals.Disponibile);
    registered.setReal(QStringLiteral("Impegni"), dm.cashTotals.Impegnato);
    registered.setReal(QStringLiteral("Pagato"), dm.cashTotals.PagatoTot);
    registered.setReal(QStringLiteral("Cassa"), dm.cashTotals.Giacenza);
    LedgerTables::store(statements, registered, fields);

    Table &vouchers = dm.ttBuoni;
    Table &reimbursements = dm.ttRimborsi;
    SuspendedDisplay vouchersShown(vouchers);
    SuspendedDisplay reimbursementsShown(reimbursements);
    const int voucherId = vouchers.field(QStringLiteral("ID_BUONO")).index();
    const int voucherNumber = vouchers.field(QStringLiteral("N_Buono")).index();
    const int voucherTotal = vouchers.field(QStringLiteral("Totale1")).index();
    Field refundVoucher = reimbursements.field(QStringLiteral("ID_BUONO"));
    Field refundCollected = reimbursements.field(QStringLiteral("INCASSATO"));
    Field refundSubject = reimbursements.field(QStringLiteral("OGGETTO"));
    Field refundAmount = reimbursements.field(QStringLiteral("IMPORTO"));

    // The reimbursements the statement already has, by voucher: one lookup each instead of a
    // walk of the list per voucher. The first one of a voucher is the one that counts.
    QHash<qint64, Bookmark> existing;
    for (int row = 0; row < reimbursements.recordCount(); ++row) {
        const qint64 id = reimbursements.rowValue(row, refundVoucher.index()).toLongLong();
        if (!existing.contains(id))
            existing.insert(id, reimbursements.bookmarkAt(row));
    }

    ProgressScope progress(QStringLiteral("Registrazione del rendiconto in corso..."));
    try {
        for (int row = 0; row < vouchers.recordCount(); ++row) {
            progress.step(row, vouchers.recordCount());
            const qint64 id = vouchers.rowValue(row, voucherId).toLongLong();
            // A statement registered again after a reopening keeps the reimbursements of its
            // first registration: one per voucher, never two. A reimbursement already collected
            // stays as the treasury recorded it; one still to collect follows the voucher.
            const auto found = existing.constFind(id);
            if (found != existing.constEnd() && reimbursements.gotoBookmark(found.value())) {
                if (refundCollected.asString() == QLatin1String("1"))
                    continue;
                reimbursements.edit();
            } else {
                reimbursements.append();
                refundVoucher.setAsInteger(id);
                refundCollected.setAsString(QStringLiteral("0"));
            }
            refundSubject.setAsString(
                QStringLiteral("Buono N.")
                + QString::number(vouchers.rowValue(row, voucherNumber).toLongLong()));
            refundAmount.setAsFloat(vouchers.rowValue(row, voucherTotal).toDouble());
            reimbursements.post();
        }
    } catch (...) {
        reimbursements.cancel();
        throw;
    }
}

} // namespace

CashStatement Ledger::newStatement(qint64 fiscalYearId)
{
    CashStatement statement;
    statement.setInteger(QStringLiteral("ID_Esercizio"), fiscalYearId);
    statement.setInteger(QStringLiteral("N_Rendiconto"), m_dm.NextStatementNumber(fiscalYearId));
    statement.setText(QStringLiteral("Registrato"), QStringLiteral("0"));
    return statement;
}

CashStatement Ledger::openNextStatement()
{
    Table &years = m_dm.ttEsercizi;
    if (!years.isActive() || years.isEmpty())
        throw Refusal(kNotPossible);
    const FiscalYear year = current<FiscalYear>(years);
    if (year.closed())
        throw Refusal(QStringLiteral(
            "Impossibile eseguire questa operazione su un Esercizio Finanziario chiuso"));
    // One open statement at a time: the vouchers of the period go to the open one.
    Table &statements = m_dm.ttRendiconto;
    if (const int open = Codes::firstOpenStatement(statements); open >= 0)
        throw Refusal(statementStillOpen(
            statements.rowValue(open, statements.fieldIndex(QStringLiteral("N_Rendiconto")))
                .toLongLong()));

    LedgerTables::CursorsBack cursors(m_dm);
    Transaction transaction(m_dm.DataBase, QStringLiteral("Apertura del rendiconto"));
    LedgerTables::insert(statements, newStatement(year.id()));
    transaction.commit();
    cursors.dismiss();
    return current<CashStatement>(statements);
}

CashStatement Ledger::registerStatement(const CashStatement &act)
{
    LedgerTables::CursorsBack cursors(m_dm);
    refuseRegistered(showStatement(m_dm, act.id()));
    // The discharge act, the totals and the reimbursements are stored together or not at all:
    // a statement half registered would be closed without its reimbursements.
    Transaction transaction(m_dm.DataBase, QStringLiteral("Registrazione del rendiconto"));
    storeRegistration(m_dm, &act);
    transaction.commit();
    cursors.dismiss();
    return current<CashStatement>(m_dm.ttRendiconto);
}

CashStatement Ledger::closeStatementAndOpenNext()
{
    Table &statements = m_dm.ttRendiconto;
    if (!statements.isActive() || statements.isEmpty())
        throw Refusal(kNotPossible);
    const CashStatement closing = current<CashStatement>(statements);
    refuseRegistered(closing);

    LedgerTables::CursorsBack cursors(m_dm);
    Transaction transaction(m_dm.DataBase,
                            QStringLiteral("Chiusura del rendiconto e apertura del successivo"));
    storeRegistration(m_dm, nullptr);
    LedgerTables::insert(statements, newStatement(closing.yearId()));
    transaction.commit();
    cursors.dismiss();
    return current<CashStatement>(statements);
}

CashStatement Ledger::changeDischargeAct(const CashStatement &act)
{
    LedgerTables::CursorsBack cursors(m_dm);
    if (!showStatement(m_dm, act.id()).registered())
        throw Refusal(QStringLiteral(
            "Impossibile eseguire questa operazione su un rendiconto non registrato"));
    Transaction transaction(m_dm.DataBase, QStringLiteral("Modifica dell'atto di discarico"));
    LedgerTables::store(m_dm.ttRendiconto, act,
                        {QStringLiteral("N_Determinazione"), QStringLiteral("Data_Determ")});
    transaction.commit();
    cursors.dismiss();
    return current<CashStatement>(m_dm.ttRendiconto);
}

CashStatement Ledger::reopenStatement(const CashStatement &statement)
{
    if (m_dm.FiscalYearClosed())
        throw Refusal(QStringLiteral("Operazione non possibile. L'Esercizio finanziario "
                                     "selezionato è chiuso. Aprire prima l'Esercizio "
                                     "Finanziario."));
    LedgerTables::CursorsBack cursors(m_dm);
    CashStatement reopened = showStatement(m_dm, statement.id());
    if (!reopened.registered())
        throw Refusal(
            QStringLiteral("Operazione non possibile. Il rendiconto selezionato è già aperto."));
    reopened.setText(QStringLiteral("Registrato"), QStringLiteral("0"));
    Transaction transaction(m_dm.DataBase, QStringLiteral("Riapertura del rendiconto"));
    LedgerTables::store(m_dm.ttRendiconto, reopened, {QStringLiteral("Registrato")});
    transaction.commit();
    cursors.dismiss();
    return current<CashStatement>(m_dm.ttRendiconto);
}

CashStatement Ledger::updateStatementPaid()
{
    Table &statements = m_dm.ttRendiconto;
    if (!statements.isActive() || statements.isEmpty())
        return CashStatement();
    CashStatement paid = current<CashStatement>(statements);
    Transaction transaction(m_dm.DataBase,
                            QStringLiteral("Aggiornamento del pagato del rendiconto"));
    // Always brought up to date: a payment just stored in this statement changes the total, and
    // the cash situation follows the stored rows, so this costs what changed.
    m_dm.ComputeCashSituation();
    paid.setReal(QStringLiteral("Pagato"), m_dm.cashTotals.PagatoTot);
    LedgerTables::store(statements, paid, {QStringLiteral("Pagato")});
    transaction.commit();
    return current<CashStatement>(statements);
}

Reimbursement Ledger::recordMandate(const Reimbursement &mandate)
{
    LedgerTables::CursorsBack cursors(m_dm);
    Table &reimbursements = m_dm.ttRimborsi;
    if (!LedgerTables::show(reimbursements, mandate.id()))
        throw Refusal(kNotPossible);
    Transaction transaction(m_dm.DataBase, QStringLiteral("Mandato di rimborso"));
    LedgerTables::store(reimbursements, mandate, Reimbursement::mandateFields());
    transaction.commit();
    cursors.dismiss();
    return current<Reimbursement>(reimbursements);
}

Voucher Ledger::setInvoiceNumber(const Voucher &voucher)
{
    LedgerTables::CursorsBack cursors(m_dm);
    Table &vouchers = m_dm.ttBuoni;
    if (!LedgerTables::show(vouchers, voucher.id()))
        throw Refusal(kNotPossible);
    Transaction transaction(m_dm.DataBase, QStringLiteral("Numero della fattura del buono"));
    LedgerTables::store(vouchers, voucher, {QStringLiteral("N_fattura")});
    transaction.commit();
    cursors.dismiss();
    return current<Voucher>(vouchers);
}
