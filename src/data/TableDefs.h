#pragma once

#include "data/FieldDef.h"

// The tables of the data directory, with their fields in file order: the seven of the ledger,
// then those of the harmonised budget and of the office's rules, which sit beside them so that
// the seven keep their fields and every earlier file, backup and tool keeps reading them.
namespace TableDefs {
const TableDef &esercizi();
const TableDef &rendiconto();
const TableDef &buoni();
const TableDef &buoniItems();
const TableDef &rimborsi();
const TableDef &ditte();
const TableDef &storico();

// The office's spending chapters with their harmonised coding (missione, programma, titolo,
// macroaggregato, the fifth level of the chart of accounts), and the year's commitments on them.
const TableDef &capitoli();
const TableDef &impegni();
// What a voucher carries beyond its archive's fields, one row per voucher (ID_BUONO): its
// harmonised coding, CIG or exemption, kind of expense, split payment and means of payment.
const TableDef &buoniAggiuntivi();
// The kinds of expense the office's regulation allows, with their ceilings.
const TableDef &tipiSpesa();
// The office's settings (key, value): the cash threshold, the CIG exemption, generic words.
const TableDef &impostazioni();
// The ledger's journal: every act on the ledger's tables, in order, each entry chained to the
// one before by its SHA-256 (see data/Journal).
const TableDef &giornale();

// A field that a later version added to a table: a file without it is brought up to date at
// opening instead of being refused.
bool addedByUpgrade(const TableDef &def, const QString &field);

// In the order the data module opens them.
const QList<const TableDef *> &all();
// The engine attaches at most ten files to one connection, so the tables live on two: the
// ledger's, where every act that changes a voucher commits at once (the seven and the vouchers'
// extras), and the registers' (chapters, commitments, kinds of expense, settings), which change
// on their own and are only read while a voucher is stored. TDm::DataBase and TDm::Registers.
const QList<const TableDef *> &ledger();
const QList<const TableDef *> &registers();

// A table a later version added beside the seven: a data directory made before it has no file
// for it, which is then created empty without asking (see Database::open).
bool addedLater(const TableDef &def);
// The journal is created empty whenever its file is missing, without asking: a data directory
// kept before it, or a backup made before it, starts its chain with a seal at the next opening
// (and that seal, with its date, is what "Verifica archivio" shows as the chain's beginning).
bool createdWhenMissing(const TableDef &def);
} // namespace TableDefs
