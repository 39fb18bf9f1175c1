/*
 * Keeps a time per iteration for every benchmark as runs are reported and then prints ratios of
 * two of them. ReportRuns records, by function name, the median aggregate and the fastest single
 * run, then hands the runs on to the normal console output. printRatio is meant to be called once
 * the runs are done; it looks both names up through time(), which prefers the median.
 */
#include "support/RatioReporter.h"

#include <cstdio>
#include <unistd.h>

// Coloured tables only when stdout is a terminal, so output redirected to a file carries no escape
// codes.
RatioReporter::RatioReporter(Clock clock)
    : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular), m_clock(clock)
{
}

void RatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        // Failed runs and runs with no iterations are left out, which also keeps the division
        // below away from zero.
        if (run.error_occurred || run.iterations == 0)
            continue;
        const double total
            = m_clock == Clock::Cpu ? run.cpu_accumulated_time : run.real_accumulated_time;
        // For example, 0.5 s accumulated over 1000 iterations gives 0.0005 s, that is 0.5 ms per
        // iteration.
        const double seconds = total / double(run.iterations);
        const std::string &name = run.run_name.function_name;
        // Of the aggregates only the median is kept; mean and deviation rows are dropped. Plain
        // runs keep the lowest time across repetitions.
        if (run.run_type == Run::RT_Aggregate) {
            if (run.aggregate_name == "median")
                m_median[name] = seconds;
        } else if (!m_single.count(name) || seconds < m_single[name]) {
            m_single[name] = seconds;
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::printRatio(const char *what, const std::string &numerator,
                               const std::string &denominator, double limit) const
{
    const double top = time(numerator);
    const double bottom = time(denominator);
    if (top <= 0 || bottom <= 0)
        return;
    const double ratio = top / bottom;
    // Milliseconds read better for whole documents, microseconds for single queries.
    const bool ms = bottom >= 1e-2;
    // 10 ms in the denominator is the threshold. Both sides are printed in the denominator's unit,
    // so 12 ms over 4 ms prints 3.00, with 12.0 and 4.0 ms.
    const double scale = ms ? 1e3 : 1e6;
    std::printf("ratio %s = %.2f (target <= %g) %s   [%s %.1f %s, %s %.1f %s, %s time]\n", what,
                ratio, limit, ratio <= limit ? "ok" : "OVER TARGET", numerator.c_str(), top * scale,
                ms ? "ms" : "us", denominator.c_str(), bottom * scale, ms ? "ms" : "us",
                m_clock == Clock::Cpu ? "CPU" : "wall");
}

double RatioReporter::time(const std::string &name) const
{
    if (auto it = m_median.find(name); it != m_median.end())
        return it->second;
    if (auto it = m_single.find(name); it != m_single.end())
        return it->second;
    // Zero stands for "did not run", which printRatio reads as nothing to print.
    return 0;
}
