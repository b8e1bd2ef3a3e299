/*
 * Turns animation markers into footstep sounds that depend on the ground under the avatar. The
 * manager receives trigger and surface messages and passes them to its effects, dropping triggers
 * while the avatar is cloaked. The footstep effect keeps a stack of surfaces, and the number on
 * top picks both the modifier to play and the bit that permits it. Neither class fills its object
 * pointers while reading: Read asks for keys with a reference message attached, and MsgReceive
 * stores or removes the object when that message arrives.
 */
#include "voAvatar/voArmatureEffects.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAudio/vogAudioSys.h"
#include "voAvatar/voArmatureMod.h"
#include "voDispatchBase.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voArmatureEffectMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voStatusLog/voStatusLog.h"
#include "vogDispatch.h"

#include <algorithm>

namespace {

constexpr uint8_t kSetContexts = voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace;
constexpr uint8_t kClearContexts = voRefMsg::kOnDestroy | voRefMsg::kOnRemove;

// The smallest key on a stream: its presence byte alone.
constexpr uint32_t kMinKeyBytes = 1;

// Callers pass only numbers already known to name a surface, because SurfaceName returns null for
// the rest and its result goes straight into the format.
void LogSurfaceSwitch(int surface) {
    voStatusLog::AddLineS("audio.log", ST::format("FTSP: Switching to surface - {}",
                                                  voArmatureEffectsMgr::SurfaceName(surface)));
}

} // namespace

// ---- voArmatureEffectsMgr --------------------------------------------------------

const char* const voArmatureEffectsMgr::SurfaceStrings[kFootNoSurface + 1] = {
    "Zevu",
    "Puddle",
    "Water",
    "Tile",
    "Metal",
    "WoodBridge",
    "RopeLadder",
    "Grass",
    "Brush",
    "HardWood",
    "Rug",
    "Stone",
    "Mud",
    "MetalLadder",
    "WoodLadder",
    "DeepWater",
    "Maintainer(Glass)",
    "Maintainer(Stone)",
    "Swimming",
    "(none)",
};

const char* voArmatureEffectsMgr::SurfaceName(int surface) {
    // The upper bound is inclusive: 19 gives "(none)", while -1 and 20 give null. HandleTrigger
    // uses that null as its range check.
    return surface >= 0 && surface <= kFootNoSurface ? SurfaceStrings[surface] : nullptr;
}

void voArmatureEffectsMgr::ResetEffects() {
    for (voArmatureEffect* effect : fEffects)
        effect->Reset();
}

bool voArmatureEffectsMgr::MsgReceive(voMessage* msg) {
    // A marker callback: what it carries goes out and stays with the
    // callback, which fires again on the animation's next pass.
    if (auto* intercept = voEventCallbackInterceptMsg::ConvertNoRef(msg)) {
        if (fEnabled && intercept->GetMessage())
            intercept->GetMessage()->SendAndKeep();
    }

    auto* trigger = voArmatureEffectMsg::ConvertNoRef(msg);
    auto* state = voArmatureEffectStateMsg::ConvertNoRef(msg);
    if (trigger || state) {
        // Surfaces are recorded while cloaked, so the right one sounds once
        // the avatar shows again.
        if (state || fEnabled) {
            // The return values are ignored, so one effect handling the message does not keep it
            // from the next.
            for (voArmatureEffect* effect : fEffects)
                effect->HandleTrigger(msg);
        }
        return true;
    }

    if (auto* ref = voRefMsg::ConvertNoRef(msg)) {
        if (auto* effect = voArmatureEffect::ConvertNoRef(ref->GetRef())) {
            if (ref->GetContext() & kSetContexts) {
                fEffects.push_back(effect);
            } else if (ref->GetContext() & kClearContexts) {
                // Only the list entry goes; the effect is not owned here and is not deleted. An
                // effect that is not listed is ignored.
                auto it = std::find(fEffects.begin(), fEffects.end(), effect);
                if (it != fEffects.end())
                    fEffects.erase(it);
            }
            return true;
        }
    }

    if (auto* stealth = voAvatarStealthModeMsg::ConvertNoRef(msg)) {
        const voSceneObject* so = fArmature ? fArmature->GetTarget(0) : nullptr;
        // The broadcast also brings other avatars' stealth messages, so the sender must be this
        // armature's own scene object. Without an armature or target nothing matches, and the
        // message goes on to the base class.
        if (so && so->GetKey() && stealth->GetSender() == so->GetKey()) {
            fEnabled = stealth->fMode != voAvatarStealthModeMsg::kStealthCloaked;
            return true;
        }
    }
    return crKeyedObject::MsgReceive(msg);
}

void voArmatureEffectsMgr::Read(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Read(stream, mgr);
    crCheckedReader in(stream);
    uint32_t count = 0;
    // The count is checked against what the stream still holds before it drives the loop. With 40
    // bytes left, a count of 500 is refused, since every key takes at least one byte. Returning
    // here also skips the stealth registration below.
    if (!in.LE32(&count) || !in.Fits(count, kMinKeyBytes)) {
        voStatusLog::RefuseRecord(ClassName(), "effect count beyond the record");
        return;
    }
    // Effects join the list as their reference messages arrive in MsgReceive, so fEffects is not
    // filled by this loop itself.
    for (uint32_t i = 0; i < count; ++i)
        mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, -1),
                             voRefFlags::kActiveRef);
    // Stealth messages are broadcast by exact class to whoever asked.
    if (voDispatchBase* dispatch = vogDispatch::Dispatch(); dispatch && GetKey())
        dispatch->RegisterForExactType(voAvatarStealthModeMsgIDX, GetKey());
}

void voArmatureEffectsMgr::Write(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Write(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fEffects.size()));
    for (voArmatureEffect* effect : fEffects)
        mgr->WriteKey(stream, effect);
}

// ---- voArmatureEffectFootSound ---------------------------------------------------

voArmatureEffectFootSound::voArmatureEffectFootSound() {
    // This record's default ID is kFootNoSurface, and its presence lets GetCurrentSurface call
    // back() without an empty check.
    fSurfaces.push_back(std::make_unique<voArmatureEffectFootSurface>());
    for (uint32_t i = 0; i <= voArmatureEffectsMgr::kFootNoSurface; ++i)
        fActiveSurfaces.SetBit(i);
}

voArmatureEffectFootSound::~voArmatureEffectFootSound() = default;

void voArmatureEffectFootSound::IPlayFootstep(int8_t triggerIdx) {
    const uint8_t surface = GetCurrentSurface();
    // The range test has to come first: surface 19, "no surface", equals kNumMods and would index
    // one past the end of fMods.
    if (surface >= kNumMods || !fMods[surface] || !vogAudioSys::IsInitialized() ||
        !fActiveSurfaces.IsBitSet(surface))
        return;
    crKeyedObject* mod = fMods[surface];
    // With four groups and group 1 current, index 2 switches, while 1, 7 and -1 leave the group
    // alone. Skipping an equal index avoids a needless store and restore of pick state. A modifier
    // without this interface is still played.
    if (auto* groups = dynamic_cast<voFootstepSoundGroups*>(mod)) {
        // An unknown kind of step keeps the group and still sounds.
        if (triggerIdx >= 0 && triggerIdx < groups->GetNumGroups() &&
            triggerIdx != groups->GetCurrentGroup())
            groups->SetCurrentGroup(static_cast<uint16_t>(triggerIdx));
    }
    auto* play = new voAnimCmdMsg(GetKey(), mod->GetKey());
    play->SetCmd(voAnimCmdMsg::kContinue);
    play->Send();
}

bool voArmatureEffectFootSound::HandleTrigger(voMessage* msg) {
    if (auto* trigger = voArmatureEffectMsg::ConvertNoRef(msg)) {
        IPlayFootstep(trigger->fTriggerIdx);
        return true;
    }
    auto* state = voArmatureEffectStateMsg::ConvertNoRef(msg);
    if (!state)
        return false;
    // A number that names no surface comes from a bad record; it would
    // index past the names and the modifiers.
    if (!voArmatureEffectsMgr::SurfaceName(state->fSurface))
        return true;

    const voKey& sender = state->GetSender();
    auto pushedBy = [&](const std::unique_ptr<voArmatureEffectFootSurface>& s) {
        return s->fTrigger == sender;
    };
    // The first record is permanent and never matches a region.
    const auto begin = fSurfaces.begin() + 1;
    auto found = std::find_if(begin, fSurfaces.end(), pushedBy);
    // Entries are matched by sender, not by surface number. Take a stack of 19, 7 from A and 2
    // from B: if A leaves first, its entry comes out of the middle and 2 stays current; if B
    // leaves first, 7 becomes current and is logged.
    if (state->fAddSurface) {
        // A region that already pushed its surface (entered twice, say)
        // does not push it again.
        if (found != fSurfaces.end())
            return true;
        LogSurfaceSwitch(state->fSurface);
        auto surface = std::make_unique<voArmatureEffectFootSurface>();
        surface->fID = static_cast<uint8_t>(state->fSurface);
        surface->fTrigger = sender;
        fSurfaces.push_back(std::move(surface));
    } else if (found != fSurfaces.end()) {
        // Only leaving the top region changes what sounds.
        if (found + 1 == fSurfaces.end())
            LogSurfaceSwitch((*(found - 1))->fID);
        // Erasing comes after the logging above, which still needs the iterator. The entry before
        // found always exists because the search starts at the second record.
        fSurfaces.erase(found);
    }
    return true;
}

void voArmatureEffectFootSound::Reset() {
    // Only the regions' entries go; modifiers and active-surface bits stay as they are.
    fSurfaces.resize(1);
}

bool voArmatureEffectFootSound::MsgReceive(voMessage* msg) {
    if (auto* ref = voRefMsg::ConvertNoRef(msg)) {
        crKeyedObject* obj = ref->GetRef();
        if (obj && obj->GetInterface(voRandomSoundModIDX)) {
            auto* gen = voGenRefMsg::ConvertNoRef(msg);
            // The slot is the number Read put into the reference message. Any other kind of
            // reference message yields -1, which stores nothing but is still consumed.
            const int32_t which = gen ? gen->GetWhich() : -1;
            if (which >= 0 && static_cast<size_t>(which) < kNumMods) {
                if (ref->GetContext() & kSetContexts)
                    fMods[static_cast<size_t>(which)] = obj;
                else if (ref->GetContext() & kClearContexts)
                    fMods[static_cast<size_t>(which)] = nullptr;
            }
            return true;
        }
    }
    return voArmatureEffect::MsgReceive(msg);
}

void voArmatureEffectFootSound::Read(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Read(stream, mgr);
    crCheckedReader in(stream);
    uint8_t count = 0;
    if (!in.Byte(&count) || !in.Fits(count, kMinKeyBytes)) {
        voStatusLog::RefuseRecord(ClassName(), "modifier count beyond the record");
        return;
    }
    // A count of 22 fills slots 0 to 18 and reads three more keys just to move the stream past
    // them. A count below 19 leaves the remaining slots untouched.
    for (uint8_t i = 0; i < count; ++i) {
        // Positions past the last surface are read over but not kept.
        if (i < kNumMods)
            mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, i, -1),
                                 voRefFlags::kActiveRef);
        else
            mgr->ReadKey(stream);
    }
}

void voArmatureEffectFootSound::Write(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Write(stream, mgr);
    stream->WriteByte(static_cast<uint8_t>(kNumMods));
    // Empty slots are written too, because a key's position is its surface number when read back;
    // leaving one out would shift every later modifier.
    for (crKeyedObject* mod : fMods)
        mgr->WriteKey(stream, mod);
}
