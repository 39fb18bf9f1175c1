#include "data/Attachments.h"

#include "core/DurableFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>

namespace Attachments {

namespace {

// A list is a few lines; one that is not is not ours.
constexpr qint64 kMaxListBytes = 1024 * 1024;
// Bytes of UTF-8 kept of a chosen name: with " (99)" and the extension the stored name stays far
// below the 255 bytes a file name may have.
constexpr int kMaxBaseBytes = 150;

const QString kListFile = QString::fromLatin1(kListName);

// The hash of a regular file; empty for anything else (a link is never read through).
QString hashOf(const QString &path)
{
    if (QFileInfo(path).isSymLink())
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

QString hashOfBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool isHexHash(const QByteArray &text)
{
    return text.size() == 64 && std::all_of(text.cbegin(), text.cend(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// Only a bare name of its folder: a list edited to point elsewhere points nowhere, and the list
// never names itself.
bool isBareName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && name != QLatin1String(".") && name != QLatin1String("..") && name != kListFile;
}

QList<Item> readList(const QString &folder)
{
    const QString path = QDir(folder).filePath(kListFile);
    if (QFileInfo(path).isSymLink())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseList(file.read(kMaxListBytes));
}

bool writeList(const QString &folder, const QList<Item> &items, QString *error)
{
    return DurableFile::writeAtomically(QDir(folder).filePath(kListFile), formatList(items), error);
}

bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString freeName(const QDir &folder, const QString &wanted, const QString &extension)
{
    const QString name = storedName(wanted, extension);
    const QString base = name.chopped(extension.size() + 1);
    QString candidate = name;
    for (int n = 2; present(folder.filePath(candidate)); ++n)
        candidate = QStringLiteral("%1 (%2).%3").arg(base).arg(n).arg(extension);
    return candidate;
}

QString yearFolder(const Voucher &voucher)
{
    return QDir(rootOf(voucher.dataDir)).filePath(QString::number(voucher.year));
}

void makeWritable(const QString &path)
{
    // chmod follows a link: only a file of our own has its mode changed.
    if (!QFileInfo(path).isSymLink())
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void makeReadOnly(const QString &path)
{
    if (!QFileInfo(path).isSymLink())
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup
                                   | QFileDevice::ReadOther);
}

// The extension a file's first bytes prove, or empty.
QString scanExtension(const QByteArray &head)
{
    if (head.startsWith("%PDF-"))
        return QStringLiteral("pdf");
    if (head.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("jpg");
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return QStringLiteral("png");
    return QString();
}

// An invoice already read as one is its XML, or the signed envelope that holds it.
QString invoiceExtension(const QByteArray &content)
{
    QByteArray start = content.left(256);
    if (start.startsWith("\xEF\xBB\xBF"))
        start.remove(0, 3);
    return start.trimmed().startsWith('<') ? QStringLiteral("xml") : QStringLiteral("p7m");
}

// The extensions a name may already carry for each kind, dropped before the proven one goes on.
bool sameKind(const QString &suffix, const QString &extension)
{
    const QString s = suffix.toLower();
    if (extension == QLatin1String("jpg"))
        return s == QLatin1String("jpg") || s == QLatin1String("jpeg") || s == QLatin1String("jpe")
            || s == QLatin1String("jfif");
    return s == extension;
}

QString problemOf(const QString &text, QString *why)
{
    if (why)
        *why = text;
    return QString();
}

// Puts a file that `write` creates at `target` in the voucher's folder and lists it. Nothing is
// left behind on failure.
QString store(const Voucher &voucher, const QString &wanted, const QString &extension,
              const std::function<bool(QFile &target)> &write, QString *error)
{
    const QString folder = folderOf(voucher);
    if (const QString problem = folderProblem(voucher); !problem.isEmpty())
        return problemOf(problem, error);
    if (!QDir().mkpath(folder))
        return problemOf(QStringLiteral("Impossibile creare la cartella %1.")
                             .arg(QDir::toNativeSeparators(folder)),
                         error);
    const QDir dir(folder);
    const QString name = freeName(dir, wanted, extension);
    const QString target = dir.filePath(name);
    // Created here and only here: nothing already at that name (not even a link) is written
    // through.
    QFile file(target);
    const bool created = file.open(QIODevice::NewOnly);
    const bool written = created && write(file) && file.flush();
    file.close();
    if (!written) {
        if (created)
            QFile::remove(target);
        return problemOf(QStringLiteral("Impossibile copiare il file in %1.")
                             .arg(QDir::toNativeSeparators(folder)),
                         error);
    }
    // The hash is of the copy, as it now is in the data folder.
    const QString hash = hashOf(target);
    QList<Item> items = readList(folder);
    items << Item {name, hash};
    QString why;
    if (hash.isEmpty() || !writeList(folder, items, &why)) {
        makeWritable(target);
        QFile::remove(target);
        return problemOf(QStringLiteral("Impossibile registrare l'allegato:\n%1").arg(why), error);
    }
    makeReadOnly(target);
    return name;
}

} // namespace

QString rootOf(const QString &dataDir)
{
    return QDir(dataDir).filePath(QString::fromLatin1(kFolderName));
}

QString folderOf(const Voucher &voucher)
{
    if (!voucher.pendingKey.isEmpty())
        return QDir(rootOf(voucher.dataDir))
            .filePath(QStringLiteral("%1/%2").arg(QString::fromLatin1(kPendingFolderName),
                                                  voucher.pendingKey));
    return QDir(yearFolder(voucher)).filePath(QStringLiteral("buono-%1").arg(voucher.id));
}

QString annulledFolderOf(const Voucher &voucher)
{
    return QDir(yearFolder(voucher))
        .filePath(QStringLiteral("%1/buono-%2")
                      .arg(QString::fromLatin1(kAnnulledFolderName))
                      .arg(voucher.id));
}

QByteArray formatList(const QList<Item> &items)
{
    QByteArray text;
    for (const Item &item : items) {
        QByteArray name = item.name.toUtf8();
        if (name.contains('\\') || name.contains('\n') || name.contains('\r')) {
            name.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r");
            text += '\\';
        }
        text += item.sha256.toLatin1() + "  " + name + '\n';
    }
    return text;
}

QList<Item> parseList(const QByteArray &text)
{
    QList<Item> items;
    for (QByteArray line : text.split('\n')) {
        // A list saved by a Windows editor still checks, as with sha256sum.
        if (line.endsWith('\r'))
            line.chop(1);
        const bool escaped = line.startsWith('\\');
        if (escaped)
            line.remove(0, 1);
        // "<hash> <mode><name>": the mode is a space (text) or an asterisk (binary).
        if (line.size() < 67 || !isHexHash(line.left(64)) || line.at(64) != ' '
            || (line.at(65) != ' ' && line.at(65) != '*'))
            continue;
        QByteArray name = line.mid(66);
        if (escaped) {
            QByteArray plain;
            bool valid = true;
            for (qsizetype i = 0; i < name.size() && valid; ++i) {
                if (name.at(i) != '\\') {
                    plain += name.at(i);
                    continue;
                }
                const char next = i + 1 < name.size() ? name.at(++i) : '\0';
                valid = next == '\\' || next == 'n' || next == 'r';
                plain += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
            }
            if (!valid)
                continue;
            name = plain;
        }
        const QString decoded = QString::fromUtf8(name);
        if (isBareName(decoded))
            items << Item {decoded, QString::fromLatin1(line.left(64)).toLower()};
    }
    return items;
}

QString linkOnTheWay(const QString &root, const QString &path)
{
    const QString relative = QDir(root).relativeFilePath(path);
    QString current = QDir::cleanPath(root);
    if (QFileInfo(current).isSymLink())
        return current;
    if (relative == QLatin1String(".") || relative.startsWith(QLatin1String("..")))
        return QString();
    for (const QString &step : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        current += QLatin1Char('/') + step;
        if (QFileInfo(current).isSymLink())
            return current;
    }
    return QString();
}

QString linkRefusal(const QString &link)
{
    return QStringLiteral("%1 è un collegamento simbolico: il programma non segue i collegamenti "
                          "nella cartella dei documenti allegati, perché porterebbero fuori dalla "
                          "cartella dei dati. Sostituirlo con la cartella o il file vero.")
        .arg(QDir::toNativeSeparators(link));
}

QString folderProblem(const Voucher &voucher)
{
    const QString link = linkOnTheWay(rootOf(voucher.dataDir), folderOf(voucher));
    return link.isEmpty() ? QString() : linkRefusal(link);
}

QList<Item> list(const Voucher &voucher)
{
    if (!folderProblem(voucher).isEmpty())
        return {};
    return readList(folderOf(voucher));
}

State stateOf(const Voucher &voucher, const Item &item)
{
    const QString path = QDir(folderOf(voucher)).filePath(item.name);
    const QFileInfo info(path);
    if (info.isSymLink() || !folderProblem(voucher).isEmpty())
        return State::Link;
    if (!info.isFile())
        return State::Missing;
    return hashOf(path) == item.sha256 ? State::Intact : State::Altered;
}

QString storedName(const QString &wanted, const QString &extension)
{
    QString name = wanted;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && sameKind(name.mid(dot + 1), extension))
        name.truncate(dot);
    // Names travel in the list, the backup and to other systems: nothing that ends a line, hides
    // text (a right-to-left override turns "fdp.exe" around), names a folder or that a Windows
    // folder refuses.
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString base;
    int bytes = 0;
    for (const char32_t c : name.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        const bool plain = category != QChar::Other_Control && category != QChar::Other_Format
            && category != QChar::Separator_Line && category != QChar::Separator_Paragraph
            && category != QChar::Other_Surrogate && !(c < 0x80 && refused.contains(QChar(c)));
        const QString text = plain ? QString::fromUcs4(&c, 1) : QStringLiteral("_");
        bytes += int(text.toUtf8().size());
        if (bytes > kMaxBaseBytes)
            break;
        base += text;
    }
    // Not hidden, and nothing a Windows folder would silently cut from the end.
    const auto trimmable = [](QChar c) { return c.isSpace() || c == QLatin1Char('.'); };
    while (!base.isEmpty() && trimmable(base.front()))
        base.remove(0, 1);
    while (!base.isEmpty() && trimmable(base.back()))
        base.chop(1);
    if (base.isEmpty())
        base = QStringLiteral("documento");
    return base + QLatin1Char('.') + extension;
}

namespace {
// The file at `path` read for its checks; refusals in Italian.
bool readable(const QString &path, qint64 *size, QByteArray *head, QString *why)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        problemOf(QStringLiteral("Il file non esiste o non è un documento."), why);
        return false;
    }
    *size = info.size();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problemOf(QStringLiteral("Impossibile leggere il file:\n%1").arg(file.errorString()), why);
        return false;
    }
    *head = file.read(8);
    return true;
}

bool sizeFits(qint64 size, QString *why)
{
    if (size == 0) {
        problemOf(QStringLiteral("Il file è vuoto."), why);
        return false;
    }
    if (size > kMaxFileBytes) {
        problemOf(QStringLiteral("Il file supera i %1 MB ammessi per un allegato.")
                      .arg(kMaxFileBytes / (1024 * 1024)),
                  why);
        return false;
    }
    return true;
}
} // namespace

bool isAcceptable(const QString &path, QString *why)
{
    qint64 size = 0;
    QByteArray head;
    if (!readable(path, &size, &head, why) || !sizeFits(size, why))
        return false;
    if (scanExtension(head).isEmpty()) {
        problemOf(QStringLiteral("Si possono allegare solo documenti PDF e immagini JPEG o "
                                 "PNG: il file scelto non è nessuno dei tre."),
                  why);
        return false;
    }
    return true;
}

Viewer viewerFor(const QString &name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("pdf") || suffix == QLatin1String("png")
        || sameKind(suffix, QStringLiteral("jpg")))
        return Viewer::Desktop;
    if (suffix == QLatin1String("xml") || suffix == QLatin1String("p7m"))
        return Viewer::Invoice;
    return Viewer::None;
}

Access accessFor(bool voucherPaid, bool statementRegistered)
{
    if (statementRegistered)
        return Access::ReadOnly;
    return voucherPaid ? Access::AddOnly : Access::AddAndRemove;
}

QString add(const Voucher &voucher, const QString &sourcePath, QString *error)
{
    qint64 size = 0;
    QByteArray head;
    if (!isAcceptable(sourcePath, error) || !readable(sourcePath, &size, &head, error))
        return QString();
    return store(
        voucher, QFileInfo(sourcePath).fileName(), scanExtension(head),
        [&](QFile &copy) {
            // A file that grew since it was checked is not taken whole.
            QFile source(sourcePath);
            if (!source.open(QIODevice::ReadOnly))
                return false;
            qint64 copied = 0;
            QByteArray buffer(64 * 1024, Qt::Uninitialized);
            for (;;) {
                const qint64 got = source.read(buffer.data(), buffer.size());
                if (got < 0 || (copied += got) > kMaxFileBytes)
                    return false;
                if (got == 0)
                    return true;
                if (copy.write(buffer.constData(), got) != got)
                    return false;
            }
        },
        error);
}

QString addInvoice(const Voucher &voucher, const QByteArray &content, const QString &fileName,
                   QString *error, bool *alreadyAttached)
{
    if (alreadyAttached)
        *alreadyAttached = false;
    if (!sizeFits(content.size(), error))
        return QString();
    const QString hash = hashOfBytes(content);
    for (const Item &item : list(voucher)) {
        if (item.sha256 == hash && stateOf(voucher, item) == State::Intact) {
            if (alreadyAttached)
                *alreadyAttached = true;
            return item.name;
        }
    }
    return store(
        voucher, fileName, invoiceExtension(content),
        [&](QFile &file) { return file.write(content) == content.size(); }, error);
}

bool remove(const Voucher &voucher, const QString &name, QString *error)
{
    if (const QString problem = folderProblem(voucher); !problem.isEmpty()) {
        problemOf(problem, error);
        return false;
    }
    const QString folder = folderOf(voucher);
    QList<Item> items = readList(folder);
    const auto kept = std::remove_if(items.begin(), items.end(),
                                     [&](const Item &item) { return item.name == name; });
    if (kept == items.end())
        return true;
    items.erase(kept, items.end());
    // Off the list first: a file left behind by a failure is unlisted, never listed and gone.
    if (!writeList(folder, items, error))
        return false;
    const QString path = QDir(folder).filePath(name);
    // A link listed as a document is removed as the link it is, never what it points to.
    makeWritable(path);
    QFile::remove(path);
    if (items.isEmpty()) {
        QFile::remove(QDir(folder).filePath(kListFile));
        QDir().rmdir(folder);
    }
    return true;
}

void discard(const Voucher &voucher)
{
    const QString folder = folderOf(voucher);
    if (QFileInfo(folder).isSymLink() || !folderProblem(voucher).isEmpty()) {
        // Only the link goes: what it points to is not ours.
        if (QFileInfo(folder).isSymLink())
            QFile::remove(folder);
        return;
    }
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        makeWritable(files.next());
    QDir(folder).removeRecursively();
}

QStringList verifyTree(const QString &root)
{
    if (QFileInfo(root).isSymLink())
        return {linkRefusal(root)};
    const QDir top(root);
    QStringList problems;
    QStringList folders;
    // Links are reported, never followed: what they lead to is not what was attached.
    QDirIterator entries(root,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry(entries.next());
        if (entry.isSymLink())
            problems << QStringLiteral("%1: collegamento simbolico, non seguito")
                            .arg(QDir::toNativeSeparators(top.relativeFilePath(entry.filePath())));
        else if (entry.fileName() == kListFile && entry.isFile())
            folders << entry.path();
    }
    // In the order of the folders, so a report reads the same every time.
    problems.sort();
    folders.sort();
    for (const QString &path : std::as_const(folders)) {
        const QDir folder(path);
        for (const Item &item : readList(folder.path())) {
            const QString path = folder.filePath(item.name);
            const QString shown = QDir::toNativeSeparators(top.relativeFilePath(path));
            const QFileInfo info(path);
            if (info.isSymLink())
                continue; // reported above
            if (!info.isFile())
                problems << QStringLiteral("%1: manca").arg(shown);
            else if (hashOf(path) != item.sha256)
                problems << QStringLiteral("%1: alterato").arg(shown);
        }
    }
    return problems;
}

QStringList unlistedFiles(const QString &root)
{
    QStringList unlisted;
    QDirIterator files(root, QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    QHash<QString, QSet<QString>> listed; // folder -> names its list holds
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        if (file.fileName() == kListFile && !file.isSymLink())
            continue;
        const QString folder = file.path();
        if (!listed.contains(folder)) {
            QSet<QString> names;
            for (const Item &item : readList(folder))
                names.insert(item.name);
            listed.insert(folder, names);
        }
        if (!listed.value(folder).contains(file.fileName()))
            unlisted << QDir(root).relativeFilePath(file.filePath());
    }
    unlisted.sort();
    return unlisted;
}

} // namespace Attachments
