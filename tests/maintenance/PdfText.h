#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Reads a PDF back as the tests need it, through poppler's pdftotext (scripts/install-deps).
namespace PdfText {

struct Word
{
    QString text;
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    int page = 0;
};

// `pdftotext -layout`: the text as laid out, pages split by form feeds. Empty when pdftotext fails.
QString layoutText(const QString &pdfPath);
// `pdftotext -bbox`: every word with its box in points from the page's top left.
QList<Word> words(const QString &pdfPath);
// The printed lines of `pdfPath`, one entry per line of -layout text with trailing blanks dropped.
QStringList layoutLines(const QString &pdfPath);

} // namespace PdfText
