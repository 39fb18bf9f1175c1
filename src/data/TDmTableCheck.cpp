// The check of every table as it opens, and the repair of a damaged one on the spot.
#include "data/DataModuleHost.h"
#include "data/TDm.h"
#include "data/TableDefs.h"
#include "data/TableFileLock.h"
#include "data/TableRepair.h"

#include <sqlite3.h>

namespace {
// Closes the progress window whatever way the repair ends.
class RepairWindow
{
public:
    RepairWindow(DataModuleHost &host, const QString &tableFile) : m_host(host)
    {
        m_host.beginRepair(tableFile);
    }
    ~RepairWindow() { m_host.endRepair(); }

private:
    DataModuleHost &m_host;
};

} // namespace

bool TDm::isDamage(int engineCode)
{
    switch (engineCode) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_IOERR:
    case SQLITE_BUSY: // held by another program: reported as a table that cannot be repaired
        return true;
    default:
        return false;
    }
}

QString TDm::repairFailedMessage(const QString &tableFile)
{
    return QStringLiteral("Attenzione la Tabella \"%1\" risulta danneggiata\n"
                          "in modo irreversibile oppure é in uso da un altro\n"
                          "Utente. Utilizzare il menu Utilità e la funzione\n"
                          "Riparazione archivi per ripristinarla.")
        .arg(tableFile);
}

void TDm::attachChecked(Database &db, const TableDef &def)
{
    db.attach(def);
    // Opening reads only the header and the first pages; a damaged page elsewhere shows only to
    // a walk through the whole file.
    Statement check
        = db.prepare(QStringLiteral("PRAGMA %1.quick_check(5)").arg(sqlQuoted(def.schemaName())));
    QStringList problems;
    while (check.step()) {
        const QString line = check.column(0).toString();
        if (line != QLatin1String("ok"))
            problems << line;
    }
    if (!problems.isEmpty())
        throw DbError(SQLITE_CORRUPT, SQLITE_CORRUPT, problems.join(QLatin1Char('\n')));
    checkColumns(db, def);
}

QString TDm::missingColumnMessage(const QString &tableFile, const QString &column)
{
    return QStringLiteral("La tabella \"%1\" non contiene il campo \"%2\": il file proviene da "
                          "un altro programma o è stato modificato.\n\n"
                          "La tabella resta chiusa. Utilizzare il menu Utilità e la funzione "
                          "Ripristino Archivi per ripristinarla da una copia di sicurezza.")
        .arg(tableFile, column);
}

void TDm::checkColumns(Database &db, const TableDef &def)
{
    QStringList missing = db.missingColumns(def);
    if (missing.isEmpty())
        return;
    // The one field a later version added: the upgrade adds it and fills it.
    if (std::any_of(missing.cbegin(), missing.cend(),
                    [&](const QString &field) { return TableDefs::addedByUpgrade(def, field); })) {
        addCommitmentDate();
        missing = db.missingColumns(def);
    }
    if (!missing.isEmpty())
        throw TableFileError(TableFileError::Kind::MissingColumn, def.fileName,
                             missingColumnMessage(def.fileName, missing.first()));
}

bool TDm::repairFile(Database &db, const TableDef &def)
{
    try {
        db.detach(def);
    } catch (const DbError &) {
        return false;
    }
    const QString path = db.tableFilePath(def);
    if (tableFileInUse(path))
        return false;
    const RepairReport report = repairTableFile(
        path, def, [&](int percent) { m_host.repairProgress(def.fileName, percent); });
    return report.ok;
}

TDm::FileCheck TDm::checkTableFile(Database &db, const TableDef &def,
                                   const std::function<void()> &open,
                                   const std::function<void()> &close)
{
    try {
        attachChecked(db, def);
        open();
        return FileCheck::Opened;
    } catch (const TableFileError &error) {
        // Nothing to repair: the user decides, and the table stays closed until then.
        close();
        if (error.kind() != TableFileError::Kind::Missing) {
            m_host.showMessage(error.message());
            return FileCheck::LeftClosed;
        }
        if (!m_host.acceptEmptyTable(error.message()))
            return FileCheck::LeftClosed;
        db.acceptEmptyTable(def);
        attachChecked(db, def);
        open();
        return FileCheck::Opened;
    } catch (const DbError &error) {
        close();
        if (!isDamage(error.code()))
            return FileCheck::LeftClosed; // not damage: the table stays closed, nothing is said
    }

    RepairWindow window(m_host, def.fileName);
    if (!repairFile(db, def))
        m_host.showMessage(repairFailedMessage(def.fileName));
    return FileCheck::Repaired;
}

void TDm::OpenTableChecked(Table &table)
{
    if (table.isActive())
        return;
    const FileCheck check = checkTableFile(
        table.database(), table.def(), [&table] { table.open(); }, [&table] { table.close(); });
    // Opened again as it now is; an error here goes on to the caller.
    if (check == FileCheck::Repaired)
        table.open();
}

void TDm::OpenTableFileChecked(Database &db, const TableDef &def)
{
    if (db.isAttached(def))
        return;
    const auto none = [] {};
    if (checkTableFile(db, def, none, none) == FileCheck::Repaired)
        db.attach(def);
}

void TDm::OpenTableFiles()
{
    try {
        for (const TableDef *def : tableFilesWithoutCursor())
            OpenTableFileChecked(databaseOf(*def), *def);
    } catch (const DbError &error) {
        reportEngineError(error);
    }
}
