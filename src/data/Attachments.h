#pragma once

#include <QList>
#include <QString>

// The scanned receipts and invoices kept with a voucher. They live in the data folder, one
// folder per fiscal year and voucher ("Allegati/2026/buono-1234"), each folder with a list of
// its files and their SHA-256 ("SHA256SUMS", in the format `sha256sum -c` checks), so an altered
// or missing file is found, by the program or by an auditor with a shell. Nothing of this is in
// the tables: a data folder with attachments still opens in a version of the program without
// them.
namespace Attachments {

inline constexpr char kFolderName[] = "Allegati";
inline constexpr char kListName[] = "SHA256SUMS";
inline constexpr char kAnnulledFolderName[] = "Annullati";
// A scan larger than this is not a receipt; the backup must stay a backup of the ledger.
inline constexpr qint64 kMaxFileBytes = 50LL * 1024 * 1024;

struct Voucher
{
    QString dataDir; // DATI
    qint64 year = 0; // the fiscal year (ANNO)
    qint64 id = 0; // ID_BUONO
};

struct Item
{
    QString name; // the file's name in the voucher's folder
    QString sha256; // lower-case hex, as listed
};

enum class State { Intact, Altered, Missing };

// The voucher's folder, whether it exists or not.
QString folderOf(const Voucher &voucher);
// The folder an annulled voucher's documents are kept in.
QString annulledFolderOf(const Voucher &voucher);

// The documents listed for the voucher, in the order they were attached.
QList<Item> list(const Voucher &voucher);
State stateOf(const Voucher &voucher, const Item &item);

// Whether a file may be attached: a PDF, JPEG or PNG (by its content, not only its name), not
// empty and not over kMaxFileBytes. `why` says what is wrong, in Italian.
bool isAcceptable(const QString &path, QString *why);

// Copies the file into the voucher's folder (under a free name) and lists it with its hash.
// On failure nothing is left behind. Returns the stored name, empty on failure.
// An electronic invoice (XML, or signed .p7m) the caller has already read as one is kept too.
enum class Content { Scan, ElectronicInvoice };
QString add(const Voucher &voucher, const QString &sourcePath, QString *error,
            Content content = Content::Scan);
bool remove(const Voucher &voucher, const QString &name, QString *error);
// Everything attached to a voucher that is left unsaved: the folder goes.
void discard(const Voucher &voucher);
// An annulled voucher's documents go aside with its trace, kept and still listed.
bool moveToAnnulled(const Voucher &voucher, QString *error);

// Every folder under `root` (an "Allegati" folder) checked against its list: each problem as
// one line naming the file. Empty when all is in order.
QStringList verifyTree(const QString &root);

} // namespace Attachments
