#pragma once

#include "data/Budget.h"
#include "import/SheetFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What importing the accounting office's table of chapters or of commitments would do, line by
// line, before anything is stored: the window shows it, and hands the additions and the changes
// to the ledger only when the user confirms. Pure: it reads the sheet and the registers given.
//
// The first row names the columns, in any order and letter case (spaces and underscores do not
// count): Capitolo, Articolo, Descrizione, Missione, Programma, Titolo, Macroaggregato,
// PianoDeiConti for the chapters; Anno, Numero, Capitolo, Importo, Descrizione for the
// commitments. Articolo may be left out (a commitment's Capitolo may then read "123/4"), and so
// may a commitment's Descrizione; other columns are ignored.
namespace BudgetImport {

enum class Outcome { Added, Changed, Unchanged, Refused };
// "Nuovo", "Modificato", "Invariato", "Scartato".
QString outcomeText(Outcome outcome);

struct Line
{
    int row = 0; // the row of the file
    Outcome outcome = Outcome::Refused;
    QStringList values; // as read, one for each of the plan's columns
    QString note; // refused: why; changed: what changes
};

template<typename Record> struct Plan
{
    QStringList columns; // the captions of the lines' values
    QList<Line> lines;
    QList<Record> added;
    QList<Record> changed; // with the stored record's id

    int count(Outcome outcome) const
    {
        int n = 0;
        for (const Line &line : lines)
            n += line.outcome == outcome ? 1 : 0;
        return n;
    }
};
using ChapterPlan = Plan<Budget::Chapter>;
using CommitmentPlan = Plan<Budget::Commitment>;

// A chapter already in `stored` with the same Capitolo and Articolo is changed when any of its
// values differs. Refused: a line whose coding OfficeRules refuses, with a value longer than the
// register keeps, or whose chapter is on more than one line (each of them). Throws
// SheetFile::SheetError for a file without rows or without a required column.
ChapterPlan planChapters(const SheetFile::Sheet &sheet, const QList<Budget::Chapter> &stored);

// Commitments are matched by Anno and Numero in `stored`. Refused beyond OfficeRules: a year
// other than `year` (the open one; 0 takes any), a chapter not in `chapters`, a number that is
// on more than one line, an amount that cannot be read or has more than two decimals.
CommitmentPlan planCommitments(const SheetFile::Sheet &sheet, int year,
                               const QList<Budget::Commitment> &stored,
                               const QList<Budget::Chapter> &chapters);

// An amount written the Italian way: "1.234,56", "1234,56", "1234", with or without "€";
// nothing when the text is not one ("1234.56" is refused rather than guessed).
std::optional<double> italianAmount(const QString &text);

} // namespace BudgetImport
