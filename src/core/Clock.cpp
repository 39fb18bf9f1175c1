/*
 * One process-wide clock lives in a function-local static and is the system clock until
 * setInstance replaces it.
 */
#include "core/Clock.h"

namespace {
std::unique_ptr<Clock> &current()
{
    static std::unique_ptr<Clock> clock = std::make_unique<Clock>();
    return clock;
}
} // namespace

QDate Clock::today() const
{
    return QDate::currentDate();
}

QDateTime Clock::now() const
{
    return QDateTime::currentDateTime();
}

const Clock &Clock::instance()
{
    return *current();
}

void Clock::setInstance(std::unique_ptr<Clock> clock)
{
    // The old clock is destroyed here, so references from instance() must not outlive this call.
    current() = clock ? std::move(clock) : std::make_unique<Clock>();
}
