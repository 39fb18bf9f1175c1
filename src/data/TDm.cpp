#include "data/TDm.h"

#include "core/Date.h"
#include "data/DataModuleHost.h"
#include "data/DocumentMoves.h"
#include "data/Journal.h"
#include "data/Ledger.h"
#include "data/TableDefs.h"

namespace {
// The database-wait pointer for as long as a numbering query runs.
class WaitPointer
{
public:
    explicit WaitPointer(DataModuleHost &host) : m_host(host) { m_host.beginWait(); }
    ~WaitPointer() { m_host.endWait(); }

private:
    DataModuleHost &m_host;
};

// Reads the single value of a one-row aggregate query; an empty maximum counts as 0.
qint64 singleInteger(Query &query)
{
    query.open();
    const qint64 value = query.isEmpty() ? 0 : query.field(0).asInteger();
    query.close();
    return value;
}

} // namespace

TDm::TDm(const QString &applicationDir, DataModuleHost &host, QObject *parent)
    : QObject(parent),
      ttEsercizi(DataBase, TableDefs::esercizi()),
      ttRendiconto(DataBase, TableDefs::rendiconto()),
      ttBuoni(DataBase, TableDefs::buoni()),
      ttBuoni_Items(DataBase, TableDefs::buoniItems()),
      ttRimborsi(DataBase, TableDefs::rimborsi()),
      ttDitte(DataBase, TableDefs::ditte()),
      ttStorico(DataBase, TableDefs::storico()),
      qr(DataBase),
      qPayAfter(DataBase),
      dsEsercizi(&ttEsercizi),
      dsRendiconto(&ttRendiconto),
      dsBuoni(&ttBuoni),
      dsBuoni_items(&ttBuoni_Items),
      dsRimborsi(&ttRimborsi),
      dsStorico(&ttStorico),
      dsDitte(&ttDitte),
      dsSitEco(&mtSitEco),
      m_applicationDir(applicationDir),
      m_host(host)
{
    DataBase.setObjectName(QStringLiteral("DataBase"));
    Registers.setObjectName(QStringLiteral("Registers"));
    for (const TableDef *def : TableDefs::ledger())
        DataBase.addTableDef(def);
    for (const TableDef *def : TableDefs::registers())
        Registers.addTableDef(def);
    Journal::install(DataBase);

    ttEsercizi.setObjectName(QStringLiteral("ttEsercizi"));
    ttRendiconto.setObjectName(QStringLiteral("ttRendiconto"));
    ttBuoni.setObjectName(QStringLiteral("ttBuoni"));
    ttBuoni_Items.setObjectName(QStringLiteral("ttBuoni_Items"));
    ttRimborsi.setObjectName(QStringLiteral("ttRimborsi"));
    ttDitte.setObjectName(QStringLiteral("ttDitte"));
    ttStorico.setObjectName(QStringLiteral("ttStorico"));
    mtSitEco.setObjectName(QStringLiteral("mtSitEco"));
    qr.setObjectName(QStringLiteral("qr"));
    qPayAfter.setObjectName(QStringLiteral("qPayAfter"));

    // The chain: the open year, its statements, the current statement's vouchers and
    // reimbursements, the current voucher's items, and the open year's annulled vouchers.
    ttRendiconto.setMasterSource(&ttEsercizi, QStringLiteral("ID_ESERCIZIO"),
                                 QStringLiteral("ID_Esercizio"));
    ttBuoni.setMasterSource(&ttRendiconto, QStringLiteral("ID_RENDICONTO"),
                            QStringLiteral("id_rendiconto"));
    ttBuoni_Items.setMasterSource(&ttBuoni, QStringLiteral("ID_BUONO"), QStringLiteral("ID_BUONO"));
    ttRimborsi.setMasterSource(&ttRendiconto, QStringLiteral("ID_RENDICONTO"),
                               QStringLiteral("ID_RENDICONTO"));
    ttStorico.setMasterSource(&ttEsercizi, QStringLiteral("ID_ESERCIZIO"),
                              QStringLiteral("id_Esercizio"));

    ttBuoni.addLookupField(QStringLiteral("lkDitte"), QStringLiteral("Id_Ditte"),
                           TableDefs::ditte(), QStringLiteral("Id_Ditta"), QStringLiteral("RagSoc"),
                           40);

    m_cashKeeper = new CashSituationKeeper(ttBuoni, this);
    ttBuoni.setAfterInsert([this](DataSet &ds) { ttBuoniAfterInsert(ds); });
    ttRendiconto.setAfterInsert([this](DataSet &ds) { ttRendicontoAfterInsert(ds); });

    qPayAfter.setSql({QStringLiteral("SELECT  N_BUONO, TOTALE1, DATA_PAG FROM ARCHIVIO_BUONI"),
                      QStringLiteral("WHERE (id_rendiconto = :ID_RENDICONTO)  AND (FLAG2 = 'D')")});
    qPayAfter.setMasterSource(&ttRendiconto);

    DataModuleCreate();
}

TDm::~TDm()
{
    DataModuleDestroy();
}

QString TDm::dataDirectory() const
{
    return m_applicationDir + QStringLiteral("DATI");
}

QList<Table *> TDm::tables() const
{
    auto *self = const_cast<TDm *>(this);
    return {&self->ttEsercizi,    &self->ttRendiconto, &self->ttRimborsi, &self->ttBuoni,
            &self->ttBuoni_Items, &self->ttDitte,      &self->ttStorico};
}

void TDm::reportEngineError(const DbError &error)
{
    m_host.showEngineError(error.message());
}

QList<const TableDef *> TDm::tableFilesWithoutCursor()
{
    QList<const TableDef *> defs {&TableDefs::buoniAggiuntivi(), &TableDefs::giornale()};
    defs << TableDefs::registers();
    return defs;
}

Database &TDm::databaseOf(const TableDef &def)
{
    return TableDefs::registers().contains(&def) ? Registers : DataBase;
}

void TDm::openConnections()
{
    // Surveyed once: the first connection to open creates files the second would otherwise
    // take for the user's.
    const Database::DirectoryState state = DataBase.survey();
    DataBase.open(state);
    Registers.open(state);
}

void TDm::DataModuleCreate()
{
    DataBase.close();
    Registers.close();
    DataBase.setDirectory(dataDirectory());
    Registers.setDirectory(dataDirectory());
    try {
        openConnections();
    } catch (const DbError &error) {
        // Without a connection nothing below can succeed: one message, and the program goes on
        // with its tables closed.
        reportEngineError(error);
        return;
    }
    UpgradeSchema();
    try {
        openConnections();
    } catch (const DbError &error) {
        reportEngineError(error);
        return;
    }
    OpenTables();
    DataBase.removeStaleMasterJournals();
    Registers.removeStaleMasterJournals();
    Journal::sealIfEmpty(DataBase);
    // The documents of a voucher stored or annulled by a run cut short follow what the tables
    // now hold; those of new vouchers never stored go.
    const QString documents = DocumentMoves::finishInterrupted(
        dataDirectory(), [this](qint64 voucherId) { return VoucherStored(voucherId); });
    if (!documents.isEmpty())
        m_host.showMessage(documents);
}

std::optional<bool> TDm::VoucherStored(qint64 voucherId)
{
    if (!ttBuoni.isActive())
        return std::nullopt;
    try {
        Statement s
            = DataBase.prepare(QStringLiteral("SELECT 1 FROM ARCHIVIO_BUONI WHERE ID_BUONO = ?1"));
        s.bind(1, voucherId);
        return s.step();
    } catch (const DbError &) {
        return std::nullopt;
    }
}

void TDm::DataModuleDestroy()
{
    DataBase.close();
    Registers.close();
    CloseTables();
}

void TDm::OpenTables()
{
    try {
        for (Table *table : tables())
            OpenTableChecked(*table);
    } catch (const DbError &error) {
        // The tables after the one that failed stay closed; start-up goes on.
        reportEngineError(error);
    }
    OpenTableFiles();
}

void TDm::CloseTables()
{
    for (Table *table :
         {&ttDitte, &ttBuoni_Items, &ttBuoni, &ttRimborsi, &ttRendiconto, &ttEsercizi, &ttStorico})
        table->close();
}

int TDm::NextVoucherNumber(qint64 fiscalYearId)
{
    WaitPointer wait(m_host);
    qr.close();
    // The highest number among the vouchers of the year's statements. Asked statement by
    // statement, each maximum is one step down the (id_rendiconto, N_Buono) index, so the cost
    // follows the number of statements, not of vouchers; the plain join would read every
    // voucher of the year.
    qr.setSql({QStringLiteral("SELECT MAX((SELECT MAX(B.N_Buono) FROM Archivio_Buoni B"),
               QStringLiteral("            WHERE B.ID_RENDICONTO = R.ID_RENDICONTO))"),
               QStringLiteral("FROM Rendiconto R WHERE(R.ID_ESERCIZIO = :esercizio)")});
    qr.clearParams();
    qr.setParam(QStringLiteral("esercizio"), fiscalYearId);
    const qint64 vouchers = singleInteger(qr);

    qr.setSql({QStringLiteral("SELECT MAX(NBuono) FROM storico S"),
               QStringLiteral("WHERE(S.ID_ESERCIZIO = :esercizio)")});
    const qint64 annulled = singleInteger(qr);
    // Annulled numbers stay taken: the next number follows the larger of the two.
    return int(annulled >= vouchers ? annulled + 1 : vouchers + 1);
}

int TDm::NextStatementNumber(qint64 fiscalYearId)
{
    WaitPointer wait(m_host);
    qr.close();
    qr.setSql({QStringLiteral(
        "Select MAX(N_Rendiconto) from Rendiconto WHERE(Id_esercizio = :esercizio)")});
    qr.clearParams();
    qr.setParam(QStringLiteral("esercizio"), fiscalYearId);
    return int(singleInteger(qr) + 1);
}

void TDm::ttBuoniAfterInsert(DataSet &dataSet)
{
    dataSet.field(QStringLiteral("N_Buono"))
        .setAsInteger(
            NextVoucherNumber(ttEsercizi.field(QStringLiteral("ID_ESERCIZIO")).asInteger()));
    dataSet.field(QStringLiteral("Data_B")).setAsDate(Date::today());
    dataSet.field(QStringLiteral("flag")).setAsString(QStringLiteral("F"));
    dataSet.field(QStringLiteral("flag2")).clear();
}

void TDm::ttRendicontoAfterInsert(DataSet &dataSet)
{
    // However a statement is appended, it is numbered and left open as the ledger opens one.
    const CashStatement next
        = Ledger(*this).newStatement(ttEsercizi.field(QStringLiteral("ID_ESERCIZIO")).asInteger());
    for (const QString &field : {QStringLiteral("N_Rendiconto"), QStringLiteral("Registrato")})
        dataSet.field(field).setValue(next.value(field));
}

void TDm::AssignVoucherToStatement(qint64 voucherId, qint64 statementId)
{
    qr.close();
    qr.setSql({QStringLiteral(
        "UPDATE archivio_buoni SET Id_rendiconto = :idrend WHERE(Id_buono = :idbuono) NOAUTOINC")});
    qr.clearParams();
    qr.setParam(QStringLiteral("idrend"), statementId);
    qr.setParam(QStringLiteral("idbuono"), voucherId);
    qr.execSql();
}

bool TDm::ColumnExists(const QString &table, const QString &column)
{
    // Asked of the schema, with the names bound as values. Compiling a query on the column and
    // taking any failure for "missing" made a locked or damaged file pass for an old table,
    // which the upgrade then altered: an engine error now stops the upgrade with its own text.
    qr.close();
    qr.setSql({QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(:tabella)"),
               QStringLiteral("WHERE name = :colonna COLLATE NOCASE")});
    qr.clearParams();
    qr.setParam(QStringLiteral("tabella"), table);
    qr.setParam(QStringLiteral("colonna"), column);
    qr.open();
    const bool exists = qr.field(0).asInteger() > 0;
    qr.close();
    return exists;
}

void TDm::addCommitmentDate()
{
    qr.close();
    qr.setSql({QStringLiteral("ALTER TABLE archivio_buoni ADD Data_Rendiconto Date; "),
               QStringLiteral("UPDATE archivio_buoni SET Data_Rendiconto = Data_B")});
    // Both statements or neither: a column added without its dates would never be filled,
    // since the next start finds the column and does nothing.
    qr.execScript();
}

void TDm::UpgradeSchema()
{
    // A vouchers' file that did not attach (damaged, missing) has nothing to probe: its table
    // check repairs it first and upgrades it then, without a misleading "no such table" here.
    if (!DataBase.isAttached(TableDefs::buoni()))
        return;
    if (ColumnExists(QStringLiteral("archivio_buoni"), QStringLiteral("Data_Rendiconto")))
        return;
    DataBase.close();
    CloseTables();
    try {
        addCommitmentDate();
    } catch (const DbError &error) {
        reportEngineError(error);
    }
    try {
        DataBase.open();
    } catch (const DbError &error) {
        reportEngineError(error);
        return;
    }
    OpenTables();
}

void TDm::runMaintenance(const std::function<void()> &work)
{
    DataBase.close();
    Registers.close();
    CloseTables();
    try {
        work();
    } catch (...) {
        reopenAfterMaintenance();
        throw;
    }
    reopenAfterMaintenance();
}

void TDm::reopenAfterMaintenance()
{
    try {
        openConnections();
    } catch (const DbError &error) {
        reportEngineError(error);
        return;
    }
    OpenTables();
    DataBase.removeStaleMasterJournals();
    Registers.removeStaleMasterJournals();
    // A restored folder without a journal (a backup made before it) starts its chain here.
    Journal::sealIfEmpty(DataBase);
}
