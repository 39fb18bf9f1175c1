#pragma once

#include "reports/ReportError.h"
#include "reports/ReportValue.h"

#include <QList>
#include <QString>
#include <functional>

class DataSet;
class ReportTemplate;
class ReportVariables;

// The HTML a template gives over the data of one document: the flowing body (title, bands,
// summary) and the page header and footer, where the page number and the page count stand as
// the markers below until each page is drawn.
struct RenderedReport
{
    QString body;
    QString pageHeader;
    QString pageFooter;

    static QChar pageNumberMarker() { return QChar(0xE000); }
    static QChar pageCountMarker() { return QChar(0xE001); }
    // The HTML that makes what follows start on a new page.
    static QString pageBreakHtml();
};

struct RenderInput
{
    const ReportTemplate *report = nullptr;
    const ReportVariables *variables = nullptr;
    // A data set by the name a template gives it ("" is the main data set): false for a name
    // the document does not know; true with *dataSet null for a name bound to nothing yet.
    std::function<bool(const QString &name, DataSet **dataSet)> dataSet;
    std::function<ReportValue(const QString &name, const QList<ReportValue> &args)> function;
    // Called every few hundred rows, so a long document leaves the windows alive.
    std::function<void()> progress;
};

// Walks the bands over the data sets. The data sets are moved only where something inside a
// row needs them moved (a detail band, a field of another data set); otherwise the rows are
// read where they stand. Every data set walked is back on its record afterwards, and views
// bound to them hear nothing until then.
bool renderReport(const RenderInput &input, RenderedReport *output, ReportError *error);
