// Putting a time converter into a state record and restoring one from it.

#include "GlueTestSupport.h"

#include "voInterp/voAnimTimeConvert.h"
#include "voInterp/voAnimTimeConvertSDLModifier.h"
#include "voSDL/voSimpleStateVariable.h"

namespace {

using namespace gluetest;

// Checks how the glue copies a time converter into an "ATC" record and how a record is applied
// back to a converter. The tests prepare a converter, fill a record through IPutATC or set single
// variables by hand, then pass it to ISetCurrentATC and compare flags, times, states and ease
// curve. Both sides find variables by name, so the names here must match the ones the glue asks
// for. SetUp parses this text first, since a record is built from the description's name.
const char* const kATCText = R"(
STATEDESC ATC
{
    VERSION 1
    VAR int    flags[1]
    VAR float  lastStateAnimTime[1]
    VAR float  loopBegin[1]
    VAR float  loopEnd[1]
    VAR float  speed[1]
    VAR double lastStateChange[1]
    VAR int    currentEaseCurve[1]
    VAR double currentEaseBeginWorldTime[1]
}
)";

using Glue = voAnimTimeConvertSDLModifier;

class ATCGlueTest : public GlueFixture {
protected:
    void SetUp() override {
        GlueFixture::SetUp();
        Parse(kATCText);
    }

    // A converter with both ease curves, a loop and a recorded state.
    static void Prepare(voAnimTimeConvert& atc) {
        // Both curves must exist before a record is applied, because the record carries only a
        // code that selects one of the converter's own curves.
        atc.SetEase(true, voAnimTimeConvert::kConstAccel, 1.f, 1.f, 1.f);
        atc.SetEase(false, voAnimTimeConvert::kSpline, 2.f, 2.f, 2.f);
        atc.SetBegin(0.f);
        atc.SetEnd(10.f);
        atc.SetLoopPoints(1.f, 9.f);
    }

    // The -1 start value matches none of the expected codes, so a variable that Get leaves
    // unwritten fails the comparison.
    static int IntVar(const voStateDataRecord& rec, const char* name) {
        int v = -1;
        rec.FindVar(name)->Get(&v);
        return v;
    }
};

TEST_F(ATCGlueTest, AConverterTravelsThroughARecord) {
    voAnimTimeConvert sender;
    Prepare(sender);
    sender.SetFlags(voAnimTimeConvert::kLoop);
    sender.SetSpeed(2.f);                  // records a state now
    sender.SetCurrentAnimTime(4.5f, true); // and another, the newest
    // The newest state stands at the front of the list. Its world time is kept here because the
    // receiver must take over that moment, not the time of the restore.
    const voATCState newest = sender.GetStates().front();

    voStateDataRecord rec("ATC");
    Glue::IPutATC(&rec, &sender);
    EXPECT_EQ(rec.GetNumUsedVars(), 8);
    EXPECT_EQ(IntVar(rec, "currentEaseCurve"), Glue::kEaseCodeNone);
    double beginTime = -1.0;
    rec.FindVar("currentEaseBeginWorldTime")->Get(&beginTime);
    EXPECT_EQ(beginTime, 0.0);

    voAnimTimeConvert receiver;
    Prepare(receiver);
    // Two speed changes give the receiver older states of its own, so a single state after the
    // restore shows that the list was replaced and not added to.
    receiver.SetSpeed(1.f);
    receiver.SetSpeed(3.f);
    Glue::ISetCurrentATC(&rec, &receiver);

    EXPECT_EQ(receiver.GetFlags(), voAnimTimeConvert::kLoop | voAnimTimeConvert::kForcedMove)
        << "the sender's flags and a forced move";
    EXPECT_EQ(receiver.GetLoopBegin(), 1.f);
    EXPECT_EQ(receiver.GetLoopEnd(), 9.f);
    EXPECT_EQ(receiver.GetSpeed(), 2.f);
    EXPECT_EQ(receiver.CurrentAnimTime(), 4.5f);
    EXPECT_EQ(receiver.LastEvalWorldTime(), newest.fStartWorldTime);
    ASSERT_EQ(receiver.GetStates().size(), 1u) << "one state replaces the old ones";
    EXPECT_EQ(receiver.GetStates().front().fStartWorldTime, newest.fStartWorldTime);
    EXPECT_EQ(receiver.GetStates().front().fStartAnimTime, 4.5f);
    EXPECT_EQ(receiver.GetCurrentEaseCurve(), nullptr);
}

TEST_F(ATCGlueTest, TheCurrentEaseCurveIsChosenByItsCode) {
    struct Case {
        int code;
        int before; // curve current before restoring: 0 none, 1 in, 2 out
        int after;  // curve current afterwards, same coding
    };
    const Case cases[] = {
        {Glue::kEaseCodeNone, 1, 0},
        {Glue::kEaseCodeIn, 0, 1},
        {Glue::kEaseCodeOut, 1, 2},
        {Glue::kEaseCodeSpeed, 1, 0}, // the sender's speed ramp becomes none
        {7, 2, 2},                    // an unknown code keeps the curve
        {7, 0, 0},
    };
    for (const Case& c : cases) {
        voAnimTimeConvert atc;
        Prepare(atc);
        // Returns the converter's own curve objects, so the checks below compare identity and not
        // just equal settings.
        auto curve = [&](int which) -> voATCEaseCurve* {
            return which == 1 ? atc.GetEaseInCurve() : which == 2 ? atc.GetEaseOutCurve() : nullptr;
        };

        // Make "before" current through a record of its own.
        voStateDataRecord setup("ATC");
        // The 0, 1, 2 coding of "before" doubles as the record's code for none, in and out, so it
        // can be stored directly.
        setup.FindVar("currentEaseCurve")->Set(c.before);
        Glue::ISetCurrentATC(&setup, &atc);
        ASSERT_EQ(atc.GetCurrentEaseCurve(), curve(c.before));

        voStateDataRecord rec("ATC");
        rec.FindVar("currentEaseCurve")->Set(c.code);
        // The begin time goes to whichever curve is current after the code is applied. With code 7
        // and the out curve current, that curve stays and still gets 12.5.
        rec.FindVar("currentEaseBeginWorldTime")->Set(12.5);
        Glue::ISetCurrentATC(&rec, &atc);
        EXPECT_EQ(atc.GetCurrentEaseCurve(), curve(c.after)) << "code " << c.code;
        if (atc.GetCurrentEaseCurve()) {
            EXPECT_EQ(atc.GetCurrentEaseCurve()->fBeginWorldTime, 12.5) << "code " << c.code;
        }
    }
}

TEST_F(ATCGlueTest, ASpeedRampIsSentAsCodeThree) {
    voAnimTimeConvert atc;
    Prepare(atc);
    atc.SetFlags(voAnimTimeConvert::kEasingIn);
    atc.SetSpeed(2.f, 1.f); // ramps from the current speed at rate 1
    // Stops the test when no ramp curve was made, as its begin time is read through this pointer
    // below.
    ASSERT_NE(atc.GetCurrentEaseCurve(), nullptr);

    voStateDataRecord rec("ATC");
    Glue::IPutATC(&rec, &atc);
    EXPECT_EQ(IntVar(rec, "currentEaseCurve"), Glue::kEaseCodeSpeed);
    double beginTime = -1.0;
    rec.FindVar("currentEaseBeginWorldTime")->Get(&beginTime);
    EXPECT_EQ(beginTime, atc.GetCurrentEaseCurve()->fBeginWorldTime);

    // The receiver ends up without a current curve.
    voAnimTimeConvert receiver;
    Prepare(receiver);
    // The receiver gets a ramp through the same calls as the sender, so a null curve afterwards
    // comes from the restore.
    receiver.SetFlags(voAnimTimeConvert::kEasingIn);
    receiver.SetSpeed(3.f, 1.f);
    Glue::ISetCurrentATC(&rec, &receiver);
    EXPECT_EQ(receiver.GetCurrentEaseCurve(), nullptr);
}

TEST_F(ATCGlueTest, ARecordWithoutUsedVariablesLeavesTheConverterAlone) {
    voAnimTimeConvert atc;
    Prepare(atc);
    atc.SetSpeed(2.f);
    atc.SetCurrentAnimTime(3.f, true);
    const size_t states = atc.GetStates().size();
    const uint32_t flags = atc.GetFlags();

    // A fresh record has no variable marked as used, so its default values must not overwrite the
    // speed, flags or states set above.
    voStateDataRecord empty("ATC");
    Glue::ISetCurrentATC(&empty, &atc);
    EXPECT_EQ(atc.GetStates().size(), states);
    EXPECT_EQ(atc.GetFlags(), flags);
    EXPECT_EQ(atc.CurrentAnimTime(), 3.f);
    EXPECT_EQ(atc.GetSpeed(), 2.f);
}

} // namespace
