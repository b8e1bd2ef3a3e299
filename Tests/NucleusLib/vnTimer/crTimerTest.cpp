#include "vnTimer/crTimer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr double kTolerance = 1e-5; // steps are computed in single precision

} // namespace

TEST(voTimerShare, FirstRawReadIsZeroAndLaterReadsMeasureFromIt) {
    // Whichever form is read first fixes the zero.
    {
        voTimerShare timer;
        EXPECT_EQ(timer.GetSeconds<double>(), 0.0);
        EXPECT_GE(timer.GetSeconds<double>(), 0.0);
    }
    {
        voTimerShare timer;
        EXPECT_EQ(timer.GetTicks(), 0u);
    }
    {
        voTimerShare timer;
        EXPECT_EQ(timer.GetMilliSeconds<uint32_t>(), 0u);
    }
    {
        voTimerShare timer;
        EXPECT_EQ(timer.GetRawTicks().count(), 0);
    }

    voTimerShare timer;
    timer.GetTicks();
    uint64_t before = timer.GetTicks();
    double seconds = timer.GetSeconds<double>();
    float fseconds = timer.GetSeconds<float>();
    double millis = timer.GetMilliSeconds<double>();
    uint64_t after = timer.GetTicks();
    EXPECT_LE(before, after);
    EXPECT_GE(seconds, before / 1e9);
    EXPECT_LE(seconds, after / 1e9);
    EXPECT_GE(millis, seconds * 1e3);
    EXPECT_LE(millis, after / 1e6);
    EXPECT_GE(fseconds, 0.0f);
}

// The game clock, driven with chosen raw times.
TEST(voTimerShare, SmoothingRampsUpOverTenFrames) {
    voTimerShare timer;
    const double start = 0.1;
    const double d = 0.01;

    // The advance that fills the buffer steps by the whole time since the
    // last real seconds (0 here).
    timer.IIncSysSeconds(start);
    EXPECT_NEAR(timer.GetDelSysSeconds(), start, kTolerance);

    // Steady frames of length d: d/10, 2d/10, ... d, then d for good.
    double sys = timer.GetSysSeconds();
    for (int frame = 1; frame <= 15; ++frame) {
        timer.IIncSysSeconds(start + frame * d);
        const double expected = frame < 10 ? d * frame / 10 : d;
        EXPECT_NEAR(timer.GetDelSysSeconds(), expected, kTolerance) << "frame " << frame;
        sys += timer.GetDelSysSeconds();
        EXPECT_NEAR(timer.GetSysSeconds(), sys, kTolerance) << "frame " << frame;
    }
}

TEST(voTimerShare, HitchStepsFullyAndRefillsOnTheNextFrame) {
    voTimerShare timer;
    double t = 1.0;
    timer.IIncSysSeconds(t); // first fill: full step from 0, a hitch itself
    EXPECT_NEAR(timer.GetDelSysSeconds(), 1.0, kTolerance);
    timer.IIncSysSeconds(t += 0.5); // refill after the hitch: full step again
    EXPECT_NEAR(timer.GetDelSysSeconds(), 0.5, kTolerance);
    for (int i = 0; i < 12; ++i)
        timer.IIncSysSeconds(t += 0.02);
    ASSERT_NEAR(timer.GetDelSysSeconds(), 0.02, kTolerance); // settled

    // A 2-second stall averages to 0.2 s > 0.15 s: step the whole 2.02 s...
    const double sysBefore = timer.GetSysSeconds();
    const double realBefore = t - 4.5 * 0.02; // the average of a settled buffer
    timer.IIncSysSeconds(t += 2.0);
    EXPECT_NEAR(timer.GetDelSysSeconds(), t - realBefore, kTolerance);
    EXPECT_NEAR(timer.GetSysSeconds(), sysBefore + (t - realBefore), kTolerance);

    // ...and refill: the next frame steps its whole length, then ramps again.
    timer.IIncSysSeconds(t += 0.02);
    EXPECT_NEAR(timer.GetDelSysSeconds(), 0.02, kTolerance);
    timer.IIncSysSeconds(t += 0.02);
    EXPECT_NEAR(timer.GetDelSysSeconds(), 0.002, kTolerance);
}

TEST(voTimerShare, StepJustUnderTheHitchLimitIsAveraged) {
    voTimerShare timer;
    timer.IIncSysSeconds(0.1);
    // Averaged step 0.14: below 0.15, so one tenth of the 1.4 s frame.
    timer.IIncSysSeconds(0.1 + 1.4);
    EXPECT_NEAR(timer.GetDelSysSeconds(), 0.14, kTolerance);
}

TEST(voTimerShare, TimeScaleScalesStepsAndTheHitchLimit) {
    voTimerShare timer;
    timer.SetTimeScale(2.0f);
    EXPECT_EQ(timer.GetTimeScale(), 2.0f);

    timer.IIncSysSeconds(0.1);
    EXPECT_NEAR(timer.GetDelSysSeconds(), 0.2, kTolerance);
    EXPECT_NEAR(timer.GetSysSeconds(), 0.2, kTolerance);

    // Averaged 0.12 s scaled to 0.24 stays under 0.15 x 2: no hitch.
    timer.IIncSysSeconds(1.3);
    EXPECT_NEAR(timer.GetDelSysSeconds(), 0.24, kTolerance);

    // Averaged 0.32 s (scaled 0.64) is a hitch: the whole time since the
    // real seconds (0.22), scaled.
    timer.IIncSysSeconds(3.3);
    EXPECT_NEAR(timer.GetDelSysSeconds(), (3.3 - 0.22) * 2, kTolerance);
}

TEST(voTimerShare, RealTimeModeRebasesOnTheRawClock) {
    voTimerShare timer;
    EXPECT_TRUE(timer.IsRealTime());
    timer.SetRealTime(false);
    EXPECT_FALSE(timer.IsRealTime());

    timer.IIncSysSeconds(5.0); // real seconds now 5
    timer.SetRealTime(true);   // back to the raw clock, which started just now
    const double rawNow = timer.GetSeconds<double>();
    EXPECT_TRUE(timer.IsRealTime());
    ASSERT_LT(rawNow, 1.0);

    timer.IIncSysSeconds(5.0);
    EXPECT_GT(timer.GetDelSysSeconds(), 4.0); // measured from the raw clock, not from 5
    EXPECT_LE(timer.GetDelSysSeconds(), 5.0);
}

TEST(voTimerShare, RebasingAfterFramesRanStepsForwardFromTheNewBase) {
    // A second client made in the same process re-bases a clock that has
    // run frames: the ten averaged times are from before the re-base.
    voTimerShare timer;
    for (int frame = 0; frame < 10; ++frame)
        timer.IIncSysSeconds(0.1 * frame);
    timer.IAdvanceRawSeconds(100.0);
    timer.SetRealTime(true);
    const double base = timer.GetSeconds<double>();
    ASSERT_GE(base, 100.0);
    const double sysBefore = timer.GetSysSeconds();

    timer.IIncSysSeconds(base + 0.02);
    EXPECT_NEAR(timer.GetDelSysSeconds(), 0.02, 1e-3);
    EXPECT_NEAR(timer.GetSysSeconds(), sysBefore + 0.02, 1e-3);
    // The next frame is averaged with that one: a tenth of its 0.02 s.
    timer.IIncSysSeconds(base + 0.04);
    EXPECT_NEAR(timer.GetDelSysSeconds(), 0.002, 1e-4);
}

TEST(voTimerShare, RestartingTheGameClockKeepsTheRawClock) {
    voTimerShare timer;
    timer.SetRealTime(false);
    timer.SetTimeClamp(0.0f);
    timer.SetTimeScale(2.0f);
    timer.IAdvanceRawSeconds(50.0);
    for (int frame = 0; frame < 3; ++frame)
        timer.IIncSysSeconds(50.0 + 0.1 * frame);
    ASSERT_GT(timer.GetSysSeconds(), 0.0);

    timer.IRestartGameClock();
    const voTimerShare fresh;
    EXPECT_EQ(timer.GetSysSeconds(), 0.0);
    EXPECT_EQ(timer.GetDelSysSeconds(), 0.0f);
    EXPECT_EQ(timer.IsRealTime(), fresh.IsRealTime());
    EXPECT_EQ(timer.GetTimeClamp(), fresh.GetTimeClamp());
    EXPECT_EQ(timer.GetTimeScale(), fresh.GetTimeScale());
    EXPECT_GE(timer.GetSeconds<double>(), 50.0) << "the raw clock never goes back";

    // The first frame after it fills the averaging afresh, as a new
    // process's first frame does.
    timer.SetRealTime(true);
    const double base = timer.GetSeconds<double>();
    timer.IIncSysSeconds(base + 0.01);
    EXPECT_NEAR(timer.GetSysSeconds(), 0.01, 1e-3);
}

TEST(voTimerShare, Settings) {
    voTimerShare timer;
    EXPECT_FLOAT_EQ(timer.GetTimeClamp(), 0.1f);
    timer.SetTimeClamp(0.0f);
    EXPECT_EQ(timer.GetTimeClamp(), 0.0f);
    EXPECT_FALSE(timer.IsClamping());
    EXPECT_EQ(timer.GetSysSeconds(), 0.0);
    EXPECT_EQ(timer.GetDelSysSeconds(), 0.0f);
}

TEST(crTimer, FacadeDrivesTheProcessTimer) {
    voTimerShare& timer = crTimer::GetTheTimer();
    EXPECT_EQ(&timer, &crTimer::GetTheTimer());

    // The process timer's settings go back as they were for the tests that
    // follow in the same process.
    struct Restore {
        bool realTime = crTimer::IsRealTime();
        float clamp = crTimer::GetTimeClamp();
        ~Restore() {
            crTimer::SetRealTime(realTime);
            crTimer::SetTimeClamp(clamp);
        }
    } restore;
    crTimer::SetRealTime(true);
    crTimer::SetTimeClamp(0.0f);
    EXPECT_EQ(timer.GetTimeClamp(), 0.0f);

    // Real-time mode re-bases on the raw clock: whatever moved the game
    // clock before, the frames from here on step forward.
    crTimer::IncSysSeconds();
    const double before = crTimer::GetSysSeconds();
    crTimer::IncSysSeconds();
    crTimer::IncSysSeconds();
    EXPECT_GE(crTimer::GetSysSeconds(), before);
    EXPECT_GE(crTimer::GetDelSysSeconds(), 0.0f);
    EXPECT_EQ(crTimer::GetSysSeconds(), timer.GetSysSeconds());

    const uint64_t ticks = crTimer::GetTicks();
    EXPECT_GE(crTimer::GetSeconds(), ticks / 1e9);
    EXPECT_GE(crTimer::GetMilliSeconds<uint32_t>(), ticks / 1000000);
}
