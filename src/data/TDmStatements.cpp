// The data module's operations on statements: the cash situation of the current statement, its
// registration and its reopening.
#include "core/Progress.h"
#include "data/Codes.h"
#include "data/DataModuleHost.h"
#include "data/TDm.h"

void TDm::ComputeCashSituation()
{
    const double advance = ttEsercizi.isActive() && !ttEsercizi.isEmpty()
        ? ttEsercizi.field(QStringLiteral("ANTICIPAZIONE")).asFloat()
        : 0.0;

    // Read by row rather than by moving the cursor: the voucher the user has selected, and the
    // items that follow it, stay where they are. The fields are found once, not per voucher.
    QVector<VoucherAmounts> vouchers;
    if (ttBuoni.isActive()) {
        const int totale1 = ttBuoni.field(QStringLiteral("Totale1")).index();
        const int impPag = ttBuoni.field(QStringLiteral("Imp_Pag")).index();
        const int flag = ttBuoni.field(QStringLiteral("flag")).index();
        const int flag2 = ttBuoni.field(QStringLiteral("flag2")).index();
        const int count = ttBuoni.recordCount();
        vouchers.reserve(count);
        for (int row = 0; row < count; ++row) {
            VoucherAmounts v;
            v.totale1 = ttBuoni.rowValue(row, totale1).toDouble();
            v.impPag = ttBuoni.rowValue(row, impPag).toDouble();
            v.flag = ttBuoni.rowValue(row, flag).toString();
            v.flag2 = ttBuoni.rowValue(row, flag2).toString();
            vouchers.append(std::move(v));
        }
    }
    const CashSituation situation = computeCashSituation(advance, vouchers);

    // The grid's table is filled in one step, each figure in its field.
    mtSitEco.close();
    mtSitEco.open();
    const int columns[] = {
        mtSitEco.field(QStringLiteral("Disponibilita")).index(),
        mtSitEco.field(QStringLiteral("ImpPag")).index(),
        mtSitEco.field(QStringLiteral("Residuo")).index(),
        mtSitEco.field(QStringLiteral("TotImpegni")).index(),
        mtSitEco.field(QStringLiteral("DiffPagImp")).index(),
        mtSitEco.field(QStringLiteral("Cassa")).index(),
        mtSitEco.field(QStringLiteral("Rendicontate")).index(),
    };
    QVector<QVector<QVariant>> records;
    records.reserve(situation.rows.size());
    for (const CashRow &row : situation.rows) {
        QVector<QVariant> values(mtSitEco.fieldCount());
        const double figures[] = {row.disponibilita, row.impPag, row.residuo,     row.totImpegni,
                                  row.diffPagImp,    row.cassa,  row.rendicontate};
        for (int c = 0; c < 7; ++c)
            values[columns[c]] = QVariant(figures[c]);
        records.append(std::move(values));
    }
    mtSitEco.setRecords(std::move(records));
    cashTotals = situation.totals;
    cashTotalsStatementId = ttRendiconto.isActive() && !ttRendiconto.isEmpty()
        ? ttRendiconto.field(QStringLiteral("ID_RENDICONTO")).asInteger()
        : 0;
}

void TDm::RegisterStatement()
{
    if (!ttRendiconto.isActive() || ttRendiconto.isEmpty())
        return;
    Transaction transaction(DataBase);

    // The stored totals must be those of this statement: when the last computation was made
    // for another one (a report that walked the year), it is made again here.
    const qint64 statementId = ttRendiconto.field(QStringLiteral("ID_RENDICONTO")).asInteger();
    if (cashTotalsStatementId != statementId)
        ComputeCashSituation();

    if (!ttRendiconto.isEditing())
        ttRendiconto.edit();
    ttRendiconto.field(QStringLiteral("Registrato")).setAsString(QStringLiteral("1"));
    ttRendiconto.field(QStringLiteral("Dispon")).setAsFloat(cashTotals.Disponibile);
    ttRendiconto.field(QStringLiteral("Impegni")).setAsFloat(cashTotals.Impegnato);
    ttRendiconto.field(QStringLiteral("Pagato")).setAsFloat(cashTotals.PagatoTot);
    ttRendiconto.field(QStringLiteral("Cassa")).setAsFloat(cashTotals.Giacenza);
    ttRendiconto.post();

    SuspendedDisplay vouchers(ttBuoni);
    SuspendedDisplay reimbursements(ttRimborsi);
    const int voucherId = ttBuoni.field(QStringLiteral("ID_BUONO")).index();
    const int voucherNumber = ttBuoni.field(QStringLiteral("N_Buono")).index();
    const int voucherTotal = ttBuoni.field(QStringLiteral("Totale1")).index();
    Field refundVoucher = ttRimborsi.field(QStringLiteral("ID_BUONO"));
    Field refundCollected = ttRimborsi.field(QStringLiteral("INCASSATO"));
    Field refundSubject = ttRimborsi.field(QStringLiteral("OGGETTO"));
    Field refundAmount = ttRimborsi.field(QStringLiteral("IMPORTO"));

    // The reimbursements the statement already has, by voucher: one lookup each instead of a
    // walk of the list per voucher. The first one of a voucher is the one that counts.
    QHash<qint64, Bookmark> existing;
    for (int row = 0; row < ttRimborsi.recordCount(); ++row) {
        const qint64 id = ttRimborsi.rowValue(row, refundVoucher.index()).toLongLong();
        if (!existing.contains(id))
            existing.insert(id, ttRimborsi.bookmarkAt(row));
    }

    ProgressScope progress(QStringLiteral("Registrazione del rendiconto in corso..."));
    for (int row = 0; row < ttBuoni.recordCount(); ++row) {
        progress.step(row, ttBuoni.recordCount());
        const qint64 id = ttBuoni.rowValue(row, voucherId).toLongLong();
        // A statement registered again after a reopening keeps the reimbursements of its
        // first registration: one per voucher, never two. A reimbursement already collected
        // stays as the treasury recorded it; one still to collect follows the voucher.
        const auto found = existing.constFind(id);
        if (found != existing.constEnd() && ttRimborsi.gotoBookmark(found.value())) {
            if (refundCollected.asString() == QLatin1String("1"))
                continue;
            ttRimborsi.edit();
        } else {
            ttRimborsi.append();
            refundVoucher.setAsInteger(id);
            refundCollected.setAsString(QStringLiteral("0"));
        }
        refundSubject.setAsString(
            QStringLiteral("Buono N.")
            + QString::number(ttBuoni.rowValue(row, voucherNumber).toLongLong()));
        refundAmount.setAsFloat(ttBuoni.rowValue(row, voucherTotal).toDouble());
        ttRimborsi.post();
    }
    transaction.commit();
}

void TDm::DeleteVoucherDependants(qint64 voucherId)
{
    DataBase.execScript(QStringLiteral("DELETE from Buoni_Items WHERE (Id_buono = %1)\n"
                                       "DELETE from Rimborsi WHERE (Id_buono = %1)")
                            .arg(voucherId));
    ttBuoni_Items.refresh();
    ttRimborsi.refresh();
}

std::optional<TDm::FoundVoucher> TDm::FindVoucherByNumber(qint64 fiscalYearId, qint64 number)
{
    qr.close();
    qr.setSql(
        {QStringLiteral("SELECT B.ID_BUONO, B.ID_RENDICONTO, R.N_RENDICONTO from Archivio_Buoni B"),
         QStringLiteral("JOIN Rendiconto R ON (R.ID_RENDICONTO = B.ID_RENDICONTO)"),
         QStringLiteral("WHERE (B.N_Buono = :idb) AND (R.ID_ESERCIZIO = :esercizio)")});
    qr.clearParams();
    qr.setParam(QStringLiteral("idb"), number);
    qr.setParam(QStringLiteral("esercizio"), fiscalYearId);
    qr.open();
    if (qr.isEmpty())
        return std::nullopt;
    qr.first();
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
    return FoundVoucher {qr.field(0).asInteger(), int(qr.field(3).asInteger())};
}

namespace {
// The first column of a one-row sum, 0 when it is empty.
double sumOf(Query &q)
{
    q.open();
    const double value = q.isEmpty() ? 0.0 : q.field(0).asFloat();
    q.close();
    return value;
}
} // namespace

GeneralFigures TDm::ComputeGeneralFigures()
{
    if (ttRimborsi.isEditing())
        ttRimborsi.post();
    GeneralFigures f;
    if (!ttEsercizi.isActive() || ttEsercizi.isEmpty())
        return f;
    f.antic = ttEsercizi.field(QStringLiteral("ANTICIPAZIONE")).asFloat();
    f.numMandato = ttEsercizi.field(QStringLiteral("NUM_MANDATO")).asInteger();
    f.reversaleRest = ttEsercizi.field(QStringLiteral("REVERSALE_REST")).asInteger();
    f.reversaleInuti = ttEsercizi.field(QStringLiteral("REVERSALE_INUTI")).asInteger();
    f.dataReversaleInuti = ttEsercizi.field(QStringLiteral("DATA_REVERSALE_INUTI")).asDate();
    const qint64 year = ttEsercizi.field(QStringLiteral("ID_ESERCIZIO")).asInteger();

    qr.close();
    qr.clearParams();
    const auto run = [&](const QStringList &sql) {
        qr.setSql(sql);
        qr.setParam(QStringLiteral("es"), year);
        return sumOf(qr);
    };
    f.a = run({QStringLiteral("SELECT SUM(impegni) FROM Rendiconto"),
               QStringLiteral("WHERE(Registrato = '1' AND ID_ESERCIZIO = :es)")});
    f.b = run({QStringLiteral("SELECT SUM(ROUND (Imp_Pag TO 2)) FROM ARCHIVIO_BUONI b"),
               QStringLiteral("JOIN RENDICONTO r ON (r.id_rendiconto = b.id_rendiconto)"),
               QStringLiteral("WHERE(r.registrato = '1') AND (r.ID_ESERCIZIO = :es)")});
    f.e = run(
        {QStringLiteral("SELECT SUM(IMPORTO) FROM Rimborsi b"),
         QStringLiteral("JOIN RENDICONTO r ON (r.id_rendiconto = b.id_rendiconto)"),
         QStringLiteral(
             "WHERE(r.registrato = '1') AND (r.ID_ESERCIZIO = :es) AND (b.INCASSATO = '1')")});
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
    return readYearStatements(
        DataBase, ttEsercizi.field(QStringLiteral("ID_ESERCIZIO")).asInteger(), withSuppliers);
}

std::array<QuarterRow, 4> TDm::ComputeQuarterFigures()
{
    QuarterSums sums;
    if (!ttEsercizi.isActive() || ttEsercizi.isEmpty())
        return sums.rows(0.0);
    walkYear(DataBase, ttEsercizi.field(QStringLiteral("ID_ESERCIZIO")).asInteger(), false, sums);
    return sums.rows(ttEsercizi.field(QStringLiteral("ANTICIPAZIONE")).asFloat());
}

ManagementGrid TDm::ComputeManagementGrid()
{
    ManagementSums sums;
    if (!ttEsercizi.isActive() || ttEsercizi.isEmpty())
        return sums.grid(0.0, Date());
    walkYear(DataBase, ttEsercizi.field(QStringLiteral("ID_ESERCIZIO")).asInteger(), false, sums);
    return sums.grid(ttEsercizi.field(QStringLiteral("ANTICIPAZIONE")).asFloat(),
                     ttEsercizi.field(QStringLiteral("DATA_MANDATO")).asDate());
}

bool TDm::ReopenStatement()
{
    if (FiscalYearClosed()) {
        m_host.showMessage(QStringLiteral("Operazione non possibile. L'Esercizio finanziario "
                                          "selezionato è chiuso. Aprire prima l'Esercizio "
                                          "Finanziario."));
        return false;
    }
    if (!ttRendiconto.isActive() || ttRendiconto.isEmpty()) {
        m_host.showMessage(QStringLiteral("Operazione non possibile."));
        return false;
    }
    if (!Codes::statementRegistered(ttRendiconto)) {
        m_host.showMessage(
            QStringLiteral("Operazione non possibile. Il rendiconto selezionato è già aperto."));
        return false;
    }
    try {
        ttRendiconto.edit();
        ttRendiconto.field(QStringLiteral("Registrato")).setAsString(QStringLiteral("0"));
        ttRendiconto.post();
    } catch (const Error &error) {
        // Nothing was stored: the statement stays registered, and the user is told why.
        ttRendiconto.cancel();
        m_host.showEngineError(error.message());
        return false;
    }
    m_host.showMessage(QStringLiteral("Operazione eseguita con successo."));
    return true;
}
