#pragma once

#include "core/MoveRecord.h"
#include "data/Attachments.h"

#include <functional>
#include <optional>

// The documents that follow a change of the tables: those of a new voucher, which wait until the
// voucher is stored, and those of an annulled voucher, which go aside with its trace. Files are
// not in the tables' transaction, so the move is written down before the change is committed
// and made after it; a run cut short in between leaves the record behind, and the next start
// makes the move if the change is in the tables and drops it if not.
namespace DocumentMoves {

// Where a new voucher's documents wait: a folder under a random key that no other voucher can
// get (its ID_BUONO is no such key: a rollback gives it to the next new voucher). Nothing is
// created until a document is added.
Attachments::Voucher pendingPlace(const QString &dataDir, qint64 year);

class Move
{
public:
    // The documents waiting in `pending` join the voucher now stored as `stored`.
    static Move join(const Attachments::Voucher &pending, const Attachments::Voucher &stored);
    // An annulled voucher's documents go to its year's "Annullati" folder.
    static Move annulment(const Attachments::Voucher &voucher);
    // Both write the record before they return, to be called before the commit; they throw the
    // program's Error when it cannot be written or a symbolic link is on the way, and the
    // change must then not be committed.

    Move(Move &&other) noexcept;
    Move(const Move &) = delete;
    Move &operator=(const Move &) = delete;
    Move &operator=(Move &&) = delete;
    // Left without complete(): the change was not committed, and the record goes.
    ~Move();

    // After the commit: the files are moved and the record goes. False, with the reason, when a
    // file would not move: the record stays and the next start tries again.
    bool complete(QString *error);

private:
    Move() = default;
    void write(qint64 voucherId, const QByteArray &when);

    QString m_dataDir;
    QString m_recordPath; // empty: nothing to move
    QList<MoveRecord::Move> m_moves;
};

// At start, once the tables are open: finishes the moves a run cut short left, and clears the
// documents of new vouchers that were never stored. `voucherStored` says whether the table holds
// a voucher; when it cannot tell, the records wait for a start that can. Returns what the user
// must be told, empty when all went well.
QString
finishInterrupted(const QString &dataDir,
                  const std::function<std::optional<bool>(qint64 voucherId)> &voucherStored);

} // namespace DocumentMoves
