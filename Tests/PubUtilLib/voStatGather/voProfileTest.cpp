#include "voStatGather/voProfile.h"

#include "ProfileFrames.h"
#include "voStatGather/voProfileManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using B = voProfileBase;
using test::ProfileFrames;

TEST(ProfilePrint, ValuesByDisplayFlag) {
    struct Case {
        uint8_t flags;
        uint64_t value;
        const char* pretty;
        const char* plain;
    };
    const Case cases[] = {
        {B::kDisplayCount, 1234567, "1,234,567", "1234567"},
        {B::kDisplayCount, 999, "999", "999"},
        {B::kDisplayCount, 1000, "1,000", "1000"},
        {B::kDisplayCount, 0, "0", "0"},
        {B::kDisplayTime, 16666667, "16.67 ms", "16.67"},
        {B::kDisplayFPS, 16666667, "60.00", "60.00"},
        {B::kDisplayTime | B::kDisplayFPS, 16666667, "60.00", "60.00"},
        {B::kDisplayFPS, 0, "0.00", "0.00"},
        {B::kDisplayMem, 512, "512 b", "512"},
        {B::kDisplayMem, 1024, "1024 b", "1024"},
        {B::kDisplayMem, 2048, "2 KB", "2048"},
        {B::kDisplayMem, 1024000, "1000 KB", "1024000"},
        {B::kDisplayMem, 2097152, "2.00 MB", "2097152"},
        {B::kDisplayCount | B::kDisplayMem, 2048, "2,048", "2048"},
        {B::kDisplayNoReset, 5, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << int(c.flags) << " value " << c.value);
        voProfileBase counter("counter", c.flags);
        EXPECT_EQ(counter.IPrintValue(c.value, true), c.pretty);
        EXPECT_EQ(counter.IPrintValue(c.value, false), c.plain);
    }
}

TEST(ProfileCounters, RegisterInOrderAndLeaveWhenDestroyed) {
    const auto& vars = voProfileManager::Instance().GetVars();
    ASSERT_GE(vars.size(), 2u);
    EXPECT_EQ(vars[0], &gProfileRFPS);
    EXPECT_EQ(vars[1], &gProfileEFPS);
    for (voProfileVar* var : {&gProfileRFPS, &gProfileEFPS}) {
        EXPECT_EQ(var->GetGroup(), "General");
        EXPECT_EQ(var->GetDisplayFlags(), 18);
        EXPECT_FALSE(var->IsActive());
        EXPECT_TRUE(var->IsRunning());
    }
    EXPECT_EQ(gProfileRFPS.GetName(), "RFPS");
    EXPECT_EQ(gProfileEFPS.GetName(), "EFPS");

    const size_t before = vars.size();
    {
        voProfileVar first("First", "Order", B::kDisplayCount);
        voProfileVar second("Second", "Order", B::kDisplayCount);
        ASSERT_EQ(vars.size(), before + 2);
        EXPECT_EQ(vars[before], &first);
        EXPECT_EQ(vars[before + 1], &second);
        EXPECT_EQ(first.GetValue(), 0u);
        EXPECT_EQ(first.GetAvg(), 0u);
        EXPECT_EQ(first.GetMax(), 0u);
    }
    EXPECT_EQ(vars.size(), before);
}

TEST(ProfileCounters, FrameValueResetsUnlessNoReset) {
    voProfileVar fresh("Fresh", "Reset", B::kDisplayCount);
    voProfileVar kept("Kept", "Reset", B::kDisplayCount | B::kDisplayNoReset);
    ProfileFrames frames;
    const uint64_t perFrame[] = {3, 4, 2};
    uint64_t total = 0;
    for (uint64_t add : perFrame) {
        frames.Begin();
        EXPECT_EQ(fresh.GetValue(), 0u);
        EXPECT_EQ(kept.GetValue(), total);
        fresh.Inc(add);
        kept.Inc(add);
        total += add;
        frames.End();
        EXPECT_EQ(fresh.GetValue(), add);
        EXPECT_EQ(kept.GetValue(), total);
        frames.Advance(16);
    }
    EXPECT_EQ(fresh.GetMax(), 4u);
    EXPECT_EQ(kept.GetMax(), 9u);

    fresh.Dec(10);
    EXPECT_EQ(fresh.GetValue(), 0u);
    fresh.ResetMax();
    EXPECT_EQ(fresh.GetMax(), 0u);
}

TEST(ProfileCounters, AveragesChangeAtMostOncePerSecond) {
    voProfileVar var("Avg", "Averages", B::kDisplayCount);
    ProfileFrames frames;
    struct Frame {
        uint64_t advanceMs; // before the frame ends
        uint64_t value;
        uint32_t avgAfter;
    };
    const Frame sequence[] = {
        {0, 10, 0},    // averages at once, but nothing was summed yet
        {500, 20, 0},  // only accumulates
        {500, 30, 0},  // exactly 1000 ms later: not yet
        {1, 40, 20},   // past 1000 ms: (10 + 20 + 30) / 3, before this frame's value joins
        {500, 50, 20}, // only accumulates
        {501, 61, 45}, // (40 + 50) / 2
    };
    for (const Frame& f : sequence) {
        SCOPED_TRACE(f.value);
        frames.Advance(f.advanceMs);
        frames.Begin();
        var.Set(f.value);
        frames.End();
        EXPECT_EQ(var.GetAvg(), f.avgAfter);
    }
}

TEST(ProfileCounters, TimingOnlyWhileActiveAndRunning) {
    struct Case {
        const char* name;
        bool active;
        bool running;
        uint64_t value;
        uint32_t samples;
    };
    const Case cases[] = {
        {"active and running", true, true, 300, 2},
        {"inactive", false, true, 0, 0},
        {"stopped", true, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        voProfileBase timer("timer", B::kDisplayTime);
        timer.SetActive(c.active);
        timer.SetRunning(c.running);
        timer.BeginTiming(1000);
        timer.EndTiming(1250);
        timer.BeginTiming(2000);
        timer.EndTiming(2050);
        EXPECT_EQ(timer.GetValue(), c.value);
        EXPECT_EQ(timer.GetTimerSamples(), c.samples);
    }
}

TEST(ProfileCounters, ResetEveryBeginAveragesPerTiming) {
    voProfileVar timer("PerTiming", "Timing", B::kDisplayTime | B::kDisplayResetEveryBegin);
    timer.SetActive(true);
    ProfileFrames frames;

    frames.Begin();
    timer.BeginTiming(frames.Now());
    timer.EndTiming(frames.Now() + 5 * ProfileFrames::kMs);
    frames.End(); // averaging time, but this counter averages per timing
    EXPECT_EQ(timer.GetAvg(), 0u);

    frames.Advance(20);
    frames.Begin();
    timer.BeginTiming(frames.Now());
    timer.BeginTiming(frames.Now() + 1 * ProfileFrames::kMs); // starts again from 0
    timer.EndTiming(frames.Now() + 8 * ProfileFrames::kMs);
    EXPECT_EQ(timer.GetValue(), 7 * ProfileFrames::kMs);
    // The previous frame's sum became the average at this timing's end.
    EXPECT_EQ(timer.GetAvg(), 5 * ProfileFrames::kMs);
    frames.End();
}

TEST(ProfileCounters, EngineFrameTimerTimesTheFrameWhileActive) {
    ProfileFrames frames;
    frames.Begin();
    frames.Advance(16);
    frames.End();
    EXPECT_EQ(gProfileEFPS.GetValue(), 0u);

    gProfileEFPS.SetActive(true);
    frames.Advance(10);
    frames.Begin();
    frames.Advance(16);
    frames.End();
    EXPECT_EQ(gProfileEFPS.GetValue(), 16 * ProfileFrames::kMs);
    EXPECT_EQ(gProfileEFPS.GetTimerSamples(), 1u);
    gProfileEFPS.SetActive(false);
}

TEST(ProfileCounters, ANestedFrameIsPartOfTheFrameAroundIt) {
    // The progress display's frame inside the main loop's: the engine frame
    // timer times the outer frame alone, once, and a stray end changes
    // nothing.
    ProfileFrames frames;
    gProfileEFPS.SetActive(true);
    frames.Begin();
    frames.Advance(10);
    frames.Begin();
    frames.Advance(5);
    frames.End();
    EXPECT_EQ(gProfileEFPS.GetTimerSamples(), 0u) << "the outer frame is still open";
    frames.Advance(20);
    frames.End();
    EXPECT_EQ(gProfileEFPS.GetValue(), 35 * ProfileFrames::kMs);
    EXPECT_EQ(gProfileEFPS.GetTimerSamples(), 1u);
    frames.Advance(7);
    frames.End();
    EXPECT_EQ(gProfileEFPS.GetValue(), 35 * ProfileFrames::kMs);

    // The next frame is timed afresh.
    frames.Begin();
    frames.Advance(16);
    frames.End();
    EXPECT_EQ(gProfileEFPS.GetValue(), 16 * ProfileFrames::kMs);
    gProfileEFPS.SetActive(false);
}

std::vector<std::string> LapNames(const voProfileVar& var) {
    std::vector<std::string> names;
    if (const voProfileLaps* laps = var.GetLaps()) {
        for (size_t i = 0; i < laps->GetNumLaps(); ++i)
            names.push_back(laps->GetLap(i).GetName().c_str());
    }
    return names;
}

TEST(ProfileCounters, LapsLiveWhileUsedAndOnlyWhenActive) {
    voProfileVar var("Work", "Laps", B::kDisplayTime);
    ProfileFrames frames;
    const uint64_t ms = ProfileFrames::kMs;

    frames.Begin();
    var.BeginLap(frames.Now(), "a");
    var.EndLap(frames.Now() + ms, "a");
    frames.End();
    EXPECT_EQ(var.GetLaps(), nullptr); // laps are off until something shows them

    var.SetLapsActive(true);
    frames.Advance(20);
    frames.Begin();
    var.BeginLap(frames.Now(), "a");
    var.EndLap(frames.Now() + 1 * ms, "a");
    var.BeginLap(frames.Now(), "b");
    var.EndLap(frames.Now() + 2 * ms, "b");
    var.BeginLap(frames.Now(), "c");
    var.EndLap(frames.Now() + 3 * ms, "c");
    var.BeginLap(frames.Now(), "a"); // a second timing of the same lap adds up
    var.EndLap(frames.Now() + 4 * ms, "a");
    var.EndLap(frames.Now(), "never begun");
    frames.End();
    EXPECT_EQ(LapNames(var), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(var.GetLaps()->GetLap(0).GetValue(), 5 * ms);
    EXPECT_EQ(var.GetLaps()->GetLap(0).GetTimerSamples(), 2u);
    EXPECT_EQ(var.GetLaps()->GetLap(2).GetValue(), 3 * ms);

    // A lap left out of a frame is gone at its end; the later ones move up.
    frames.Advance(20);
    frames.Begin();
    EXPECT_EQ(var.GetLaps()->GetLap(0).GetValue(), 0u);
    var.BeginLap(frames.Now(), "a");
    var.EndLap(frames.Now() + ms, "a");
    var.BeginLap(frames.Now(), "c");
    var.EndLap(frames.Now() + ms, "c");
    frames.End();
    EXPECT_EQ(LapNames(var), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(var.GetLaps()->GetLap(1).GetMax(), 3 * ms);

    frames.Advance(20);
    frames.Begin();
    frames.End();
    EXPECT_EQ(var.GetLaps()->GetNumLaps(), 0u);
}

TEST(ProfileCounters, LapsAverageWithTheirCounter) {
    voProfileVar var("Averaged", "Laps", B::kDisplayTime);
    var.SetLapsActive(true);
    ProfileFrames frames;
    const uint64_t ms = ProfileFrames::kMs;
    for (uint64_t lapMs : {4, 6}) {
        frames.Begin();
        var.BeginLap(frames.Now(), "step");
        var.EndLap(frames.Now() + lapMs * ms, "step");
        frames.End();
        frames.Advance(600);
    }
    frames.Advance(500);
    frames.Begin();
    var.BeginLap(frames.Now(), "step");
    var.EndLap(frames.Now() + ms, "step");
    frames.End();
    EXPECT_EQ(var.GetLaps()->GetLap(0).GetAvg(), 5 * ms);
}

} // namespace
