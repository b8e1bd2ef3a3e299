// The one form in which every benchmark program prints a measurement over
// its floor, so that scripts/bench can gather every program's ratios into
// one table:
//
//     ratio: <what> / <floor> = <ratio> (goal <= <goal>)
//
// <what> and <floor> are plain words that hold neither " / " nor " = ".
// Most goals are kFloorGoal (within twice the floor); a ratio that means
// something else (a tree that must beat its loop, a cost that must scale)
// carries its own.
//
// Growth has a form of its own, which scripts/bench gathers into a section
// of its own: the cost per item at a size ten times larger over the cost per
// item at the smaller size, so that 1 is linear and 10 is quadratic:
//
//     growth: <what> (<small> -> <large>) = <ratio> (goal <= <goal>)
#pragma once

#include <cstdio>
#include <string>

constexpr double kFloorGoal = 2.0;

inline void PrintFloorRatio(const std::string& what, const std::string& floor, double ratio,
                            double goal = kFloorGoal) {
    std::printf("ratio: %s / %s = %.4g (goal <= %g)\n", what.c_str(), floor.c_str(), ratio, goal);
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
    const double ratio = (largeCost / static_cast<double>(large)) /
                         (smallCost / static_cast<double>(small));
    std::printf("growth: %s (%ld -> %ld) = %.4g (goal <= %g)\n", what.c_str(), small, large,
                ratio, goal);
    std::fflush(stdout);
}
