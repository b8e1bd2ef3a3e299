/*
 * Copies an animation master's blends and converter states into a state record and applies such a
 * record back to the master. Both directions find the master through the target's modifiers on
 * each call, and do nothing without one. Entries are matched by index alone, so sender and
 * receiver must list their clips and converters in the same order. Applying runs in a fixed order:
 * check the numbers, set blends, set converters with callbacks muted, update registration, bring
 * the animation to the previous frame's time, then unmute.
 */
#include "voAnimation/voAGMasterSDLModifier.h"

#include "vnKeyedObject/voMsgForwarder.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAnimation/voAGAnimInstance.h"
#include "voAnimation/voAGMasterMod.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voNetApp.h"
#include "voSDL/voSDStateVariable.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voSDL/voStateDataRecord.h"

namespace {

using Names = AGMasterVarNames;

// A blend as carried: times 255, truncated, held to a byte.
uint8_t BlendToByte(float blend) {
    const float scaled = blend * 255.f;
    // The negated test also sends NaN to 0, which a plain "scaled <= 0" would let through to the
    // cast. Converting a NaN or an out-of-range float to uint8_t is undefined, hence both limits.
    // A blend of 0.5 gives 127.5 and is carried as 127.
    if (!(scaled > 0.f))
        return 0;
    return scaled >= 255.f ? 255 : static_cast<uint8_t>(scaled);
}

} // namespace

bool voAGMasterSDLModifier::IsAvatarStateObject(const ST::string& name) {
    return name.compare_i("RAVova-RedAviveDuvi") == 0 || name.compare_i("RTOmniTakLight") == 0;
}

voAGMasterMod* voAGMasterSDLModifier::IGetObjectsAGMasterMod(voSceneObject* so) {
    if (!so)
        return nullptr;
    for (size_t i = 0; i < so->GetNumModifiers(); ++i) {
        if (auto* master = voAGMasterMod::ConvertNoRef(so->GetModifier(i)))
            return master;
    }
    return nullptr;
}

void voAGMasterSDLModifier::IPutCurrentStateIn(voStateDataRecord* dst) {
    voAGMasterMod* master = IGetObjectsAGMasterMod(GetTarget());
    if (!master || !dst)
        return;

    if (voSimpleStateVariable* blends = dst->FindVar(Names::kStrBlends)) {
        // The length is the number of private clips, while the values come from the attached
        // instances. With three private clips and two instances the record holds two blends and a
        // 0.
        const int count = static_cast<int>(master->GetNumPrivateAnimations());
        if (blends->GetCount() != count)
            blends->Alloc(count);
        for (int i = 0; i < count; ++i) {
            // An index without an instance (the clip has not attached yet)
            // carries 0 rather than reading past the instances.
            voAGAnimInstance* instance = master->GetAnimInstance(static_cast<size_t>(i));
            blends->Set(BlendToByte(instance ? instance->GetBlend() : 0.f), i);
        }
    }

    if (voSDStateVariable* atcs = dst->FindSDVar(Names::kStrAtcs)) {
        const int count = static_cast<int>(master->GetNumATCAnimations());
        if (atcs->GetCount() != count)
            atcs->Resize(count);
        for (int i = 0; i < count; ++i)
            IPutATC(atcs->GetStateDataRecord(i),
                    master->GetATCAnimInstance(static_cast<size_t>(i))->GetTimeConvert());
    }
}

float voAGMasterSDLModifier::IGroupAnimTime(voAGMasterMod* master, double worldTime) {
    voAGAnimInstance* first = master->GetATCAnimInstance(0);
    const voAnimTimeConvert* atc = first ? first->GetTimeConvert() : nullptr;
    if (!atc)
        return 0.f;
    // The first state in list order that has begun by worldTime decides. With starts 12 and 8 and
    // worldTime 10, the first is skipped and the second used. A stopped state holds its start
    // animation time; a running one is converted without updating the converter. If no state has
    // begun, the result is 0.
    for (const voATCState& state : atc->GetStates()) {
        if (state.fStartWorldTime > worldTime)
            continue;
        if (state.fFlags & voAnimTimeConvert::kStopped)
            return state.fStartAnimTime;
        return atc->WorldToAnimTimeNoUpdate(worldTime);
    }
    return 0.f;
}

void voAGMasterSDLModifier::ISetCurrentStateFrom(const voStateDataRecord* src) {
    voAGMasterMod* master = IGetObjectsAGMasterMod(GetTarget());
    if (!master || !src)
        return;

    const voSimpleStateVariable* blends = src->FindVar(Names::kStrBlends);
    const voSDStateVariable* atcs = src->FindSDVar(Names::kStrAtcs);
    // The record and its nested converter records are all checked before anything is applied, so a
    // rejected record leaves the master unchanged.
    bool finite = IAllFinite(src);
    for (int i = 0; finite && atcs && i < atcs->GetCount(); ++i) {
        if (const voStateDataRecord* rec = atcs->GetStateDataRecord(i))
            finite = IAllFinite(rec);
    }
    if (!finite) {
        voNetApp::StaticDebugMsg(
            ST::format("AGMaster state for {} ignored: a time, speed or blend is not finite",
                       master->GetKeyName()));
        return;
    }

    const int numPrivate = static_cast<int>(master->GetNumPrivateAnimations());
    // A blend list of another length is skipped by itself; the converter states below may still
    // apply. A carried 127 comes back as 127/255, about 0.498.
    if (blends && blends->IsUsed() && blends->GetCount() == numPrivate) {
        for (int i = 0; i < numPrivate; ++i) {
            // An entry without an instance is skipped: the sender wrote 0
            // for it.
            voAGAnimInstance* instance = master->GetAnimInstance(static_cast<size_t>(i));
            uint8_t value = 0;
            if (instance && blends->Get(&value, i))
                instance->SetBlend(value / 255.f);
        }
    }

    if (!atcs || !atcs->IsUsed())
        return;
    const int numATC = static_cast<int>(master->GetNumATCAnimations());
    // Without a one-to-one match no converter is touched, and registration and time stay as they
    // were.
    if (atcs->GetCount() != numATC)
        return;
    for (int i = 0; i < numATC; ++i) {
        voAnimTimeConvert* atc =
            master->GetATCAnimInstance(static_cast<size_t>(i))->GetTimeConvert();
        ISetCurrentATC(atcs->GetStateDataRecord(i), atc);
        atc->SetFlags(atc->GetFlags() | voAnimTimeConvert::kNoCallbacks);
    }

    // This follows the states just set: a master with a running clip is registered for evaluation,
    // one with none is unregistered.
    master->IRegForEval(master->HasRunningAnims());

    // The previous frame's time: the catch-up below must not fire the
    // callbacks of what the sender has already passed.
    const double t = crTimer::GetSysSeconds() - crTimer::GetDelSysSeconds();
    voMsgForwarder* forwarder = master->GetMsgForwarder();
    // A grouped master sends the time to the group's forwarder instead of advancing only itself. A
    // grouped master without a forwarder advances alone.
    if (master->GetIsGrouped() && forwarder) {
        auto* msg = new voAGCmdMsg;
        msg->SetCmd(voAGCmdMsg::kSetAnimTime);
        msg->fAnimTime = IGroupAnimTime(master, t);
        msg->AddReceiver(forwarder->GetKey());
        msg->Send();
    } else {
        master->AdvanceAnimsToTime(t);
    }

    for (int i = 0; i < numATC; ++i) {
        voAnimTimeConvert* atc =
            master->GetATCAnimInstance(static_cast<size_t>(i))->GetTimeConvert();
        atc->SetFlags(atc->GetFlags() & ~voAnimTimeConvert::kNoCallbacks);
    }
}

uint32_t voAGMasterSDLModifier::IApplyModFlags(uint32_t sendFlags) {
    voSceneObject* so = GetTarget();
    // Flags are only added, so the caller's own bits survive.
    if (so && IsAvatarStateObject(so->GetKeyName()))
        return sendFlags | kDontPersistOnServer | kIsAvatarState;
    return sendFlags;
}
