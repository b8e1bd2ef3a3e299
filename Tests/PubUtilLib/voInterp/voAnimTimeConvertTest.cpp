/*
 * Drives the converter from world time to animation time through clips, loops, easing, commands,
 * callbacks and its record. A Harness ties one converter to an owner, a receiver that logs events
 * and a clock that only moves forwards; a scenario builds a stopped clip, adds callbacks, starts
 * it, then evaluates at later and later times and compares times and events. The order matters,
 * because an evaluation stops the clip, ends curves and sends callbacks as it passes them. Later
 * tests cover the owner's dirty state, the kept history of states, the record, and receivers that
 * change the callback list during a send.
 */
#include "voInterp/voAnimTimeConvert.h"
#include "CoreLib/crStream.h"
#include "vnNetCommon/vnNetCommonCreatable.h"
#include "voInterp/voInterpCreatable.h"
#include "voMessage/voAnimCmdMsg.h"

#include "PubUtilLib/voInterp/InterpTestSupport.h"
#include "support/GameClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using ATC = voAnimTimeConvert;
using Events = std::vector<std::string>;

// An owner that records the state names it is asked to dirty; it can answer
// class queries as a layer animation or an animation master.
class TestOwner : public voSynchedObject {
public:
    // With 0 the owner answers only as its base class does, which is the case of an owner that is
    // neither kind of animation.
    explicit TestOwner(uint16_t answersAs = 0) : fAnswersAs(answersAs) {}
    voCreatable* GetInterface(uint16_t index) override {
        if (fAnswersAs && index == fAnswersAs)
            return this;
        return voSynchedObject::GetInterface(index);
    }
    // Returns true without passing the call on, so a test sees the request itself and no synch
    // state is sent or stored. A flag other than 0 fails the test that caused it.
    bool DirtySynchState(const ST::string& name, uint32_t flags) override {
        fDirtied.push_back(name.c_str());
        EXPECT_EQ(flags, 0u);
        return true;
    }
    std::vector<std::string> fDirtied;

private:
    uint16_t fAnswersAs;
};

// One converter with its owner, a callback receiver and the game clock.
// Times given to the harness are seconds after its start; the clock only
// moves forwards, in steps longer than the timer's smoothing.
class Harness {
public:
    // The members are built in the order of their declaration, so the resource manager exists
    // before the two keys are made. They go in reverse: the converter first, while its owner and
    // the receiver are still held by their keys.
    Harness(uint16_t ownerAnswersAs = 0)
        : fOwner(new TestOwner(ownerAnswersAs)), fReceiver(new interptest::CallbackReceiver) {
        fOwnerKey = fMgr->MakeKey("owner", fOwner);
        fReceiverKey = fMgr->MakeKey("receiver", fReceiver);
        fT0 = test::GameClock::Now();
        fATC.SetOwner(fOwner);
    }
    // Empties the list while the manager and the receiver's key are still there, before the
    // members are destroyed.
    ~Harness() { fATC.ClearCallbacks(); }

    // A stopped clip over [begin, end] at begin, as an owner builds one.
    ATC& Clip(float begin, float end, bool loop = false, float loopBegin = -1.f,
              float loopEnd = -1.f) {
        // Replaces all flags at once, so a clip begins stopped, forwards and without a loop
        // whatever was set before. Commands later clamp to the initial range and return to it, so
        // it is set along with the current one.
        fATC.SetFlags(ATC::kStopped);
        fATC.SetBegin(begin);
        fATC.SetEnd(end);
        fATC.SetInitialBegin(begin);
        fATC.SetInitialEnd(end);
        fATC.SetCurrentAnimTime(begin, true);
        // A negative loop point means the matching end of the clip, so Clip(0, 4, true) loops over
        // all of [0, 4]. A loop point below 0 cannot be asked for this way.
        fATC.SetLoopPoints(loopBegin < 0 ? begin : loopBegin, loopEnd < 0 ? end : loopEnd);
        fATC.Loop(loop);
        fATC.SetSpeed(1.f, 0.f);
        // Drops events caused by the setup. Callbacks belong after this call, so that a scenario
        // sees just those of its own steps.
        fReceiver->Take();
        return fATC;
    }

    // Moves the clock to t seconds after the start (if later than now).
    double At(double t) {
        const double target = fT0 + t;
        const double now = test::GameClock::Now();
        // A time that is not later than now leaves the clock alone, so At(0) right after
        // construction gives the start time without a step.
        if (target > now + 1e-9) {
            EXPECT_GT(target - now, 0.15) << "clock steps must exceed the smoothing";
            fClock.Advance(target - now);
        }
        return test::GameClock::Now();
    }
    // The per-frame evaluation at t.
    float Eval(double t) { return fATC.WorldToAnimTime(At(t)); }

    void Callback(voEventCallbackMsg::CallbackEvent event, float time = 0.f, int16_t repeats = -1) {
        auto* cb = new voEventCallbackMsg(fReceiverKey, event, 0, time, repeats);
        fATC.AddCallback(cb);
        // The list took its own reference in AddCallback; giving back the one from new leaves the
        // list as the sole holder. A one-shot callback is then freed when it leaves the list.
        cb->UnRef();
    }

    // A command message; fill sets its arguments.
    void Cmd(std::initializer_list<int> cmds, std::function<void(voAnimCmdMsg&)> fill = {}) {
        // Several commands may share one message and its arguments; the message is released at the
        // end of this call. Commands take effect at the present clock time, so a scenario moves
        // the clock first.
        crRef<voAnimCmdMsg> msg(new voAnimCmdMsg, crStealRef);
        for (int c : cmds)
            msg->SetCmd(c);
        if (fill)
            fill(*msg);
        EXPECT_TRUE(fATC.HandleCmd(msg.Get()));
    }

    Events Take() { return fReceiver->Take(); }

    test::TestResMgrScope fMgr;
    test::GameClock fClock;
    TestOwner* fOwner; // held by its key
    interptest::CallbackReceiver* fReceiver;
    voKey fOwnerKey;
    voKey fReceiverKey;
    double fT0;
    ATC fATC;
};

struct Scenario {
    const char* name;
    std::function<void(Harness&)> run;
};

const Scenario kScenarios[] = {
    {"forward clip past its end stops exactly at the end, stop before end callbacks",
     [](Harness& h) {
         // The evaluation at 3 s overshoots the end by 1 s, and the result must be exactly 2,
         // hence the exact comparison. The later evaluation at 4 s sends nothing more, since the
         // stop has been dealt with.
         ATC& atc = h.Clip(0, 2);
         h.Callback(voEventCallbackMsg::kStart);
         h.Callback(voEventCallbackMsg::kStop);
         h.Callback(voEventCallbackMsg::kEnd);
         atc.Start(h.At(0));
         EXPECT_EQ(h.Take(), (Events{"start"}));
         EXPECT_FLOAT_EQ(h.Eval(1), 1.f);
         EXPECT_EQ(atc.WorldToAnimTime(h.At(3)), 2.f);
         EXPECT_EQ(h.Take(), (Events{"stop", "end"}));
         EXPECT_TRUE(atc.IsStopped());
         EXPECT_FALSE(atc.GetFlag(ATC::kEasingIn));
         EXPECT_EQ(h.Eval(4), 2.f);
         EXPECT_TRUE(h.Take().empty());
         // Times in the recent past are answered as they were then.
         EXPECT_FALSE(atc.IsStoppedAt(h.fT0 + 1));
         EXPECT_TRUE(atc.IsStoppedAt(h.fT0 + 3.5));
         EXPECT_FLOAT_EQ(atc.WorldToAnimTimeNoUpdate(h.fT0 + 2), 2.f);
         // Callback senders are the owner.
         ASSERT_FALSE(h.fReceiver->fSenders.empty());
         EXPECT_EQ(h.fReceiver->fSenders.back(), h.fOwnerKey);
     }},
    {"looping clip wraps by the loop length and fires callbacks in both pieces",
     [](Harness& h) {
         // The loop is 2 s long. At 3.5 s play has run from 2.5 to 3 and on from 1 to 1.5, so both
         // callbacks are due. They are reported as 1.20 then 2.80, although play passes 2.80
         // first. At 6 s the time is 1.5 + 2.5 - 2 = 2.
         ATC& atc = h.Clip(0, 4, true, 1, 3);
         h.Callback(voEventCallbackMsg::kTime, 2.8f);
         h.Callback(voEventCallbackMsg::kTime, 1.2f);
         atc.Start(h.At(0));
         EXPECT_FLOAT_EQ(h.Eval(2.5), 2.5f);
         EXPECT_EQ(h.Take(), (Events{"time@1.20"}));
         EXPECT_FLOAT_EQ(h.Eval(3.5), 1.5f);
         EXPECT_EQ(h.Take(), (Events{"time@1.20", "time@2.80"}));
         EXPECT_FLOAT_EQ(h.Eval(6), 2.f);
         EXPECT_FALSE(atc.IsStopped());
         // The recorded states give the same answer without updating.
         EXPECT_FLOAT_EQ(atc.WorldToAnimTimeNoUpdate(h.fT0 + 6), 2.f);
     }},
    {"clip started beyond its loop end plays to the end and stops",
     [](Harness& h) {
         // The start at 5 lies past the loop end 4, so the loop never takes hold. After 3 s the
         // time is 8, and after 6 s it would be 11, which is cut to the end at 10.
         ATC& atc = h.Clip(0, 10, true, 2, 4);
         atc.SetCurrentAnimTime(5, true);
         atc.Start(h.At(0));
         EXPECT_FLOAT_EQ(h.Eval(3), 8.f);
         EXPECT_EQ(h.Eval(6), 10.f);
         EXPECT_TRUE(atc.IsStopped());
     }},
    {"start at the end of a forward clip restarts from the beginning",
     [](Harness& h) {
         ATC& atc = h.Clip(1, 3);
         // Standing at the end, a forward start would have nothing to play. It goes back to 1
         // instead, so half a second gives 1.5.
         atc.SetCurrentAnimTime(3, true);
         atc.Start(h.At(0));
         EXPECT_FLOAT_EQ(h.Eval(0.5), 1.5f);
     }},
    {"backwards play runs down to the beginning",
     [](Harness& h) {
         ATC& atc = h.Clip(0, 4);
         h.Callback(voEventCallbackMsg::kReverse);
         h.Callback(voEventCallbackMsg::kBegin);
         // The clip is built at its beginning, where backwards play would end at once; it has to
         // be moved to the end first.
         atc.SetCurrentAnimTime(4, true);
         atc.Backwards();
         EXPECT_EQ(h.Take(), (Events{"reverse"}));
         atc.Backwards(); // already backwards: nothing
         EXPECT_TRUE(h.Take().empty());
         atc.Start(h.At(0));
         EXPECT_FLOAT_EQ(h.Eval(1), 3.f);
         EXPECT_EQ(h.Eval(5), 0.f);
         EXPECT_EQ(h.Take(), (Events{"begin"}));
         EXPECT_TRUE(atc.IsStopped());
     }},
    {"looping backwards wraps from the loop begin to the loop end",
     [](Harness& h) {
         // From 2, 1.5 s backwards gives 0.5, which is 0.5 below the loop begin, so the time comes
         // in again from the loop end: 3 - 0.5 = 2.5.
         ATC& atc = h.Clip(0, 4, true, 1, 3);
         atc.SetCurrentAnimTime(2, true);
         atc.Backwards();
         atc.Start(h.At(0));
         EXPECT_FLOAT_EQ(h.Eval(1.5), 2.5f);
     }},
    {"an empty loop range holds the loop begin instead of dividing by zero",
     [](Harness& h) {
         // Wrapping takes a remainder by the loop length, which is 0 here. The stop search below
         // counts up in steps of that same length and would not advance either; the stop point 2
         // lies 1 ahead of the time 1.
         ATC& atc = h.Clip(0, 4, true, 2, 2);
         atc.SetCurrentAnimTime(1, true);
         atc.Start(h.At(0));
         EXPECT_EQ(h.Eval(3), 2.f);
         EXPECT_EQ(atc.WorldToAnimTimeNoUpdate(h.fT0 + 3), 2.f);
         atc.GetStopPoints() = {2.f, 3.f};
         EXPECT_EQ(atc.GetBestStopDist(0.f, 100.f, 1.f, 1.f), 1.f); // ends, no endless loop
     }},
    {"ease-in ramps the speed up from zero",
     [](Harness& h) {
         ATC& atc = h.Clip(0, 100);
         // The speed is t / 2 during the ease, so the time is t^2 / 4: 0.25 at 1 s and 1 at 2 s.
         // After that it runs at full speed, and the current curve is dropped.
         atc.SetEase(true, ATC::kConstAccel, 2, 2, 2);
         atc.Start(h.At(0));
         EXPECT_EQ(atc.GetCurrentEaseCurve(), atc.GetEaseInCurve());
         EXPECT_FLOAT_EQ(h.Eval(1), 0.25f);
         EXPECT_FLOAT_EQ(h.Eval(2), 1.f);
         EXPECT_FLOAT_EQ(h.Eval(3), 2.f);
         EXPECT_EQ(atc.GetCurrentEaseCurve(), nullptr);
     }},
    {"speed changes: a rate ramps over |change / rate| seconds, no rate is immediate",
     [](Harness& h) {
         ATC& atc = h.Clip(0, 100);
         atc.Start(h.At(0));
         EXPECT_FLOAT_EQ(h.Eval(1), 1.f);
         // The speed goes from 1 to 3 at 1 per second, so the ramp takes 2 s. The time is 1 + 1 +
         // 0.5 = 2.5 after one second, 1 + 2 * 2 = 5 at the end of the ramp, and gains 3 a second
         // from there.
         atc.SetSpeed(3, 1);
         EXPECT_FLOAT_EQ(atc.GetCurrentEaseCurve()->fLength, 2.f);
         EXPECT_FLOAT_EQ(h.Eval(2), 2.5f);
         EXPECT_FLOAT_EQ(h.Eval(3), 5.f);
         EXPECT_FLOAT_EQ(h.Eval(4), 8.f);
         atc.SetSpeed(2, 0);
         EXPECT_EQ(atc.GetCurrentEaseCurve(), nullptr);
         EXPECT_FLOAT_EQ(h.Eval(5), 10.f);
         // Speed 0 holds the time, finitely.
         h.Cmd({voAnimCmdMsg::kSetSpeed}, [](voAnimCmdMsg& m) { m.fSpeed = 0; });
         EXPECT_FLOAT_EQ(h.Eval(6), 10.f);
         // With the speed already at 0 there is no change left to ramp, so the ramp length is 0 /
         // 1 = 0. The time must still hold at 10.
         h.Cmd({voAnimCmdMsg::kSetSpeed}, [](voAnimCmdMsg& m) {
             m.fSpeed = 0;
             m.fSpeedChangeRate = 1;
         });
         EXPECT_FLOAT_EQ(h.Eval(7), 10.f);
     }},
    {"a speed change after the ease-in ended starts from the speed, not the curve beyond its end",
     [](Harness& h) {
         ATC& atc = h.Clip(0, 100);
         atc.SetEase(true, ATC::kSpline, 2, 2, 2);
         atc.Start(h.At(0));
         EXPECT_GT(h.Eval(1), 0.f);
         h.At(4); // the curve ended at 2, no evaluation since
         ASSERT_EQ(atc.GetCurrentEaseCurve(), atc.GetEaseInCurve());
         // The ease-in curve is still current, though 4 s is twice its length. Its polynomial at u
         // = 2 would give 12 - 16 = -4, so the ramp must take the reached speed 1 as its start: |3
         // - 1| / 1 = 2 s.
         atc.SetSpeed(3, 1);
         const voATCEaseCurve* ramp = atc.GetCurrentEaseCurve();
         ASSERT_NE(ramp, nullptr);
         EXPECT_FLOAT_EQ(ramp->fStartSpeed, 1.f);
         EXPECT_FLOAT_EQ(ramp->fLength, 2.f);
     }},
    {"stop with an ease-out ends on the stop point that fits its distance range",
     [](Harness& h) {
         ATC& atc = h.Clip(0, 100);
         // The ease-out falls from 1 to 0, so a length covers half its number in distance. The
         // stop at 6 finds 5 behind it and 20 too far away, while 7.25 is 1.25 ahead and in range.
         // The mean speed 0.5 makes the length 1.25 / 0.5 = 2.5 s, which ends at 8.5 s, before the
         // evaluation at 9.
         atc.SetEase(false, ATC::kConstAccel, 0.5f, 4, 2); // 0.25 to 2, normally 1
         atc.SetStopPoints({5.f, 7.25f, 20.f});
         h.Callback(voEventCallbackMsg::kStop);
         atc.Start(h.At(0));
         EXPECT_FLOAT_EQ(h.Eval(6), 6.f);
         atc.Stop();
         EXPECT_FALSE(atc.IsStopped()); // easing out
         atc.Stop();                    // a stop already easing out changes nothing
         EXPECT_FLOAT_EQ(atc.GetEaseOutCurve()->fLength, 2.5f);
         EXPECT_GT(h.Eval(7), 6.f);
         EXPECT_FALSE(atc.IsStopped());
         EXPECT_NEAR(h.Eval(9), 7.25f, 1e-4f);
         EXPECT_TRUE(atc.IsStopped());
         EXPECT_EQ(h.Take(), (Events{"stop"}));
     }},
    {"stop with an ease-out and no fitting stop point covers the normal distance",
     [](Harness& h) {
         ATC& atc = h.Clip(0, 100);
         atc.SetEase(false, ATC::kSpline, 0.5f, 4, 2);
         // The only stop point is 14 away, beyond the largest distance 2. The normal length 2
         // covers 1, so the clip ends at 7.
         atc.SetStopPoints({20.f});
         atc.Start(h.At(0));
         EXPECT_FLOAT_EQ(h.Eval(6), 6.f);
         atc.Stop();
         EXPECT_NEAR(h.Eval(9), 7.f, 1e-4f);
         EXPECT_TRUE(atc.IsStopped());
     }},
    {"best stop distance counts loops forwards and backwards",
     [](Harness& h) {
         // The arguments are least, greatest and preferred distance, then the current time. The
         // loop is 4 long, so from 5 the point 3 is 3 - 5 + 4 = 2 away, then 6, then 10. The
         // preferred 5.5 picks 6 and 1 picks 2; between 7 and 9 there is no candidate, which gives
         // -1.
         ATC& atc = h.Clip(0, 10, true, 2, 6);
         atc.SetStopPoints({3.f, 8.f});
         // Forwards from 5: 3 lies in the loop (candidates 2, 6, 10 ...);
         // 8 lies beyond the loop end and is skipped.
         EXPECT_FLOAT_EQ(atc.GetBestStopDist(0, 20, 5.5f, 5), 6.f);
         EXPECT_FLOAT_EQ(atc.GetBestStopDist(0, 20, 1, 5), 2.f);
         EXPECT_EQ(atc.GetBestStopDist(7, 9, 8, 5), -1.f);
         // Forwards from beyond the loop: only 8 counts.
         EXPECT_FLOAT_EQ(atc.GetBestStopDist(0, 20, 0, 7), 1.f);
         // Backwards from 5: 3 gives 2, 6, 10 ...
         atc.SetFlags(atc.GetFlags() | ATC::kBackwards);
         EXPECT_FLOAT_EQ(atc.GetBestStopDist(0, 20, 9, 5), 10.f);
         // A maximum beyond float precision still ends the count.
         atc.SetFlags(atc.GetFlags() & ~ATC::kBackwards);
         // Above 2^24 adding the loop length 1 no longer changes a float, so a count that only
         // waited for the distance to pass 1e30 would never end.
         atc.SetLoopPoints(0, 1);
         atc.SetStopPoints({0.5f});
         EXPECT_FLOAT_EQ(atc.GetBestStopDist(0, 1e30f, 0.5f, 0), 0.5f);
     }},
    {"play-to-time behind a looping clip wraps round and stops there, then resets",
     [](Harness& h) {
         ATC& atc = h.Clip(0, 4, true);
         atc.Start(h.At(0));
         EXPECT_FLOAT_EQ(h.Eval(3), 3.f);
         // The target 1 is behind the time 3, so the clip plays on through the loop end and needs
         // 2 s to get there. At 4.5 s it has wrapped to 0.5. At 5.25 s it would be at 1.25, so it
         // stops at exactly 1 and drops the temporary flags.
         h.Cmd({voAnimCmdMsg::kPlayToTime}, [](voAnimCmdMsg& m) { m.fTime = 1; });
         EXPECT_TRUE(atc.GetFlag(ATC::kWrap));
         EXPECT_FLOAT_EQ(h.Eval(4.5), 0.5f);
         EXPECT_FALSE(atc.IsStopped());
         EXPECT_FLOAT_EQ(h.Eval(5.25), 1.f);
         EXPECT_TRUE(atc.IsStopped());
         EXPECT_FALSE(atc.GetFlag(ATC::kWrap));
         EXPECT_FALSE(atc.GetFlag(ATC::kNeedsReset));
     }},
    {"play-to-time ahead narrows the range until the next command",
     [](Harness& h) {
         ATC& atc = h.Clip(0, 4);
         atc.Start(h.At(0));
         EXPECT_FLOAT_EQ(h.Eval(1), 1.f);
         // Half of the range [0, 4] is 2, which becomes the end for now. The next command,
         // whatever it asks, first puts the full range back, so setting the loop makes the end 4
         // again.
         h.Cmd({voAnimCmdMsg::kPlayToPercentage}, [](voAnimCmdMsg& m) { m.fTime = 0.5f; });
         EXPECT_EQ(atc.GetEnd(), 2.f);
         EXPECT_FLOAT_EQ(h.Eval(1.5), 1.5f);
         h.Cmd({voAnimCmdMsg::kSetLooping});
         EXPECT_EQ(atc.GetEnd(), 4.f);
         EXPECT_TRUE(atc.IsLooped());
         EXPECT_FALSE(atc.GetFlag(ATC::kNeedsReset));
     }},
    {"play-to-time behind a clip that does not loop plays backwards to it",
     [](Harness& h) {
         ATC& atc = h.Clip(0, 4);
         atc.SetCurrentAnimTime(3, true);
         // The command starts the stopped clip itself, backwards from 3. After 1 s it is at 2;
         // after 3 s it would be at 0 but halts at 1, and that stop gives back the direction and
         // the range.
         h.Cmd({voAnimCmdMsg::kPlayToTime}, [](voAnimCmdMsg& m) { m.fTime = 1; });
         EXPECT_TRUE(atc.IsBackwards());
         EXPECT_FLOAT_EQ(h.Eval(1), 2.f);
         EXPECT_EQ(h.Eval(3), 1.f);
         EXPECT_TRUE(atc.IsStopped());
         EXPECT_TRUE(atc.IsForewards()); // the final stop reset the range
         EXPECT_EQ(atc.GetBegin(), 0.f);
     }},
    {"callbacks with repeats 0 fire once, with -1 every pass",
     [](Harness& h) {
         ATC& atc = h.Clip(0, 1, true);
         // The repeat count is the number of further passes after the first. All three fire in the
         // first pass, then the one with 0 leaves; the one with 1 fires again in the second pass
         // and leaves, so the third pass finds only the endless one.
         h.Callback(voEventCallbackMsg::kTime, 0.5f, -1);
         h.Callback(voEventCallbackMsg::kTime, 0.5f, 0);
         h.Callback(voEventCallbackMsg::kTime, 0.5f, 1);
         atc.Start(h.At(0));
         EXPECT_FLOAT_EQ(h.Eval(0.75), 0.75f);
         EXPECT_EQ(h.Take().size(), 3u);
         EXPECT_EQ(atc.GetNumCallbacks(), 2u);
         EXPECT_FLOAT_EQ(h.Eval(1.6), 0.6f);
         EXPECT_EQ(h.Take().size(), 2u);
         EXPECT_FLOAT_EQ(h.Eval(2.55), 0.55f);
         EXPECT_EQ(h.Take().size(), 1u);
         EXPECT_EQ(atc.GetNumCallbacks(), 1u);
     }},
    {"no-callbacks flag silences every kind",
     [](Harness& h) {
         ATC& atc = h.Clip(0, 1);
         // The flag is added to the present ones, as SetFlags replaces the whole set and would
         // otherwise clear the stopped flag.
         atc.SetFlags(atc.GetFlags() | ATC::kNoCallbacks);
         h.Callback(voEventCallbackMsg::kStart);
         h.Callback(voEventCallbackMsg::kEnd);
         atc.Start(h.At(0));
         h.Eval(2);
         EXPECT_TRUE(h.Take().empty());
     }},
    {"setting the time directly adjusts, and the next stopped evaluation reports",
     [](Harness& h) {
         ATC& atc = h.Clip(0, 4);
         h.Callback(voEventCallbackMsg::kSingleFrameAdjust);
         h.Callback(voEventCallbackMsg::kSingleFrameEval);
         h.Callback(voEventCallbackMsg::kTime, 1.5f);
         // Half of the range is 2. The move from 0 to 2 passes 1.5, so the timed callback comes
         // before the adjust event. The clip stays stopped, but the forced-move flag makes it
         // count as moving until an evaluation has reported the new time and cleared the flag.
         h.Cmd({voAnimCmdMsg::kGoToPercent}, [](voAnimCmdMsg& m) { m.fTime = 0.5f; });
         EXPECT_EQ(h.Take(), (Events{"time@1.50", "adjust"}));
         EXPECT_FALSE(atc.IsStoppedAt(h.fT0 + 1)); // a forced move counts as moving
         EXPECT_EQ(h.Eval(1), 2.f);
         EXPECT_EQ(h.Take(), (Events{"eval"}));
         EXPECT_FALSE(atc.GetFlag(ATC::kForcedMove));
         h.Cmd({voAnimCmdMsg::kGoToTime}, [](voAnimCmdMsg& m) { m.fTime = 9; }); // clamped
         EXPECT_EQ(atc.CurrentAnimTime(), 4.f);
         EXPECT_EQ(h.Take(), (Events{"adjust"})); // a jump checks no times
     }},
    {"range commands keep inside the initial range",
     [](Harness& h) {
         ATC& atc = h.Clip(1, 5);
         // The begin 0 lies below the initial 1 and is raised to it; the end 3 is inside and taken
         // as it is.
         h.Cmd({voAnimCmdMsg::kSetBegin, voAnimCmdMsg::kSetEnd}, [](voAnimCmdMsg& m) {
             m.fBegin = 0;
             m.fEnd = 3;
         });
         EXPECT_EQ(atc.GetBegin(), 1.f);
         EXPECT_EQ(atc.GetEnd(), 3.f);
         h.Cmd({voAnimCmdMsg::kSetBegin}, [](voAnimCmdMsg& m) { m.fBegin = 4; });
         EXPECT_EQ(atc.GetBegin(), 1.f); // begin after end: both back to the initial range
         EXPECT_EQ(atc.GetEnd(), 5.f);
         h.Cmd({voAnimCmdMsg::kSetLoopBegin, voAnimCmdMsg::kSetLoopEnd}, [](voAnimCmdMsg& m) {
             m.fLoopBegin = 2;
             m.fLoopEnd = 3;
         });
         EXPECT_EQ(atc.GetLoopBegin(), 2.f);
         EXPECT_EQ(atc.GetLoopEnd(), 3.f);
     }},
    {"increment forward at the end ends the command handling",
     [](Harness& h) {
         ATC& atc = h.Clip(0, 2);
         atc.SetCurrentAnimTime(2, true);
         // At the end the increment stops the handling of this message, so the play-to command in
         // it has no effect and leaves no range to reset. HandleCmd still returns true, which Cmd
         // checks.
         h.Cmd({voAnimCmdMsg::kIncrementForward, voAnimCmdMsg::kPlayToPercentage},
               [](voAnimCmdMsg& m) { m.fTime = 0.5f; });
         EXPECT_FALSE(atc.GetFlag(ATC::kNeedsReset));
         EXPECT_TRUE(atc.IsStopped());
         // Elsewhere it steps one frame forwards.
         atc.SetCurrentAnimTime(1, true);
         h.At(0.5); // the last clock step is the frame delta: 0.5 s
         h.Cmd({voAnimCmdMsg::kIncrementForward});
         EXPECT_FLOAT_EQ(atc.CurrentAnimTime(), 1.5f);
     }},
    {"toggle, continue, stop and fast-forward commands",
     [](Harness& h) {
         ATC& atc = h.Clip(0, 4, true);
         h.Cmd({voAnimCmdMsg::kToggleState});
         EXPECT_FALSE(atc.IsStopped());
         h.At(1);
         h.Cmd({voAnimCmdMsg::kToggleState});
         EXPECT_TRUE(atc.IsStopped());
         // A looping clip jumps to its end and runs on from there, where the stopped state left by
         // the second toggle would otherwise remain.
         h.Cmd({voAnimCmdMsg::kFastForward});
         EXPECT_EQ(atc.CurrentAnimTime(), 4.f);
         EXPECT_FALSE(atc.IsStopped()); // looping: fast-forward also starts
         h.Cmd({voAnimCmdMsg::kStop});
         h.Cmd({voAnimCmdMsg::kContinue});
         EXPECT_FALSE(atc.IsStopped());
     }},
    {"callbacks are added and removed by command, never from remote messages",
     [](Harness& h) {
         ATC& atc = h.Clip(0, 4);
         crRef<voEventCallbackMsg> cb(
             new voEventCallbackMsg(h.fReceiverKey, voEventCallbackMsg::kStart), crStealRef);
         crRef<voAnimCmdMsg> remote(new voAnimCmdMsg, crStealRef);
         remote->SetCmd(voAnimCmdMsg::kAddCallbacks);
         remote->AddCallback(cb.Get());
         remote->SetBCastFlag(voMessage::kNetCreatedRemotely);
         // Called directly because Cmd would build a message of its own. The add is ignored for
         // the remote flag alone: the same callback in a local message is accepted below.
         atc.HandleCmd(remote.Get());
         EXPECT_EQ(atc.GetNumCallbacks(), 0u);
         h.Cmd({voAnimCmdMsg::kAddCallbacks}, [&](voAnimCmdMsg& m) { m.AddCallback(cb.Get()); });
         ASSERT_EQ(atc.GetNumCallbacks(), 1u);
         EXPECT_EQ(atc.GetCallback(0), cb.Get());
         h.Cmd({voAnimCmdMsg::kRemoveCallbacks}, [&](voAnimCmdMsg& m) { m.AddCallback(cb.Get()); });
         EXPECT_EQ(atc.GetNumCallbacks(), 0u);
         // Releases the last message that still holds the callback. The two messages made by Cmd
         // are gone by then, so only this scope's own reference may be left.
         remote = nullptr;
         EXPECT_EQ(cb->RefCnt(), 1); // every reference taken was given back
     }},
};

TEST(voAnimTimeConvert, Scenarios) {
    for (const Scenario& s : kScenarios) {
        SCOPED_TRACE(s.name);
        // A new harness for each scenario gives a fresh converter, receiver and start time, so no
        // state passes from one to the next.
        Harness h;
        s.run(h);
    }
}

TEST(voAnimTimeConvert, StateChangesDirtyTheOwnersState) {
    struct Case {
        uint16_t answersAs;
        const char* name;
    } cases[] = {{voLayerAnimationIDX, "Layer"}, {voAGMasterModIDX, "AGMaster"}, {0, ""}};
    for (const Case& c : cases) {
        Harness h(c.answersAs);
        h.Clip(0, 4);
        // Building the clip dirties the state as well. Clearing the record leaves the two requests
        // that count, one from Start and one from Stop.
        h.fOwner->fDirtied.clear();
        h.fATC.Start(h.At(0));
        h.fATC.Stop();
        EXPECT_EQ(h.fOwner->fDirtied, (std::vector<std::string>{c.name, c.name}));
    }
}

TEST(voAnimTimeConvert, OldStatesAreDroppedAndStaleChangesIgnored) {
    Harness h;
    ATC& atc = h.Clip(0, 100, true);
    atc.Start(h.At(0));
    // The speed alternates between 2 and 1, so each round really changes it and adds a state.
    // Without the clean-up the history would hold about twenty of them.
    for (int i = 1; i <= 20; ++i) {
        h.Eval(i);
        atc.SetSpeed(1.f + (i % 2), 0.f);
    }
    // Only the states back to one frame before the last evaluation remain.
    EXPECT_LE(atc.GetStates().size(), 3u);
    const size_t before = atc.GetStates().size();
    // The history is ordered by time, so a change dated at 1 s, long before the newest state,
    // cannot be put in and leaves the count as it was.
    atc.Start(h.fT0 + 1); // older than the newest state: ignored
    EXPECT_EQ(atc.GetStates().size(), before);
}

TEST(voAnimTimeConvert, RecordRoundTrip) {
    Harness h;
    ATC& atc = h.Clip(0.5f, 6);
    // The values differ from their neighbours and from the defaults of Clip, so two fields swapped
    // in reading or writing would show. The loop points lie inside the clip and the current time
    // is not at its beginning.
    atc.SetLoopPoints(1, 5);
    atc.SetFlags(ATC::kLoop | ATC::kStopped);
    atc.SetEase(true, ATC::kSpline, 1, 3, 2);
    atc.SetEase(false, ATC::kConstAccel, 0.5f, 2, 1);
    atc.SetStopPoints({1.5f, 4.f});
    h.Callback(voEventCallbackMsg::kTime, 2.5f, 3);
    h.Callback(voEventCallbackMsg::kStop);
    atc.SetCurrentAnimTime(2, true);

    crRAMStream stream;
    h.fMgr->WriteCreatable(&stream, &atc);
    stream.Rewind();
    crRef<ATC> back(ATC::ConvertNoRef(h.fMgr->ReadCreatable(&stream)), crStealRef);
    ASSERT_TRUE(back);
    // Reading must use up the record to the last byte; a byte too few or too many would shift
    // whatever follows it in a longer stream.
    EXPECT_EQ(stream.GetPosition(), stream.GetEOF());
    EXPECT_EQ(back->GetFlags(), atc.GetFlags());
    EXPECT_EQ(back->GetBegin(), 0.5f);
    EXPECT_EQ(back->GetInitialBegin(), 0.5f);
    EXPECT_EQ(back->GetEnd(), 6.f);
    EXPECT_EQ(back->GetInitialEnd(), 6.f);
    EXPECT_EQ(back->GetLoopBegin(), 1.f);
    EXPECT_EQ(back->GetLoopEnd(), 5.f);
    EXPECT_EQ(back->CurrentAnimTime(), 2.f);
    EXPECT_EQ(back->LastEvalWorldTime(), atc.LastEvalWorldTime());
    ASSERT_NE(back->GetEaseInCurve(), nullptr);
    EXPECT_EQ(back->GetEaseInCurve()->ClassIndex(), voSplineEaseCurveIDX);
    ASSERT_NE(back->GetEaseOutCurve(), nullptr);
    EXPECT_EQ(back->GetEaseOutCurve()->fNormLength, 1.f);
    EXPECT_EQ(back->GetStopPoints(), (std::vector<float>{1.5f, 4.f}));
    ASSERT_EQ(back->GetNumCallbacks(), 2u);
    EXPECT_EQ(back->GetCallback(0)->GetEventTime(), 2.5f);
    EXPECT_EQ(back->GetCallback(0)->GetRepeats(), 3);
    // The first state: world time 0 at the beginning.
    ASSERT_EQ(back->GetStates().size(), 1u);
    // The history is not restored: the converter begins again with one state at the clip's
    // beginning 0.5, while the current time stays 2.
    EXPECT_EQ(back->GetStates().front().fStartWorldTime, 0.0);
    EXPECT_EQ(back->GetStates().front().fStartAnimTime, 0.5f);
    // This converter lies outside the harness, whose destructor clears only its own list.
    back->ClearCallbacks();
}

// A receiver that empties the converter's callback list from its handler,
// as an owner that resets its animation when told it started.
class ClearingReceiver : public crKeyedObject {
public:
    bool MsgReceive(voMessage* msg) override {
        if (voEventCallbackMsg::ConvertNoRef(msg)) {
            ++fReceived;
            // With fATC left null the receiver merely counts.
            if (fATC)
                fATC->ClearCallbacks();
            return true;
        }
        return crKeyedObject::MsgReceive(msg);
    }
    ATC* fATC = nullptr;
    int fReceived = 0;
};

// The dispatcher delivers at once, so the receiver releases the list's
// references while the converter is still inside the send; the converter
// must neither read the freed message nor erase an entry that is gone.
TEST(voAnimTimeConvert, ReceiverMayClearTheCallbacksWhileTheyAreSent) {
    // The counts take different ways after a send: 0 is removed, 2 is counted down and -1 is left
    // alone. Each way must cope with a message that is already gone.
    for (int16_t repeats : {0, 2, -1}) {
        SCOPED_TRACE(repeats);
        Harness h;
        auto* receiver = new ClearingReceiver;
        const voKey key = h.fMgr->MakeKey("clearing", receiver);
        receiver->fATC = &h.fATC;
        ATC& atc = h.Clip(0, 4);
        for (int i = 0; i < 2; ++i) {
            auto* cb = new voEventCallbackMsg(key, voEventCallbackMsg::kStart, 0, 0.f, repeats);
            atc.AddCallback(cb);
            cb->UnRef(); // the converter's list holds the only reference
        }
        atc.Start(h.At(0));
        // Two callbacks wait for the start, but the first delivery empties the list, so the second
        // must not be sent.
        EXPECT_EQ(receiver->fReceived, 1);
        EXPECT_EQ(atc.GetNumCallbacks(), 0u);
    }
}

// A receiver that removes another callback shifts the list under the walk:
// the sent entry is found again by identity, not by its old index.
TEST(voAnimTimeConvert, CallbackFoundAgainAfterTheListChanged) {
    Harness h;
    ATC& atc = h.Clip(0, 4);
    crRef<voEventCallbackMsg> first(
        new voEventCallbackMsg(h.fReceiverKey, voEventCallbackMsg::kStop, 0, 0.f, -1), crStealRef);
    atc.AddCallback(first.Get());

    class Remover : public crKeyedObject {
    public:
        bool MsgReceive(voMessage* msg) override {
            if (voEventCallbackMsg::ConvertNoRef(msg)) {
                // The victim is a plain pointer; it stays valid after the removal because the test
                // holds its own reference in first.
                fATC->RemoveCallback(fVictim);
                return true;
            }
            return crKeyedObject::MsgReceive(msg);
        }
        ATC* fATC = nullptr;
        voEventCallbackMsg* fVictim = nullptr;
    };
    auto* remover = new Remover;
    const voKey key = h.fMgr->MakeKey("remover", remover);
    remover->fATC = &atc;
    remover->fVictim = first.Get();
    auto* once = new voEventCallbackMsg(key, voEventCallbackMsg::kStart, 0, 0.f, 0);
    // The list is now the victim at 0 and the one-shot at 1. Sending the one-shot removes the
    // victim and moves the one-shot to 0, so its old index 1 lies past the end when it is to be
    // erased.
    atc.AddCallback(once);
    once->UnRef();

    atc.Start(h.At(0));
    // The fired one-shot left the list, the removed one too; nothing else
    // was erased in their place.
    EXPECT_EQ(atc.GetNumCallbacks(), 0u);
    // Adding the removed callback again shows that the list still works and that the message
    // itself was not harmed.
    atc.AddCallback(first.Get());
    atc.Stop();
    h.Eval(1);
    EXPECT_EQ(h.Take(), (Events{"stop"}));
}

TEST(voAnimTimeConvert, RecordWithImpossibleCountsIsRefused) {
    Harness h;
    crRAMStream stream;
    // The fields follow the order in which Read takes them, up to the callback count. The count is
    // far larger than the stream, which ends right after it, so Read must neither allocate for it
    // nor loop over it.
    stream.WriteLE32(0);
    for (int i = 0; i < 5; ++i)
        stream.WriteLEFloat(1.f);
    for (int i = 0; i < 3; ++i)
        stream.WriteLE16(0x8000);
    stream.WriteLEFloat(0.f);
    stream.WriteLEDouble(0.0);
    stream.WriteLE32(0x7FFFFFFF); // callbacks
    stream.Rewind();
    crRef<ATC> atc(new ATC, crStealRef);
    atc->Read(&stream, h.fMgr.Get());
    EXPECT_EQ(atc->GetNumCallbacks(), 0u);
    EXPECT_TRUE(atc->GetStopPoints().empty());
}

// A looping clip whose loop range is empty freezes at the loop start once it
// gets there, in either direction, and keeps running (it never stops).
TEST(voAnimTimeConvert, EmptyLoopRangeFreezesAtTheLoopStart) {
    struct Case {
        float loopAt, start;
        bool backwards;
        std::vector<float> expected; // at 0.5, 1, 1.5, 2.5, 5 seconds
    } cases[] = {
        {2, 0, false, {0.5f, 1, 1.5f, 2, 2}}, {2, 2, false, {2, 2, 2, 2, 2}},
        {0, 0, false, {0, 0, 0, 0, 0}},       {2, 4, true, {3.5f, 3, 2.5f, 2, 2}},
        {2, 3, true, {2.5f, 2, 2, 2, 2}},
    };
    // The first case runs 0.5, 1, 1.5 and would be at 2.5 but holds at 2. Going backwards from 4
    // it gives 3.5, 3, 2.5 and holds at 2 as well. Halves are exact in a float, so the lists can
    // be compared for equality.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "loop at " << c.loopAt << " from " << c.start
                                        << (c.backwards ? " backwards" : ""));
        Harness h;
        ATC& atc = h.Clip(0, 4, true, c.loopAt, c.loopAt);
        atc.SetCurrentAnimTime(c.start, true);
        if (c.backwards)
            atc.Backwards();
        atc.Start(h.At(0));
        std::vector<float> got;
        for (double t : {0.5, 1.0, 1.5, 2.5, 5.0})
            got.push_back(h.Eval(t));
        EXPECT_EQ(got, c.expected);
        EXPECT_FALSE(atc.IsStopped());
    }
}

} // namespace
