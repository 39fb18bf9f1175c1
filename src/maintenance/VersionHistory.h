#pragma once

#include <QStringList>

class QPrinter;

// The version history shown in "Storico delle versioni", one entry per edition, newest first:
// a heading line, the "-> " lines below it and a line holding one blank between two entries.
QStringList versionHistoryLines();

// The lines of the history printout for what the window holds: two empty lines, the title, two
// empty lines, then every line of the text after nine blanks.
QStringList historyPrintLines(const QStringList &textLines);

// Prints `lines` as plain text in a fixed-pitch font, one printed line each, from the top of the
// first page; a line wider than the page goes on below it, and a long text on further pages. A
// carriage return alone does not start a new printed line. False when the job cannot start.
bool printPlainText(QPrinter *printer, const QStringList &lines);
