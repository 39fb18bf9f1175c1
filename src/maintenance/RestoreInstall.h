#pragma once

#include <QString>
#include <QStringList>

// The second half of a restore. The archive is first unpacked into a staging folder beside the
// data directory; only when every table there reads as a whole table are the files moved into
// place, and the files they replace are kept aside until the last move has succeeded. A restore
// that fails at any point leaves the data directory and the configuration file as they were.
namespace RestoreInstall {

// A name the table masks do not match, in the application directory beside "DATI".
QString stagingTemplate(const QString &applicationDir);

// The unpacked files hold at least one of the program's tables, and each of its tables opens,
// passes the engine's integrity check and holds its table. `error` says what is wrong.
bool verify(const QString &staging, const QStringList &files, QString *error);

// Moves the unpacked files into the data directory; the entity configuration file (found by
// name without regard to case) replaces the one in the application directory, keeping the
// current password and its dates. All or nothing.
struct Outcome
{
    bool ok = false;
    bool configurationReplaced = false;
    QString error;
};
Outcome install(const QString &staging, const QStringList &files, const QString &dataDir,
                const QString &applicationDir);

} // namespace RestoreInstall
