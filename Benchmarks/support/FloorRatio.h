// The one form in which every benchmark program prints a measurement over
// its floor, so that scripts/bench can gather every program's ratios into
// one table:
//
//     ratio: <what> / <floor> = <ratio> (goal <= <goal>)<spread><measured>
//
// with <spread> " spread <least>..<greatest> of <n>" and <measured>
// ", measured <time>", both optional.
//
// <what> and <floor> are plain words that hold neither " / " nor " = ".
// <ratio> is the median of the repetitions, the spread their least and
// greatest, and <time> the measured side's own median time per iteration
// ("2.63 ms"). Most goals are kFloorGoal (within twice the floor); a ratio
// that means something else (a tree that must beat its loop, a cost that
// must scale) carries its own.
//
// Growth has a form of its own, which scripts/bench gathers into a section
// of its own: the cost per item at a size ten times larger over the cost per
// item at the smaller size, so that 1 is linear and 10 is quadratic:
//
//     growth: <what> (<small> -> <large>) = <ratio> (goal <= <goal>)<spread><measured>
//
// with <measured> ", measured <time> -> <time>" (at the smaller size, then
// the larger).
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

constexpr double kFloorGoal = 2.0;

// The median of some repetitions, with their least and greatest.
struct MedianSpread {
    double median = 0.;
    double least = 0.;
    double greatest = 0.;
    size_t count = 0;

    static MedianSpread Of(std::vector<double> values) {
        MedianSpread s;
        if (values.empty())
            return s;
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        s.median = n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
        s.least = values.front();
        s.greatest = values.back();
        s.count = n;
        return s;
    }
};

// Seconds as a short text in the unit that suits them ("2.63 ms").
inline std::string BenchTimeText(double seconds) {
    const char* unit = "s";
    double value = seconds;
    if (seconds < 1e-6) {
        unit = "ns";
        value = seconds * 1e9;
    } else if (seconds < 1e-3) {
        unit = "us";
        value = seconds * 1e6;
    } else if (seconds < 1.) {
        unit = "ms";
        value = seconds * 1e3;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.3g %s", value, unit);
    return text;
}

inline std::string SpreadText(const MedianSpread& s) {
    if (s.count < 2)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, " spread %.4g..%.4g of %zu", s.least, s.greatest, s.count);
    return text;
}

inline void PrintFloorRatio(const std::string& what, const std::string& floor, double ratio,
                            double goal = kFloorGoal) {
    std::printf("ratio: %s / %s = %.4g (goal <= %g)\n", what.c_str(), floor.c_str(), ratio, goal);
    std::fflush(stdout);
}

// The same with the spread of the repetitions and, when measuredSeconds is
// above 0, the measured side's own time.
inline void PrintFloorRatio(const std::string& what, const std::string& floor,
                            const MedianSpread& ratio, double goal, double measuredSeconds) {
    const std::string measured =
        measuredSeconds > 0. ? ", measured " + BenchTimeText(measuredSeconds) : std::string();
    std::printf("ratio: %s / %s = %.4g (goal <= %g)%s%s\n", what.c_str(), floor.c_str(),
                ratio.median, goal, SpreadText(ratio).c_str(), measured.c_str());
    std::fflush(stdout);
}

// A growth is linear within kGrowthGoal: the larger size may cost twice as
// much per item (caches, allocation) and no more.
constexpr double kGrowthGoal = 2.0;

// Prints the per-item cost at large over the per-item cost at small, given
// the total seconds (or any unit) of each run.
inline void PrintGrowthRatio(const std::string& what, long small, double smallCost, long large,
                             double largeCost, double goal = kGrowthGoal) {
    if (small <= 0 || large <= 0 || smallCost <= 0.)
        return;
    const double ratio =
        (largeCost / static_cast<double>(large)) / (smallCost / static_cast<double>(small));
    std::printf("growth: %s (%ld -> %ld) = %.4g (goal <= %g)\n", what.c_str(), small, large, ratio,
                goal);
    std::fflush(stdout);
}

// The same from growths already worked out per repetition, with their
// spread and, when above 0, the median seconds at each size.
inline void PrintGrowthRatio(const std::string& what, long small, long large,
                             const MedianSpread& growth, double goal, double smallSeconds,
                             double largeSeconds) {
    const std::string measured =
        smallSeconds > 0. && largeSeconds > 0.
            ? ", measured " + BenchTimeText(smallSeconds) + " -> " + BenchTimeText(largeSeconds)
            : std::string();
    std::printf("growth: %s (%ld -> %ld) = %.4g (goal <= %g)%s%s\n", what.c_str(), small, large,
                growth.median, goal, SpreadText(growth).c_str(), measured.c_str());
    std::fflush(stdout);
}
