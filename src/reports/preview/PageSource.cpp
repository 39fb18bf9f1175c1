/*
 * Implements the two page sources the preview can show. DocumentPages forwards to a shared
 * prepared report, reporting the pages laid out so far and drawing them after scaling the painter
 * from the layout resolution to points; saving goes to the PDF and RTF exporters. PdfPages wraps a
 * QPdfDocument loaded from disk, draws each page as a rendered image held in a small cache,
 * searches with a QPdfSearchModel and saves by copying the file.
 */
#include "reports/preview/PageSource.h"

#include "reports/PdfExport.h"
#include "reports/RtfExport.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfLink>
#include <QPdfSearchModel>

int DocumentPages::pageCount() const
{
    // While layout is running at least one page is reported, so the view has a page to lay out and
    // show before the first one is ready.
    return m_report->layoutFinished() ? m_report->pageCount() : qMax(1, m_report->pagesReady());
}

void DocumentPages::layoutMore()
{
    // A few dozen rows at a time leave the window free between the steps.
    constexpr int kRowsPerStep = 60;
    m_report->layoutMore(kRowsPerStep);
}

void DocumentPages::paintPage(QPainter &painter, int page, double)
{
    painter.save();
    // The report paints in units of kLayoutDpi; this scale turns them into the points the caller's
    // painter works in, and restore() gives the caller back its own transform.
    painter.scale(72.0 / PreparedReport::kLayoutDpi, 72.0 / PreparedReport::kLayoutDpi);
    m_report->paintPage(&painter, page);
    painter.restore();
}

bool DocumentPages::saveAsPdf(const QString &path, QString *error) const
{
    return exportPdf(*m_report, path, error);
}

bool DocumentPages::saveAsRtf(const QString &path, QString *error) const
{
    // As laid out, blank lines and all, at its own size.
    RtfExport rtf;
    rtf.setScale(1.0);
    rtf.setEmptyLines(true);
    return rtf.exportReport(*m_report, path, error);
}

namespace {
// The search model looks through the pages from its timer; we need the hits now.
class PageSearch : public QPdfSearchModel
{
public:
    using QPdfSearchModel::QPdfSearchModel;
    using QPdfSearchModel::updatePage;
};
} // namespace

PdfPages::PdfPages() : m_document(std::make_unique<QPdfDocument>()) { }

PdfPages::~PdfPages() = default;

bool PdfPages::load(const QString &path)
{
    // Cached images belong to the previous document, so they go even when this load fails.
    m_images.clear();
    // A file that loads with no pages is refused too, so a loaded source always has page 0, which
    // printing reads for its page layout.
    if (m_document->load(path) != QPdfDocument::Error::None || m_document->pageCount() < 1)
        return false;
    m_path = path;
    m_title = QFileInfo(path).fileName();
    return true;
}

int PdfPages::pageCount() const
{
    return m_document->pageCount();
}

QSizeF PdfPages::pageSize(int page) const
{
    return m_document->pagePointSize(page);
}

QPageLayout PdfPages::pageLayout(int page) const
{
    const QSizeF size = pageSize(page);
    const bool landscape = size.width() > size.height();
    // QPageSize gets the portrait size and the orientation separately: an 842 x 595 point page
    // becomes 595 x 842 marked Landscape.
    const QSizeF portrait = landscape ? size.transposed() : size;
    return QPageLayout(QPageSize(portrait, QPageSize::Point),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

void PdfPages::paintPage(QPainter &painter, int page, double devicePixelsPerPoint)
{
    const QSizeF points = pageSize(page);
    // Finer than 300 dots to the inch adds nothing on paper and costs much memory.
    const double scale = qMin(devicePixelsPerPoint, 300.0 / 72.0);
    const QSize pixels = (points * scale).toSize();
    // operator[] inserts an empty image for a new page, whose size never matches, so it gets
    // rendered. When more than 8 pages are cached, all but this one are dropped; the image is
    // copied first because clear() invalidates the reference.
    QImage &image = m_images[page];
    if (image.size() != pixels) {
        image = m_document->render(page, pixels);
        if (m_images.size() > 8) {
            const QImage keep = image;
            m_images.clear();
            m_images.insert(page, keep);
        }
    }
    painter.drawImage(QRectF(QPointF(0, 0), points), m_images.value(page));
}

QList<FoundText> PdfPages::find(const QString &text)
{
    QList<FoundText> found;
    if (text.isEmpty())
        return found;
    PageSearch search;
    search.setDocument(m_document.get());
    search.setSearchString(text);
    for (int page = 0; page < pageCount(); ++page) {
        // updatePage searches this page now instead of waiting for the model's timer. Each hit's
        // rectangles are united into one box, and hits come out in page order, which
        // ReportPreview::search relies on when it picks the first hit after the page in view.
        search.updatePage(page);
        for (const QPdfLink &link : search.resultsOnPage(page)) {
            QRectF box;
            for (const QRectF &r : link.rectangles())
                box = box.united(r);
            found << FoundText {page, box};
        }
    }
    return found;
}

bool PdfPages::saveAsPdf(const QString &path, QString *error) const
{
    // Saving onto the file itself has nothing to copy. Otherwise the target is removed first,
    // since QFile::copy does not overwrite an existing file.
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(m_path).absoluteFilePath())
        return true;
    QFile::remove(path);
    QFile source(m_path);
    if (!source.copy(path)) {
        if (error)
            *error = source.errorString();
        return false;
    }
    return true;
}
