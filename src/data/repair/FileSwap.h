#pragma once

#include <QString>
#include <QStringList>

// The files around a table file while it is checked and repaired: the journals an interrupted
// transaction leaves beside it (replayed on a copy, never on the file, before anything reads
// it), the name the damaged file is kept under, and the swap that puts the rebuilt file in its
// place. The swap must leave a usable table file after a kill at any instant, so its steps are
// ordered for that and each step is a named crash point.

namespace Repair {

// The names SQLite gives the files beside a database, appended to the database's own.
const QStringList &companionSuffixes();

// An interrupted transaction leaves its journal beside the file; the next opening rolls it back.
bool needsReplay(const QString &path);

// Lets SQLite replay the journal on a copy in `dir`, as the next opening would on the file: the
// copy's path, or empty when that cannot be done.
QString replayedCopy(const QString &path, const QString &dir);

// Where the damaged file at `path` is kept: a name beside it, dated, that neither it nor its
// journal is using yet, and that no table mask ("*.DAT", "*.IDX", "*.BLB") matches.
QString asidePathFor(const QString &path);

// Puts the rebuilt file in place of the damaged one, which goes aside with its journal: a
// journal left under the old name would be rolled back into the new file. The damaged file is
// kept aside as a second name (a copy where links are not possible) and the rebuilt file then
// replaces it in one rename, so at no instant is the table's file missing or empty: a kill
// anywhere leaves either the damaged file, to be repaired again, or the rebuilt one. On failure
// everything is put back and *error says why.
bool swapIn(const QString &path, const QString &rebuilt, const QString &aside, QString *error);

} // namespace Repair
