#pragma once

#include "reports/Expression.h"
#include "reports/ReportError.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <memory>
#include <vector>

// How the pages of a document are set, from the template's {{page ...}} line.
struct PageSetup
{
    QPageSize::PageSizeId paper = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    // Millimetres; the wider left margin leaves room to punch and file the sheet.
    QMarginsF margins {20, 15, 15, 15}; // left, top, right, bottom
    QString fontFamily; // empty: the program's document font
    double fontSize = 10; // points
};

struct TemplateBand;

struct TemplateNode
{
    enum class Kind { Text, Expression, Band, PageBreak };
    Kind kind = Kind::Text;
    QString text; // Text: HTML as written
    ExprPtr expression;
    TemplateBand *band = nullptr;
    int line = 0;
};

struct TemplateBand
{
    enum class Kind { Body, PageHeader, PageFooter, Title, Summary, Data, Header, Footer };
    Kind kind = Kind::Body;
    int line = 0;
    TemplateBand *parent = nullptr;
    std::vector<TemplateNode> nodes; // for a data band: one row
    // Data bands only.
    QString dataSet; // as written; empty means the report object's main data set
    bool newPagePerRow = false;
    TemplateBand *header = nullptr;
    TemplateBand *footer = nullptr;
    bool hasNestedData = false;
    QSet<QString> rowDataSets; // data sets read by the row's expressions, lower case
    std::vector<int> resetEachRow; // aggregate slots that start again at each row
    std::vector<int> resetAtStart; // ... when the band starts
    std::vector<int> fedByRows; // ... that each row of this band adds to
};

struct TemplateAggregate
{
    bool isCount = false;
    ExprPtr argument; // SUM's expression, read on each row of the target band
    TemplateBand *target = nullptr;
};

// A template read and checked: the bands as a tree, every expression compiled. Reading never
// touches data; a fault is reported with its line and nothing else is kept.
class ReportTemplate
{
public:
    // `fileName` names the template in messages. `extraFunctions` are those the report object
    // offers (ROUND2 for the documents that have it).
    static std::unique_ptr<ReportTemplate>
    parse(const QString &text, const QString &fileName,
          const QHash<QString, ExprParseHooks::Function> &extraFunctions, ReportError *error);

    QString fileName() const { return m_fileName; }
    const PageSetup &page() const { return m_page; }
    QString styleSheet() const { return m_styleSheet; }
    const TemplateBand *body() const { return m_body; }
    const TemplateBand *pageHeader() const { return m_pageHeader; }
    const TemplateBand *pageFooter() const { return m_pageFooter; }
    const TemplateBand *title() const { return m_title; }
    const TemplateBand *summary() const { return m_summary; }
    const std::vector<TemplateAggregate> &aggregates() const { return m_aggregates; }
    // Every data band, outer ones before the bands inside them.
    std::vector<const TemplateBand *> dataBands() const;

private:
    friend class TemplateParser;
    QString m_fileName;
    PageSetup m_page;
    QString m_styleSheet;
    std::vector<std::unique_ptr<TemplateBand>> m_bands;
    TemplateBand *m_body = nullptr;
    TemplateBand *m_pageHeader = nullptr;
    TemplateBand *m_pageFooter = nullptr;
    TemplateBand *m_title = nullptr;
    TemplateBand *m_summary = nullptr;
    std::vector<TemplateAggregate> m_aggregates;
};
