/*
 * Builds the two widgets the statement windows share: a title label painted in the palette's
 * highlight colours, and an icon-only tool button added to a tool bar.
 */
#include "cash/CashWindowParts.h"

#include "data/DbError.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace CashWindowParts {

QLabel *titleLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("lblTitolo"));
    label->setAutoFillBackground(true);
    label->setContentsMargins(8, 4, 8, 4);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
    palette.setColor(QPalette::WindowText, palette.color(QPalette::HighlightedText));
    label->setPalette(palette);
    QFont font = label->font();
    font.setBold(true);
    // The title is one fifth larger than the label's font, so 10 points become 12.
    font.setPointSizeF(font.pointSizeF() * 1.2);
    label->setFont(font);
    return label;
}

QToolButton *addToolButton(QToolBar *bar, const char *name, const QString &text,
                           const char *themeIcon, int standardPixmap, const QString &hint)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    // The named theme icon is used when the desktop theme has it; otherwise the style's standard
    // pixmap, passed in as an int, is used.
    button->setIcon(QIcon::fromTheme(
        QString::fromLatin1(themeIcon),
        QApplication::style()->standardIcon(QStyle::StandardPixmap(standardPixmap))));
    // Only the icon is shown, so the tool tip is the button's one visible text. It falls back to
    // the text when the hint is empty.
    button->setToolTip(hint.isEmpty() ? text : hint);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

} // namespace CashWindowParts
