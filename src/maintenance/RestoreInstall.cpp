#include "maintenance/RestoreInstall.h"

#include "core/CrashPoint.h"
#include "core/DurableFile.h"
#include "core/IniFile.h"
#include "data/Attachments.h"
#include "data/IncomingTableFile.h"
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
const QByteArray kIntentEnd = "FINE";

// A table file of the largest office holds a few tens of megabytes after decades; a file in an
// archive far beyond that is not one of ours, and must not fill the disk to find out.
constexpr qint64 kMaxTableBytes = 256LL * 1024 * 1024;
// As much as the configuration reader accepts.
constexpr qint64 kMaxConfigurationBytes = 1024 * 1024;
// A backup holds eight files and the documents attached to the vouchers: a few per voucher of
// the years kept.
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

// A file of the attached documents, kept with its place below the data folder.
bool isDocument(const QString &name)
{
    return name.startsWith(kDocumentsPrefix);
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

struct Move
{
    bool aside; // an old file going into the keep folder; otherwise a new one coming in
    QString from; // relative to the application directory
    QString to;
};

struct Intent
{
    QString staging;
    QString keep;
    QList<Move> moves;
};

QByteArray serialize(const Intent &intent)
{
    QByteArray text = kIntentHeader + '\n';
    text += "STAGING\t" + intent.staging.toUtf8() + '\n';
    text += "KEEP\t" + intent.keep.toUtf8() + '\n';
    for (const Move &move : intent.moves)
        text += (move.aside ? "ASIDE\t" : "IN\t") + move.from.toUtf8() + '\t' + move.to.toUtf8()
            + '\n';
    return text + kIntentEnd + '\n';
}

// False for a record that is not whole: it is written in one piece, so only a hand edit makes one.
bool parse(const QByteArray &text, Intent *intent)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 4 || lines.first() != kIntentHeader || !lines.contains(kIntentEnd))
        return false;
    for (const QByteArray &line : lines) {
        const QStringList parts = QString::fromUtf8(line).split(QLatin1Char('\t'));
        if (parts.first() == QLatin1String("STAGING") && parts.size() == 2)
            intent->staging = parts.at(1);
        else if (parts.first() == QLatin1String("KEEP") && parts.size() == 2)
            intent->keep = parts.at(1);
        else if ((parts.first() == QLatin1String("ASIDE") || parts.first() == QLatin1String("IN"))
                 && parts.size() == 3)
            intent->moves << Move {parts.first() == QLatin1String("ASIDE"), parts.at(1),
                                   parts.at(2)};
    }
    return !intent->staging.isEmpty() && !intent->keep.isEmpty();
}

bool rename(const QDir &app, const Move &move)
{
    // A file or, for the documents, a whole folder.
    return QDir().rename(app.filePath(move.from), app.filePath(move.to));
}

bool present(const QDir &app, const QString &path)
{
    const QFileInfo info(app.filePath(path));
    return info.exists() || info.isSymLink();
}

// An old file is aside once it is in the keep folder, which is new and holds only what the swap
// put there. A new file is in once its name is taken and no old file of that name waits to go
// aside: every old file goes before any new one comes.
bool done(const QDir &app, const QList<Move> &moves, const Move &move)
{
    if (move.aside)
        return present(app, move.to);
    if (!present(app, move.to))
        return false;
    return std::none_of(moves.cbegin(), moves.cend(), [&](const Move &other) {
        return other.aside && other.from == move.to && !present(app, other.to);
    });
}

void syncFolders(const QDir &app, const Intent &intent, const QString &dataDir)
{
    DurableFile::syncDirectory(app.filePath(intent.keep));
    DurableFile::syncDirectory(dataDir);
    DurableFile::syncDirectory(app.path());
}

// Puts back what was moved, newest first; false if some file would not go back.
bool undo(const QDir &app, const QList<Move> &moves)
{
    bool ok = true;
    for (qsizetype i = moves.size() - 1; i >= 0; --i) {
        const Move &move = moves.at(i);
        if (!done(app, moves, move))
            continue;
        // The folder it came from may be gone (the unpacked files cleaned away by hand).
        QDir().mkpath(QFileInfo(app.filePath(move.from)).absolutePath());
        ok = QDir().rename(app.filePath(move.to), app.filePath(move.from)) && ok;
    }
    return ok;
}

QString uniqueKeepFolder(const QDir &app)
{
    const QString stem = QStringLiteral("DATI-precedenti-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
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
        return isConfiguration(name) ? kMaxConfigurationBytes : kMaxTableBytes;
    };
    limits.keepsPath = [](const QString &path) { return isDocument(path); };
    limits.maxEntries = kMaxEntries;
    limits.totalLimit = 7 * kMaxTableBytes + kMaxConfigurationBytes + kMaxDocumentsBytes;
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

Outcome install(const QString &staging, const QStringList &files, const QString &dataDir,
                const QString &applicationDir)
{
    Outcome outcome;
    const QDir app(applicationDir);
    const QDir data(dataDir);
    const QDir stage(staging);
    QDir().mkpath(dataDir);

    Intent intent;
    intent.staging = app.relativeFilePath(staging);
    intent.keep = uniqueKeepFolder(app);
    QList<Move> ins;
    // The documents go aside and come in as one folder: they belong with the tables they are
    // restored with, and the ones of the replaced tables are kept with those.
    const QString documents = QString::fromLatin1(Attachments::kFolderName);
    if (data.exists(documents))
        intent.moves << Move {true, app.relativeFilePath(data.filePath(documents)),
                              intent.keep + QLatin1Char('/') + documents};
    if (std::any_of(files.cbegin(), files.cend(), isDocument))
        ins << Move {false, app.relativeFilePath(stage.filePath(documents)),
                     app.relativeFilePath(data.filePath(documents))};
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
            intent.moves << Move {true, app.relativeFilePath(target.filePath(entry)),
                                  intent.keep + QLatin1Char('/') + entry};
        ins << Move {false, app.relativeFilePath(stage.filePath(name)),
                     app.relativeFilePath(target.filePath(finalName))};
        outcome.configurationReplaced = outcome.configurationReplaced || configuration;
    }
    // Every old file goes aside before any new one comes in: a target name is then free until
    // its own move, which is how the next start tells a move done from one to do.
    intent.moves += ins;

    if (!app.mkpath(intent.keep)) {
        outcome.error = QStringLiteral("Impossibile creare la cartella %1 accanto a DATI.")
                            .arg(QDir::toNativeSeparators(app.filePath(intent.keep)));
        return outcome;
    }
    // The new files are on the disk before the record that tells the next start to use them.
    for (const QString &name : files)
        DurableFile::syncFile(stage.filePath(name));
    DurableFile::syncDirectory(staging);
    QString why;
    if (!DurableFile::writeAtomically(intentPath(applicationDir), serialize(intent), &why)) {
        app.rmdir(intent.keep);
        outcome.error = QStringLiteral("Impossibile scrivere il file %1:\n%2")
                            .arg(QDir::toNativeSeparators(intentPath(applicationDir)), why);
        return outcome;
    }

    QList<Move> made;
    for (const Move &move : std::as_const(intent.moves)) {
        CrashPoint::reach("restore-move");
        if (!rename(app, move)) {
            outcome.error = QStringLiteral("Impossibile spostare il file %1 in %2.")
                                .arg(QDir::toNativeSeparators(app.filePath(move.from)),
                                     QDir::toNativeSeparators(app.filePath(move.to)));
            // Left as it was; should a file refuse to go back, the record stays and the next
            // start finishes the job one way or the other.
            if (undo(app, made)) {
                syncFolders(app, intent, dataDir);
                QFile::remove(intentPath(applicationDir));
                app.rmdir(intent.keep);
            }
            outcome.configurationReplaced = false;
            return outcome;
        }
        made << move;
    }
    CrashPoint::reach("restore-done");
    syncFolders(app, intent, dataDir);
    QFile::remove(intentPath(applicationDir));
    DurableFile::syncDirectory(applicationDir);
    if (QDir(app.filePath(intent.keep)).isEmpty())
        app.rmdir(intent.keep);
    else
        outcome.keptFolder = app.filePath(intent.keep);
    outcome.ok = true;
    return outcome;
}

Recovery finishInterrupted(const QString &applicationDir)
{
    Recovery recovery;
    QFile record(intentPath(applicationDir));
    if (!record.exists())
        return recovery;
    recovery.found = true;
    const QDir app(applicationDir);
    Intent intent;
    if (!record.open(QIODevice::ReadOnly) || !parse(record.read(1024 * 1024), &intent)) {
        recovery.error = QStringLiteral("Il file %1 non è leggibile: il ripristino interrotto va "
                                        "verificato a mano.")
                             .arg(QDir::toNativeSeparators(record.fileName()));
        return recovery;
    }
    record.close();
    const QString dataDir = app.filePath(QStringLiteral("DATI"));

    // Forward when every move still to do has its file; otherwise back to the old set.
    const bool forward
        = std::all_of(intent.moves.cbegin(), intent.moves.cend(), [&](const Move &move) {
              return done(app, intent.moves, move) || present(app, move.from);
          });
    bool ok = true;
    if (forward) {
        for (const Move &move : std::as_const(intent.moves))
            if (!done(app, intent.moves, move) && !rename(app, move))
                ok = false;
    } else {
        ok = undo(app, intent.moves);
    }
    if (!ok) {
        recovery.error = QStringLiteral("Impossibile completare il ripristino interrotto: "
                                        "alcuni file non si possono spostare.");
        return recovery;
    }
    syncFolders(app, intent, dataDir);
    QFile::remove(record.fileName());
    DurableFile::syncDirectory(applicationDir);
    // What was left of the unpacked archive.
    if (!intent.staging.isEmpty() && !intent.staging.contains(QLatin1String("..")))
        QDir(app.filePath(intent.staging)).removeRecursively();
    recovery.completed = forward;
    if (QDir(app.filePath(intent.keep)).isEmpty())
        app.rmdir(intent.keep);
    else
        recovery.keptFolder = app.filePath(intent.keep);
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
