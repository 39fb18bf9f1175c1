#pragma once

#include "core/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The tables the accounting office hands over: a CSV file as an Italian spreadsheet writes it
// (semicolons, UTF-8 or the Windows code page) or an Excel workbook, of which the first sheet is
// read. The files come from outside: everything in them is bounded (file, each member of the
// workbook's ZIP as it is unpacked, rows, columns, the length of a cell, the XML's nesting and
// attributes) and read in loops, never by recursion on what the file holds.
namespace SheetFile {

constexpr qint64 kMaxFileSize = 20 * 1024 * 1024;
// Unpacked, each member of a workbook read: far above what 100,000 rows of a few columns take,
// and far below what a ZIP bomb unpacks to.
constexpr qint64 kMaxMemberSize = 64 * 1024 * 1024;
constexpr int kMaxMembers = 10000; // entries of the workbook's ZIP looked at
constexpr int kMaxRows = 100000;
constexpr int kMaxColumns = 256;
constexpr int kMaxCellLength = 4000; // characters

// One cell. A workbook's number cell also carries its number, which needs no reading: an amount
// typed as a number in Excel is never a text with separators.
struct Cell
{
    QString text; // as written; a number cell's number plainly ("101", "1234.5")
    std::optional<double> number;
    bool operator==(const Cell &) const = default;
};

struct Row
{
    int number = 0; // the row's number as the spreadsheet shows it, from 1
    QList<Cell> cells; // from the first column; a column skipped is an empty cell
};

// The rows that hold something, in their order: rows whose cells are all empty are left out.
struct Sheet
{
    QList<Row> rows;
};

// Why a file was not read: the text says it to the user, in Italian.
class SheetError : public Error
{
public:
    using Error::Error;
};

// Reads the file as a workbook when it is a ZIP (whatever its name says), else as CSV.
Sheet read(const QString &path);
Sheet readCsv(const QByteArray &bytes);
Sheet readXlsx(const QByteArray &bytes);

// A CSV file's text: UTF-8 when its bytes are valid UTF-8 (with or without the byte order
// mark), else the Windows code page in which an Italian Excel saves "CSV (delimitato dal
// separatore di elenco)".
QString decodeCsv(const QByteArray &bytes);

} // namespace SheetFile
