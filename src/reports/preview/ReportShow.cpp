/*
 * Puts a report on the screen. show always prepares the report anew and then hands it to
 * showPrepared. showPrepared reuses the last prepared document when there is one and opens the
 * modal preview. When preparation fails, the template's error is shown in a message box and no
 * preview opens.
 */
#include "reports/preview/ReportShow.h"

#include "reports/ReportObject.h"
#include "reports/preview/ReportPreview.h"
#include "widgets/MessageBox.h"

#include <QApplication>

namespace ReportShow {

void showError(const ReportObject &report, QWidget *parent)
{
    MessageBox::error(parent, QStringLiteral("Stampa"), report.error().text());
}

void show(ReportObject &report, QWidget *parent)
{
    if (!report.prepare()) {
        showError(report, parent);
        return;
    }
    showPrepared(report, parent);
}

void showPrepared(ReportObject &report, QWidget *parent)
{
    if (!report.ensurePrepared()) {
        showError(report, parent);
        return;
    }
    // With no parent given, the active window owns the preview, so the dialog is centred and modal
    // over it.
    if (!parent)
        parent = QApplication::activeWindow();
    // The preview lives on the stack: exec blocks until the user closes it, and the dialog is
    // destroyed when this function returns.
    ReportPreview preview(parent);
    preview.setReport(report.preparedReport(),
                      report.previewZoom() == ReportObject::Zoom::PageWidth
                          ? ReportPreview::FitWidth
                          : ReportPreview::RealSize);
    preview.exec();
}

} // namespace ReportShow
