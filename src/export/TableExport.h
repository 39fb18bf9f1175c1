#pragma once

#include <QString>

struct ExportTable;

// Writing a list to a file the user chose, as a workbook or as CSV. The file is written under a
// temporary name in the same folder and renamed over the chosen one only when it is complete: a
// failure leaves whatever file was there as it was.
namespace TableExport {

enum class Format { Xlsx, Csv };

// The filters a save dialog offers, the workbook first.
QString workbookFilter();
QString csvFilter();
QString fileFilters();

// ".csv" asks for CSV, ".xlsx" for a workbook (any case); other names ask for nothing.
bool formatOfPath(const QString &path, Format *format);
// The format of a dialog's filter, the workbook when it names neither.
Format formatOfFilter(const QString &filter);
QString suffix(Format format); // "xlsx", "csv"

// Throws Error with the Italian text to show.
void writeFile(const ExportTable &table, const QString &path, Format format);

} // namespace TableExport
