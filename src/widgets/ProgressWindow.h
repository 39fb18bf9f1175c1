#pragma once

#include "core/Progress.h"

#include <QElapsedTimer>
#include <QPointer>

class QProgressDialog;

// How the program shows long work: the hourglass at once, and, once the work has lasted long
// enough to be noticed, a small window with what is being done and a bar (moving back and forth
// while the amount left is unknown). The window has no cancel button: what the work changes is
// all or nothing, and it leaves the user's input waiting, so nothing changes under it.
class ProgressWindow : public ProgressListener
{
public:
    ProgressWindow() = default;
    ~ProgressWindow() override;

    void begin(const QString &what) override;
    void step(qint64 done, qint64 total) override;
    void holdOn() override;
    void end() override;

    // The caption of the window shown last, for tests.
    static QString lastShownCaption();

private:
    void showWindow();

    QString m_what;
    QElapsedTimer m_clock;
    QPointer<QProgressDialog> m_dialog;
    bool m_cursor = false;
};
