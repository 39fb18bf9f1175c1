#pragma once

#include <QBrush>
#include <QColor>
#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QTextFrame>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QTextDocument;
class QTextLayout;
class QTextTable;

// Lays out a document read from HTML in pages of a fixed height and paints them, band by band:
// each paragraph and each table row is measured once with the font's metrics, the rows are placed
// one under the other and go on to the next page where they no longer fit, with the table's
// header rows repeated on top, and the tables' lines are drawn as filled strips.
//
// The document only holds what the HTML says (paragraphs, their formats, the tables and their
// cells); Qt's own document layout is never run on it, which on a long table with collapsed
// borders costs many times the drawing itself. The rules followed are those of that layout, so
// a page looks as it always did: the same widths of columns, the same margins between paragraphs,
// the same page breaks for rows of one line.
//
// The work goes in steps (layoutSome()), so a window can show the first pages while the rest is
// being laid out.
class BandLayout
{
public:
    // Units are those of the paint device the document's fonts were set for; `pxScale` turns the
    // CSS pixels of the HTML (margins, padding, borders) into them. pageHeight <= 0: one page as
    // long as the text (the page bands).
    BandLayout(QTextDocument *document, double width, double pageHeight, double pxScale);
    ~BandLayout();
    BandLayout(const BandLayout &) = delete;
    BandLayout &operator=(const BandLayout &) = delete;

    // Lays out at least `rows` more rows or paragraphs; true once the whole document is laid out.
    bool layoutSome(int rows);
    void layoutAll();
    bool finished() const { return m_done; }

    // Pages so far; all of them once finished().
    int pageCount() const;
    // Pages that nothing more will be added to.
    int completePages() const;
    // The height the text takes (for the page bands, laid out as one page).
    double height() const { return m_bottom; }

    // Draws page `page` with its top left corner at `origin`.
    void paintPage(QPainter *painter, int page, const QPointF &origin) const;

    struct Hit
    {
        int page;
        QRectF rect; // on the page, from its top left corner
    };
    // Every occurrence of `text`, ignoring letter case, in reading order.
    QList<Hit> find(const QString &text) const;

private:
    struct Lines
    {
        QTextLayout *layout;
        int first;
        int end;
        QPointF origin; // where the layout's 0,0 stands on the page
        QString text; // the paragraph's, for the search
    };
    struct Page
    {
        std::vector<std::pair<QRectF, QBrush>> fills;
        // Joined when the page is first drawn: nothing is added to a page drawn, but the last.
        mutable std::vector<std::pair<QRectF, QColor>> rules;
        mutable bool merged = false;
        std::vector<Lines> texts;
    };
    static std::vector<std::pair<QRectF, QColor>>
    mergedRules(std::vector<std::pair<QRectF, QColor>> rules);
    // What a cell or a paragraph puts down, relative to its own top left corner.
    struct Piece
    {
        std::vector<std::pair<QRectF, QBrush>> fills;
        std::vector<std::pair<QRectF, QColor>> rules;
        std::vector<Lines> texts;
        void shift(const QPointF &by);
        void append(const Piece &other, const QPointF &at);
    };
    struct TableGeometry;
    struct TableState;

    // Lays out one block with its lines at 0,0; returns its height. `share`: the block may be
    // drawn with the lines of an earlier one that reads the same (a cell, never a paragraph of
    // the page's flow, whose own lines are cut between pages).
    double layoutBlock(const QTextBlock &block, double width, Piece &out, double *minWidth,
                       double *maxWidth, bool share = false);
    static bool fitsOnItsLine(const QTextLayout *layout, qsizetype textLength, double width);
    static QRectF horizontalRule(const QTextBlock &block, double width, double height);
    // A flow of blocks and tables (a cell's content), unpaged; returns its height.
    double layoutFlow(QTextFrame::iterator it, double width, Piece &out, int depth,
                      double *minWidth = nullptr, double *maxWidth = nullptr);
    void measureTable(QTextTable *table, double width, TableGeometry &geometry, int depth);
    // One row of a table laid out, with the rows its cells span (up to *end): the cells and
    // their lines, relative to the row's top.
    double layoutRows(QTextTable *table, const TableGeometry &geometry, int row, int *end,
                      Piece &out, int depth);
    double layoutTableUnpaged(QTextTable *table, double width, Piece &out, int depth);

    Page &pageAt(int page);
    void put(const Piece &piece, const QPointF &at); // at: in the flow's coordinates
    void putLines(const QTextBlock &block, int first, int end, double y);
    void newPage();
    double pageEnd() const;

    bool stepTable(int &budget);

public:
    // What makes two cells' lines the same: their text, their formats (the document keeps one
    // index per distinct format) and the width they are broken to.
    struct SameCell
    {
        QString text;
        double width = 0;
        int blockFormat = -1;
        int blockCharFormat = -1;
        int charFormat = -1;
        bool operator==(const SameCell &other) const;
    };

private:
    struct SharedLines
    {
        QTextLayout *layout;
        double height;
        std::optional<QRectF> rule;
        double minWidth; // measured for a column's width
        double maxWidth;
    };
    QHash<SameCell, SharedLines> m_sameCells;
    QHash<SameCell, SharedLines> m_measuredCells;

    QTextDocument *m_document;
    double m_width;
    double m_pageHeight;
    double m_px;
    QTextFrame::iterator m_it;
    bool m_started = false;
    bool m_done = false;
    double m_y = 0;
    double m_bottom = 0;
    // The previous item of the flow, for the margins between paragraphs.
    bool m_previousIsBlock = false;
    double m_previousBottomMargin = 0;
    QTextFrame *m_previousTable = nullptr;
    std::unique_ptr<TableState> m_table;
    std::vector<Page> m_pages;
};

size_t qHash(const BandLayout::SameCell &key, size_t seed = 0);
