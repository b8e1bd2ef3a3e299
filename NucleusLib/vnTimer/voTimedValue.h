// voTimedValue<T>: a value that moves in a straight line from where it is to
// a new goal over a given number of game-clock seconds (the timer's system
// seconds). T is float, crVector3, crPoint3 or crColorRGBA: anything with
// T * float and T + T.
//
// A plain value; reading it asks the process timer for the time, so it
// belongs to the main thread like the game clock itself.
#pragma once

#include "vnTimer/crTimer.h"

template <class T>
class voTimedValue {
public:
    voTimedValue() = default;
    explicit voTimedValue(const T& value) : fGoal(value), fInit(value) {}

    // Starts a change towards value lasting secs seconds from now; secs of 0
    // or less jumps there at once.
    void Set(const T& value, float secs = 0.f) {
        if (secs <= 0.f) {
            fGoal = fInit = value;
            fInvSecs = 0.f;
            return;
        }
        fInit = Value();
        fStart = crTimer::GetSysSeconds();
        fGoal = value;
        fInvSecs = 1.f / secs;
    }

    // Where the change has got to now: the goal once the duration has
    // passed (or with no change under way), else the straight-line blend.
    T Value() const {
        if (fInvSecs > 0.f) {
            const float t = static_cast<float>(crTimer::GetSysSeconds() - fStart) * fInvSecs;
            if (t < 1.f)
                return fGoal * t + fInit * (1.f - t);
        }
        return fGoal;
    }

private:
    T fGoal{};            // where the change ends
    T fInit{};            // where it started
    double fStart = 0.0;  // system seconds at the start
    float fInvSecs = 0.f; // 1 / duration; 0 when no change is under way
};
