// The data module's operations on statements: the cash situation of the current statement, its
// registration and its reopening (acts of the ledger).
#include "data/DataModuleHost.h"
#include "data/Ledger.h"
#include "data/TDm.h"

// Works out the cash situation of the current statement. It takes the advance from the current
// fiscal year and the id of the current statement, and asks the keeper to update its situation. It
// then refreshes the grid table mtSitEco either wholly or from the first changed row. Finally it
// keeps the totals together with the statement id they were computed for.
void TDm::ComputeCashSituation()
{
    // With the years table closed or empty the advance is 0.0, so the situation is computed as if
    // no advance had been given.
    const double advance = ttEsercizi.isActive() && !ttEsercizi.isEmpty()
        ? ttEsercizi.field(QStringLiteral("ANTICIPAZIONE")).asFloat()
        : 0.0;
    // 0 stands for "no current statement"; it is also what cashTotalsStatementId records in that
    // case.
    const qint64 statementId = ttRendiconto.isActive() && !ttRendiconto.isEmpty()
        ? ttRendiconto.field(QStringLiteral("ID_RENDICONTO")).asInteger()
        : 0;
    // The keeper follows the vouchers' rows as they are stored: only what a change touched is
    // walked again, and only those rows of the grid's table are rewritten.
    const CashSituationKeeper::Update update = m_cashKeeper->update(advance, statementId);
    const CashSituation &situation = m_cashKeeper->situation();
    // The grid's table reads its figures from the situation: rows that changed are announced,
    // never copied.
    if (update.whole || !mtSitEco.isActive()
        || (update.firstChanged < 0 && mtSitEco.recordCount() != situation.rows.size()))
        mtSitEco.showAll(situation);
    else if (update.firstChanged >= 0)
        mtSitEco.showFrom(situation, update.firstChanged);
    // The totals are cached next to the statement id they belong to, so they can be matched
    // against the statement later shown.
    cashTotals = situation.totals;
    cashTotalsStatementId = statementId;
}

void TDm::RegisterStatement()
{
    // Without a current statement row there is nothing to register, and the call is silently
    // ignored.
    if (!ttRendiconto.isActive() || ttRendiconto.isEmpty())
        return;
    // The statement is its own act: it keeps whatever discharge act it already has.
    Ledger(*this).registerStatement(
        CashStatement(RowRecord::fromCurrent(ttRendiconto.def(), ttRendiconto)));
}

void TDm::DeleteVoucherDependants(qint64 voucherId)
{
    // Both deletions run as one script of two statements. The id is a number formatted into the
    // text, and the same %1 fills both WHERE clauses.
    DataBase.execScript(QStringLiteral("DELETE from Buoni_Items WHERE (Id_buono = %1)\n"
                                       "DELETE from Rimborsi WHERE (Id_buono = %1)")
                            .arg(voucherId));
    // The two cursors still hold the deleted rows in memory until they are refreshed.
    ttBuoni_Items.refresh();
    ttRimborsi.refresh();
}

std::optional<TDm::FoundVoucher> TDm::FindVoucherByNumber(qint64 fiscalYearId, qint64 number)
{
    // qr is shared by every lookup here: it is closed and its parameters cleared before new SQL is
    // set, so nothing from an earlier query carries over.
    qr.close();
    qr.setSql(
        {QStringLiteral("SELECT B.ID_BUONO, B.ID_RENDICONTO, R.N_RENDICONTO from Archivio_Buoni B"),
         QStringLiteral("JOIN Rendiconto R ON (R.ID_RENDICONTO = B.ID_RENDICONTO)"),
         QStringLiteral("WHERE (B.N_Buono = :idb) AND (R.ID_ESERCIZIO = :esercizio)")});
    qr.clearParams();
    qr.setParam(QStringLiteral("idb"), number);
    qr.setParam(QStringLiteral("esercizio"), fiscalYearId);
    qr.open();
    // No voucher with that number among the year's statements gives nullopt. With several matches,
    // only the first row returned is used.
    if (qr.isEmpty())
        return std::nullopt;
    qr.first();
    // Column 0 is the voucher id and column 2 the statement's number, narrowed to int.
    return FoundVoucher {qr.field(0).asInteger(), int(qr.field(2).asInteger())};
}

std::optional<TDm::AnnulledVoucher> TDm::FindAnnulledVoucher(qint64 fiscalYearId, qint64 number)
{
    qr.close();
    qr.setSql({QStringLiteral("SELECT Importo, Descrizione FROM Storico"),
               QStringLiteral("WHERE (NBuono = :numero) AND (id_Esercizio = :esercizio)"),
               QStringLiteral("ORDER BY ID_STORICO DESC")});
    qr.clearParams();
    qr.setParam(QStringLiteral("numero"), number);
    qr.setParam(QStringLiteral("esercizio"), fiscalYearId);
    qr.open();
    if (qr.isEmpty())
        return std::nullopt;
    qr.first();
    // Returns the amount and the description of that latest entry.
    return AnnulledVoucher {qr.field(0).asFloat(), qr.field(1).asString()};
}

std::optional<TDm::FoundVoucher>
TDm::FindVoucherByInvoice(qint64 fiscalYearId, const QString &invoice, const QString &supplier)
{
    qr.close();
    qr.setSql(
        {QStringLiteral(
             "SELECT B.ID_BUONO, B.ID_RENDICONTO,B.N_BUONO, R.N_RENDICONTO from Archivio_Buoni B"),
         QStringLiteral("JOIN Rendiconto R ON (R.ID_RENDICONTO = B.ID_RENDICONTO)"),
         QStringLiteral("JOIN Ditte D ON (D.Id_Ditta = B.Id_Ditte)"),
         QStringLiteral("WHERE (B.N_Fattura = :idf) AND (R.ID_ESERCIZIO = :esercizio) AND "
                        "(D.RagSoc = :ids)")});
    qr.clearParams();
    qr.setParam(QStringLiteral("idf"), invoice);
    qr.setParam(QStringLiteral("esercizio"), fiscalYearId);
    qr.setParam(QStringLiteral("ids"), supplier);
    qr.open();
    if (qr.isEmpty())
        return std::nullopt;
    qr.first();
    // Here the statement number is column 3, because N_BUONO sits at column 2 in this select.
    return FoundVoucher {qr.field(0).asInteger(), int(qr.field(3).asInteger())};
}

namespace {
// The first column of a one-row sum, 0 when it is empty.
double sumOf(Query &q)
{
    q.open();
    const double value = q.isEmpty() ? 0.0 : q.field(0).asFloat();
    // The query is closed after reading, so the next setSql starts from a closed query.
    q.close();
    return value;
}
} // namespace

GeneralFigures TDm::ComputeGeneralFigures()
{
    // A reimbursement still being edited is posted first, because the sums below read only what is
    // stored in the database.
    if (ttRimborsi.isEditing())
        ttRimborsi.post();
    GeneralFigures f;
    // Without a current fiscal year the figures stay at their defaults and no query runs.
    if (!ttEsercizi.isActive() || ttEsercizi.isEmpty())
        return f;
    f.antic = ttEsercizi.field(QStringLiteral("ANTICIPAZIONE")).asFloat();
    f.numMandato = ttEsercizi.field(QStringLiteral("NUM_MANDATO")).asInteger();
    f.reversaleRest = ttEsercizi.field(QStringLiteral("REVERSALE_REST")).asInteger();
    f.reversaleInuti = ttEsercizi.field(QStringLiteral("REVERSALE_INUTI")).asInteger();
    f.dataReversaleInuti = ttEsercizi.field(QStringLiteral("DATA_REVERSALE_INUTI")).asDate();
    const qint64 year = ttEsercizi.field(QStringLiteral("ID_ESERCIZIO")).asInteger();

    qr.close();
    // Parameters are cleared once; each run sets new SQL and binds :es again to the year's id.
    qr.clearParams();
    const auto run = [&](const QStringList &sql) {
        qr.setSql(sql);
        qr.setParam(QStringLiteral("es"), year);
        return sumOf(qr);
    };
    // All four sums count only registered statements (Registrato = '1') of this fiscal year.
    f.a = run({QStringLiteral("SELECT SUM(impegni) FROM Rendiconto"),
               QStringLiteral("WHERE(Registrato = '1' AND ID_ESERCIZIO = :es)")});
    // Each voucher's paid amount is rounded to 2 decimals before summing, so the total is the sum
    // of rounded amounts.
    f.b = run({QStringLiteral("SELECT SUM(ROUND (Imp_Pag TO 2)) FROM ARCHIVIO_BUONI b"),
               QStringLiteral("JOIN RENDICONTO r ON (r.id_rendiconto = b.id_rendiconto)"),
               QStringLiteral("WHERE(r.registrato = '1') AND (r.ID_ESERCIZIO = :es)")});
    // Only reimbursements marked as cashed (INCASSATO = '1') count.
    f.e = run(
        {QStringLiteral("SELECT SUM(IMPORTO) FROM Rimborsi b"),
         QStringLiteral("JOIN RENDICONTO r ON (r.id_rendiconto = b.id_rendiconto)"),
         QStringLiteral(
             "WHERE(r.registrato = '1') AND (r.ID_ESERCIZIO = :es) AND (b.INCASSATO = '1')")});
    // Vouchers flagged with flagnull = '1', summed on their rounded totale1.
    f.d0 = run({QStringLiteral("SELECT SUM(ROUND(totale1 TO 2)) FROM ARCHIVIO_BUONI b"),
                QStringLiteral("JOIN RENDICONTO r ON (r.id_rendiconto = b.id_rendiconto)"),
                QStringLiteral(
                    "WHERE(b.flagnull = '1') AND (r.registrato = '1') AND (ID_ESERCIZIO = :es)")});
    return f;
}

QVector<YearStatement> TDm::ReadYearStatements(bool withSuppliers)
{
    if (!ttEsercizi.isActive() || ttEsercizi.isEmpty())
        return {};
    // The false flag is passed as it stands; the YearGlance computation elsewhere passes true.
    return readYearStatements(
        DataBase, ttEsercizi.field(QStringLiteral("ID_ESERCIZIO")).asInteger(), withSuppliers);
}

std::array<QuarterRow, 4> TDm::ComputeQuarterFigures()
{
    QuarterSums sums;
    // With no current year, the year is not walked and the rows are built from empty sums with a
    // zero advance.
    if (!ttEsercizi.isActive() || ttEsercizi.isEmpty())
        return sums.rows(0.0);
    walkYear(DataBase, ttEsercizi.field(QStringLiteral("ID_ESERCIZIO")).asInteger(), false, sums);
    return sums.rows(ttEsercizi.field(QStringLiteral("ANTICIPAZIONE")).asFloat());
}

ManagementGrid TDm::ComputeManagementGrid()
{
    ManagementSums sums;
    // With no current year the grid is built from empty sums, a zero advance and an empty Date.
    if (!ttEsercizi.isActive() || ttEsercizi.isEmpty())
        return sums.grid(0.0, Date());
    walkYear(DataBase, ttEsercizi.field(QStringLiteral("ID_ESERCIZIO")).asInteger(), false, sums);
    return sums.grid(ttEsercizi.field(QStringLiteral("ANTICIPAZIONE")).asFloat(),
                     ttEsercizi.field(QStringLiteral("DATA_MANDATO")).asDate());
}

JudicialAccount TDm::ComputeJudicialAccount()
{
    JudicialSums sums;
    if (!ttEsercizi.isActive() || ttEsercizi.isEmpty())
        return sums.account(0, 0.0, Date());
    walkYear(DataBase, ttEsercizi.field(QStringLiteral("ID_ESERCIZIO")).asInteger(), false, sums);
    // The year (ANNO) is narrowed to int; the empty case above uses year 0.
    return sums.account(int(ttEsercizi.field(QStringLiteral("ANNO")).asInteger()),
                        ttEsercizi.field(QStringLiteral("ANTICIPAZIONE")).asFloat(),
                        ttEsercizi.field(QStringLiteral("DATA_MANDATO")).asDate());
}

bool TDm::ReopenStatement()
{
    // A Ledger refusal is handled before the general Error handler, so it is shown as a plain
    // message rather than an engine error. Both failures return false; success shows a
    // confirmation and returns true.
    try {
        Ledger(*this).reopenStatement(
            CashStatement(RowRecord::fromCurrent(ttRendiconto.def(), ttRendiconto)));
    } catch (const Ledger::Refusal &refusal) {
        m_host.showMessage(refusal.message());
        return false;
    } catch (const Error &error) {
        // Nothing was stored: the statement stays registered, and the user is told why.
        m_host.showEngineError(error.message());
        return false;
    }
    m_host.showMessage(QStringLiteral("Operazione eseguita con successo."));
    return true;
}
