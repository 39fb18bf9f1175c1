#pragma once

#include "data/CodingGroups.h"
#include "export/ExportTable.h"

class TDm;

// "Esporta per la ragioneria": what the accounts office needs from a statement to issue its
// payment orders, one line per chapter and commitment with the harmonised coding, the sum of the
// vouchers' totals and their number; the vouchers without coding on a line of their own.
namespace AccountsExport {

ExportTable table(const QList<CodingGroups::Group> &groups, const QString &title);
// The current statement's lines, read from the tables now. Throws the engine's DbError.
ExportTable statementTable(TDm &dm, const QString &title);

} // namespace AccountsExport
