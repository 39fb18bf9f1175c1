#include "data/Attachments.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Attachments {

namespace {

QString hashOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

// "<hash>  <name>" per line, as sha256sum writes it.
QList<Item> readList(const QString &folder)
{
    QList<Item> items;
    QFile file(QDir(folder).filePath(QString::fromLatin1(kListName)));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return items;
    // A list is a few lines; one that is not is not ours.
    const QByteArray text = file.read(1024 * 1024);
    for (const QByteArray &raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype gap = line.indexOf(QLatin1Char(' '));
        if (gap != 64)
            continue;
        QString name = line.mid(gap).trimmed();
        if (name.startsWith(QLatin1Char('*')))
            name.remove(0, 1);
        // Only a bare name of this folder: a list edited to point elsewhere points nowhere.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
            || name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        items << Item {name, line.left(64).toLower()};
    }
    return items;
}

bool writeList(const QString &folder, const QList<Item> &items, QString *error)
{
    QSaveFile file(QDir(folder).filePath(QString::fromLatin1(kListName)));
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QByteArray text;
    for (const Item &item : items)
        text += item.sha256.toLatin1() + "  " + item.name.toUtf8() + '\n';
    file.write(text);
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString freeName(const QDir &folder, const QString &wanted)
{
    QString base = QFileInfo(wanted).completeBaseName();
    const QString suffix = QFileInfo(wanted).suffix();
    // Names travel in the backup and in the list: keep them plain.
    for (QChar &c : base)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    if (base.isEmpty() || base.startsWith(QLatin1Char('.')))
        base.prepend(QStringLiteral("documento"));
    QString name = suffix.isEmpty() ? base : base + QLatin1Char('.') + suffix;
    for (int n = 2; folder.exists(name) || name == QString::fromLatin1(kListName); ++n)
        name = QStringLiteral("%1 (%2)%3")
                   .arg(base)
                   .arg(n)
                   .arg(suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    return name;
}

QString yearFolder(const Voucher &voucher)
{
    return QDir(voucher.dataDir)
        .filePath(QStringLiteral("%1/%2").arg(QString::fromLatin1(kFolderName)).arg(voucher.year));
}

} // namespace

QString folderOf(const Voucher &voucher)
{
    return QDir(yearFolder(voucher)).filePath(QStringLiteral("buono-%1").arg(voucher.id));
}

QString annulledFolderOf(const Voucher &voucher)
{
    return QDir(yearFolder(voucher))
        .filePath(QStringLiteral("%1/buono-%2")
                      .arg(QString::fromLatin1(kAnnulledFolderName))
                      .arg(voucher.id));
}

QList<Item> list(const Voucher &voucher)
{
    return readList(folderOf(voucher));
}

State stateOf(const Voucher &voucher, const Item &item)
{
    const QString path = QDir(folderOf(voucher)).filePath(item.name);
    if (!QFileInfo(path).isFile())
        return State::Missing;
    return hashOf(path) == item.sha256 ? State::Intact : State::Altered;
}

namespace {
bool isAcceptableFile(const QString &path, QString *why, bool scanOnly)
{
    const auto refuse = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    const QFileInfo info(path);
    if (!info.isFile())
        return refuse(QStringLiteral("Il file non esiste o non è un documento."));
    if (info.size() == 0)
        return refuse(QStringLiteral("Il file è vuoto."));
    if (info.size() > kMaxFileBytes)
        return refuse(QStringLiteral("Il file supera i %1 MB ammessi per un allegato.")
                          .arg(kMaxFileBytes / (1024 * 1024)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("Impossibile leggere il file:\n%1").arg(file.errorString()));
    if (!scanOnly)
        return true;
    const QByteArray head = file.read(8);
    const bool pdf = head.startsWith("%PDF-");
    const bool jpeg = head.startsWith("\xFF\xD8\xFF");
    const bool png = head.startsWith("\x89PNG\r\n\x1A\n");
    if (!pdf && !jpeg && !png)
        return refuse(QStringLiteral("Si possono allegare solo documenti PDF e immagini JPEG o "
                                     "PNG: il file scelto non è nessuno dei tre."));
    return true;
}
} // namespace

bool isAcceptable(const QString &path, QString *why)
{
    return isAcceptableFile(path, why, true);
}

QString add(const Voucher &voucher, const QString &sourcePath, QString *error, Content content)
{
    if (!isAcceptableFile(sourcePath, error, content == Content::Scan))
        return QString();
    const QString folder = folderOf(voucher);
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Impossibile creare la cartella %1.")
                         .arg(QDir::toNativeSeparators(folder));
        return QString();
    }
    const QDir dir(folder);
    const QString name = freeName(dir, QFileInfo(sourcePath).fileName());
    const QString target = dir.filePath(name);
    if (!QFile::copy(sourcePath, target)) {
        if (error)
            *error = QStringLiteral("Impossibile copiare il file in %1.")
                         .arg(QDir::toNativeSeparators(folder));
        return QString();
    }
    // The hash is of the copy, as it now is in the data folder.
    const QString hash = hashOf(target);
    QList<Item> items = readList(folder);
    items << Item {name, hash};
    QString why;
    if (hash.isEmpty() || !writeList(folder, items, &why)) {
        QFile::remove(target);
        if (error)
            *error = QStringLiteral("Impossibile registrare l'allegato:\n%1").arg(why);
        return QString();
    }
    QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup
                                 | QFileDevice::ReadOther);
    return name;
}

bool remove(const Voucher &voucher, const QString &name, QString *error)
{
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
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(path);
    if (items.isEmpty()) {
        QFile::remove(QDir(folder).filePath(QString::fromLatin1(kListName)));
        QDir().rmdir(folder);
    }
    return true;
}

void discard(const Voucher &voucher)
{
    const QString folder = folderOf(voucher);
    QDirIterator files(folder, QDir::Files | QDir::Hidden);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QDir(folder).removeRecursively();
}

bool moveToAnnulled(const Voucher &voucher, QString *error)
{
    const QString from = folderOf(voucher);
    if (!QFileInfo(from).isDir())
        return true;
    const QString to = annulledFolderOf(voucher);
    QDir().mkpath(QFileInfo(to).path());
    if (QFileInfo::exists(to) || !QDir().rename(from, to)) {
        if (error)
            *error = QStringLiteral("Impossibile spostare gli allegati del buono in %1.")
                         .arg(QDir::toNativeSeparators(to));
        return false;
    }
    return true;
}

QStringList verifyTree(const QString &root)
{
    QStringList problems;
    QStringList folders;
    QDirIterator lists(root, {QString::fromLatin1(kListName)}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (lists.hasNext())
        folders << QFileInfo(lists.next()).path();
    // In the order of the folders, so a report reads the same every time.
    folders.sort();
    for (const QString &path : std::as_const(folders)) {
        const QDir folder(path);
        for (const Item &item : readList(folder.path())) {
            const QString path = folder.filePath(item.name);
            const QString shown = QDir::toNativeSeparators(QDir(root).relativeFilePath(path));
            if (!QFileInfo(path).isFile())
                problems << QStringLiteral("%1: manca").arg(shown);
            else if (hashOf(path) != item.sha256)
                problems << QStringLiteral("%1: alterato").arg(shown);
        }
    }
    return problems;
}

} // namespace Attachments
