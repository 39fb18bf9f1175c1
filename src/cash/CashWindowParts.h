#pragma once

#include <QString>
#include <exception>

class QLabel;
class QToolBar;
class QToolButton;
class QWidget;

// The pieces the statement windows share: embedded in the work area they have no frame, so
// their title bar is drawn as a label; their commands are tool buttons with the desktop's icons.
namespace CashWindowParts {
QLabel *titleLabel(const QString &text, QWidget *parent);
QToolButton *addToolButton(QToolBar *bar, const char *name, const QString &text,
                           const char *themeIcon, int standardPixmap, const QString &hint);
} // namespace CashWindowParts
