/*
 * Routes each file or printer choice either to a script set by the setters or to Qt's standard
 * dialogs. Both scripts live in function-local statics shared by every caller, so a script answers
 * every later request until an empty one puts the dialogs back.
 */
#include "widgets/Choosers.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace Choosers {
namespace {
FileScript &fileScript()
{
    static FileScript script;
    return script;
}

PrinterScript &printerScript()
{
    static PrinterScript script;
    return script;
}
} // namespace

QString chooseFile(QWidget *parent, const FileRequest &request, QString *chosenFilter)
{
    QString filter = request.selectedFilter;
    // The request's own filter is stored first, so a script answer still leaves the caller a
    // filter.
    if (chosenFilter)
        *chosenFilter = filter;
    if (fileScript())
        return fileScript()(request);
    QString chosen;
    if (request.kind == FileRequest::Folder)
        chosen = QFileDialog::getExistingDirectory(parent, request.caption, request.proposed);
    else if (request.kind == FileRequest::Open)
        chosen = QFileDialog::getOpenFileName(parent, request.caption, request.proposed,
                                              request.filters, &filter);
    else
        chosen = QFileDialog::getSaveFileName(
            parent, request.caption, request.proposed, request.filters, &filter,
            request.confirmOverwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
    if (chosenFilter)
        *chosenFilter = filter;
    return chosen;
}

QStringList chooseFiles(QWidget *parent, const FileRequest &request)
{
    // Empty lines are skipped, so an empty answer gives no paths and "a.pdf\n\nb.pdf" gives two.
    if (fileScript())
        return fileScript()(request).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return QFileDialog::getOpenFileNames(parent, request.caption, request.proposed,
                                         request.filters);
}

bool choosePrinter(QWidget *parent, QPrinter &printer, int pageCount)
{
    if (printerScript())
        return printerScript()(printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Stampa"));
    // Without a page count, the dialog's own range is left as it is.
    if (pageCount > 0)
        dialog.setMinMax(1, pageCount);
    return dialog.exec() == QDialog::Accepted;
}

void setFileScript(FileScript script)
{
    fileScript() = std::move(script);
}

void setPrinterScript(PrinterScript script)
{
    printerScript() = std::move(script);
}

} // namespace Choosers
