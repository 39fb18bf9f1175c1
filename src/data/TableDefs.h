#pragma once

#include "data/FieldDef.h"

// The seven tables of the data directory, with their fields in file order.
namespace TableDefs {
const TableDef &esercizi();
const TableDef &rendiconto();
const TableDef &buoni();
const TableDef &buoniItems();
const TableDef &rimborsi();
const TableDef &ditte();
const TableDef &storico();

// A field that a later version added to a table: a file without it is brought up to date at
// opening instead of being refused.
bool addedByUpgrade(const TableDef &def, const QString &field);

// In the order the data module opens them.
const QList<const TableDef *> &all();
} // namespace TableDefs
