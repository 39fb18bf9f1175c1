/*
 * Builds the print preview dialog around a PageView and a PageSource it owns, a prepared report or
 * a PDF opened from disk. A zero-interval timer lays out the rest of a report while the window is
 * idle; finishLayout() completes it at once before saving, printing or searching, which need every
 * page. The zoom box and the view stay in step through zoomChanged and updateZoomBox, the page
 * label follows currentPageChanged, and m_savedPdf holds the PDF on disk that the sign button
 * works on.
 */
#include "reports/preview/ReportPreview.h"

#include "core/Progress.h"
#include "reports/preview/DocumentSigning.h"
#include "reports/preview/PageSource.h"
#include "reports/preview/PageView.h"
#include "widgets/Choosers.h"
#include "widgets/LayoutMemory.h"
#include "widgets/MessageBox.h"
#include "widgets/StatusMessage.h"
#include "widgets/WindowParts.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Entries of the zoom box: a mode, or a factor.
struct ZoomEntry
{
    const char *text;
    double factor; // 0: fit to the width, -1: the whole page
};
// Indexes 0 and 1 are the modes and must stay first: updateZoomBox picks them by index and looks
// for factors from index 2.
const ZoomEntry kZoomEntries[]
    = {{"Larghezza pagina", 0}, {"Pagina intera", -1}, {"50%", 0.5}, {"75%", 0.75},
       {"100%", 1.0},           {"150%", 1.5},         {"200%", 2.0}};

QToolButton *toolButton(QToolBar *bar, const char *name, const QString &text, const QString &hint,
                        const QIcon &icon)
{
    return WindowParts::addToolButton(bar, name, text, icon, hint, Qt::ToolButtonTextBesideIcon);
}

} // namespace

ReportPreview::ReportPreview(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("Anteprima di stampa"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);
    LayoutMemory::keepWindow(this, objectName());

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbPreview"));
    bar->setIconSize(QSize(20, 20));

    QToolButton *openButton = toolButton(
        bar, "btnOpen", QStringLiteral("Apri"), QStringLiteral("Apri un documento salvato (PDF)"),
        WindowParts::themedIcon("document-open", QStyle::SP_DialogOpenButton));
    QToolButton *saveButton
        = toolButton(bar, "btnSave", QStringLiteral("Salva"),
                     QStringLiteral("Salva il documento in formato PDF o RTF (Ctrl+S)"),
                     WindowParts::themedIcon("document-save", QStyle::SP_DialogSaveButton));
    m_signButton = toolButton(
        bar, "btnSign", QStringLiteral("Firma"),
        QStringLiteral("Firma digitalmente il PDF salvato (PAdES o CAdES), con smart card, token "
                       "o file di chiave"),
        WindowParts::themedIcon("document-edit-sign", QStyle::SP_DialogApplyButton));
    // Nothing is on disk to sign until a PDF is saved or opened.
    m_signButton->setEnabled(false);
    QToolButton *printButton = toolButton(
        bar, "btnPrint", QStringLiteral("Stampa"), QStringLiteral("Stampa il documento (Ctrl+P)"),
        WindowParts::themedIcon("document-print", QStyle::SP_FileIcon));
    bar->addSeparator();
    QToolButton *zoomOutButton = toolButton(
        bar, "btnZoomOut", QStringLiteral("Riduci"), QStringLiteral("Riduci lo zoom (Ctrl+-)"),
        WindowParts::themedIcon("zoom-out", QStyle::SP_ArrowDown));
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setObjectName(QStringLiteral("cbZoom"));
    m_zoomBox->setToolTip(QStringLiteral("Zoom"));
    for (const ZoomEntry &entry : kZoomEntries)
        m_zoomBox->addItem(QString::fromUtf8(entry.text), entry.factor);
    m_zoomBox->setMinimumContentsLength(16);
    bar->addWidget(m_zoomBox);
    QToolButton *zoomInButton = toolButton(bar, "btnZoomIn", QStringLiteral("Ingrandisci"),
                                           QStringLiteral("Aumenta lo zoom (Ctrl++)"),
                                           WindowParts::themedIcon("zoom-in", QStyle::SP_ArrowUp));
    bar->addSeparator();
    m_findEdit = new QLineEdit(bar);
    m_findEdit->setObjectName(QStringLiteral("edFind"));
    m_findEdit->setPlaceholderText(QStringLiteral("Cerca nel documento"));
    m_findEdit->setToolTip(
        QStringLiteral("Testo da cercare (Ctrl+F); Invio passa all'occorrenza successiva"));
    m_findEdit->setClearButtonEnabled(true);
    m_findEdit->setMaximumWidth(240);
    bar->addWidget(m_findEdit);
    QToolButton *findButton
        = toolButton(bar, "btnFindNext", QStringLiteral("Trova"),
                     QStringLiteral("Trova l'occorrenza successiva (F3)"),
                     WindowParts::themedIcon("edit-find", QStyle::SP_FileDialogContentsView));
    QToolButton *findBackButton
        = toolButton(bar, "btnFindPrev", QStringLiteral("Precedente"),
                     QStringLiteral("Torna all'occorrenza precedente (Maiusc+F3)"),
                     WindowParts::themedIcon("go-up", QStyle::SP_ArrowUp));
    m_findLabel = new QLabel(bar);
    m_findLabel->setObjectName(QStringLiteral("lblFind"));
    m_findLabel->setMinimumWidth(120);
    m_findLabel->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(m_findLabel);
    auto *spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    QToolButton *closeButton = toolButton(
        bar, "btnClose", QStringLiteral("Chiudi"), QStringLiteral("Chiudi l'anteprima (Esc)"),
        WindowParts::themedIcon("window-close", QStyle::SP_DialogCloseButton));

    m_view = new PageView(this);
    m_layoutTimer = new QTimer(this);
    // An interval of 0 fires whenever the event loop has nothing else to do, so layout runs in
    // steps between the user's input.
    m_layoutTimer->setInterval(0);
    connect(m_layoutTimer, &QTimer::timeout, this, &ReportPreview::layoutStep);
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    auto *status = new QHBoxLayout;
    status->setContentsMargins(8, 2, 8, 2);
    status->addWidget(m_pageLabel);
    status->addStretch();
    m_savedLabel = new QLabel(this);
    m_savedLabel->setObjectName(QStringLiteral("lblSaved"));
    StatusMessage::openLinksOnTheDesktop(m_savedLabel);
    status->addWidget(m_savedLabel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_view, 1);
    layout->addLayout(status);

    connect(openButton, &QToolButton::clicked, this, &ReportPreview::open);
    connect(saveButton, &QToolButton::clicked, this, &ReportPreview::save);
    connect(m_signButton, &QToolButton::clicked, this, &ReportPreview::signSaved);
    connect(printButton, &QToolButton::clicked, this, &ReportPreview::print);
    connect(zoomInButton, &QToolButton::clicked, m_view, &PageView::zoomIn);
    connect(zoomOutButton, &QToolButton::clicked, m_view, &PageView::zoomOut);
    // activated fires only on the user's choice, not on setCurrentIndex, so updateZoomBox's own
    // changes do not feed back into the view.
    connect(m_zoomBox, &QComboBox::activated, this, &ReportPreview::zoomChosen);
    connect(findButton, &QToolButton::clicked, this, &ReportPreview::findNext);
    connect(findBackButton, &QToolButton::clicked, this, &ReportPreview::findPrevious);
    connect(m_findEdit, &QLineEdit::returnPressed, this, &ReportPreview::findNext);
    connect(closeButton, &QToolButton::clicked, this, &ReportPreview::reject);
    connect(m_view, &PageView::zoomChanged, this, &ReportPreview::updateZoomBox);
    connect(m_view, &PageView::currentPageChanged, this, &ReportPreview::updatePageLabel);

    new QShortcut(QKeySequence::Find, this, [this] {
        m_findEdit->setFocus();
        m_findEdit->selectAll();
    });
    new QShortcut(QKeySequence::FindNext, this, this, &ReportPreview::findNext);
    new QShortcut(QKeySequence::FindPrevious, this, this, &ReportPreview::findPrevious);
    new QShortcut(QKeySequence::ZoomIn, this, m_view, &PageView::zoomIn);
    // Ctrl+= also zooms in, the unshifted key of + on many keyboards.
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), this, m_view, &PageView::zoomIn);
    new QShortcut(QKeySequence::ZoomOut, this, m_view, &PageView::zoomOut);
    new QShortcut(QKeySequence::Print, this, this, &ReportPreview::print);
    new QShortcut(QKeySequence::Save, this, this, &ReportPreview::save);
    // The pages scroll by the keyboard wherever the focus is: the zoom box would otherwise
    // take Page Down for its next zoom.
    const auto scrollKey = [this](const QKeySequence &keys, QAbstractSlider::SliderAction step) {
        new QShortcut(keys, this,
                      [this, step] { m_view->verticalScrollBar()->triggerAction(step); });
    };
    scrollKey(QKeySequence(Qt::Key_PageDown), QAbstractSlider::SliderPageStepAdd);
    scrollKey(QKeySequence(Qt::Key_PageUp), QAbstractSlider::SliderPageStepSub);
    scrollKey(QKeySequence(Qt::CTRL | Qt::Key_Home), QAbstractSlider::SliderToMinimum);
    scrollKey(QKeySequence(Qt::CTRL | Qt::Key_End), QAbstractSlider::SliderToMaximum);
    m_view->setFocus();

    // The whole screen, as a sheet of paper wants; the window manager may still maximise it.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        setGeometry(screen->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
}

ReportPreview::~ReportPreview()
{
    // The view holds a plain pointer to the source; it is cleared here because m_source is
    // destroyed with this object's members, before the child view goes.
    m_view->setSource(nullptr);
}

void ReportPreview::setReport(std::shared_ptr<const PreparedReport> report, InitialZoom zoom)
{
    setSource(std::make_unique<DocumentPages>(std::move(report)), zoom);
}

void ReportPreview::setSource(std::unique_ptr<PageSource> source, InitialZoom zoom)
{
    // The view lets go of the old source before the assignment below destroys it.
    m_view->setSource(nullptr);
    m_source = std::move(source);
    // Any other InitialZoom shows the pages at real size in fixed mode.
    if (zoom == FitWidth)
        m_view->setZoomMode(PageView::ZoomMode::FitWidth);
    else
        m_view->setZoom(1.0);
    // The zoom mode is set before the source, so the first layout of the new pages already uses
    // it.
    m_view->setSource(m_source.get());
    // The first page is shown as soon as it is laid out; the rest follows in steps while the
    // window is open, and stops with it.
    if (m_source->complete())
        m_layoutTimer->stop();
    else
        m_layoutTimer->start();
    // A search belongs to the old pages and is forgotten; setSource has already cleared the view's
    // hits.
    m_searched.clear();
    m_findLabel->clear();
    updateZoomBox();
    updatePageLabel();
    setWindowTitle(QStringLiteral("Anteprima di stampa - %1").arg(m_source->title()));
}

void ReportPreview::layoutStep()
{
    if (!m_source || m_source->complete()) {
        m_layoutTimer->stop();
        return;
    }
    // The count before the step tells whether the step produced a page; the view is laid out again
    // only then or on completion, since a step may only add rows to a page in progress.
    const int pages = m_source->pageCount();
    m_source->layoutMore();
    if (m_source->complete())
        m_layoutTimer->stop();
    if (m_source->complete() || m_source->pageCount() != pages) {
        m_view->pagesAdded();
        updatePageLabel();
    }
}

void ReportPreview::finishLayout()
{
    if (!m_source || m_source->complete())
        return;
    // The timer is stopped first so no step runs on a finished layout; the view and label are then
    // refreshed for all the pages.
    m_layoutTimer->stop();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_source->finish();
    QGuiApplication::restoreOverrideCursor();
    m_view->pagesAdded();
    updatePageLabel();
}

bool ReportPreview::openDocument(const QString &path)
{
    // The PDF replaces the shown source only when it loads; on failure the current one stays.
    auto pdf = std::make_unique<PdfPages>();
    if (!pdf->load(path)) {
        MessageBox::error(this, QStringLiteral("Apri"),
                          QStringLiteral("Il documento «%1» non è un PDF leggibile.")
                              .arg(QFileInfo(path).fileName()));
        return false;
    }
    setSource(std::move(pdf), FitWidth);
    // An opened PDF is already on disk, so it can be signed at once.
    m_savedPdf = path;
    m_signButton->setEnabled(true);
    return true;
}

QString ReportPreview::chooseFile(bool forSaving, const QString &suggestedName)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString filter = QStringLiteral("Documenti PDF (*.pdf)");
    Choosers::FileRequest request;
    if (forSaving) {
        request.kind = Choosers::FileRequest::Save;
        request.caption = QStringLiteral("Salva il documento");
        request.proposed = QDir(folder).filePath(suggestedName);
        // RTF is offered only by sources that can write it.
        request.filters = m_source && m_source->canSaveAsRtf()
            ? filter + QStringLiteral(";;Documenti RTF (*.rtf)")
            : filter;
    } else {
        request.caption = QStringLiteral("Apri un documento salvato");
        request.proposed = folder;
        request.filters = filter;
    }
    return Choosers::chooseFile(this, request);
}

void ReportPreview::open()
{
    const QString path = chooseFile(false, QString());
    if (!path.isEmpty())
        openDocument(path);
}

void ReportPreview::save()
{
    if (!m_source)
        return;
    finishLayout();
    // The title is proposed as the file name with .pdf added, so "minutes" becomes "minutes.pdf";
    // a title already ending in .pdf is kept.
    QString name = m_source->title();
    if (!name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        name += QLatin1String(".pdf");
    QString path = chooseFile(true, name);
    if (path.isEmpty())
        return;
    // A name typed without a suffix is saved as PDF: "minutes" becomes "minutes.pdf".
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1String(".pdf");
    // A name ending in ".rtf" asks for the document as RTF, for a word processor; any other
    // is saved as PDF/A, for the archive.
    const bool rtf = m_source->canSaveAsRtf()
        && QFileInfo(path).suffix().compare(QLatin1String("rtf"), Qt::CaseInsensitive) == 0;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    // The error text shown on failure comes from the source's own save.
    const bool saved = rtf ? m_source->saveAsRtf(path, &error) : m_source->saveAsPdf(path, &error);
    QGuiApplication::restoreOverrideCursor();
    if (!saved) {
        MessageBox::error(this, QStringLiteral("Salva"),
                          QStringLiteral("Impossibile salvare il documento in «%1»:\n%2")
                              .arg(QDir::toNativeSeparators(path), error));
        return;
    }
    // Where it went, here and in the main window once the preview closes.
    m_savedLabel->setText(StatusMessage::savedText(QStringLiteral("Documento"), path));
    StatusMessage::showSaved(this, QStringLiteral("Documento"), path);
    // The saved PDF can now be signed; an RTF is a draft for a word processor, not signed.
    if (!rtf)
        m_savedPdf = path;
    // After an RTF the button still reflects an earlier PDF, if there is one.
    m_signButton->setEnabled(!m_savedPdf.isEmpty());
}

void ReportPreview::signSaved()
{
    if (m_savedPdf.isEmpty())
        return;
    // m_savedPdf is not changed, so signing again starts from the same PDF; on cancel or when
    // every file fails nothing here changes.
    const QStringList signedFiles = DocumentSigning::signFiles(this, {m_savedPdf});
    if (signedFiles.isEmpty())
        return;
    m_savedLabel->setText(
        StatusMessage::savedText(QStringLiteral("Documento firmato"), signedFiles.first()));
    StatusMessage::showSaved(this, QStringLiteral("Documento firmato"), signedFiles.first());
}

void ReportPreview::print()
{
    if (!m_source)
        return;
    finishLayout();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_source->title());
    // The paper and orientation of the first page are used for every page printed.
    printer.setPageLayout(m_source->pageLayout(0));
    // The pages carry their own margins.
    printer.setFullPage(true);
    // The dialog proposes the whole document, in 1-based page numbers.
    printer.setFromTo(1, m_source->pageCount());
    if (!Choosers::choosePrinter(this, printer, m_source->pageCount()))
        return;

    int from = 0;
    int to = m_source->pageCount() - 1;
    // The dialog counts pages from 1 and the source from 0: pages 2 to 5 print pages 1 to 4, with
    // the end clamped to the last page. CurrentPage prints the page at the middle of the view.
    if (printer.printRange() == QPrinter::PageRange) {
        from = qMax(0, printer.fromPage() - 1);
        to = qMin(to, printer.toPage() - 1);
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = m_view->currentPage();
    }
    ProgressScope progress(QStringLiteral("Stampa del documento in corso..."));
    QPainter painter;
    if (painter.begin(&printer)) {
        // paintPage works in points, so the painter is scaled by dots per point, 600/72 ≈ 8.33 at
        // 600 dpi; the same value tells an image source how finely to render.
        const double perPoint = printer.resolution() / 72.0;
        for (int page = from; page <= to; ++page) {
            // newPage() only between pages, since printing begins on the first page.
            if (page > from)
                printer.newPage();
            painter.save();
            painter.scale(perPoint, perPoint);
            m_source->paintPage(painter, page, perPoint);
            painter.restore();
            progress.step(page - from + 1, to - from + 1);
        }
        painter.end();
    }
}

void ReportPreview::findNext()
{
    search(1);
}

void ReportPreview::findPrevious()
{
    search(-1);
}

void ReportPreview::search(int step)
{
    const QString text = m_findEdit->text();
    // An empty field clears the marks and the label and forgets the text, so the next search
    // starts anew.
    if (text.isEmpty() || !m_source) {
        m_view->setHits({});
        m_findLabel->clear();
        m_searched.clear();
        return;
    }
    if (text != m_searched) {
        // Every page must be laid out first, or hits on later pages would be missed.
        finishLayout();
        // A new text: every occurrence is marked, and the first after the page in view is the
        // current one.
        m_searched = text;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const QList<FoundText> hits = m_source->find(text);
        QGuiApplication::restoreOverrideCursor();
        m_view->setHits(hits);
        if (hits.isEmpty()) {
            m_findLabel->setText(QStringLiteral("Testo non trovato"));
            return;
        }
        const int page = m_view->currentPage();
        // The hits are in page order, so walking finds the first on or after the page in view,
        // wrapping to the first hit when none follows. With hits on pages 1 and 4 and page 2 in
        // view, the hit on page 4 is chosen.
        int first = 0;
        while (first < hits.size() && hits.at(first).page < page)
            ++first;
        if (first == hits.size())
            first = 0;
        m_view->setCurrentHit(first);
    } else if (!m_view->hits().isEmpty()) {
        const int count = int(m_view->hits().size());
        // The same text steps through the hits, wrapping at both ends: with 5 hits, back from the
        // first gives (0 - 1 + 5) % 5 = 4, the fifth.
        m_view->setCurrentHit((m_view->currentHit() + step + count) % count);
    } else {
        // The same text with no hits leaves "Testo non trovato" in the label.
        return;
    }
    // The label counts from 1, as in "2 di 7".
    m_findLabel->setText(
        QStringLiteral("%1 di %2").arg(m_view->currentHit() + 1).arg(m_view->hits().size()));
}

void ReportPreview::updatePageLabel()
{
    if (!m_source)
        return;
    m_pageLabel->setText(QStringLiteral("Pagina %1 di %2")
                             .arg(m_view->currentPage() + 1)
                             .arg(m_source->pageCount()));
}

void ReportPreview::updateZoomBox()
{
    // The box names the mode while a mode holds, the factor otherwise.
    int index = -1;
    // A fixed zoom equal to a listed factor selects that entry; the loop starts at 2 to skip the
    // modes.
    if (m_view->zoomMode() == PageView::ZoomMode::FitWidth)
        index = 0;
    else if (m_view->zoomMode() == PageView::ZoomMode::FitPage)
        index = 1;
    else
        for (int i = 2; i < m_zoomBox->count(); ++i)
            if (qFuzzyCompare(m_zoomBox->itemData(i).toDouble(), m_view->zoom()))
                index = i;
    if (index >= 0) {
        m_zoomBox->setCurrentIndex(index);
        return;
    }
    m_zoomBox->setEditable(false);
    // Any other zoom, from fitting or from the zoom steps, shows as a rounded percentage in one
    // extra entry marked -2, added the first time and renamed after: 0.973 shows as "97%".
    const QString percent = QStringLiteral("%1%").arg(qRound(m_view->zoom() * 100));
    const int custom = m_zoomBox->findData(-2.0);
    if (custom >= 0)
        m_zoomBox->setItemText(custom, percent);
    else
        m_zoomBox->addItem(percent, -2.0);
    m_zoomBox->setCurrentIndex(m_zoomBox->findData(-2.0));
}

void ReportPreview::zoomChosen(int index)
{
    const double factor = m_zoomBox->itemData(index).toDouble();
    // The extra entry's -2 matches no branch, so choosing it leaves the zoom as it is;
    // updateZoomBox then puts the box back in line with the view.
    if (factor == 0)
        m_view->setZoomMode(PageView::ZoomMode::FitWidth);
    else if (factor == -1)
        m_view->setZoomMode(PageView::ZoomMode::FitPage);
    else if (factor > 0)
        m_view->setZoom(factor);
    updateZoomBox();
}
