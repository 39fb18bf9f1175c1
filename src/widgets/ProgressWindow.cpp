/*
 * Shows long work first as a wait cursor from begin(). A modal progress dialog follows once step()
 * finds kShowAfterMs elapsed, or at once when holdOn() is called. The dialog is built lazily in
 * showWindow() and held by a guarded pointer. end(), which the destructor also runs, clears the
 * caption, deletes the dialog and restores the cursor only when begin() set it, so the cursor
 * override is undone once.
 */
#include "widgets/ProgressWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProgressDialog>

namespace {
// Work shorter than this shows only the hourglass: a window that flashes reads as a fault.
constexpr qint64 kShowAfterMs = 400;
// The bar's range when the total is known: done 3 of total 8 gives 3 * 1000 / 8 = 375.
constexpr int kScale = 1000;
QString g_lastShown;
} // namespace

ProgressWindow::~ProgressWindow()
{
    end();
}

QString ProgressWindow::lastShownCaption()
{
    return g_lastShown;
}

void ProgressWindow::begin(const QString &what)
{
    m_what = what;
    m_clock.start();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_cursor = true;
}

void ProgressWindow::showWindow()
{
    m_dialog = new QProgressDialog(m_what, QString(), 0, 0, QApplication::activeWindow());
    m_dialog->setObjectName(QStringLiteral("ProgressWindow"));
    m_dialog->setWindowTitle(QStringLiteral("Ordavo"));
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setMinimumDuration(0);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumWidth(360);
    m_dialog->show();
    g_lastShown = m_what;
}

void ProgressWindow::holdOn()
{
    // After end(), or before any begin(), the caption is empty and nothing is shown.
    if (m_what.isEmpty())
        return;
    if (!m_dialog)
        showWindow();
    // Painted now: nothing will paint it until the stretch is over.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ProgressWindow::step(qint64 done, qint64 total)
{
    if (!m_dialog) {
        if (m_clock.elapsed() < kShowAfterMs)
            return;
        showWindow();
    }
    if (total > 0) {
        m_dialog->setMaximum(kScale);
        m_dialog->setValue(int(qBound(qint64(0), done * kScale / total, qint64(kScale))));
    } else {
        m_dialog->setMaximum(0); // a busy bar
        m_dialog->setValue(0);
    }
    // User input is excluded, so the bar repaints while clicks and keys wait.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ProgressWindow::end()
{
    m_what.clear();
    delete m_dialog;
    if (m_cursor) {
        QGuiApplication::restoreOverrideCursor();
        m_cursor = false;
    }
}
