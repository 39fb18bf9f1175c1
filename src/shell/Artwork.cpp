/*
 * Draws the program's two pictures with QPainter into a transparent square pixmap of the requested
 * size, antialiased. Every coordinate, pen width and font size is a fraction of that size, so one
 * drawing serves every scale. The logo is a gradient rounded rectangle with four ruled lines,
 * overlapped at its lower right by a gold circle with one character centred in it. The emblem is a
 * green shield path; two vertical bands are then painted inside it under a clip, and its outline
 * is drawn again on top.
 */
#include "shell/Artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace Artwork {

QPixmap logo(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Every coordinate below is a multiple of s. For a size of 64 the book's rectangle starts at
    // (7.68, 11.52) and measures 39.68 by 44.8.
    const qreal s = size;

    // The ledger.
    QRectF book(s * 0.12, s * 0.18, s * 0.62, s * 0.70);
    QLinearGradient cover(book.topLeft(), book.bottomRight());
    cover.setColorAt(0, QColor(30, 80, 150));
    cover.setColorAt(1, QColor(15, 45, 95));
    p.setPen(QPen(QColor(10, 30, 70), s * 0.015));
    p.setBrush(cover);
    p.drawRoundedRect(book, s * 0.04, s * 0.04);
    p.setPen(QPen(QColor(230, 235, 245), s * 0.02));
    // Four rules sit at 25%, 40%, 55% and 70% of the book's height. Each is inset by 0.1·s from
    // both sides.
    for (int i = 0; i < 4; ++i) {
        const qreal y = book.top() + book.height() * (0.25 + 0.15 * i);
        p.drawLine(QPointF(book.left() + s * 0.1, y), QPointF(book.right() - s * 0.1, y));
    }

    // The coin.
    QRectF coin(s * 0.50, s * 0.50, s * 0.42, s * 0.42);
    // The radius is half the coin's width, so the darker stop falls exactly on the rim.
    QRadialGradient gold(coin.center(), coin.width() / 2);
    gold.setColorAt(0, QColor(255, 222, 120));
    gold.setColorAt(1, QColor(205, 150, 30));
    p.setPen(QPen(QColor(140, 95, 10), s * 0.015));
    p.setBrush(gold);
    p.drawEllipse(coin);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // The pixel size is truncated to an int: a size of 16 gives int(4.16) = 4 pixels.
    font.setPixelSize(int(s * 0.26));
    p.setFont(font);
    p.setPen(QColor(120, 80, 5));
    p.drawText(coin, Qt::AlignCenter, QString(QChar(0x20AC)));
    return pixmap;
}

QPixmap emblem(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QPainterPath shield;
    shield.moveTo(s * 0.15, s * 0.12);
    shield.lineTo(s * 0.85, s * 0.12);
    shield.lineTo(s * 0.85, s * 0.55);
    shield.quadTo(s * 0.85, s * 0.85, s * 0.5, s * 0.95);
    shield.quadTo(s * 0.15, s * 0.85, s * 0.15, s * 0.55);
    shield.closeSubpath();
    p.setPen(QPen(QColor(90, 90, 90), s * 0.02));
    p.setBrush(QColor(0, 140, 70));
    p.drawPath(shield);
    // save/restore keeps the clip to the two bands only; without restore, the final outline would
    // be clipped to the inside of the path and lose its outer half.
    p.save();
    p.setClipPath(shield);
    p.fillRect(QRectF(s * 0.38, 0, s * 0.24, s), Qt::white);
    // This band reaches 1.02·s, past the pixmap's edge; the clip path limits it to the shield.
    p.fillRect(QRectF(s * 0.62, 0, s * 0.4, s), QColor(205, 33, 42));
    p.restore();
    p.setBrush(Qt::NoBrush);
    // The bands were painted over the first outline's inner half; drawing the path again with no
    // brush puts the full border back on top.
    p.drawPath(shield);
    return pixmap;
}

} // namespace Artwork
