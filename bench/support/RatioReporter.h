#pragma once

#include "data/DataModuleHost.h"

#include <QStringList>
#include <benchmark/benchmark.h>
#include <map>
#include <string>

// The console output as usual, and the time per iteration of every benchmark kept by name: the
// median of the repetitions when there are several, the best single run otherwise. Each program
// then prints its targets as ratios of two of those times, measured in the same run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Cpu for work that is all this thread's; Wall where the user's wait is what counts.
    enum class Clock { Cpu, Wall };

    explicit RatioReporter(Clock clock = Clock::Cpu);

    void ReportRuns(const std::vector<Run> &runs) override;

    // Prints "ratio <what> = <value> (target <= <limit>) ok|OVER TARGET [...]"; nothing when one
    // side did not run.
    void printRatio(const char *what, const std::string &numerator, const std::string &denominator,
                    double limit) const;

private:
    double time(const std::string &name) const;

    Clock m_clock;
    std::map<std::string, double> m_median;
    std::map<std::string, double> m_single;
};

// A data module host for benchmarks: a message or a repair means the data directory is not
// what the benchmark expects, so each is kept and the program stops on it.
class BenchHost : public DataModuleHost
{
public:
    void showEngineError(const QString &message) override { errors << message; }
    void showMessage(const QString &text) override { errors << text; }
    void beginRepair(const QString &tableFile) override
    {
        errors << QStringLiteral("repaired ") + tableFile;
    }
    QStringList errors;
};
