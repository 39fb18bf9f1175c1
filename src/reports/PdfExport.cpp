/*
 * Renders every page of a prepared report into a PDF/A-1b file with QPdfWriter, the painter
 * working in the report's layout units, and returns false with the reason in the optional error
 * string. The file is opened first. The writer and painter live in an inner block, so the PDF is
 * complete before the file is closed and its error state checked.
 */
#include "reports/PdfExport.h"

#include "core/Progress.h"
#include "reports/PreparedReport.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>

bool exportPdf(const PreparedReport &report, const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    {
        // The writer lives only in this block, so its destructor finishes writing the PDF into the
        // file before the close below.
        QPdfWriter writer(&file);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        // The layout's own resolution: the painter then works in the units the pages were laid
        // out in.
        writer.setResolution(int(PreparedReport::kLayoutDpi));
        writer.setPageLayout(report.pageLayout());
        writer.setTitle(report.title());
        writer.setCreator(QStringLiteral("Ordavo"));
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error)
                *error = QStringLiteral("Impossibile scrivere il documento PDF");
            return false;
        }
        ProgressScope progress(QStringLiteral("Salvataggio del documento in corso..."));
        for (int page = 0; page < report.pageCount(); ++page) {
            // Page 0 is the writer's first page already; each later page needs a new one.
            if (page > 0)
                writer.newPage();
            report.paintPage(&painter, page);
            progress.step(page + 1, report.pageCount());
        }
        painter.end();
    }
    // Buffered data is written out on close, so a full disk shows only in the error checked after
    // it.
    file.close();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
