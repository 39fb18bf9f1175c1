#pragma once

#include "reports/PreparedReport.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <memory>

class QPainter;
class QPdfDocument;

// What the preview shows: the pages of a prepared document, or those of a PDF file opened from
// the disk. Sizes and places are in points (1/72 inch) from a page's top left corner.
class PageSource
{
public:
    virtual ~PageSource() = default;
    virtual QString title() const = 0;
    virtual int pageCount() const = 0;
    virtual QSizeF pageSize(int page) const = 0;
    virtual QPageLayout pageLayout(int page) const = 0;
    // The painter works in points with the page's corner at 0,0; devicePixelsPerPoint says how
    // fine the device is, for sources drawn as images.
    virtual void paintPage(QPainter &painter, int page, double devicePixelsPerPoint) = 0;
    virtual QList<FoundText> find(const QString &text) = 0;
    virtual bool saveAsPdf(const QString &path, QString *error) const = 0;
    // A prepared document can also go out as RTF, to be completed in a word processor; a PDF
    // opened from disk cannot.
    virtual bool canSaveAsRtf() const { return false; }
    // A document still being laid out shows the pages it has so far: layoutMore() adds some,
    // finish() lays out the rest at once.
    virtual bool complete() const { return true; }
    virtual void layoutMore() { }
    virtual void finish() { }
    virtual bool saveAsRtf(const QString & /*path*/, QString * /*error*/) const { return false; }
};

class DocumentPages : public PageSource
{
public:
    explicit DocumentPages(std::shared_ptr<const PreparedReport> report)
        : m_report(std::move(report))
    {
    }
    QString title() const override { return m_report->title(); }
    int pageCount() const override;
    QSizeF pageSize(int) const override { return m_report->pageSizePoints(); }
    QPageLayout pageLayout(int) const override { return m_report->pageLayout(); }
    void paintPage(QPainter &painter, int page, double devicePixelsPerPoint) override;
    QList<FoundText> find(const QString &text) override { return m_report->find(text); }
    bool saveAsPdf(const QString &path, QString *error) const override;
    bool canSaveAsRtf() const override { return true; }
    bool complete() const override { return m_report->layoutFinished(); }
    void layoutMore() override;
    void finish() override { m_report->pageCount(); }
    bool saveAsRtf(const QString &path, QString *error) const override;
    const PreparedReport &report() const { return *m_report; }

private:
    std::shared_ptr<const PreparedReport> m_report;
};

class PdfPages : public PageSource
{
public:
    PdfPages();
    ~PdfPages() override;
    // False when the file is not a PDF that can be read.
    bool load(const QString &path);
    QString title() const override { return m_title; }
    int pageCount() const override;
    QSizeF pageSize(int page) const override;
    QPageLayout pageLayout(int page) const override;
    void paintPage(QPainter &painter, int page, double devicePixelsPerPoint) override;
    QList<FoundText> find(const QString &text) override;
    bool saveAsPdf(const QString &path, QString *error) const override;

private:
    std::unique_ptr<QPdfDocument> m_document;
    QString m_path;
    QString m_title;
    // The last image of each page, kept while the zoom stays.
    QHash<int, QImage> m_images;
};
