/*
 * Turns a laid-out report into RTF bytes and writes them to a file. RtfWriter walks the page
 * header, page footer and body documents frame by frame, emitting blocks as paragraphs and
 * QTextTables as RTF rows. While it walks, it collects fonts and colours into lists that run()
 * emits as tables ahead of the content, so all content is generated first. Lengths from the
 * layout, from millimetres and from CSS pixels all become twips, multiplied by the export's scale.
 * m_breakPending carries a "break after" from one block to whatever paragraph or table comes next.
 */
#include "reports/RtfExport.h"

#include "reports/PreparedReport.h"
#include "reports/ReportRenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFontInfo>
#include <QHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <cmath>
#include <vector>

namespace {

// A twip is 1/1440 inch, so a 1/96-inch pixel is 1440 / 96 = 15 twips.
constexpr double kTwipsPerPixel = 15; // format values are CSS pixels, 1/96 inch
// 1440 twips per inch over the layout's resolution.
constexpr double kTwipsPerLayoutUnit = 1440.0 / PreparedReport::kLayoutDpi;

// The byte of a character in the Windows code page the RTF declares, or -1.
int windows1252(ushort u)
{
    // In this range the code page's byte equals the UTF-16 unit. Other characters come from the
    // table, and anything absent gives -1.
    if (u >= 0xA0 && u <= 0xFF)
        return u;
    static const QHash<ushort, int> specials {
        {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85},
        {0x2020, 0x86}, {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A},
        {0x2039, 0x8B}, {0x0152, 0x8C}, {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92},
        {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97},
        {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B}, {0x0153, 0x9C},
        {0x017E, 0x9E}, {0x0178, 0x9F}};
    return specials.value(u, -1);
}

class RtfWriter
{
public:
    // Registering the document font first gives it index 0, matching \deff0; black becomes colour
    // 1.
    RtfWriter(const PreparedReport &report, double scale, bool emptyLines)
        : m_report(report), m_scale(scale), m_emptyLines(emptyLines)
    {
        const QFont font = PreparedReport::documentFont(report.pageSetup());
        m_defaultFamily = QFontInfo(font).family();
        m_defaultPoints = font.pointSizeF();
        fontIndex(m_defaultFamily); // \f0
        colorIndex(Qt::black); // \cf1
    }

    QByteArray run()
    {
        QByteArray header;
        QByteArray footer;
        // All three documents are written before the font and colour tables are emitted, so that
        // every family and colour they use is registered.
        if (const QTextDocument *doc = m_report.pageHeader(-1))
            writeFrame(doc->rootFrame(), header, false);
        if (const QTextDocument *doc = m_report.pageFooter(-1))
            writeFrame(doc->rootFrame(), footer, false);
        QByteArray body;
        writeFrame(m_report.body().rootFrame(), body, false);

        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
        for (int i = 0; i < m_fonts.size(); ++i)
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 " + escaped(m_fonts.at(i))
                + ";}";
        // The leading empty entry is the automatic colour, which is why colorIndex adds one.
        out += "}\n{\\colortbl;";
        for (const QColor &c : std::as_const(m_colors))
            out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green())
                + "\\blue" + QByteArray::number(c.blue()) + ";";
        out += "}\n{\\info{\\title " + escaped(m_report.title()) + "}}\n";

        // The page as laid out: the body starts below the page header and ends above the
        // footer, which stand in the margins at the template's distances from the edges.
        const PageSetup &page = m_report.pageSetup();
        const QSizeF size = m_report.pageSizeLayout();
        const QByteArray pageSize
            = "\\paperw" + layoutTwips(size.width()) + "\\paperh" + layoutTwips(size.height());
        // Top and bottom margins include the header and footer heights so that the body starts
        // below them. A 15 mm top margin alone is 15 / 25.4 * 1440 ≈ 850 twips.
        const QByteArray margins = "\\margl" + mmTwips(page.margins.left()) + "\\margr"
            + mmTwips(page.margins.right()) + "\\margt"
            + twips(mmToTwips(page.margins.top())
                    + m_report.pageHeaderHeight() * kTwipsPerLayoutUnit)
            + "\\margb"
            + twips(mmToTwips(page.margins.bottom())
                    + m_report.pageFooterHeight() * kTwipsPerLayoutUnit);
        const bool landscape = page.orientation == QPageLayout::Landscape;
        out += pageSize + margins + (landscape ? "\\landscape" : "") + "\\widowctrl\n";
        // \headery and \footery place the header and footer at the template's margins from the
        // page edges.
        out += "\\sectd" + QByteArray(landscape ? "\\lndscpsxn" : "") + "\\headery"
            + mmTwips(page.margins.top()) + "\\footery" + mmTwips(page.margins.bottom()) + "\n";
        if (!header.isEmpty())
            out += "{\\header " + header + "}\n";
        if (!footer.isEmpty())
            out += "{\\footer " + footer + "}\n";
        out += body;
        out += "}\n";
        return out;
    }

private:
    static double mmToTwips(double mm) { return mm / 25.4 * 1440; }
    // Every length passes through here, so the scale applies uniformly; results are whole twips.
    QByteArray twips(double value) const { return QByteArray::number(qRound64(value * m_scale)); }
    QByteArray layoutTwips(double layoutUnits) const
    {
        return twips(layoutUnits * kTwipsPerLayoutUnit);
    }
    QByteArray mmTwips(double mm) const { return twips(mmToTwips(mm)); }
    QByteArray pixelTwips(double px) const { return twips(px * kTwipsPerPixel); }

    int fontIndex(const QString &family)
    {
        // Families are matched by exact name; a new one takes the next index.
        int i = int(m_fonts.indexOf(family));
        if (i < 0) {
            m_fonts << family;
            i = int(m_fonts.size()) - 1;
        }
        return i;
    }

    int colorIndex(const QColor &color)
    {
        // Compared after conversion to RGB, so the same colour given in another colour spec reuses
        // its entry.
        const QColor rgb = color.toRgb();
        int i = int(m_colors.indexOf(rgb));
        if (i < 0) {
            m_colors << rgb;
            i = int(m_colors.size()) - 1;
        }
        return i + 1; // entry 0 is the "automatic" colour
    }

    static QByteArray escaped(const QString &text)
    {
        QByteArray out;
        for (const QChar c : text) {
            const ushort u = c.unicode();
            // These three characters are RTF syntax and must be escaped to appear as text.
            if (u == '\\' || u == '{' || u == '}') {
                out += '\\';
                out += char(u);
            } else if (u == '\t') {
                out += "\\tab ";
            } else if (u == QChar::LineSeparator) {
                out += "\\line ";
            } else if (u == QChar::Nbsp) {
                out += "\\~";
            } else if (u == RenderedReport::pageNumberMarker().unicode()) {
                out += "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}";
            } else if (u == RenderedReport::pageCountMarker().unicode()) {
                out += "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}";
            } else if (u == QChar::ObjectReplacementCharacter) {
                // An image: not carried into the RTF.
            } else if (u >= 0x20 && u < 0x80) {
                out += char(u);
            } else if (u >= 0x80) {
                // UTF-16 units as signed numbers, followed by the character of the Windows code
                // page for readers that know no Unicode ("?" where the page has none).
                out += "\\u" + QByteArray::number(qint16(u));
                const int byte = windows1252(u);
                if (byte < 0)
                    out += '?';
                else
                    out += "\\'" + QByteArray::number(byte, 16);
            }
        }
        return out;
    }

    QByteArray characterProperties(const QTextCharFormat &format)
    {
        QByteArray p;
        const QStringList families = format.fontFamilies().toStringList();
        const QString family = families.isEmpty() ? m_defaultFamily : families.first();
        p += "\\f" + QByteArray::number(fontIndex(family));
        // Falls back to the document font's size. Pixel sizes convert at 72 / 96 = 0.75 pt per
        // pixel. \fs counts half-points, so 10 pt at scale 1 gives \fs20, never less than 1.
        double points = m_defaultPoints;
        const QFont font = format.font();
        if (font.pointSizeF() > 0)
            points = font.pointSizeF();
        else if (font.pixelSize() > 0)
            points = font.pixelSize() * 0.75;
        p += "\\fs" + QByteArray::number(qMax<qint64>(1, qRound64(points * 2 * m_scale)));
        // DemiBold and anything heavier becomes plain bold.
        if (format.fontWeight() >= QFont::DemiBold)
            p += "\\b";
        if (format.fontItalic())
            p += "\\i";
        if (format.fontUnderline())
            p += "\\ul";
        if (format.fontStrikeOut())
            p += "\\strike";
        if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            p += "\\super";
        else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
            p += "\\sub";
        // Colours are written only for explicit brushes; otherwise the \plain defaults stay.
        if (format.hasProperty(QTextFormat::ForegroundBrush)
            && format.foreground().style() != Qt::NoBrush)
            p += "\\cf" + QByteArray::number(colorIndex(format.foreground().color()));
        if (format.hasProperty(QTextFormat::BackgroundBrush)
            && format.background().style() != Qt::NoBrush)
            p += "\\chcbpat" + QByteArray::number(colorIndex(format.background().color()));
        return p;
    }

    void writeBlock(const QTextBlock &block, QByteArray &out, bool inTable, bool endsCell)
    {
        const QTextBlockFormat bf = block.blockFormat();
        // A break requested after the previous block becomes a break before this one.
        const bool breakBefore
            = (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) || m_breakPending;
        // Breaks are not carried out of table cells.
        m_breakPending = !inTable && (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter);
        const bool empty = block.text().isEmpty();
        // Empty paragraphs are dropped unless empty lines are wanted, the block is in a table (the
        // cell needs its paragraph) or it carries a page break that needs a paragraph to hold
        // \pagebb.
        if (empty && !m_emptyLines && !inTable && !breakBefore)
            return;

        // \pard\plain resets paragraph and character properties, so nothing leaks from the
        // previous paragraph.
        out += "\\pard\\plain";
        if (inTable)
            out += "\\intbl";
        if (breakBefore && !inTable)
            out += "\\pagebb";
        const Qt::Alignment align = bf.alignment();
        if (align & Qt::AlignHCenter)
            out += "\\qc";
        else if (align & Qt::AlignRight)
            out += "\\qr";
        else if (align & Qt::AlignJustify)
            out += "\\qj";
        else
            out += "\\ql";
        // Indent levels count in the document's indent width, in pixels like the margin.
        double left = bf.leftMargin() + bf.indent() * block.document()->indentWidth();
        QByteArray prefix;
        if (QTextList *list = block.textList()) {
            // Lists as their marks and a tab, which every reader shows alike.
            const int index = list->itemNumber(block);
            const QTextListFormat::Style style = list->format().style();
            // Decimal lists number from itemNumber + 1, so the third item shows "3."; every other
            // style becomes a bullet.
            prefix = style == QTextListFormat::ListDecimal
                ? QByteArray::number(index + 1) + ".\\tab "
                : QByteArray("\\bullet\\tab ");
            left += list->format().indent() * block.document()->indentWidth();
        }
        if (left > 0)
            out += "\\li" + pixelTwips(left);
        if (bf.rightMargin() > 0)
            out += "\\ri" + pixelTwips(bf.rightMargin());
        if (bf.textIndent() != 0)
            out += "\\fi" + pixelTwips(bf.textIndent());
        if (bf.topMargin() > 0)
            out += "\\sb" + pixelTwips(bf.topMargin());
        if (bf.bottomMargin() > 0)
            out += "\\sa" + pixelTwips(bf.bottomMargin());
        // A trailing horizontal rule becomes a single bottom border under the paragraph.
        if (bf.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            out += "\\brdrb\\brdrs\\brdrw10\\brsp20";
        // An empty paragraph is as tall as its own font.
        out += characterProperties(block.charFormat()) + ' ';
        out += prefix;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Skips fragments the iterator reports as invalid.
            if (!fragment.isValid())
                continue;
            out += '{' + characterProperties(fragment.charFormat()) + ' ' + escaped(fragment.text())
                + '}';
        }
        // The last block of a cell closes the cell instead of the paragraph.
        out += endsCell ? "\\cell\n" : "\\par\n";
    }

    // A table inside a table cell: its rows as lines of the cell, the cells apart by tabs.
    void writeNestedTable(QTextTable *table, QByteArray &out)
    {
        // RTF nesting is not used: each row becomes one paragraph of the outer cell in default
        // character properties. Positions covered by a spanning cell are skipped, as are frames
        // and empty blocks inside cells, so a cell's blocks run together on one line.
        for (int r = 0; r < table->rows(); ++r) {
            out += "\\pard\\plain\\intbl\\ql" + characterProperties(QTextCharFormat()) + ' ';
            bool first = true;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue;
                if (!first)
                    out += "\\tab ";
                first = false;
                for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                    if (it.currentFrame())
                        continue;
                    const QTextBlock block = it.currentBlock();
                    if (block.text().isEmpty())
                        continue;
                    for (QTextBlock::iterator f = block.begin(); !f.atEnd(); ++f)
                        out += '{' + characterProperties(f.fragment().charFormat()) + ' '
                            + escaped(f.fragment().text()) + '}';
                }
            }
            out += "\\par\n";
        }
    }

    // Where each column starts, from where the layout put the cells' text.
    std::vector<double> columnEdges(QTextTable *table, const QRectF &frame)
    {
        const int columns = table->columns();
        QAbstractTextDocumentLayout *layout = table->document()->documentLayout();
        // Cell padding is in CSS pixels and is converted to layout units to match the bounding
        // rects.
        const double padding = table->format().cellPadding() * PreparedReport::kLayoutDpi / 96.0;
        // NaN marks an edge where no row starts a cell; the outer edges are fixed at 0 and the
        // frame's width.
        std::vector<double> start(size_t(columns) + 1, std::nan(""));
        start[0] = 0;
        start[size_t(columns)] = frame.width();
        for (int r = 0; r < table->rows(); ++r) {
            for (int c = 1; c < columns; ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue;
                const QRectF rect = layout->blockBoundingRect(cell.firstCursorPosition().block());
                // The leftmost text start over all rows, less the padding, relative to the frame.
                const double x = rect.left() - padding - frame.left();
                if (std::isnan(start[size_t(c)]) || x < start[size_t(c)])
                    start[size_t(c)] = x;
            }
        }
        // Columns every row spans over share the width of their neighbours.
        for (int c = 1; c < columns; ++c) {
            if (!std::isnan(start[size_t(c)]))
                continue;
            // The search stops at the last edge at the latest, since that one is always set.
            int next = c + 1;
            while (std::isnan(start[size_t(next)]))
                ++next;
            const double from = start[size_t(c - 1)];
            // Unknown edges split the gap evenly. With edges 0 and 300 known and edges 1 and 2
            // unknown, edge 1 is 0 + 300 / 3 = 100 and edge 2 is 100 + 200 / 2 = 200.
            start[size_t(c)] = from + (start[size_t(next)] - from) / (next - c + 1);
        }
        return start;
    }

    QByteArray cellBorders(const QTextTableCellFormat &format, double tableBorder)
    {
        QByteArray out;
        const struct
        {
            const char *side;
            QTextFormat::Property property;
        } sides[] = {{"t", QTextFormat::TableCellTopBorder},
                     {"l", QTextFormat::TableCellLeftBorder},
                     {"b", QTextFormat::TableCellBottomBorder},
                     {"r", QTextFormat::TableCellRightBorder}};
        for (const auto &s : sides) {
            const double width
                = format.hasProperty(s.property) ? format.doubleProperty(s.property) : tableBorder;
            // A side's own width wins over the table border. Pixel widths become twips, clamped to
            // 1–75.
            if (width > 0)
                out += QByteArray("\\clbrdr") + s.side + "\\brdrs\\brdrw"
                    + QByteArray::number(qBound<qint64>(
                        qint64(1), qRound64(width * kTwipsPerPixel * m_scale), qint64(75)));
        }
        return out;
    }

    void writeTable(QTextTable *table, QByteArray &out)
    {
        const QTextTableFormat tf = table->format();
        // Rows cannot carry \pagebb, so a 1-point paragraph ahead of the table holds the break.
        if ((tf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) || m_breakPending)
            out += "\\pard\\plain\\pagebb\\fs2\\par\n";
        m_breakPending = false;
        QAbstractTextDocumentLayout *layout = table->document()->documentLayout();
        const QRectF frame = layout->frameBoundingRect(table);
        const std::vector<double> edges = columnEdges(table, frame);
        // A table drawn without borders gives zero width to every side a cell does not set itself.
        const double border
            = tf.borderStyle() == QTextFrameFormat::BorderStyle_None ? 0 : tf.border();
        // The row's left edge and padding come from the table format; the \trpaddf values of 3
        // declare the paddings in twips.
        QByteArray rowStart = "\\trowd\\trgaph" + pixelTwips(tf.cellPadding()) + "\\trleft"
            + layoutTwips(frame.left());
        if (tf.alignment() & Qt::AlignHCenter)
            rowStart += "\\trqc";
        else if (tf.alignment() & Qt::AlignRight)
            rowStart += "\\trqr";
        const QByteArray pad = pixelTwips(tf.cellPadding());
        rowStart += "\\trpaddl" + pad + "\\trpaddr" + pad + "\\trpaddt" + pad + "\\trpaddb" + pad
            + "\\trpaddfl3\\trpaddfr3\\trpaddft3\\trpaddfb3";

        for (int r = 0; r < table->rows(); ++r) {
            QByteArray definitions = rowStart;
            // Header rows are marked to repeat on each page.
            if (r < tf.headerRowCount())
                definitions += "\\trhdr";
            QByteArray contents;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                // A cell spanning columns is returned for each column it covers, so it is written
                // only at its first column. Its right edge is the edge after its last column: a
                // cell at column 1 spanning 2 columns ends at edges[3].
                if (cell.column() != c)
                    continue; // inside a cell spanning columns from its left
                const QTextTableCellFormat cf = cell.format().toTableCellFormat();
                const QByteArray right
                    = "\\cellx" + layoutTwips(edges[size_t(c + cell.columnSpan())]);
                // A cell that started in an earlier row is returned here for the rows it spans.
                if (cell.row() != r) {
                    // The rows below a cell spanning rows carry merged continuations of it.
                    definitions += "\\clvmrg" + cellBorders(cf, border) + right;
                    contents += "\\pard\\plain\\intbl\\cell\n";
                    continue;
                }
                // Marks the first cell of a vertical merge that the rows below continue.
                if (cell.rowSpan() > 1)
                    definitions += "\\clvmgf";
                if (cf.verticalAlignment() == QTextCharFormat::AlignMiddle)
                    definitions += "\\clvertalc";
                else if (cf.verticalAlignment() == QTextCharFormat::AlignBottom)
                    definitions += "\\clvertalb";
                definitions += cellBorders(cf, border);
                if (cf.background().style() != Qt::NoBrush)
                    definitions
                        += "\\clcbpat" + QByteArray::number(colorIndex(cf.background().color()));
                definitions += right;
                // Definitions and contents are kept apart because RTF needs every cell definition
                // of a row before any of its contents.
                writeCell(cell, contents);
            }
            out += definitions + '\n' + contents + "\\row\n";
        }
    }

    void writeCell(const QTextTableCell &cell, QByteArray &out)
    {
        // Iterators are collected first so that the last item is known, since only it may close
        // the cell.
        QList<QTextFrame::iterator> items;
        for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it)
            items << it;
        for (int i = 0; i < items.size(); ++i) {
            const bool last = i == items.size() - 1;
            if (QTextFrame *frame = items.at(i).currentFrame()) {
                if (auto *nested = qobject_cast<QTextTable *>(frame))
                    writeNestedTable(nested, out);
                // A cell ending in a frame gets an empty paragraph to close it.
                if (last)
                    out += "\\pard\\plain\\intbl\\cell\n";
            } else {
                writeBlock(items.at(i).currentBlock(), out, true, last);
            }
        }
        // An empty cell still needs its \cell so that the contents match the row's definitions.
        if (items.isEmpty())
            out += "\\pard\\plain\\intbl\\cell\n";
    }

    void writeFrame(QTextFrame *frame, QByteArray &out, bool inTable)
    {
        for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
            // Tables become RTF tables; other frames are flattened into their blocks.
            if (QTextFrame *child = it.currentFrame()) {
                if (auto *table = qobject_cast<QTextTable *>(child))
                    writeTable(table, out);
                else
                    writeFrame(child, out, inTable);
            } else {
                writeBlock(it.currentBlock(), out, inTable, false);
            }
        }
    }

    const PreparedReport &m_report;
    double m_scale;
    bool m_emptyLines;
    QString m_defaultFamily;
    double m_defaultPoints = 10;
    QStringList m_fonts;
    QList<QColor> m_colors;
    bool m_breakPending = false;
};

} // namespace

QByteArray RtfExport::toRtf(const PreparedReport &report) const
{
    // A fresh writer per call, so the font list, colour list and pending break never carry over
    // between exports.
    RtfWriter writer(report, m_scale, m_emptyLines);
    return writer.run();
}

bool RtfExport::exportReport(const PreparedReport &report, const QString &path,
                             QString *error) const
{
    const QByteArray rtf = toRtf(report);
    QFile file(path);
    // A short write or a failed flush counts as failure too; the message comes from QFile.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(rtf) != rtf.size()
        || !file.flush()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.close();
    return true;
}
