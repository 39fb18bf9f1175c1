/*
 * Lays out the source's pages in one column and draws the visible ones on the viewport with their
 * shadows and search marks. relayout() is the centre: in a fit mode it first derives the zoom from
 * the widest or tallest page and the viewport, then builds m_pages, each page's rectangle in
 * content pixels, and the scroll ranges. Painting, hit scrolling, currentPage and showPage all
 * read m_pages. The scroll bars' values alone place the content, so any change of source, zoom or
 * size must go through relayout() before painting.
 */
#include "reports/preview/PageView.h"

#include "reports/preview/PageSource.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace {
constexpr int kGap = 14; // around and between pages, in screen pixels
// The factors zoomIn and zoomOut step through; both searches depend on their rising order.
const double kSteps[] = {0.25, 0.33, 0.5, 0.67, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0};
} // namespace

PageView::PageView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("PageView"));
    // A scroll bar that came and went would change the width the page is fitted to.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
}

void PageView::setSource(PageSource *source)
{
    // Hits and the last reported page belong to the previous source; m_lastPage = -1 makes the
    // next scroll report the page again.
    m_source = source;
    m_hits.clear();
    m_currentHit = -1;
    m_lastPage = -1;
    relayout();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

double PageView::pixelsPerPoint() const
{
    // At zoom 1 on a 96 dpi screen a point is 96/72 ≈ 1.33 pixels, so the page shows at its real
    // size.
    return m_zoom * logicalDpiX() / 72.0;
}

void PageView::pagesAdded()
{
    relayout();
    viewport()->update();
}

void PageView::setZoomMode(ZoomMode mode)
{
    m_mode = mode;
    relayout();
}

void PageView::setZoom(double zoom)
{
    m_mode = ZoomMode::Fixed;
    applyZoom(qBound(kMinZoom, zoom, kMaxZoom));
}

void PageView::zoomIn()
{
    // The 0.1% margin makes a zoom that sits on a step, give or take rounding, move to the next
    // step rather than to itself: from 0.9999 the next is 1.25, from 0.973 it is 1.0. Beyond the
    // last step the zoom goes to kMaxZoom.
    for (const double step : kSteps)
        if (step > m_zoom * 1.001) {
            setZoom(step);
            return;
        }
    setZoom(kMaxZoom);
}

void PageView::zoomOut()
{
    // The same in reverse; from 0.25 or below the zoom goes to kMinZoom.
    for (auto it = std::rbegin(kSteps); it != std::rend(kSteps); ++it)
        if (*it < m_zoom * 0.999) {
            setZoom(*it);
            return;
        }
    setZoom(kMinZoom);
}

void PageView::applyZoom(double zoom)
{
    // Keep the same place of the document in the middle of the window.
    const double oldHeight = qMax(1, m_contentSize.height());
    // anchor is the fraction of the content height at the window's middle: with the bar at 1000, a
    // 600 pixel viewport and 4000 pixels of content it is 0.325, and after the new layout the bar
    // is set to bring that fraction back to the middle. The height is read before relayout()
    // changes it, and is at least 1 so an empty view divides by nothing.
    const double anchor = (verticalScrollBar()->value() + viewport()->height() / 2.0) / oldHeight;
    const bool changed = !qFuzzyCompare(zoom, m_zoom);
    m_zoom = zoom;
    relayout();
    if (changed) {
        verticalScrollBar()->setValue(
            int(anchor * m_contentSize.height() - viewport()->height() / 2.0));
        emit zoomChanged(m_zoom);
    }
    viewport()->update();
}

void PageView::relayout()
{
    // In a fit mode the zoom follows the viewport, so every resize or new page recomputes it; a
    // fixed zoom is kept as it is.
    if (m_source && m_source->pageCount() > 0 && m_mode != ZoomMode::Fixed) {
        double widest = 1;
        double tallest = 1;
        for (int i = 0; i < m_source->pageCount(); ++i) {
            widest = qMax(widest, m_source->pageSize(i).width());
            tallest = qMax(tallest, m_source->pageSize(i).height());
        }
        const double perPoint = logicalDpiX() / 72.0;
        // For a 595 point wide page in an 800 pixel viewport at 96 dpi: (800 - 28) / (595 * 1.333)
        // ≈ 0.97. FitPage also takes the height limit, whichever is smaller.
        double zoom = (viewport()->width() - 2 * kGap) / (widest * perPoint);
        if (m_mode == ZoomMode::FitPage)
            zoom = qMin(zoom, (viewport()->height() - 2 * kGap) / (tallest * perPoint));
        zoom = qBound(kMinZoom, zoom, kMaxZoom);
        if (!qFuzzyCompare(zoom, m_zoom)) {
            m_zoom = zoom;
            emit zoomChanged(m_zoom);
        }
    }

    m_pages.clear();
    int width = 0;
    double y = kGap;
    const double scale = pixelsPerPoint();
    const int count = m_source ? m_source->pageCount() : 0;
    for (int i = 0; i < count; ++i) {
        const QSizeF size = m_source->pageSize(i) * scale;
        // Sizes are rounded to whole pixels so page edges and gaps fall on pixel boundaries; y
        // ends as the content height, gap after the last page included.
        m_pages << QRectF(0, y, std::round(size.width()), std::round(size.height()));
        y += std::round(size.height()) + kGap;
        width = qMax(width, int(std::round(size.width())) + 2 * kGap);
    }
    // Pages narrower than the window stand in its middle.
    const int area = qMax(width, viewport()->width());
    for (QRectF &r : m_pages)
        r.moveLeft(std::floor((area - r.width()) / 2));
    m_contentSize = QSize(width, int(y));

    // A range of zero, when everything fits, keeps the bar at 0.
    horizontalScrollBar()->setRange(0, qMax(0, m_contentSize.width() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, qMax(0, m_contentSize.height() - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(30);
    viewport()->update();
}

QRectF PageView::pageRectInContent(int page) const
{
    // value() gives an empty rectangle for a page index out of range.
    return m_pages.value(page);
}

QRect PageView::pageRect(int page) const
{
    return pageRectInContent(page)
        .translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value())
        .toAlignedRect();
}

int PageView::currentPage() const
{
    // The first page whose bottom, plus the gap after it, lies below the window's middle; past the
    // last page it is the last one, and with no pages 0.
    const double middle = verticalScrollBar()->value() + viewport()->height() / 2.0;
    for (int i = 0; i < m_pages.size(); ++i)
        if (middle < m_pages.at(i).bottom() + kGap)
            return i;
    return qMax(0, int(m_pages.size()) - 1);
}

void PageView::showPage(int page)
{
    // The page's top goes kGap below the window's top edge, so the gap above it stays in view; an
    // index out of range is ignored.
    if (page >= 0 && page < m_pages.size())
        verticalScrollBar()->setValue(int(m_pages.at(page).top()) - kGap);
}

void PageView::setHits(const QList<FoundText> &hits)
{
    m_hits = hits;
    // No hit is current until setCurrentHit picks one.
    m_currentHit = -1;
    viewport()->update();
}

void PageView::setCurrentHit(int index)
{
    if (index < 0 || index >= m_hits.size())
        return;
    m_currentHit = index;
    const FoundText &hit = m_hits.at(index);
    const QRectF page = pageRectInContent(hit.page);
    const double scale = pixelsPerPoint();
    // Hit rectangles are in points from the page's corner; scaled and moved by the page's place
    // they become content pixels, the space of the scroll bar values.
    const QRectF box(page.left() + hit.rect.left() * scale, page.top() + hit.rect.top() * scale,
                     hit.rect.width() * scale, hit.rect.height() * scale);
    // Into view with some of the lines around it, unless it is already well inside.
    const QRect visible(horizontalScrollBar()->value(), verticalScrollBar()->value(),
                        viewport()->width(), viewport()->height());
    // A hit within 40 pixels of the top or bottom edge counts as outside and is brought to the
    // middle; the horizontal bar moves only when the hit sticks out sideways.
    if (!visible.adjusted(0, 40, 0, -40).contains(box.toAlignedRect())) {
        verticalScrollBar()->setValue(int(box.center().y() - viewport()->height() / 2.0));
        if (box.right() > visible.right() || box.left() < visible.left())
            horizontalScrollBar()->setValue(int(box.center().x() - viewport()->width() / 2.0));
    }
    viewport()->update();
}

void PageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    // The grey ground is filled over the whole damaged area first, with or without a source.
    painter.fillRect(event->rect(), QColor(0x80, 0x80, 0x80));
    if (!m_source)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double scale = pixelsPerPoint();
    const QRect visible = viewport()->rect();
    for (int i = 0; i < m_pages.size(); ++i) {
        const QRect r = pageRect(i);
        // Only pages meeting both the damaged area and the viewport are painted.
        if (!r.intersects(event->rect()) || !r.intersects(visible))
            continue;
        // The darker rectangle 3 pixels down and right is the page's shadow.
        painter.fillRect(r.translated(3, 3), QColor(0x50, 0x50, 0x50));
        painter.fillRect(r, Qt::white);
        painter.save();
        painter.setClipRect(r);
        painter.translate(r.topLeft());
        painter.scale(scale, scale);
        // After translate and scale the painter works in points with the page corner at 0,0, as
        // PageSource::paintPage requires; the device pixel ratio is multiplied in so image sources
        // render for the screen's real pixels.
        m_source->paintPage(painter, i, scale * devicePixelRatioF());
        for (int h = 0; h < m_hits.size(); ++h) {
            if (m_hits.at(h).page != i)
                continue;
            const QColor colour
                = h == m_currentHit ? QColor(255, 120, 0, 120) : QColor(255, 220, 0, 100);
            // The marks are drawn in the same point space, one point wider on each side: the
            // current hit in orange, the others in yellow.
            painter.fillRect(m_hits.at(h).rect.adjusted(-1, -1, 1, 1), colour);
        }
        painter.restore();
    }
}

void PageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The viewport's width sets the fit zoom and the centring of pages, so a resize lays out
    // again.
    relayout();
}

// Painting reads the scroll bar values directly, so instead of moving pixels the whole viewport is
// repainted; the page is signalled only when it differs from the last one reported.
void PageView::scrollContentsBy(int, int)
{
    viewport()->update();
    const int page = currentPage();
    if (page != m_lastPage) {
        m_lastPage = page;
        emit currentPageChanged(page);
    }
}

void PageView::wheelEvent(QWheelEvent *event)
{
    // Ctrl with the wheel zooms one step per event with a vertical turn, and the event is accepted
    // so it does not also scroll.
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->angleDelta().y() > 0)
            zoomIn();
        else if (event->angleDelta().y() < 0)
            zoomOut();
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}
