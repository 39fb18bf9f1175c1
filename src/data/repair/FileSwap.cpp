/*
 * Prepares a damaged SQLite table file for repair and puts the rebuilt file in its place.
 * needsReplay reports whether a rollback journal or WAL with content sits beside the file, and
 * replayedCopy lets SQLite apply it to a copy so the original is never opened. asidePathFor picks
 * a free dated name for the damaged file. swapIn then gives the damaged file that second name,
 * moves its companions after it and renames the rebuilt file over the original, putting everything
 * back when a step fails.
 */
#include "data/repair/FileSwap.h"

#include "core/Clock.h"
#include "core/CrashPoint.h"
#include "core/DurableFile.h"
#include "data/repair/Reporting.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace Repair {

// Built once on first call and shared by every caller.
const QStringList &companionSuffixes()
{
    static const QStringList suffixes {QStringLiteral("-journal"), QStringLiteral("-wal"),
                                       QStringLiteral("-shm")};
    return suffixes;
}

bool needsReplay(const QString &path)
{
    // QFileInfo reports size 0 for a missing file, so a companion counts only when it exists and
    // holds bytes.
    return QFileInfo(path + QStringLiteral("-journal")).size() > 0
        || QFileInfo(path + QStringLiteral("-wal")).size() > 0;
}

QString replayedCopy(const QString &path, const QString &dir)
{
    // QFile::copy does not overwrite, so a replay.db already in dir gives an empty result here.
    const QString copy = QDir(dir).filePath(QStringLiteral("replay.db"));
    if (!QFile::copy(path, copy))
        return QString();
    // Only the journal and the WAL are copied beside the copy, under its own name plus the same
    // suffix, where SQLite looks for them.
    for (const QString &suffix : companionSuffixes())
        if (QFileInfo::exists(path + suffix) && suffix != QLatin1String("-shm"))
            QFile::copy(path + suffix, copy + suffix);
    sqlite3 *db = nullptr;
    const QByteArray name = QFile::encodeName(copy);
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        // Reading the schema makes SQLite really open the copy and deal with its journal or WAL.
        // The checkpoint then writes the WAL into the copy and empties it, and DELETE mode leaves
        // the copy as a single file.
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    }
    // sqlite3_close accepts a null handle, so the failed-open case needs no branch.
    sqlite3_close(db);
    return copy;
}

QString asidePathFor(const QString &path)
{
    // Not "*.DAT", "*.IDX" nor "*.BLB" in any case: backups and the table list pass it by.
    const QString stem = path + QStringLiteral(".danneggiato-")
        + Clock::instance().now().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString candidate = stem;
    // When the stem or its journal name is taken, "-2", "-3" and so on are appended until neither
    // exists.
    for (int n = 2;
         QFileInfo::exists(candidate) || QFileInfo::exists(candidate + QStringLiteral("-journal"));
         ++n)
        candidate = stem + QLatin1Char('-') + QString::number(n);
    return candidate;
}

bool swapIn(const QString &path, const QString &rebuilt, const QString &aside, QString *error)
{
    const QByteArray pathBytes = QFile::encodeName(path);
    const QByteArray asideBytes = QFile::encodeName(aside);
#if defined(Q_OS_UNIX)
    // A hard link gives the damaged file its aside name without copying its bytes and without
    // taking it away from path.
    const bool linked = ::link(pathBytes.constData(), asideBytes.constData()) == 0;
#else
    const bool linked = false;
#endif
    // Failing here changes nothing on disk.
    if (!linked && !QFile::copy(path, aside)) {
        *error = QStringLiteral("Impossibile mettere da parte il file danneggiato %1")
                     .arg(native(path));
        return false;
    }
    CrashPoint::reach("repair-aside");
    QStringList moved;
    // The damaged file never left path, so undo only moves back the companions recorded in moved
    // and drops the aside name.
    auto undo = [&] {
        for (const QString &suffix : std::as_const(moved))
            QFile::rename(aside + suffix, path + suffix);
        QFile::remove(aside);
    };
    for (const QString &suffix : companionSuffixes()) {
        if (!QFileInfo::exists(path + suffix))
            continue;
        QFile companion(path + suffix);
        if (!companion.rename(aside + suffix)) {
            *error = QStringLiteral("Impossibile mettere da parte il file %1: %2")
                         .arg(native(path + suffix), companion.errorString());
            undo();
            return false;
        }
        moved << suffix;
        CrashPoint::reach("repair-companion");
    }
    // On POSIX a rename over an existing name replaces it in one step, so path names either the
    // damaged or the rebuilt file at every instant.
    if (std::rename(QFile::encodeName(rebuilt).constData(), pathBytes.constData()) != 0) {
        *error = QStringLiteral("Impossibile sostituire il file %1: %2")
                     .arg(native(path), QString::fromLocal8Bit(std::strerror(errno)));
        undo();
        return false;
    }
    // Syncing the directory makes the rename and the moves durable, not just the file contents.
    DurableFile::syncDirectory(QFileInfo(path).absolutePath());
    return true;
}

} // namespace Repair
