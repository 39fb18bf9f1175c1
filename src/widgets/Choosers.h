#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QPrinter;
class QWidget;

// Choosing a file or a printer, the one way every window does it: the system's dialogs in the
// program, a script in tests (as the MessageBox facade scripts the messages), so that no test
// ever waits on a dialog nobody will answer.
namespace Choosers {

struct FileRequest
{
    enum Kind { Open, Save, Folder }; // Folder: an existing folder; the filters do not apply
    Kind kind = Open;
    QString caption;
    QString proposed; // the folder, or the path proposed to the user
    QString filters; // "Documenti PDF (*.pdf);;Documenti RTF (*.rtf)"
    QString selectedFilter; // the filter shown first; the first one when empty
    // Save only: the dialog asks before replacing a file. Off where the window asks itself.
    bool confirmOverwrite = true;
};

// The path chosen, empty when the user cancelled. `chosenFilter`, when given, receives the
// filter the user left selected (a script leaves the request's own).
QString chooseFile(QWidget *parent, const FileRequest &request, QString *chosenFilter = nullptr);

// Several files to open at once (the request's kind is ignored), none when the user cancelled.
// A script answers with the paths one per line.
QStringList chooseFiles(QWidget *parent, const FileRequest &request);

// Lets the user pick and set up the printer for `printer`; with `pageCount` > 0 the pages from 1
// to it can be chosen. False when the user cancelled.
bool choosePrinter(QWidget *parent, QPrinter &printer, int pageCount = 0);

// Tests answer in place of the dialogs; an empty script puts the dialogs back.
using FileScript = std::function<QString(const FileRequest &request)>;
using PrinterScript = std::function<bool(QPrinter &printer)>;
void setFileScript(FileScript script);
void setPrinterScript(PrinterScript script);

} // namespace Choosers
