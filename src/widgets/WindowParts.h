#pragma once

#include <QIcon>
#include <QKeySequence>
#include <QSize>
#include <QString>
#include <QStyle>

class QAction;
class QDialog;
class QLabel;
class QToolBar;
class QToolButton;
class QWidget;

// The pieces the program's windows share: embedded in the work area they have no frame, so
// their title bar is drawn as a label; their commands are tool buttons with the desktop's icons.
namespace WindowParts {

QLabel *titleLabel(const QString &text, QWidget *parent);

// The desktop's icon of that name where it has one, Qt's standard one otherwise.
QIcon themedIcon(const char *themeName, QStyle::StandardPixmap fallback);

// A command's button at the end of `bar`: `hint` as its tool tip and status tip, flat until the
// pointer is over it.
QToolButton *addToolButton(QToolBar *bar, const char *name, const QString &text, const QIcon &icon,
                           const QString &hint, Qt::ToolButtonStyle style = Qt::ToolButtonIconOnly);
// The ledger windows' form: a desktop icon with a fallback, and the command's name beside it, so
// that a disabled command reads as disabled.
QToolButton *addToolButton(QToolBar *bar, const char *name, const QString &text,
                           const char *themeIcon, int standardPixmap, const QString &hint);

// The button does what the menu command does, and is enabled with it.
void followAction(QToolButton *button, QAction *action);

// The command's key, which its hint shows: "Nuovo Buono (Ctrl+N)".
void giveShortcut(QToolButton *button, const QKeySequence &keys);

// Resizes a window to `wanted`, or to what the screen can show of it: a dialog wider than a
// 1280-pixel screen would put its buttons out of reach.
void resizeWithinScreen(QWidget *window, const QSize &wanted);

// What a dialog shows above its last row (its buttons) scrolls when the screen is too low for it
// (large fonts, a 150 % scale on a laptop's screen), so that the buttons stay in reach; on a
// screen that holds it, the dialog looks as before. Call once the dialog's box layout is complete.
void scrollAboveButtons(QDialog *dialog);

} // namespace WindowParts
