#pragma once

#include <QIcon>
#include <QString>
#include <QStyle>

class QAction;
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
// The statement windows' form: a desktop icon with a fallback.
QToolButton *addToolButton(QToolBar *bar, const char *name, const QString &text,
                           const char *themeIcon, int standardPixmap, const QString &hint);

// The button does what the menu command does, and is enabled with it.
void followAction(QToolButton *button, QAction *action);

} // namespace WindowParts
