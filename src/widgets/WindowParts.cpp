#include "widgets/WindowParts.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>

namespace WindowParts {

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
    font.setPointSizeF(font.pointSizeF() * 1.2);
    label->setFont(font);
    return label;
}

QIcon themedIcon(const char *themeName, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(themeName),
                            QApplication::style()->standardIcon(fallback));
}

QToolButton *addToolButton(QToolBar *bar, const char *name, const QString &text, const QIcon &icon,
                           const QString &hint, Qt::ToolButtonStyle style)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setIcon(icon);
    button->setToolTip(hint);
    button->setStatusTip(hint);
    button->setToolButtonStyle(style);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

QToolButton *addToolButton(QToolBar *bar, const char *name, const QString &text,
                           const char *themeIcon, int standardPixmap, const QString &hint)
{
    return addToolButton(bar, name, text,
                         themedIcon(themeIcon, QStyle::StandardPixmap(standardPixmap)),
                         hint.isEmpty() ? text : hint, Qt::ToolButtonTextBesideIcon);
}

void followAction(QToolButton *button, QAction *action)
{
    QObject::connect(button, &QToolButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::enabledChanged, button, &QToolButton::setEnabled);
    button->setEnabled(action->isEnabled());
}

void giveShortcut(QToolButton *button, const QKeySequence &keys)
{
    button->setShortcut(keys);
    const QString hint = QStringLiteral("%1 (%2)").arg(
        button->toolTip().isEmpty() ? button->text() : button->toolTip(),
        keys.toString(QKeySequence::NativeText));
    button->setToolTip(hint);
    button->setStatusTip(hint);
}

} // namespace WindowParts
