#pragma once

#include "reports/ReportError.h"
#include "reports/ReportTemplate.h"
#include "reports/ReportValue.h"

#include <QObject>
#include <functional>
#include <memory>

class DataSet;
class PreparedReport;
struct RenderedReport;
class ReportDataSet;
class ReportVariables;
class RtfExport;
class QWidget;

// One report object: a template, the data sets and variables it reads, and what can be done with
// the document (show it in the preview, prepare it, export it). The variables are the shared set;
// the data sets are named ones, the data module's or the object's own.
//
//     report.clear();
//     variables.setText("CDENOM", entityName);
//     report.loadTemplate("fornitori.frf");   // a missing file: nothing said, the call goes on
//     report.show(this);                       // a faulty template: its error, and nothing else
class ReportObject : public QObject
{
    Q_OBJECT
public:
    using Function
        = std::function<ReportValue(const QString &name, const QList<ReportValue> &args)>;
    // How the preview opens: the page's width filling the window, or the page at its real size.
    enum class Zoom { PageWidth, Default };

    // templateDirectory is the application directory, with its trailing separator.
    ReportObject(ReportVariables &variables, const QString &templateDirectory,
                 QObject *parent = nullptr);
    ~ReportObject() override;

    ReportVariables &variables() const { return m_variables; }
    QString templateDirectory() const { return m_templateDirectory; }

    // A data set the templates may name; not owned.
    void addDataSet(ReportDataSet *dataSet);
    // A data set of this object's own, bound to `dataSet` under `name`.
    ReportDataSet *addDataSet(const QString &name, DataSet *dataSet);
    ReportDataSet *dataSet(const QString &name) const;
    // What a {{data}} band without a name walks.
    void setMainDataSet(ReportDataSet *dataSet) { m_mainDataSet = dataSet; }
    ReportDataSet *mainDataSet() const { return m_mainDataSet; }

    // A function the templates of this object may call, besides the built-in ones. Templates
    // are checked against the functions known when they are loaded.
    void addFunction(const QString &name, int minArgs, int maxArgs, Function function);

    // Drops the template and the prepared document.
    void clear();
    // False when the file cannot be read; the object is then empty and prepares a blank page.
    // A template with faults loads too: the fault is told when the document is prepared.
    bool loadFromFile(const QString &path);
    bool loadTemplate(const QString &fileName)
    {
        return loadFromFile(m_templateDirectory + fileName);
    }
    void loadFromText(const QString &text, const QString &fileName);
    bool hasTemplate() const { return m_template != nullptr; }

    // Lays the document out over the current data. False on a fault, told by error().
    bool prepare();
    const ReportError &error() const { return m_error; }
    std::shared_ptr<const PreparedReport> preparedReport() const { return m_prepared; }
    // Qt's document layout instead of the band layout, for the benchmark's measure of the one
    // the program used before.
    void setTextDocumentLayout(bool on) { m_textDocumentLayout = on; }

    // The document prepared last, prepared now when there is none. False on a fault.
    bool ensurePrepared();
    // The document prepared last (prepared now when there is none), without any dialog.
    bool exportToPdf(const QString &path);
    bool exportTo(const RtfExport &filter, const QString &path);

    // What the document is ("Buono 5 del 2026"): the preview's title, the name it proposes for
    // the file and the PDF's title. Without one, the template's name. Cleared with the template,
    // so it is set after loading it.
    void setDocumentTitle(const QString &title) { m_documentTitle = title; }

    void setPreviewZoom(Zoom zoom) { m_zoom = zoom; }
    Zoom previewZoom() const { return m_zoom; }

private:
    bool resolveDataSet(const QString &name, DataSet **dataSet);

    ReportVariables &m_variables;
    QString m_templateDirectory;
    QList<ReportDataSet *> m_dataSets;
    std::vector<std::unique_ptr<ReportDataSet>> m_ownDataSets;
    ReportDataSet *m_mainDataSet = nullptr;
    QHash<QString, ExprParseHooks::Function> m_functionArity;
    QHash<QString, Function> m_functions;
    std::unique_ptr<ReportTemplate> m_template;
    QString m_templateName;
    QString m_documentTitle;
    ReportError m_loadError;
    ReportError m_error;
    std::shared_ptr<const PreparedReport> m_prepared;
    bool m_textDocumentLayout = false;
    void compareLayouts(const PageSetup &page, const QString &styleSheet,
                        const RenderedReport &html, const QString &title) const;
    Zoom m_zoom = Zoom::PageWidth;
};
