// Armature behaviours: the strength's straight-line fade, the starts and
// stops it triggers, the clip that follows it, and the debug line.
#include "AvatarTestSupport.h"

#include "CoreLib/stFormat.h"
#include "voAvatar/voArmatureBehavior.h"
#include "voDebugText.h"
#include "voInterp/voAnimTimeConvert.h"

#include <gtest/gtest.h>

using namespace avtest;

namespace {

// Counts the starts and stops a strength change runs.
class CountingBehavior : public voArmatureBehavior {
public:
    int fStarts = 0;
    int fStops = 0;

protected:
    void IStart() override {
        ++fStarts;
        voArmatureBehavior::IStart();
    }
    void IStop() override {
        ++fStops;
        voArmatureBehavior::IStop();
    }
};

class StopBrain : public TestBrain {
public:
    using TestBrain::TestBrain;
    void OnBehaviorStop(uint8_t index) override { fStopped.push_back(index); }
    std::vector<int> fStopped;
};

class BehaviorTest : public ArmatureFixture {};

TEST_F(BehaviorTest, FadeInRampsAtItsRateAndStartsOnce) {
    CountingBehavior b;
    b.Init(nullptr, false, nullptr, nullptr, 3);
    EXPECT_EQ(b.GetStrength(), 0.f);
    EXPECT_EQ(b.GetIndex(), 3);

    b.SetStrength(1.f, 3.f);
    EXPECT_EQ(b.fStarts, 1);
    fClock.Advance(1.0 / 6.0);
    EXPECT_NEAR(b.GetStrength(), 0.5f, 1e-4f);
    fClock.Advance(1.0 / 6.0);
    EXPECT_FLOAT_EQ(b.GetStrength(), 1.f);
    fClock.Advance(0.5);
    EXPECT_FLOAT_EQ(b.GetStrength(), 1.f);
    EXPECT_EQ(b.fStarts, 1);
    EXPECT_EQ(b.fStops, 0);
}

// Restarting the fade every frame, as the brain does, keeps the same ramp.
TEST_F(BehaviorTest, RepeatedFadeKeepsTheRamp) {
    CountingBehavior b;
    b.Init(nullptr, false, nullptr, nullptr, 0);
    b.SetStrength(1.f, 3.f);
    fClock.Advance(1.0 / 6.0);
    b.SetStrength(1.f, 3.f);
    EXPECT_NEAR(b.GetStrength(), 0.5f, 1e-4f);
    fClock.Advance(1.0 / 6.0);
    EXPECT_NEAR(b.GetStrength(), 1.f, 1e-4f);
    b.SetStrength(1.f, 3.f);
    EXPECT_EQ(b.fStarts, 1);
}

// Lowering to 0 stops on every call while the strength is above 0, and
// tells the brain when asked to; once at 0 nothing runs.
TEST_F(BehaviorTest, FadeOutStopsOnEveryCallUntilZero) {
    Log log;
    StopBrain brain("b", &log);
    CountingBehavior b;
    b.Init(nullptr, false, &brain, nullptr, 7);
    b.SetFlags(voArmatureBehavior::kBehaviorFlagNotifyOnStop);
    b.SetStrength(1.f, 0.f);
    ASSERT_EQ(b.fStarts, 1);

    b.SetStrength(0.f, 5.f);
    EXPECT_EQ(b.fStops, 1);
    fClock.Advance(0.16);
    EXPECT_NEAR(b.GetStrength(), 0.2f, 1e-3f);
    b.SetStrength(0.f, 5.f);
    EXPECT_EQ(b.fStops, 2);
    fClock.Advance(0.16);
    EXPECT_EQ(b.GetStrength(), 0.f);
    b.SetStrength(0.f, 5.f);
    b.SetStrength(0.f, 5.f);
    EXPECT_EQ(b.fStops, 2);
    EXPECT_EQ(b.fStarts, 1);
    EXPECT_EQ(brain.fStopped, (std::vector<int>{7, 7}));
}

// A rate that gives no positive duration sets the strength at once.
TEST_F(BehaviorTest, RatesWithoutDurationSetAtOnce) {
    for (float rate : {0.f, -1.f, -3.f}) {
        SCOPED_TRACE(rate);
        CountingBehavior b;
        b.Init(nullptr, false, nullptr, nullptr, 0);
        b.SetStrength(1.f, rate);
        EXPECT_EQ(b.GetStrength(), 1.f);
        EXPECT_EQ(b.fStarts, 1);
        b.SetStrength(0.f, rate);
        EXPECT_EQ(b.GetStrength(), 0.f);
        EXPECT_EQ(b.fStops, 1);
    }
}

class BarText : public voDebugText {
public:
    void DrawString(uint16_t, uint16_t y, const ST::string& text, uint32_t, uint8_t) override {
        fLines.push_back(std::to_string(y) + ":" + text.c_str());
    }
    std::vector<std::string> fLines;
};

TEST_F(BehaviorTest, DebugLineDrawsTheStrengthAsABar) {
    struct Case {
        float strength;
        const char* line;
    } cases[] = {
        {0.57f, "         Behavior 12  on |||||"},
        {1.f, "         Behavior 12  on ||||||||||"},
        {0.f, "         Behavior 12 off "},
    };
    for (const Case& c : cases) {
        voArmatureBehavior b;
        b.Init(nullptr, false, nullptr, nullptr, 12);
        b.SetStrength(c.strength, 0.f);
        BarText text;
        int x = 0, y = 10;
        b.DumpDebug(x, y, 12, text);
        EXPECT_EQ(y, 22);
        ASSERT_EQ(text.fLines.size(), 1u);
        EXPECT_EQ(text.fLines[0], std::string("10:") + c.line);
    }
}

// With a clip: attached at blend 0 with its looping, the blend follows the
// strength, a start rewinds and plays it, and the behaviour detaches it as
// it goes.
TEST_F(BehaviorTest, ClipFollowsTheBehavior) {
    voSceneObject* so = nullptr;
    voArmatureMod* arm = AddArmature("Avatar", &so);
    voATCAnim* clip = DoorClip("MaleWave", "Door");
    {
        CountingBehavior b;
        b.Init(clip, true, nullptr, arm, 0);
        voAGAnimInstance* inst = arm->FindAnimInstance("MaleWave");
        ASSERT_NE(inst, nullptr);
        ASSERT_EQ(b.GetAnimInstance(), inst);
        EXPECT_EQ(inst->GetBlend(), 0.f);
        ASSERT_NE(inst->GetTimeConvert(), nullptr);
        EXPECT_TRUE(inst->GetTimeConvert()->IsLooped());

        inst->GetTimeConvert()->SetCurrentAnimTime(0.5f, true);
        b.SetStrength(1.f, 0.f);
        EXPECT_EQ(inst->GetBlend(), 1.f);
        EXPECT_EQ(inst->GetTimeConvert()->CurrentAnimTime(), 0.f);
        EXPECT_FALSE(inst->GetTimeConvert()->IsStopped());

        b.SetStrength(0.f, 2.f);
        EXPECT_TRUE(inst->IsFadingBlend());

        BarText text;
        int x = 0, y = 0;
        b.DumpDebug(x, y, 10, text);
        ASSERT_EQ(text.fLines.size(), 1u);
        EXPECT_EQ(text.fLines[0], "0:            MaleWave  on time:  0.00 ||||||||||");
    }
    EXPECT_EQ(arm->FindAnimInstance("MaleWave"), nullptr);
}

} // namespace
