#pragma once

#include <QByteArray>
#include <QString>

// Writes that must survive a power cut in the order they were made: a file's bytes reach the
// disk before a rename that depends on them, and a rename is on the disk before the next step.
namespace DurableFile {

// Flushes the file's bytes to the disk; false if it cannot be opened.
bool syncFile(const QString &path);
// Flushes the folder's list of names, so that a rename or a removal in it is on the disk.
void syncDirectory(const QString &path);
// Writes `bytes` under a temporary name, flushes them, and renames the file into place: the
// file then holds either its old content or all of the new.
bool writeAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace DurableFile
