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
#pragma once

#include <cstdio>
#include <string>

constexpr double kFloorGoal = 2.0;

inline void PrintFloorRatio(const std::string& what, const std::string& floor, double ratio,
                            double goal = kFloorGoal) {
    std::printf("ratio: %s / %s = %.4g (goal <= %g)\n", what.c_str(), floor.c_str(), ratio, goal);
    std::fflush(stdout);
}
