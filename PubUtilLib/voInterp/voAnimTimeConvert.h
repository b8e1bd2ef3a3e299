// voAnimTimeConvert: turns world time (seconds of the process timer) into the
// animation time of one playing animation (seconds along its clip).
//
// The converter owns the play state of the animation: range and loop range,
// speed, direction, running or stopped, ease-in and ease-out curves, the stop
// points an ease-out may end on, and the event callbacks that fire when the
// animation passes given times or changes state. It is embedded by value in
// whatever plays an animation (layer animations, movie layers, animation
// instances, simple modifiers); that owner is a synchronised object which
// sets itself as owner before using the converter, and every change of play
// state marks the owner's state record dirty.
//
// Each play-state change is recorded as a voATCState valid from a world time
// on, newest first. Queries for a world time are answered from the newest
// state that had begun by then, so a time slightly in the past still gets the
// answer that was valid then; states older than the previous frame are
// dropped. Main thread only. Every answer is finite: an empty loop range
// holds the loop begin rather than dividing by its zero length.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "voCreatable.h"
#include "voInterp/voATCEaseCurves.h"

#include <cstdint>
#include <deque>
#include <vector>

class voAnimCmdMsg;
class voAnimTimeConvertSDLModifier;
class voEventCallbackMsg;
class voSynchedObject;

// One recorded play state.
class voATCState {
public:
    double fStartWorldTime = 0.0;
    float fStartAnimTime = 0.f;
    uint32_t fFlags = 0;
    float fBegin = 0.f;
    float fEnd = 0.f;
    float fLoopBegin = 0.f;
    float fLoopEnd = 0.f;
    float fSpeed = 1.f;
    float fWrapTime = 0.f;
    crRef<voATCEaseCurve> fEaseCurve; // own clone of the curve then current, or null
};

// Newest first.
using voATCStateList = std::deque<voATCState>;

class voAnimTimeConvert : public voCreatable {
    VO_CREATABLE(voAnimTimeConvert, voCreatable)
public:
    // The animation-time flags (streamed).
    enum voAnimTimeFlags : uint32_t {
        kNone = 0x0,
        kStopped = 0x1,
        kLoop = 0x2,
        kBackwards = 0x4,
        kWrap = 0x8,        // playing to fWrapTime around the loop
        kNeedsReset = 0x10, // a play-to command narrowed the range
        kEasingIn = 0x20,   // started and not easing out
        kForcedMove = 0x40, // the time was set directly
        kNoCallbacks = 0x80,
        kFlagsMask = 0xFF,
    };

    enum voEaseCurveType : uint8_t {
        kEaseNone = 0,
        kEaseIn = 1,
        kEaseOut = 2,
        kEaseSpeed = 3,
    };

    enum voAnimEaseTypes : uint8_t {
        kNoEase = 0,
        kConstAccel = 1,
        kSpline = 2,
    };

    voAnimTimeConvert();
    ~voAnimTimeConvert() override;
    voAnimTimeConvert(const voAnimTimeConvert&) = delete;
    voAnimTimeConvert& operator=(const voAnimTimeConvert&) = delete;

    // Owner: the synchronised object whose state carries this play state.
    void SetOwner(voSynchedObject* owner) { fOwner = owner; }
    voSynchedObject* GetOwner() const { return fOwner; }

    // Conversion. WorldToAnimTime is the per-frame evaluation: it advances
    // the play state and fires callbacks. The NoUpdate form answers from the
    // recorded states and changes nothing.
    float WorldToAnimTime(double worldTime);
    float WorldToAnimTimeNoUpdate(double worldTime) const;
    bool IsStoppedAt(double worldTime) const;

    // State queries.
    bool IsStopped() const { return (fFlags & kStopped) != 0; }
    bool IsLooped() const { return (fFlags & kLoop) != 0; }
    bool IsBackwards() const { return (fFlags & kBackwards) != 0; }
    bool IsForewards() const { return !IsBackwards(); }
    bool GetFlag(uint32_t flag) const { return (fFlags & flag) != 0; }
    uint32_t GetFlags() const { return fFlags; }
    float CurrentAnimTime() const { return fCurrentAnimTime; }
    double LastEvalWorldTime() const { return fLastEvalWorldTime; }
    double LastStateChange() const { return fLastStateChange; }
    float GetBegin() const { return fBegin; }
    float GetEnd() const { return fEnd; }
    float GetLoopBegin() const { return fLoopBegin; }
    float GetLoopEnd() const { return fLoopEnd; }
    float GetSpeed() const { return fSpeed; }
    float GetInitialBegin() const { return fInitialBegin; }
    float GetInitialEnd() const { return fInitialEnd; }
    std::vector<float>& GetStopPoints() { return fStopPoints; }
    const std::vector<float>& GetStopPoints() const { return fStopPoints; }
    voATCEaseCurve* GetCurrentEaseCurve() const { return fCurrentEaseCurve; }
    voATCEaseCurve* GetEaseInCurve() const { return fEaseInCurve.Get(); }
    voATCEaseCurve* GetEaseOutCurve() const { return fEaseOutCurve.Get(); }
    const voATCStateList& GetStates() const { return fStates; }

    // Play control. Times without an argument are now (the timer's system
    // seconds); a negative start time also means now.
    void Start(double startWorldTime = -1.0);
    void Stop();
    void Backwards();
    void Forewards();
    void Loop(bool on);
    void SetSpeed(float goal, float rate = 0.f);
    void SetCurrentAnimTime(float animTime, bool jump = false);
    // Replaces the ease-in (easeIn true) or ease-out curve; a type other
    // than kConstAccel or kSpline leaves none.
    void SetEase(bool easeIn, uint8_t type, float minLength, float maxLength, float normLength);
    void PlayToTime(float target);
    void PlayToPercentage(float fraction);

    // Members set without recording a state (owners that build a converter
    // in code).
    void SetFlags(uint32_t flags) { fFlags = flags; }
    void SetBegin(float t) { fBegin = t; }
    void SetEnd(float t) { fEnd = t; }
    void SetInitialBegin(float t) { fInitialBegin = t; }
    void SetInitialEnd(float t) { fInitialEnd = t; }
    void SetLoopBegin(float t) { fLoopBegin = t; }
    void SetLoopEnd(float t) { fLoopEnd = t; }
    void SetLoopPoints(float begin, float end) {
        fLoopBegin = begin;
        fLoopEnd = end;
    }
    void SetStopPoints(const std::vector<float>& points) { fStopPoints = points; }

    // Callbacks. AddCallback takes a reference of its own (null is not
    // added); RemoveCallback drops the entry holding that very message.
    void AddCallback(voEventCallbackMsg* msg);
    void RemoveCallback(voEventCallbackMsg* msg);
    void ClearCallbacks();
    size_t GetNumCallbacks() const { return fCallbackMsgs.size(); }
    voEventCallbackMsg* GetCallback(size_t i) const { return fCallbackMsgs[i]; }

    // Applies an animation command message; always true.
    bool HandleCmd(voAnimCmdMsg* msg);

    // Record: flags, begin, end, loop end, loop begin, speed, the ease-in,
    // ease-out and speed curves as creatables, current animation time (f32),
    // last evaluation world time (f64), the callbacks (u32 count and
    // creatables) and the stop points (u32 count and f32 each). Reading also
    // takes the range as the initial range and records the first state.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // The distance of animation time to a stop point, in the direction of
    // play from animTime, that lies in [minDist, maxDist] nearest normDist;
    // -1 when none does.
    float GetBestStopDist(float minDist, float maxDist, float normDist, float animTime) const;

private:
    // The state glue restores a received play state into the members
    // directly, bypassing the recording that play control does.
    friend class voAnimTimeConvertSDLModifier;

    // Forgets every recorded play state.
    void IClearAllStates() { fStates.clear(); }
    // The time a state gives at worldTime (the state is not stopped).
    float IWorldToAnimTimeNoUpdate(double worldTime, const voATCState& state) const;
    // The newest state begun at or before worldTime, or null.
    const voATCState* IFindState(double worldTime) const;
    // Animation time an ease curve covers between two world times.
    static float ICalcEaseTime(const voATCEaseCurve* curve, double start, double end);
    static double ICurveEnd(const voATCEaseCurve* curve);
    // Records a play state (animTime < 0: the time the old states give).
    void IProcessStateChange(double worldTime, float animTime = -1.f);
    // The final stop.
    void IStop(double worldTime, float animTime);
    // Drops the speed ramp (and the current curve when that was it).
    void IClearSpeedEase();
    // Restores the initial range and direction after a play-to command.
    void IResetAfterPlayTo();
    // Animation time within the loop range after wrapping t forwards or
    // backwards; an empty loop holds the loop begin.
    float IWrapForwards(float t) const;
    float IWrapBackwards(float t) const;

    // Callbacks.
    void ISendCallback(size_t i);
    void ISendCallbacksOfKind(uint16_t event);
    void ICheckTimeCallbacks(float from, float to);
    bool ITimeInFrame(float time, float from, float to) const;

    // Clocks, read through the process timer.
    static double INow();
    static float IFrameDelta();

    // What every frame's evaluation reads comes first, together, so that a
    // frame of many converters touches as few cache lines of each as it can.
    uint32_t fFlags = 0;
    float fBegin = 0.f;
    float fEnd = 0.f;
    float fLoopEnd = 0.f;
    float fLoopBegin = 0.f;
    float fSpeed = 1.f;
    float fCurrentAnimTime = 0.f;
    float fWrapTime = 0.f;
    double fLastEvalWorldTime = 0.0;
    double fLastStateChange = 0.0;
    voATCEaseCurve* fCurrentEaseCurve = nullptr; // one of the three ease curves, or null
    crRef<voATCEaseCurve> fEaseOutCurve;
    std::vector<voEventCallbackMsg*> fCallbackMsgs; // one reference held on each
    voATCStateList fStates;

    voSynchedObject* fOwner = nullptr; // not owned
    std::vector<float> fStopPoints;
    crRef<voATCEaseCurve> fEaseInCurve;
    crRef<voATCEaseCurve> fSpeedEaseCurve;
    float fInitialBegin = 0.f;
    float fInitialEnd = 0.f;
};
