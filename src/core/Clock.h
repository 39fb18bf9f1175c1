#pragma once

#include <QDate>
#include <QDateTime>
#include <memory>

// Every "today" and "now" of the program comes from here, so that tests can fix the date the
// program believes it is (password expiry, update reminder, default dates of new records, the
// day in the names of backups and of the files a repair or a restore keeps aside). Only the
// comparisons with the file system's own times read the system clock directly.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDate today() const;
    virtual QDateTime now() const;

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
    QDateTime now() const override { return QDateTime(m_day, QTime(12, 0)); }

private:
    QDate m_day;
};
