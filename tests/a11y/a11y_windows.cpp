// The windows the accessibility test looks at, opened one after the other on a small ledger:
// the main window with the statement window in its work area, the voucher editor, the payment
// window and the preview of the voucher's document. For each it prints "FINESTRA <name>" on its
// standard output and waits for a line on its standard input before going on, so that the
// checker (accessibility.py) walks each window as the desktop's accessibility bus shows it.
// The modal windows are left open while they are walked, as a user meets them.

#include "cash/TfrmRendiconto.h"
#include "data/TDm.h"
#include "shell/IndexTree.h"
#include "shell/ProgramFixture.h"
#include "support/LedgerBuilder.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "widgets/AccessibleNames.h"
#include "widgets/MessageBox.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <unistd.h>

namespace {

// A dark desktop's palette, as Fusion's dark themes give it.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x2b, 0x2b, 0x2b), base(0x1e, 0x1e, 0x1e), text(0xe8, 0xe8, 0xe8);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, QColor(0x6c, 0xb4, 0xff));
    p.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xc0));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4a));
    p.setColor(QPalette::Midlight, QColor(0x3c, 0x3c, 0x3c));
    p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x30));
    p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return p;
}

// The captions of the windows on screen that their place cuts short: a label or a button whose
// text needs more room than it has (a word-wrapped label wraps instead, and is never cut).
// Printed as "TAGLIATO <window> <object> <text>" for the checker.
void reportCutCaptions(const char *name)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (!w->isVisible() || w->width() <= 0)
                continue;
            QString text;
            int room = 0, needed = 0;
            if (auto *label = qobject_cast<QLabel *>(w)) {
                if (label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull()
                    || Qt::mightBeRichText(label->text()))
                    continue;
                text = label->text();
                room = label->contentsRect().width() - 2 * label->margin();
                needed = 0;
                for (const QString &line : text.split(QLatin1Char('\n')))
                    needed = qMax(needed,
                                  label->fontMetrics().horizontalAdvance(
                                      QString(line).remove(QLatin1Char('&'))));
            } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
                if (button->text().isEmpty() || qobject_cast<QToolButton *>(button))
                    continue;
                text = button->text();
                room = button->width();
                needed = button->minimumSizeHint().width();
            } else {
                continue;
            }
            // A label wider than its window is the window's, which a grid's column does not
            // cut; a pixel of rounding is no cut.
            if (needed > room + 1)
                std::printf("TAGLIATO %s %s %s\n", name, qPrintable(w->objectName()),
                            qPrintable(text.simplified()));
        }
    }
}

// Says which window is on screen and waits until the checker has walked it (a line on the
// standard input, or its end).
void announceAndWait(const char *name)
{
    QCoreApplication::processEvents();
    reportCutCaptions(name);
    std::printf("FINESTRA %s\n", name);
    std::fflush(stdout);
    QEventLoop loop;
    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) >= 0)
            loop.quit();
    });
    // A checker that died leaves no one to answer.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
}

// Opens the modal window `trigger` brings up, announces it, and closes it once walked.
bool walkModal(const char *name, const std::function<void()> &trigger)
{
    auto shown = ModalDriver::onNextModal(
        [name](QWidget *window) {
            announceAndWait(name);
            if (auto *dialog = qobject_cast<QDialog *>(window))
                dialog->reject();
        },
        15000);
    trigger();
    return *shown;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("ordavo-accessibilita"));
    // A user's desktop: large fonts (ORDAVO_FONT_POINTS) and a dark palette (ORDAVO_DARK=1).
    // The scale comes from QT_SCALE_FACTOR, as the desktop sets it.
    if (const int points = qEnvironmentVariableIntValue("ORDAVO_FONT_POINTS"); points > 0) {
        QFont font = QApplication::font();
        font.setPointSize(points);
        QApplication::setFont(font);
    }
    if (qEnvironmentVariableIntValue("ORDAVO_DARK") == 1)
        QApplication::setPalette(darkPalette());
    AccessibleNames::install(app);
    // The ledger's day, so that the kept password has not expired.
    pinTestEnvironment();
    TempAppDir dir;
    RecordingHost host;
    AppState state;
    std::unique_ptr<ProgramFixture> program;
    // The templates of the staged application folder, beside the data as in an office's folder,
    // for the preview.
    for (const QFileInfo &file :
         QDir(QStringLiteral(ORDAVO_APP_DIR)).entryInfoList({QStringLiteral("*.frf")}))
        QFile::copy(file.filePath(), dir.filePath(file.fileName()));
    const auto ledger = [](TDm &dm) {
        LedgerBuilder::addYear(dm, 2017);
        LedgerBuilder::addStatement(dm);
        const qint64 supplier
            = LedgerBuilder::addSupplier(dm, QStringLiteral("CARTOLERIA ROSSI SRL"));
        LedgerBuilder::addVoucher(dm, 120.0, supplier);
    };
    // The work area first shows the open year at a glance; the statement is opened from the
    // index afterwards, as a user does.
    if (!startLoggedIn(program, state, dir.path(), host, ledger, {},
                       [&state](ProgramFixture &) { state.openLastStatement = false; })) {
        std::fputs("a11y_windows: il programma non si è avviato\n", stderr);
        return 1;
    }
    TfrmMain &main = *program->main;
    main.resize(1280, 900);
    QCoreApplication::processEvents();
    announceAndWait("area di lavoro");
    auto *index = main.findChild<IndexTree *>();
    if (QTreeWidgetItem *node = index ? index->FindRend(1) : nullptr)
        main.OpenNode(node);
    auto *statement = qobject_cast<TfrmRendiconto *>(main.embeddedWindow());
    if (!statement) {
        std::fputs("a11y_windows: nessun rendiconto aperto\n", stderr);
        return 1;
    }
    QCoreApplication::processEvents();
    announceAndWait("principale");
    // The statement's other pages: the cash situation, the totals, the reimbursements.
    if (auto *pages = statement->findChild<QTabWidget *>(QStringLiteral("PageControl1"))) {
        for (int i = 1; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            QCoreApplication::processEvents();
            const QByteArray name = "rendiconto-" + QByteArray::number(i);
            announceAndWait(name.constData());
        }
        pages->setCurrentIndex(0);
    }

    const auto click = [statement](const char *button) {
        return [statement, button] {
            statement->findChild<QToolButton *>(QString::fromLatin1(button))->click();
        };
    };
    bool ok = walkModal("buono", click("apri_buono"));
    ok = walkModal("pagamento", click("pagamento")) && ok;
    ok = walkModal("anteprima",
                   [statement] {
                       statement->findChild<QAction *>(QStringLiteral("mnuStampaBuono"))->trigger();
                   })
        && ok;
    std::printf("FINE\n");
    std::fflush(stdout);
    // The program asks before it ends; the checker has nothing more to see.
    MessageBox::startScripting();
    program.reset();
    return ok ? 0 : 1;
}
