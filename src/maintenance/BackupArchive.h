#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The backup archive: a ZIP stream (deflate at level 9) of bare file names, cut into volumes of
// a given size when it must fit removable disks. A single-volume archive is an ordinary ZIP file
// that any archive program opens; the volumes of a split one, joined end to end, are one too.
// Further volumes are named after the first: "VIZIRI.001", "VIZIRI.002", ...
namespace BackupArchive {

struct Hooks
{
    // The file being worked on and the percentage done (0 to 100).
    std::function<void(const QString &file, int percent)> progress;
    // Volume `number` (2 for the first change) is wanted: the user swaps the disk.
    std::function<void(int number)> needDisk;
    // Volume `number` is not at `path` after the prompt: true to look again, false to give up.
    std::function<bool(int number, const QString &path)> volumeMissing;
};

struct Result
{
    bool ok = false;
    QString error; // in Italian, for the user
    QStringList files; // the names packed or unpacked, in archive order
};

// The name of volume `number` (1-based) of the archive whose first volume is `first`.
QString volumeName(const QString &first, int number);

// The files an archive list names: each entry is a folder followed by a file name or a mask
// ("*.DAT"), matched without regard to letter case, or a folder followed by "/**" for every file
// beneath it, at any depth, where no symbolic link is followed. Files that do not exist are left
// out.
QStringList expandFileList(const QStringList &entries);

// Packs every file of the expanded list into `archive`; volumeSize 0 writes one file of any
// size. A symbolic link below a "/**" folder (or that folder itself) stops it before anything is
// written, with a message that names the link. A volume is written under a temporary name and takes
// its own name only when complete, so an archive of the same name is replaced only by a whole new
// one.
Result pack(const QStringList &entries, const QString &archive, qint64 volumeSize,
            const Hooks &hooks);

// What an unpack takes from an archive, so that no archive can fill the disk or keep the program
// busy for minutes: the entries `wanted` accepts (every one when unset), each at most
// `sizeLimit` bytes (no limit when unset or 0), all together at most `totalLimit` bytes, and an
// archive of at most `maxEntries` entries (0: any number). Sizes are counted while unpacking,
// not only as the archive declares them.
struct Limits
{
    std::function<bool(const QString &name)> wanted;
    std::function<qint64(const QString &name)> sizeLimit;
    qint64 totalLimit = 0;
    int maxEntries = 0;
    // Entries under a folder this accepts ("Allegati/2026/buono-7/scontrino.pdf") keep their
    // place below `folder`, when every step of their path is a plain name; all others are
    // unpacked under their bare names.
    std::function<bool(const QString &path)> keepsPath;
};

// Unpacks `archive` into `folder` under the bare names of its entries; only regular files are
// written, and no name from the archive can lead out of `folder`. Reads further volumes as
// the stream needs them.
Result unpack(const QString &archive, const QString &folder, const Hooks &hooks,
              const Limits &limits = {});

} // namespace BackupArchive
