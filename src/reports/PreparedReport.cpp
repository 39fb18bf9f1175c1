/*
 * Lays out a rendered report's body, page header and page footer at a fixed 300 dpi, and paints,
 * searches or flattens them to text. In the Bands layout, BandLayout measures a parsed
 * QTextDocument whose own layout never runs, and lays rows out on demand. In the TextDocument
 * layout, Qt paginates the body itself, with a page height equal to the content height less both
 * bands. The constructor measures header and footer before the body, because the body's page
 * height depends on them. Per-page band documents are cached in mutable maps and rebuilt when
 * their page numbers change.
 */
#include "reports/PreparedReport.h"

#include "reports/BandLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <cmath>
#include <limits>

namespace {

constexpr double kBandGapMm = 4; // between the page header, the body and the page footer

double mmToLayout(double mm)
{
    // 25.4 mm to the inch: at 300 dpi, 10 mm gives 10 / 25.4 * 300 ≈ 118.1 layout units.
    return mm / 25.4 * PreparedReport::kLayoutDpi;
}

// The device every document is laid out for: its resolution, not the screen's, decides the
// widths of the words, so a line breaks at the same word on the screen and on paper.
QPaintDevice *layoutDevice()
{
    // Built once, on first use, and shared by every document; a 1×1 image is enough, since nothing
    // is ever drawn on it.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        // QImage keeps its resolution in dots per metre: 300 / 0.0254 ≈ 11811.
        const int dotsPerMeter = int(std::lround(PreparedReport::kLayoutDpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

// What every template starts from: tables drawn with single lines, like the office's forms.
const char kDefaultStyle[] = "table { border-collapse: collapse; }\n"
                             "th { font-weight: bold; }\n";

// Flattens one table cell to one line: its paragraphs joined by " / ", blank ones dropped, line
// breaks inside a paragraph also turned into " / ", and each row of a nested table joined with " |
// ".
QString cellText(const QTextTableCell &cell)
{
    QStringList parts;
    for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
        if (QTextFrame *frame = it.currentFrame()) {
            // A table inside a cell reads row by row, as the cell shows it.
            if (auto *table = qobject_cast<QTextTable *>(frame)) {
                for (int r = 0; r < table->rows(); ++r) {
                    QStringList cells;
                    for (int c = 0; c < table->columns(); ++c) {
                        const QTextTableCell inner = table->cellAt(r, c);
                        // cellAt returns a spanned cell for every row and column it covers; only
                        // its top-left position takes it, so its text appears once.
                        if (inner.row() == r && inner.column() == c)
                            cells << cellText(inner);
                    }
                    parts << cells.join(QStringLiteral(" | "));
                }
            }
        } else {
            QString text = it.currentBlock().text();
            text.replace(QChar::LineSeparator, QStringLiteral(" / "));
            if (!text.trimmed().isEmpty())
                parts << text.trimmed();
        }
    }
    return parts.join(QStringLiteral(" / "));
}

// Appends one line per paragraph of the frame, walking nested frames in document order, and one
// line per table row with the cells between " | ". Line breaks stay newlines and non-breaking
// spaces become spaces, so the text reads as on the page.
void frameText(QTextFrame *frame, QStringList &lines)
{
    for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame *child = it.currentFrame()) {
            if (auto *table = qobject_cast<QTextTable *>(child)) {
                for (int r = 0; r < table->rows(); ++r) {
                    QStringList cells;
                    for (int c = 0; c < table->columns(); ++c) {
                        const QTextTableCell cell = table->cellAt(r, c);
                        if (cell.row() == r && cell.column() == c)
                            cells << cellText(cell);
                    }
                    lines << cells.join(QStringLiteral(" | "));
                }
            } else {
                frameText(child, lines);
            }
        } else {
            const QTextBlock block = it.currentBlock();
            QString text = block.text();
            text.replace(QChar::LineSeparator, QLatin1Char('\n'));
            text.replace(QChar::Nbsp, QLatin1Char(' '));
            lines << text;
        }
    }
}

// A document that starts or ends with a table has an empty paragraph before or after it, which
// the HTML did not ask for: a line of the body font that would push a letterhead down or a page
// footer up. Made a point high, it takes no room.
void shrinkFrameEdges(QTextDocument &doc)
{
    QTextCharFormat tiny;
    tiny.setFontPointSize(1);
    QTextBlockFormat tight;
    tight.setTopMargin(0);
    tight.setBottomMargin(0);
    const QTextBlock first = doc.firstBlock();
    // Only when the next block sits in a child frame, that is, a table. An empty first paragraph
    // that the HTML itself wrote, followed by more text, keeps its size.
    if (first.text().isEmpty() && first.next().isValid()
        && doc.frameAt(first.next().position()) != doc.rootFrame()) {
        QTextCursor cursor(first);
        cursor.mergeBlockCharFormat(tiny);
        cursor.mergeBlockFormat(tight);
    }
    const QTextBlock last = doc.lastBlock();
    // The same test at the end of the document, looking at the block before the last.
    if (last != first && last.text().isEmpty() && last.previous().isValid()
        && doc.frameAt(last.previous().position()) != doc.rootFrame()) {
        QTextCursor cursor(last);
        cursor.mergeBlockCharFormat(tiny);
        cursor.mergeBlockFormat(tight);
    }
}

// The colour Qt gives the top border of a cell, which the line under a row at the foot of a page
// stands for: HTML tables have "outset" borders, lighter above and darker below.
QColor topBorderColour(const QTextTableFormat &format)
{
    const QBrush brush = format.borderBrush();
    // Without a border brush, dark grey is taken as the base colour.
    const QColor base = brush.style() == Qt::NoBrush ? QColor(Qt::darkGray) : brush.color();
    switch (format.borderStyle()) {
    case QTextFrameFormat::BorderStyle_Outset:
    case QTextFrameFormat::BorderStyle_Ridge:
        // lighter(150) and darker(150) shift the base by half its brightness, the two sides of a
        // 3D border.
        return base.lighter(150);
    case QTextFrameFormat::BorderStyle_Inset:
    case QTextFrameFormat::BorderStyle_Groove:
        return base.darker(150);
    default:
        return base;
    }
}

// page is 0-based and the printed number 1-based: page 0 of 3 reads "1" and "3".
QString replaceMarkers(QString html, int page, int pages)
{
    html.replace(RenderedReport::pageNumberMarker(), QString::number(page + 1));
    html.replace(RenderedReport::pageCountMarker(), QString::number(pages));
    return html;
}

} // namespace

// The default style comes first, so the template's own rules, which follow it, override it. A
// blank header or footer becomes an empty string, and every later isEmpty test then means "no
// band".
PreparedReport::PreparedReport(const PageSetup &page, const QString &styleSheet,
                               const RenderedReport &html, const QString &title, Layout layout)
    : m_page(page),
      m_styleSheet(QString::fromLatin1(kDefaultStyle) + styleSheet),
      m_title(title),
      m_headerHtml(html.pageHeader.trimmed().isEmpty() ? QString() : html.pageHeader),
      m_footerHtml(html.pageFooter.trimmed().isEmpty() ? QString() : html.pageFooter),
      m_layout(layout)
{
    const double gap = mmToLayout(kBandGapMm);
    if (m_layout == Layout::TextDocument) {
        // Page numbers change the bands' text, never their height: the first page's measure
        // holds.
        if (!m_headerHtml.isEmpty())
            m_headerHeight = newDocument(replaceMarkers(m_headerHtml, 0, 1))->size().height() + gap;
        if (!m_footerHtml.isEmpty())
            m_footerHeight = newDocument(replaceMarkers(m_footerHtml, 0, 1))->size().height() + gap;
        m_body = newDocument(html.body, bodyPageHeight());
        return;
    }
    // The bands get the content width and page height 0, so each is one block as long as its text.
    // px turns CSS pixels at 96 to the inch into layout units: 300 / 96 = 3.125.
    const double width = contentRect().width();
    const double px = kLayoutDpi / 96.0;
    for (const auto &[bandHtml, height] :
         {std::pair {&m_headerHtml, &m_headerHeight}, std::pair {&m_footerHtml, &m_footerHeight}}) {
        if (bandHtml->isEmpty())
            continue;
        std::unique_ptr<QTextDocument> doc(parsedDocument(replaceMarkers(*bandHtml, 0, 1)));
        BandLayout band(doc.get(), width, 0, px);
        band.layoutAll();
        *height = band.height() + gap;
    }
    m_bodyHtml = html.body;
    // m_bands lays out m_parsed. It is declared after it, so it is destroyed first. m_body stays
    // null here until body() asks for it.
    m_parsed.reset(parsedDocument(html.body));
    m_bands = std::make_unique<BandLayout>(m_parsed.get(), width, bodyPageHeight(), px);
}

PreparedReport::~PreparedReport() = default;

QFont PreparedReport::documentFont(const PageSetup &page)
{
    QFont font;
    QStringList families;
    if (!page.fontFamily.isEmpty())
        families << page.fontFamily;
    // The office's usual sans-serif faces, whichever the system has.
    families << QStringLiteral("DejaVu Sans") << QStringLiteral("Arial")
             << QStringLiteral("Liberation Sans") << QStringLiteral("Helvetica");
    // The first family the system has is the one used, so the page setup's own choice wins when
    // installed.
    font.setFamilies(families);
    font.setPointSizeF(page.fontSize);
    // Unhinted widths scale exactly between the layout, the screen and the paper.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

std::unique_ptr<QTextDocument> PreparedReport::newDocument(const QString &html,
                                                           double pageHeight) const
{
    // The paint device is set before anything is measured, so the widths are those of 300 dpi and
    // not of the screen.
    auto doc = std::make_unique<QTextDocument>();
    doc->documentLayout()->setPaintDevice(layoutDevice());
    doc->setDocumentMargin(0);
    doc->setDefaultFont(documentFont(m_page));
    doc->setDefaultStyleSheet(m_styleSheet);
    doc->setUndoRedoEnabled(false);
    // Every setting that moves the lines comes before the text, and the text with its
    // corrections goes in as one edit: the layout runs once, not once per step, which on a
    // document of thousands of rows is most of the time it takes.
    doc->setPageSize(QSizeF(contentRect().width(), pageHeight));
    QTextCursor edit(doc.get());
    edit.beginEditBlock();
    doc->setHtml(html);
    // Inside the same edit block as the HTML, so shrinking the edge paragraphs adds no second
    // layout pass.
    shrinkFrameEdges(*doc);
    edit.endEditBlock();
    return doc;
}

QTextDocument *PreparedReport::parsedDocument(const QString &html) const
{
    // The caller owns the returned document: the constructor and bandFor wrap it in smart
    // pointers.
    auto *doc = new QTextDocument;
    // A page size of nothing keeps Qt's own layout from ever running on the document; its
    // device still gives the fonts their resolution, so the lines measure as on paper.
    doc->setPageSize(QSizeF(0, 0));
    doc->documentLayout()->setPaintDevice(layoutDevice());
    doc->setDocumentMargin(0);
    doc->setDefaultFont(documentFont(m_page));
    doc->setDefaultStyleSheet(m_styleSheet);
    doc->setUndoRedoEnabled(false);
    QTextCursor edit(doc);
    edit.beginEditBlock();
    doc->setHtml(html);
    shrinkFrameEdges(*doc);
    edit.endEditBlock();
    return doc;
}

const QTextDocument &PreparedReport::body() const
{
    // In the Bands layout the constructor leaves m_body null. The first call builds Qt's layout of
    // the same HTML, at the same page height.
    if (!m_body)
        m_body = newDocument(m_bodyHtml, bodyPageHeight());
    return *m_body;
}

bool PreparedReport::layoutMore(int rows) const
{
    // Without band layout everything was laid out in the constructor, so there is nothing left and
    // the answer is true.
    return !m_bands || m_bands->layoutSome(rows);
}

bool PreparedReport::layoutFinished() const
{
    return !m_bands || m_bands->finished();
}

int PreparedReport::pagesReady() const
{
    return m_bands ? m_bands->completePages() : pageCount();
}

QPageLayout PreparedReport::pageLayout() const
{
    // Zero margins on the device: contentRect applies the template's margins when drawing, so
    // pages match in every output.
    return QPageLayout(QPageSize(m_page.paper), m_page.orientation, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

QSizeF PreparedReport::pageSizePoints() const
{
    return pageLayout().fullRectPoints().size();
}

QSizeF PreparedReport::pageSizeLayout() const
{
    // A4 is 210 mm wide: 210 / 25.4 * 300 ≈ 2480 layout units.
    const QSizeF mm = pageLayout().fullRect(QPageLayout::Millimeter).size();
    return QSizeF(mmToLayout(mm.width()), mmToLayout(mm.height()));
}

QRectF PreparedReport::contentRect() const
{
    const QSizeF page = pageSizeLayout();
    const QMarginsF &m = m_page.margins;
    // With 10 mm margins on A4: 2480 − 2 × 118.1 ≈ 2244 units of width.
    return QRectF(mmToLayout(m.left()), mmToLayout(m.top()),
                  page.width() - mmToLayout(m.left() + m.right()),
                  page.height() - mmToLayout(m.top() + m.bottom()));
}

double PreparedReport::bodyPageHeight() const
{
    const double content = contentRect().height();
    // Page bands taller than three quarters of the page would leave no room to write in.
    return qMax(content / 4, content - m_headerHeight - m_footerHeight);
}

int PreparedReport::pageCount() const
{
    if (m_bands) {
        // Lays the whole body out first, so on a long report this call costs the full layout.
        m_bands->layoutAll();
        return m_bands->pageCount();
    }
    // An empty body still gives one page on which the bands are drawn.
    return qMax(1, m_body->pageCount());
}

// Returns the laid-out band for a page, or null without HTML. An entry is rebuilt when its layout
// is missing or it was made for another page count, so numbered bands follow the count while the
// body is still being laid out. Key -1 holds the parsed source of numbered bands.
const PreparedReport::PageBand *PreparedReport::bandFor(const QString &html, int page,
                                                        std::map<int, PageBand> &cache) const
{
    if (html.isEmpty())
        return nullptr;
    // Until the body is laid out to its end, the page count is the one known so far.
    const int pages = m_bands->pageCount();
    // operator[] makes an empty entry for a new page, and its null layout forces the build below.
    PageBand &band = cache[page];
    if (!band.layout || band.pages != pages) {
        const bool numbered = html.contains(RenderedReport::pageNumberMarker())
            || html.contains(RenderedReport::pageCountMarker());
        // A band without page numbers is the same on every page: laid out once.
        if (!numbered && page > 0) {
            // Shares page 0's document and layout. The copy's count then matches, so the entry is
            // reused until the count changes.
            band = *bandFor(html, 0, cache);
            return &band;
        }
        if (numbered) {
            // The band is read from its HTML once; each page gets a copy with its numbers.
            PageBand &source = cache[-1];
            if (!source.document)
                source.document.reset(parsedDocument(html));
            // The clone is given the same settings parsedDocument sets, so its text measures like
            // the other bands.
            band.document.reset(source.document->clone());
            band.document->setPageSize(QSizeF(0, 0));
            band.document->documentLayout()->setPaintDevice(layoutDevice());
            band.document->setDocumentMargin(0);
            band.document->setDefaultFont(documentFont(m_page));
            band.document->setUndoRedoEnabled(false);
            for (const auto &[marker, number] :
                 {std::pair {RenderedReport::pageNumberMarker(), page + 1},
                  std::pair {RenderedReport::pageCountMarker(), pages}}) {
                // Each search resumes from the cursor just past the inserted number, so every
                // occurrence is replaced once.
                for (QTextCursor at = band.document->find(QString(marker)); !at.isNull();
                     at = band.document->find(QString(marker), at))
                    at.insertText(QString::number(number));
            }
        } else {
            band.document.reset(parsedDocument(html));
        }
        // Page height 0, as in the constructor: the band is one block as long as its text.
        band.layout = std::make_shared<BandLayout>(band.document.get(), contentRect().width(), 0,
                                                   kLayoutDpi / 96.0);
        band.layout->layoutAll();
        band.pages = pages;
    }
    return &band;
}

void PreparedReport::paintBands(QPainter *painter, int page) const
{
    const QRectF content = contentRect();
    painter->save();
    painter->setPen(Qt::black);
    if (const PageBand *header = bandFor(m_headerHtml, page, m_headerBands))
        header->layout->paintPage(painter, 0, content.topLeft());
    if (const PageBand *footer = bandFor(m_footerHtml, page, m_footerBands))
        footer->layout->paintPage(
            painter, 0, QPointF(content.left(), content.bottom() - footer->layout->height()));
    m_bands->paintPage(painter, page, QPointF(content.left(), content.top() + m_headerHeight));
    painter->restore();
}

const QTextDocument *PreparedReport::pageBand(const QString &html, int page, BandCache &cache) const
{
    if (html.isEmpty())
        return nullptr;
    auto it = cache.find(page);
    if (it == cache.end()) {
        // Page -1 keeps the markers. Any other page has them replaced, with the total from
        // pageCount, which in the band layout lays out the whole body.
        const QString text = page < 0 ? html : replaceMarkers(html, page, pageCount());
        it = cache.emplace(page, newDocument(text)).first;
    }
    return it->second.get();
}

void PreparedReport::paintPage(QPainter *painter, int page) const
{
    if (m_bands) {
        paintBands(painter, page);
        return;
    }
    // From here on is the TextDocument layout, where Qt has paginated m_body as one tall document.
    const QRectF content = contentRect();
    const double bodyHeight = bodyPageHeight();
    QAbstractTextDocumentLayout::PaintContext context;
    // Paper is white whatever the desktop's colours.
    context.palette.setColor(QPalette::Text, Qt::black);

    painter->save();
    if (const QTextDocument *header = pageHeader(page)) {
        painter->save();
        painter->translate(content.topLeft());
        header->documentLayout()->draw(painter, context);
        painter->restore();
    }
    if (const QTextDocument *footer = pageFooter(page)) {
        painter->save();
        painter->translate(content.left(), content.bottom() - footer->size().height());
        footer->documentLayout()->draw(painter, context);
        painter->restore();
    }
    // Pages lie bodyHeight apart in the document. Shifting up by page * bodyHeight puts this
    // page's slice under the header: page 2, with a height of 3000, shows document y 6000 to 9000.
    painter->translate(content.left(), content.top() + m_headerHeight - page * bodyHeight);
    QAbstractTextDocumentLayout::PaintContext bodyContext = context;
    bodyContext.clip = QRectF(0, page * bodyHeight, content.width(), bodyHeight);
    const std::vector<TableCut> &cuts = tableCuts(page);
    for (const TableCut &cut : cuts)
        bodyContext.clip.setBottom(qMin(bodyContext.clip.bottom(), cut.y + cut.width / 2));
    painter->setClipRect(bodyContext.clip, Qt::IntersectClip);
    m_body->documentLayout()->draw(painter, bodyContext);
    // The missing line itself, across the table's width, drawn over the clip edge in the colour of
    // the cells' top border.
    for (const TableCut &cut : cuts)
        painter->fillRect(QRectF(cut.left, cut.y - cut.width / 2, cut.right - cut.left, cut.width),
                          cut.colour);
    painter->restore();
}

const std::vector<PreparedReport::TableCut> &PreparedReport::tableCuts(int page) const
{
    static const std::vector<TableCut> none;
    // Computed once, for all pages, on the first call; m_cuts holds one list per page.
    if (!m_cutsFound) {
        m_cutsFound = true;
        m_cuts.assign(size_t(pageCount()), {});
        const double bodyHeight = bodyPageHeight();
        const double perPixel = kLayoutDpi / 96.0;
        QAbstractTextDocumentLayout *layout = m_body->documentLayout();
        for (QTextFrame::iterator it = m_body->rootFrame()->begin(); !it.atEnd(); ++it) {
            auto *table = qobject_cast<QTextTable *>(it.currentFrame());
            if (!table)
                continue;
            const QTextTableFormat format = table->format();
            const QRectF frame = layout->frameBoundingRect(table);
            // Tables without a border, and tables whose top and bottom fall on one page, need no
            // cut. With a height of 3000, bottom − 1 keeps a table from 2800 to 3000 on page 0.
            if (format.border() <= 0
                || std::floor(frame.top() / bodyHeight)
                    == std::floor((frame.bottom() - 1) / bodyHeight))
                continue;
            // Each row's text, top and bottom, from its cells' paragraphs; the table's sides
            // from its first and last cells.
            const double inset = (format.cellPadding() + format.border()) * perPixel;
            double left = std::numeric_limits<double>::max();
            double right = -1;
            double previousTop = -1;
            double previousBottom = -1;
            // The distance from a row's text to the line below it, used until two rows on one page
            // have been measured.
            double halfGap = (format.cellPadding() + format.border() / 2) * perPixel;
            for (int r = 0; r < table->rows(); ++r) {
                double top = std::numeric_limits<double>::max();
                double bottom = -1;
                for (int c = 0; c < table->columns(); ++c) {
                    const QTextTableCell cell = table->cellAt(r, c);
                    if (cell.row() != r || cell.column() != c)
                        continue;
                    for (QTextBlock b = cell.firstCursorPosition().block();
                         b.isValid() && b.position() <= cell.lastCursorPosition().position();
                         b = b.next()) {
                        const QRectF rect = layout->blockBoundingRect(b);
                        left = qMin(left, rect.left() - inset);
                        right = qMax(right, rect.right() + inset);
                        // A spanning cell still widens the sides but gives no top or bottom, which
                        // would stretch the row over those it spans.
                        if (cell.rowSpan() > 1)
                            continue;
                        top = qMin(top, rect.top());
                        bottom = qMax(bottom, rect.bottom());
                    }
                }
                // A row with no single-row cell text has no edges to measure, and is skipped.
                if (bottom < 0)
                    continue;
                if (previousBottom >= 0) {
                    const int previousPage = int(std::floor(previousTop / bodyHeight));
                    // This row starts on a later page than the previous row, so the previous row
                    // was the last on its page and the cut goes halfGap below its text.
                    if (int(std::floor(top / bodyHeight)) > previousPage) {
                        // A row outside the known pages gets no cut.
                        if (previousPage >= 0 && previousPage < int(m_cuts.size()))
                            m_cuts[size_t(previousPage)].push_back(
                                {previousBottom + halfGap, left, right, format.border() * perPixel,
                                 topBorderColour(format)});
                    } else {
                        // Between two rows on one page: the line stands halfway.
                        halfGap = (top - previousBottom) / 2;
                    }
                }
                previousTop = top;
                previousBottom = bottom;
            }
        }
    }
    // Pages out of range get the shared empty list.
    return page >= 0 && page < int(m_cuts.size()) ? m_cuts[size_t(page)] : none;
}

QString PreparedReport::plainText(const QTextDocument &document)
{
    QStringList lines;
    frameText(document.rootFrame(), lines);
    for (QString &line : lines) {
        // Cut spaces at line ends, including the non-breaking spaces frameText turned into spaces.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
    }
    // The empty paragraphs around a document's first and last table say nothing.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    return lines.join(QLatin1Char('\n'));
}

QString PreparedReport::bodyText() const
{
    // The band layout's document when there is one, otherwise Qt's body; both come from the same
    // HTML.
    return plainText(m_parsed ? *m_parsed : *m_body);
}

QString PreparedReport::pageHeaderText(int page) const
{
    const QTextDocument *doc = pageHeader(page);
    return doc ? plainText(*doc) : QString();
}

QString PreparedReport::pageFooterText(int page) const
{
    const QTextDocument *doc = pageFooter(page);
    return doc ? plainText(*doc) : QString();
}

QList<FoundText> PreparedReport::find(const QString &text) const
{
    QList<FoundText> found;
    if (text.isEmpty())
        return found;
    const QRectF content = contentRect();
    const double bodyHeight = bodyPageHeight();
    // Results are in points: 72 / 300 = 0.24 points per layout unit.
    const double toPoints = 72.0 / kLayoutDpi;
    if (m_bands) {
        m_bands->layoutAll();
        for (const BandLayout::Hit &hit : m_bands->find(text)) {
            const QRectF onPage
                = hit.rect.translated(content.left(), content.top() + m_headerHeight);
            found << FoundText {hit.page,
                                QRectF(onPage.topLeft() * toPoints, onPage.size() * toPoints)};
        }
        return found;
    }
    QAbstractTextDocumentLayout *layout = m_body->documentLayout();
    QTextCursor cursor(m_body.get());
    for (;;) {
        // Each search starts after the previous match, which walks the matches in reading order
        // until a null cursor ends the loop.
        cursor = m_body->find(text, cursor);
        if (cursor.isNull())
            break;
        const QTextBlock block = cursor.block();
        const QTextLayout *textLayout = block.layout();
        const QRectF blockRect = layout->blockBoundingRect(block);
        const int start = cursor.selectionStart() - block.position();
        const int end = cursor.selectionEnd() - block.position();
        // Only the match's first line is boxed; a match that wraps gets a box to the end of that
        // line.
        const QTextLine line = textLayout->lineForTextPosition(start);
        if (!line.isValid())
            continue;
        const double x1 = line.cursorToX(start);
        const double x2 = end <= line.textStart() + line.textLength()
            ? line.cursorToX(end)
            : line.naturalTextWidth() + line.x();
        const QRectF inDocument(blockRect.left() + x1, blockRect.top() + line.y(), x2 - x1,
                                line.height());
        // The page is the one holding the box's centre; qMax keeps a box above the first page on
        // page 0.
        const int page = qMax(0, int(std::floor(inDocument.center().y() / bodyHeight)));
        const QRectF onPage = inDocument.translated(
            content.left(), content.top() + m_headerHeight - page * bodyHeight);
        found << FoundText {page, QRectF(onPage.topLeft() * toPoints, onPage.size() * toPoints)};
    }
    return found;
}
