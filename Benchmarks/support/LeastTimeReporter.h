// LeastTimeReporter: the console table of Google Benchmark, and for every
// measurement the least processor time per iteration over its repetitions,
// so that a benchmark program can print each measurement over its floor
// at the end of the run.
//
// Processor time, and the least of it: the machine is shared, and waiting
// for a core or for memory that others use is not the work being measured.
// A program derives from it, looks its measurements up with Least and
// prints its ratios in PrintRatios, after the table.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class LeastTimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            OnRun(run);
            const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            const std::string name = run.run_name.function_name +
                                     (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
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

private:
    std::map<std::string, double> fSeconds;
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
