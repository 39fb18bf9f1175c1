#include "maintenance/VersionHistory.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

namespace {
struct Edition
{
    const char *version;
    QStringList changes;
};

const QString kIndent(9, QLatin1Char(' '));

// One printed line of `text` that fits in `width`: up to the last blank that fits, or as many
// characters as fit when there is none.
qsizetype fittingLength(const QFontMetrics &metrics, const QString &text, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text.size();
    qsizetype fit = 0;
    while (fit < text.size() && metrics.horizontalAdvance(text.left(fit + 1)) <= width)
        ++fit;
    const qsizetype blank = text.lastIndexOf(QLatin1Char(' '), fit);
    if (blank > kIndent.size())
        return blank + 1;
    // Every printed piece takes something past the indentation, or a page narrower than it
    // would print blank lines for ever.
    return qMin(text.size(), qMax(fit, kIndent.size() + 1));
}
} // namespace

QStringList versionHistoryLines()
{
    // Newest first. The typing in 4.01 is how users have always read it: it stays.
    const QList<Edition> editions = {
        {"13.00", {QStringLiteral("-> Gestione Esercizio Finanziario 2017")}},
        {"12.00", {QStringLiteral("-> Gestione Esercizio Finanziario 2016")}},
        {"11.00", {QStringLiteral("-> Gestione Esercizio Finanziario 2015")}},
        {"10.00", {QStringLiteral("-> Gestione Esercizio Finanziario 2014")}},
        {"9.00", {QStringLiteral("-> Gestione Esercizio Finanziario 2013")}},
        {"8.00", {QStringLiteral("-> Gestione Esercizio Finanziario 2012")}},
        {"7.00", {QStringLiteral("-> Gestione Esercizio Finanziario 2011")}},
        {"6.00", {QStringLiteral("-> Gestione Esercizio Finanziario 2010")}},
        {"5.00", {QStringLiteral("-> Gestione Esercizio Finanziario 2009")}},
        {"4.01", {QStringLiteral("-> Calcolo al centesiomo della disponibilità in un esercizio")}},
        {"4.00", {QStringLiteral("-> Gestione Esercizio Finanziario 2008")}},
        {"3.01",
         {QStringLiteral("-> Verbale Trimestrale di Cassa"),
          QStringLiteral("-> Rendiconto della Gestione")}},
        {"3.00", {QStringLiteral("-> Gestione Esercizio Finanziario 2007")}},
    };
    QStringList lines;
    for (const Edition &edition : editions) {
        if (!lines.isEmpty())
            lines << QStringLiteral(" ");
        lines << QStringLiteral("*** VERSIONE ") + QLatin1String(edition.version)
                + QStringLiteral(" ***");
        lines << edition.changes;
    }
    return lines;
}

QStringList historyPrintLines(const QStringList &textLines)
{
    // The title has always carried a carriage return between its two parts, and a carriage
    // return alone never moved the printout to a new line: the two parts print joined.
    const QString title = kIndent + QStringLiteral("Storico delle versioni di ORDAVO\r")
        + QStringLiteral("Gestione Servizio Economato");
    QStringList lines {QString(), QString(), QString(title).remove(QLatin1Char('\r')), QString(),
                       QString()};
    for (const QString &line : textLines)
        lines << kIndent + line;
    return lines;
}

bool printPlainText(QPrinter *printer, const QStringList &lines)
{
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    // Plain text, as a line printer would give it: the indentation in blanks lines up only in a
    // fixed-pitch font.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    painter.setFont(font);
    const QFontMetrics metrics(font, painter.device());
    const int width = painter.device()->width();
    const int height = painter.device()->height();
    const int step = metrics.lineSpacing();

    int y = 0;
    auto printLine = [&](const QString &text) {
        if (y + step > height && y > 0) {
            printer->newPage();
            y = 0;
        }
        if (!text.isEmpty())
            painter.drawText(0, y + metrics.ascent(), text);
        y += step;
    };
    for (QString line : lines) {
        line.remove(QLatin1Char('\r'));
        if (line.isEmpty()) {
            printLine(line);
            continue;
        }
        while (!line.isEmpty()) {
            const qsizetype length = fittingLength(metrics, line, width);
            printLine(line.left(length));
            line = line.mid(length);
            if (!line.isEmpty())
                line = kIndent + line;
        }
    }
    return painter.end();
}
