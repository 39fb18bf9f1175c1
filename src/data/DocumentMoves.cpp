/*
 * Keeps a voucher's attachment folders in step with the voucher table. Before the table change,
 * join() or annulment() writes a record file into the waiting place that lists each folder move
 * and says whether it belongs after the voucher is stored or after it is gone. After the commit,
 * complete() makes the moves, syncs the folders and deletes the record. A Move destroyed with its
 * record still set deletes the record without moving anything. A record left behind by a failed
 * move or an interruption is handled by finishInterrupted() at the next start: it asks the caller
 * whether each voucher is in the table, finishes or undoes the moves, then clears everything else
 * in the waiting place.
 */
#include "data/DocumentMoves.h"

#include "core/CrashPoint.h"
#include "core/DurableFile.h"
#include "core/Error.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <utility>

namespace DocumentMoves {

namespace {

// Passed to both MoveRecord::write and MoveRecord::read, so a record is read with the same header
// it was written with.
const QByteArray kHeader = "ORDAVO ALLEGATI 1";
// When the move is to be made: once the voucher is in the table, or once it is gone from it.
const QString kWhenStored = QStringLiteral("registrazione");
const QString kWhenGone = QStringLiteral("annullamento");
// finishInterrupted treats only files with this suffix as records; any other entry in the waiting
// place is a pending voucher's folder or a leftover.
const QString kRecordSuffix = QStringLiteral(".txt");

QString pendingRoot(const QString &dataDir)
{
    return QDir(Attachments::rootOf(dataDir))
        .filePath(QString::fromLatin1(Attachments::kPendingFolderName));
}

QString newKey()
{
    // The same kind of key names both record files and pending folders; pendingPlace draws again
    // while the folder is taken.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool present(const QString &path)
{
    const QFileInfo info(path);
    // A dangling link counts as present: exists() follows the link and reports false, but the name
    // is still taken.
    return info.exists() || info.isSymLink();
}

// A free name for a folder going aside: "buono-7", then "buono-7 (2)", ...
QString freeFolder(const QString &wanted)
{
    QString candidate = wanted;
    // The suffix is always added to `wanted`, never to the last candidate, so the third try is
    // "buono-7 (3)" and not "buono-7 (2) (3)".
    for (int n = 2; present(candidate); ++n)
        candidate = QStringLiteral("%1 (%2)").arg(wanted).arg(n);
    return candidate;
}

void refuseLinks(const QString &dataDir, const QStringList &paths)
{
    // Throws on the first path that has a link on its way, before any folder is created or any
    // record is written.
    for (const QString &path : paths)
        if (const QString link = Attachments::linkOnTheWay(Attachments::rootOf(dataDir), path);
            !link.isEmpty())
            throw Error(Attachments::linkRefusal(link));
}

// A record names folders below DATI/Allegati only: one edited to move anything else is not ours.
bool movesDocumentsOnly(const MoveRecord::Record &record)
{
    const QString prefix = QString::fromLatin1(Attachments::kFolderName) + QLatin1Char('/');
    // A path must start with the attachments folder and a slash, and must have no ".." segment, no
    // backslash and no colon; a record failing this is kept for checking by hand.
    const auto plain = [&](const QString &path) {
        return path.startsWith(prefix)
            && !path.split(QLatin1Char('/')).contains(QStringLiteral(".."))
            && !path.contains(QLatin1Char('\\')) && !path.contains(QLatin1Char(':'));
    };
    return std::all_of(
        record.moves.cbegin(), record.moves.cend(),
        [&](const MoveRecord::Move &move) { return plain(move.from) && plain(move.to); });
}

// Removes a leftover of the waiting place without following a link.
void clearAway(const QString &dataDir, const QString &name)
{
    Attachments::Voucher place;
    place.dataDir = dataDir;
    place.pendingKey = name;
    const QFileInfo info(Attachments::folderOf(place));
    // A link or a plain file is removed as a file, so discard() only ever works on a real folder.
    if (info.isSymLink() || !info.isDir())
        QFile::remove(info.filePath());
    else
        Attachments::discard(place);
}

} // namespace

// Picks a free place for the documents of a voucher not yet stored; the folder itself is not
// created here.
Attachments::Voucher pendingPlace(const QString &dataDir, qint64 year)
{
    Attachments::Voucher place;
    place.dataDir = dataDir;
    place.year = year;
    do
        place.pendingKey = newKey();
    while (present(Attachments::folderOf(place)));
    return place;
}

// Emptying the source's record path means only the new object's destructor can remove the record.
Move::Move(Move &&other) noexcept
    : m_dataDir(std::move(other.m_dataDir)),
      m_recordPath(std::exchange(other.m_recordPath, QString())),
      m_moves(std::move(other.m_moves))
{
}

Move::~Move()
{
    // A path still set here means complete() was never reached, so the record goes and the
    // directory is synced to make that removal durable.
    if (!m_recordPath.isEmpty()) {
        QFile::remove(m_recordPath);
        DurableFile::syncDirectory(QFileInfo(m_recordPath).absolutePath());
    }
}

void Move::write(qint64 voucherId, const QByteArray &when)
{
    const QString root = pendingRoot(m_dataDir);
    refuseLinks(m_dataDir, {root});
    QString why;
    MoveRecord::Record record;
    record.values = {{"BUONO", QString::number(voucherId)}, {"DOPO", QString::fromLatin1(when)}};
    record.moves = m_moves;
    const QString path = QDir(root).filePath(newKey() + kRecordSuffix);
    if (!QDir().mkpath(root) || !MoveRecord::write(path, kHeader, record, &why))
        throw Error(QStringLiteral("Impossibile registrare lo spostamento dei documenti allegati "
                                   "nella cartella %1:\n%2")
                        .arg(QDir::toNativeSeparators(root), why));
    // Set only after the write succeeds, so the destructor never removes a record that was never
    // written.
    m_recordPath = path;
    CrashPoint::reach("documents-record");
}

Move Move::join(const Attachments::Voucher &pending, const Attachments::Voucher &stored)
{
    Move move;
    move.m_dataDir = stored.dataDir;
    const QString from = Attachments::folderOf(pending);
    const QString to = Attachments::folderOf(stored);
    // The returned Move has no record: complete() returns true and the destructor does nothing.
    if (!present(from))
        return move; // nothing was attached
    refuseLinks(stored.dataDir, {from, to});
    const QDir data(stored.dataDir);
    // A folder already under the new voucher's name belongs to no stored voucher (an older
    // version left the documents of a voucher never stored there): it goes aside, never mixed
    // with these.
    if (present(to)) {
        // The parent folder of `to` gains "Orfani/" plus the folder's name; freeFolder adds " (2)"
        // and so on when that name is taken.
        const QString orphans = QDir(QFileInfo(to).absolutePath())
                                    .filePath(QStringLiteral("Orfani/") + QFileInfo(to).fileName());
        refuseLinks(stored.dataDir, {QFileInfo(orphans).absolutePath()});
        QDir().mkpath(QFileInfo(orphans).absolutePath());
        // Listed first, so the destination is empty before the pending folder moves into it.
        move.m_moves << MoveRecord::Move {true, data.relativeFilePath(to),
                                          data.relativeFilePath(freeFolder(orphans))};
    }
    QDir().mkpath(QFileInfo(to).absolutePath());
    move.m_moves << MoveRecord::Move {false, data.relativeFilePath(from),
                                      data.relativeFilePath(to)};
    move.write(stored.id, kWhenStored.toLatin1());
    return move;
}

Move Move::annulment(const Attachments::Voucher &voucher)
{
    Move move;
    move.m_dataDir = voucher.dataDir;
    const QString from = Attachments::folderOf(voucher);
    if (!present(from))
        return move;
    // A name already used in the annulled folder is never overwritten; freeFolder picks the next
    // free one.
    const QString to = freeFolder(Attachments::annulledFolderOf(voucher));
    refuseLinks(voucher.dataDir, {from, QFileInfo(to).absolutePath()});
    QDir().mkpath(QFileInfo(to).absolutePath());
    const QDir data(voucher.dataDir);
    move.m_moves << MoveRecord::Move {false, data.relativeFilePath(from),
                                      data.relativeFilePath(to)};
    move.write(voucher.id, kWhenGone.toLatin1());
    return move;
}

bool Move::complete(QString *error)
{
    // Either nothing was attached, or the move was already completed or has failed.
    if (m_recordPath.isEmpty())
        return true;
    const QDir data(m_dataDir);
    const MoveRecord::Outcome outcome = MoveRecord::run(data, m_moves, "documents-move");
    if (!outcome.ok()) {
        const MoveRecord::Move &failed = m_moves.at(outcome.failed);
        if (error)
            *error = QStringLiteral("Impossibile spostare la cartella %1 in %2: il programma "
                                    "riproverà al prossimo avvio.")
                         .arg(QDir::toNativeSeparators(data.filePath(failed.from)),
                              QDir::toNativeSeparators(data.filePath(failed.to)));
        // The change is committed: the record stays, for the next start to finish the move.
        m_recordPath.clear();
        return false;
    }
    CrashPoint::reach("documents-done");
    // The folders are synced before the record is removed. A crash between the two leaves the
    // record, and finishInterrupted then finds these moves already done.
    MoveRecord::syncFolders(data, m_moves);
    QFile::remove(m_recordPath);
    DurableFile::syncDirectory(QFileInfo(m_recordPath).absolutePath());
    m_recordPath.clear();
    return true;
}

// Returns the problems found, separated by blank lines, or an empty string. `voucherStored`
// returns nothing when it cannot tell, and the record then waits untouched.
QString finishInterrupted(const QString &dataDir,
                          const std::function<std::optional<bool>(qint64 voucherId)> &voucherStored)
{
    const QString root = pendingRoot(dataDir);
    if (!present(root))
        return QString();
    if (const QString link = Attachments::linkOnTheWay(Attachments::rootOf(dataDir), root);
        !link.isEmpty())
        return Attachments::linkRefusal(link);
    const QDir data(dataDir);
    QStringList problems;
    QSet<QString> kept; // the records still waiting, and the folders they move
    const QDir waiting(root);
    // Only regular files, taken in name order; a link named like a record is not read as one.
    const QStringList records = waiting.entryList({QStringLiteral("*") + kRecordSuffix},
                                                  QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QString &name : records) {
        const QString path = waiting.filePath(name);
        const std::optional<MoveRecord::Record> record = MoveRecord::read(path, kHeader);
        const QString when = record ? record->value("DOPO") : QString();
        bool number = false;
        const qint64 voucherId = record ? record->value("BUONO").toLongLong(&number) : 0;
        if (!number || (when != kWhenStored && when != kWhenGone) || !movesDocumentsOnly(*record)) {
            problems << QStringLiteral("Il file %1 non è leggibile: lo spostamento dei documenti "
                                       "allegati che descrive va verificato a mano.")
                            .arg(QDir::toNativeSeparators(path));
            kept << name;
            continue;
        }
        const std::optional<bool> stored = voucherStored(voucherId);
        // The folders a record moves are kept too, so the cleanup below does not clear them.
        const auto keep = [&] {
            kept << name;
            for (const MoveRecord::Move &move : record->moves)
                kept << QFileInfo(data.filePath(move.from)).fileName();
        };
        if (!stored) {
            keep();
            continue;
        }
        // The change was committed: the documents follow it. Not committed: whatever was moved
        // goes back.
        const bool forward = *stored == (when == kWhenStored);
        QList<MoveRecord::Move> moves = record->moves;
        if (forward) {
            // A folder that is gone, moved or not (cleared by hand), has nothing left to move.
            moves.removeIf([&](const MoveRecord::Move &move) {
                return !MoveRecord::isDone(data, record->moves, move)
                    && !present(data.filePath(move.from));
            });
        }
        if (!(forward ? MoveRecord::finish(data, moves) : MoveRecord::undo(data, moves))) {
            problems << QStringLiteral("Impossibile completare lo spostamento dei documenti "
                                       "allegati del buono interrotto all'ultima chiusura: il "
                                       "programma riproverà al prossimo avvio.");
            // The record and its folders stay, for the next start to try again.
            keep();
            continue;
        }
        MoveRecord::syncFolders(data, moves);
        QFile::remove(path);
    }
    // Makes the removal of the finished records durable.
    DurableFile::syncDirectory(root);

    // What is left waiting belongs to new vouchers never stored.
    for (const QString &entry :
         waiting.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!kept.contains(entry))
            clearAway(dataDir, entry);
    // The waiting place is removed only when nothing in it is still waiting.
    if (kept.isEmpty())
        QDir().rmdir(root);
    return problems.join(QStringLiteral("\n\n"));
}

} // namespace DocumentMoves
