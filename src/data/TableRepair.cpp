/*
 * Checks a table file read-only and repairs it, reporting progress from 0 to 100 through a
 * callback. checkTableFile opens the file, or a replayed copy of it in a scratch directory when
 * one is needed, and returns the engine's primary code and message. repairTableFile reads the file
 * whole, salvages its rows into a work file named by repairWorkPath, and swaps that file in only
 * when writing succeeded. Every exit of the repair goes through `done`, so the callback always
 * ends at 100.
 */
#include "data/TableRepair.h"

#include "data/repair/FileSwap.h"
#include "data/repair/PageImage.h"
#include "data/repair/RebuiltFile.h"
#include "data/repair/Reporting.h"
#include "data/repair/Salvage.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <sqlite3.h>

// A repair reads the damaged file into memory once (PageImage), gathers every row it can from
// that copy (Salvage), writes them into a new file beside it (RebuiltFile) and only then swaps
// the new file in (FileSwap). Nothing is ever written to the damaged file.

using namespace Repair;

QString repairWorkPath(const QString &path)
{
    // Beside the damaged file: "Ditte.DAT" gives "Ditte.DAT.rebuild".
    return path + QStringLiteral(".rebuild");
}

TableFileCheck checkTableFile(const QString &path)
{
    TableFileCheck check;
    if (!QFileInfo(path).isFile()) {
        check.code = SQLITE_CANTOPEN;
        check.message = QStringLiteral("Il file %1 non esiste").arg(native(path));
        return check;
    }
    QTemporaryDir scratch;
    QString target = path;
    // When no copy can be made, the check falls back to the file itself. The scratch directory is
    // removed when the function returns.
    if (needsReplay(path) && scratch.isValid()) {
        const QString copy = replayedCopy(path, scratch.path());
        if (!copy.isEmpty())
            target = copy;
    }
    sqlite3 *db = nullptr;
    const QByteArray name = QFile::encodeName(target);
    const int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        // Masking with 0xff keeps the primary result code and drops the extended bits.
        check.code = rc & 0xff;
        check.message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    } else {
        check.code = quickCheck(db, &check.message);
    }
    sqlite3_close(db);
    return check;
}

RepairReport repairTableFile(const QString &path, const TableDef &def,
                             const std::function<void(int)> &progressCallback)
{
    RepairReport report;
    Progress progress(progressCallback);
    progress.report(0);
    auto done = [&]() -> RepairReport {
        progress.report(100);
        return report;
    };

    if (!QFileInfo(path).isFile()) {
        report.error = QStringLiteral("Il file %1 non esiste").arg(native(path));
        return done();
    }
    FileImage image;
    {
        QTemporaryDir scratch;
        QString source = path;
        if (needsReplay(path) && scratch.isValid()) {
            const QString copy = replayedCopy(path, scratch.path());
            if (!copy.isEmpty())
                source = copy;
        }
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly)) {
            report.error = QStringLiteral("Impossibile leggere il file %1: %2")
                               .arg(native(path), file.errorString());
            return done();
        }
        image.bytes = file.readAll();
        // readAll can stop short on a read error, so the error is checked before a partial image
        // is used.
        if (file.error() != QFileDevice::NoError) {
            report.error = QStringLiteral("Impossibile leggere il file %1: %2")
                               .arg(native(path), file.errorString());
            return done();
        }
    }
    progress.report(3);
    prepareImage(image);
    progress.report(5);

    const QString rebuilt = repairWorkPath(path);
    qint64 written = 0;
    qint64 expected = -1;
    {
        Salvage salvage(image, def, progress);
        salvage.run();
        Writer writer(rebuilt, salvage, def, image, progress);
        const bool ok = writer.write();
        written = writer.written;
        expected = salvage.expected;
        if (!ok) {
            report.error = writer.error;
        }
    }
    // A failed rebuild removes the work file and its "-journal" companion, so the next attempt
    // starts afresh; the damaged file is left as it was.
    if (!report.error.isEmpty()) {
        if (QFileInfo(rebuilt).isFile())
            QFile::remove(rebuilt);
        if (QFileInfo(rebuilt + QStringLiteral("-journal")).isFile())
            QFile::remove(rebuilt + QStringLiteral("-journal"));
        return done();
    }

    const QString aside = asidePathFor(path);
    if (!swapIn(path, rebuilt, aside, &report.error)) {
        QFile::remove(rebuilt);
        return done();
    }
    report.ok = true;
    report.rowsRecovered = written;
    // An expected count of -1 stays unknown; otherwise it is raised to at least the rows written,
    // so expected 90 with 95 written reports 95.
    report.rowsExpected = expected < 0 ? -1 : std::max(expected, written);
    report.damagedCopy = aside;
    return done();
}
