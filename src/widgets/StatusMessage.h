#pragma once

#include <QString>

class QLabel;
class QWidget;

// A word in the main window's status bar after a command that ends without a window of its
// own: where a file went, what was read, why a key did nothing. Nothing happens when `from`
// belongs to no main window (a test of a window alone).
namespace StatusMessage {

void show(QWidget *from, const QString &text);
// "<what> salvato in «<path>»", with a link beside it that opens the file's folder.
void showSaved(QWidget *from, const QString &what, const QString &path);

// The text and link showSaved puts in the status bar, as rich text, for a window that has a
// status line of its own (the preview).
QString savedText(const QString &what, const QString &path);
// The label's links go to the desktop through openExternalUrl.
void openLinksOnTheDesktop(QLabel *label);

} // namespace StatusMessage
