/*
 * Computes the display widths of grid columns from each column's natural and minimum width. Spare
 * room is spread over the growing columns in proportion to their natural widths. An overflow is
 * taken back from the columns' slack above their minimums. captionTextWidth and twoLineCaption
 * measure and split captions for the caller that builds the needs.
 */
#include "widgets/ColumnFit.h"

#include <QFontMetrics>
#include <QStringList>

QVector<int> fitColumns(const QVector<ColumnNeed> &needs, int available)
{
    QVector<int> widths;
    widths.reserve(needs.size());
    // These sums are long long, so products such as cut * spare below cannot overflow int.
    long long total = 0;
    long long slack = 0;
    for (const ColumnNeed &need : needs) {
        widths.append(need.natural);
        total += need.natural;
        slack += qMax(0, need.natural - need.minimum);
    }
    const long long excess = total - available;
    // A grid with no width yet keeps the natural widths.
    if (available <= 0)
        return widths;
    if (excess < 0) {
        long long growing = 0;
        for (const ColumnNeed &need : needs)
            growing += need.grows ? need.natural : 0;
        if (growing <= 0)
            return widths;
        // For example, with 300 available and growing columns of 100 and 50, the excess is -150
        // and growing is 150. The first gets 150*100/150 = 100 (to 200) and the second gets 50 (to
        // 100). Rounding down may leave a few pixels unused.
        for (int c = 0; c < needs.size(); ++c)
            if (needs.at(c).grows)
                widths[c] += int(-excess * needs.at(c).natural / growing);
        return widths;
    }
    if (excess == 0 || slack <= 0)
        return widths;
    // Never more than the columns can give; the rest of the excess stays as overflow.
    const long long cut = qMin(excess, slack);
    // Each column gives its share of the cut, rounded down; what rounding leaves is taken
    // from the first columns that still have some to give, so the total comes out exact.
    long long given = 0;
    for (int c = 0; c < needs.size(); ++c) {
        const int spare = qMax(0, needs.at(c).natural - needs.at(c).minimum);
        // For example, with an excess of 5 and spares of 3 and 3 (slack 6), the shares are 5*3/6 =
        // 2 each, so 4 are given. The loop below takes the last pixel from the first column still
        // above its minimum.
        const int share = int(cut * spare / slack);
        widths[c] -= share;
        given += share;
    }
    for (int c = 0; c < needs.size() && given < cut; ++c) {
        if (widths.at(c) > needs.at(c).minimum) {
            --widths[c];
            ++given;
        }
    }
    return widths;
}

int captionTextWidth(const QString &caption, const QFontMetrics &metrics)
{
    int width = 0;
    for (const QString &line : caption.split(QLatin1Char('\n')))
        width = qMax(width, metrics.horizontalAdvance(line));
    return width;
}

QString twoLineCaption(const QString &caption, const QFontMetrics &metrics)
{
    if (caption.contains(QLatin1Char('\n')))
        return caption;
    QString best = caption;
    int bestWidth = metrics.horizontalAdvance(caption);
    // Only spaces after the first character are tried. The split whose wider line is narrowest
    // wins, and it must be narrower than the caption on one line.
    for (qsizetype at = caption.indexOf(QLatin1Char(' ')); at > 0;
         at = caption.indexOf(QLatin1Char(' '), at + 1)) {
        const QString candidate = caption.left(at) + QLatin1Char('\n') + caption.mid(at + 1);
        const int width = captionTextWidth(candidate, metrics);
        if (width < bestWidth) {
            best = candidate;
            bestWidth = width;
        }
    }
    return best;
}
