/*
 * Draws the status-bar panel by hand. setText stores the text and asks for a repaint, and
 * paintEvent fills the button-face colour, draws a 16-pixel computer icon and then the text, cut
 * with an ellipsis when it does not fit.
 */
#include "shell/StatusPanel.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

StatusPanel::StatusPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("stbEnte"));
    setFixedWidth(300);
    setMinimumHeight(20);
}

void StatusPanel::setText(const QString &text)
{
    m_text = text;
    update();
}

void StatusPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    const QPixmap icon
        = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(16, 16);
    // Centres the 16-pixel icon vertically. At the minimum height of 20 it starts at y = 2.
    const int top = (height() - 16) / 2;
    p.drawPixmap(2, top, icon);
    p.setPen(palette().color(QPalette::ButtonText));
    // The text starts 38 pixels in: a 2-pixel margin, the 16-pixel icon and a 20-pixel gap. At the
    // fixed width of 300, the text is cut at 260 pixels.
    p.drawText(rect().adjusted(2 + 16 + 20, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(m_text, Qt::ElideRight, width() - 40));
}
