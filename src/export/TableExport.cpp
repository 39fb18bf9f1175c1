#include "export/TableExport.h"

#include "core/Error.h"
#include "export/CsvExport.h"
#include "export/ExportTable.h"
#include "export/XlsxExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A file written under a temporary name beside its target and renamed over it once complete.
// The rename replaces the target in one step; until then the target is untouched, and a write
// that fails takes its temporary file away with it.
class ReplacingWrite
{
public:
    explicit ReplacingWrite(const QString &target) : m_target(QFileInfo(target).absoluteFilePath())
    {
        const QFileInfo info(m_target);
        if (info.isDir())
            throw Error(QStringLiteral("Impossibile salvare il file \"%1\": è una cartella.")
                            .arg(shown(m_target)));
        // Created new, never opened over a file someone else made; with the permissions a new
        // file of the user gets, or those of the file it replaces.
        for (int attempt = 0; attempt < 16 && !m_file.isOpen(); ++attempt) {
            m_file.setFileName(
                QStringLiteral("%1/.%2.%3.tmp")
                    .arg(info.absolutePath(), info.fileName())
                    .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
            if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                break;
            if (m_file.error() != QFileDevice::OpenError || !m_file.exists())
                throw Error(QStringLiteral("Impossibile salvare il file \"%1\": la cartella non "
                                           "esiste o non si può scrivere (%2).")
                                .arg(shown(m_target), m_file.errorString()));
        }
        if (!m_file.isOpen())
            throw Error(QStringLiteral("Impossibile salvare il file \"%1\".").arg(shown(m_target)));
        if (info.exists())
            m_file.setPermissions(QFile::permissions(m_target));
    }

    ~ReplacingWrite()
    {
        if (!m_committed) {
            m_file.close();
            QFile::remove(m_file.fileName());
        }
    }

    ReplacingWrite(const ReplacingWrite &) = delete;
    ReplacingWrite &operator=(const ReplacingWrite &) = delete;

    QFile &file() { return m_file; }
    QString temporaryPath() const { return m_file.fileName(); }
    QString targetPath() const { return m_target; }

    void commit()
    {
        if (m_file.isOpen()) {
            if (!m_file.flush())
                failWriting(m_file.errorString());
            m_file.close();
        }
        syncToDisk();
        std::error_code error;
        std::filesystem::rename(QFile::encodeName(m_file.fileName()).toStdString(),
                                QFile::encodeName(m_target).toStdString(), error);
        if (error)
            throw Error(QStringLiteral("Impossibile sostituire il file \"%1\": %2.")
                            .arg(shown(m_target), QString::fromLocal8Bit(error.message())));
        m_committed = true;
    }

    [[noreturn]] void failWriting(const QString &detail)
    {
        throw Error(
            QStringLiteral("Impossibile salvare il file \"%1\": %2.").arg(shown(m_target), detail));
    }

private:
    // The bytes are on the disk before the name points at them: a power cut after the rename
    // must not leave an empty file where the old one was.
    void syncToDisk()
    {
#if defined(Q_OS_UNIX)
        QFile file(m_file.fileName());
        if (file.open(QIODevice::ReadWrite) && ::fsync(file.handle()) != 0)
            failWriting(QString::fromLocal8Bit(std::strerror(errno)));
#endif
    }

    QString m_target;
    QFile m_file;
    bool m_committed = false;
};

} // namespace

namespace TableExport {

QString workbookFilter()
{
    return QStringLiteral("Cartella di lavoro Excel (*.xlsx)");
}

QString csvFilter()
{
    return QStringLiteral("CSV (separatore punto e virgola) (*.csv)");
}

QString fileFilters()
{
    return workbookFilter() + QStringLiteral(";;") + csvFilter();
}

bool formatOfPath(const QString &path, Format *format)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xlsx"))
        *format = Format::Xlsx;
    else if (suffix == QLatin1String("csv"))
        *format = Format::Csv;
    else
        return false;
    return true;
}

Format formatOfFilter(const QString &filter)
{
    return filter.contains(QLatin1String("*.csv")) ? Format::Csv : Format::Xlsx;
}

QString suffix(Format format)
{
    return format == Format::Csv ? QStringLiteral("csv") : QStringLiteral("xlsx");
}

void writeFile(const ExportTable &table, const QString &path, Format format)
{
    ReplacingWrite target(path);
    if (format == Format::Csv) {
        const QByteArray bytes = CsvExport::toBytes(table);
        if (target.file().write(bytes) != bytes.size())
            target.failWriting(target.file().errorString());
    } else {
        // The library opens the file by its name and writes it whole.
        target.file().close();
        XlsxExport::write(table, target.temporaryPath(), target.targetPath());
    }
    target.commit();
}

} // namespace TableExport
