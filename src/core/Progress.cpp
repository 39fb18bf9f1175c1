/*
 * All scopes share one listener and one nesting depth; only the scope that finds the depth at zero
 * sends begin and end.
 */
#include "core/Progress.h"

namespace {
ProgressListener *g_listener = nullptr;
int g_depth = 0;
constexpr qint64 kStepIntervalMs = 40;
} // namespace

void ProgressScope::setListener(ProgressListener *listener)
{
    g_listener = listener;
}

ProgressScope::ProgressScope(const QString &what)
{
    m_outermost = g_depth++ == 0;
    if (m_outermost && g_listener)
        g_listener->begin(what);
    m_sinceStep.start();
}

ProgressScope::~ProgressScope()
{
    --g_depth;
    if (m_outermost && g_listener)
        g_listener->end();
}

void ProgressScope::holdOn()
{
    if (g_listener)
        g_listener->holdOn();
}

void ProgressScope::step(qint64 done, qint64 total)
{
    if (!g_listener || m_sinceStep.elapsed() < kStepIntervalMs)
        return;
    // The timer restarts only when a step is passed on, so dropped steps never postpone the next
    // one.
    m_sinceStep.restart();
    g_listener->step(done, total);
}
