#include "voInterp/voAnimTimeConvertSDLModifier.h"

#include "voInterp/voAnimTimeConvert.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voSDL/voStateDataRecord.h"

#include <cmath>
#include <vector>

namespace {

using Names = AnimTimeConvertVarNames;

// Sets a variable of rec found by name; a description without it is the
// data's fault and only loses that value.
template <typename T>
void SetVar(voStateDataRecord* rec, const char* name, T value) {
    if (voSimpleStateVariable* var = rec->FindVar(name))
        var->Set(value);
}

} // namespace

void voAnimTimeConvertSDLModifier::IPutATC(voStateDataRecord* rec, const voAnimTimeConvert* atc) {
    if (!rec || !atc)
        return;

    // The newest recorded state is where the animation last changed course.
    // A converter that never recorded one (built in code, never started)
    // has only its current time to give.
    float lastStateAnimTime = atc->CurrentAnimTime();
    double lastStateChange = atc->LastStateChange();
    if (!atc->GetStates().empty()) {
        lastStateAnimTime = atc->GetStates().front().fStartAnimTime;
        lastStateChange = atc->GetStates().front().fStartWorldTime;
    }

    const voATCEaseCurve* current = atc->GetCurrentEaseCurve();
    int curveCode = kEaseCodeNone;
    if (current && current == atc->GetEaseInCurve())
        curveCode = kEaseCodeIn;
    else if (current && current == atc->GetEaseOutCurve())
        curveCode = kEaseCodeOut;
    else if (current && current == atc->fSpeedEaseCurve.Get())
        curveCode = kEaseCodeSpeed;

    SetVar(rec, Names::kStrFlags, static_cast<int>(atc->GetFlags()));
    SetVar(rec, Names::kStrLastStateAnimTime, lastStateAnimTime);
    SetVar(rec, Names::kStrLoopBegin, atc->GetLoopBegin());
    SetVar(rec, Names::kStrLoopEnd, atc->GetLoopEnd());
    SetVar(rec, Names::kStrSpeed, atc->GetSpeed());
    SetVar(rec, Names::kStrLastStateChange, lastStateChange);
    SetVar(rec, Names::kStrCurrentEaseCurve, curveCode);
    SetVar(rec, Names::kStrCurrentEaseBeginWorldTime, current ? current->fBeginWorldTime : 0.0);
}

void voAnimTimeConvertSDLModifier::ISetCurrentATC(const voStateDataRecord* rec,
                                                  voAnimTimeConvert* atc) {
    if (!rec || !atc || !rec->HasUsedVars())
        return;

    float animTime = 0.f;
    double worldTime = 0.0;
    std::vector<voSimpleStateVariable*> used;
    rec->GetUsedVars(&used);
    // In record order: the ease begin time applies to whichever curve is
    // current when it is met, so it has to come after the curve choice.
    for (const voSimpleStateVariable* var : used) {
        if (var->IsNamed(Names::kStrFlags)) {
            int flags = 0;
            if (var->Get(&flags))
                atc->fFlags = static_cast<uint32_t>(flags);
        } else if (var->IsNamed(Names::kStrLoopBegin)) {
            var->Get(&atc->fLoopBegin);
        } else if (var->IsNamed(Names::kStrLoopEnd)) {
            var->Get(&atc->fLoopEnd);
        } else if (var->IsNamed(Names::kStrSpeed)) {
            var->Get(&atc->fSpeed);
        } else if (var->IsNamed(Names::kStrLastStateAnimTime)) {
            var->Get(&animTime);
        } else if (var->IsNamed(Names::kStrLastStateChange)) {
            var->Get(&worldTime);
        } else if (var->IsNamed(Names::kStrCurrentEaseCurve)) {
            int code = 0;
            if (!var->Get(&code))
                continue;
            switch (code) {
            case kEaseCodeIn:
                atc->fCurrentEaseCurve = atc->fEaseInCurve.Get();
                break;
            case kEaseCodeOut:
                atc->fCurrentEaseCurve = atc->fEaseOutCurve.Get();
                break;
            case kEaseCodeNone:
            case kEaseCodeSpeed:
                // The sender's speed ramp is its own; the receiver plays on
                // at the carried speed without one.
                atc->fCurrentEaseCurve = nullptr;
                break;
            default:
                break; // unknown: keep whatever curve is current
            }
        } else if (var->IsNamed(Names::kStrCurrentEaseBeginWorldTime)) {
            if (atc->fCurrentEaseCurve)
                var->Get(&atc->fCurrentEaseCurve->fBeginWorldTime);
        }
    }

    atc->IClearAllStates();
    atc->IProcessStateChange(worldTime, animTime);
    atc->fLastEvalWorldTime = worldTime;
    atc->fFlags |= voAnimTimeConvert::kForcedMove;
    atc->fCurrentAnimTime = animTime;
}

bool voAnimTimeConvertSDLModifier::IAllFinite(const voStateDataRecord* rec) {
    std::vector<voSimpleStateVariable*> used;
    rec->GetUsedVars(&used);
    for (const voSimpleStateVariable* var : used) {
        const int atomic = var->GetVarDescriptor()->GetAtomicCount();
        if (atomic < 1 || atomic > 4)
            continue;
        for (int i = 0; i < var->GetCount(); ++i) {
            float f[4];
            double d[4];
            if (var->Get(f, i)) {
                for (int c = 0; c < atomic; ++c) {
                    if (!std::isfinite(f[c]))
                        return false;
                }
            }
            if (var->Get(d, i)) {
                for (int c = 0; c < atomic; ++c) {
                    if (!std::isfinite(d[c]))
                        return false;
                }
            }
        }
    }
    return true;
}
