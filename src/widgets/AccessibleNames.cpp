#include "widgets/AccessibleNames.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>

namespace AccessibleNames {

namespace {

// "&Data del buono:" is read "Data del buono".
QString spoken(QString text)
{
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    text = text.simplified();
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.trimmed();
}

// The label an item of a layout is: a QLabel with words, not a picture.
QLabel *textLabel(QLayoutItem *item)
{
    if (!item || !item->widget())
        return nullptr;
    auto *label = qobject_cast<QLabel *>(item->widget());
    if (!label || spoken(label->text()).isEmpty())
        return nullptr;
    return label;
}

// The layout (at any depth under `layout`) that holds `widget` directly, with its index there.
QLayout *layoutHolding(QLayout *layout, QWidget *widget, int *index)
{
    if (!layout)
        return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget) {
            *index = i;
            return layout;
        }
        if (QLayout *inner = item->layout())
            if (QLayout *found = layoutHolding(inner, widget, index))
                return found;
    }
    return nullptr;
}

// The label a sighted user reads as the field's caption: the form's label of the row, the grid's
// cell before it on the same row, or the label just before it in a row of widgets.
QLabel *captionOf(QWidget *widget)
{
    QWidget *parent = widget->parentWidget();
    if (!parent)
        return nullptr;
    int index = -1;
    QLayout *layout = layoutHolding(parent->layout(), widget, &index);
    if (!layout)
        return nullptr;
    if (auto *form = qobject_cast<QFormLayout *>(layout))
        return qobject_cast<QLabel *>(form->labelForField(widget));
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        for (int c = column - 1; c >= 0; --c) {
            QLayoutItem *item = grid->itemAtPosition(row, c);
            if (!item)
                continue;
            return textLabel(item);
        }
        // A caption above the field, as in a column of a heading row.
        if (row > 0)
            return textLabel(grid->itemAtPosition(row - 1, column));
        return nullptr;
    }
    if (auto *box = qobject_cast<QBoxLayout *>(layout)) {
        for (int i = index - 1; i >= 0; --i) {
            QLayoutItem *item = box->itemAt(i);
            if (item->spacerItem())
                continue;
            return textLabel(item);
        }
    }
    return nullptr;
}

// The widget that takes the focus for a composite control: the line edit inside an editable
// combo box or a spin box is the box's, and is named with it.
QWidget *controlOf(QWidget *widget)
{
    QWidget *parent = widget->parentWidget();
    if (qobject_cast<QLineEdit *>(widget) && parent
        && (qobject_cast<QComboBox *>(parent) || qobject_cast<QAbstractSpinBox *>(parent)))
        return parent;
    return widget;
}

QString fallbackName(QWidget *widget)
{
    if (!spoken(widget->toolTip()).isEmpty())
        return spoken(widget->toolTip());
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        if (!spoken(edit->placeholderText()).isEmpty())
            return spoken(edit->placeholderText());
    if (auto *edit = qobject_cast<QPlainTextEdit *>(widget))
        if (!spoken(edit->placeholderText()).isEmpty())
            return spoken(edit->placeholderText());
    if (auto *edit = qobject_cast<QTextEdit *>(widget))
        if (!spoken(edit->placeholderText()).isEmpty())
            return spoken(edit->placeholderText());
    if (!spoken(widget->statusTip()).isEmpty())
        return spoken(widget->statusTip());
    // The group box or the tab page it sits in names it: a grid alone on the page "Buoni" is
    // the grid of the vouchers.
    for (QWidget *w = widget->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        if (auto *group = qobject_cast<QGroupBox *>(w))
            if (!spoken(group->title()).isEmpty())
                return spoken(group->title());
        QWidget *stack = w->parentWidget();
        auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(w) >= 0 && !spoken(tabs->tabText(tabs->indexOf(w))).isEmpty())
            return spoken(tabs->tabText(tabs->indexOf(w)));
    }
    return {};
}

class ShowFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            nameControl(static_cast<QWidget *>(watched));
        return false;
    }
};

} // namespace

QString announcedName(QWidget *widget)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Name).trimmed() : QString();
}

QString nameControl(QWidget *widget)
{
    if (widget->focusPolicy() == Qt::NoFocus || !widget->accessibleName().isEmpty())
        return widget->accessibleName();
    QString name = announcedName(widget);
    if (!name.isEmpty())
        return name;
    QWidget *control = controlOf(widget);
    if (control != widget && !(name = nameControl(control)).isEmpty()) {
        widget->setAccessibleName(name);
        return name;
    }
    if (QLabel *caption = captionOf(widget)) {
        // A buddy in the same parent keeps the name in step with the caption's text; a caption
        // with an ampersand of its own is not made a buddy, which would read it as a mnemonic.
        const bool ampersand = caption->text().contains(QLatin1Char('&'));
        if (!caption->buddy() && caption->parentWidget() == widget->parentWidget() && !ampersand)
            caption->setBuddy(widget);
        name = announcedName(widget);
        if (name.isEmpty()) {
            name = spoken(caption->text());
            widget->setAccessibleName(name);
        }
        return name;
    }
    name = fallbackName(widget);
    if (!name.isEmpty())
        widget->setAccessibleName(name);
    return name;
}

void nameControls(QWidget *root)
{
    nameControl(root);
    for (QWidget *child : root->findChildren<QWidget *>())
        nameControl(child);
}

void install(QApplication &app)
{
    static ShowFilter *filter = nullptr;
    if (filter)
        return;
    filter = new ShowFilter(&app);
    app.installEventFilter(filter);
}

} // namespace AccessibleNames
