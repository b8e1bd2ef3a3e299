/*
 * Runs one playing instance of a clip under a master: its blend and amplitude, fades of both, its
 * time converter and the channels it must take out again. Fade and FadeAndDetach store a goal and
 * a signed rate, or act at once when the rate is zero; ProcessFade then moves the values by the
 * elapsed time. Detaching goes through the master and deletes the instance, so code that may
 * detach must not touch members afterwards.
 */
#include "voAnimation/voAGAnimInstance.h"

#include "voAnimation/voAGAnim.h"
#include "voAnimation/voAGMasterMod.h"
#include "voAnimation/voAGModifier.h"
#include "voInterp/voAnimTimeConvert.h"

#include <cmath>

namespace {

const ST::string kAGMasterState("AGMaster");

} // namespace

voAGAnimInstance::voAGAnimInstance(voAGAnim* anim, voAGMasterMod* master, float blend)
    : fAnimation(anim), fMaster(master), fBlend(ST::string(), blend),
      fAmplitude(ST::string(), -1.f) {}

voAGAnimInstance::~voAGAnimInstance() {
    if (fTimeConvert) {
        // Callbacks still queued name the master, never this instance's
        // memory, so releasing the converter here is safe.
        fTimeConvert->SetOwner(nullptr);
        fTimeConvert->UnRef();
    }
}

// The caller gets the instance's reference and must release it. With the pointer cleared, the
// destructor leaves the converter alone, and time changes and commands sent to this instance do
// nothing.
voAnimTimeConvert* voAGAnimInstance::TakeTimeConvert() {
    voAnimTimeConvert* atc = fTimeConvert;
    fTimeConvert = nullptr;
    return atc;
}

const ST::string& voAGAnimInstance::GetName() const {
    // Static, so the reference returned stays valid when there is no clip.
    static const ST::string kNone;
    return fAnimation ? fAnimation->GetName() : kNone;
}

float voAGAnimInstance::SetBlend(float blend) {
    const float old = fBlend.Get();
    // The master recompiles when the blend enters or leaves 0 or 1, not on steps between: 0.3 to
    // 0.6 does not ask for it, 0.6 to 1 does.
    if (old != blend && (old == 0.f || old == 1.f || blend == 0.f || blend == 1.f) && fMaster)
        fMaster->SetNeedCompile(true);
    fBlend.Set(blend);
    return blend;
}

float voAGAnimInstance::SetAmplitude(float amp) {
    // An amplitude of -1, the constructor's value, is a marker that this setter does not
    // overwrite; ProcessFade skips amplitude fades while it is set.
    if (fAmplitude.Get() != -1.f)
        fAmplitude.Set(amp);
    return fAmplitude.Get();
}

void voAGAnimInstance::Fade(float goal, float rate, FadeType kind) {
    ISetupFade(goal, rate, false, kind);
}

void voAGAnimInstance::FadeAndDetach(float goal, float rate) {
    ISetupFade(goal, rate, true, kFadeBlend);
}

void voAGAnimInstance::ISetupFade(float goal, float rate, bool detach, FadeType kind) {
    if (rate == 0.f) {
        if (kind == kFadeBlend) {
            SetBlend(goal);
            fFadeBlend = false;
            if (detach && fMaster)
                fMaster->DetachAnimation(this); // deletes this instance
        } else {
            SetAmplitude(goal);
            fFadeAmp = false;
        }
        return;
    }

    const float current = kind == kFadeAmp ? fAmplitude.Get() : fBlend.Get();
    // Callers may pass either sign; the direction follows from the goal. A fade from 1 to 0 at
    // rate 2 is stored as -2.
    rate = std::fabs(rate);
    if (current > goal)
        rate = -rate;

    if (kind == kFadeAmp) {
        fFadeAmp = true;
        fFadeAmpGoal = goal;
        fFadeAmpRate = rate;
        fFadeDetach = false;
    } else {
        fFadeBlend = true;
        fFadeBlendGoal = goal;
        fFadeBlendRate = rate;
        fFadeDetach = detach;
    }
}

float voAGAnimInstance::ICalcFade(bool& fade, float current, float goal, float rate,
                                  float elapsed) {
    float value = current + rate * elapsed;
    // Clamping makes the equality test below exact. At rate -2 and 0.1 seconds, 1 becomes 0.8,
    // while 0.1 would become -0.1 and is set to 0, which ends the fade.
    if (rate > 0.f ? value > goal : value < goal)
        value = goal;
    if (value == goal) {
        fade = false;
        if (fMaster)
            fMaster->DirtySynchState(kAGMasterState, 0);
    }
    return value;
}

bool voAGAnimInstance::ProcessFade(float elapsed) {
    if (fFadeBlend) {
        const float blend =
            ICalcFade(fFadeBlend, fBlend.Get(), fFadeBlendGoal, fFadeBlendRate, elapsed);
        SetBlend(blend);
        // A false return tells the caller that the instance is gone. Without a master there is
        // nobody to detach from, so the instance stays at blend 0.
        if (fFadeDetach && fFadeBlendGoal == 0.f && blend == fFadeBlendGoal && fMaster) {
            fMaster->DetachAnimation(this); // deletes this instance
            return false;
        }
    }
    if (fFadeAmp && fAmplitude.Get() != -1.f) {
        const float amp =
            ICalcFade(fFadeAmp, fAmplitude.Get(), fFadeAmpGoal, fFadeAmpRate, elapsed);
        SetAmplitude(amp);
    }
    return true;
}

void voAGAnimInstance::SetCurrentTime(float animTime, bool jump) {
    if (fTimeConvert)
        fTimeConvert->SetCurrentAnimTime(animTime, jump);
}

void voAGAnimInstance::HandleCmd(voAnimCmdMsg* msg) {
    if (fTimeConvert)
        fTimeConvert->HandleCmd(msg);
}

bool voAGAnimInstance::IsFinished() const {
    // An instance without a converter never counts as finished.
    return fTimeConvert && fTimeConvert->IsStopped();
}

void voAGAnimInstance::Detach() {
    if (fMaster)
        fMaster->DetachAnimation(this);
}

void voAGAnimInstance::IRegisterDetach(const ST::string& channelName, voAGChannel* node) {
    // A multimap keeps equal names in insertion order.
    fManualDetachChannels.emplace(channelName, node);
}

void voAGAnimInstance::DetachChannels() {
    for (auto run = fManualDetachChannels.begin(); run != fManualDetachChannels.end();) {
        // Each pass handles all entries of one name, so the modifier is looked up once per name.
        // If none is found, the entries are just forgotten.
        const auto end = fManualDetachChannels.upper_bound(run->first);
        voAGModifier* mod = fMaster ? fMaster->GetChannelMod(run->first, true) : nullptr;
        if (mod) {
            for (auto it = run; it != end; ++it)
                mod->DetachChannel(it->second);
        }
        run = end;
    }
    fManualDetachChannels.clear();

    // References are dropped after the modifiers have detached their nodes, so that a channel
    // still in use there is not released early.
    for (voAGChannel* channel : fCleanupChannels)
        channel->UnRef();
    fCleanupChannels.clear();
    fSDLChannels.clear();
}
