#pragma once

#include <QString>

class DataGrid;
class QSplitter;
class QWidget;

// What the user arranged on screen, kept between runs: the widths they dragged the columns of
// a list to and the title they sorted it by, where they put a splitter, how large they made a
// window. It lives in the program's own settings of the user (never in Ente.ini, which is the
// office's configuration and travels in its backups).
//
// Until a store is chosen nothing is kept or restored, so a window opens as the program lays it
// out: the program chooses the user's settings at start; tests choose a file of their own.
namespace LayoutMemory {

// The user's settings of the program (~/.config/Ordavo/Ordavo.conf on Linux).
void useUserSettings();
// A settings file of its own, read now and written as the layout changes.
void useFile(const QString &path);
// Writes what is pending and stops keeping anything.
void stop();

// Restores what was kept and keeps what the user changes from now on; a list is kept under its
// object name, which no two lists of the program share. Calls made while no store is chosen do
// nothing.
void keepGrid(DataGrid *grid);
void keepSplitter(QSplitter *splitter, const QString &key);
// The window's size and place, and whether it was maximized; restored before it shows.
void keepWindow(QWidget *window, const QString &key);

} // namespace LayoutMemory
