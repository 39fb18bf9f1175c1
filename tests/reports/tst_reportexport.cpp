/*
 * Tests exporting a prepared supplier list of 150 rows to PDF and RTF, and the ReportPreview that
 * shows, saves, reopens and searches it. initTestCase() prepares the elenco.frf fixture once, and
 * every case reuses that prepared report. The PDF and RTF cases read their files back with the
 * external pdftotext and unrtf tools, and fail if either tool is absent. File dialogs are replaced
 * through Choosers::setFileScript, whose callback returns the path the dialog would give. Each
 * case that sets the script clears it when done.
 */
#include "ReportTesting.h"
#include "reports/PreparedReport.h"
#include "reports/ReportObject.h"
#include "reports/ReportVariables.h"
#include "reports/RtfExport.h"
#include "reports/preview/PageSource.h"
#include "reports/preview/PageView.h"
#include "reports/preview/ReportPreview.h"
#include "support/TestSupport.h"
#include "widgets/Choosers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

// A document of three pages goes out as PDF and RTF, and comes back in the preview; each file
// is read back by the tools an office would open it with.
class TestReportExport : public QObject
{
    Q_OBJECT
private:
    // Variables read by elenco.frf: the entity name for the page header, today's date and the
    // supplier count.
    ReportVariables m_variables;
    std::unique_ptr<MemoryTable> m_suppliers;
    std::unique_ptr<ReportObject> m_report;
    // Temporary application directory that holds every exported file.
    TempAppDir m_dir;

private slots:
    void initTestCase()
    {
        pinTestEnvironment();
        m_variables.setText(QStringLiteral("CENTE"), QStringLiteral("Comune di Prova"));
        m_variables.setDate(QStringLiteral("OGGI"), Date::today());
        // NUMDIT is kept equal to the number of rows in the supplier table.
        m_variables.setInteger(QStringLiteral("NUMDIT"), 150);
        m_suppliers = makeSuppliers(150);
        m_report = std::make_unique<ReportObject>(m_variables, m_dir.path());
        m_report->addDataSet(QStringLiteral("frdbD"), m_suppliers.get());
        QVERIFY(m_report->loadFromFile(fixturePath(QStringLiteral("elenco.frf"))));
        QVERIFY2(m_report->prepare(), qPrintable(m_report->error().text()));
        // At least three pages, so the repeated table header and "Pagina n di N" are tested across
        // more than two pages.
        QVERIFY(m_report->preparedReport()->pageCount() >= 3);
    }

    void pdfReadsBack()
    {
        QVERIFY2(haveTool(QStringLiteral("pdftotext")),
                 "pdftotext is missing: run scripts/install-deps");
        const QString path = m_dir.filePath(QStringLiteral("elenco.pdf"));
        QVERIFY(m_report->exportToPdf(path));
        // -layout keeps the table columns apart, and "-" sends the text to standard output.
        const QString text = runTool(QStringLiteral("pdftotext"),
                                     {QStringLiteral("-layout"), path, QStringLiteral("-")});
        // pdftotext ends each page with a form feed, so splitting on it gives one piece per page;
        // SkipEmptyParts drops the empty piece after the last one.
        const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        const int count = m_report->preparedReport()->pageCount();
        QCOMPARE(pages.size(), count);
        for (int page = 0; page < count; ++page) {
            QVERIFY(pages.at(page).contains(QStringLiteral("Comune di Prova")));
            // Page numbers start at 1, and the total is the prepared page count.
            QVERIFY(pages.at(page).contains(
                QStringLiteral("Pagina %1 di %2").arg(page + 1).arg(count)));
            // The table's header row is repeated on every page it runs over.
            QVERIFY2(pages.at(page).contains(QStringLiteral("Ragione sociale")),
                     qPrintable(QString::number(page)));
        }
        QVERIFY(pages.first().contains(QStringLiteral("Ditta 001")));
        QVERIFY(pages.first().contains(QStringLiteral("Città di Castello")));
        QVERIFY(pages.last().contains(QStringLiteral("Ditta 150")));
        // The grand total appears only on the last page, after the final row.
        QVERIFY(pages.last().contains(QStringLiteral("1.135.331,25")));

        // Marked as PDF/A-1b, so the office can sign and file it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // PDF/A-1 is based on PDF 1.4, and "pdfaid:part" is the XMP property that declares PDF/A
        // conformance.
        QVERIFY(bytes.startsWith("%PDF-1.4"));
        QVERIFY(bytes.contains("pdfaid:part"));
    }

    void rtfReadsBack()
    {
        QVERIFY2(haveTool(QStringLiteral("unrtf")), "unrtf is missing: run scripts/install-deps");
        RtfExport rtf;
        // setEmptyLines(true) keeps empty paragraphs, as emptyLinesAreKeptOnRequest shows.
        rtf.setScale(1.0);
        rtf.setEmptyLines(true);
        const QString path = m_dir.filePath(QStringLiteral("elenco.rtf"));
        QVERIFY(m_report->exportTo(rtf, path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Every RTF document opens with this control group.
        QVERIFY(bytes.startsWith("{\\rtf1"));
        // Page numbers are the word processor's own fields, so they stay right after editing.
        QVERIFY(bytes.contains("fldinst PAGE"));
        QVERIFY(bytes.contains("fldinst NUMPAGES"));

        // unrtf --text strips the RTF formatting and leaves plain text to search.
        const QString text = runTool(QStringLiteral("unrtf"), {QStringLiteral("--text"), path});
        // OGGI was set from Date::today(), so this heading matches only under the date fixed by
        // pinTestEnvironment.
        QVERIFY(text.contains(QStringLiteral("Elenco fornitori al 15/03/2017")));
        QVERIFY(text.contains(QStringLiteral("Ditta 001")));
        QVERIFY(text.contains(QStringLiteral("Ditta 150")));
        QVERIFY(text.contains(QStringLiteral("Totale (150 fornitori)")));
        QVERIFY(text.contains(QStringLiteral("1.135.331,25")));
    }

    void emptyLinesAreKeptOnRequest()
    {
        // An empty paragraph between two lines: the room left for a signature.
        ReportObject report(m_variables, m_dir.path());
        // Three paragraphs, the middle one marked with Qt's empty-paragraph type.
        report.loadFromText(
            QStringLiteral(
                "<p>Il verbale</p><p style=\"-qt-paragraph-type:empty\"></p><p>L'Economo</p>"),
            QStringLiteral("verbale.frf"));
        QVERIFY(report.prepare());
        // The prepared body keeps the empty paragraph as a block of its own.
        QCOMPARE(report.preparedReport()->body().blockCount(), 3);
        RtfExport rtf;
        rtf.setEmptyLines(true);
        const QByteArray kept = rtf.toRtf(*report.preparedReport());
        rtf.setEmptyLines(false);
        const QByteArray dropped = rtf.toRtf(*report.preparedReport());
        // Each RTF paragraph opens with \pard, so keeping the one empty paragraph adds exactly
        // one.
        QCOMPARE(kept.count("\\pard") - dropped.count("\\pard"), 1);
    }

    void previewSavesOpensAndFinds()
    {
        const QString path = m_dir.filePath(QStringLiteral("salvato.pdf"));
        QStringList suggestions;
        // Records the file name the preview proposes, and answers with the PDF path.
        Choosers::setFileScript([&](const Choosers::FileRequest &request) -> QString {
            suggestions << QFileInfo(request.proposed).fileName();
            return path;
        });
        ReportPreview preview;
        // RealSize starts the view at zoom 1.0.
        preview.setReport(m_report->preparedReport(), ReportPreview::RealSize);
        QCOMPARE(preview.pageView()->zoom(), 1.0);
        preview.pageView()->zoomIn();
        QVERIFY(preview.pageView()->zoom() > 1.0);

        preview.save();
        QVERIFY(QFile::exists(path));
        QCOMPARE(suggestions.value(0), QStringLiteral("elenco.pdf")); // named after its template

        // A name ending in ".rtf" gives the document as RTF, for a word processor.
        const QString rtfPath = m_dir.filePath(QStringLiteral("salvato.rtf"));
        // The answer ends in ".rtf", which selects RTF output for the same document.
        Choosers::setFileScript([&](const Choosers::FileRequest &) { return rtfPath; });
        preview.save();
        QFile rtf(rtfPath);
        QVERIFY(rtf.open(QIODevice::ReadOnly));
        QVERIFY(rtf.readAll().startsWith("{\\rtf1"));
        Choosers::setFileScript([&](const Choosers::FileRequest &) { return path; });
        // Opening the saved PDF replaces the source with PdfPages, keeps the page count and
        // switches the zoom mode to FitWidth.
        preview.open();
        QVERIFY(dynamic_cast<PdfPages *>(preview.source()));
        QCOMPARE(preview.source()->pageCount(), m_report->preparedReport()->pageCount());
        QCOMPARE(preview.pageView()->zoomMode(), PageView::ZoomMode::FitWidth);

        // Searching the reopened document marks every hit and tells how many there are.
        auto *find = preview.findChild<QLineEdit *>(QStringLiteral("edFind"));
        auto *label = preview.findChild<QLabel *>(QStringLiteral("lblFind"));
        // Numbers are padded to three digits, so this text matches only the names whose number
        // starts with 14.
        find->setText(QStringLiteral("Ditta 14"));
        // The first search selects the first hit, and the next one moves to the second.
        preview.findNext();
        QCOMPARE(preview.pageView()->hits().size(), 10); // 140 to 149
        QCOMPARE(label->text(), QStringLiteral("1 di 10"));
        preview.findNext();
        QCOMPARE(label->text(), QStringLiteral("2 di 10"));
        // The last hits lie on the final page, since the rows are in order.
        QCOMPARE(preview.pageView()->hits().last().page, preview.source()->pageCount() - 1);
        find->setText(QStringLiteral("nessuna ditta"));
        preview.findNext();
        // With no hit, the label reports the text as not found instead of a count.
        QCOMPARE(label->text(), QStringLiteral("Testo non trovato"));
        Choosers::setFileScript({});
    }

    // The preview is worked from the keyboard: Page Down scrolls wherever the focus is (the zoom
    // box would take it for itself), Ctrl+S saves.
    void previewKeys()
    {
        ReportPreview preview;
        preview.setReport(m_report->preparedReport(), ReportPreview::RealSize);
        // The window must be shown and active for key events to reach the focused widget.
        preview.show();
        QVERIFY(QTest::qWaitForWindowActive(&preview));
        QScrollBar *scroll = preview.pageView()->verticalScrollBar();
        QCOMPARE(scroll->value(), 0);
        preview.findChild<QComboBox *>(QStringLiteral("cbZoom"))->setFocus();
        const double zoom = preview.pageView()->zoom();
        // The key goes to the zoom box that holds focus, yet the page view scrolls and the zoom
        // stays the same.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        QVERIFY(scroll->value() > 0);
        QCOMPARE(preview.pageView()->zoom(), zoom);

        int asked = 0;
        Choosers::setFileScript([&](const Choosers::FileRequest &) {
            ++asked;
            return QString(); // the user closes the file dialog
        });
        // An empty answer from the dialog means nothing is saved; the only check is that Ctrl+S
        // asked once.
        QTest::keySequence(&preview, QKeySequence::Save);
        QCOMPARE(asked, 1);
        Choosers::setFileScript({});
    }
};

QTEST_MAIN(TestReportExport)
#include "tst_reportexport.moc"
