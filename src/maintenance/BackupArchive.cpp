/*
 * Packs a list of files into a zip archive cut into volumes of fixed size, and unpacks such an
 * archive into a folder. pack expands its entry list through filesToPack, refuses any symbolic
 * link, then streams each file through libarchive into a VolumeWriter, which splits the stream
 * across QSaveFile volumes named by volumeName. unpack feeds libarchive from a VolumeReader that
 * joins the volumes into one stream and writes each wanted regular entry below the destination,
 * within the count and size bounds of Limits. Both report through Hooks and return a Result
 * holding the archive names handled or an error text.
 */
#include "maintenance/BackupArchive.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <archive.h>
#include <archive_entry.h>
#include <memory>

namespace BackupArchive {

namespace {
// Buffer size shared by pack's file reads, VolumeReader's buffer and unpack's data buffer: 64 KiB.
constexpr qint64 kChunk = 64 * 1024;

// Takes the path by value and rewrites that copy; forward slashes already present stay as they
// are.
QString fromNative(QString path)
{
    // The archive list and the proposed names are written with backslashes; here they are
    // folder separators whatever the system.
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// A zero or negative total counts as complete, so an empty file set shows 100 and never divides by
// zero; otherwise done 3 MiB of 4 MiB gives 75, and anything past the total is held at 100.
int percentOf(qint64 done, qint64 total)
{
    if (total <= 0)
        return 100;
    return int(qMin<qint64>(100, done * 100 / total));
}

// Writes the archive stream into volumes of at most `volumeSize` bytes. A new volume is begun
// only when more bytes come, so an archive that ends exactly at a volume's end asks for no
// empty disk.
class VolumeWriter
{
public:
    // The hooks are kept by reference and must outlive the writer; begin must succeed before any
    // write. A volumeSize of zero or less writes one volume of unbounded size.
    VolumeWriter(const QString &first, qint64 volumeSize, const Hooks &hooks)
        : m_first(first), m_volumeSize(volumeSize), m_hooks(hooks)
    {
    }

    bool begin() { return openVolume(); }

    // The first failure latches m_abandoned, so every later call returns false, the callback hands
    // libarchive -1, and no disk is asked for.
    bool write(const char *data, qint64 size)
    {
        if (m_abandoned)
            return false;
        if (!writeAll(data, size)) {
            m_abandoned = true;
            return false;
        }
        return true;
    }

    // Commits only the current volume; each earlier one was committed as it filled.
    bool finish() { return commit(); }

    // After a failure the archive is freed, which flushes what it still holds: nothing more may
    // reach the disk, and no further disk may be asked for.
    void abandon() { m_abandoned = true; }
    // The current volume is never committed, so its name is not replaced; volumes committed before
    // it remain on disk.
    void cancel()
    {
        if (m_file)
            m_file->cancelWriting();
    }
    QString error() const { return m_error; }

private:
    // Example with volumeSize 100, 90 bytes already in the volume and 25 to write: 10 go into
    // volume 1, which is committed, needDisk(2) is called, volume 2 is opened and takes the other
    // 15.
    bool writeAll(const char *data, qint64 size)
    {
        while (size > 0) {
            if (m_volumeSize > 0 && m_inVolume >= m_volumeSize) {
                if (!commit())
                    return false;
                ++m_number;
                if (m_hooks.needDisk)
                    m_hooks.needDisk(m_number);
                if (!openVolume())
                    return false;
            }
            // Capped at the room left in the volume, or the whole buffer when volumes are
            // unbounded.
            const qint64 room = m_volumeSize > 0 ? qMin(size, m_volumeSize - m_inVolume) : size;
            if (m_file->write(data, room) != room) {
                m_error
                    = QStringLiteral("Impossibile scrivere il file %1:\n%2")
                          .arg(QDir::toNativeSeparators(m_file->fileName()), m_file->errorString());
                return false;
            }
            data += room;
            size -= room;
            m_inVolume += room;
        }
        return true;
    }

    bool openVolume()
    {
        // QSaveFile writes to a temporary file and puts it under the volume's name only on commit;
        // without the direct-write fallback, a failed temporary makes open fail instead of writing
        // into the target.
        m_file = std::make_unique<QSaveFile>(volumeName(m_first, m_number));
        m_file->setDirectWriteFallback(false);
        m_inVolume = 0;
        if (!m_file->open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("Impossibile creare il file %1:\n%2")
                          .arg(QDir::toNativeSeparators(m_file->fileName()), m_file->errorString());
            return false;
        }
        return true;
    }

    // On success the volume appears under its final name; a failure keeps the text naming the
    // file, which pack prefers over libarchive's message.
    bool commit()
    {
        if (!m_file->commit()) {
            m_error = QStringLiteral("Impossibile completare il file %1:\n%2")
                          .arg(QDir::toNativeSeparators(m_file->fileName()), m_file->errorString());
            return false;
        }
        return true;
    }

    QString m_first;
    qint64 m_volumeSize;
    // A reference: the Hooks passed to the constructor must stay alive.
    const Hooks &m_hooks;
    int m_number = 1;
    qint64 m_inVolume = 0;
    std::unique_ptr<QSaveFile> m_file;
    QString m_error;
    bool m_abandoned = false;
};

// Returning the full length tells libarchive every byte was taken; -1 makes it stop with an error.
la_ssize_t writeCallback(struct archive *, void *client, const void *buffer, size_t length)
{
    auto *writer = static_cast<VolumeWriter *>(client);
    return writer->write(static_cast<const char *>(buffer), qint64(length)) ? la_ssize_t(length)
                                                                            : -1;
}

// Reads the volumes one after the other as one stream, asking for each further disk when the
// one before is used up.
class VolumeReader
{
public:
    // The read buffer is allocated once, at kChunk bytes, and reused for every read.
    VolumeReader(const QString &first, const Hooks &hooks)
        : m_first(first), m_hooks(hooks), m_buffer(kChunk, '\0')
    {
    }

    // Opening volume 1 may already ask volumeMissing; the four bytes are peeked, so they are read
    // again as the start of the stream.
    bool begin()
    {
        if (!openVolume())
            return false;
        // Only a stream that begins as an archive entry can go on in further volumes; anything
        // else is read to its end and refused there, without asking for disks.
        m_mayContinue = m_file.peek(4) == QByteArray("PK\x03\x04", 4);
        return true;
    }

    // When a volume is used up and the stream may continue, the next volume is opened and the loop
    // reads again, so libarchive sees one stream; 0 means end of stream, -1 a read or open failure
    // with m_error set.
    la_ssize_t read(const void **data)
    {
        for (;;) {
            const qint64 got = m_file.read(m_buffer.data(), m_buffer.size());
            if (got < 0) {
                m_error
                    = QStringLiteral("Errore di lettura del file %1:\n%2")
                          .arg(QDir::toNativeSeparators(m_file.fileName()), m_file.errorString());
                return -1;
            }
            if (got > 0) {
                *data = m_buffer.constData();
                return la_ssize_t(got);
            }
            if (!m_mayContinue)
                return 0;
            m_file.close();
            ++m_number;
            if (m_hooks.needDisk)
                m_hooks.needDisk(m_number);
            if (!openVolume())
                return -1;
        }
    }

    // How far into the current volume the reading is.
    int percent() const { return percentOf(m_file.pos(), m_file.size()); }
    QString error() const { return m_error; }

private:
    // Retries the same path for as long as volumeMissing returns true; without that hook, or when
    // it answers false, the error names the disk number and path. A folder with the volume's name
    // counts as missing.
    bool openVolume()
    {
        const QString path = volumeName(m_first, m_number);
        for (;;) {
            m_file.setFileName(path);
            if (QFileInfo(path).isFile() && m_file.open(QIODevice::ReadOnly))
                return true;
            if (!m_hooks.volumeMissing || !m_hooks.volumeMissing(m_number, path)) {
                m_error = QStringLiteral("Il disco n. %1 dell'archivio (%2) non è stato trovato.")
                              .arg(m_number)
                              .arg(QDir::toNativeSeparators(path));
                return false;
            }
        }
    }

    QString m_first;
    const Hooks &m_hooks;
    int m_number = 1;
    QFile m_file;
    QByteArray m_buffer;
    bool m_mayContinue = false;
    QString m_error;
};

// libarchive's read callback: the pointer set by read stays valid until the next call, as it
// points into m_buffer.
la_ssize_t readCallback(struct archive *, void *client, const void **buffer)
{
    return static_cast<VolumeReader *>(client)->read(buffer);
}

// The reader's error comes first, because a missing or unreadable volume is what made the archive
// look broken.
QString damaged(struct archive *a, const QString &streamError)
{
    QString text
        = QStringLiteral("L'archivio è danneggiato o non è una copia di sicurezza valida.");
    const QString detail
        = !streamError.isEmpty() ? streamError : QString::fromLocal8Bit(archive_error_string(a));
    if (!detail.isEmpty())
        text += QStringLiteral("\n") + detail;
    return text;
}
} // namespace

// Number 1 or less gives the first path itself. "A:/VIZIRI.001" with 3 gives "A:/VIZIRI.003";
// "copia.zip" with 2 gives "copia.zip.002". The dot must lie after the last slash, so a dot in a
// folder name is not taken.
QString volumeName(const QString &first, int number)
{
    const QString path = fromNative(first);
    if (number <= 1)
        return path;
    // Padded to three digits: 2 becomes "002"; 1000 and above keep all their digits.
    const QString suffix = QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
    // "VIZIRI.001" goes on as "VIZIRI.002"; any other name gets the number after it.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Only an extension of exactly three characters, all digits, is replaced by the number.
    if (dot > slash && path.size() - dot - 1 == 3) {
        bool digits = true;
        for (qsizetype i = dot + 1; i < path.size(); ++i)
            digits = digits && path.at(i).isDigit();
        if (digits)
            return path.left(dot + 1) + suffix;
    }
    return path + QLatin1Char('.') + suffix;
}

namespace {

// One file to pack: where it is on disk and the name it gets in the archive.
struct PackedFile
{
    QString path;
    QString name; // in the archive: the bare name, or the path below a "/**" folder's parent
};

// The files to pack. Below a "/**" folder no symbolic link is followed, nor packed: `link` is the
// first one met (the folder itself included), and then the list is not to be used.
QList<PackedFile> filesToPack(const QStringList &entries, QString *link)
{
    QList<PackedFile> files;
    for (const QString &entry : entries) {
        const QString path = fromNative(entry);
        if (path.endsWith(QLatin1String("/**"))) {
            const QDir root(path.chopped(3));
            const QString prefix = root.dirName() + QLatin1Char('/');
            // A linked root is recorded and skipped whole; only the first link met is kept, as
            // later ones leave link non-empty.
            if (QFileInfo(root.path()).isSymLink()) {
                if (link && link->isEmpty())
                    *link = root.path();
                continue;
            }
            QStringList found;
            QDirIterator it(root.path(),
                            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QFileInfo info(it.next());
                // Links below the root are recorded and not packed; the iterator is not told to
                // follow links, so a linked folder is not descended into.
                if (info.isSymLink()) {
                    if (link && link->isEmpty())
                        *link = info.filePath();
                } else if (info.isFile()) {
                    found << info.filePath();
                }
            }
            // Sorted regardless of letter case, so the order in the archive does not hang on the
            // order of the folder listing.
            found.sort(Qt::CaseInsensitive);
            for (const QString &file : std::as_const(found))
                files << PackedFile {file, prefix + root.relativeFilePath(file)};
            continue;
        }
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        // A pattern without a folder is looked for in the current directory.
        QDir dir(slash >= 0 ? path.left(slash + 1) : QStringLiteral("."));
        // Name filters match whatever the letter case: "Ente.ini" answers to "ENTE.INI".
        dir.setNameFilters({path.mid(slash + 1)});
        dir.setFilter(QDir::Files | QDir::Hidden);
        dir.setSorting(QDir::Name | QDir::IgnoreCase);
        for (const QString &name : dir.entryList())
            files << PackedFile {dir.filePath(name), name};
    }
    return files;
}

// A path kept below the destination must be plain names all the way: nothing absolute, no
// "..", nothing that names a device or another drive.
bool isPlainRelativePath(const QString &path)
{
    // The colon refuses drive letters such as "C:x" and device names. "a/b.txt" passes; "../x",
    // "a//b" and "./a" fail on a step.
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char(':')))
        return false;
    const QStringList steps = path.split(QLatin1Char('/'));
    return std::none_of(steps.cbegin(), steps.cend(), [](const QString &step) {
        return step.isEmpty() || step == QLatin1String(".") || step == QLatin1String("..");
    });
}

} // namespace

// With a null link pointer, links are left out of the list and not reported.
QStringList expandFileList(const QStringList &entries)
{
    QStringList files;
    for (const PackedFile &file : filesToPack(entries, nullptr))
        files << file.path;
    return files;
}

Result pack(const QStringList &entries, const QString &archivePath, qint64 volumeSize,
            const Hooks &hooks)
{
    Result result;
    QString link;
    // The list may be partial once a link is met, so it is only used when link stays empty.
    const QList<PackedFile> files = filesToPack(entries, &link);
    // Through a link the archive would carry a file from outside the data folder, and the
    // restore would bring it in as one of the office's own.
    if (!link.isEmpty()) {
        result.error = QStringLiteral("%1 è un collegamento simbolico: il salvataggio non segue "
                                      "i collegamenti, perché porterebbero nell'archivio file "
                                      "che non sono della cartella dei dati. Sostituirlo con il "
                                      "file o la cartella vera e ripetere il salvataggio.")
                           .arg(QDir::toNativeSeparators(link));
        return result;
    }
    // Sizes summed before packing, used only for the percentage.
    qint64 total = 0;
    for (const PackedFile &file : files)
        total += QFileInfo(file.path).size();

    // The first volume is opened before libarchive, so a folder that cannot be written fails
    // without an archive object.
    VolumeWriter writer(archivePath, volumeSize, hooks);
    if (!writer.begin()) {
        result.error = writer.error();
        return result;
    }
    struct archive *a = archive_write_new();
    // Abandoning first keeps archive_write_free, which flushes, from writing or asking for disks;
    // then the current volume is discarded. The writer's error wins, as it names the volume that
    // failed.
    auto fail = [&](const QString &text) {
        writer.abandon();
        archive_write_free(a);
        writer.cancel();
        result.error = !writer.error().isEmpty() ? writer.error() : text;
        return result;
    };
    archive_write_set_format_zip(a);
    if (archive_write_set_options(a, "zip:compression=deflate,zip:compression-level=9")
        != ARCHIVE_OK)
        return fail(QString::fromLocal8Bit(archive_error_string(a)));
    // Every byte goes straight to the volumes: no padding after the archive's end.
    archive_write_set_bytes_per_block(a, 0);
    // The writer is the client data given to writeCallback; no open or close callbacks are needed.
    if (archive_write_open(a, &writer, nullptr, writeCallback, nullptr) != ARCHIVE_OK)
        return fail(QString::fromLocal8Bit(archive_error_string(a)));

    qint64 done = 0;
    QByteArray buffer(kChunk, '\0');
    for (const PackedFile &packed : files) {
        const QString &path = packed.path;
        QFile file(path);
        const QFileInfo info(path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("Impossibile leggere il file %1:\n%2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
        // Each entry is a regular file with mode 0644, its size taken before reading and its
        // modification time in whole seconds.
        struct archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, packed.name.toUtf8().constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, info.size());
        archive_entry_set_mtime(entry, info.lastModified().toSecsSinceEpoch(), 0);
        const int header = archive_write_header(a, entry);
        archive_entry_free(entry);
        if (header != ARCHIVE_OK)
            return fail(QString::fromLocal8Bit(archive_error_string(a)));
        for (;;) {
            const qint64 got = file.read(buffer.data(), buffer.size());
            if (got < 0)
                return fail(QStringLiteral("Impossibile leggere il file %1:\n%2")
                                .arg(QDir::toNativeSeparators(path), file.errorString()));
            if (got == 0)
                break;
            // Fewer bytes taken than given, or -1, is a failure.
            if (archive_write_data(a, buffer.constData(), size_t(got)) != got)
                return fail(QString::fromLocal8Bit(archive_error_string(a)));
            done += got;
            if (hooks.progress)
                hooks.progress(info.fileName(), percentOf(done, total));
        }
        // A name is listed only once all of its data has been written.
        result.files << packed.name;
    }
    // Closing writes the zip's trailing records through the callback, which may still open a
    // further volume; only then is the last volume committed.
    if (archive_write_close(a) != ARCHIVE_OK)
        return fail(QString::fromLocal8Bit(archive_error_string(a)));
    archive_write_free(a);
    if (!writer.finish()) {
        result.error = writer.error();
        return result;
    }
    if (hooks.progress)
        hooks.progress(QString(), 100);
    result.ok = true;
    return result;
}

// The hooks and the folder are used as given; an entry not wanted, or not a regular file, is read
// past and left out of the result.
Result unpack(const QString &archivePath, const QString &folder, const Hooks &hooks,
              const Limits &limits)
{
    Result result;
    VolumeReader reader(archivePath, hooks);
    if (!reader.begin()) {
        result.error = reader.error();
        return result;
    }
    const QDir target(folder);
    struct archive *a = archive_read_new();
    auto fail = [&](const QString &text) {
        archive_read_free(a);
        result.error = text;
        return result;
    };
    // Only the zip format is enabled, so any other archive fails at open or at its first header.
    archive_read_support_format_zip(a);
    if (archive_read_open(a, &reader, nullptr, readCallback, nullptr) != ARCHIVE_OK)
        return fail(damaged(a, reader.error()));

    QByteArray buffer(kChunk, '\0');
    int entries = 0;
    qint64 total = 0;
    auto tooLarge = [&](const QString &name) {
        return fail(QStringLiteral("Il file %1 contenuto nell'archivio è troppo grande: "
                                   "l'archivio non è una copia di sicurezza del programma.")
                        .arg(name));
    };
    for (;;) {
        struct archive_entry *entry = nullptr;
        const int next = archive_read_next_header(a, &entry);
        if (next == ARCHIVE_EOF)
            break;
        if (next != ARCHIVE_OK)
            return fail(damaged(a, reader.error()));
        // Every header counts, skipped ones too, before any filter is applied.
        if (limits.maxEntries > 0 && ++entries > limits.maxEntries)
            return fail(QStringLiteral("L'archivio contiene più di %1 file: "
                                       "non è una copia di sicurezza del programma.")
                            .arg(limits.maxEntries));
        const char *utf8 = archive_entry_pathname_utf8(entry);
        const QString stored = utf8 ? QString::fromUtf8(utf8)
                                    : QString::fromLocal8Bit(archive_entry_pathname(entry));
        // Only the bare name counts: a folder, "..", or an absolute path in the archive can
        // never place a file outside the destination.
        const QString path = fromNative(stored);
        // The stored path is kept only when a keepsPath hook exists, the path is plain and
        // relative, and the hook accepts it; "dati/sub/a.txt" may stay whole, while "../x/a.txt"
        // always becomes "a.txt".
        const QString name = limits.keepsPath && isPlainRelativePath(path) && limits.keepsPath(path)
            ? path
            : path.section(QLatin1Char('/'), -1);
        // An entry ending in a slash leaves an empty name and is skipped like a folder.
        if (archive_entry_filetype(entry) != AE_IFREG || name.isEmpty()
            || name == QLatin1String(".") || name == QLatin1String("..")
            || (limits.wanted && !limits.wanted(name))) {
            if (archive_read_data_skip(a) != ARCHIVE_OK)
                return fail(damaged(a, reader.error()));
            continue;
        }
        // Two entries whose names differ only in letter case are one file on some systems:
        // the later one wins everywhere.
        for (qsizetype i = result.files.size() - 1; i >= 0; --i)
            if (result.files.at(i).compare(name, Qt::CaseInsensitive) == 0) {
                QFile::remove(target.filePath(result.files.at(i)));
                result.files.removeAt(i);
            }
        // Zero means no bound per file. The declared size is checked up front, and the bytes
        // really written are checked again in the loop, since a header may declare no size.
        const qint64 limit = limits.sizeLimit ? limits.sizeLimit(name) : 0;
        if (limit > 0 && archive_entry_size_is_set(entry) && archive_entry_size(entry) > limit)
            return tooLarge(name);
        // Only a kept path holds slashes; its folders are created below the destination.
        if (name.contains(QLatin1Char('/')))
            target.mkpath(QFileInfo(name).path());
        QFile out(target.filePath(name));
        // Truncate, so a file already present is replaced rather than partly overwritten.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(QStringLiteral("Impossibile scrivere il file %1:\n%2")
                            .arg(QDir::toNativeSeparators(out.fileName()), out.errorString()));
        for (;;) {
            const la_ssize_t got = archive_read_data(a, buffer.data(), size_t(buffer.size()));
            if (got < 0)
                return fail(damaged(a, reader.error()));
            if (got == 0)
                break;
            // The total counts bytes across all entries, including the one that breaks a bound.
            total += got;
            if ((limit > 0 && out.size() + got > limit)
                || (limits.totalLimit > 0 && total > limits.totalLimit))
                return tooLarge(name);
            if (out.write(buffer.constData(), got) != got)
                return fail(QStringLiteral("Impossibile scrivere il file %1:\n%2")
                                .arg(QDir::toNativeSeparators(out.fileName()), out.errorString()));
            // The percentage tells how far into the current volume reading is, not how far through
            // the archive.
            if (hooks.progress)
                hooks.progress(name, reader.percent());
        }
        out.close();
        result.files << name;
    }
    // The end of the entries is reached without error; a last progress of 100 with an empty name
    // marks completion.
    archive_read_free(a);
    if (hooks.progress)
        hooks.progress(QString(), 100);
    result.ok = true;
    return result;
}

} // namespace BackupArchive
