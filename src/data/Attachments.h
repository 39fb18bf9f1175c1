#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The scanned receipts and invoices kept with a voucher. They live in the data folder, one
// folder per fiscal year and voucher ("Allegati/2026/buono-1234"), each folder with a list of
// its files and their SHA-256 ("SHA256SUMS", in the format `sha256sum -c` checks), so an altered
// or missing file is found, by the program or by an auditor with a shell. Nothing of this is in
// the tables: a data folder with attachments still opens in a version of the program without
// them.
//
// The files come from outside (a scanner, a supplier, a mail): their names are made plain before
// they are stored, and their extension is the one their content proves. A symbolic link below
// "Allegati" is never followed: through one, adding, removing or backing up would act on files
// outside the data folder.
namespace Attachments {

inline constexpr char kFolderName[] = "Allegati";
inline constexpr char kListName[] = "SHA256SUMS";
inline constexpr char kAnnulledFolderName[] = "Annullati";
// Below kFolderName: the documents of vouchers not stored yet, and the records of moves in
// progress. Never part of a restore.
inline constexpr char kPendingFolderName[] = "in-attesa";
// A scan larger than this is not a receipt; the backup must stay a backup of the ledger.
inline constexpr qint64 kMaxFileBytes = 50LL * 1024 * 1024;

struct Voucher
{
    QString dataDir; // DATI
    qint64 year = 0; // the fiscal year (ANNO)
    qint64 id = 0; // ID_BUONO
    // Set while the voucher is not stored yet: its documents wait in a place of their own (see
    // DocumentMoves.h), since its ID_BUONO may still go back to the next voucher.
    QString pendingKey = QString();
};

struct Item
{
    QString name; // the file's name in the voucher's folder
    QString sha256; // lower-case hex, as listed
};

enum class State { Intact, Altered, Missing, Link };

// The voucher's folder, whether it exists or not.
QString folderOf(const Voucher &voucher);
// The folder an annulled voucher's documents are kept in.
QString annulledFolderOf(const Voucher &voucher);
// The documents' root, DATI/Allegati.
QString rootOf(const QString &dataDir);

// The list's text as sha256sum writes it: "<hash>  <name>" per line, and a name holding a
// backslash or a line break escaped ("\\", "\n", "\r") behind a backslash that begins its line,
// so no name can make a line of its own. parseList reads it back, and reads sha256sum's own.
QByteArray formatList(const QList<Item> &items);
QList<Item> parseList(const QByteArray &text);

// The documents listed for the voucher, in the order they were attached.
QList<Item> list(const Voucher &voucher);
State stateOf(const Voucher &voucher, const Item &item);

// Why the voucher's folder cannot be used, in Italian: a symbolic link on its way from
// DATI/Allegati. Empty when it can.
QString folderProblem(const Voucher &voucher);
// The first symbolic link on the way from `root` down to `path` (both included), or empty.
QString linkOnTheWay(const QString &root, const QString &path);
// The Italian text that says a link was not followed.
QString linkRefusal(const QString &link);

// The name a document is stored under: `wanted` (the chosen file's name) with every control
// character, path separator and character a Windows folder refuses replaced, trimmed and
// bounded, and `extension` (the kind its content proves) in place of its own.
QString storedName(const QString &wanted, const QString &extension);

// Whether a file may be attached: a PDF, JPEG or PNG (by its content, not its name), not
// empty and not over kMaxFileBytes. `why` says what is wrong, in Italian.
bool isAcceptable(const QString &path, QString *why);

// How the program shows a stored document, by its extension: the desktop's viewer for a PDF or
// an image, its own for an electronic invoice; anything else it does not open.
enum class Viewer { Desktop, Invoice, None };
Viewer viewerFor(const QString &name);

// What may be done with a voucher's documents. Until it is paid, anything. The receipt
// usually arrives with the payment, so a paid voucher still takes documents, but keeps every one
// it has: they are what the payment was made against. Once its statement is registered the
// voucher has been accounted for, and its documents are only consulted.
enum class Access { AddAndRemove, AddOnly, ReadOnly };
Access accessFor(bool voucherPaid, bool statementRegistered);

// Copies the file into the voucher's folder (under a free name) and lists it with its hash.
// On failure nothing is left behind. Returns the stored name, empty on failure.
QString add(const Voucher &voucher, const QString &sourcePath, QString *error);
// Keeps an electronic invoice (XML, or signed .p7m) the caller has already read as one, from
// the bytes it read. The same invoice already attached intact is not kept twice: its stored name
// is returned with `alreadyAttached` set.
QString addInvoice(const Voucher &voucher, const QByteArray &content, const QString &fileName,
                   QString *error, bool *alreadyAttached = nullptr);
bool remove(const Voucher &voucher, const QString &name, QString *error);
// Everything attached to a voucher that is left unsaved: the folder goes.
void discard(const Voucher &voucher);

// Every folder under `root` (an "Allegati" folder) checked against its list: each problem as
// one line naming the file. Empty when all is in order.
QStringList verifyTree(const QString &root);
// The files under `root` that no list of their folder names, relative to `root`.
QStringList unlistedFiles(const QString &root);

} // namespace Attachments
