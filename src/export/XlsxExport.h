#pragma once

#include <QString>

struct ExportTable;

// The table as an Excel workbook of one sheet: the bands as merged cells above the captions, the
// header rows frozen, money as numbers formatted "#,##0.00" and dates as date cells, so that the
// office can sum and sort them; widths from what the columns hold.
namespace XlsxExport {

// Writes the workbook to `path`, replacing what is there. Throws Error, in Italian, on failure;
// the file may then be incomplete (TableExport writes to a temporary file for that reason).
void write(const ExportTable &table, const QString &path);

} // namespace XlsxExport
