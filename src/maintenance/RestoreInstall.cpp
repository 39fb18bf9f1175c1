#include "maintenance/RestoreInstall.h"

#include "core/Clock.h"
#include "core/CrashPoint.h"
#include "core/DurableFile.h"
#include "core/IniFile.h"
#include "core/MoveRecord.h"
#include "data/Attachments.h"
#include "data/Database.h"
#include "data/IncomingTableFile.h"
#include "data/Journal.h"
#include "data/TableDefs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>

namespace RestoreInstall {

namespace {
const QString kConfigurationName = QStringLiteral("Ente.ini");
const QByteArray kIntentHeader = "ORDAVO RIPRISTINO 1";

// A table file of the largest office holds a few tens of megabytes after decades; a file in an
// archive far beyond that is not one of ours, and must not fill the disk to find out.
constexpr qint64 kMaxTableBytes = 256LL * 1024 * 1024;
// The ledger's journal keeps every act since its seal: tens of megabytes a year for the largest
// office, on top of the seal of its tables. Bounded all the same, but far above the tables.
constexpr qint64 kMaxJournalBytes = 4LL * 1024 * 1024 * 1024;
// As much as the configuration reader accepts.
constexpr qint64 kMaxConfigurationBytes = 1024 * 1024;
// A backup holds the tables, the configuration and the documents attached to the vouchers: a few
// per voucher of the years kept.
constexpr int kMaxEntries = 10000;
// All the documents together; each one is bounded as when it was attached.
constexpr qint64 kMaxDocumentsBytes = 8LL * 1024 * 1024 * 1024;
const QString kDocumentsPrefix = QString::fromLatin1(Attachments::kFolderName) + QLatin1Char('/');
// Room left on the disk after the unpack, for the tables to grow and the journals to be written.
constexpr qint64 kSpareBytes = 64LL * 1024 * 1024;

const TableDef *tableOfFile(const QString &name)
{
    for (const TableDef *def : TableDefs::all())
        if (def->fileName.compare(name, Qt::CaseInsensitive) == 0)
            return def;
    return nullptr;
}

bool isConfiguration(const QString &name)
{
    return name.compare(kConfigurationName, Qt::CaseInsensitive) == 0;
}

// A file of the attached documents, kept with its place below the data folder. Those of new
// vouchers that were never stored, and the records of moves in progress, belong to the run that
// made them, never to a restore.
bool isDocument(const QString &name)
{
    static const QString pending = kDocumentsPrefix
        + QString::fromLatin1(Attachments::kPendingFolderName) + QLatin1Char('/');
    return name.startsWith(kDocumentsPrefix) && !name.startsWith(pending, Qt::CaseInsensitive);
}

// Takes out of the unpacked files the documents that no list of their folder names: nothing
// vouches for them, so they are not the office's documents. Their archive names.
QStringList leaveOutUnlisted(const QDir &stage, QStringList *files)
{
    const QString documents = QString::fromLatin1(Attachments::kFolderName);
    QStringList leftOut;
    for (const QString &relative : Attachments::unlistedFiles(stage.filePath(documents))) {
        const QString name = documents + QLatin1Char('/') + relative;
        QFile::remove(stage.filePath(name));
        files->removeAll(name);
        leftOut << name;
    }
    return leftOut;
}

// The staging folders of restores cut short before their files were moved (the unpacking, the
// checks): nothing refers to them any more.
void clearStagingLeftovers(const QDir &app)
{
    const QFileInfoList leftovers
        = app.entryInfoList({QStringLiteral("DATI-ripristino-??????")},
                            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &leftover : leftovers) {
        if (leftover.isSymLink() || !leftover.isDir())
            QFile::remove(leftover.filePath());
        else
            QDir(leftover.filePath()).removeRecursively();
    }
}

// The files of `dir` that are `name` in any letter case, with the engine's journals of each:
// a journal left beside a replaced table must never be played back into the restored one.
QStringList occupants(const QDir &dir, const QString &name, bool withJournals)
{
    QStringList found;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        for (const char *suffix : {"", "-journal", "-wal", "-shm"}) {
            if (!withJournals && *suffix)
                continue;
            if (entry.compare(name + QLatin1String(suffix), Qt::CaseInsensitive) == 0)
                found << entry;
        }
    }
    return found;
}

// The restored configuration brings back the entity and the year in use, but not what belongs
// to this installation: a password changed since the backup (it must change every three months)
// is the one the user knows now; the first-run marker, the version history already shown and
// the update reminder are about this copy of the program, not about the entity's data.
bool keepInstallationKeys(const QString &current, const QString &restored)
{
    IniFile now(current);
    IniFile incoming(restored);
    if (!now.load() || !incoming.load())
        return false;
    auto keep = [&](const QString &section, const QString &key) {
        if (now.hasKey(section, key))
            incoming.writeString(section, key, now.readString(section, key));
        else
            incoming.removeKey(section, key);
    };
    for (const char *key : {"PASSWORD", "LAST_PASSWORD_CHANGE", "LAST_LOGIN", "CONSERVA_PASSWORD"})
        keep(QStringLiteral("LOGIN"), QString::fromLatin1(key));
    // Without the first-run marker the next start would reset the password to the initial one.
    keep(QStringLiteral("SETUP"), QStringLiteral("INTERNALVERSION"));
    const QString ente = QStringLiteral("ENTE");
    keep(ente, QStringLiteral("SPOT_DATE"));
    QStringList history = now.keys(ente) + incoming.keys(ente);
    history.removeDuplicates();
    for (const QString &key : std::as_const(history))
        if (key.startsWith(QLatin1String("HISTORY"), Qt::CaseInsensitive))
            keep(ente, key);
    return incoming.save();
}

QString uniqueKeepFolder(const QDir &app)
{
    const QString stem = QStringLiteral("DATI-precedenti-")
        + Clock::instance().now().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString name = stem;
    for (int n = 2; app.exists(name); ++n)
        name = stem + QLatin1Char('-') + QString::number(n);
    return name;
}
} // namespace

QString stagingTemplate(const QString &applicationDir)
{
    return QDir(applicationDir).filePath(QStringLiteral("DATI-ripristino-XXXXXX"));
}

QString intentPath(const QString &applicationDir)
{
    return QDir(applicationDir).filePath(QStringLiteral("RIPRISTINO-IN-CORSO.txt"));
}

BackupArchive::Limits unpackLimits(const QString &applicationDir)
{
    BackupArchive::Limits limits;
    limits.wanted = [](const QString &name) {
        return isConfiguration(name) || tableOfFile(name) || isDocument(name);
    };
    limits.sizeLimit = [](const QString &name) {
        if (isDocument(name))
            return Attachments::kMaxFileBytes;
        if (isConfiguration(name))
            return kMaxConfigurationBytes;
        return tableOfFile(name) == &TableDefs::giornale() ? kMaxJournalBytes : kMaxTableBytes;
    };
    limits.keepsPath = [](const QString &path) { return isDocument(path); };
    limits.maxEntries = kMaxEntries;
    limits.totalLimit = (TableDefs::all().size() - 1) * kMaxTableBytes + kMaxJournalBytes
        + kMaxConfigurationBytes + kMaxDocumentsBytes;
    // The unpacked files sit beside DATI until they replace its tables: never the whole disk.
    const QStorageInfo disk(applicationDir);
    if (disk.isValid() && disk.bytesAvailable() >= 0)
        limits.totalLimit
            = std::clamp(disk.bytesAvailable() - kSpareBytes, qint64(1), limits.totalLimit);
    return limits;
}

bool verify(const QString &staging, const QStringList &files, QString *error)
{
    const QDir dir(staging);
    int tables = 0;
    for (const QString &name : files) {
        const TableDef *def = tableOfFile(name);
        if (!def)
            continue;
        ++tables;
        const QString why = tableFileProblem(dir.filePath(name), *def);
        if (!why.isEmpty()) {
            if (error)
                *error
                    = QStringLiteral("La tabella \"%1\" contenuta nell'archivio è danneggiata:\n%2")
                          .arg(name, why);
            return false;
        }
    }
    if (tables == 0) {
        if (error)
            *error = QStringLiteral("Il file selezionato non contiene archivi del programma: "
                                    "non è una copia di sicurezza valida.");
        return false;
    }
    // The documents must be those that were attached: each one against its recorded hash.
    const QStringList altered
        = Attachments::verifyTree(dir.filePath(QString::fromLatin1(Attachments::kFolderName)));
    if (!altered.isEmpty()) {
        if (error)
            *error = QStringLiteral("I documenti allegati contenuti nell'archivio non "
                                    "corrispondono alle loro impronte SHA-256:\n%1")
                         .arg(altered.mid(0, 10).join(QLatin1Char('\n')));
        return false;
    }
    return true;
}

QString journalProblem(const QString &staging, const QStringList &files, bool *hasJournal)
{
    const bool present = std::any_of(files.cbegin(), files.cend(), [](const QString &name) {
        return tableOfFile(name) == &TableDefs::giornale();
    });
    if (hasJournal)
        *hasJournal = present;
    if (!present)
        return {};
    Database db(QStringLiteral("RIPRISTINO"));
    db.setDirectory(staging);
    for (const TableDef *def : TableDefs::ledger())
        db.addTableDef(def);
    Journal::Verification verification;
    try {
        db.openReadOnly();
        verification = Journal::verify(db);
    } catch (const DbError &error) {
        return QStringLiteral("Il giornale dell'archivio contenuto nella copia non si può "
                              "leggere:\n%1")
            .arg(error.message());
    }
    if (verification.intact())
        return {};
    QStringList shown;
    for (const Journal::Finding &finding : std::as_const(verification.findings).mid(0, 10))
        shown << finding.text;
    if (verification.findings.size() > shown.size())
        shown << QStringLiteral("... e altre %1.").arg(verification.findings.size() - shown.size());
    return QStringLiteral("Il giornale dell'archivio contenuto nella copia non conferma le sue "
                          "tabelle: la copia è stata modificata fuori dal programma.\n%1\n\n%2")
        .arg(verification.summary(), shown.join(QLatin1Char('\n')));
}

Outcome install(const QString &staging, const QStringList &unpacked, const QString &dataDir,
                const QString &applicationDir)
{
    Outcome outcome;
    const QDir app(applicationDir);
    const QDir data(dataDir);
    const QDir stage(staging);
    QDir().mkpath(dataDir);
    QStringList files = unpacked;
    outcome.leftOut = leaveOutUnlisted(stage, &files);

    const QString keep = uniqueKeepFolder(app);
    MoveRecord::Record record;
    record.values = {{"STAGING", app.relativeFilePath(staging)}, {"KEEP", keep}};
    QList<MoveRecord::Move> ins;
    // The documents go aside and come in as one folder: they belong with the tables they are
    // restored with, and the ones of the replaced tables are kept with those.
    const QString documents = QString::fromLatin1(Attachments::kFolderName);
    if (data.exists(documents) || QFileInfo(data.filePath(documents)).isSymLink())
        record.moves << MoveRecord::Move {true, app.relativeFilePath(data.filePath(documents)),
                                          keep + QLatin1Char('/') + documents};
    if (std::any_of(files.cbegin(), files.cend(), isDocument))
        ins << MoveRecord::Move {false, app.relativeFilePath(stage.filePath(documents)),
                                 app.relativeFilePath(data.filePath(documents))};
    // A table added by a later version that the archive does not hold (a backup made before
    // it existed) goes aside with the replaced files: its rows belong to the vouchers being
    // replaced, and would be taken for those of the restored ones. Without its file the table
    // starts again empty, as in a data directory made before it (TableDefs::addedLater). So does
    // the journal: the replaced one tells the history of the replaced tables, and the restored
    // ones start a chain of their own with a seal at the next opening.
    for (const TableDef *def : TableDefs::all()) {
        if (!TableDefs::addedLater(*def) && !TableDefs::createdWhenMissing(*def))
            continue;
        const bool inArchive = std::any_of(files.cbegin(), files.cend(), [&](const QString &name) {
            return def->fileName.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (inArchive)
            continue;
        for (const QString &entry : occupants(data, def->fileName, true))
            record.moves << MoveRecord::Move {true, app.relativeFilePath(data.filePath(entry)),
                                              keep + QLatin1Char('/') + entry};
    }
    for (const QString &name : files) {
        if (isDocument(name))
            continue;
        const bool configuration = isConfiguration(name);
        const QDir &target = configuration ? app : data;
        const QStringList old
            = occupants(target, configuration ? kConfigurationName : name, !configuration);
        // The configuration file keeps the spelling the program already reads it under.
        const QString finalName
            = configuration ? (old.isEmpty() ? kConfigurationName : old.first()) : name;
        if (configuration && !old.isEmpty()
            && !keepInstallationKeys(target.filePath(old.first()), stage.filePath(name))) {
            outcome.error
                = QStringLiteral("Impossibile aggiornare il file %1 ripristinato.").arg(name);
            return outcome;
        }
        for (const QString &entry : old)
            record.moves << MoveRecord::Move {true, app.relativeFilePath(target.filePath(entry)),
                                              keep + QLatin1Char('/') + entry};
        ins << MoveRecord::Move {false, app.relativeFilePath(stage.filePath(name)),
                                 app.relativeFilePath(target.filePath(finalName))};
        outcome.configurationReplaced = outcome.configurationReplaced || configuration;
    }
    // Every old file goes aside before any new one comes in.
    record.moves += ins;

    if (!app.mkpath(keep)) {
        outcome.error = QStringLiteral("Impossibile creare la cartella %1 accanto a DATI.")
                            .arg(QDir::toNativeSeparators(app.filePath(keep)));
        return outcome;
    }
    // The new files are on the disk before the record that tells the next start to use them.
    for (const QString &name : files)
        DurableFile::syncFile(stage.filePath(name));
    DurableFile::syncDirectory(staging);
    QString why;
    if (!MoveRecord::write(intentPath(applicationDir), kIntentHeader, record, &why)) {
        app.rmdir(keep);
        outcome.error = QStringLiteral("Impossibile scrivere il file %1:\n%2")
                            .arg(QDir::toNativeSeparators(intentPath(applicationDir)), why);
        return outcome;
    }

    const MoveRecord::Outcome moved = MoveRecord::run(app, record.moves, "restore-move");
    if (!moved.ok()) {
        const MoveRecord::Move &move = record.moves.at(moved.failed);
        outcome.error = QStringLiteral("Impossibile spostare il file %1 in %2.")
                            .arg(QDir::toNativeSeparators(app.filePath(move.from)),
                                 QDir::toNativeSeparators(app.filePath(move.to)));
        // Left as it was; should a file refuse to go back, the record stays and the next
        // start finishes the job one way or the other.
        if (moved.putBack) {
            MoveRecord::syncFolders(app, record.moves);
            QFile::remove(intentPath(applicationDir));
            app.rmdir(keep);
        }
        outcome.configurationReplaced = false;
        return outcome;
    }
    CrashPoint::reach("restore-done");
    MoveRecord::syncFolders(app, record.moves);
    QFile::remove(intentPath(applicationDir));
    DurableFile::syncDirectory(applicationDir);
    if (QDir(app.filePath(keep)).isEmpty())
        app.rmdir(keep);
    else
        outcome.keptFolder = app.filePath(keep);
    outcome.ok = true;
    return outcome;
}

Recovery finishInterrupted(const QString &applicationDir)
{
    Recovery recovery;
    const QString path = intentPath(applicationDir);
    const QDir app(applicationDir);
    if (!QFileInfo::exists(path)) {
        clearStagingLeftovers(app);
        return recovery;
    }
    recovery.found = true;
    const std::optional<MoveRecord::Record> record = MoveRecord::read(path, kIntentHeader);
    const QString staging = record ? record->value("STAGING") : QString();
    const QString keep = record ? record->value("KEEP") : QString();
    if (staging.isEmpty() || keep.isEmpty()) {
        recovery.error = QStringLiteral("Il file %1 non è leggibile: il ripristino interrotto va "
                                        "verificato a mano.")
                             .arg(QDir::toNativeSeparators(path));
        return recovery;
    }

    // Forward when every move still to do has its file; otherwise back to the old set.
    const bool forward = MoveRecord::canFinish(app, record->moves);
    if (!(forward ? MoveRecord::finish(app, record->moves)
                  : MoveRecord::undo(app, record->moves))) {
        recovery.error = QStringLiteral("Impossibile completare il ripristino interrotto: "
                                        "alcuni file non si possono spostare.");
        return recovery;
    }
    MoveRecord::syncFolders(app, record->moves);
    QFile::remove(path);
    DurableFile::syncDirectory(applicationDir);
    // What was left of the unpacked archive.
    if (!staging.contains(QLatin1String("..")))
        QDir(app.filePath(staging)).removeRecursively();
    clearStagingLeftovers(app);
    recovery.completed = forward;
    if (QDir(app.filePath(keep)).isEmpty())
        app.rmdir(keep);
    else
        recovery.keptFolder = app.filePath(keep);
    return recovery;
}

QString recoveryMessage(const Recovery &recovery)
{
    if (!recovery.error.isEmpty())
        return recovery.error;
    QString text = recovery.completed
        ? QStringLiteral(
            "Un ripristino degli archivi era stato interrotto: è stato completato ora.")
        : QStringLiteral("Un ripristino degli archivi era stato interrotto: è stato annullato e "
                         "gli archivi sono quelli di prima.");
    if (!recovery.keptFolder.isEmpty())
        text += QStringLiteral("\n\nI file sostituiti sono conservati nella cartella\n")
            + QDir::toNativeSeparators(recovery.keptFolder);
    return text;
}

} // namespace RestoreInstall
