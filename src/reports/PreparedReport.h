#pragma once

#include "reports/ReportRenderer.h"
#include "reports/ReportTemplate.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <map>
#include <memory>
#include <vector>

class BandLayout;
class QPainter;
class QTextDocument;

// A place where a searched text was found: its page and its box on the page, in points from
// the page's top left corner.
struct FoundText
{
    int page = 0;
    QRectF rect;
};

// A document ready to be shown, printed or exported: the body laid out in pages of the size the
// template asks for, with the page header on top and the page footer at the foot of each page.
//
// Everything is laid out once, at a fixed resolution of its own, so the preview, the printer,
// the PDF and the RTF all see the same lines and the same page breaks, whatever the screen.
class PreparedReport
{
public:
    static constexpr double kLayoutDpi = 300;

    // Who lays the pages out: the band layout, or Qt's QTextDocument as the program did before,
    // kept for the benchmark's measure of it and for comparing the two.
    enum class Layout { Bands, TextDocument };

    PreparedReport(const PageSetup &page, const QString &styleSheet, const RenderedReport &html,
                   const QString &title, Layout layout = Layout::Bands);
    ~PreparedReport();
    PreparedReport(const PreparedReport &) = delete;
    PreparedReport &operator=(const PreparedReport &) = delete;

    QString title() const { return m_title; }
    const PageSetup &pageSetup() const { return m_page; }
    QPageLayout pageLayout() const; // the paper and its orientation, margins 0: we draw them
    QSizeF pageSizePoints() const;
    QSizeF pageSizeLayout() const; // in layout units (kLayoutDpi to the inch)
    QRectF contentRect() const; // inside the margins, in layout units

    // The pages are laid out on demand: pageCount() and whatever needs every page lay them all
    // out; layoutMore() lays out a few more rows, so a window can show the first pages early.
    // True once every page is laid out.
    bool layoutMore(int rows) const;
    bool layoutFinished() const;
    int pagesReady() const; // pages that nothing more will change but their page count
    int pageCount() const;
    // Draws page `page` (0-based) with the painter in layout units, the page's corner at 0,0.
    void paintPage(QPainter *painter, int page) const;

    // Texts as they read, for tests and for the search: the body with one line per paragraph
    // and the cells of a table row on one line between " | ".
    QString bodyText() const;
    QString pageHeaderText(int page) const;
    QString pageFooterText(int page) const;

    // Every occurrence of `text` in the body, ignoring letter case, in reading order.
    QList<FoundText> find(const QString &text) const;

    // What the RTF writer reads: the body laid out by Qt and the page bands with their markers.
    const QTextDocument &body() const;
    // The page header or footer of a page; page -1 gives it with the page markers still in.
    const QTextDocument *pageHeader(int page) const
    {
        return pageBand(m_headerHtml, page, m_headers);
    }
    const QTextDocument *pageFooter(int page) const
    {
        return pageBand(m_footerHtml, page, m_footers);
    }
    double pageHeaderHeight() const { return m_headerHeight; } // layout units, gap included
    double pageFooterHeight() const { return m_footerHeight; }

    static QFont documentFont(const PageSetup &page);
    static QString plainText(const QTextDocument &document);

private:
    // Where a table that goes on to the next page stops on this one: Qt leaves such a table open
    // at the foot of the page, without the line under its last row.
    struct TableCut
    {
        double y; // in the body's coordinates
        double left;
        double right;
        double width;
        QColor colour;
    };
    const std::vector<TableCut> &tableCuts(int page) const;

    using BandCache = std::map<int, std::unique_ptr<QTextDocument>>;
    const QTextDocument *pageBand(const QString &html, int page, BandCache &cache) const;
    // pageHeight -1: one page as long as the text (the page bands).
    std::unique_ptr<QTextDocument> newDocument(const QString &html, double pageHeight = -1) const;
    double bodyPageHeight() const;
    QTextDocument *parsedDocument(const QString &html) const;
    // A page header or footer as the band layout draws it, with the page count it was made for.
    struct PageBand
    {
        std::shared_ptr<QTextDocument> document;
        std::shared_ptr<BandLayout> layout;
        int pages = 0;
    };
    const PageBand *bandFor(const QString &html, int page, std::map<int, PageBand> &cache) const;
    void paintBands(QPainter *painter, int page) const;

    PageSetup m_page;
    QString m_styleSheet;
    QString m_title;
    QString m_headerHtml;
    QString m_footerHtml;
    Layout m_layout;
    QString m_bodyHtml;
    mutable std::unique_ptr<QTextDocument> m_body; // Qt's layout: made when asked for
    std::unique_ptr<QTextDocument> m_parsed; // the band layout's document
    std::unique_ptr<BandLayout> m_bands;
    mutable std::map<int, PageBand> m_headerBands;
    mutable std::map<int, PageBand> m_footerBands;
    mutable BandCache m_headers;
    mutable BandCache m_footers;
    mutable std::vector<std::vector<TableCut>> m_cuts;
    mutable bool m_cutsFound = false;
    double m_headerHeight = 0;
    double m_footerHeight = 0;
};
