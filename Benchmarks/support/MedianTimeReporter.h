// MedianTimeReporter: the console table of Google Benchmark, and for every
// measurement its processor time per iteration in each repetition, so that
// a benchmark program can print each measurement over its floor at the end
// of the run, as the median of the repetitions with their spread.
//
// Processor time: the machine is shared, and waiting for a core is not the
// work being measured. The median: one repetition that happened to run
// alone (or beside a build) says nothing about the others, and printing the
// least of them would call a path within its goal that is not. The spread
// beside it (least and greatest of the repetitions) shows how far the run
// can be trusted.
//
// A program derives from it, looks its measurements up with Median and
// prints its ratios in PrintRatios, after the table, in the one form of
// FloorRatio.h. A ratio timed side by side within each iteration is a
// counter ("ratio"), whose repetitions are gathered the same way. A program
// that names no repetition count runs each measurement kDefaultRepetitions
// times.
#pragma once

#include "FloorRatio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

constexpr int kDefaultRepetitions = 3;

class MedianTimeReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so that a program's output read from a
    // file (as scripts/bench does) is plain text.
    MedianTimeReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            OnRun(run);
            const std::string name = run.run_name.function_name +
                                     (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            for (const auto& [counter, value] : run.counters)
                fCounters[{name, counter}].push_back(value.value);
            fSeconds[name].push_back(run.cpu_accumulated_time /
                                     static_cast<double>(run.iterations));
            fIterationSeconds[name].push_back(run.real_accumulated_time /
                                              static_cast<double>(run.iterations));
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

    // The median seconds per iteration of a measurement ("BM_Name/arg"),
    // or 0 when it did not run.
    double Median(const std::string& name) const {
        return MedianSpread::Of(Repetitions(name)).median;
    }

    // The seconds per iteration of each repetition of a measurement, in the
    // order they ran; empty when it did not run.
    const std::vector<double>& Repetitions(const std::string& name) const {
        static const std::vector<double> none;
        const auto it = fSeconds.find(name);
        return it == fSeconds.end() ? none : it->second;
    }

    // The median iteration time of a measurement: the time it gives its
    // iterations itself when it times them by hand (the side-by-side
    // measurements time the engine's part so), else the wall-clock time.
    double MedianIterationTime(const std::string& name) const {
        const auto it = fIterationSeconds.find(name);
        return it == fIterationSeconds.end() ? 0. : MedianSpread::Of(it->second).median;
    }

    // The values of a counter of a measurement over its repetitions.
    const std::vector<double>& CounterRepetitions(const std::string& name,
                                                  const std::string& counter) const {
        static const std::vector<double> none;
        const auto it = fCounters.find({name, counter});
        return it == fCounters.end() ? none : it->second;
    }

    // The median counter of a measurement over its repetitions, or 0 when it
    // did not run.
    double MedianCounter(const std::string& name, const std::string& counter) const {
        return MedianSpread::Of(CounterRepetitions(name, counter)).median;
    }

    // Prints measured over floorName: each repetition's time over the floor's
    // repetition of the same number, their median and spread, and the
    // measured side's own median time. Nothing when either did not run.
    void PrintTimeRatio(const std::string& what, const std::string& floor,
                        const std::string& measured, const std::string& floorName,
                        double goal = kFloorGoal) const {
        const std::vector<double> ratios =
            PairedQuotients(Repetitions(measured), Repetitions(floorName));
        if (!ratios.empty())
            PrintFloorRatio(what, floor, MedianSpread::Of(ratios), goal, Median(measured));
    }

    // Prints the "ratio" counter of a measurement (timed side by side in the
    // same iterations) over its repetitions, with the measured side's own
    // median time (the iteration time it set by hand), when it ran.
    void PrintCounterRatio(const std::string& what, const std::string& floor,
                           const std::string& measured, double goal = kFloorGoal) const {
        const MedianSpread ratio = MedianSpread::Of(CounterRepetitions(measured, "ratio"));
        if (ratio.median > 0.)
            PrintFloorRatio(what, floor, ratio, goal, MedianIterationTime(measured));
    }

    // Prints the growth of a measurement from small items (measurement
    // smallName) to large items (largeName): each repetition's cost per item
    // at large over the same repetition's at small.
    void PrintGrowth(const std::string& what, long small, const std::string& smallName, long large,
                     const std::string& largeName, double goal = kGrowthGoal) const {
        if (small <= 0 || large <= 0)
            return;
        std::vector<double> growth =
            PairedQuotients(Repetitions(largeName), Repetitions(smallName));
        for (double& g : growth)
            g *= static_cast<double>(small) / static_cast<double>(large);
        if (!growth.empty())
            PrintGrowthRatio(what, small, large, MedianSpread::Of(growth), goal, Median(smallName),
                             Median(largeName));
    }

    // a[i] / b[i] over the repetitions both have.
    static std::vector<double> PairedQuotients(const std::vector<double>& a,
                                               const std::vector<double>& b) {
        std::vector<double> out;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            if (a[i] > 0. && b[i] > 0.)
                out.push_back(a[i] / b[i]);
        }
        return out;
    }

private:
    std::map<std::string, std::vector<double>> fSeconds;          // processor time
    std::map<std::string, std::vector<double>> fIterationSeconds; // as the iterations timed it
    std::map<std::pair<std::string, std::string>, std::vector<double>> fCounters;
};

// One ratio a program prints: measured over floorName by their times, or,
// when floorName is empty, the "ratio" counter of measured (timed side by
// side in the same iterations). what and floor name them in the printed
// line.
struct FloorRatioEntry {
    std::string what;
    std::string floor;
    std::string measured;
    std::string floorName;
    double goal = kFloorGoal;
};

// One growth a program prints: the cost per item of largeName (large items)
// over that of smallName (small items).
struct GrowthEntry {
    std::string what;
    long small;
    std::string smallName;
    long large;
    std::string largeName;
    double goal = kGrowthGoal;
};

// The reporter of a program whose ratios are all plain entries.
class FloorRatioReporter : public MedianTimeReporter {
public:
    explicit FloorRatioReporter(std::vector<FloorRatioEntry> entries,
                                std::vector<GrowthEntry> growth = {})
        : fEntries(std::move(entries)), fGrowth(std::move(growth)) {}

protected:
    void PrintRatios() override {
        for (const FloorRatioEntry& e : fEntries) {
            if (e.floorName.empty())
                PrintCounterRatio(e.what, e.floor, e.measured, e.goal);
            else
                PrintTimeRatio(e.what, e.floor, e.measured, e.floorName, e.goal);
        }
        for (const GrowthEntry& g : fGrowth)
            PrintGrowth(g.what, g.small, g.smallName, g.large, g.largeName, g.goal);
    }

private:
    std::vector<FloorRatioEntry> fEntries;
    std::vector<GrowthEntry> fGrowth;
};

// A benchmark program's main with its own reporter. Unless the command line
// names a repetition count, every measurement that names none runs
// kDefaultRepetitions times, so that each has a median.
inline int RunBenchmarksWith(int argc, char** argv, benchmark::BenchmarkReporter& reporter) {
    std::vector<char*> args(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=3";
    static_assert(kDefaultRepetitions == 3, "the flag above names the count");
    const bool named = std::any_of(args.begin(), args.end(), [](const char* arg) {
        return std::strncmp(arg, "--benchmark_repetitions", 23) == 0;
    });
    if (!named)
        args.insert(args.begin() + (args.empty() ? 0 : 1), repetitions);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
