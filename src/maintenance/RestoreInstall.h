#pragma once

#include "maintenance/BackupArchive.h"

#include <QString>
#include <QStringList>

// The second half of a restore. The archive is first unpacked into a staging folder beside the
// data directory, taking only the program's tables, the entity configuration and the attached
// documents; only when every table there is whole and has its fields are the files moved into
// place. The swap
// is written down first in a record beside DATI: a restore cut short at any instant (a crash,
// a power cut) is finished or undone at the next start, so the tables are always all of one
// date. The files replaced are kept in a folder of their own and the user is told where.
namespace RestoreInstall {

// A name the table masks do not match, in the application directory beside "DATI".
QString stagingTemplate(const QString &applicationDir);

// The entries a restore takes from an archive and the bounds it unpacks them within, on the disk
// of the application directory.
BackupArchive::Limits unpackLimits(const QString &applicationDir);

// The unpacked files hold at least one of the program's tables, and each of its tables opens,
// passes the engine's integrity check and holds its table with its fields. `error` says what is
// wrong.
bool verify(const QString &staging, const QStringList &files, QString *error);

// The journal of the unpacked tables replayed and compared with them, read only: empty when it
// verifies, otherwise what the user is told before the restore goes on (the first differences
// found). `hasJournal` is false for a backup made before the journal, whose tables are sealed
// as they are at the next opening.
QString journalProblem(const QString &staging, const QStringList &files, bool *hasJournal);

// Moves the unpacked files into the data directory; the entity configuration file (found by
// name without regard to case) replaces the one in the application directory, keeping this
// installation's own keys (the password and its dates, the last login, the first-run marker,
// the version-history flags, the reminder date). A table added by a later version that the
// archive lacks (a backup made before it) is set aside with the replaced files, so that it
// starts again empty. All or nothing. A document that no list of its folder names is left out,
// and said so.
struct Outcome
{
    bool ok = false;
    bool configurationReplaced = false;
    QString error;
    QString keptFolder; // where the replaced files are, after a restore that replaced any
    QStringList leftOut; // the documents left out, by their names in the archive
};
Outcome install(const QString &staging, const QStringList &files, const QString &dataDir,
                const QString &applicationDir);

// The record of a swap in progress, in the application directory.
QString intentPath(const QString &applicationDir);

// Finishes a swap that an earlier run left halfway, or undoes it when its new files are no
// longer there, and clears the staging folders of restores cut short before their swap. Run at
// start, before the configuration and the tables are read.
struct Recovery
{
    bool found = false; // there was a swap to finish
    bool completed = false; // finished (the backup's files are in place); otherwise undone
    QString keptFolder;
    QString error; // some file could not be moved: the record stays for the next start
};
Recovery finishInterrupted(const QString &applicationDir);
// What the user is told about it.
QString recoveryMessage(const Recovery &recovery);

} // namespace RestoreInstall
