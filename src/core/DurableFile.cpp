/*
 * Makes writes last through a power cut in the order they were made. syncFile reopens a file by
 * path and flushes it with fsync on Unix or _commit on Windows; on other platforms it flushes
 * nothing and reports true. writeAtomically writes through QSaveFile, flushes the temporary file
 * on Unix, lets commit rename it into place, and then flushes the parent folder.
 */
#include "core/DurableFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <io.h>
#endif

namespace DurableFile {

bool syncFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
#if defined(Q_OS_UNIX)
    return ::fsync(file.handle()) == 0;
#elif defined(Q_OS_WIN)
    return ::_commit(file.handle()) == 0;
#else
    return true;
#endif
}

void syncDirectory(const QString &path)
{
#if defined(Q_OS_UNIX)
    // O_DIRECTORY refuses anything that is not a folder; a folder that cannot be opened is passed
    // over without a word.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(path)
#endif
}

bool writeAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        return false;
    }
#if defined(Q_OS_UNIX)
    ::fsync(file.handle());
#endif
    // commit renames the temporary file over `path`; on Unix its bytes were flushed just before,
    // so the new name never points at unflushed data.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Without this flush the rename itself could be lost, leaving the old content in place after a
    // power cut.
    syncDirectory(QFileInfo(path).absolutePath());
    return true;
}

} // namespace DurableFile
