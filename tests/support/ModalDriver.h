#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

// Drives real modal dialogs in tests. onNextModal() schedules a step that runs as soon as a new
// modal dialog is active (inside its exec()); the step fills widgets by objectName and presses
// buttons:
//
//     auto done = ModalDriver::onNextModal([](QWidget *dlg) {
//         ModalDriver::fill(dlg, "pwd1", "SEGRETO");
//         ModalDriver::click(dlg, "btnOk");
//     });
//     window.someCommand();          // opens the dialog and returns when it closes
//     QVERIFY(*done);
class ModalDriver
{
public:
    using Step = std::function<void(QWidget *dialog)>;

    static std::shared_ptr<bool> onNextModal(Step step, int timeoutMs = 5000);
    // Runs `trigger` (a click, a menu command) with `step` waiting for the dialog it opens;
    // returns whether the step ran, that is whether the dialog was shown.
    static bool run(const std::function<void()> &trigger, Step step);

    // Sets the text of a line edit, spin box, combo box or date edit found by objectName.
    static void fill(QWidget *dialog, const char *name, const QString &text);
    // Presses a button found by objectName or, failing that, by its text without mnemonics.
    static void click(QWidget *dialog, const QString &nameOrText);
    // The widget of that name in the dialog itself, before one of a dialog it owns (the
    // attachments' dialog of the voucher editor has its own "btnAggiungi"), however deep the
    // dialog's layout puts it.
    template<typename T> static T *find(QWidget *dialog, const char *name)
    {
        const auto found = dialog->findChildren<T *>(QString::fromLatin1(name));
        for (T *w : found)
            if (w->window() == dialog->window())
                return w;
        return found.isEmpty() ? nullptr : found.first();
    }
};
