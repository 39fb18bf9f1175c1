/*
 * Keeps one help window alive through a guarded static pointer, so each showHelp call reuses it,
 * moves it under the window that asked, and points its browser at a topic anchor of the HTML
 * manual. openManual loads the manual once, falls back to the contents anchor when a topic is
 * unknown, and clears the history that first load leaves behind. updateNavigation keeps the Back
 * and Forward actions in step with the browser's history. openDisclaimer hands the terms of use to
 * the desktop and tells the user in a message when the file is missing or cannot be opened.
 */
#include "maintenance/HelpViewer.h"

#include "widgets/LayoutMemory.h"
#include "widgets/MessageBox.h"
#include "widgets/UrlOpener.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QString kContentsAnchor = QStringLiteral("sommario");

QString topicAnchor(int topic)
{
    // Topic 0 or below gives the contents anchor "sommario"; topic 7 gives "topic7".
    return topic > 0 ? QStringLiteral("topic%1").arg(topic) : kContentsAnchor;
}

// True when the document has an anchor of that name; QTextBrowser would silently stay where it
// is for one it does not know.
bool hasAnchor(QTextDocument *document, const QString &name)
{
    // Anchor names are held in the character formats of text fragments, so every fragment of every
    // block is checked; the cost grows with the manual's length.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().anchorNames().contains(name))
                return true;
        }
    }
    return false;
}

QPointer<HelpViewer> &openViewer()
{
    // QPointer turns null when the window, deleted on close, is destroyed, so the next request
    // builds a fresh one.
    static QPointer<HelpViewer> viewer;
    return viewer;
}

QAction *namedAction(QToolBar *bar, const char *name, const QString &text,
                     QStyle::StandardPixmap icon)
{
    QAction *action = bar->addAction(bar->style()->standardIcon(icon), text);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}
} // namespace

HelpViewer::HelpViewer(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("Manuale d'uso - Ordavo"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // Closing therefore destroys the window and its history, and openViewer's pointer turns null.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actSommario = namedAction(bar, "actSommario", QStringLiteral("Sommario"),
                              QStyle::SP_FileDialogContentsView);
    actIndietro = namedAction(bar, "actIndietro", QStringLiteral("Indietro"), QStyle::SP_ArrowBack);
    actAvanti = namedAction(bar, "actAvanti", QStringLiteral("Avanti"), QStyle::SP_ArrowForward);
    actIndietro->setShortcut(QKeySequence::Back);
    actAvanti->setShortcut(QKeySequence::Forward);

    hvBrowser = new QTextBrowser(this);
    hvBrowser->setObjectName(QStringLiteral("hvBrowser"));
    hvBrowser->setOpenExternalLinks(true);
    hvBrowser->setOpenLinks(true);

    auto *close = new QPushButton(QStringLiteral("&Chiudi"), this);
    close->setObjectName(QStringLiteral("btnChiudi"));
    close->setAutoDefault(false);

    // Sommario goes through openManual with topic 0, so it reuses the loaded document and only
    // moves to the contents anchor.
    connect(actSommario, &QAction::triggered, this, [this] { openManual(m_manualPath, 0); });
    connect(actIndietro, &QAction::triggered, hvBrowser, &QTextBrowser::backward);
    connect(actAvanti, &QAction::triggered, hvBrowser, &QTextBrowser::forward);
    // historyChanged follows every setSource, backward, forward and clearHistory, so the arrows
    // never show a stale state.
    connect(hvBrowser, &QTextBrowser::historyChanged, this, &HelpViewer::updateNavigation);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addWidget(hvBrowser, 1);
    layout->addLayout(buttons);
    resize(780, 620);
    LayoutMemory::keepWindow(this, objectName());
    // With no history yet, both arrows start disabled.
    updateNavigation();
}

void HelpViewer::openManual(const QString &manualPath, int topic)
{
    m_manualPath = manualPath;
    QUrl url = QUrl::fromLocalFile(manualPath);
    // Compared without the fragment: with "…/manuale.hlp#topic10" shown, a request for topic 11
    // finds the same file and does not reload it.
    const bool firstLoad = hvBrowser->source().adjusted(QUrl::RemoveFragment) != url;
    // The extension says nothing to the browser: the manual is HTML.
    if (firstLoad)
        hvBrowser->setSource(url, QTextDocument::HtmlResource);
    QString anchor = topicAnchor(topic);
    // The check needs the document already loaded, which is why the first setSource above has no
    // fragment.
    if (!hasAnchor(hvBrowser->document(), anchor))
        anchor = kContentsAnchor;
    url.setFragment(anchor);
    // Loading the URL with its fragment scrolls to the anchor and, after the first load, adds a
    // history entry.
    hvBrowser->setSource(url, QTextDocument::HtmlResource);
    // The bare document loaded only to find the anchor is no page to go back to.
    if (firstLoad)
        hvBrowser->clearHistory();
    updateNavigation();
}

void HelpViewer::updateNavigation()
{
    actIndietro->setEnabled(hvBrowser->isBackwardAvailable());
    actAvanti->setEnabled(hvBrowser->isForwardAvailable());
}

HelpViewer *showHelp(QWidget *parent, const QString &appDir, int topic)
{
    // QDir::filePath joins correctly whether or not appDir ends with a separator.
    const QString path = QDir(appDir).filePath(HelpViewer::manualFileName());
    if (!QFileInfo(path).isFile()) {
        MessageBox::warning(
            parent, QStringLiteral("Manuale d'uso"),
            QStringLiteral("Impossibile aprire il manuale d'uso: il file \"manuale.hlp\" "
                           "non si trova nella cartella del programma.\n")
                + QDir::toNativeSeparators(path));
        return nullptr;
    }
    // Creates the window only when none is open; otherwise the existing one keeps its size, place
    // and history.
    if (!openViewer())
        openViewer() = new HelpViewer(parent);
    HelpViewer *help = openViewer();
    // A modal dialog blocks every window that is not its own: asked from one, the help window
    // moves under it, keeping its history.
    if (help->parentWidget() != parent)
        help->setParent(parent, help->windowFlags());
    help->openManual(path, topic);
    help->show();
    help->raise();
    help->activateWindow();
    return help;
}

bool openDisclaimer(QWidget *parent, const QString &appDir)
{
    const QString path = QDir(appDir).filePath(QStringLiteral("disclaimer.pdf"));
    const QString caption = QStringLiteral("Licenza d'uso");
    if (!QFileInfo(path).isFile()) {
        MessageBox::warning(
            parent, caption,
            QStringLiteral("Impossibile aprire la licenza d'uso: il file \"disclaimer.pdf\" "
                           "non si trova nella cartella del programma.\n")
                + QDir::toNativeSeparators(path));
        return false;
    }
    // A false result is taken to mean that the desktop has no program for PDF documents.
    if (!openExternalUrl(QUrl::fromLocalFile(path))) {
        MessageBox::warning(
            parent, caption,
            QStringLiteral("Impossibile aprire la licenza d'uso: sul computer non risulta "
                           "un programma per la lettura dei documenti PDF.\n"
                           "Il documento si trova in ")
                + QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}
