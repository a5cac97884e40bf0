#pragma once
// Runs the registered benchmarks and prints ours/anchor ratios by real and by CPU time.
// On a busy machine the wall-clock times mostly measure the other processes, so the CPU
// ratio is the one to read. With --benchmark_repetitions the medians are used.

#include "uHeap.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class TRatioReporter : public benchmark::ConsoleReporter
{
public:
    struct TTimes
    {
        double Real = 0;
        double CPU = 0;
    };

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const std::string name = run.run_name.str();
            const TTimes times{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                Medians[name] = times;
            else if (run.run_type == Run::RT_Iteration)
                Times[name] = times;
        }
        for (const auto &[name, times] : Medians)
            Times[name] = times;
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints "ours / anchor = real cpu" for each pair that ran.
    void PrintRatios(const std::vector<std::pair<std::string, std::string>> &APairs,
                     const char *AHeading = "Ratios (ours / RapidJSON alone), by real and by CPU time:") const
    {
        std::printf("\n%s\n", AHeading);
        for (const auto &[ours, theirs] : APairs) {
            const auto a = Times.find(ours), b = Times.find(theirs);
            if (a != Times.end() && b != Times.end() && b->second.Real > 0 && b->second.CPU > 0)
                std::printf("%-24s / %-28s = %5.2f  %5.2f\n", ours.c_str(), theirs.c_str(),
                            a->second.Real / b->second.Real, a->second.CPU / b->second.CPU);
        }
    }

    std::map<std::string, TTimes> Times;
    std::map<std::string, TTimes> Medians;
};

// Initialises Google Benchmark, runs what is registered and prints the ratios.
inline int RunBenchmarksWithRatios(int &argc, char **argv,
                                   const std::vector<std::pair<std::string, std::string>> &APairs)
{
    KeepFreedHeapForReuse();   // as the program does at its start
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.PrintRatios(APairs);
    return 0;
}
