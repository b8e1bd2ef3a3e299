/*
 * Turns world time into animation time, with looping, easing, stop targets and callbacks.
 * Play-control calls change live flags, range, speed and ease curve, and each accepted change
 * pushes a snapshot onto fStates, newest first. WorldToAnimTime advances the live position from
 * the last evaluation and fires callbacks and stops on the way; the NoUpdate variants are const
 * and answer from the snapshots alone. Both follow the same arithmetic, so a change to looping or
 * easing rules belongs in both. Messages enter through HandleCmd, which maps them to the same
 * control calls.
 */
#include "voInterp/voAnimTimeConvert.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnTimer/crTimer.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voNestedCreatable.h"
#include "voStatusLog/voStatusLog.h"
#include "vogDispatch.h"

#include <algorithm>
#include <cmath>

voAnimTimeConvert::voAnimTimeConvert() = default;

voAnimTimeConvert::~voAnimTimeConvert() {
    // The callback list holds counted references through raw pointers, so they must be released by
    // hand here.
    ClearCallbacks();
}

double voAnimTimeConvert::INow() {
    return crTimer::GetSysSeconds();
}

float voAnimTimeConvert::IFrameDelta() {
    return crTimer::GetDelSysSeconds();
}

// ---------------------------------------------------------------------------
// Recorded states

const voATCState* voAnimTimeConvert::IFindState(double worldTime) const {
    // The list is ordered newest first, so the first state that began at or before worldTime is
    // the one in force then. With states starting at 10, 8 and 5, time 9 finds the one from 8;
    // time 4 finds none and gives null.
    for (const voATCState& state : fStates) {
        if (state.fStartWorldTime <= worldTime)
            return &state;
    }
    return nullptr;
}

double voAnimTimeConvert::ICurveEnd(const voATCEaseCurve* curve) {
    return curve->fBeginWorldTime + curve->fLength;
}

// Animation distance covered along the curve between two world times, as the difference of two
// curve positions. Both times are made relative to the curve's begin and kept inside it: for a
// curve beginning at 100 with length 2, the span 99 to 101.5 is measured from 0 to 1.5. A span
// that starts at or after the curve's end gives 0, and the caller adds any constant-speed
// remainder.
float voAnimTimeConvert::ICalcEaseTime(const voATCEaseCurve* curve, double start, double end) {
    const float a = static_cast<float>(std::max(0.0, start - curve->fBeginWorldTime));
    if (curve->fLength <= a)
        return 0.f;
    const float b =
        static_cast<float>(std::min<double>(curve->fLength, end - curve->fBeginWorldTime));
    return curve->PositionGivenTime(b) - curve->PositionGivenTime(a);
}

// Folds a time past the loop end back into the loop. With a loop from 2 to 10, t = 11 gives 2 +
// fmod(9, 8) = 3. An empty or inverted loop gives fLoopBegin, which also keeps a zero divisor out
// of fmod.
float voAnimTimeConvert::IWrapForwards(float t) const {
    const float length = fLoopEnd - fLoopBegin;
    if (length <= 0.f)
        return fLoopBegin;
    return fLoopBegin + std::fmod(t - fLoopBegin, length);
}

// Mirror of IWrapForwards, measured down from the loop end: with a loop from 2 to 10, t = 1 gives
// 10 - fmod(9, 8) = 9. A whole number of loops lands on fLoopEnd here, but on fLoopBegin when
// going forwards.
float voAnimTimeConvert::IWrapBackwards(float t) const {
    const float length = fLoopEnd - fLoopBegin;
    if (length <= 0.f)
        return fLoopBegin;
    return fLoopEnd - std::fmod(fLoopEnd - t, length);
}

// Computes the position from the snapshot alone, measuring from its start time and start position
// rather than from the last frame. It must not read live members such as fSpeed or fLoopEnd, since
// those may have changed after the state was recorded.
float voAnimTimeConvert::IWorldToAnimTimeNoUpdate(double worldTime, const voATCState& state) const {
    float delta;
    const voATCEaseCurve* curve = state.fEaseCurve.Get();
    if (!curve) {
        delta = static_cast<float>(worldTime - state.fStartWorldTime) * state.fSpeed;
    } else {
        delta = ICalcEaseTime(curve, state.fStartWorldTime, worldTime);
        const double curveEnd = ICurveEnd(curve);
        // Past the curve's end, a state that was easing in carries on at full speed, while one
        // that was easing out stands still and adds nothing.
        if (worldTime > curveEnd && (state.fFlags & kEasingIn))
            delta += static_cast<float>(worldTime - curveEnd) * state.fSpeed;
    }
    if (state.fFlags & kBackwards)
        delta = -delta;

    float t = state.fStartAnimTime + delta;
    const float s = state.fStartAnimTime;
    const float loopLength = state.fLoopEnd - state.fLoopBegin;
    if (state.fFlags & kLoop) {
        if (delta >= 0.f) {
            // Play that began beyond the loop never enters it, so it is only held at the range
            // end.
            if (s > state.fLoopEnd)
                t = std::min(state.fEnd, t);
            else if (t > state.fLoopEnd)
                t = loopLength > 0.f
                        ? state.fLoopBegin + std::fmod(t - state.fLoopBegin, loopLength)
                        : state.fLoopBegin;
            // A wrap target ahead of the start position caps the result, so the time does not run
            // past the point where play is to stop.
            if ((state.fFlags & kWrap) && state.fWrapTime > s)
                t = std::min(t, state.fWrapTime);
        } else {
            if (s < state.fLoopBegin)
                t = std::max(state.fBegin, t);
            else if (t < state.fLoopBegin)
                t = loopLength > 0.f ? state.fLoopEnd - std::fmod(state.fLoopEnd - t, loopLength)
                                     : state.fLoopBegin;
            if (state.fFlags & kWrap)
                t = std::max(t, state.fWrapTime);
        }
    } else if (t < state.fBegin || t > state.fEnd) {
        // Without looping, the direction of travel picks the end to rest on, not the side that t
        // fell out of.
        t = delta >= 0.f ? state.fEnd : state.fBegin;
    }
    return t;
}

float voAnimTimeConvert::WorldToAnimTimeNoUpdate(double worldTime) const {
    const voATCState* state = IFindState(worldTime);
    // With no state old enough the answer is 0. A stopped state needs no arithmetic: its start
    // position is where it rests.
    if (!state)
        return 0.f;
    if (state->fFlags & kStopped)
        return state->fStartAnimTime;
    return IWorldToAnimTimeNoUpdate(worldTime, *state);
}

bool voAnimTimeConvert::IsStoppedAt(double worldTime) const {
    uint32_t flags;
    // After the last change the live flags are current; at or before it the snapshot decides. A
    // time older than all the snapshots counts as stopped.
    if (worldTime > fLastStateChange) {
        flags = fFlags;
    } else {
        const voATCState* state = IFindState(worldTime);
        if (!state)
            return true;
        flags = state->fFlags;
    }
    // A pending forced move makes a stopped converter report that it is not stopped, until
    // WorldToAnimTime has evaluated once and cleared the flag.
    return (flags & kStopped) && !(flags & kForcedMove);
}

// Records the live settings as the state in force from worldTime on. A negative animTime means
// that the position is to be worked out from the states recorded so far; callers pass -1 for that.
// Callers must update flags, speed and curve first, because the snapshot copies them as they are
// now.
void voAnimTimeConvert::IProcessStateChange(double worldTime, float animTime) {
    // A change dated before the newest state is dropped whole, which keeps fStates sorted for
    // IFindState. An equal time is accepted, and the later entry then hides the earlier one.
    if (!fStates.empty() && worldTime < fStates.front().fStartWorldTime)
        return;

    fLastStateChange = worldTime;
    voATCState state;
    state.fStartWorldTime = worldTime;
    if (animTime >= 0.f) {
        state.fStartAnimTime = animTime;
    } else {
        // This must run before the new state is pushed: the earlier states describe the motion up
        // to this moment, with the old speed and direction.
        state.fStartAnimTime = WorldToAnimTimeNoUpdate(worldTime);
    }
    state.fFlags = fFlags;
    state.fBegin = fBegin;
    state.fEnd = fEnd;
    state.fLoopBegin = fLoopBegin;
    state.fLoopEnd = fLoopEnd;
    state.fSpeed = fSpeed;
    state.fWrapTime = fWrapTime;
    // The live curve is recalculated and given new begin times by Start, Stop and SetSpeed, so the
    // snapshot needs its own copy to go on describing the past.
    if (fCurrentEaseCurve)
        state.fEaseCurve = crRef<voATCEaseCurve>(fCurrentEaseCurve->Clone(), crStealRef);
    fStates.push_front(std::move(state));

    // Keep the states back to the first one that was already valid one frame
    // before the last evaluation; nothing asks about older times.
    const double oldest = fLastEvalWorldTime - IFrameDelta();
    // With states starting at 10, 8, 5 and 1 and oldest = 7, this keeps 10, 8 and 5: the state
    // from 5 is still the one in force at 7, and only the one from 1 goes.
    size_t keep = 0;
    while (keep < fStates.size()) {
        ++keep;
        if (fStates[keep - 1].fStartWorldTime <= oldest)
            break;
    }
    fStates.resize(keep);

    // Every accepted change is reported to the owner for synchronisation, under a name chosen by
    // which interface the owner offers.
    if (fOwner) {
        ST::string name;
        if (fOwner->GetInterface(voLayerAnimationIDX))
            name = ST::string("Layer");
        else if (fOwner->GetInterface(voAGMasterModIDX))
            name = ST::string("AGMaster");
        fOwner->DirtySynchState(name, 0);
    }
}

// ---------------------------------------------------------------------------
// Per-frame evaluation

float voAnimTimeConvert::WorldToAnimTime(double worldTime) {
    if (worldTime < fLastStateChange) {
        // A time before the last change: answer as the states did then.
        fCurrentAnimTime = WorldToAnimTimeNoUpdate(worldTime);
        fLastEvalWorldTime = worldTime;
        return fCurrentAnimTime;
    }

    // A state change since the last evaluation moves the starting point to that change. Otherwise
    // the time before it would be counted again at the new speed or direction.
    if (fLastStateChange >= fLastEvalWorldTime && !fStates.empty()) {
        fLastEvalWorldTime = fLastStateChange;
        fCurrentAnimTime = fStates.front().fStartAnimTime;
    }

    // Nothing moves while stopped or when no time has passed. A forced move still gets its one
    // evaluation callback here, and then its flag is cleared.
    if ((fFlags & kStopped) || worldTime == fLastEvalWorldTime) {
        if (fFlags & kForcedMove)
            ISendCallbacksOfKind(voEventCallbackMsg::kSingleFrameEval);
        fLastEvalWorldTime = worldTime;
        fFlags &= ~kForcedMove;
        return fCurrentAnimTime;
    }

    float delta;
    if (!fCurrentEaseCurve) {
        delta = static_cast<float>(worldTime - fLastEvalWorldTime) * fSpeed;
    } else {
        delta = ICalcEaseTime(fCurrentEaseCurve, fLastEvalWorldTime, worldTime);
        const double curveEnd = ICurveEnd(fCurrentEaseCurve);
        // The frame can straddle the curve's end. With the end 0.1 s before worldTime and a speed
        // of 2, an ease-in adds a further 0.2 at constant speed. The curve is then retired, so
        // later frames use fSpeed directly.
        if (worldTime > curveEnd) {
            if (fFlags & kEasingIn)
                delta += static_cast<float>(worldTime - curveEnd) * fSpeed;
            fCurrentEaseCurve = nullptr;
            fSpeedEaseCurve = nullptr;
        }
    }
    if (fFlags & kBackwards)
        delta = -delta;

    const float prev = fCurrentAnimTime;
    float t = prev + delta;
    // The loop rules depend on where this stretch of play began, not on the previous frame: play
    // that started outside the loop, on the far side, runs on to the range end instead of looping.
    const float s = fStates.empty() ? prev : fStates.front().fStartAnimTime;
    const bool wrap = (fFlags & kWrap) != 0;

    // IStop may restore the range narrowed by PlayToTime and so change fBegin and fEnd. The
    // position is taken by value, so the converter still rests on the limit that was in force when
    // it got there. The flag test prevents a second stop in the same frame.
    auto stopAt = [this, worldTime](float x) {
        if (!(fFlags & kStopped))
            IStop(worldTime, x);
        return x;
    };
    // Stops only when this step crosses the target: with prev 4 and target 5, x = 6 stops at 5,
    // while prev 7 and x = 8 pass on because the target lies behind.
    auto wrapCheck = [&](float x) {
        return (prev < fWrapTime && fWrapTime <= x) ? stopAt(fWrapTime) : x;
    };
    auto backWrapCheck = [&](float x) { return fWrapTime >= x ? stopAt(fWrapTime) : x; };

    float result;
    if (fFlags & kLoop) {
        if (delta >= 0.f) {
            if (s > fLoopEnd) {
                // The play began beyond the loop: it runs to the end.
                if (t > fEnd) {
                    result = stopAt(fEnd);
                    if (wrap)
                        result = wrapCheck(fEnd);
                } else {
                    result = wrap ? wrapCheck(t) : t;
                }
            } else if (t > fLoopEnd) {
                // Once wrapped, t has restarted from the loop begin, so a plain comparison with
                // the target is enough; prev is still near the loop end and would fail the
                // crossing test in wrapCheck. In a loop from 0 to 10, play from 8 to target 3
                // wraps first and stops when it reaches 3.
                t = IWrapForwards(t);
                result = (wrap && t >= fWrapTime) ? stopAt(fWrapTime) : t;
            } else {
                result = wrap ? wrapCheck(t) : t;
            }
        } else {
            if (s < fLoopBegin) {
                if (t < fBegin) {
                    result = stopAt(fBegin);
                    if (wrap)
                        result = backWrapCheck(fBegin);
                } else {
                    result = wrap ? backWrapCheck(t) : t;
                }
            } else if (t < fLoopBegin) {
                t = IWrapBackwards(t);
                result = wrap ? backWrapCheck(t) : t;
            } else {
                result = wrap ? backWrapCheck(t) : t;
            }
        }
    } else if (t < fBegin || t > fEnd) {
        result = stopAt(delta >= 0.f ? fEnd : fBegin);
    } else {
        result = t;
    }

    // Most converters have no callbacks; they skip the call every frame.
    if (!fCallbackMsgs.empty())
        ICheckTimeCallbacks(prev, result);
    fLastEvalWorldTime = worldTime;

    // An ease-out only slows the motion; the real stop, with its flag, state and callbacks,
    // happens here once the curve has run out. The kStopped test avoids stopping twice when a
    // range limit was reached in the same frame.
    if (fEaseOutCurve && !(fFlags & kEasingIn) && worldTime >= ICurveEnd(fEaseOutCurve.Get()) &&
        !(fFlags & kStopped))
        IStop(worldTime, result);

    fCurrentAnimTime = result;
    return result;
}

// ---------------------------------------------------------------------------
// Play control

void voAnimTimeConvert::Start(double startWorldTime) {
    // A repeated start for the very same moment would only duplicate the state and the start
    // callbacks.
    if ((fFlags & kEasingIn) && startWorldTime == fLastStateChange)
        return;

    fFlags |= kEasingIn;
    const double st = startWorldTime < 0.0 ? INow() : startWorldTime;

    if (fEaseInCurve) {
        float cur = 0.f;
        if (fCurrentEaseCurve && st < ICurveEnd(fCurrentEaseCurve))
            cur = fCurrentEaseCurve->VelocityGivenTime(
                static_cast<float>(st - fCurrentEaseCurve->fBeginWorldTime));
        if (fSpeed >= cur) {
            fEaseInCurve->RecalcToSpeed(0.f, fSpeed);
            // The curve's begin is moved back by the time it needs to reach the current speed. On
            // a steady ramp from 0 to 1 over 2 s, a current speed of 0.5 puts the begin 1 s before
            // st.
            fEaseInCurve->fBeginWorldTime = st - fEaseInCurve->TimeGivenVelocity(cur);
            fCurrentEaseCurve = fEaseInCurve.Get();
        } else {
            // Faster than the curve's goal already: ramp down at its rate.
            const float length = fEaseInCurve->fLength;
            SetSpeed(fSpeed, length != 0.f ? fEaseInCurve->fSpeed / length : 0.f);
        }
    }

    ISendCallbacksOfKind(voEventCallbackMsg::kStart);
    fFlags &= ~kStopped;

    // Play that rests on the end it is heading for starts over from the opposite end; otherwise it
    // would stop again at once. In other cases -1 continues from the position the recorded states
    // give.
    float animTime = -1.f;
    if (!(fFlags & kBackwards) && fCurrentAnimTime == fEnd)
        animTime = fBegin;
    else if ((fFlags & kBackwards) && fCurrentAnimTime == fBegin)
        animTime = fEnd;
    IProcessStateChange(st, animTime);
}

// Stops at once when there is no ease-out curve; otherwise it only starts the slowdown, and
// WorldToAnimTime completes the stop later. With kEasingIn cleared and kStopped not yet set, the
// converter is in its ease-out, and a second call in that phase has no effect.
void voAnimTimeConvert::Stop() {
    if (fFlags & kStopped)
        return;
    if (fEaseOutCurve && !(fFlags & kEasingIn))
        return; // already easing out

    const double now = INow();
    const float x = WorldToAnimTimeNoUpdate(now);
    fFlags &= ~kEasingIn;

    if (!fEaseOutCurve) {
        IStop(now, fCurrentAnimTime);
        return;
    }

    float cur = fSpeed;
    if (fCurrentEaseCurve && now < ICurveEnd(fCurrentEaseCurve))
        cur = fCurrentEaseCurve->VelocityGivenTime(
            static_cast<float>(now - fCurrentEaseCurve->fBeginWorldTime));
    voATCEaseCurve* out = fEaseOutCurve.Get();
    // The curve starts from the larger of the two speeds, so the current speed always lies on it
    // and TimeGivenVelocity below can find the point at which to enter.
    out->RecalcToSpeed(std::max(cur, fSpeed), 0.f);

    const float minDist = out->GetMinDistance();
    const float maxDist = out->GetMaxDistance();
    float normDist = out->GetNormDistance();
    // Stop points let the slowdown end on a chosen position: the reachable one closest to the
    // normal stopping distance wins. A result of -1 means that none is reachable, and the normal
    // distance stays.
    if (!fStopPoints.empty()) {
        const float best = GetBestStopDist(minDist, maxDist, normDist, x);
        if (best != -1.f)
            normDist = best;
    }

    out->SetLengthOnDistance(normDist);
    out->fBeginWorldTime = now - out->TimeGivenVelocity(cur);
    fCurrentEaseCurve = out;
    IProcessStateChange(now, -1.f);
}

// Picks the distance to a stop point that lies within minDist to maxDist and is nearest to
// normDist, or -1 if none does. Distances are measured in the direction of play. In a loop from 0
// to 10 at time 8, point 3 gives -5, 5, 15 and so on; with limits 2 and 12 only 5 qualifies.
float voAnimTimeConvert::GetBestStopDist(float minDist, float maxDist, float normDist,
                                         float animTime) const {
    const bool backwards = (fFlags & kBackwards) != 0;
    const bool looping = (fFlags & kLoop) != 0;
    const float loopLength = fLoopEnd - fLoopBegin;

    float best = -1.f;
    float bestError = 0.f;
    auto consider = [&](float d) {
        if (d < minDist || d > maxDist)
            return;
        const float error = std::fabs(d - normDist);
        if (best == -1.f || error < bestError) {
            best = d;
            bestError = error;
        }
    };
    // Candidates d0, d0 + L, d0 + 2L ... up to the maximum; an empty loop
    // gives the first only.
    auto considerLooped = [&](float d0) {
        if (loopLength <= 0.f) {
            consider(d0);
            return;
        }
        for (float d = d0; d <= maxDist;) {
            consider(d);
            const float next = d + loopLength;
            if (next <= d)
                break; // a loop too short to move the sum any further
            d = next;
        }
    };

    for (float p : fStopPoints) {
        if (!looping) {
            consider(backwards ? animTime - p : p - animTime);
        } else if (!backwards) {
            // Skips points that play cannot reach: from inside or before the loop it never gets
            // past the loop end, and from beyond the loop it never comes back. The backwards
            // branch mirrors this at the loop begin.
            if (animTime > fLoopEnd ? p < fLoopEnd : p > fLoopEnd)
                continue;
            if (p >= fLoopBegin && p <= fLoopEnd)
                considerLooped(p - animTime);
            else
                consider(p - animTime);
        } else {
            if (animTime >= fLoopBegin ? p < fLoopBegin : p > fLoopBegin)
                continue;
            if (p >= fLoopBegin && p <= fLoopEnd)
                considerLooped(animTime - p);
            else
                consider(animTime - p);
        }
    }
    return best;
}

// fCurrentEaseCurve is a plain pointer to one of the held curves, so it is cleared before the
// speed curve it may point to is released.
void voAnimTimeConvert::IClearSpeedEase() {
    if (fCurrentEaseCurve && fCurrentEaseCurve == fSpeedEaseCurve.Get())
        fCurrentEaseCurve = nullptr;
    fSpeedEaseCurve = nullptr;
}

// Undoes the temporary range, direction and wrap target set by PlayToTime. The range goes back to
// the initial one, not to the one in use just before that call.
void voAnimTimeConvert::IResetAfterPlayTo() {
    fBegin = fInitialBegin;
    fEnd = fInitialEnd;
    Forewards();
    fFlags &= ~(kWrap | kNeedsReset);
}

// The common end of every stop. Flags and range are settled before the state is recorded, so the
// snapshot shows the final settings, and the stop callbacks go out last, when a receiver already
// sees the converter stopped.
void voAnimTimeConvert::IStop(double worldTime, float animTime) {
    IClearSpeedEase();
    fFlags &= ~kEasingIn;
    fFlags |= kStopped;
    if (fFlags & kNeedsReset)
        IResetAfterPlayTo();
    IProcessStateChange(worldTime, animTime);
    ISendCallbacksOfKind(voEventCallbackMsg::kStop);
}

// Changes the play speed, at once for rate 0, or along a constant-acceleration curve if the
// converter is easing in or running. While it is stopped or easing out, a non-zero rate only
// stores the new goal.
void voAnimTimeConvert::SetSpeed(float goal, float rate) {
    const float previous = fSpeed;
    fSpeed = goal;
    if (rate == 0.f) {
        fSpeedEaseCurve = nullptr;
        fCurrentEaseCurve = nullptr;
    } else if (fFlags & kEasingIn) {
        const double now = INow();
        // A curve evaluated past its end extrapolates its cubic or its
        // acceleration; once it has ended the speed is the previous one,
        // as Start and Stop read it.
        const float cur = fCurrentEaseCurve && now < ICurveEnd(fCurrentEaseCurve)
                              ? fCurrentEaseCurve->VelocityGivenTime(
                                    static_cast<float>(now - fCurrentEaseCurve->fBeginWorldTime))
                              : previous;
        if (fSpeedEaseCurve) {
            fSpeedEaseCurve->RecalcToSpeed(cur, goal);
            fSpeedEaseCurve->SetLengthOnRate(rate);
        } else {
            // The ramp lasts as long as the speed difference needs at the given rate: from 1 to 3
            // at rate 2 takes 1 s.
            const float length = std::fabs((goal - cur) / rate);
            fSpeedEaseCurve = crRef<voATCEaseCurve>(
                voATCEaseCurve::CreateEaseCurve(kConstAccel, length, length, length, cur, goal),
                crStealRef);
        }
        fSpeedEaseCurve->fBeginWorldTime = now;
        fCurrentEaseCurve = fSpeedEaseCurve.Get();
    }
    // Passing -1 has the position worked out from the older states, so the time up to now still
    // counts at the old speed.
    IProcessStateChange(INow(), -1.f);
}

// Moves to animTime even while stopped. With jump false the move counts as travel and fires the
// time callbacks between the old and new positions; with jump true they are skipped.
void voAnimTimeConvert::SetCurrentAnimTime(float animTime, bool jump) {
    fFlags |= kForcedMove;
    if (!jump)
        ICheckTimeCallbacks(fCurrentAnimTime, animTime);
    fCurrentAnimTime = animTime;
    ISendCallbacksOfKind(voEventCallbackMsg::kSingleFrameAdjust);
    IProcessStateChange(INow(), fCurrentAnimTime);
}

// Does nothing when already running backwards, so no extra reverse callback or state arises. The
// current position is recorded as the new start, because from here on the distance is counted in
// the other direction.
void voAnimTimeConvert::Backwards() {
    if (fFlags & kBackwards)
        return;
    ISendCallbacksOfKind(voEventCallbackMsg::kReverse);
    fFlags |= kBackwards;
    IProcessStateChange(INow(), fCurrentAnimTime);
}

void voAnimTimeConvert::Forewards() {
    if (!(fFlags & kBackwards))
        return;
    ISendCallbacksOfKind(voEventCallbackMsg::kReverse);
    fFlags &= ~kBackwards;
    IProcessStateChange(INow(), fCurrentAnimTime);
}

void voAnimTimeConvert::Loop(bool on) {
    if (on)
        fFlags |= kLoop;
    else
        fFlags &= ~kLoop;
    IProcessStateChange(INow(), fCurrentAnimTime);
}

void voAnimTimeConvert::SetEase(bool easeIn, uint8_t type, float minLength, float maxLength,
                                float normLength) {
    crRef<voATCEaseCurve>& slot = easeIn ? fEaseInCurve : fEaseOutCurve;
    // Replacing the slot may free the curve that is in use, so the plain pointer to it is dropped
    // first.
    if (fCurrentEaseCurve && fCurrentEaseCurve == slot.Get())
        fCurrentEaseCurve = nullptr;
    slot = crRef<voATCEaseCurve>(voATCEaseCurve::CreateEaseCurve(type, minLength, maxLength,
                                                                 normLength, easeIn ? 0.f : fSpeed,
                                                                 easeIn ? fSpeed : 0.f),
                                 crStealRef);
}

// Plays to target and stops there. A target ahead becomes the range end. One behind is reached by
// looping round when kLoop is set, or by playing backwards: from 8 to target 3 without a loop,
// fBegin becomes 3. kNeedsReset has IStop or the next command undo these settings.
void voAnimTimeConvert::PlayToTime(float target) {
    fFlags |= kNeedsReset;
    if (fCurrentAnimTime <= target) {
        fEnd = target;
    } else if (fFlags & kLoop) {
        fWrapTime = target;
        fFlags |= kWrap;
    } else {
        fBegin = target;
        Backwards();
    }
    Start();
}

// The fraction applies to the range in force now: 0.25 of 2 to 10 plays to 4.
void voAnimTimeConvert::PlayToPercentage(float fraction) {
    PlayToTime(fBegin + (fEnd - fBegin) * fraction);
}

// ---------------------------------------------------------------------------
// Callbacks

void voAnimTimeConvert::AddCallback(voEventCallbackMsg* msg) {
    if (!msg)
        return;
    msg->Ref();
    fCallbackMsgs.push_back(msg);
}

void voAnimTimeConvert::RemoveCallback(voEventCallbackMsg* msg) {
    // Walks from the back so that erasing does not disturb the indices still to come. A message
    // added several times is removed each time, with one reference released per entry.
    for (size_t i = fCallbackMsgs.size(); i-- > 0;) {
        if (fCallbackMsgs[i] == msg) {
            fCallbackMsgs.erase(fCallbackMsgs.begin() + i);
            msg->UnRef();
        }
    }
}

void voAnimTimeConvert::ClearCallbacks() {
    std::vector<voEventCallbackMsg*> old;
    // The list is emptied before any reference is released, so code that runs when a message goes
    // away finds no half-cleared list.
    old.swap(fCallbackMsgs);
    for (voEventCallbackMsg* msg : old)
        msg->UnRef();
}

void voAnimTimeConvert::ISendCallback(size_t i) {
    voEventCallbackMsg* msg = fCallbackMsgs[i];
    if (fOwner) {
        // A message that travels over the network is sent only where the owner is locally owned,
        // so that other machines do not send it as well. Returning here leaves its repeat count
        // untouched.
        if (msg->HasBCastFlag(voMessage::kNetPropagate) &&
            fOwner->IsLocallyOwned() != voSynchedObject::kYes)
            return;
        msg->SetSender(fOwner->GetKey());
    } else {
        msg->SetSender(voKey());
    }
    // The dispatcher may deliver at once, and a receiver may then remove,
    // clear or add callbacks of this very converter: the list entry's
    // reference is no longer enough to keep the message alive, and index i
    // may name another entry or none. Hold a reference across the send and
    // find the entry again afterwards.
    const crRef<voEventCallbackMsg> held(msg);
    msg->Ref(); // the dispatcher's, released after delivery
    vogDispatch::MsgSend(msg);

    const auto entry = i < fCallbackMsgs.size() && fCallbackMsgs[i] == msg
                           ? fCallbackMsgs.begin() + static_cast<ptrdiff_t>(i)
                           : std::find(fCallbackMsgs.begin(), fCallbackMsgs.end(), msg);
    if (entry == fCallbackMsgs.end())
        return; // the receiver already took it off the list
    // A count of 0 makes this the last delivery, a positive count goes down by one, and a negative
    // one repeats without end. A count of 2 therefore gives three deliveries. Releasing the list's
    // reference is harmless here, since held keeps the message until the method returns.
    const int16_t repeats = msg->GetRepeats();
    if (repeats == 0) {
        fCallbackMsgs.erase(entry);
        msg->UnRef();
    } else if (repeats > 0) {
        msg->SetRepeats(repeats - 1);
    }
}

void voAnimTimeConvert::ISendCallbacksOfKind(uint16_t event) {
    if (fFlags & kNoCallbacks)
        return;
    // Goes from the back because ISendCallback may erase the entry it sends. A receiver may
    // shorten the list further, hence the second bounds test before each access.
    for (size_t i = fCallbackMsgs.size(); i-- > 0;) {
        if (i < fCallbackMsgs.size() && fCallbackMsgs[i]->GetEvent() == event)
            ISendCallback(i);
    }
}

// Tells whether a step from one position to another touches time, ends included. A step against
// the play direction is read as a wrap through the loop: forwards in a loop from 0 to 10, going
// from 9 to 1 covers 9.5 and 0.5 but not 5. The direction flag must therefore match the movement.
bool voAnimTimeConvert::ITimeInFrame(float time, float from, float to) const {
    if (!(fFlags & kBackwards)) {
        if (from <= to)
            return from <= time && time <= to;
        return (from <= time && time <= fLoopEnd) || (fLoopBegin <= time && time <= to);
    }
    if (to <= from)
        return to <= time && time <= from;
    return (time <= from && time >= fLoopBegin) || (to <= time && time <= fLoopEnd);
}

void voAnimTimeConvert::ICheckTimeCallbacks(float from, float to) {
    if (fFlags & kNoCallbacks)
        return;
    for (size_t i = fCallbackMsgs.size(); i-- > 0;) {
        if (i >= fCallbackMsgs.size())
            continue;
        const voEventCallbackMsg* msg = fCallbackMsgs[i];
        float time;
        switch (msg->GetEvent()) {
        case voEventCallbackMsg::kTime:
            time = msg->GetEventTime();
            break;
        // Begin and end callbacks have no time of their own; they follow the range in force at
        // this moment.
        case voEventCallbackMsg::kBegin:
            time = fBegin;
            break;
        case voEventCallbackMsg::kEnd:
            time = fEnd;
            break;
        default:
            continue;
        }
        if ((time == from && time == to) || ITimeInFrame(time, from, to))
            ISendCallback(i);
    }
}

// ---------------------------------------------------------------------------
// Commands

bool voAnimTimeConvert::HandleCmd(voAnimCmdMsg* msg) {
    // A command ends any pending PlayToTime first, so that the commands below work on the full
    // range and not on the temporary one.
    if (fFlags & kNeedsReset)
        IResetAfterPlayTo();

    const bool remote = msg->HasBCastFlag(voMessage::kNetCreatedRemotely);
    // Messages created on another machine do not alter the callback list; only local ones add or
    // remove entries.
    if (msg->Cmd(voAnimCmdMsg::kAddCallbacks) && !remote) {
        for (size_t i = 0; i < msg->GetNumCallbacks(); ++i)
            AddCallback(msg->GetEventCallback(i));
    }
    if (msg->Cmd(voAnimCmdMsg::kRemoveCallbacks) && !remote) {
        for (size_t i = 0; i < msg->GetNumCallbacks(); ++i) {
            if (voEventCallbackMsg* cb = msg->GetEventCallback(i))
                RemoveCallback(cb);
        }
    }
    if (msg->Cmd(voAnimCmdMsg::kSetBackwards))
        Backwards();
    if (msg->Cmd(voAnimCmdMsg::kSetForewards))
        Forewards();
    if (msg->Cmd(voAnimCmdMsg::kStop))
        Stop();
    if (msg->Cmd(voAnimCmdMsg::kSetLooping)) {
        fFlags |= kLoop;
        IProcessStateChange(INow(), fCurrentAnimTime);
    }
    if (msg->Cmd(voAnimCmdMsg::kUnSetLooping)) {
        fFlags &= ~kLoop;
        IProcessStateChange(INow(), fCurrentAnimTime);
    }
    // New limits can only narrow the initial range. If they cross, both are reset: with an initial
    // 0 to 10, begin 8 and end 5 give 0 to 10 again.
    if (msg->Cmd(voAnimCmdMsg::kSetBegin))
        fBegin = std::max(msg->fBegin, fInitialBegin);
    if (msg->Cmd(voAnimCmdMsg::kSetEnd))
        fEnd = std::min(msg->fEnd, fInitialEnd);
    if (fBegin > fEnd) {
        fBegin = fInitialBegin;
        fEnd = fInitialEnd;
    }
    if (msg->Cmd(voAnimCmdMsg::kSetLoopEnd))
        fLoopEnd = msg->fLoopEnd;
    if (msg->Cmd(voAnimCmdMsg::kSetLoopBegin))
        fLoopBegin = msg->fLoopBegin;
    if (msg->Cmd(voAnimCmdMsg::kSetSpeed))
        SetSpeed(msg->fSpeed, msg->fSpeedChangeRate);
    // std::clamp requires its lower bound not to exceed the upper, and the inner max guarantees
    // that.
    if (msg->Cmd(voAnimCmdMsg::kGoToTime))
        SetCurrentAnimTime(std::clamp(msg->fTime, fBegin, std::max(fBegin, fEnd)), true);
    // fTime is read as a fraction of the range here. As this is not a jump, time callbacks on the
    // way are fired.
    if (msg->Cmd(voAnimCmdMsg::kGoToPercent))
        SetCurrentAnimTime(fBegin + (fEnd - fBegin) * msg->fTime, false);
    if (msg->Cmd(voAnimCmdMsg::kGoToBegin))
        SetCurrentAnimTime(fBegin, true);
    if (msg->Cmd(voAnimCmdMsg::kGoToEnd))
        SetCurrentAnimTime(fEnd, true);
    if (msg->Cmd(voAnimCmdMsg::kGoToLoopBegin))
        SetCurrentAnimTime(fLoopBegin, true);
    if (msg->Cmd(voAnimCmdMsg::kGoToLoopEnd))
        SetCurrentAnimTime(fLoopEnd, true);
    if (msg->Cmd(voAnimCmdMsg::kToggleState)) {
        if (fFlags & kStopped)
            Start();
        else
            Stop();
    }
    if (msg->Cmd(voAnimCmdMsg::kContinue))
        Start();
    if (msg->Cmd(voAnimCmdMsg::kIncrementForward)) {
        // Already at the end, the command returns at once, and the commands tested further down
        // are not carried out.
        if (fCurrentAnimTime == fEnd)
            return true;
        const float t = std::min(fEnd, fCurrentAnimTime + IFrameDelta());
        // The direction is set before the move because SetCurrentAnimTime checks the time
        // callbacks: with kBackwards still on, a step forwards would be taken for a wrap round the
        // loop.
        Forewards();
        SetCurrentAnimTime(t, false);
    }
    if (msg->Cmd(voAnimCmdMsg::kIncrementBackward)) {
        if (fCurrentAnimTime == fBegin)
            return true;
        const float t = std::max(fBegin, fCurrentAnimTime - IFrameDelta());
        Backwards();
        SetCurrentAnimTime(t, false);
    }
    if (msg->Cmd(voAnimCmdMsg::kPlayToTime))
        PlayToTime(msg->fTime);
    if (msg->Cmd(voAnimCmdMsg::kPlayToPercentage))
        PlayToPercentage(msg->fTime);
    if (msg->Cmd(voAnimCmdMsg::kFastForward)) {
        // Jumps to the end that lies in the play direction. When looping, Start finds the position
        // on that end and begins again from the opposite one.
        SetCurrentAnimTime((fFlags & kBackwards) ? fBegin : fEnd, true);
        if (fFlags & kLoop)
            Start();
    }
    return true;
}

// ---------------------------------------------------------------------------
// Record

void voAnimTimeConvert::Read(crStream* stream, crResMgr* mgr) {
    voCreatable::Read(stream, mgr);
    ClearCallbacks();
    fStates.clear();
    // Cleared before the curve slots are replaced below, since it may point into one of them. With
    // the old states gone as well, the state recorded for time 0 at the end cannot be refused as
    // too old.
    fCurrentEaseCurve = nullptr;

    fFlags = stream->ReadLE32();
    fBegin = fInitialBegin = stream->ReadLEFloat();
    fEnd = fInitialEnd = stream->ReadLEFloat();
    fLoopEnd = stream->ReadLEFloat();
    fLoopBegin = stream->ReadLEFloat();
    fSpeed = stream->ReadLEFloat();

    // A curve or a callback that nests too deep spoils the rest of the
    // record (logged where it went too deep): keep none of what it held.
    const auto refuseNested = [this] {
        for (crRef<voATCEaseCurve>* slot : {&fEaseInCurve, &fEaseOutCurve, &fSpeedEaseCurve})
            *slot = nullptr;
        ClearCallbacks();
        fStopPoints.clear();
    };
    // All three slots are emptied before the first is read, so a failure part of the way through
    // leaves no curve from before the call.
    for (crRef<voATCEaseCurve>* slot : {&fEaseInCurve, &fEaseOutCurve, &fSpeedEaseCurve})
        *slot = nullptr;
    for (crRef<voATCEaseCurve>* slot : {&fEaseInCurve, &fEaseOutCurve, &fSpeedEaseCurve}) {
        voCreatable* curve;
        if (!voReadNestedCreatableAs(stream, mgr, ClassName(), voATCEaseCurveIDX, &curve)) {
            refuseNested();
            return;
        }
        *slot = crRef<voATCEaseCurve>(static_cast<voATCEaseCurve*>(curve), crStealRef);
    }

    fCurrentAnimTime = stream->ReadLEFloat();
    fLastEvalWorldTime = stream->ReadLEDouble();

    // Every callback record is at least its 2-byte class index.
    const uint32_t numCallbacks = stream->ReadLE32();
    // The count is checked against the bytes left before it is used, so a damaged record cannot
    // start a huge loop. The stop points get the same check at 4 bytes each, before the vector is
    // resized.
    if (crCheckedReader(stream).Fits(numCallbacks, 2)) {
        for (uint32_t i = 0; i < numCallbacks; ++i) {
            voCreatable* created;
            if (!voReadNestedCreatableAs(stream, mgr, ClassName(), voEventCallbackMsgIDX,
                                         &created)) {
                refuseNested();
                return;
            }
            auto* msg = static_cast<voEventCallbackMsg*>(created);
            if (msg)
                fCallbackMsgs.push_back(msg); // the reader's reference becomes ours
        }
        const uint32_t numStopPoints = stream->ReadLE32();
        if (crCheckedReader(stream).Fits(numStopPoints, 4)) {
            fStopPoints.resize(numStopPoints);
            if (numStopPoints)
                stream->ReadLEFloat(numStopPoints, fStopPoints.data());
        } else {
            fStopPoints.clear();
            voStatusLog::RefuseRecord(
                ClassName(), ST::format("{} stop points exceed the bytes left", numStopPoints));
        }
    } else {
        fStopPoints.clear();
        voStatusLog::RefuseRecord(ClassName(),
                                  ST::format("{} callbacks exceed the bytes left", numCallbacks));
    }

    // Gives the fresh list a first state that holds from world time 0, so lookups for times from
    // then on find one.
    IProcessStateChange(0.0, fBegin);
}

// Field order and widths must match Read exactly, including the loop end before the loop begin.
// The states and the choice of current curve are not stored; Read starts without a current curve
// and with a single new state.
void voAnimTimeConvert::Write(crStream* stream, crResMgr* mgr) {
    voCreatable::Write(stream, mgr);
    stream->WriteLE32(fFlags);
    stream->WriteLEFloat(fBegin);
    stream->WriteLEFloat(fEnd);
    stream->WriteLEFloat(fLoopEnd);
    stream->WriteLEFloat(fLoopBegin);
    stream->WriteLEFloat(fSpeed);
    mgr->WriteCreatable(stream, fEaseInCurve.Get());
    mgr->WriteCreatable(stream, fEaseOutCurve.Get());
    mgr->WriteCreatable(stream, fSpeedEaseCurve.Get());
    stream->WriteLEFloat(fCurrentAnimTime);
    stream->WriteLEDouble(fLastEvalWorldTime);
    stream->WriteLE32(static_cast<uint32_t>(fCallbackMsgs.size()));
    for (voEventCallbackMsg* msg : fCallbackMsgs)
        mgr->WriteCreatable(stream, msg);
    stream->WriteLE32(static_cast<uint32_t>(fStopPoints.size()));
    if (!fStopPoints.empty())
        stream->WriteLEFloat(fStopPoints.size(), fStopPoints.data());
}
