#include "support/ModalDriver.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

namespace {
// Closes every dialog left open, innermost first, so that the exec() calls below return and the
// failed test ends with its message instead of waiting for the test runner's timeout.
void closeOpenDialogs()
{
    for (int i = 0; i < 50; ++i) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
        QCoreApplication::processEvents();
    }
}

// Once a step has failed, whatever the code under test opens next is closed as well: a failed
// comparison inside a step must never leave a dialog waiting for a click that will not come.
void sweepAfterFailure()
{
    static QTimer *sweeper = [] {
        auto *timer = new QTimer(QCoreApplication::instance());
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [] {
            if (QTest::currentTestFailed())
                closeOpenDialogs();
        });
        return timer;
    }();
    if (!sweeper->isActive())
        sweeper->start();
}

void fail(const QByteArray &message)
{
    QTest::qFail(message.constData(), __FILE__, __LINE__);
}
} // namespace

std::shared_ptr<bool> ModalDriver::onNextModal(Step step, int timeoutMs)
{
    sweepAfterFailure();
    auto done = std::make_shared<bool>(false);
    QPointer<QWidget> before = QApplication::activeModalWidget();
    auto *timer = new QTimer;
    // Wall time, not ticks: on a loaded machine ticks come late and a step would wait far
    // longer than asked, ready to seize a dialog of a later call.
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [=]() mutable {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != before && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            // Steps test focus moves, which only a window that is active has; on a loaded
            // machine the platform may not have activated the dialog yet.
            modal->activateWindow();
            (void)QTest::qWaitForWindowActive(modal, 1000);
            step(modal);
            *done = true;
            if (QTest::currentTestFailed())
                closeOpenDialogs();
            return;
        }
        if (elapsed->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return done;
}

bool ModalDriver::run(const std::function<void()> &trigger, Step step)
{
    auto done = onNextModal(std::move(step));
    trigger();
    return *done;
}

void ModalDriver::fill(QWidget *dialog, const char *name, const QString &text)
{
    QWidget *w = find<QWidget>(dialog, name);
    if (!w)
        return fail(QByteArray("ModalDriver::fill: no widget named ") + name);
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        edit->setFocus();
        edit->selectAll();
        edit->clear();
        QTest::keyClicks(edit, text);
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        const int index = combo->findText(text);
        if (index >= 0)
            combo->setCurrentIndex(index);
        else if (combo->isEditable())
            combo->setEditText(text);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
        plain->setPlainText(text);
    } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(w)) {
        spin->setFocus();
        spin->selectAll();
        QTest::keyClick(spin, Qt::Key_Delete);
        QTest::keyClicks(spin, text);
    } else if (auto *lineInside = w->findChild<QLineEdit *>()) {
        lineInside->setFocus();
        lineInside->clear();
        QTest::keyClicks(lineInside, text);
    } else {
        fail(QByteArray("ModalDriver::fill: ") + name + " takes no text");
    }
}

void ModalDriver::click(QWidget *dialog, const QString &nameOrText)
{
    auto *button = find<QAbstractButton>(dialog, nameOrText.toUtf8().constData());
    if (!button) {
        const auto buttons = dialog->findChildren<QAbstractButton *>();
        for (QAbstractButton *b : buttons) {
            QString text = b->text();
            text.remove(QLatin1Char('&'));
            if (text == nameOrText) {
                button = b;
                break;
            }
        }
    }
    if (!button)
        return fail("ModalDriver::click: no button " + nameOrText.toUtf8());
    // A dialog taller than the test's screen scrolls its body: the user scrolls to the button
    // before clicking it, and so does the test.
    for (QWidget *w = button->parentWidget(); w && w != dialog; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w))
            area->ensureWidgetVisible(button);
    QTest::mouseClick(button, Qt::LeftButton);
}
