#include "reports/ReportObject.h"

#include "core/Progress.h"
#include "reports/PdfExport.h"
#include "reports/PreparedReport.h"
#include "reports/ReportDataSet.h"
#include "reports/ReportRenderer.h"
#include "reports/ReportVariables.h"
#include "reports/RtfExport.h"

#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

namespace {

// The hourglass while a document is made; nothing when there is no screen to show it on.
class WaitCursor
{
public:
    WaitCursor()
        : m_active(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (m_active)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (m_active)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool m_active;
};

} // namespace

ReportObject::ReportObject(ReportVariables &variables, const QString &templateDirectory,
                           QObject *parent)
    : QObject(parent), m_variables(variables), m_templateDirectory(templateDirectory)
{
}

ReportObject::~ReportObject() = default;

void ReportObject::addDataSet(ReportDataSet *dataSet)
{
    if (!m_dataSets.contains(dataSet))
        m_dataSets << dataSet;
}

ReportDataSet *ReportObject::addDataSet(const QString &name, DataSet *dataSet)
{
    m_ownDataSets.push_back(std::make_unique<ReportDataSet>(name, dataSet));
    // The object's own come first: a window's data set may take a shared name.
    m_dataSets.prepend(m_ownDataSets.back().get());
    return m_ownDataSets.back().get();
}

ReportDataSet *ReportObject::dataSet(const QString &name) const
{
    for (ReportDataSet *ds : m_dataSets)
        if (ds->name().compare(name, Qt::CaseInsensitive) == 0)
            return ds;
    return nullptr;
}

void ReportObject::addFunction(const QString &name, int minArgs, int maxArgs, Function function)
{
    const QString key = name.toUpper();
    m_functionArity.insert(key, ExprParseHooks::Function {minArgs, maxArgs});
    m_functions.insert(key, std::move(function));
}

void ReportObject::clear()
{
    m_template.reset();
    m_templateName.clear();
    m_documentTitle.clear();
    m_loadError = ReportError();
    m_error = ReportError();
    m_prepared.reset();
}

bool ReportObject::loadFromFile(const QString &path)
{
    clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    loadFromText(QString::fromUtf8(file.readAll()), QFileInfo(path).fileName());
    return true;
}

void ReportObject::loadFromText(const QString &text, const QString &fileName)
{
    clear();
    m_templateName = fileName;
    m_template = ReportTemplate::parse(text, fileName, m_functionArity, &m_loadError);
}

bool ReportObject::resolveDataSet(const QString &name, DataSet **dataSet)
{
    ReportDataSet *named = name.isEmpty() ? m_mainDataSet : this->dataSet(name);
    if (!named)
        return false;
    *dataSet = named->acquire();
    return true;
}

bool ReportObject::prepare()
{
    m_prepared.reset();
    m_error = m_loadError;
    if (m_error.isSet())
        return false;
    WaitCursor wait;
    ProgressScope progress(QStringLiteral("Preparazione del documento in corso..."));
    RenderedReport html;
    PageSetup page;
    QString styleSheet;
    if (m_template) {
        RenderInput input;
        input.report = m_template.get();
        input.variables = &m_variables;
        input.dataSet
            = [this](const QString &name, DataSet **ds) { return resolveDataSet(name, ds); };
        input.function = [this](const QString &name, const QList<ReportValue> &args) {
            const auto it = m_functions.constFind(name);
            return it == m_functions.constEnd() ? ReportValue() : it.value()(name, args);
        };
        // Repaint and timers go on while the rows are walked; the user's input waits, so
        // nothing changes the data under the document.
        input.progress = [&progress] {
            progress.step(0);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        if (!renderReport(input, &html, &m_error))
            return false;
        page = m_template->page();
        styleSheet = m_template->styleSheet();
    }
    const QString title = m_documentTitle.isEmpty() ? QFileInfo(m_templateName).completeBaseName()
                                                    : m_documentTitle;
    // Reading and laying out the pages is done in one piece; a document of more than a few
    // pages takes long enough that the user must see it is being worked on.
    constexpr qsizetype kLongDocumentChars = 100'000;
    if (html.body.size() > kLongDocumentChars)
        progress.holdOn();
    m_prepared = std::make_shared<PreparedReport>(page, styleSheet, html, title,
                                                  m_textDocumentLayout
                                                      ? PreparedReport::Layout::TextDocument
                                                      : PreparedReport::Layout::Bands);
    // The first pages are laid out while the hourglass shows; the rest when something needs
    // them (the page count, the printer, the file), or in steps in the preview.
    m_prepared->layoutMore(200);
    compareLayouts(page, styleSheet, html, title);
    return true;
}

// With ORDAVO_LAYOUT_COMPARE_DIR set, every document prepared is also written there as PDF by
// both layouts, the band layout's and Qt's, for scripts/compare-layouts to set side by side.
void ReportObject::compareLayouts(const PageSetup &page, const QString &styleSheet,
                                  const RenderedReport &html, const QString &title) const
{
    const QString dir = qEnvironmentVariable("ORDAVO_LAYOUT_COMPARE_DIR");
    if (dir.isEmpty())
        return;
    static int counter = 0;
    ++counter;
    const QString stem = QStringLiteral("%1/%2-%3-%4")
                             .arg(dir, QFileInfo(m_templateName).completeBaseName())
                             .arg(QCoreApplication::applicationPid())
                             .arg(counter);
    // Copies of their own, so the document prepared is laid out no further than without them.
    const PreparedReport bands(page, styleSheet, html, title, PreparedReport::Layout::Bands);
    exportPdf(bands, stem + QStringLiteral("-bands.pdf"));
    const PreparedReport qt(page, styleSheet, html, title, PreparedReport::Layout::TextDocument);
    exportPdf(qt, stem + QStringLiteral("-qt.pdf"));
}

bool ReportObject::ensurePrepared()
{
    return m_prepared || prepare();
}

bool ReportObject::exportToPdf(const QString &path)
{
    if (!ensurePrepared())
        return false;
    WaitCursor wait;
    QString error;
    if (!exportPdf(*m_prepared, path, &error)) {
        m_error = ReportError {QString(), 0, error};
        return false;
    }
    return true;
}

bool ReportObject::exportTo(const RtfExport &filter, const QString &path)
{
    if (!ensurePrepared())
        return false;
    WaitCursor wait;
    QString error;
    if (!filter.exportReport(*m_prepared, path, &error)) {
        m_error = ReportError {QString(), 0, error};
        return false;
    }
    return true;
}
