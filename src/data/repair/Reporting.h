#pragma once

#include <QDir>
#include <QString>
#include <algorithm>
#include <functional>

// What a repair tells the one who asked for it while it runs and when it fails: the percentage
// done, only ever growing, and the paths in its messages written the way the user's system
// writes them. Every stage of the repair reports through these, so they live apart from all.

namespace Repair {

inline QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

class Progress
{
public:
    explicit Progress(const std::function<void(int)> &callback) : m_callback(callback) { }

    void report(int percent)
    {
        percent = std::clamp(percent, 0, 100);
        if (percent <= m_last)
            return;
        m_last = percent;
        if (m_callback)
            m_callback(percent);
    }
    // A share of the work between two percentages.
    void report(int from, int to, double done)
    {
        report(from + int((to - from) * std::clamp(done, 0.0, 1.0)));
    }

private:
    const std::function<void(int)> &m_callback;
    int m_last = -1;
};

} // namespace Repair
