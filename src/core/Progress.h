#pragma once

#include <QElapsedTimer>
#include <QString>

// Work that can take long says what it is doing and how far it has got, so the user can tell it
// from a hang. The work itself knows nothing of windows: it reports to whoever listens (the
// program shows a progress window; tests and tools listen to nothing and pay almost nothing).
class ProgressListener
{
public:
    virtual ~ProgressListener() = default;
    virtual void begin(const QString &what) = 0;
    // `total` 0: how much is left is not known.
    virtual void step(qint64 done, qint64 total) = 0;
    // A stretch follows that cannot report its steps: what is shown must show now.
    virtual void holdOn() = 0;
    virtual void end() = 0;
};

// One piece of long work, from its construction to its destruction. Scopes nest: only the
// outermost one is shown, and inner ones report their steps under its caption.
class ProgressScope
{
public:
    explicit ProgressScope(const QString &what);
    ~ProgressScope();
    ProgressScope(const ProgressScope &) = delete;
    ProgressScope &operator=(const ProgressScope &) = delete;

    // Cheap enough to call for every row: the listener hears at most every few milliseconds.
    void step(qint64 done, qint64 total = 0);
    // Before a long stretch that reports nothing (a layout done in one call), so the window
    // that says what is going on is already there.
    void holdOn();

    static void setListener(ProgressListener *listener);

private:
    QElapsedTimer m_sinceStep;
    bool m_outermost = false;
};
