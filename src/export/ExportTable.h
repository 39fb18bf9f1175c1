#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// A list as the user sees it, told without widgets: the captions of its columns, the bands whose
// captions stand above groups of them, and its rows in the order shown. The spreadsheet and the
// CSV writers read this and nothing else, so they are tested on small tables made by hand and
// the grids only have to describe themselves.
struct ExportTable
{
    enum class Kind {
        Text, // QString
        Money, // double; shown with two decimals and grouped thousands
        Number, // qint64 or double, as it stands
        Date, // QDate
    };

    struct Column
    {
        QString caption; // may hold a line break, as the grid's two-line titles do
        Kind kind = Kind::Text;
    };

    struct Band
    {
        QString caption;
        int firstColumn = 0;
        int columnCount = 0;
    };

    QString title; // names the sheet
    QList<Column> columns;
    QList<Band> bands;
    int frozenColumns = 0; // leading columns that stay at the left while the rest scrolls
    // One value per column. A null QVariant, an invalid QDate or an empty text is an empty cell.
    QList<QVariantList> rows;
};

// A text that a spreadsheet would take for a formula were it typed into a cell, or read from a
// CSV file: one that starts with "=", "+", "-", "@", a tab or a carriage return. A supplier's
// name or a note can be anything, and "=HYPERLINK(...)" in a cell is a link the office did not
// write; both writers keep such a text inert. Numbers, amounts and dates are cells of their own
// kinds and never pass here, so "-12,30" stays a negative amount.
inline bool looksLikeFormula(QStringView text)
{
    if (text.isEmpty())
        return false;
    switch (text.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return true;
    default:
        return false;
    }
}
