#include "widgets/MessageBox.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>

namespace {
struct Script
{
    bool active = false;
    QList<MessageBox::Button> answers;
    QList<MessageBox::Shown> shown;
};

Script &script()
{
    static Script s;
    return s;
}

// The program's messages are written with their own line breaks. The box's label wraps at a
// width of its own choosing, which cuts a line a little too long for it and leaves one word alone
// below: the label is made as wide as the longest written line, so every line reads as it was
// written and only a truly long one wraps. It never asks for more than the box will give it: the
// box never grows past a limit of its own (the screen less 480 pixels, at most 1000; the whole
// screen on small ones), and a label wider than that would be cut at the box's edge.
void fitLinesOfText(QMessageBox &box, const QString &text)
{
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!label)
        return;
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    const QScreen *screen = box.screen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    const int boxLimit = screenWidth <= 1024 ? screenWidth : qMin(screenWidth - 480, 1000);
    int besideLabel = 0;
    if (const auto *icon = box.findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label")))
        besideLabel += icon->sizeHint().width();
    if (const QLayout *layout = box.layout()) {
        const QMargins margins = layout->contentsMargins();
        besideLabel += margins.left() + margins.right() + 2 * qMax(layout->spacing(), 6);
    }
    label->setMinimumWidth(qMin(widest + metrics.averageCharWidth(), boxLimit - besideLabel));
}
} // namespace

MessageBox::Button MessageBox::show(QWidget *parent, const QString &caption, const QString &text,
                                    Icon icon, Buttons buttons, Button defaultButton)
{
    Shown record {caption, text, icon, buttons, defaultButton, QMessageBox::NoButton};
    if (script().active) {
        Button answer = defaultButton != QMessageBox::NoButton ? defaultButton : QMessageBox::Ok;
        if (!script().answers.isEmpty())
            answer = script().answers.takeFirst();
        record.answer = answer;
        script().shown << record;
        return answer;
    }

    QMessageBox box(icon, caption, text, buttons, parent);
    fitLinesOfText(box, text);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // Yes/No questions have no Escape answer of their own; Escape means No.
    if (buttons.testFlag(QMessageBox::No) && !buttons.testFlag(QMessageBox::Cancel))
        box.setEscapeButton(QMessageBox::No);
    const auto answer = static_cast<Button>(box.exec());
    return answer;
}

void MessageBox::message(QWidget *parent, const QString &text)
{
    show(parent, applicationCaption(), text, QMessageBox::NoIcon);
}

void MessageBox::information(QWidget *parent, const QString &caption, const QString &text)
{
    show(parent, caption, text, QMessageBox::Information);
}

void MessageBox::warning(QWidget *parent, const QString &caption, const QString &text)
{
    show(parent, caption, text, QMessageBox::Warning);
}

void MessageBox::error(QWidget *parent, const QString &caption, const QString &text)
{
    show(parent, caption, text, QMessageBox::Critical);
}

MessageBox::Button MessageBox::question(QWidget *parent, const QString &caption,
                                        const QString &text, Button defaultButton, Icon icon,
                                        Buttons buttons)
{
    return show(parent, caption, text, icon, buttons, defaultButton);
}

QString MessageBox::applicationCaption()
{
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Ordavo") : name;
}

void MessageBox::startScripting()
{
    script() = Script();
    script().active = true;
}

void MessageBox::stopScripting()
{
    script() = Script();
}

bool MessageBox::isScripting()
{
    return script().active;
}

void MessageBox::setNextAnswer(Button answer)
{
    script().answers << answer;
}

const QList<MessageBox::Shown> &MessageBox::shown()
{
    return script().shown;
}

void MessageBox::clearShown()
{
    script().shown.clear();
}
