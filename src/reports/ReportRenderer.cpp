/*
 * Turns a parsed template and its data sets into HTML for the page header, the page footer and the
 * body. renderReport runs a Renderer and turns a Failure (which carries a template line) or any
 * std::exception into a ReportError. The Renderer resolves every data band's data set up front and
 * sorts them masters first. It bookmarks them and disables their controls, emits the page bands,
 * title, body and summary, and then restores the cursors even on failure. Expressions call back
 * into the Renderer for variables, fields, aggregates, line numbers and functions.
 */
#include "reports/ReportRenderer.h"

#include "data/DataSet.h"
#include "data/Query.h"
#include "data/Table.h"
#include "reports/Expression.h"
#include "reports/ReportTemplate.h"
#include "reports/ReportVariables.h"

#include <QHash>
#include <algorithm>
#include <atomic>
#include <vector>

QString RenderedReport::pageBreakHtml()
{
    // An empty paragraph of 1 point: where the page breaks, it takes no room on the new page.
    return QStringLiteral("<p style=\"page-break-before: always; margin: 0; font-size: 1pt\"></p>");
}

namespace {

// Each Renderer takes a new run number; field references cache their data set and column under it,
// so a cache from an earlier render is ignored.
std::atomic<quint64> g_runs {0};

class Failure
{
public:
    Failure(int line, QString message) : line(line), message(std::move(message)) { }
    int line;
    QString message;
};

ReportValue fromField(const FieldInfo &info, const QVariant &v)
{
    // A missing or null value becomes an empty value. Date text that does not parse does too.
    if (!v.isValid() || v.isNull())
        return ReportValue();
    switch (info.type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
        return ReportValue::integer(v.toLongLong());
    case FieldType::Float:
        return ReportValue::number(v.toDouble());
    case FieldType::Date: {
        const Date d = Date::fromIso(v.toString());
        return d.isSet() ? ReportValue::date(d) : ReportValue();
    }
    case FieldType::String:
        break;
    }
    return ReportValue::text(v.toString());
}

void appendEscaped(QString &out, const QString &text)
{
    // Texts are data, never markup: "A & B S.r.l." prints as typed, and a line break in a value
    // (a title on two lines) breaks the line.
    out.reserve(out.size() + text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\r':
            // A "\r\n" pair makes a single break, so "a\r\nb" gives "a<br/>b"; a lone "\r" or "\n"
            // also breaks the line.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += QLatin1String("<br/>");
            break;
        case '\n':
            out += QLatin1String("<br/>");
            break;
        default:
            out += c;
        }
    }
}

class Renderer : public ExprContext
{
public:
    Renderer(const RenderInput &input) : m_in(input), m_t(*input.report), m_run(++g_runs)
    {
        // One sum and one count per aggregate slot, all starting at zero.
        m_sums.assign(m_t.aggregates().size(), 0.0);
        m_counts.assign(m_t.aggregates().size(), 0);
    }

    void run(RenderedReport &out)
    {
        // Every data band's data set, found once; a name the document does not give is a
        // fault of the template.
        for (const TemplateBand *band : m_t.dataBands()) {
            DataSet *ds = nullptr;
            // An unknown name is a fault at the band's line. A known name bound to nothing
            // resolves to null, and that band prints only its header and footer.
            if (!resolve(band->dataSet, &ds))
                throw Failure(
                    band->line,
                    QStringLiteral("il documento non fornisce l'archivio «%1»").arg(band->dataSet));
            m_bandData.insert(band, ds);
            // Each data set is listed once, however many bands walk it.
            if (ds && !m_walked.contains(ds))
                m_walked << ds;
        }

        // Masters before their details, whatever order the bands come in.
        std::stable_sort(m_walked.begin(), m_walked.end(),
                         [](const DataSet *a, const DataSet *b) { return depth(a) < depth(b); });
        std::vector<Saved> saved;
        for (DataSet *ds : std::as_const(m_walked)) {
            // The position is saved before controls are disabled, so restore() can put every
            // cursor back where the document found it.
            saved.push_back({ds, ds->bookmark()});
            ds->disableControls();
        }
        try {
            // Only inside the page header and footer do PAGE and PAGES give markers instead of
            // reading the variables.
            m_pageBand = true;
            if (m_t.pageHeader())
                emitNodes(*m_t.pageHeader(), out.pageHeader);
            if (m_t.pageFooter())
                emitNodes(*m_t.pageFooter(), out.pageFooter);
            m_pageBand = false;
            if (m_t.title())
                emitNodes(*m_t.title(), out.body);
            emitNodes(*m_t.body(), out.body);
            if (m_t.summary())
                emitNodes(*m_t.summary(), out.body);
        } catch (...) {
            // The cursors are put back before the failure goes on to renderReport.
            restore(saved);
            throw;
        }
        restore(saved);
    }

    // ExprContext
    ReportValue variable(const QString &name) override
    {
        if (m_pageBand) {
            if (name == QLatin1String("PAGE"))
                return ReportValue::text(RenderedReport::pageNumberMarker());
            if (name == QLatin1String("PAGES"))
                return ReportValue::text(RenderedReport::pageCountMarker());
        }
        return m_in.variables ? m_in.variables->value(name) : ReportValue();
    }

    ReportValue field(const FieldRef &ref) override
    {
        // Resolution is redone once per run. A field that is missing or whose data set is null
        // gives -1 and then an empty value.
        if (ref.cachedRun != m_run) {
            ref.cachedRun = m_run;
            DataSet *ds = nullptr;
            resolve(ref.dataSet, &ds);
            ref.cachedDataSet = ds;
            ref.cachedIndex = ds ? ds->fieldIndex(ref.field) : -1;
        }
        const DataSet *ds = ref.cachedDataSet;
        if (!ds || ref.cachedIndex < 0)
            return ReportValue();
        // Inside a band that reads in place, the row is taken by index; otherwise the data set's
        // current record is read.
        const QVariant v = ds == m_rowData ? ds->rowValue(m_row, ref.cachedIndex)
                                           : ds->currentValue(ref.cachedIndex);
        return fromField(ds->fieldInfo(ref.cachedIndex), v);
    }

    ReportValue aggregate(int slot) override
    {
        // The slot's template entry decides whether it reports a count or a sum.
        if (m_t.aggregates().at(size_t(slot)).isCount)
            return ReportValue::integer(m_counts.at(size_t(slot)));
        return ReportValue::number(m_sums.at(size_t(slot)));
    }

    ReportValue lineNumber() override
    {
        // This is the innermost data band's 1-based line, and it is empty outside any band.
        return m_lines.empty() ? ReportValue() : ReportValue::integer(m_lines.back());
    }

    ReportValue callFunction(const QString &name, const QList<ReportValue> &args) override
    {
        return m_in.function ? m_in.function(name, args) : ReportValue();
    }

private:
    static int depth(const DataSet *ds)
    {
        if (const auto *table = qobject_cast<const Table *>(ds))
            return table->master() ? 1 + depth(table->master()) : 0;
        if (qobject_cast<const Query *>(ds))
            return 1000; // follows a table's current record
        return 0;
    }

    bool resolve(const QString &name, DataSet **ds)
    {
        // Keys are lower-cased, so names match whatever their case. Null results are cached too,
        // and m_known separates "bound to nothing" from "unknown".
        const QString key = name.toLower();
        auto it = m_resolved.constFind(key);
        if (it != m_resolved.constEnd()) {
            *ds = it.value();
            return it.value() || m_known.contains(key);
        }
        DataSet *found = nullptr;
        const bool known = m_in.dataSet && m_in.dataSet(name, &found);
        m_resolved.insert(key, found);
        if (known)
            m_known.insert(key);
        *ds = found;
        return known;
    }

    struct Saved
    {
        DataSet *ds;
        Bookmark bookmark;
    };

    void restore(const std::vector<Saved> &saved)
    {
        // Masters first: each one moved back brings its details back to their rows, then the
        // details find their own records again.
        for (const Saved &s : saved)
            if (s.bookmark != kNoBookmark && s.ds->bookmark() != s.bookmark)
                s.ds->gotoBookmark(s.bookmark);
        // Controls are re-enabled in reverse order, details before their masters.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            it->ds->enableControls();
    }

    void emitNodes(const TemplateBand &band, QString &out)
    {
        for (const TemplateNode &node : band.nodes) {
            switch (node.kind) {
            case TemplateNode::Kind::Text:
                // Template text is copied as markup; only expression results are escaped.
                out += node.text;
                break;
            case TemplateNode::Kind::Expression:
                appendEscaped(out, node.expression->eval(*this).toText());
                break;
            case TemplateNode::Kind::PageBreak:
                out += RenderedReport::pageBreakHtml();
                break;
            case TemplateNode::Kind::Band:
                emitData(*node.band, out);
                break;
            }
        }
    }

    // Rows can be read where they stand when nothing in them depends on the data set's current
    // record: no band inside, and no field but those of this data set and of the bands around.
    bool readsInPlace(const TemplateBand &band, const DataSet *ds)
    {
        // A nested band may move this data set's cursor, so its rows must be walked by moving.
        if (band.hasNestedData)
            return false;
        for (const QString &name : band.rowDataSets) {
            DataSet *other = nullptr;
            resolve(name, &other);
            // m_moving holds data sets whose cursor an enclosing band is moving. Their current
            // record is that band's row, so reading them does not prevent an in-place read.
            if (other && other != ds && !m_moving.contains(other))
                return false;
        }
        return true;
    }

    void startRow(const TemplateBand &band, int line, QString &out)
    {
        // A band that starts a new page for each row breaks before every row but the first.
        if (band.newPagePerRow && line > 1)
            out += RenderedReport::pageBreakHtml();
        m_lines.back() = line;
        // Per-row slots are zeroed and then fed before the row's nodes are emitted, so a row sees
        // totals that include itself.
        for (const int slot : band.resetEachRow) {
            m_sums[size_t(slot)] = 0;
            m_counts[size_t(slot)] = 0;
        }
        for (const int slot : band.fedByRows) {
            const TemplateAggregate &a = m_t.aggregates().at(size_t(slot));
            if (a.isCount)
                ++m_counts[size_t(slot)];
            else
                m_sums[size_t(slot)] += a.argument->eval(*this).toNumber();
        }
        emitNodes(band, out);
        // The progress callback runs once every 250 rows, counted across all bands of the run.
        if (++m_rowsSinceProgress >= 250) {
            m_rowsSinceProgress = 0;
            if (m_in.progress)
                m_in.progress();
        }
    }

    void emitData(const TemplateBand &band, QString &out)
    {
        // Start-of-band slots are zeroed and the header is emitted even when the data set is
        // missing or closed.
        for (const int slot : band.resetAtStart) {
            m_sums[size_t(slot)] = 0;
            m_counts[size_t(slot)] = 0;
        }
        if (band.header)
            emitNodes(*band.header, out);
        DataSet *ds = m_bandData.value(&band);
        if (ds && ds->isActive()) {
            m_lines.push_back(0);
            if (readsInPlace(band, ds)) {
                // The outer row source is put back afterwards, so fields read outside this band go
                // back to current records.
                const DataSet *outerRowData = m_rowData;
                const int outerRow = m_row;
                m_rowData = ds;
                // Rows are indexed 0 to n-1, while line numbers run from 1 to n.
                const int rows = ds->recordCount();
                for (int r = 0; r < rows; ++r) {
                    m_row = r;
                    startRow(band, r + 1, out);
                }
                m_rowData = outerRowData;
                m_row = outerRow;
            } else {
                // This moves the cursor from the first record to the end; the bookmarks saved in
                // run() put it back.
                m_moving << ds;
                int line = 0;
                for (ds->first(); !ds->eof(); ds->next())
                    startRow(band, ++line, out);
                m_moving.removeLast();
            }
            m_lines.pop_back();
        }
        if (band.footer)
            emitNodes(*band.footer, out);
    }

    const RenderInput &m_in;
    const ReportTemplate &m_t;
    const quint64 m_run;
    QHash<QString, DataSet *> m_resolved;
    QSet<QString> m_known;
    QHash<const TemplateBand *, DataSet *> m_bandData;
    QList<DataSet *> m_walked;
    QList<DataSet *> m_moving;
    const DataSet *m_rowData = nullptr;
    int m_row = -1;
    std::vector<double> m_sums;
    std::vector<qint64> m_counts;
    std::vector<int> m_lines;
    int m_rowsSinceProgress = 0;
    bool m_pageBand = false;
};

} // namespace

bool renderReport(const RenderInput &input, RenderedReport *output, ReportError *error)
{
    // The output is replaced only on success; on failure the caller's copy is left as it was.
    RenderedReport out;
    try {
        Renderer renderer(input);
        renderer.run(out);
    } catch (const Failure &failure) {
        if (error)
            *error = ReportError {input.report->fileName(), failure.line, failure.message};
        return false;
    } catch (const std::exception &e) {
        // The data layer's own faults (an engine error while a query opens) end the document.
        if (error)
            *error = ReportError {input.report->fileName(), 0, QString::fromUtf8(e.what())};
        return false;
    }
    *output = std::move(out);
    return true;
}
