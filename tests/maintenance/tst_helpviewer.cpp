/*
 * Tests the help window and the license opener against the application folder that the build
 * stages. Each test opens the viewer through open(), which waits for the window to be exposed and
 * stores it in m_viewer. cleanup() then deletes that window, clears the scripted URL opener and
 * stops message scripting. The tests check the anchor the browser lands on, the heading at the top
 * of the view, the Back and Forward history, reparenting under a modal dialog, and the warnings
 * given when the manual or the disclaimer is missing. Message scripting, started in init(), lets
 * each test read the messages shown without blocking on them.
 */
#include "PdfText.h"
#include "maintenance/HelpViewer.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "widgets/MessageBox.h"
#include "widgets/UrlOpener.h"

#include <QAction>
#include <QFile>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

// The application folder the build stages, with its trailing separator.
static const QString kAppDir = QStringLiteral(ORDAVO_APP_DIR "/");

namespace {
// The text of the block the reader sees at the top of the window.
QString topBlock(QTextBrowser *browser)
{
    // The point (4,4) sits just inside the viewport's top-left corner, so the cursor falls in the
    // first visible block; when a heading has been scrolled to the top, its text is returned.
    return browser->cursorForPosition(QPoint(4, 4)).block().text();
}

// Collects every anchor name in the document and every internal link target, with its '#' removed,
// so a test can check that each link has a destination; for example, href "#topic10" adds
// "topic10" to links. Links not starting with '#' are ignored.
void scanDocument(QTextDocument *doc, QSet<QString> *anchors, QSet<QString> *links)
{
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        // Anchors live in the char formats of fragments, so every fragment of every block is
        // visited, and a fragment carrying several anchor names contributes all of them.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            for (const QString &name : format.anchorNames())
                anchors->insert(name);
            if (format.anchorHref().startsWith(QLatin1Char('#')))
                links->insert(format.anchorHref().mid(1));
        }
    }
}
} // namespace

class TestHelpViewer : public QObject
{
    Q_OBJECT
private:
    // QPointer clears itself if the window is destroyed elsewhere, so the delete in cleanup() then
    // does nothing rather than deleting twice.
    QPointer<HelpViewer> m_viewer;

    HelpViewer *open(int topic, QWidget *parent = nullptr)
    {
        // showHelp returns null when the manual cannot be opened (see missingManual); repeated
        // requests are expected to return the same window.
        HelpViewer *viewer = showHelp(parent, kAppDir, topic);
        // Processing events after exposure lets pending layout and scrolling settle before
        // topBlock() reads the view.
        if (viewer && QTest::qWaitForWindowExposed(viewer))
            QCoreApplication::processEvents();
        m_viewer = viewer;
        return viewer;
    }

private slots:
    void initTestCase() { pinTestEnvironment(); }
    void init() { MessageBox::startScripting(); }
    void cleanup()
    {
        // Deleting here keeps a window from one test from being reused by the next test's first
        // open().
        delete m_viewer;
        // Clears the recording opener that disclaimer() installs.
        setUrlOpener({});
        MessageBox::stopScripting();
    }

    void documentsAreStaged()
    {
        QVERIFY(QFile::exists(kAppDir + "manuale.hlp"));
        // simplified() collapses the layout's line breaks and runs of spaces, so the phrases match
        // however the page lays them out.
        const QString terms = PdfText::layoutText(kAppDir + "disclaimer.pdf").simplified();
        QVERIFY2(terms.contains("LICENZA D'USO"), "disclaimer.pdf unreadable or without its title");
        QVERIFY(terms.contains("Gestione Servizio Economato"));
    }

    void opensAt_data()
    {
        QTest::addColumn<int>("topic");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("heading");
        QTest::newRow("contents") << 0 << "sommario"
                                  << "ORDAVO – Gestione Servizio Economato";
        QTest::newRow("register") << 10 << "topic10"
                                  << "10. Il Registro dei rendiconti";
        QTest::newRow("statement") << 11 << "topic11"
                                   << "11. Il Rendiconto";
        // A topic with no anchor is expected to fall back to the contents page, without raising a
        // message.
        QTest::newRow("unknown topic") << 99 << "sommario"
                                       << "ORDAVO – Gestione Servizio Economato";
    }

    void opensAt()
    {
        QFETCH(int, topic);
        QFETCH(QString, anchor);
        QFETCH(QString, heading);
        HelpViewer *viewer = open(topic);
        QVERIFY(viewer);
        QVERIFY(viewer->isVisible());
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Manuale d'uso - Ordavo"));
        // The fragment of the browser's source is the anchor the viewer moved to; topic 10 gives
        // "topic10".
        QCOMPARE(viewer->browser()->source().fragment(), anchor);
        QCOMPARE(topBlock(viewer->browser()), heading);
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // Every topic of the contents page exists, numbered from 1 without gaps, and every link
    // inside the manual lands somewhere.
    void contentsAndLinks()
    {
        HelpViewer *viewer = open(0);
        QVERIFY(viewer);
        QSet<QString> anchors;
        QSet<QString> links;
        scanDocument(viewer->browser()->document(), &anchors, &links);
        for (const QString &link : links)
            QVERIFY2(anchors.contains(link), qPrintable(link));
        // Counts consecutive topicN anchors from topic1 and stops at the first gap; with
        // topic1..topic11 present and topic12 absent, topics is 11.
        int topics = 0;
        while (anchors.contains(QStringLiteral("topic%1").arg(topics + 1)))
            ++topics;
        QVERIFY(topics >= 11);
        // Links are gathered from the whole document, so a topic passes if any internal link
        // anywhere points to it.
        for (int i = 1; i <= topics; ++i)
            QVERIFY2(links.contains(QStringLiteral("topic%1").arg(i)),
                     "topic missing from the contents");
        // topics + 1 is already known to be absent; also requiring topics + 2 to be absent catches
        // a gap of one, such as topic1..topic11 followed by topic13.
        QVERIFY(!anchors.contains(QStringLiteral("topic%1").arg(topics + 2)));
        const QString text = viewer->browser()->toPlainText();
        QVERIFY(text.contains("quadernoblue"));
        QVERIFY(text.contains("Riparazione Archivi"));
    }

    // One help window: a second request brings it to the new topic, and its history goes back.
    void backAndForward()
    {
        HelpViewer *viewer = open(0);
        QVERIFY(viewer);
        auto *back = viewer->findChild<QAction *>("actIndietro");
        auto *forward = viewer->findChild<QAction *>("actAvanti");
        // A fresh window has nothing before its first page, so Back starts disabled.
        QVERIFY(!back->isEnabled());
        // The second request reuses the window and adds topic 10 to its history, which enables
        // Back; Forward stays disabled because nothing has been undone yet.
        QCOMPARE(open(10), viewer);
        QVERIFY(back->isEnabled());
        QVERIFY(!forward->isEnabled());
        back->trigger();
        QCOMPARE(viewer->browser()->source().fragment(), QStringLiteral("sommario"));
        QVERIFY(forward->isEnabled());
        forward->trigger();
        QCOMPARE(topBlock(viewer->browser()), QStringLiteral("10. Il Registro dei rendiconti"));
        viewer->findChild<QAction *>("actSommario")->trigger();
        QCOMPARE(viewer->browser()->source().fragment(), QStringLiteral("sommario"));
        QCOMPARE(topBlock(viewer->browser()),
                 QStringLiteral("ORDAVO – Gestione Servizio Economato"));
        // The same topic asked again after the reader scrolled away.
        QCOMPARE(open(11), viewer);
        // Scrolling to the top moves heading 11 out of view while the source stays the same, so
        // the next request must scroll back even though its URL does not change.
        viewer->browser()->verticalScrollBar()->setValue(0);
        QCOMPARE(open(11), viewer);
        QCOMPARE(topBlock(viewer->browser()), QStringLiteral("11. Il Rendiconto"));
    }

    // Asked from a modal dialog, the same window moves under it, or the dialog would block it.
    void helpFromAModalDialog()
    {
        HelpViewer *viewer = open(0);
        QVERIFY(viewer);
        QDialog dialog;
        HelpViewer *fromDialog = nullptr;
        QWidget *parent = nullptr;
        bool usable = false;
        // The callback runs once the next modal dialog is showing, inside its event loop; *done is
        // checked after exec() returns to prove that it ran.
        auto done = ModalDriver::onNextModal([&](QWidget *dlg) {
            fromDialog = open(11, dlg);
            if (fromDialog) {
                parent = fromDialog->parentWidget();
                // Read before dlg->close(), while the dialog is still the parent; Back is enabled
                // only if the history from topic 0 survived the move.
                usable = fromDialog->isVisible() && fromDialog->isWindow()
                    && fromDialog->findChild<QAction *>("actIndietro")->isEnabled();
            }
            dlg->close();
        });
        dialog.exec();
        QVERIFY(*done);
        QCOMPARE(fromDialog, viewer);
        // The existing viewer is expected to be reparented to the dialog while staying a separate
        // top-level window.
        QCOMPARE(parent, &dialog);
        QVERIFY(usable);
    }

    void missingManual()
    {
        TempAppDir empty;
        // With no manual in the folder, showHelp returns null and shows exactly one warning that
        // names the file in quotes.
        QVERIFY(!showHelp(nullptr, empty.path(), 10));
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().at(0).caption, QStringLiteral("Manuale d'uso"));
        QCOMPARE(MessageBox::shown().at(0).icon, QMessageBox::Warning);
        QVERIFY(MessageBox::shown().at(0).text.contains("\"manuale.hlp\""));
    }

    void disclaimer_data()
    {
        QTest::addColumn<bool>("staged");
        QTest::addColumn<bool>("viewerAnswers");
        QTest::addColumn<int>("opened");
        QTest::addColumn<QString>("message");
        // staged picks the real application folder or an empty one, viewerAnswers is what the
        // scripted opener reports, opened counts the URLs handed over, and an empty message means
        // success with no warning.
        QTest::newRow("opened") << true << true << 1 << QString();
        QTest::newRow("no viewer")
            << true << false << 1 << "un programma per la lettura dei documenti PDF";
        QTest::newRow("missing file")
            << false << true << 0 << "non si trova nella cartella del programma";
    }

    void disclaimer()
    {
        QFETCH(bool, staged);
        QFETCH(bool, viewerAnswers);
        QFETCH(int, opened);
        QFETCH(QString, message);
        TempAppDir empty;
        const QString dir = staged ? kAppDir : empty.path();
        QList<QUrl> urls;
        // The recording opener returns viewerAnswers, so the "no viewer" row makes the system open
        // fail after the URL was handed over.
        setUrlOpener([&](const QUrl &url) {
            urls << url;
            return viewerAnswers;
        });
        // openDisclaimer must succeed exactly when no message is expected.
        QCOMPARE(openDisclaimer(nullptr, dir), message.isEmpty());
        QCOMPARE(urls.size(), opened);
        if (opened)
            QCOMPARE(urls.at(0), QUrl::fromLocalFile(dir + "disclaimer.pdf"));
        QCOMPARE(MessageBox::shown().size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(MessageBox::shown().at(0).caption, QStringLiteral("Licenza d'uso"));
            QVERIFY(MessageBox::shown().at(0).text.contains(message));
        }
    }
};

QTEST_MAIN(TestHelpViewer)
#include "tst_helpviewer.moc"
