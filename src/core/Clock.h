#pragma once

#include <QDate>
#include <memory>

// Every "today" of the program comes from here, so that tests can fix the date the program
// believes it is (password expiry, update reminder, default dates of new records).
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDate today() const;

    static const Clock &instance();
    // Replaces the clock for the rest of the run; pass nullptr to go back to the system clock.
    static void setInstance(std::unique_ptr<Clock> clock);
};

// A clock stopped on one day, for tests.
class FixedClock : public Clock
{
public:
    explicit FixedClock(QDate day) : m_day(day) { }
    QDate today() const override { return m_day; }

private:
    QDate m_day;
};
