/*
 * Writes short messages into the status bar of the main window that holds a given widget, found by
 * walking up its parents. showSaved also shows a permanent link label that opens the saved file's
 * folder. The label is created once per status bar and found again by object name. It hides itself
 * when the bar's message clears, and show() hides it, so a plain message never carries a stale
 * link. savedText builds the same message as rich text.
 */
#include "widgets/StatusMessage.h"

#include "widgets/UrlOpener.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QUrl>

namespace {

// After 20 seconds the message clears, and the empty messageChanged also hides the folder link.
constexpr int kShownMs = 20000;

QMainWindow *mainWindowOf(QWidget *from)
{
    for (QWidget *w = from; w; w = w->parentWidget())
        if (auto *main = qobject_cast<QMainWindow *>(w))
            return main;
    return nullptr;
}

// The link to the folder, kept at the right of the status bar while the message shows.
QLabel *folderLink(QStatusBar *bar)
{
    auto *link = bar->findChild<QLabel *>(QStringLiteral("lblApriCartella"));
    if (link)
        return link;
    link = new QLabel(bar);
    link->setObjectName(QStringLiteral("lblApriCartella"));
    StatusMessage::openLinksOnTheDesktop(link);
    bar->addPermanentWidget(link);
    // Only an empty message hides the link; a new message with text hides it through show()
    // instead.
    QObject::connect(bar, &QStatusBar::messageChanged, link, [link](const QString &message) {
        if (message.isEmpty())
            link->hide();
    });
    return link;
}

QString folderUrl(const QString &path)
{
    // The link opens the file's parent folder; full encoding keeps characters such as spaces
    // percent-encoded inside the href.
    return QUrl::fromLocalFile(QFileInfo(path).absolutePath()).toString(QUrl::FullyEncoded);
}

} // namespace

namespace StatusMessage {

void openLinksOnTheDesktop(QLabel *label)
{
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    QObject::connect(label, &QLabel::linkActivated, label,
                     [](const QString &link) { openExternalUrl(QUrl(link)); });
}

void show(QWidget *from, const QString &text)
{
    if (QMainWindow *main = mainWindowOf(from)) {
        main->statusBar()->showMessage(text, kShownMs);
        if (auto *link = main->statusBar()->findChild<QLabel *>(QStringLiteral("lblApriCartella")))
            link->hide();
    }
}

void showSaved(QWidget *from, const QString &what, const QString &path)
{
    QMainWindow *main = mainWindowOf(from);
    if (!main)
        return;
    QStatusBar *bar = main->statusBar();
    bar->showMessage(QStringLiteral("%1 salvato in «%2»").arg(what, QDir::toNativeSeparators(path)),
                     kShownMs);
    QLabel *link = folderLink(bar);
    link->setText(QStringLiteral("<a href=\"%1\">Apri la cartella</a>").arg(folderUrl(path)));
    link->show();
}

QString savedText(const QString &what, const QString &path)
{
    // The pieces are HTML-escaped because this result is rich text; the status bar message in
    // showSaved is plain text and is not escaped.
    return QStringLiteral("%1 salvato in «%2» - <a href=\"%3\">Apri la cartella</a>")
        .arg(what.toHtmlEscaped(), QDir::toNativeSeparators(path).toHtmlEscaped(), folderUrl(path));
}

} // namespace StatusMessage
