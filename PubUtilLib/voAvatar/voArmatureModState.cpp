// The armature's state records: marking the avatar's state dirty, sending
// its physical state at most once a second, and the clothing and avatar
// state glue it puts on its scene object.
#include "voAvatar/voArmatureMod.h"

#include "vnFactory/voFactory.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voAvBrainCritter.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voAvatarSDLModifier.h"
#include "voAvatar/voClothingSDLModifier.h"

#include <cmath>
#include <string_view>

// ---- State records ----------------------------------------------------------------

bool voArmatureMod::DirtySynchState(const ST::string& sdlName, uint32_t sendFlags) {
    // The animation master dirties its own state at every fade step that
    // reaches its goal, several times a frame: the length rules those out
    // before any letters are folded.
    static constexpr std::string_view kAvatarState = "Avatar";
    voSceneObject* target = GetTarget(0);
    if (target && sdlName.size() == kAvatarState.size() &&
        sdlName.compare_i(kAvatarState.data()) == 0)
        target->DirtySynchState(sdlName, sendFlags | kForceFullSend);
    return false;
}

void voArmatureMod::DirtyPhysicalSynchState(uint32_t sendFlags) {
    if (voSceneObject* target = GetTarget(0))
        target->DirtySynchState("AvatarPhysical", sendFlags | kBCastToClients | kForceFullSend);
}

void voArmatureMod::SynchIfLocal(double time) {
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    // A creature that this client drives synchronises like the local avatar.
    if (!mgr || mgr->GetLocalAvatar() != this) {
        const auto* critter =
            voAvBrainCritter::ConvertNoRef(FindBrainByClass(voAvBrainCritter::Index()));
        if (!critter || !critter->LocallyControlled())
            return;
    }
    if (time - fLastSynch > kSynchInterval) {
        DirtyPhysicalSynchState(kBCastToClients | kUseRelevanceRegions);
        fLastSynch = time;
        fPendingSynch = false;
    } else {
        fPendingSynch = true;
    }
}

void voArmatureMod::IAddClothingSDLMod(voSceneObject* so) {
    IRemoveClothingSDLMod(so);
    if (fRetiredClothingSDLMod) {
        fRetiredClothingSDLMod->UnRef();
        fRetiredClothingSDLMod = nullptr;
    }
    fClothingSDLMod = new voClothingSDLModifier;
    fClothingSDLMod->SetClothingOutfit(fClothingOutfit);
    so->AddModifier(fClothingSDLMod);
}

void voArmatureMod::IRemoveClothingSDLMod(voSceneObject* so) {
    if (!fClothingSDLMod)
        return;
    if (so)
        so->RemoveModifier(fClothingSDLMod);
    fClothingSDLMod->SetTarget(nullptr);
    if (fRetiredClothingSDLMod)
        fRetiredClothingSDLMod->UnRef();
    fRetiredClothingSDLMod = fClothingSDLMod;
    fClothingSDLMod = nullptr;
}

namespace {

// A state glue of class T made by the factory; null when the program has
// no creator for it.
template <class T>
T* NewGlue() {
    voCreatable* made = voFactory::Create(T::Index());
    T* glue = T::ConvertNoRef(made);
    if (!glue && made)
        made->UnRef();
    return glue;
}

// Takes the live glue off the object and keeps it as the retired one,
// letting go of the one retired before.
template <class T>
void RetireGlue(voSceneObject* so, T*& live, T*& retired) {
    if (!live)
        return;
    if (so)
        so->RemoveModifier(live);
    live->SetTarget(nullptr);
    if (retired)
        retired->UnRef();
    retired = live;
    live = nullptr;
}

template <class T>
void ReplaceGlue(voSceneObject* so, T*& live, T*& retired) {
    RetireGlue(so, live, retired);
    if (retired) {
        retired->UnRef();
        retired = nullptr;
    }
    live = NewGlue<T>();
    if (live)
        so->AddModifier(live);
}

} // namespace

void voArmatureMod::IAddAvatarSDLMods(voSceneObject* so) {
    ReplaceGlue(so, fAvatarSDLMod, fRetiredAvatarSDLMod);
    ReplaceGlue(so, fAvatarPhysicalSDLMod, fRetiredAvatarPhysicalSDLMod);
}

void voArmatureMod::IRemoveAvatarSDLMods(voSceneObject* so) {
    RetireGlue(so, fAvatarSDLMod, fRetiredAvatarSDLMod);
    RetireGlue(so, fAvatarPhysicalSDLMod, fRetiredAvatarPhysicalSDLMod);
}
