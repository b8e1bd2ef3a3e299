// LeastTimeReporter: the console table of Google Benchmark, and for every
// measurement the least processor time per iteration over its repetitions,
// so that a benchmark program can print each measurement over its floor
// at the end of the run.
//
// Processor time, and the least of it: the machine is shared, and waiting
// for a core or for memory that others use is not the work being measured.
// A program derives from it, looks its measurements up with Least and
// prints its ratios in PrintRatios, after the table, in the one form of
// FloorRatio.h. A ratio timed side by side within each iteration is a
// counter ("ratio"); LeastCounter gives the least over the repetitions.
#pragma once

#include "FloorRatio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

class LeastTimeReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so that a program's output read from a
    // file (as scripts/bench does) is plain text.
    LeastTimeReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            OnRun(run);
            const std::string name = run.run_name.function_name +
                                     (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            for (const auto& [counter, value] : run.counters) {
                const auto at = fCounters.find({name, counter});
                if (at == fCounters.end() || value.value < at->second)
                    fCounters[{name, counter}] = value.value;
            }
            const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            const auto it = fSeconds.find(name);
            if (it == fSeconds.end() || seconds < it->second)
                fSeconds[name] = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        PrintRatios();
    }

protected:
    // Each measured repetition, before its time is taken (for counters).
    virtual void OnRun(const Run&) {}
    virtual void PrintRatios() = 0;

    // The least seconds per iteration of a measurement ("BM_Name/arg"), or
    // 0 when it did not run.
    double Least(const std::string& name) const {
        const auto it = fSeconds.find(name);
        return it == fSeconds.end() ? 0. : it->second;
    }

    // The least value of a counter of a measurement over its repetitions, or
    // 0 when it did not run.
    double LeastCounter(const std::string& name, const std::string& counter) const {
        const auto it = fCounters.find({name, counter});
        return it == fCounters.end() ? 0. : it->second;
    }

    // Prints measured over floor by their least times, when both ran.
    void PrintLeastRatio(const std::string& what, const std::string& floor,
                         const std::string& measured, const std::string& floorName,
                         double goal = kFloorGoal) const {
        const double m = Least(measured), f = Least(floorName);
        if (m > 0. && f > 0.)
            PrintFloorRatio(what, floor, m / f, goal);
    }

    // Prints the least "ratio" counter of a measurement, when it ran.
    void PrintCounterRatio(const std::string& what, const std::string& floor,
                           const std::string& measured, double goal = kFloorGoal) const {
        const double r = LeastCounter(measured, "ratio");
        if (r > 0.)
            PrintFloorRatio(what, floor, r, goal);
    }

private:
    std::map<std::string, double> fSeconds;
    std::map<std::pair<std::string, std::string>, double> fCounters; // (measurement, counter)
};

// One ratio a program prints: measured over floorName by their least times,
// or, when floorName is empty, the least "ratio" counter of measured (timed
// side by side in the same iterations). what and floor name them in the
// printed line.
struct FloorRatioEntry {
    std::string what;
    std::string floor;
    std::string measured;
    std::string floorName;
    double goal = kFloorGoal;
};

// The reporter of a program whose ratios are all plain entries.
class FloorRatioReporter : public LeastTimeReporter {
public:
    explicit FloorRatioReporter(std::vector<FloorRatioEntry> entries)
        : fEntries(std::move(entries)) {}

protected:
    void PrintRatios() override {
        for (const FloorRatioEntry& e : fEntries) {
            if (e.floorName.empty())
                PrintCounterRatio(e.what, e.floor, e.measured, e.goal);
            else
                PrintLeastRatio(e.what, e.floor, e.measured, e.floorName, e.goal);
        }
    }

private:
    std::vector<FloorRatioEntry> fEntries;
};

// A benchmark program's main with its own reporter.
inline int RunBenchmarksWith(int argc, char** argv, benchmark::BenchmarkReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
