// GameClock moves the process's game clock (the timer's system seconds) by
// exact steps, as the frame loop would.
//
// Making one jumps the clock far ahead of wherever it was (the first in a
// process to 1e6 seconds, each later one 1e4 seconds further): a jump that
// large restarts the timer's smoothing, so that every step after it is taken
// whole. Steps must be longer than the timer's hitch limit (0.15 s); shorter
// ones are smoothed. All clocks of a process move the one timer.
//
// A clock made with kRawToo moves the timer's raw clock (its GetSeconds) by
// the same steps, for code that times itself on the raw clock. Making one
// moves the raw clock a second on, so that no later reading is the 0 of the
// process's first one (which such code may take for "never").
#pragma once

namespace test {

class GameClock {
public:
    enum Clocks { kGameOnly, kRawToo };

    explicit GameClock(Clocks clocks = kGameOnly);

    // Advances by seconds and gives the new system time.
    double Advance(double seconds);
    static double Now();

private:
    Clocks fClocks;
};

} // namespace test
