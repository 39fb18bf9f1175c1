#include "widgets/DialogHelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {
class EnterToNextField : public QObject
{
public:
    explicit EnterToNextField(QWidget *dialog) : QObject(dialog), m_dialog(dialog) { }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        QWidget *focus = QApplication::focusWidget();
        if (!focus || !m_dialog->isAncestorOf(focus))
            return false;
        // Buttons keep Enter; multi-line texts keep their new lines.
        if (qobject_cast<QAbstractButton *>(focus) || qobject_cast<QPlainTextEdit *>(focus)
            || qobject_cast<QTextEdit *>(focus))
            return false;
        // Exactly what Tab does, so the dialog's tab order is the order of the fields.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(focus, &tab);
        return true;
    }

private:
    QWidget *m_dialog;
};
} // namespace

void enableEnterToNextField(QWidget *dialog)
{
    auto *filter = new EnterToNextField(dialog);
    // Watch the dialog's children as they receive keys: installing on the application would
    // catch other windows' keys too, so every focusable child gets the filter.
    const auto children = dialog->findChildren<QWidget *>();
    for (QWidget *child : children)
        if (child->focusPolicy() != Qt::NoFocus)
            child->installEventFilter(filter);
}

void makeUpperCase(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(cursor);
    });
}
