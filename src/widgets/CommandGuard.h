#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

class DataSet;
class QWidget;

// Every command of the user runs through here. Whatever it throws ends the command, not the
// program: `undo` (when given) puts the edited records back, the message reaches the user
// through the MessageBox facade, and the tables are left as the transactions left them.
namespace CommandGuard {

// Returns true when the command ran to its end.
bool run(QWidget *parent, const std::function<void()> &command,
         const std::function<void()> &undo = {});

// Edits one record through a dialog: `start` puts it in edit or insert state, `accepted` shows
// the dialog, and the record is then stored with `store` (post() when not given) or dropped. A
// failure drops the edit and shows its message. Returns true when the record was stored.
bool editInDialog(QWidget *parent, DataSet &record, const std::function<void()> &start,
                  const std::function<bool()> &accepted, const std::function<void()> &store = {});

// The text shown for a caught exception of any kind.
QString textOf(const std::exception_ptr &error);

} // namespace CommandGuard

// The application object of the program: the last guard. An exception that escapes a slot or an
// event handler would otherwise end the program with the office's work in it; here it is logged
// and shown, and the event loop goes on.
class GuardedApplication : public QApplication
{
public:
    GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) { }
    bool notify(QObject *receiver, QEvent *event) override;
};
