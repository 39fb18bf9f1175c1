/*
 * Runs user commands so that an exception becomes a logged warning and an error box, instead of
 * ending the program. run calls the command and, on failure, the optional undo, then shows the
 * text from textOf. editInDialog wraps one record's edit in run. GuardedApplication::notify
 * catches whatever escapes event delivery.
 */
#include "widgets/CommandGuard.h"

#include "core/Error.h"
#include "data/DataSet.h"
#include "widgets/MessageBox.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcGuard, "ordavo.guard")

void show(QWidget *parent, const std::exception_ptr &error)
{
    const QString text = CommandGuard::textOf(error);
    qCWarning(lcGuard).noquote() << "command failed:" << text;
    MessageBox::error(parent, MessageBox::applicationCaption(), text);
}

} // namespace

namespace CommandGuard {

QString textOf(const std::exception_ptr &error)
{
    try {
        // Rethrowing is how the type inside an exception_ptr is learnt. A std::exception gives its
        // text through errorText; anything else gives a fixed message.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("Errore imprevisto: l'operazione è stata interrotta.");
    }
}

bool run(QWidget *parent, const std::function<void()> &command, const std::function<void()> &undo)
{
    try {
        command();
        return true;
    } catch (...) {
        // Captured before undo runs, so an exception from undo cannot replace the one the user is
        // shown.
        const std::exception_ptr error = std::current_exception();
        if (undo) {
            try {
                undo();
            } catch (...) {
                // A failing undo is only logged; the command's own failure is still the one
                // reported.
                qCWarning(lcGuard).noquote() << "clean-up after a failed command failed too:"
                                             << textOf(std::current_exception());
            }
        }
        show(parent, error);
        return false;
    }
}

bool editInDialog(QWidget *parent, DataSet &record, const std::function<void()> &start,
                  const std::function<bool()> &accepted, const std::function<void()> &store)
{
    bool stored = false;
    run(
        parent,
        [&] {
            start();
            // A dialog the user dismisses drops the edit and still ends normally: run returns
            // true, but stored stays false.
            if (!accepted()) {
                record.cancel();
                return;
            }
            if (store)
                store();
            else
                record.post();
            stored = true;
        },
        [&] {
            // Cancels only when the failure left the record in edit or insert state.
            if (record.isEditing())
                record.cancel();
        });
    return stored;
}

} // namespace CommandGuard

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        qCCritical(lcGuard).noquote() << "uncaught in event" << int(event->type()) << "for"
                                      << (receiver ? receiver->metaObject()->className() : "?")
                                      << ":" << CommandGuard::textOf(error);
        // A failure while showing the failure must not recurse into another box.
        static bool showing = false;
        if (!showing) {
            showing = true;
            try {
                // Whatever the box itself throws is swallowed, so notify never lets an exception
                // out.
                show(nullptr, error);
            } catch (...) {
            }
            showing = false;
        }
        // The event counts as not handled, and the event loop carries on.
        return false;
    }
}
