#pragma once

#include <QByteArray>

struct ExportTable;

// The table as a CSV file the way Italian spreadsheets read one: ";" between fields, a decimal
// comma without thousands grouping, dates as dd/mm/yyyy, UTF-8 with a byte order mark (without it
// Excel reads the file as the system's code page), CRLF line ends, and fields holding ";", '"' or
// a line break between double quotes, with inner quotes doubled. One header line with the column
// captions (a caption's line break becomes a space); the bands are left out. A text cell that a
// spreadsheet would evaluate (see looksLikeFormula) starts with an apostrophe.
namespace CsvExport {

QByteArray toBytes(const ExportTable &table);

} // namespace CsvExport
