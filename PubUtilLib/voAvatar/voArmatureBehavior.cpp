/*
 * Gives a behaviour a strength that fades over time and keeps an optional animation clip in step
 * with it. Init comes first and binds brain, armature and clip. SetStrength then drives both the
 * strength and the clip's blend, and compares old and new strength to decide whether IStart or
 * IStop runs. The destructor has the clip's master detach it.
 */
#include "voAvatar/voArmatureBehavior.h"

#include "CoreLib/stFormat.h"
#include "CoreLib/stString.h"
#include "voAnimation/voAGAnim.h"
#include "voAnimation/voAGAnimInstance.h"
#include "voAvatar/voArmatureBrain.h"
#include "voAvatar/voArmatureModBase.h"
#include "voDebugText.h"
#include "voInterp/voAnimTimeConvert.h"

#include <algorithm>
#include <cmath>

voArmatureBehavior::~voArmatureBehavior() {
    if (fAnim && fAnim->GetMaster())
        fAnim->GetMaster()->DetachAnimation(fAnim);
}

void voArmatureBehavior::Init(voAGAnim* anim, bool loop, voArmatureBrain* brain,
                              voArmatureModBase* armature, uint8_t index) {
    // Stored before the early return, so a behaviour without a clip still has the brain and index
    // that IStop needs.
    fArmature = armature;
    fBrain = brain;
    fIndex = index;
    fStrength.Set(0.f);
    if (!anim || !armature)
        return;
    fAnim = armature->AttachAnimationBlended(anim, 0.f, 0, true);
    if (fAnim && fAnim->GetTimeConvert())
        fAnim->GetTimeConvert()->Loop(loop);
}

float voArmatureBehavior::GetStrength() {
    return fStrength.Value();
}

void voArmatureBehavior::SetStrength(float strength, float fadeRate) {
    // Read before Set changes it. From 0.25 to 1.0 at rate 0.5 the fade takes 0.75 / 0.5 = 1.5
    // seconds; rate 0 is kept out of the division.
    const float old = GetStrength();
    const float secs = fadeRate == 0.f ? 0.f : std::fabs(strength - old) / fadeRate;
    // Not above 0 covers a negative rate, a reached goal and NaN alike.
    if (!(secs > 0.f))
        fStrength.Set(strength);
    else
        fStrength.Set(strength, secs);

    if (fAnim)
        fAnim->Fade(strength, fadeRate, voAGAnimInstance::kFadeBlend);

    // A change between two strengths above 0, such as 0.8 to 0.3, calls neither.
    if (strength > 0.f && old == 0.f)
        IStart();
    else if (strength == 0.f && old > 0.f)
        IStop();
}

void voArmatureBehavior::Rewind() {
    if (fAnim && fAnim->GetTimeConvert())
        fAnim->GetTimeConvert()->SetCurrentAnimTime(0.f, true);
}

void voArmatureBehavior::IStart() {
    if (fAnim && fAnim->GetTimeConvert()) {
        fAnim->GetTimeConvert()->SetCurrentAnimTime(0.f, true);
        fAnim->GetTimeConvert()->Start(-1.0);
    }
}

void voArmatureBehavior::IStop() {
    if ((fFlags & kBehaviorFlagNotifyOnStop) && fBrain)
        fBrain->OnBehaviorStop(fIndex);
}

void voArmatureBehavior::DumpDebug(int& x, int& y, int lineHeight, voDebugText& debugText) {
    const float strength = GetStrength();
    // Clamped before the cast, so that no strength can overflow it.
    const float tenths = std::clamp(strength * 10.f, 0.f, 10.f);
    // One mark for each full tenth: a strength of 0.57 gives 5.
    const std::string bar(static_cast<size_t>(tenths), '|');
    const char* state = strength > 0.f ? "on" : "off";
    ST::string text;
    if (fAnim) {
        const float time =
            fAnim->GetTimeConvert() ? fAnim->GetTimeConvert()->CurrentAnimTime() : 0.f;
        text = ST::format("{>20} {>3} time: {5.2f} {}", fAnim->GetName(), state, time, bar);
    } else {
        text = ST::format("         Behavior {2} {>3} {}", static_cast<int>(fIndex), state, bar);
    }
    debugText.DrawString(static_cast<uint16_t>(x), static_cast<uint16_t>(y), text);
    y += lineHeight;
}
