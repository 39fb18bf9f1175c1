#include "widgets/WindowParts.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The key of a button that a narrow window's tool bar has put into its overflow menu: a hidden
// button's own shortcut no longer fires, so while it is hidden the bar's shortcut presses it.
// Enabled only then, and only while the button still has the key, so that the two are never
// both listening (an ambiguous key fires neither).
class OverflowKey : public QObject
{
public:
    OverflowKey(QToolButton *button, QShortcut *shortcut)
        : QObject(button), m_button(button), m_shortcut(shortcut)
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            m_shortcut->setEnabled(!m_button->isVisible() && !m_button->shortcut().isEmpty()
                                   && m_button->parentWidget()->isVisible());
        return false;
    }

private:
    QToolButton *m_button;
    QShortcut *m_shortcut;
};
} // namespace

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
    // A picture alone says nothing to a screen reader, nor to a user who does not know it: the
    // command's name is its hint when the caller gave none.
    if (button->toolTip().isEmpty()) {
        QString text = action->text();
        text.remove(QLatin1Char('&'));
        if (text.endsWith(QLatin1String("...")))
            text.chop(3);
        button->setToolTip(text.trimmed());
        button->setStatusTip(text.trimmed());
    }
    QObject::connect(button, &QToolButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::enabledChanged, button, &QToolButton::setEnabled);
    button->setEnabled(action->isEnabled());
}

void giveShortcut(QToolButton *button, const QKeySequence &keys)
{
    button->setShortcut(keys);
    if (auto *bar = qobject_cast<QToolBar *>(button->parentWidget())) {
        auto *overflow = new QShortcut(keys, bar);
        overflow->setEnabled(false);
        QObject::connect(overflow, &QShortcut::activated, button, [button] {
            if (button->isEnabled())
                button->click();
        });
        new OverflowKey(button, overflow);
    }
    const QString hint = QStringLiteral("%1 (%2)").arg(
        button->toolTip().isEmpty() ? button->text() : button->toolTip(),
        keys.toString(QKeySequence::NativeText));
    button->setToolTip(hint);
    button->setStatusTip(hint);
}

namespace {
// A scroll area that asks for the whole of its content, as far as the screen allows: a plain
// one asks for a few hundred pixels and would scroll on any screen.
class FittingScrollArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        const int frame = 2 * frameWidth();
        QSize size = widget() ? widget()->sizeHint() + QSize(frame, frame) : QSize(200, 200);
        if (QScreen *screen = this->screen())
            size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 140));
        return size;
    }
    QSize minimumSizeHint() const override
    {
        const int frame = 2 * frameWidth();
        const QSize inside = widget() ? widget()->minimumSizeHint() : QSize(100, 100);
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        return {inside.width() + frame + bar, qMin(inside.height(), 160) + frame};
    }
};
} // namespace

void scrollAboveButtons(QDialog *dialog)
{
    auto *layout = qobject_cast<QBoxLayout *>(dialog->layout());
    if (!layout || layout->count() < 2)
        return;
    auto *bodyLayout = new QVBoxLayout;
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    while (layout->count() > 1) {
        const int stretch = layout->stretch(0);
        QLayoutItem *item = layout->takeAt(0);
        bodyLayout->addItem(item);
        bodyLayout->setStretch(bodyLayout->count() - 1, stretch);
    }
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("scrollBody"));
    body->setLayout(bodyLayout); // the widgets move into the body with their layout
    auto *area = new FittingScrollArea(dialog);
    area->setObjectName(QStringLiteral("scrollArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(body);
    area->setFocusPolicy(Qt::NoFocus);
    layout->insertWidget(0, area, 1);
}

void resizeWithinScreen(QWidget *window, const QSize &wanted)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(wanted);
        return;
    }
    // Room for the frame the window manager adds.
    const QSize room = screen->availableGeometry().size() - QSize(16, 48);
    window->resize(wanted.boundedTo(room));
}

} // namespace WindowParts
