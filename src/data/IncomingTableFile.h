#pragma once

#include "data/FieldDef.h"

#include <QString>

// Whether a closed table file from elsewhere (an archive being restored, a folder copied by
// hand) can take the place of the table's file: the engine's check passes and the file holds
// the table with every field the program reads, or lacks only what the upgrade adds. Empty when
// it can; otherwise why not, in Italian for the user. Opens the file read-only.
QString tableFileProblem(const QString &path, const TableDef &def);
