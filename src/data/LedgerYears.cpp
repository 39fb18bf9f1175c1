// The ledger's acts on fiscal years: a new year with its first statement, the year's data, the
// receipt orders of its end, and its reopening.
#include "data/Codes.h"
#include "data/Ledger.h"
#include "data/LedgerTables.h"
#include "data/TDm.h"
#include "data/TableDefs.h"

using LedgerTables::current;

FiscalYear::FiscalYear() : RowRecord(TableDefs::esercizi()) { }

// Only the advance restitution decides this: a receipt number of 1 or more, or a set date, closes
// the year. For example, number 0 with a date set still counts as closed. The unused-sums fields
// never affect it.
bool FiscalYear::closed() const
{
    return integer(QStringLiteral("REVERSALE_REST")) >= 1
        || date(QStringLiteral("DATA_REVERSALE_REST")).isSet();
}

// These are the only fields changeFiscalYear writes back. The year number and the restitution
// fields keep their stored values whatever the argument holds.
const QStringList &FiscalYear::dataFields()
{
    static const QStringList fields {
        QStringLiteral("OGGETTO"), QStringLiteral("NUM_MANDATO"), QStringLiteral("DATA_MANDATO"),
        QStringLiteral("ANTICIPAZIONE"), QStringLiteral("LIMITE_MAX_SP")};
    return fields;
}

QString FiscalYear::restitutionNumberField(Restitution which)
{
    // Any value other than Advance selects the unused-sums field. restitutionDateField below
    // follows the same rule.
    return which == Restitution::Advance ? QStringLiteral("REVERSALE_REST")
                                         : QStringLiteral("REVERSALE_INUTI");
}

QString FiscalYear::restitutionDateField(Restitution which)
{
    return which == Restitution::Advance ? QStringLiteral("DATA_REVERSALE_REST")
                                         : QStringLiteral("DATA_REVERSALE_INUTI");
}

namespace {
const QString kNotPossible = QStringLiteral("Operazione non possibile.");

// The year `id` made the current one (its statements follow), or the refusal of an act on a
// year the archive does not hold.
FiscalYear showYear(TDm &dm, qint64 id)
{
    if (!LedgerTables::show(dm.ttEsercizi, id))
        throw Ledger::Refusal(kNotPossible);
    return current<FiscalYear>(dm.ttEsercizi);
}
} // namespace

FiscalYear Ledger::openFiscalYear(const FiscalYear &year)
{
    // The year is checked before anything is written: below 2000 and an existing year are both
    // refused before the transaction opens.
    if (year.year() < 2000)
        throw Refusal(QStringLiteral("Attenzione, inserire correttamente l'Anno Finanziario"));
    if (m_dm.FiscalYearExists(int(year.year())))
        throw Refusal(QStringLiteral("Attenzione, Anno Finanziario già esistente"));
    // The cursor guard is dismissed only after the commit, so it stays active on any refusal or
    // exception along the way.
    LedgerTables::CursorsBack cursors(m_dm);
    // A year without its first statement would have nowhere to put a voucher: both are stored,
    // or neither.
    Transaction transaction(m_dm.DataBase, QStringLiteral("Apertura dell'esercizio"));
    LedgerTables::insert(m_dm.ttEsercizi, year);
    // The first statement is keyed by the id read back from the table's current row after the
    // insert, not by the argument's id.
    const FiscalYear stored = current<FiscalYear>(m_dm.ttEsercizi);
    LedgerTables::insert(m_dm.ttRendiconto, newStatement(stored.id()));
    transaction.commit();
    cursors.dismiss();
    return stored;
}

FiscalYear Ledger::changeFiscalYear(const FiscalYear &year)
{
    LedgerTables::CursorsBack cursors(m_dm);
    showYear(m_dm, year.id());
    Transaction transaction(m_dm.DataBase, QStringLiteral("Modifica dell'esercizio"));
    // Only the fields of dataFields() are copied from `year`, and the argument is used only for
    // its id and those values.
    LedgerTables::store(m_dm.ttEsercizi, year, FiscalYear::dataFields());
    transaction.commit();
    cursors.dismiss();
    // The row is read back from the table after the store rather than taken from the argument.
    return current<FiscalYear>(m_dm.ttEsercizi);
}

namespace {
QString restitutionActName(Restitution which)
{
    return which == Restitution::Advance ? QStringLiteral("Restituzione dell'anticipazione")
                                         : QStringLiteral("Restituzione delle somme inutilizzate");
}
} // namespace

FiscalYear Ledger::recordRestitution(Restitution which, const FiscalYear &year)
{
    LedgerTables::CursorsBack cursors(m_dm);
    showYear(m_dm, year.id());
    // The year's end waits for every statement to be registered.
    Table &statements = m_dm.ttRendiconto;
    // A negative result means every statement is registered. Otherwise the refusal quotes the
    // N_Rendiconto of the row found, and nothing is written.
    if (const int open = Codes::firstOpenStatement(statements); open >= 0)
        throw Refusal(
            QStringLiteral("Il Rendiconto N.%1 non è stato registrato.\nImpossibile eseguire "
                           "questa operazione")
                .arg(
                    statements.rowValue(open, statements.fieldIndex(QStringLiteral("N_Rendiconto")))
                        .toLongLong()));
    Transaction transaction(m_dm.DataBase, restitutionActName(which));
    // Only the chosen restitution's number and date are written. Recording the advance restitution
    // is what makes closed() true.
    LedgerTables::store(
        m_dm.ttEsercizi, year,
        {FiscalYear::restitutionNumberField(which), FiscalYear::restitutionDateField(which)});
    transaction.commit();
    cursors.dismiss();
    return current<FiscalYear>(m_dm.ttEsercizi);
}

FiscalYear Ledger::reopenFiscalYear(const FiscalYear &year)
{
    LedgerTables::CursorsBack cursors(m_dm);
    // Reopening works on the stored row, and takes only the id from `year`.
    FiscalYear reopened = showYear(m_dm, year.id());
    if (!reopened.closed())
        throw Refusal(QStringLiteral(
            "Operazione non possibile. L'Esercizio finanziario selezionato è già aperto."));
    // Setting the advance number to 0 and clearing its date together makes closed() false. The
    // unused-sums restitution is left as it was.
    reopened.setInteger(FiscalYear::restitutionNumberField(Restitution::Advance), 0);
    reopened.clear(FiscalYear::restitutionDateField(Restitution::Advance));
    Transaction transaction(m_dm.DataBase, QStringLiteral("Riapertura dell'esercizio"));
    LedgerTables::store(m_dm.ttEsercizi, reopened,
                        {FiscalYear::restitutionNumberField(Restitution::Advance),
                         FiscalYear::restitutionDateField(Restitution::Advance)});
    transaction.commit();
    cursors.dismiss();
    return current<FiscalYear>(m_dm.ttEsercizi);
}
