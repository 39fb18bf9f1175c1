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

// In the order the data module opens them.
const QList<const TableDef *> &all();
} // namespace TableDefs
