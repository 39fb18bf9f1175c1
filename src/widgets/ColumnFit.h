#pragma once

#include <QString>
#include <QVector>

class QFontMetrics;

// How wide the columns of a grid are shown. Each column has the width it would like (from its
// caption and its field, or the one the user dragged it to) and, when it holds free text, a
// narrower width it can still live with. When the columns together are wider than the grid,
// the text columns give up width, in proportion to what they can give, so a list reads without
// scrolling sideways; money, dates and codes keep theirs, as a cut amount is a wrong amount.
// When they are narrower, the room left is shared among the columns in proportion to their
// widths, rather than all given to the last one.
struct ColumnNeed
{
    int natural = 0;
    int minimum = 0; // equal to natural for a column that must not shrink
    bool grows = true; // false for a width the user chose
};

QVector<int> fitColumns(const QVector<ColumnNeed> &needs, int available);

// A caption cut at the space that leaves its two lines the most even; the caption itself when
// it has no space or already has its own lines.
QString twoLineCaption(const QString &caption, const QFontMetrics &metrics);

// The width of a caption's widest line.
int captionTextWidth(const QString &caption, const QFontMetrics &metrics);
