#pragma once

#include <QString>
#include <functional>
#include <type_traits>

class DataGrid;
class QAction;
class QPushButton;
class QToolBar;
class QToolButton;
class QWidget;
struct ExportTable;

// "Esporta in Excel...": every list of the program writes what its grid shows to a workbook or a
// CSV file the same way. A window adds the command with one call; the command is also in the
// grid's context menu.
namespace GridExport {

// What names the list: the sheet, and the file proposed to the user ("Fornitori.xlsx"). A text,
// or a function read at each export, so a window that moves to another statement names the new
// one.
class Title
{
public:
    Title(const QString &text) : m_text(text) { }
    template<typename F>
    requires std::is_invocable_r_v<QString, F> Title(F make) : m_make(std::move(make)) { }
    QString operator()() const { return m_make ? m_make() : m_text; }
    // The fixed text, or nothing for a title made at each export.
    QString fixedText() const { return m_make ? QString() : m_text; }

private:
    QString m_text;
    std::function<QString()> m_make;
};

// The grid's rows as it shows them: every column with its caption and its band (a grouped
// column too: the groups are flattened into plain rows), the rows in the order of its sorting,
// the values as they are shown (an unsigned amount without its sign, a tick as "Sì").
ExportTable tableOf(const DataGrid &grid, const QString &title);

// Asks for the file and writes it, with a busy cursor; a failure is shown through the MessageBox
// facade and leaves any file that was there as it was. True when a file was written.
bool exportGrid(DataGrid *grid, const QString &title, QWidget *parent);
// The same for a list that no grid shows: `list` makes it once the file is chosen; an error it
// throws (an engine error) is shown like a failed write, and no file is written. `caption` names
// the file dialog and the messages: the command's own words, "Esporta in Excel" unless told.
bool exportList(const std::function<ExportTable()> &list, const QString &title, QWidget *parent,
                const QString &caption = QString());
// A list already made, named by its title.
bool exportTable(const ExportTable &table, QWidget *parent);

// The command in the grid's context menu; returns its action.
QAction *addToGrid(DataGrid *grid, Title title);
// The command at the end of a window's tool bar (with Ctrl+E), and in the grid's context menu.
QToolButton *addToolButton(QToolBar *bar, DataGrid *grid, Title title);
// The command as a push button, for the dialogs whose commands are buttons, and in the grid's
// context menu. The caller puts the button in its row.
QPushButton *addPushButton(QWidget *parent, DataGrid *grid, Title title);

// The command's text.
QString commandText();

} // namespace GridExport
