#pragma once

#include "reports/PreparedReport.h"

#include <QAbstractScrollArea>

class PageSource;

// The pages of a document one below the other on a grey ground, at a zoom that follows the
// window's width, its height or a fixed factor, with the places of a search marked.
class PageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum class ZoomMode { FitWidth, FitPage, Fixed };

    explicit PageView(QWidget *parent = nullptr);

    void setSource(PageSource *source); // not owned; null shows nothing
    void pagesAdded(); // the source has more pages than before
    PageSource *source() const { return m_source; }

    ZoomMode zoomMode() const { return m_mode; }
    void setZoomMode(ZoomMode mode);
    // 1 is the page at its real size on the screen.
    double zoom() const { return m_zoom; }
    void setZoom(double zoom); // switches to ZoomMode::Fixed
    void zoomIn();
    void zoomOut();
    static constexpr double kMinZoom = 0.1;
    static constexpr double kMaxZoom = 8.0;

    void setHits(const QList<FoundText> &hits);
    const QList<FoundText> &hits() const { return m_hits; }
    void setCurrentHit(int index); // scrolls it into view
    int currentHit() const { return m_currentHit; }

    int currentPage() const; // the page at the middle of the window
    void showPage(int page);
    // Where a page stands in the scrolled area, in the viewport's pixels.
    QRect pageRect(int page) const;

signals:
    void zoomChanged(double zoom);
    void currentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    double pixelsPerPoint() const;
    void relayout();
    void applyZoom(double zoom);
    QRectF pageRectInContent(int page) const;

    PageSource *m_source = nullptr;
    ZoomMode m_mode = ZoomMode::FitWidth;
    double m_zoom = 1.0;
    QList<QRectF> m_pages; // in content pixels
    QSize m_contentSize;
    QList<FoundText> m_hits;
    int m_currentHit = -1;
    int m_lastPage = -1;
};
