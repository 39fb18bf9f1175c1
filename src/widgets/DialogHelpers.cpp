/*
 * Helpers that give the data dialogs their keyboard and look. Enter-to-next-field and arrow
 * choosing work through event filters owned by the dialog or button group, installed on the
 * widgets present at the time of the call. The focus highlight follows the application's focus
 * signal and restores each editor's base colour when it loses the focus. The colour helpers derive
 * tints from the desktop palette, and the button and shortcut helpers name and wire the confirm,
 * cancel and save buttons.
 */
#include "widgets/DialogHelpers.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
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
        // Shift, Ctrl or Alt with Enter pass through untouched; only the keypad flag of the
        // keypad's Enter is allowed.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        QWidget *focus = QApplication::focusWidget();
        // A key for a widget outside this dialog is left alone.
        if (!focus || !m_dialog->isAncestorOf(focus))
            return false;
        // Buttons keep Enter; multi-line texts keep their new lines.
        if (qobject_cast<QAbstractButton *>(focus) || qobject_cast<QPlainTextEdit *>(focus)
            || qobject_cast<QTextEdit *>(focus))
            return false;
        // Exactly what Tab does, so the dialog's tab order is the order of the fields.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(focus, &tab);
        // Eaten, so the widget never sees the Enter itself.
        return true;
    }

private:
    QWidget *m_dialog;
};

// The editor to colour for the widget that has the focus: a spin box's own line edit takes
// the focus, but the spin box is what the user sees.
QWidget *dataEditor(QWidget *focus)
{
    if (!focus)
        return nullptr;
    // Tested first because a spin box's inner editor is a QLineEdit and would otherwise match the
    // next test and be coloured instead of the spin box.
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(focus->parentWidget()))
        return spin;
    if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QAbstractSpinBox *>(focus)
        || qobject_cast<QPlainTextEdit *>(focus) || qobject_cast<QTextEdit *>(focus))
        return focus;
    if (auto *combo = qobject_cast<QComboBox *>(focus))
        return combo->isEditable() ? combo : nullptr;
    return nullptr;
}

class FocusHighlighter : public QObject
{
public:
    explicit FocusHighlighter(QWidget *dialog) : QObject(dialog), m_dialog(dialog)
    {
        // Following the application's focus covers the editors a dialog creates later too.
        connect(qApp, &QApplication::focusChanged, this, &FocusHighlighter::focusChanged);
        // Highlights an editor that already has the focus when the highlighter is created.
        focusChanged(nullptr, QApplication::focusWidget());
    }

private:
    void focusChanged(QWidget *old, QWidget *now)
    {
        QWidget *leaving = dataEditor(old);
        QWidget *entering = dataEditor(now);
        // Focus moving between a spin box and its inner line edit stays on one editor, and
        // re-entering would save the yellow as the editor's base colour.
        if (leaving == entering)
            return;
        if (leaving && m_highlighted == leaving)
            restore();
        if (entering && m_dialog->isAncestorOf(entering)) {
            // Only the base colour changes: the editor may colour its own text meanwhile (a
            // date field turns unreadable text red), and that must survive the highlight.
            m_highlighted = entering;
            m_base = entering->palette().color(QPalette::Active, QPalette::Base);
            QPalette palette = entering->palette();
            palette.setColor(QPalette::Base, focusedFieldColor());
            entering->setPalette(palette);
        }
    }

    void restore()
    {
        QPalette palette = m_highlighted->palette();
        palette.setColor(QPalette::Base, m_base);
        m_highlighted->setPalette(palette);
        m_highlighted = nullptr;
    }

    QWidget *m_dialog;
    // Guarded, so an editor deleted while highlighted leaves null here, not a dangling pointer.
    QPointer<QWidget> m_highlighted;
    QColor m_base;
};
} // namespace

void enableEnterToNextField(QWidget *dialog)
{
    auto *filter = new EnterToNextField(dialog);
    // Watch the dialog's children as they receive keys: installing on the application would
    // catch other windows' keys too, so every focusable child gets the filter.
    const auto children = dialog->findChildren<QWidget *>();
    // Only widgets that exist now get the filter, so the call belongs after the dialog's fields
    // are built; a field made display-only has no focus and is passed over.
    for (QWidget *child : children)
        if (child->focusPolicy() != Qt::NoFocus)
            child->installEventFilter(filter);
}

void makeUpperCase(QLineEdit *edit)
{
    // textEdited comes only from the user's typing, not from setText(), so the rewrite below does
    // not call this again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        // setText() moves the cursor to the end; putting it back keeps typing in the middle of a
        // word in place.
        edit->setCursorPosition(cursor);
    });
}

QColor focusedFieldColor()
{
    return darkFields() ? QColor(0x4A, 0x42, 0x12) : QColor(0xFF, 0xFF, 0xC8);
}

bool darkFields()
{
    const QPalette palette = QGuiApplication::palette();
    // A dark theme shows as fields darker than their text, for example black text on a white base
    // gives false.
    return palette.color(QPalette::Base).lightness() < palette.color(QPalette::Text).lightness();
}

QColor mixColors(const QColor &a, const QColor &b, qreal share)
{
    // Per channel x + (y - x) * share: white (1.0) with 0.16 of black (0.0) gives 0.84. Alpha is
    // not mixed; the result is opaque.
    const auto mix = [share](qreal x, qreal y) { return x + (y - x) * share; };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()),
                            mix(a.blueF(), b.blueF()));
}

void highlightFocusedField(QWidget *dialog)
{
    new FocusHighlighter(dialog);
}

DialogButtons addDialogButtons(QDialog *dialog, const QString &okText, const char *okName,
                               const QString &cancelText, const char *cancelName)
{
    auto *box = new QDialogButtonBox(dialog);
    QPushButton *ok = box->addButton(okText, QDialogButtonBox::AcceptRole);
    ok->setObjectName(QString::fromLatin1(okName));
    QPushButton *cancel = box->addButton(cancelText, QDialogButtonBox::RejectRole);
    cancel->setObjectName(QString::fromLatin1(cancelName));
    // Only cancel is connected; the confirm button does nothing until the caller connects it.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {box, ok, cancel};
}

void addSaveShortcut(QDialog *dialog, QPushButton *save)
{
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), dialog);
    QObject::connect(shortcut, &QShortcut::activated, save, [save] {
        // A hidden or disabled save button is not pressed, so the shortcut obeys the same rules as
        // a mouse click.
        if (save->isEnabled() && save->isVisible())
            save->click();
    });
    QString text = save->text();
    // Drops each single mnemonic ampersand: "&Salva" becomes "Salva", and "Salva && Esci" becomes
    // "Salva & Esci".
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    save->setToolTip(QStringLiteral("%1 (%2)").arg(
        text, QKeySequence(Qt::CTRL | Qt::Key_S).toString(QKeySequence::NativeText)));
}

void makeDisplayOnly(QLineEdit *edit)
{
    edit->setReadOnly(true);
    // Without focus the field is skipped by Tab, and so by the Tab that Enter sends.
    edit->setFocusPolicy(Qt::NoFocus);
}

namespace {
class ArrowChooser : public QObject
{
public:
    ArrowChooser(QButtonGroup *group) : QObject(group), m_group(group) { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        int step = 0;
        // Down and Right go forward through the group's buttons, Up and Left go back; any other
        // key is left to the button.
        if (key == Qt::Key_Down || key == Qt::Key_Right)
            step = 1;
        else if (key == Qt::Key_Up || key == Qt::Key_Left)
            step = -1;
        const QList<QAbstractButton *> buttons = m_group->buttons();
        const qsizetype at = buttons.indexOf(static_cast<QAbstractButton *>(watched));
        if (step == 0 || at < 0)
            return false;
        // The next button that can be chosen, round the group.
        for (qsizetype n = 1; n < buttons.size(); ++n) {
            // Adding the size keeps the index positive going back: three buttons, at 0, step -1, n
            // 1 gives (0 - 1 + 3) % 3 = 2. n runs to size - 1, so each other button is tried once.
            QAbstractButton *next = buttons.at((at + step * n + buttons.size()) % buttons.size());
            if (next->isEnabled() && next->isVisible()) {
                next->setFocus(Qt::TabFocusReason);
                // Clicking makes the button chosen even when none was, which moving the focus
                // alone would not.
                next->click();
                return true;
            }
        }
        // When no other button can be chosen the arrow is still eaten, so the focus stays in the
        // group.
        return true;
    }

private:
    QButtonGroup *m_group;
};
} // namespace

void arrowsChoose(QButtonGroup *group)
{
    auto *chooser = new ArrowChooser(group);
    // Only the buttons already in the group are watched.
    for (QAbstractButton *button : group->buttons())
        button->installEventFilter(chooser);
}
