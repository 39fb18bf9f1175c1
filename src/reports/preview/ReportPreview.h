#pragma once

#include <QDialog>
#include <functional>
#include <memory>

class PageSource;
class PageView;
class PreparedReport;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;

// The preview of a document: its pages at the width of the window (or at their real size), zoom,
// a saved PDF opened in its place, the document saved as PDF (and that PDF signed), printed through
// the system's print dialog, searched for a text with every occurrence marked, and closed.
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    enum InitialZoom { FitWidth, RealSize };

    explicit ReportPreview(QWidget *parent = nullptr);
    ~ReportPreview() override;

    void setReport(std::shared_ptr<const PreparedReport> report, InitialZoom zoom = FitWidth);
    // Shows a PDF from the disk instead of the prepared document; false (and a message) when
    // it cannot be read.
    bool openDocument(const QString &path);
    PageView *pageView() const { return m_view; }
    PageSource *source() const { return m_source.get(); }

    void open();
    void save();
    // Signs the PDF last saved or opened here (PAdES inside it, or CAdES beside it).
    void signSaved();
    void print();
    void findNext();
    void findPrevious();

private:
    void setSource(std::unique_ptr<PageSource> source, InitialZoom zoom);
    void layoutStep();
    // Saving, printing and searching need every page: they wait for the rest of the layout.
    void finishLayout();
    void search(int step);
    void updatePageLabel();
    void updateZoomBox();
    void zoomChosen(int index);
    QString chooseFile(bool forSaving, const QString &suggestedName);

    std::unique_ptr<PageSource> m_source;
    PageView *m_view;
    QComboBox *m_zoomBox;
    QLineEdit *m_findEdit;
    QLabel *m_findLabel;
    QLabel *m_pageLabel;
    QLabel *m_savedLabel; // where the document was saved, with a link to its folder
    QToolButton *m_signButton;
    QString m_savedPdf; // the PDF on the disk the "Firma" button signs
    QString m_searched;
    QTimer *m_layoutTimer;
};
