#pragma once

#include "data/FieldDef.h"

#include <QString>
#include <functional>

// The check and the repair of one table file of the data directory. Both work on a closed file:
// nobody may have it open, the program's own connection included.

struct TableFileCheck
{
    // SQLite's primary result code: 0 healthy, 11 damaged, 26 not a database, 10 input/output
    // error, 14 the file cannot be opened.
    int code = 0;
    QString message; // SQLite's own words (the first problems quick_check found)
    bool healthy() const { return code == 0; }
};

struct RepairReport
{
    bool ok = false;
    qint64 rowsRecovered = 0;
    // The best estimate of the rows the file held (the entries of its index, when readable);
    // -1 when nothing left in the file tells.
    qint64 rowsExpected = -1;
    QString damagedCopy; // where the damaged file was kept, under a name the table masks ignore
    QString error; // why the repair failed, for the user; the original file is then untouched
};

// Opens the file read-only and runs PRAGMA quick_check. A file with an interrupted transaction
// (a journal beside it) is checked as the next opening would see it: on a copy, rolled back.
TableFileCheck checkTableFile(const QString &path);

// Rebuilds the table file at `path` from every row that can still be read, through SQLite and by
// reading the b-tree pages directly. The new file is written beside the old one under
// repairWorkPath(path); only when it is complete is the damaged file renamed aside (with its
// journal, if any) and the new one put in its place. `progress` receives percentages, growing,
// ending at 100.
RepairReport repairTableFile(const QString &path, const TableDef &def,
                             const std::function<void(int)> &progress = {});

// The temporary name the rebuilt file is written under.
QString repairWorkPath(const QString &path);
