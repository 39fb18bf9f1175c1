/*
 * Keeps a list of renames that can be finished or undone after a crash. write stores a header
 * line, then one "key TAB value" line per fact, one "ASIDE" or "IN" line per move and a closing
 * FINE line, all written atomically; read refuses a record without the exact header or the FINE
 * line. isDone judges each move only by which files exist now, and canFinish, finish and undo all
 * rest on it. run makes the moves in order and puts back those made when one fails. syncFolders
 * flushes every folder the moves touched.
 */
#include "core/MoveRecord.h"

#include "core/CrashPoint.h"
#include "core/DurableFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace MoveRecord {

namespace {
// read accepts a record only when this line is in it, so a record cut short is refused.
const QByteArray kEnd = "FINE";
// A record is a few lines per file moved; anything much larger was not written by us.
constexpr qint64 kMaxRecordBytes = 1024 * 1024;

// Tabs separate fields and line breaks separate lines; a value holding one would read back split
// into the wrong fields.
bool plain(const QString &text)
{
    return !text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r'));
}

bool present(const QDir &base, const QString &path)
{
    const QFileInfo info(base.filePath(path));
    // isSymLink makes a dangling link count as present, since exists() follows the link.
    return info.exists() || info.isSymLink();
}

bool rename(const QDir &base, const QString &from, const QString &to)
{
    // A file or a whole folder; a link is moved as the link it is.
    return QDir().rename(base.filePath(from), base.filePath(to));
}
} // namespace

QString Record::value(const QByteArray &key) const
{
    for (const auto &[name, text] : values)
        if (name == key)
            return text;
    return QString();
}

bool write(const QString &path, const QByteArray &header, const Record &record, QString *error)
{
    QByteArray text = header + '\n';
    bool ok = true;
    for (const auto &[key, value] : record.values) {
        ok = ok && plain(value);
        text += key + '\t' + value.toUtf8() + '\n';
    }
    for (const Move &move : record.moves) {
        ok = ok && plain(move.from) && plain(move.to);
        text += (move.aside ? "ASIDE\t" : "IN\t") + move.from.toUtf8() + '\t' + move.to.toUtf8()
            + '\n';
    }
    if (!ok) {
        if (error)
            *error = QStringLiteral("Un nome di file contiene caratteri di controllo.");
        return false;
    }
    return DurableFile::writeAtomically(path, text + kEnd + '\n', error);
}

std::optional<Record> read(const QString &path, const QByteArray &header)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Written in one piece, so only a hand edit makes a record that is not whole.
    const QList<QByteArray> lines = file.read(kMaxRecordBytes).split('\n');
    if (lines.size() < 2 || lines.first() != header || !lines.contains(kEnd))
        return std::nullopt;
    Record record;
    for (const QByteArray &line : lines.mid(1)) {
        if (line == kEnd)
            break;
        // A line with any other number of fields, such as an empty one, is skipped; lines after
        // FINE are never read.
        const QStringList parts = QString::fromUtf8(line).split(QLatin1Char('\t'));
        const QString &kind = parts.first();
        if ((kind == QLatin1String("ASIDE") || kind == QLatin1String("IN")) && parts.size() == 3)
            record.moves << Move {kind == QLatin1String("ASIDE"), parts.at(1), parts.at(2)};
        else if (parts.size() == 2)
            record.values << qMakePair(kind.toUtf8(), parts.at(1));
    }
    return record;
}

bool isDone(const QDir &base, const QList<Move> &moves, const Move &move)
{
    if (move.aside)
        return present(base, move.to);
    if (!present(base, move.to))
        return false;
    // A present target may still be the old file waiting to be moved aside. With aside "t.dat" to
    // "old/t.dat" and in "new/t.dat" to "t.dat", a present "t.dat" while "old/t.dat" is absent
    // means the move in is not yet made.
    return std::none_of(moves.cbegin(), moves.cend(), [&](const Move &other) {
        return other.aside && other.from == move.to && !present(base, other.to);
    });
}

bool canFinish(const QDir &base, const QList<Move> &moves)
{
    return std::all_of(moves.cbegin(), moves.cend(), [&](const Move &move) {
        // Each move must be done already or still have its source to move from.
        return isDone(base, moves, move) || present(base, move.from);
    });
}

bool finish(const QDir &base, const QList<Move> &moves)
{
    bool ok = true;
    for (const Move &move : moves) {
        if (isDone(base, moves, move))
            continue;
        // The folder it goes to may be gone (emptied and removed by hand meanwhile).
        QDir().mkpath(QFileInfo(base.filePath(move.to)).absolutePath());
        // A failed rename does not stop the loop; the moves after it are still tried.
        if (!rename(base, move.from, move.to))
            ok = false;
    }
    return ok;
}

bool undo(const QDir &base, const QList<Move> &moves)
{
    bool ok = true;
    // Newest first, so a file moved in leaves its name before the old file moved aside is put back
    // into it.
    for (qsizetype i = moves.size() - 1; i >= 0; --i) {
        const Move &move = moves.at(i);
        if (!isDone(base, moves, move))
            continue;
        // The folder it came from may be gone (a temporary folder cleaned away by hand).
        QDir().mkpath(QFileInfo(base.filePath(move.from)).absolutePath());
        // The rename comes before "&& ok", so it is tried even after an earlier failure.
        ok = rename(base, move.to, move.from) && ok;
    }
    return ok;
}

Outcome run(const QDir &base, const QList<Move> &moves, const char *crashPoint)
{
    Outcome outcome;
    QList<Move> made;
    for (qsizetype i = 0; i < moves.size(); ++i) {
        // Reached before every rename, so a run can be stopped between any two moves.
        CrashPoint::reach(crashPoint);
        if (!rename(base, moves.at(i).from, moves.at(i).to)) {
            outcome.failed = i;
            // Only the moves already made are put back; the failed one never happened.
            outcome.putBack = undo(base, made);
            return outcome;
        }
        made << moves.at(i);
    }
    return outcome;
}

void syncFolders(const QDir &base, const QList<Move> &moves)
{
    QSet<QString> folders;
    for (const Move &move : moves)
        for (const QString &path : {move.from, move.to})
            folders.insert(QFileInfo(base.filePath(path)).absolutePath());
    for (const QString &folder : std::as_const(folders))
        DurableFile::syncDirectory(folder);
    // The base folder is flushed too, even when no move touches it directly.
    DurableFile::syncDirectory(base.path());
}

} // namespace MoveRecord
