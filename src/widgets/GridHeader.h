#pragma once

#include <QHeaderView>
#include <QPointer>

class QMimeData;

// A caption over consecutive columns of a grid ("Dati identificativi" over two columns).
struct GridBand
{
    QString caption;
    int firstColumn = 0;
    int columnCount = 0;
    bool fixed = false; // kept at the left while the rest scrolls
};

// The column titles of a grid with a row of band captions above them. A click on a title sorts;
// dragging a title away asks the grid to start a column drag (towards the grouping area); a
// dropped group chip asks for the grouping to be removed.
class GridHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit GridHeader(QWidget *parent = nullptr);

    // The grid owns the bands; both headers of a grid read the same list.
    void setBands(const QList<GridBand> *bands);
    // The header over the fixed columns takes the height of the main one, so rows line up.
    void setHeightPartner(GridHeader *partner) { m_partner = partner; }
    // A mime type that the header accepts as a drop (the grid's own group chip).
    void setAcceptedDropFormat(const QString &format, const QByteArray &payload);

    // The width at the left edge that the fixed columns cover: band captions are centred in
    // what remains visible of their band.
    void setCoveredLeft(int width);

    int bandRowHeight() const;
    // The band's caption cell in the header's viewport coordinates; empty when none of its
    // columns is visible in this header.
    QRect bandRect(int band) const;
    // The title cell of a column, below the band row.
    QRect sectionRect(int logicalIndex) const;

    QSize sizeHint() const override;

signals:
    void columnDragRequested(int logicalIndex);
    void acceptedDrop();

protected:
    void paintEvent(QPaintEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    int baseHeight() const;
    bool onHandle(const QPoint &pos) const;
    bool acceptsDrop(const QMimeData *mime) const;
    QRect spanRect(int first, int count) const;
    void paintCell(QPainter *painter, const QRect &rect, const QString &text, bool bold) const;
    int m_coveredLeft = 0;

    const QList<GridBand> *m_bands = nullptr;
    QPointer<GridHeader> m_partner;
    QString m_dropFormat;
    QByteArray m_dropPayload;
    QPoint m_pressPos;
    int m_pressedSection = -1;
    bool m_pressedOnHandle = false;
};
