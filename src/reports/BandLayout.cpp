#include "reports/BandLayout.h"

#include <QPainter>
#include <QPalette>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>

namespace {

// Tables inside cells are laid out inside their cell; deeper than this, a table's cells are
// read as plain paragraphs, so a template cannot make the layout recurse without end.
constexpr int kMaxTableDepth = 4;

constexpr double kUnbounded = 1e9;

Qt::Alignment blockAlignment(const QTextDocument *document, const QTextBlockFormat &format)
{
    if (format.hasProperty(QTextFormat::BlockAlignment))
        return format.alignment();
    return document->defaultTextOption().alignment();
}

// The colour of a table's lines: the border colour the HTML gives, Qt's dark grey otherwise, in
// the shade of its "outset" style, lighter above and on the left, darker below and on the right.
QColor lineColour(const QTextTableFormat &format, bool topOrLeft)
{
    const QBrush brush = format.borderBrush();
    const QColor base = brush.style() == Qt::NoBrush ? QColor(Qt::darkGray) : brush.color();
    switch (format.borderStyle()) {
    case QTextFrameFormat::BorderStyle_Outset:
    case QTextFrameFormat::BorderStyle_Ridge:
        return topOrLeft ? base.lighter(150) : base.darker(150);
    case QTextFrameFormat::BorderStyle_Inset:
    case QTextFrameFormat::BorderStyle_Groove:
        return topOrLeft ? base.darker(150) : base.lighter(150);
    default:
        return base;
    }
}

} // namespace

struct BandLayout::TableGeometry
{
    std::vector<double> columnX; // where each column's cell box starts, from the table's left
    std::vector<double> columnWidth;
    double left = 0; // the table's left edge in its flow
    double width = 0;
    double border = 0; // the width of a line, 0 without lines
    double outerBorder = 0;
    double frameBorder = 0; // the frame's own line, kept on each side of the rows
    double padding = 0;
    double firstRowY = 0; // from the table's top
    double bottomExtra = 0; // under the last row
    int headerRows = 0;
    QColor upper;
    QColor lower;
};

struct BandLayout::TableState
{
    QTextTable *table = nullptr;
    TableGeometry geometry;
    int row = 0;
    double rowY = 0; // where the next row goes, in the flow
    Piece header; // the header rows, relative to the top of the first
    double headerHeight = 0;
    int rowsOnPage = 0;
    int page = 0;
};

void BandLayout::Piece::shift(const QPointF &by)
{
    for (auto &fill : fills)
        fill.first.translate(by);
    for (auto &rule : rules)
        rule.first.translate(by);
    for (auto &text : texts)
        text.origin += by;
}

void BandLayout::Piece::append(const Piece &other, const QPointF &at)
{
    for (const auto &fill : other.fills)
        fills.emplace_back(fill.first.translated(at), fill.second);
    for (const auto &rule : other.rules)
        rules.emplace_back(rule.first.translated(at), rule.second);
    for (const auto &text : other.texts)
        texts.push_back({text.layout, text.first, text.end, text.origin + at, text.text});
}

BandLayout::BandLayout(QTextDocument *document, double width, double pageHeight, double pxScale)
    : m_document(document), m_width(width), m_pageHeight(pageHeight), m_px(pxScale)
{
}

BandLayout::~BandLayout() = default;

double BandLayout::pageEnd() const
{
    if (m_pageHeight <= 0)
        return kUnbounded;
    return (std::floor(m_y / m_pageHeight + 1e-9) + 1) * m_pageHeight;
}

void BandLayout::newPage()
{
    if (m_pageHeight <= 0)
        return;
    m_y = (std::floor(m_y / m_pageHeight + 1e-9) + 1) * m_pageHeight;
    pageAt(int(std::floor(m_y / m_pageHeight + 1e-9)));
}

BandLayout::Page &BandLayout::pageAt(int page)
{
    if (m_pageHeight <= 0)
        page = 0;
    page = qMax(0, page);
    if (size_t(page) >= m_pages.size())
        m_pages.resize(size_t(page) + 1);
    return m_pages[size_t(page)];
}

void BandLayout::put(const Piece &piece, const QPointF &at)
{
    const int page = m_pageHeight > 0 ? int(std::floor(at.y() / m_pageHeight + 1e-9)) : 0;
    const QPointF onPage(at.x(), at.y() - (m_pageHeight > 0 ? page * m_pageHeight : 0));
    Page &target = pageAt(page);
    for (const auto &fill : piece.fills)
        target.fills.emplace_back(fill.first.translated(onPage), fill.second);
    for (const auto &rule : piece.rules)
        target.rules.emplace_back(rule.first.translated(onPage), rule.second);
    for (const auto &text : piece.texts)
        target.texts.push_back(
            {text.layout, text.first, text.end, text.origin + onPage, text.text});
}

void BandLayout::putLines(const QTextBlock &block, int first, int end, double y)
{
    QTextLayout *layout = block.layout();
    const double lineTop = y + layout->lineAt(first).y();
    const int page = m_pageHeight > 0 ? int(std::floor(lineTop / m_pageHeight + 1e-9)) : 0;
    const double pageTop = m_pageHeight > 0 ? page * m_pageHeight : 0;
    pageAt(page).texts.push_back({layout, first, end, QPointF(0, y - pageTop), block.text()});
}

int BandLayout::pageCount() const
{
    return qMax(1, int(m_pages.size()));
}

int BandLayout::completePages() const
{
    if (m_done)
        return pageCount();
    return qMax(0, int(m_pages.size()) - 1);
}

bool BandLayout::SameCell::operator==(const SameCell &other) const
{
    return width == other.width && blockFormat == other.blockFormat
        && blockCharFormat == other.blockCharFormat && charFormat == other.charFormat
        && text == other.text;
}

size_t qHash(const BandLayout::SameCell &key, size_t seed)
{
    return qHashMulti(seed, key.text, key.width, key.blockFormat, key.blockCharFormat,
                      key.charFormat);
}

double BandLayout::layoutBlock(const QTextBlock &block, double width, Piece &out, double *minWidth,
                               double *maxWidth, bool share)
{
    // A cell that reads as one already laid out (the same text in the same formats, in a column
    // of the same width) has the same lines: the first one's are drawn again where it stands,
    // rather than shaped and broken once more. Dates, offices and suppliers' names repeat
    // thousands of times down a register.
    // So is its measure for the width of its column, which a table without widths of its own
    // takes from every one of its cells.
    SameCell key;
    const bool measuring = minWidth || maxWidth;
    if (share) {
        int fragments = 0;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd() && fragments < 2; ++it) {
            key.charFormat = it.fragment().charFormatIndex();
            ++fragments;
        }
        share = fragments < 2;
    }
    if (share) {
        key.text = block.text();
        key.width = width;
        key.blockFormat = block.blockFormatIndex();
        key.blockCharFormat = block.charFormatIndex();
        const SharedLines *lines = nullptr;
        if (measuring) {
            const auto found = m_measuredCells.constFind(key);
            if (found != m_measuredCells.constEnd()) {
                lines = &found.value();
                if (minWidth)
                    *minWidth = qMax(*minWidth, lines->minWidth);
                if (maxWidth)
                    *maxWidth = qMax(*maxWidth, lines->maxWidth);
            }
        } else {
            const auto found = m_sameCells.constFind(key);
            if (found != m_sameCells.constEnd())
                lines = &found.value();
        }
        if (lines) {
            // A measure's lines are drawn nowhere: the caller keeps only the widths.
            out.texts.push_back(
                {lines->layout, 0, lines->layout->lineCount(), QPointF(0, 0), key.text});
            if (lines->rule)
                out.rules.emplace_back(*lines->rule, QPalette().color(QPalette::Dark));
            return lines->height;
        }
    }
    const QTextBlockFormat format = block.blockFormat();
    QTextLayout *layout = block.layout();
    QTextOption option = m_document->defaultTextOption();
    option.setTextDirection(block.textDirection());
    option.setAlignment(blockAlignment(m_document, format));
    if (format.nonBreakableLines())
        option.setWrapMode(QTextOption::ManualWrap);
    else if (option.wrapMode() == QTextOption::WordWrap)
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    // The glyphs found for the lines are kept for drawing them: without it every line is shaped
    // a second time when its page is painted, and a cell measured for its column's width once
    // more when it is laid out in it.
    layout->setCacheEnabled(true);

    // As Qt's layout reads them: the side margins and the indent in the device's units as given.
    const double left = format.leftMargin() + format.textIndent();
    const double right = format.rightMargin();
    double y = 0;
    double bottom = 0;
    const double available = qMax(0.0, width - left - right);
    if (!minWidth && !maxWidth && fitsOnItsLine(layout, block.text().size(), available)) {
        // Measured on one line, and the column is wider than the line by more than a letter: the
        // lines stay as they are; only their width changes, which places them for the alignment.
        QTextLine line = layout->lineAt(0);
        line.setLineWidth(available);
        line.setPosition(QPointF(left, 0));
        bottom = line.height();
        y = std::ceil(line.ascent() + line.descent() + line.leading());
    } else {
        layout->beginLayout();
        bool first = true;
        for (;;) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            line.setLeadingIncluded(true);
            const double indent = first ? 0 : format.textIndent();
            first = false;
            line.setLineWidth(qMax(0.0, width - left - right + indent));
            line.setPosition(QPointF(left - indent, y));
            bottom = y + line.height();
            y += std::ceil(line.ascent() + line.descent() + line.leading());
        }
        layout->endLayout();
    }
    layout->setPosition(QPointF(0, 0));
    const double ownMinWidth = measuring ? layout->minimumWidth() + left + right : 0;
    const double ownMaxWidth = measuring ? layout->maximumWidth() + left + right : 0;
    if (minWidth)
        *minWidth = qMax(*minWidth, ownMinWidth);
    if (maxWidth)
        *maxWidth = qMax(*maxWidth, ownMaxWidth);
    if (layout->lineCount() > 0)
        out.texts.push_back({layout, 0, layout->lineCount(), QPointF(0, 0), block.text()});
    const double height = qMax(y, bottom);
    std::optional<QRectF> rule;
    if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
        rule = horizontalRule(block, width, height);
        out.rules.emplace_back(*rule, QPalette().color(QPalette::Dark));
    }
    if (share && layout->lineCount() > 0)
        (measuring ? m_measuredCells : m_sameCells)
            .insert(key, SharedLines {layout, height, rule, ownMinWidth, ownMaxWidth});
    return height;
}

// Whether a layout already holds its whole text on one line, with room to spare in `width`: then
// laying it out again at that width would give the same line. The spare room, a line's height,
// is far more than any letter's overhang, which could otherwise break a line that just fits.
bool BandLayout::fitsOnItsLine(const QTextLayout *layout, qsizetype textLength, double width)
{
    if (textLength == 0 || layout->lineCount() != 1)
        return false;
    const QTextLine line = layout->lineAt(0);
    return line.textStart() == 0 && line.textLength() == textLength
        && line.naturalTextWidth() + line.height() <= width;
}

// The line of an <hr/>, as Qt draws it: one device pixel, across the block's width or the width
// it asks for, in the middle of an empty block, under the text of another.
QRectF BandLayout::horizontalRule(const QTextBlock &block, double width, double height)
{
    const double length = block.blockFormat()
                              .lengthProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)
                              .value(width);
    const double y = block.length() == 1 ? height / 2 : height;
    return QRectF((width - length) / 2, y - 0.5, length, 1);
}

double BandLayout::layoutFlow(QTextFrame::iterator it, double width, Piece &out, int depth,
                              double *minWidth, double *maxWidth)
{
    double y = 0;
    bool previousIsBlock = false;
    double previousBottom = 0;
    QTextFrame *previousTable = nullptr;
    for (; !it.atEnd(); ++it) {
        if (QTextFrame *frame = it.currentFrame()) {
            auto *table = qobject_cast<QTextTable *>(frame);
            if (table && depth < kMaxTableDepth) {
                Piece piece;
                const double height = layoutTableUnpaged(table, width, piece, depth + 1);
                out.append(piece, QPointF(0, y));
                y += height;
                if (minWidth)
                    *minWidth = qMax(*minWidth, 1.0);
            } else if (depth < kMaxTableDepth) {
                Piece piece;
                const double height
                    = layoutFlow(frame->begin(), width, piece, depth + 1, minWidth, maxWidth);
                out.append(piece, QPointF(0, y));
                y += height;
            }
            previousIsBlock = false;
            previousTable = table;
            continue;
        }
        const QTextBlock block = it.currentBlock();
        const QTextBlockFormat format = block.blockFormat();
        QTextFrame::iterator next = it;
        ++next;
        const bool emptyBeforeTable = !next.atEnd()
            && qobject_cast<QTextTable *>(next.currentFrame()) && block.length() == 1
            && !format.hasProperty(QTextFormat::BackgroundBrush);
        const bool emptyAfterTable = previousTable && block.length() == 1;
        // Between two paragraphs the larger of their margins, none above the first.
        const double top = previousIsBlock ? qMax(format.topMargin(), previousBottom) * m_px : 0;
        Piece piece;
        // Only the cells of the page's own tables share their lines: each of their blocks is
        // laid out once for good, while a table inside a cell may be laid out again at another
        // width when its outer table is measured.
        const double height = layoutBlock(block, width, piece, minWidth, maxWidth, depth == 1);
        if (emptyBeforeTable) {
            // An empty paragraph before a table takes no room of its own, only its margin, which
            // Qt's layout counted in device units as written, unscaled.
            y += previousIsBlock ? qMax(previousBottom, format.topMargin()) : format.topMargin();
        } else if (emptyAfterTable) {
            // Nor one after it.
        } else {
            y += top;
            out.append(piece, QPointF(0, y));
            y += height;
        }
        previousIsBlock = true;
        previousBottom = format.bottomMargin();
        previousTable = nullptr;
    }
    return y;
}

void BandLayout::measureTable(QTextTable *table, double width, TableGeometry &g, int depth)
{
    const QTextTableFormat format = table->format();
    const int rows = table->rows();
    const int columns = table->columns();
    const bool collapse = format.borderCollapse();
    g.border = format.border() > 0 ? format.border() * m_px : 0;
    g.padding = format.cellPadding() * m_px;
    g.headerRows = qMin(format.headerRowCount(), rows - 1);
    g.upper = lineColour(format, true);
    g.lower = lineColour(format, false);
    const double spacing = collapse ? 0 : std::round(format.cellSpacing() * m_px);
    // Collapsed, the lines between the cells are single and shared, half to each side; the
    // table's outer edges keep half a line inside.
    const double half = collapse ? g.border / 2 : g.border;
    g.outerBorder = collapse ? std::round(g.border / 2) : g.border;
    const double frameMargin = format.leftMargin() * m_px;
    // The table's own frame keeps the width of a line on each side, collapsed or not.
    const double frameBorder = std::round(g.border);
    g.frameBorder = frameBorder;

    double tableWidth = format.width().type() == QTextLength::PercentageLength
        ? width * format.width().rawValue() / 100
        : format.width().type() == QTextLength::FixedLength ? format.width().rawValue() * m_px
                                                            : width;
    tableWidth = std::min(tableWidth, width);
    const double contentWidth = tableWidth - 2 * frameMargin - 2 * frameBorder;

    double remaining = contentWidth - (columns - 1) * spacing - 2 * spacing
        - (collapse ? 2 * g.outerBorder : columns * 2 * g.border);
    const double initialTotal = remaining;
    std::vector<double> widths(size_t(columns), 0);
    std::vector<double> minWidths(size_t(columns), 1);
    std::vector<double> maxWidths(size_t(columns), -1);

    QList<QTextLength> constraints = format.columnWidthConstraints();
    constraints.resize(columns);
    const double cellPad = 2 * (g.padding + half);
    // Where every column has its width, the cells' own widths matter only for a word longer
    // than its column, which then breaks inside the word instead of widening the column: a long
    // table is then measured once, as it is laid out, not twice.
    const bool allSized
        = std::all_of(constraints.begin(), constraints.end(),
                      [](const QTextLength &l) { return l.type() != QTextLength::VariableLength; });
    for (int c = 0; c < columns && !allSized; ++c) {
        for (int r = 0; r < rows; ++r) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.row() != r || cell.column() != c)
                continue;
            const int span = cell.columnSpan();
            double minW = 0;
            double maxW = 0;
            Piece scratch;
            layoutFlow(cell.begin(), kUnbounded, scratch, depth, &minW, &maxW);
            double share = minW + cellPad;
            for (int n = 0; n < span && c + n < columns; ++n) {
                const size_t col = size_t(c + n);
                minWidths[col] = std::ceil(qMax(minWidths[col], share / (span - n)));
                share -= minWidths[col];
                if (share <= 0)
                    break;
            }
            share = std::ceil(maxW + cellPad);
            for (int n = 0; n < span && c + n < columns; ++n) {
                const size_t col = size_t(c + n);
                maxWidths[col] = qMax(maxWidths[col], qMax(minWidths[col], share / (span - n)));
                share -= maxWidths[col];
                if (share <= 0)
                    break;
            }
        }
    }

    double totalPercentage = 0;
    int variable = 0;
    double totalMin = 0;
    for (int c = 0; c < columns; ++c) {
        const QTextLength &length = constraints.at(c);
        const size_t col = size_t(c);
        if (length.type() == QTextLength::FixedLength) {
            minWidths[col] = widths[col] = qMax(length.rawValue() * m_px, minWidths[col]);
            remaining -= widths[col];
        } else if (length.type() == QTextLength::PercentageLength) {
            totalPercentage += length.rawValue();
        } else {
            ++variable;
            widths[col] = minWidths[col];
            remaining -= minWidths[col];
        }
        totalMin += minWidths[col];
    }
    if (totalPercentage > 0) {
        const double percentaged = initialTotal * totalPercentage / 100;
        double remainingMin = totalMin;
        for (int c = 0; c < columns; ++c) {
            const size_t col = size_t(c);
            remainingMin -= minWidths[col];
            if (constraints.at(c).type() != QTextLength::PercentageLength)
                continue;
            const double share = percentaged * constraints.at(c).rawValue() / totalPercentage;
            widths[col] = share >= minWidths[col]
                ? qBound(minWidths[col], share, qMax(minWidths[col], remaining - remainingMin))
                : minWidths[col];
            remaining -= widths[col];
        }
    }
    if (variable > 0 && remaining > 0) {
        std::vector<size_t> sized;
        for (int c = 0; c < columns; ++c)
            if (constraints.at(c).type() == QTextLength::VariableLength
                && maxWidths[size_t(c)] >= 0)
                sized.push_back(size_t(c));
        double last = remaining;
        while (remaining > 0 && !sized.empty()) {
            for (size_t k = 0; k < sized.size(); ++k) {
                const size_t col = sized[k];
                const double w
                    = qMin(maxWidths[col] - widths[col], remaining / double(sized.size() - k));
                widths[col] += w;
                remaining -= w;
            }
            if (remaining == last)
                break;
            last = remaining;
        }
        if (remaining > 0 && format.width().type() != QTextLength::VariableLength) {
            for (int c = 0; c < columns; ++c)
                if (constraints.at(c).type() == QTextLength::VariableLength)
                    widths[size_t(c)] += remaining / variable;
        }
    }
    double error = 0;
    for (double &w : widths) {
        const double original = w;
        w = std::round(w - error);
        error = w - original;
    }
    g.columnX.assign(size_t(columns), 0);
    g.columnWidth = widths;
    double x = frameMargin + g.outerBorder + spacing + frameBorder;
    for (int c = 0; c < columns; ++c) {
        g.columnX[size_t(c)] = x;
        x += widths[size_t(c)] + (collapse ? 0 : 2 * g.border) + spacing;
    }
    g.width = x - (collapse ? 0 : 2 * g.border) + frameBorder + g.outerBorder + frameMargin;
    if (format.width().type() != QTextLength::VariableLength)
        g.width = qMax(g.width, tableWidth);
    g.left = 0;
    const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
    if (width > g.width) {
        if (align & Qt::AlignRight)
            g.left = width - g.width;
        else if (align & Qt::AlignHCenter)
            g.left = (width - g.width) / 2;
    }
    const double rowsEdge = frameBorder + spacing + (collapse ? 0 : g.border);
    g.firstRowY = format.topMargin() * m_px + g.outerBorder + rowsEdge;
    g.bottomExtra = rowsEdge + g.outerBorder + format.bottomMargin() * m_px;
}

double BandLayout::layoutRows(QTextTable *table, const TableGeometry &g, int row, int *end,
                              Piece &out, int depth)
{
    const int columns = table->columns();
    const bool collapse = table->format().borderCollapse();
    const double half = collapse ? g.border / 2 : 0;
    // A cell's place is found anew by each question put to it (its row, its span, its
    // format...), which on a long table adds up: each is asked once.
    struct Cell
    {
        QTextTableCell cell;
        int row;
        int column;
        int rowSpan;
    };
    std::vector<Cell> starting; // the cells that start in these rows, row by row
    // The rows a cell spanning several rows holds together: they go on a page as one.
    int last = row + 1;
    for (int r = row; r < last && r < table->rows(); ++r) {
        for (int c = 0; c < columns; ++c) {
            QTextTableCell cell = table->cellAt(r, c);
            const int cellRow = cell.row();
            if (cellRow != r)
                continue;
            const int rowSpan = cell.rowSpan();
            last = qMax(last, qMin(table->rows(), r + rowSpan));
            const int cellColumn = cell.column();
            if (cellColumn == c)
                starting.push_back({std::move(cell), cellRow, cellColumn, rowSpan});
        }
    }
    *end = last;
    struct Placed
    {
        QTextTableCell cell;
        int row;
        int column;
        int rowSpan;
        int columnSpan;
        QTextCharFormat format;
        Piece piece;
        double height;
        QMarginsF inset;
    };
    std::vector<Placed> cells;
    cells.reserve(starting.size());
    std::vector<double> heights(size_t(last - row), 0);
    for (const Cell &start : starting) {
        const int r = start.row;
        const int c = start.column;
        const QTextTableCell &cell = start.cell;
        const QTextCharFormat charFormat = cell.format();
        const QTextTableCellFormat format = charFormat.toTableCellFormat();
        const auto padding = [&](QTextFormat::Property side) {
            return format.hasProperty(side) ? format.doubleProperty(side) * m_px : g.padding;
        };
        const QMarginsF inset(padding(QTextFormat::TableCellLeftPadding) + half,
                              padding(QTextFormat::TableCellTopPadding) + half,
                              padding(QTextFormat::TableCellRightPadding) + half,
                              padding(QTextFormat::TableCellBottomPadding) + half);
        const int span = cell.columnSpan();
        const size_t lastColumn = size_t(qMin(columns, c + span) - 1);
        const double boxWidth
            = g.columnX[lastColumn] + g.columnWidth[lastColumn] - g.columnX[size_t(c)];
        Placed placed {cell, r, c, start.rowSpan, span, charFormat, {}, 0, inset};
        placed.height = layoutFlow(cell.begin(), qMax(0.0, boxWidth - inset.left() - inset.right()),
                                   placed.piece, depth);
        if (start.rowSpan == 1)
            heights[size_t(r - row)] = qMax(
                heights[size_t(r - row)], std::round(placed.height + inset.top() + inset.bottom()));
        cells.push_back(std::move(placed));
    }
    // A cell spanning rows that needs more room than they have makes its last row taller.
    for (const Placed &placed : cells) {
        const int span = placed.rowSpan;
        if (span == 1)
            continue;
        const int first = placed.row - row;
        const int lastRow = qMin(last - row, first + span) - 1;
        double have = 0;
        for (int r = first; r <= lastRow; ++r)
            have += heights[size_t(r)];
        const double need = std::round(placed.height + placed.inset.top() + placed.inset.bottom());
        if (need > have)
            heights[size_t(lastRow)] += need - have;
    }
    std::vector<double> tops(heights.size() + 1, 0);
    for (size_t r = 0; r < heights.size(); ++r)
        tops[r + 1] = tops[r] + heights[r];
    const double w = qMax(1.0, std::round(g.border));
    // Lines of whole device pixels, a pixel more before the edge than after it.
    const double before = std::ceil(w / 2);
    for (Placed &placed : cells) {
        const int c = placed.column;
        const int span = placed.columnSpan;
        const size_t lastColumn = size_t(qMin(columns, c + span) - 1);
        const int first = placed.row - row;
        const int lastRow = qMin(last - row, first + placed.rowSpan);
        const double x = g.left + g.columnX[size_t(c)];
        const double boxWidth = g.columnX[lastColumn] + g.columnWidth[lastColumn] - x + g.left;
        const QRectF box(x, tops[size_t(first)], boxWidth,
                         tops[size_t(lastRow)] - tops[size_t(first)]);
        const QTextCharFormat &format = placed.format;
        if (format.background().style() != Qt::NoBrush)
            out.fills.emplace_back(box, format.background());
        double offset = 0;
        const double free
            = box.height() - placed.height - placed.inset.top() - placed.inset.bottom();
        if (format.verticalAlignment() == QTextCharFormat::AlignMiddle)
            offset = free / 2;
        else if (format.verticalAlignment() == QTextCharFormat::AlignBottom)
            offset = free;
        out.append(placed.piece,
                   QPointF(x + placed.inset.left(), box.top() + placed.inset.top() + offset));
        if (g.border <= 0)
            continue;
        // Each cell draws its left, top and bottom lines; the last column closes the table on
        // the right. The table's right and bottom edges are in the darker shade.
        out.rules.emplace_back(QRectF(box.left() - before, box.top() - before, w, box.height() + w),
                               g.upper);
        out.rules.emplace_back(QRectF(box.left() - before, box.top() - before, box.width() + w, w),
                               g.upper);
        if (int(lastColumn) == columns - 1)
            out.rules.emplace_back(
                QRectF(box.right() - before, box.top() - before, w, box.height() + w), g.lower);
        const bool bottomEdge = placed.row + placed.rowSpan >= table->rows();
        out.rules.emplace_back(
            QRectF(box.left() - before, box.bottom() - before, box.width() + w, w),
            bottomEdge ? g.lower : g.upper);
    }
    return tops.back();
}

double BandLayout::layoutTableUnpaged(QTextTable *table, double width, Piece &out, int depth)
{
    TableGeometry g;
    measureTable(table, width, g, depth);
    double y = g.firstRowY;
    for (int r = 0; r < table->rows();) {
        Piece row;
        int end = r + 1;
        const double height = layoutRows(table, g, r, &end, row, depth);
        out.append(row, QPointF(0, y));
        y += height;
        r = end;
    }
    return y + g.bottomExtra;
}

bool BandLayout::stepTable(int &budget)
{
    TableState &t = *m_table;
    QTextTable *table = t.table;
    const TableGeometry &g = t.geometry;
    while (t.row < table->rows() && budget > 0) {
        Piece row;
        int end = t.row + 1;
        const double height = layoutRows(table, g, t.row, &end, row, 1);
        const bool header = t.row < g.headerRows;
        if (m_pageHeight > 0 && t.rowsOnPage > 0 && !header
            && t.rowY + height + 2 * g.frameBorder > pageEnd()) {
            // The row goes on to the next page, under the table's header rows.
            m_y = t.rowY;
            newPage();
            // On a page of its own the table's top edge is the frame's line, not half the rows'.
            const double top = m_y + g.firstRowY - g.outerBorder + g.frameBorder;
            if (t.headerHeight > 0)
                put(t.header, QPointF(0, top));
            t.rowY = top + t.headerHeight;
            t.rowsOnPage = 0;
        }
        put(row, QPointF(0, t.rowY));
        if (header) {
            t.header.append(row, QPointF(0, t.headerHeight));
            t.headerHeight += height;
        } else {
            ++t.rowsOnPage;
        }
        t.rowY += height;
        m_y = t.rowY;
        t.row = end;
        --budget;
    }
    if (t.row < table->rows())
        return false;
    m_y = t.rowY + g.bottomExtra;
    m_previousTable = table;
    m_previousIsBlock = false;
    m_table.reset();
    return true;
}

bool BandLayout::layoutSome(int rows)
{
    if (m_done)
        return true;
    if (!m_started) {
        m_started = true;
        m_it = m_document->rootFrame()->begin();
        pageAt(0);
    }
    int budget = qMax(1, rows);
    while (budget > 0) {
        if (m_table) {
            if (!stepTable(budget))
                break;
            ++m_it;
            continue;
        }
        if (m_it.atEnd()) {
            m_done = true;
            break;
        }
        if (QTextFrame *frame = m_it.currentFrame()) {
            if (frame->frameFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                newPage();
            if (auto *table = qobject_cast<QTextTable *>(frame)) {
                m_table = std::make_unique<TableState>();
                m_table->table = table;
                measureTable(table, m_width, m_table->geometry, 1);
                // A table whose first row does not fit starts on the next page, header and all.
                Piece first;
                const int firstRow = qMin(m_table->geometry.headerRows, table->rows() - 1);
                double height = m_table->geometry.firstRowY;
                for (int r = 0; r <= firstRow;) {
                    Piece scratch;
                    int end = r + 1;
                    height += layoutRows(table, m_table->geometry, r, &end, scratch, 1);
                    r = end;
                }
                if (m_pageHeight > 0 && m_y + height > pageEnd() && m_y > 0
                    && std::fmod(m_y, m_pageHeight) > 1e-6)
                    newPage();
                m_table->rowY = m_y + m_table->geometry.firstRowY;
                continue;
            }
            Piece piece;
            const double height = layoutFlow(frame->begin(), m_width, piece, 1);
            put(piece, QPointF(0, m_y));
            m_y += height;
            m_previousIsBlock = false;
            m_previousTable = nullptr;
            ++m_it;
            --budget;
            continue;
        }
        const QTextBlock block = m_it.currentBlock();
        const QTextBlockFormat format = block.blockFormat();
        QTextFrame::iterator next = m_it;
        ++next;
        if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            newPage();
        const bool emptyBeforeTable = !next.atEnd()
            && qobject_cast<QTextTable *>(next.currentFrame()) && block.length() == 1
            && !format.hasProperty(QTextFormat::BackgroundBrush);
        const bool emptyAfterTable = m_previousTable && block.length() == 1;
        if (emptyBeforeTable) {
            // An empty paragraph before a table takes no room of its own, only its margin, which
            // Qt's layout counted in device units as written, unscaled.
            m_y += m_previousIsBlock ? qMax(m_previousBottomMargin, format.topMargin())
                                     : format.topMargin();
        } else if (!emptyAfterTable) {
            if (m_previousIsBlock) {
                const double margin = qMax(format.topMargin(), m_previousBottomMargin);
                m_y += margin > 0 ? margin * m_px : 0;
            }
            Piece piece;
            layoutBlock(block, m_width, piece, nullptr, nullptr);
            // Line by line: a line that does not fit goes on to the next page.
            QTextLayout *layout = block.layout();
            const double top = m_y;
            double shift = 0;
            double bottom = top;
            int first = 0;
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const double lineTop = top + shift + line.y();
                if (m_pageHeight > 0 && m_pageHeight >= line.height()) {
                    const double end
                        = (std::floor(lineTop / m_pageHeight + 1e-9) + 1) * m_pageHeight;
                    if (lineTop + line.height() > end) {
                        if (i > first)
                            putLines(block, first, i, top + shift);
                        shift += end - lineTop;
                        first = i;
                        pageAt(int(std::floor(end / m_pageHeight + 1e-9)));
                    }
                }
                bottom
                    = qMax(bottom,
                           top + shift + line.y()
                               + qMax(line.height(),
                                      std::ceil(line.ascent() + line.descent() + line.leading())));
            }
            if (layout->lineCount() > first)
                putLines(block, first, layout->lineCount(), top + shift);
            if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
                Piece rule;
                rule.rules.emplace_back(horizontalRule(block, m_width, bottom - top - shift),
                                        QPalette().color(QPalette::Dark));
                put(rule, QPointF(0, top + shift));
            }
            m_y = qMax(bottom, top);
        }
        m_previousIsBlock = true;
        m_previousBottomMargin = format.bottomMargin();
        m_previousTable = nullptr;
        if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter)
            newPage();
        ++m_it;
        --budget;
    }
    m_bottom = qMax(m_bottom, m_y);
    return m_done;
}

void BandLayout::layoutAll()
{
    while (!layoutSome(1000)) { }
}

void BandLayout::paintPage(QPainter *painter, int page, const QPointF &origin) const
{
    if (page < 0 || size_t(page) >= m_pages.size())
        return;
    const Page &p = m_pages[size_t(page)];
    painter->save();
    painter->translate(origin);
    for (const auto &fill : p.fills)
        painter->fillRect(fill.first, fill.second);
    painter->setPen(Qt::black);
    for (const Lines &text : p.texts) {
        for (int i = text.first; i < text.end; ++i)
            text.layout->lineAt(i).draw(painter, text.origin);
    }
    if (!p.merged) {
        p.rules = mergedRules(std::move(p.rules));
        p.merged = true;
    }
    for (const auto &rule : p.rules)
        painter->fillRect(rule.first, rule.second);
    painter->restore();
}

// The cells' lines joined where they meet end to end: the lines between two rows become one
// across the table, and a column's lines one down the page, so the page holds a few hundred
// strips instead of thousands.
std::vector<std::pair<QRectF, QColor>>
BandLayout::mergedRules(std::vector<std::pair<QRectF, QColor>> rules)
{
    constexpr double kTouch = 0.01;
    const auto horizontal = [](const QRectF &r) { return r.width() >= r.height(); };
    std::sort(rules.begin(), rules.end(), [&](const auto &a, const auto &b) {
        const bool ha = horizontal(a.first);
        const bool hb = horizontal(b.first);
        if (ha != hb)
            return ha;
        const QRgb ca = a.second.rgba();
        const QRgb cb = b.second.rgba();
        if (ha) {
            return std::tuple(a.first.top(), a.first.height(), ca, a.first.left())
                < std::tuple(b.first.top(), b.first.height(), cb, b.first.left());
        }
        return std::tuple(a.first.left(), a.first.width(), ca, a.first.top())
            < std::tuple(b.first.left(), b.first.width(), cb, b.first.top());
    });
    std::vector<std::pair<QRectF, QColor>> out;
    for (auto &rule : rules) {
        if (!out.empty()) {
            QRectF &last = out.back().first;
            const QRectF &r = rule.first;
            const bool sameColour = out.back().second == rule.second;
            if (sameColour && horizontal(last) && horizontal(r)
                && qAbs(last.top() - r.top()) < kTouch && qAbs(last.height() - r.height()) < kTouch
                && r.left() <= last.right() + kTouch) {
                last.setRight(qMax(last.right(), r.right()));
                continue;
            }
            if (sameColour && !horizontal(last) && !horizontal(r)
                && qAbs(last.left() - r.left()) < kTouch && qAbs(last.width() - r.width()) < kTouch
                && r.top() <= last.bottom() + kTouch) {
                last.setBottom(qMax(last.bottom(), r.bottom()));
                continue;
            }
        }
        out.push_back(std::move(rule));
    }
    return out;
}

QList<BandLayout::Hit> BandLayout::find(const QString &text) const
{
    QList<Hit> hits;
    if (text.isEmpty())
        return hits;
    for (size_t page = 0; page < m_pages.size(); ++page) {
        for (const Lines &lines : m_pages[page].texts) {
            const QString &content = lines.text;
            for (int i = lines.first; i < lines.end; ++i) {
                const QTextLine line = lines.layout->lineAt(i);
                const int end = line.textStart() + line.textLength();
                int from = line.textStart();
                for (;;) {
                    const int at = content.indexOf(text, from, Qt::CaseInsensitive);
                    if (at < 0 || at >= end)
                        break;
                    const double x1 = line.cursorToX(at);
                    const double x2 = at + text.size() <= end
                        ? line.cursorToX(at + int(text.size()))
                        : line.x() + line.naturalTextWidth();
                    hits << Hit {int(page),
                                 QRectF(lines.origin.x() + x1, lines.origin.y() + line.y(), x2 - x1,
                                        line.height())};
                    from = at + 1;
                }
            }
        }
    }
    return hits;
}
