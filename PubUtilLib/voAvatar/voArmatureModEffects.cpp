// The armature's side of its effects: footstep markers of attached clips
// become callbacks to the effects manager, and behaviour notifications go to
// the receivers that asked for them.
#include "vnMessage/voEventCallbackMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAnimation/voAGAnim.h"
#include "voAvatar/voArmatureEffects.h"
#include "voAvatar/voArmatureMod.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voMessage/voArmatureEffectMsg.h"
#include "voMessage/voAvatarMsg.h"

#include <string_view>

namespace {

// Which footstep sounds a clip makes, by its name without the prefix.
int8_t FootstepTriggerIdx(const ST::string& baseName) {
    static const std::pair<const char*, int8_t> kTable[] = {
        {"Walk", 0},          {"WalkBack", 0},           {"LadderDown", 0},
        {"LadderDownOn", 0},  {"LadderDownOff", 0},      {"LadderUp", 0},
        {"LadderUpOn", 0},    {"LadderUpOff", 0},        {"SwimSlow", 0},
        {"SwimBackward", 0},  {"BallPushWalk", 0},       {"Run", 1},
        {"SwimFast", 1},      {"TurnLeft", 2},           {"TurnRight", 2},
        {"StepLeft", 2},      {"StepRight", 2},          {"SideSwimLeft", 2},
        {"SideSwimRight", 2}, {"TreadWaterTurnLeft", 2}, {"TreadWaterTurnRight", 2},
        {"GroundImpact", 3},  {"RunningImpact", 3},
    };
    for (const auto& [name, idx] : kTable) {
        if (baseName == name)
            return idx;
    }
    if (baseName.contains("Run"))
        return 1;
    if (baseName.contains("Idle"))
        return 0;
    return -1;
}

// Wraps msg in a callback addressed to the effects manager, which forwards
// it each time the converter passes the marker; the converter keeps the
// callback, the callback keeps msg.
void AddInterceptCallback(voAnimTimeConvert* atc, const voKey& effects, float time,
                          voMessage* msg) {
    auto* intercept = new voEventCallbackInterceptMsg;
    intercept->AddReceiver(effects);
    intercept->SetEvent(voEventCallbackMsg::kTime);
    intercept->SetEventTime(time);
    intercept->SetBCastFlag(voMessage::kLocalPropagate);
    intercept->SetMessage(msg);
    msg->UnRef();
    atc->AddCallback(intercept);
    intercept->UnRef();
}

} // namespace

void voArmatureMod::ISetupMarkerCallbacks(voATCAnim* anim, voAnimTimeConvert* atc) {
    if (!fEffects || !anim || !atc)
        return;
    const voKey effectsKey = fEffects->GetKey();

    std::vector<ST::string> markers;
    anim->CopyMarkerNames(markers);
    for (const ST::string& marker : markers) {
        bool isLeft;
        if (marker.starts_with("SndLeftFootDown"))
            isLeft = true;
        else if (marker.starts_with("SndRightFootDown"))
            isLeft = false;
        else
            continue;
        const float time = anim->GetMarker(marker);
        if (time < 0.f)
            continue;

        const ST::string& name = anim->GetName();
        const ST::string base =
            name.starts_with(fAnimationPrefix) ? name.substr(fAnimationPrefix.size()) : name;

        auto* trigger = new voArmatureEffectMsg;
        trigger->AddReceiver(effectsKey);
        trigger->SetEvent(voEventCallbackMsg::kTime);
        trigger->SetEventTime(time);
        trigger->fTriggerIdx = FootstepTriggerIdx(base);
        AddInterceptCallback(atc, effectsKey, time, trigger);

        auto* foot = new voAvatarFootMsg(GetKey(), this, voKey(), isLeft);
        foot->SetEventTime(time);
        AddInterceptCallback(atc, effectsKey, time, foot);
    }
}

void voArmatureMod::IFireBehaviorNotify(uint32_t type, bool started) {
    if (fNotifyKeys.empty())
        return;
    auto* notify = new voAvatarBehaviorNotifyMsg;
    notify->SetSender(GetKey());
    notify->AddReceivers(fNotifyKeys);
    notify->fType = type;
    notify->state = started;
    notify->SetBCastFlag(voMessage::kLocalPropagate);
    notify->Send();
}

void voArmatureMod::IResetEffects() {
    if (fEffects)
        fEffects->ResetEffects();
}

void voArmatureMod::IReleaseEffects() {
    // The manager can outlive its avatar (its page may stay); its stealth
    // check must not follow a pointer to an armature that is gone.
    if (fEffects)
        fEffects->SetArmature(nullptr);
}

voKey voArmatureMod::IEffectsKey() const {
    return fEffects ? fEffects->GetKey() : fEffectsKey;
}
