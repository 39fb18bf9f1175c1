#pragma once

#include <QString>

struct ExportTable;

// The table as an Excel workbook of one sheet: the bands as merged cells above the captions, the
// header rows frozen, money as numbers formatted "#,##0.00" and dates as date cells, so that the
// office can sum and sort them; widths from what the columns hold. Texts are string cells, which
// no spreadsheet evaluates; one that looks like a formula (see looksLikeFormula) is also
// formatted as text, so that editing the cell keeps it a text.
namespace XlsxExport {

// Writes the workbook to `path`, replacing what is there. Throws Error, in Italian, on failure,
// naming `shownPath`: TableExport writes to a temporary file beside the one the user chose, for
// the file may then be incomplete, and the user knows only the name chosen.
void write(const ExportTable &table, const QString &path, const QString &shownPath);

} // namespace XlsxExport
