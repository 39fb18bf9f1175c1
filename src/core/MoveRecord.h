#pragma once

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// Renames of files and folders that must all happen or none, whatever instant a run is killed at:
// a restore putting a backup's tables in place, the documents that follow a voucher annulled or
// stored. The record of the renames reaches the disk before the first of them; a run cut short
// leaves it behind, and the next start reads it and either makes the renames still to do or puts
// back those already made. Paths are relative to one base folder.
namespace MoveRecord {

struct Move
{
    // An old file going out of the way; otherwise a new one coming in. Every move aside comes
    // before any move in: a name is then free until its own move, which is how the next start
    // tells a move made from one still to do.
    bool aside = false;
    QString from;
    QString to;
};

struct Record
{
    // The caller's own facts, in the order written ("STAGING", "KEEP", ...).
    QList<QPair<QByteArray, QString>> values;
    QList<Move> moves;

    QString value(const QByteArray &key) const;
};

// Writes the record in one piece and flushes it to the disk. False, with the reason, when it
// cannot be written or a path holds a tab or a line break (the record's own separators).
bool write(const QString &path, const QByteArray &header, const Record &record, QString *error);
// The record at `path`; nothing when it cannot be read, is of another kind or is not whole.
std::optional<Record> read(const QString &path, const QByteArray &header);

// Whether the move has been made.
bool isDone(const QDir &base, const QList<Move> &moves, const Move &move);
// Every move still to do finds its file: the renames can be finished.
bool canFinish(const QDir &base, const QList<Move> &moves);
// Makes the moves still to do, in order; false when one of them fails.
bool finish(const QDir &base, const QList<Move> &moves);
// Puts back the moves made, newest first; false when one would not go back.
bool undo(const QDir &base, const QList<Move> &moves);

// Makes every move in order, reaching the crash point `crashPoint` before each. When one fails,
// those made are put back; `failed` is its index and `putBack` whether all of them went back
// (when not, the record must stay for the next start).
struct Outcome
{
    qsizetype failed = -1;
    bool putBack = true;
    bool ok() const { return failed < 0; }
};
Outcome run(const QDir &base, const QList<Move> &moves, const char *crashPoint);

// Flushes the folders the moves wrote into, so that the renames are on the disk before the
// record that describes them goes.
void syncFolders(const QDir &base, const QList<Move> &moves);

} // namespace MoveRecord
