#pragma once

#include "data/CashSituation.h"
#include "data/CashSituationKeeper.h"
#include "data/CashSituationTable.h"
#include "data/DataSource.h"
#include "data/Database.h"
#include "data/GeneralStatement.h"
#include "data/JudicialAccount.h"
#include "data/MemoryTable.h"
#include "data/Query.h"
#include "data/Table.h"
#include "data/YearAccounts.h"
#include "data/YearGlance.h"

#include <functional>
#include <optional>

class DataModuleHost;

// The data module: the one owner of the connection, the table objects, the queries and the
// in-memory cash-situation table for the whole run. Every window reads and writes through it.
class TDm : public QObject
{
    Q_OBJECT
public:
    // applicationDir ends with its path separator; the tables live in applicationDir + "DATI".
    TDm(const QString &applicationDir, DataModuleHost &host, QObject *parent = nullptr);
    ~TDm() override;

    void DataModuleCreate();
    void DataModuleDestroy();
    void OpenTables();
    void CloseTables();
    // Opens one table, checking its file first; a damaged file is repaired on the spot and the
    // table opened again. Engine errors other than damage leave the table closed, silently.
    void OpenTableChecked(Table &table);
    // The same for a table file no cursor shows (the vouchers' extras, the registers): checked,
    // asked about when missing, repaired when damaged, attached when usable.
    void OpenTableFileChecked(Database &db, const TableDef &def);
    // The connection a table lives on (TableDefs::ledger() or registers()).
    Database &databaseOf(const TableDef &def);
    // The engine's codes that mean a damaged table file (or one held by another program, which
    // no repair can touch).
    static bool isDamage(int engineCode);
    // The text shown when a table could not be repaired.
    static QString repairFailedMessage(const QString &tableFile);
    // The text shown when a table lacks a field the upgrade cannot add.
    static QString missingColumnMessage(const QString &tableFile, const QString &column);

    int NextVoucherNumber(qint64 fiscalYearId);
    int NextStatementNumber(qint64 fiscalYearId);
    void ttBuoniAfterInsert(DataSet &dataSet);
    void ttRendicontoAfterInsert(DataSet &dataSet);
    void AssignVoucherToStatement(qint64 voucherId, qint64 statementId);
    // Deletes the items and the reimbursement record of a voucher being annulled, and shows
    // the two tables again as the files hold them.
    void DeleteVoucherDependants(qint64 voucherId);

    // A voucher of a fiscal year found by its number, or by its invoice number and supplier's
    // name (both compared whole): its key and its statement's number. The first match wins.
    struct FoundVoucher
    {
        qint64 voucherId = 0;
        int statementNumber = 0;
    };
    std::optional<FoundVoucher> FindVoucherByNumber(qint64 fiscalYearId, qint64 number);
    std::optional<FoundVoucher> FindVoucherByInvoice(qint64 fiscalYearId, const QString &invoice,
                                                     const QString &supplier);
    // A voucher number of the year that was annulled: the amount and the reason its trace in
    // the history keeps (the history records no date).
    struct AnnulledVoucher
    {
        double amount = 0.0;
        QString reason;
    };
    std::optional<AnnulledVoucher> FindAnnulledVoucher(qint64 fiscalYearId, qint64 number);
    bool ColumnExists(const QString &table, const QString &column);
    void UpgradeSchema();

    // Whether a fiscal year of that number is in the table, asked of the table file: the year
    // table's cursor stays on the year the user has open.
    bool FiscalYearExists(int anno);
    // The open year: closed once the advance has been returned (a receipt number of 1 or more,
    // or a receipt date, FiscalYear::closed); reopened by clearing both
    // (Ledger::reopenFiscalYear), which tells the user the outcome.
    bool FiscalYearClosed();
    bool ReopenFiscalYear();

    // The cash situation of the current statement: rebuilds mtSitEco (one row per voucher) and
    // overwrites cashTotals. The voucher table's cursor is left where it was.
    void ComputeCashSituation();
    // Registers the current statement as it stands (Ledger::registerStatement, its own
    // discharge act): stores the totals of its cash situation and writes one reimbursement per
    // voucher, all in one transaction (the caller's, when one is running). Throws the engine's
    // error or the refusal of a registered statement; the tables are then as they were.
    void RegisterStatement();
    // The figures of the general statement of the open fiscal year (its registered statements
    // only). A reimbursement left in edit is stored first.
    GeneralFigures ComputeGeneralFigures();
    // The quarters of the open fiscal year for the cash verification minutes, read from the
    // files: the windows' current records stay where they are.
    std::array<QuarterRow, 4> ComputeQuarterFigures();
    // The month-by-month grid of the management statement of the open fiscal year, read the
    // same way.
    ManagementGrid ComputeManagementGrid();
    // The judicial account of the open fiscal year, month by month, read the same way and from
    // the same walk as the management statement.
    JudicialAccount ComputeJudicialAccount();
    // The statements of the open fiscal year with their vouchers, as the year's accounts read
    // them. withSuppliers also reads each voucher's supplier and whether its supply was carried
    // out, which only the year at a glance needs: the other accounts do not pay for them.
    QVector<YearStatement> ReadYearStatements(bool withSuppliers = false);
    // The open fiscal year summed up for the empty work area (YearGlance), read from the files:
    // the windows' current records stay where they are. Without an open year, an empty one.
    YearGlance ComputeYearGlance();
    // Whether the voucher table holds the voucher; nothing when the table cannot be read.
    std::optional<bool> VoucherStored(qint64 voucherId);
    // The name of a supplier of the registry; nothing when it holds no such supplier.
    std::optional<QString> SupplierName(qint64 supplierId);
    // Turns the current statement back to open (Ledger::reopenStatement); tells the user the
    // outcome.
    bool ReopenStatement();

    // The last computation's totals, and the statement they describe (0: none yet).
    CashTotals cashTotals;
    qint64 cashTotalsStatementId = 0;

    // Backup, restore and repair work on closed table files: the database and the tables are
    // closed around `work` and reopened afterwards, also when it fails (its error then goes on
    // to the caller). The tables come back on their first records.
    void runMaintenance(const std::function<void()> &work);

    QString dataDirectory() const;
    QList<Table *> tables() const; // in opening order

    // The ledger's tables (the seven and the vouchers' extras), and the office's registers
    // (chapters, commitments, kinds of expense, settings) on a connection of their own: the
    // engine attaches at most ten files to one connection (TableDefs::registers()).
    Database DataBase;
    Database Registers {QStringLiteral("DB_REGISTRI")};
    Table ttEsercizi;
    Table ttRendiconto;
    Table ttBuoni;
    Table ttBuoni_Items;
    Table ttRimborsi;
    Table ttDitte;
    Table ttStorico;
    CashSituationTable mtSitEco;
    Query qr;
    Query qPayAfter;

    DataSource dsEsercizi;
    DataSource dsRendiconto;
    DataSource dsBuoni;
    DataSource dsBuoni_items;
    DataSource dsRimborsi;
    DataSource dsStorico;
    DataSource dsDitte;
    DataSource dsSitEco;

private:
    void reopenAfterMaintenance();
    void attachChecked(Database &db, const TableDef &def);
    void checkColumns(Database &db, const TableDef &def);
    void addCommitmentDate();
    bool repairFile(Database &db, const TableDef &def);
    enum class FileCheck { Opened, LeftClosed, Repaired };
    FileCheck checkTableFile(Database &db, const TableDef &def, const std::function<void()> &open,
                             const std::function<void()> &close);
    // The table files no table object opens, checked after the tables.
    static QList<const TableDef *> tableFilesWithoutCursor();
    void OpenTableFiles();
    void openConnections();
    void reportEngineError(const DbError &error);

    QString m_applicationDir;
    DataModuleHost &m_host;
    CashSituationKeeper *m_cashKeeper; // follows ttBuoni, owned by the module
};
