#include "voAvatar/voArmatureMod.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnFactory/voFactory.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnKeyedObject/voUoid.h"
#include "vnMessage/voAttachMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voWarpMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAnimation/voAGAnim.h"
#include "voAnimation/voAGModifier.h"
#include "voAnimation/voMatrixChannelApplicator.h"
#include "voAvatar/voArmatureBrain.h"
#include "voAvatar/voAvBrainCritter.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voAvatarSDLModifier.h"
#include "voAvatar/voClothingItem.h"
#include "voAvatar/voClothingOutfit.h"
#include "voAvatar/voClothingSDLModifier.h"
#include "voAvatar/voMovementStrategy.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voDebugText.h"
#include "voDispatchBase.h"
#include "voDrawable/voVisLOSMgr.h"
#include "voInputCore/voAvatarInputInterface.h"
#include "voInputCore/voAvatarInputMap.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voLOSRequestMsg.h"
#include "voMessage/voListenerMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voModifier/voSpawnModifier.h"
#include "voNetApp.h"
#include "voNetMessage/voNetMsgPlayerPage.h"
#include "voParticleSystem/voParticleSystem.h"
#include "voResMgr/voKeyFinder.h"
#include "voScene/voRelevanceMgr.h"
#include "voStatusLog/voStatusLog.h"
#include "vogDispatch.h"

#include <cmath>

const char* const voArmatureMod::BoneStrings[kMaxBoneBase] = {"Male", "Female", "Critter", "Actor"};

namespace {
// The physical state of one avatar goes out at most this often.
constexpr double kSynchInterval = 1.0;
// A follower particle system further than this (squared) is moved along.
constexpr float kFollowerWarpDistSq = 1.0f;
// Where the debug lines start on the screen.
constexpr int kDebugX = 10;
constexpr int kDebugY = 50;
constexpr uint32_t kDebugTitleColor = 0xffff8080;

const char* YesNo(bool yes) {
    return yes ? "yes" : "no";
}
} // namespace

// ---- voAvBoneMap ----------------------------------------------------------------

voAvBoneMap::voAvBoneMap() : fImp(std::make_unique<BoneMapImp>()) {}
voAvBoneMap::~voAvBoneMap() = default;

voSceneObject* voAvBoneMap::FindBone(uint32_t id) const {
    auto it = fImp->fMap.find(id);
    return it == fImp->fMap.end() ? nullptr : it->second;
}

void voAvBoneMap::AddBoneMapping(uint32_t id, voSceneObject* bone) {
    fImp->fMap[id] = bone;
}

// ---- voArmatureMod -------------------------------------------------------------

voArmatureMod::voArmatureMod() {
    fWaitFlags = kNeedMesh | kNeedPhysics | kNeedAudio | kNeedCamera | kNeedSpawn |
                 kNeedApplicator | kNeedBrainActivation;
}

voArmatureMod::~voArmatureMod() {
    // An armature that goes while still attached takes its glue off too.
    if (fClothingSDLMod && fClothingSDLMod->GetTarget())
        fClothingSDLMod->GetTarget()->RemoveModifier(fClothingSDLMod);
    for (voClothingSDLModifier* mod : {fClothingSDLMod, fRetiredClothingSDLMod}) {
        if (mod) {
            mod->SetTarget(nullptr);
            mod->UnRef();
        }
    }
    for (voSDLModifier* mod : {static_cast<voSDLModifier*>(fAvatarSDLMod),
                               static_cast<voSDLModifier*>(fAvatarPhysicalSDLMod)}) {
        if (mod && mod->GetTarget())
            mod->GetTarget()->RemoveModifier(mod);
    }
    for (voSDLModifier* mod : {static_cast<voSDLModifier*>(fAvatarSDLMod),
                               static_cast<voSDLModifier*>(fRetiredAvatarSDLMod),
                               static_cast<voSDLModifier*>(fAvatarPhysicalSDLMod),
                               static_cast<voSDLModifier*>(fRetiredAvatarPhysicalSDLMod)}) {
        if (mod) {
            mod->SetTarget(nullptr);
            mod->UnRef();
        }
    }
    // The outfit can outlive its wearer (its page may stay); it must not keep
    // pointing at an armature that is gone.
    if (fClothingOutfit)
        fClothingOutfit->SetAvatar(nullptr);
    IReleaseEffects();
}

voArmatureMod* voArmatureMod::SenderArmature(voArmatureMod* armature, const voKey& sender) {
    crKeyedObject* loaded = armature && sender ? sender->ObjectIsLoaded() : nullptr;
    return loaded && ConvertNoRef(loaded) == armature ? armature : nullptr;
}

voSceneObject* voArmatureMod::FindBone(const ST::string& name) {
    voAGModifier* mod = GetChannelMod(name);
    return mod ? mod->GetTarget(0) : nullptr;
}

voSceneObject* voArmatureMod::FindBone(uint32_t id) const {
    return fBoneMap ? fBoneMap->FindBone(id) : nullptr;
}

void voArmatureMod::AddBoneMapping(uint32_t id, voSceneObject* bone) {
    if (!fBoneMap)
        fBoneMap = std::make_unique<voAvBoneMap>();
    fBoneMap->AddBoneMapping(id, bone);
}

voAGAnim* voArmatureMod::FindCustomAnim(const ST::string& name) const {
    return voAGAnim::FindAnim(fAnimationPrefix + name);
}

voAGModifier* voArmatureMod::GetRootAGMod() {
    voSceneObject* target = GetTarget(0);
    if (!target)
        return fRootAGMod;
    fRootAGMod = nullptr;
    for (size_t i = 0; i < target->GetNumModifiers(); ++i) {
        voModifier* mod = target->GetModifier(i);
        if (mod && mod->ClassIndex() == voAGModifier::Index()) {
            fRootAGMod = static_cast<voAGModifier*>(mod);
            break;
        }
    }
    return fRootAGMod;
}

void voArmatureMod::GetPositionAndRotationSim(crPoint3* position, crQuat* rotation) {
    // Without a controller the scene object's placement stands in.
    voSceneObject* target = GetTarget(0);
    if (fController) {
        crPoint3 pos;
        float zRot = 0.f;
        fController->GetState(pos, zRot);
        if (position)
            *position = pos;
        if (rotation)
            rotation->Set(0.f, 0.f, std::sin(zRot * 0.5f), std::cos(zRot * 0.5f)); // about Z
    } else if (target) {
        const crMatrix44 l2w = target->GetLocalToWorld();
        if (position)
            *position = crPoint3(l2w.GetTranslate());
        if (rotation)
            rotation->SetFromMatrix(l2w);
    }
}

voKey voArmatureMod::GetControllerSubworld() const {
    return fController ? fController->GetSubworld() : voKey();
}

bool voArmatureMod::GetControllerLinearVelocity(crVector3& vel) const {
    if (!fController)
        return false;
    vel = fController->GetLinearVelocity();
    return true;
}

// ---- State records ----------------------------------------------------------------

bool voArmatureMod::DirtySynchState(const ST::string& sdlName, uint32_t sendFlags) {
    voSceneObject* target = GetTarget(0);
    if (target && sdlName.compare_i("Avatar") == 0)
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

// ---- Finalising ----------------------------------------------------------------

bool voArmatureMod::IIsLocalPlayer() const {
    const voSceneObject* target = GetTarget(0);
    const voNetClientApp* net = voNetClientApp::GetInstance();
    return target && net && target->GetKey() && target->GetKey() == net->GetLocalPlayerKey();
}

void voArmatureMod::IFinalize() {
    voArmatureModBase::IFinalize();
    voSceneObject* target = GetTarget(0);
    if (fWaitFlags & kNeedAudio) {
        // Only the player's own avatar carries the listener: another avatar
        // finalising later must not take the listener's velocity over.
        if (target && IIsLocalPlayer())
            (new voSetListenerMsg(voSetListenerMsg::kVelocity, target->GetKey(), true))->Send();
        fWaitFlags &= static_cast<uint16_t>(~kNeedAudio);
    }
    if (fWaitFlags & kNeedCamera) {
        auto* cam = new voCameraMsg;
        cam->SetCmd(voCameraMsg::kCreateNewDefaultCam);
        cam->SetCmd(voCameraMsg::kSetSubject);
        cam->SetSubject(target);
        cam->SetBCastFlag(voMessage::kBCastByExactType);
        cam->Send();
        fWaitFlags &= static_cast<uint16_t>(~kNeedCamera);
    }
    if (fWaitFlags & kNeedSpawn) {
        Spawn(crTimer::GetSysSeconds());
        fWaitFlags &= static_cast<uint16_t>(~kNeedSpawn);
    }
}

bool voArmatureMod::ValidateMesh() {
    if (!(fWaitFlags & kNeedMesh))
        return true;
    fWaitFlags &= static_cast<uint16_t>(~kNeedMesh);
    crResMgr* mgr = crgResMgr::ResMgr();
    for (size_t i = 0; i < fMeshKeys.size(); ++i) {
        voSceneObject* mesh =
            fMeshKeys[i] ? voSceneObject::ConvertNoRef(fMeshKeys[i]->ObjectIsLoaded()) : nullptr;
        if (!mesh) {
            fWaitFlags |= kNeedMesh;
            break;
        }
        EnableDrawingTree(mesh, static_cast<int32_t>(i) == fCurLOD);
        // The clothing code keeps each level's mesh object by its index.
        if (mgr && GetKey() && (i >= fClothToSOMap.size() || !fClothToSOMap[i])) {
            mgr->SendRef(
                fMeshKeys[i],
                new voGenRefMsg(GetKey(), voRefMsg::kOnRequest, static_cast<int32_t>(i), 0),
                voRefFlags::kPassiveRef);
        }
    }
    voSceneObject* target = GetTarget(0);
    if (target && target->GetKey() && target->GetKey()->GetName() == "Ilvane") {
        if (fOpaque)
            ISetTransparentDrawOrder(true);
    } else if (!fOpaque) {
        ISetTransparentDrawOrder(false);
    }
    return !(fWaitFlags & kNeedMesh);
}

bool voArmatureMod::ValidatePhysics() {
    voSceneObject* target = GetTarget(0);
    if (!target)
        return false;
    if (!fController)
        fController = voPhysicalControllerCore::Create(target->GetKey(), fPhysHeight, fPhysWidth);
    if (fController)
        fController->SetLOSDB(IIsLocalPlayer() ? voSimDefs::kLOSDBLocalAvatar
                                               : voSimDefs::kLOSDBUIItems);
    fWaitFlags &= static_cast<uint16_t>(~kNeedPhysics);
    return true;
}

// ---- Spawning ----------------------------------------------------------------

void voArmatureMod::Spawn(double time) {
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    const int numSpawns = mgr ? mgr->NumSpawnPoints() : 0;
    int spawnNum = -1;
    if (!fSpawnPointOverride.empty() && mgr) {
        for (int i = 0; i < numSpawns; ++i) {
            const voSpawnModifier* spawn = mgr->GetSpawnPoint(i);
            const voSceneObject* so =
                spawn && spawn->GetNumTargets() > 0 ? spawn->GetTarget(0) : nullptr;
            if (so && so->GetKey() &&
                so->GetKey()->GetName().contains(fSpawnPointOverride.c_str(),
                                                 ST::case_insensitive)) {
                spawnNum = i;
                break;
            }
        }
    }
    if (spawnNum < 0) {
        spawnNum = mgr ? mgr->FindSpawnPoint("LinkInPointDefault") : -1;
        if (spawnNum < 0) {
            const voNetClientApp* net = voNetClientApp::GetInstance();
            spawnNum = net ? net->GetJoinOrder() : 0;
        }
    }
    if (numSpawns > 0)
        spawnNum %= numSpawns;
    ValidatePhysics();
    SpawnAt(spawnNum, time);
}

void voArmatureMod::SpawnAt(int spawnNum, double time) {
    voSceneObject* target = GetTarget(0);
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    const voSpawnModifier* spawn = mgr && spawnNum >= 0 && spawnNum < mgr->NumSpawnPoints()
                                       ? mgr->GetSpawnPoint(spawnNum)
                                       : nullptr;
    const voSceneObject* spot = spawn && spawn->GetNumTargets() > 0 ? spawn->GetTarget(0) : nullptr;

    // Without a spawn point the avatar stays where it stands; everything
    // else below runs as for a real one.
    const crPoint3 oldPos =
        target ? crPoint3(target->GetLocalToWorld().GetTranslate()) : crPoint3();
    if (target && spot) {
        crMatrix44 l2w = spot->GetLocalToWorld();
        crMatrix44 w2l = spot->GetWorldToLocal();
        l2w.RemoveScale();
        w2l.RemoveScale();
        if (voCoordinateInterface* ci = target->GetVolatileCoordinateInterface()) {
            ci->SetTransform(l2w, w2l);
            ci->FlushTransform();
        }
    }
    if (fController && target) {
        fController->ResetAchievedLinearVelocity();
        fController->SetGlobalLoc(target->GetLocalToWorld(), false);
    }
    if (voSceneObject* follower = GetFollowerParticleSystemSO(); follower && spot) {
        voModifier* mod = follower->GetModifierByType(voParticleSystemIDX);
        if (auto* sys = voParticleSystem::ConvertNoRef(mod))
            sys->TranslateAllParticles(crPoint3(spot->GetLocalToWorld().GetTranslate()) - oldPos);
    }
    for (voArmatureBrain* brain : fBrains) {
        if (brain)
            brain->Spawn(time);
    }
    fWaitFlags &= static_cast<uint16_t>(~kNeedSpawn);

    auto* notify = new voAvatarSpawnNotifyMsg;
    notify->SetTimeStamp(crTimer::GetSysSeconds() + 0.1);
    notify->SetBCastFlag(voMessage::kBCastByExactType);
    notify->Send();

    EnablePhysics(true, kDisableReasonUnknown);
}

// ---- Ages ----------------------------------------------------------------

namespace {

// Tells the other clients only that the follower's clone loads or unloads.
void ISendFollowerClone(const voSceneObject* follower, const voKey& avatarKey, bool loading) {
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    if (!follower || !follower->GetKey())
        return;
    const uint32_t player = avatarKey ? avatarKey->GetUoid().GetClonePlayerID() : 0;
    auto* msg =
        new voLoadCloneMsg(follower->GetKey(), mgr ? mgr->GetKey() : voKey(), player, loading);
    msg->SetBCastFlag(voMessage::kLocalPropagate, false);
    msg->Send();
}

} // namespace

void voArmatureMod::EnterAge(bool reSpawn) {
    fMidLink = false;
    fAlreadyPanicLinking = false;
    EnablePhysics(true, kDisableReasonLinking);
    ValidatePhysics();
    // Cleared, so that the next evaluation sends the regions again.
    fOldRegionsICareAbout.Clear();
    fOldRegionsImIn.Clear();
    voSceneObject* follower = GetFollowerParticleSystemSO();
    if (follower && follower->GetModifierByType(voParticleSystemIDX)) {
        ISendFollowerClone(follower, GetKey(), true);
        follower->DirtySynchState("numParticles", kBCastToClients);
    }
    if (reSpawn)
        fWaitFlags |= kNeedSpawn;
    // Suspensions of the age left behind end here: the restore step runs
    // once, with the saved flags and the events queued meanwhile.
    if (fSuspendInputCount > 0) {
        fSuspendInputCount = 1;
        ResumeInput();
    }
    if (voAvatarInputInterface* input = voAvatarInputInterface::GetInstance())
        input->ISetBasicMode();
}

bool voArmatureMod::LeaveAge() {
    voArmatureModBase::LeaveAge();
    fMidLink = true;
    if (fController)
        fController->LeaveAge();
    if (voSceneObject* follower = GetFollowerParticleSystemSO())
        ISendFollowerClone(follower, GetKey(), false);
    IResetEffects();
    return true;
}

void voArmatureMod::SetPositionAndRotationSim(const crPoint3* position, const crQuat* rotation) {
    voSceneObject* target = GetTarget(0);
    voCoordinateInterface* ci = target ? target->GetVolatileCoordinateInterface() : nullptr;
    if (!ci)
        return;
    const voCoordinateInterface* subworld = fController ? fController->GetSubworldCI() : nullptr;

    crMatrix44 m;
    if (position && rotation) {
        rotation->MakeMatrix(&m);
        m.SetTranslate(*position);
    } else {
        crMatrix44 current = target->GetLocalToWorld();
        if (subworld)
            current = subworld->GetWorldToLocal() * current;
        if (rotation) {
            rotation->MakeMatrix(&m);
            m.SetTranslate(current.GetTranslate());
        } else {
            m = current;
            if (position)
                m.SetTranslate(*position);
        }
    }
    if (subworld)
        m = subworld->GetLocalToWorld() * m;
    crMatrix44 inv;
    m.GetInverse(&inv);
    ci->SetTransform(m, inv);
    ci->FlushTransform();
}

// ---- Evaluation ----------------------------------------------------------------

void voArmatureMod::AddTarget(voSceneObject* so) {
    voArmatureModBase::AddTarget(so);
    if (voAvatarMgr* mgr = voAvatarMgr::GetInstance(); mgr && so) {
        mgr->AddAvatar(this);
        // A load report that came before this armature is delivered now.
        if (mgr->FindAvatar(so->GetKey()))
            mgr->ISendDeferredInit(so->GetKey(), GetKey());
    }
    if (!so)
        return;

    // The messages an avatar answers to.
    if (voDispatchBase* dispatch = vogDispatch::Dispatch(); dispatch && GetKey()) {
        dispatch->RegisterForExactType(voAvatarMsgIDX, GetKey());
        dispatch->RegisterForExactType(voLinkEffectBCMsgIDX, GetKey());
        if (IsLocallyOwned() == kYes)
            dispatch->RegisterForExactType(voAgeLoadedMsgIDX, GetKey());
        dispatch->RegisterForType(voAgeLoaded2MsgIDX, GetKey());
    }

    // The footstep and link sound objects become children of the avatar
    // once they load.
    if (crResMgr* mgr = crgResMgr::ResMgr()) {
        for (const voKey& sound : {fFootSoundSOKey, fLinkSoundSOKey}) {
            if (sound) {
                mgr->AddViaNotify(
                    sound, new voAttachMsg(so->GetKey(), nullptr, voRefMsg::kOnRequest, voKey()),
                    voRefFlags::kActiveRef);
            }
        }
    }

    IAddClothingSDLMod(so);
    IAddAvatarSDLMods(so);

    // A new update message for each attachment.
    const bool isLocal = so->IsLocallyOwned() == kYes;
    fUpdateMsg = crRef<voArmatureUpdateMsg>(new voArmatureUpdateMsg(GetKey(), isLocal, true, this),
                                            crStealRef);
}

void voArmatureMod::RemoveTarget(voSceneObject* so) {
    if (voAvatarMgr* mgr = voAvatarMgr::GetInstance())
        mgr->RemoveAvatar(this);
    IRemoveClothingSDLMod(so);
    IRemoveAvatarSDLMods(so);
    voArmatureModBase::RemoveTarget(so);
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

bool voArmatureMod::IUpdateRelevance() {
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    voArmatureMod* local = mgr ? mgr->GetLocalAvatar() : nullptr;
    voRelevanceMgr* relevance = voRelevanceMgr::Instance();
    if (!local || !relevance || !relevance->GetEnabled())
        return true;

    voSceneObject* target = GetTarget(0);
    const crPoint3 pos = target ? crPoint3(target->GetLocalToWorld().GetTranslate()) : crPoint3();
    relevance->SetRegionVectors(pos, fRegionsImIn, fRegionsICareAbout);

    if (local != this)
        return fRegionsImIn.Overlap(local->fRegionsICareAbout);

    bool changed = false;
    if (fRegionsICareAbout != fOldRegionsICareAbout) {
        fOldRegionsICareAbout = fRegionsICareAbout;
        changed = true;
    }
    if (fRegionsImIn != fOldRegionsImIn) {
        fOldRegionsImIn = fRegionsImIn;
        changed = true;
    }
    if (changed) {
        if (voNetClientApp* net = voNetClientApp::GetInstance()) {
            voNetMsgRelevanceRegions msg; // kNeedsReliableSend from construction
            msg.SetRegionsImIn(fRegionsImIn);
            msg.SetRegionsICareAbout(fRegionsICareAbout);
            net->SendMsg(&msg);
        }
    }
    return true;
}

voSceneObject* voArmatureMod::GetFollowerParticleSystemSO() const {
    return fFollowerParticleSystemKey
               ? voSceneObject::ConvertNoRef(fFollowerParticleSystemKey->ObjectIsLoaded())
               : nullptr;
}

void voArmatureMod::SetFollowerParticleSystemSO(voSceneObject* so) {
    fFollowerParticleSystemKey = so ? so->GetKey() : voKey();
}

void voArmatureMod::IFollowParticles() {
    voSceneObject* follower = GetFollowerParticleSystemSO();
    voSceneObject* target = GetTarget(0);
    if (!follower || !target)
        return;
    const crMatrix44 l2w = target->GetLocalToWorld();
    const crVector3 diff = l2w.GetTranslate() - follower->GetLocalToWorld().GetTranslate();
    if (diff.MagnitudeSquared() <= kFollowerWarpDistSq)
        return;
    (new voWarpMsg(GetKey(), follower->GetKey(),
                   voWarpMsg::kFlushTransform | voWarpMsg::kZeroVelocity, l2w))
        ->Send();
    voModifier* mod = follower->GetModifierByType(voParticleSystemIDX);
    if (auto* sys = voParticleSystem::ConvertNoRef(mod)) {
        sys->SetMiscFlags(sys->GetMiscFlags() | voParticleSystem::kParticleSystemAlwaysUpdate);
        sys->TranslateAllParticles(diff);
    }
}

bool voArmatureMod::IEval(double time, float elapsed, uint32_t) {
    // The master's own evaluation does not run for an armature: the
    // converters of clips detached last frame are let go here.
    IReleaseRetiredConverters();
    IReleaseRetiredBrains();
    if (!IsFinal()) {
        IFinalize();
        return true;
    }

    const bool visible = IUpdateRelevance();
    EnablePhysics(visible, kDisableReasonRelRegion);
    EnableDrawing(visible, kDisableReasonRelRegion);

    // A turn held by the mouse alone ends with the frame that had none.
    if (fMouseFrameTurnStrength == 0.f && fMoveFlags.IsBitSet(A_CONTROL_TURN))
        fMoveFlags.ClearBit(A_CONTROL_TURN);

    if (!fMidLink)
        IEvalBrainsAndLOD(time, elapsed);

    // The same message every frame: the dispatcher releases the reference
    // it is handed, the armature keeps its own.
    if (fUpdateMsg)
        fUpdateMsg->SendAndKeep();

    if (fPendingSynch && time - fLastSynch > kSynchInterval) {
        DirtyPhysicalSynchState(kBCastToClients | kUseRelevanceRegions);
        fPendingSynch = false;
        fLastSynch = time;
    }

    if (fDebugOn) {
        if (voDebugText* debugText = voDebugText::Instance()) {
            int x = kDebugX, y = kDebugY;
            DumpToDebugDisplay(x, y, debugText->GetFontHeight() + 4, *debugText);
        }
    }

    fMouseFrameTurnStrength = 0.f;
    IFollowParticles();
    return true;
}

void voArmatureMod::DumpToDebugDisplay(int& x, int& y, int lineHeight, voDebugText& debugText) {
    auto line = [&](const ST::string& text, uint32_t color = voDebugText::kColorWhite) {
        debugText.DrawString(static_cast<uint16_t>(x), static_cast<uint16_t>(y), text, color,
                             voDebugText::kStylePlain);
        y += lineHeight;
    };
    line(ST::format("Armature <{}>:", fRootName), kDebugTitleColor);

    voSceneObject* target = GetTarget(0);
    const crVector3 pos = target ? target->GetLocalToWorld().GetTranslate() : crVector3();
    line(ST::format("position(world): {.2f}, {.2f}, {.2f} Opaque: {>3}", pos.fX, pos.fY, pos.fZ,
                    YesNo(fOpaque)));

    ST::string world = "nil", frozen = "n.a.";
    if (fController) {
        if (const voKey sub = fController->GetSubworld())
            world = sub->GetName();
        frozen = YesNo(!fController->IsEnabled());
    }
    line(ST::format("In world: {}  Frozen: {}", world, frozen));
    if (fController) {
        crPoint3 sim;
        fController->GetPositionSim(sim);
        const crVector3& vel = fController->GetLinearVelocity();
        line(ST::format("position(physical): <{.2f}, {.2f}, {.2f}> velocity: <{5.2f}, {5.2f}, "
                        "{5.2f}>",
                        sim.fX, sim.fY, sim.fZ, vel.fX, vel.fY, vel.fZ));
    } else {
        line("position(physical): no controller");
    }
    const voAvatarInputInterface* input = voAvatarInputInterface::GetInstance();
    const char* map = input ? input->GetInputMapName() : nullptr;
    line(ST::format("Mouse Input Map: {}", map ? map : ""));
    line(ST::format("Turn strength: {.2f} (key: {.2f}, analog: {.2f})", GetTurnStrength(),
                    GetKeyTurnStrength(), GetAnalogTurnStrength()));
    line(GetMoveKeyString());

    for (voArmatureBrain* brain : fBrains) {
        if (brain)
            brain->DumpToDebugDisplay(x, y, lineHeight, debugText);
    }

    if (fClothingOutfit) {
        line("ItemsWorn:");
        ST::string items;
        int onLine = 0;
        for (const voClothingItem* item : fClothingOutfit->GetItemList()) {
            if (!item)
                continue;
            items += "    ";
            items += item->GetName();
            if (++onLine == 4) {
                line(items);
                items = ST::string();
                onLine = 0;
            }
        }
        if (onLine > 0)
            line(items);
    }

    voRelevanceMgr* relevance = voRelevanceMgr::Instance();
    if (relevance && relevance->GetEnabled()) {
        line("Relevance Regions:");
        line(ST::format("          In: {}", relevance->GetRegionNames(fRegionsImIn)));
        line(ST::format("  Care about: {}", relevance->GetRegionNames(fRegionsICareAbout)));
    }
}

void voArmatureMod::ISetTransparentDrawOrder(bool transparent) {
    fOpaque = !transparent;
    voArmatureModBase::ISetTransparentDrawOrder(transparent);
}

void voArmatureMod::ICustomizeApplicator() {
    voArmatureModBase::ICustomizeApplicator();
    voAGModifier* boneRoot = GetChannelMod("Bone_Root", true);
    if (!boneRoot)
        return;
    voAGApplicator* app = boneRoot->GetApplicator(kAGPinTransform);
    if (auto* existing = voMatrixDelayedCorrectionApplicator::ConvertNoRef(app)) {
        fBoneRootAnimator = existing;
    } else {
        // A new one starts with no correction and ignores the first one,
        // which only places the avatar.
        auto* made = new voMatrixDelayedCorrectionApplicator();
        fBoneRootAnimator = made;
        boneRoot->SetApplicator(made);
    }
    fWaitFlags &= static_cast<uint16_t>(~kNeedApplicator);
}

// ---- Record --------------------------------------------------------------------

void voArmatureMod::IFindSoundObjects(crResMgr* mgr) {
    voKeyFinder& finder = voKeyFinder::Instance();
    ST::string age = fBodyAgeName, page = fBodyFootstepSoundPage;
    if (finder.FindLocation(age, page) == voLocation::kInvalidLoc) {
        age = "GlobalAvatars";
        page = "Audio";
        if (finder.FindLocation(age, page) == voLocation::kInvalidLoc)
            return;
    }
    const voKey self = GetKey();
    const voUoid* own = self ? &self->GetUoid() : nullptr;

    // The avatar's own clone of a template object of the sound page.
    auto cloneOf = [&](const voKey& key) -> voKey {
        if (!key || !own)
            return key;
        voUoid uoid = key->GetUoid();
        uoid.SetClone(own->GetClonePlayerID(), own->GetCloneID());
        return mgr->ReRegister("", uoid);
    };
    auto find = [&](uint16_t cls, const char* name) {
        return cloneOf(finder.StupidSearch(age, page, cls, name));
    };

    fFootSoundSOKey = find(voSceneObjectIDX, "FootstepSoundObject");
    // The footstep effect joins the effects manager.
    if (voKey sounds = find(voArmatureEffectFootSoundIDX, "FootstepSounds"); sounds && fEffectsKey)
        mgr->AddViaNotify(sounds, new voGenRefMsg(fEffectsKey, voRefMsg::kOnCreate, -1, -1),
                          voRefFlags::kActiveRef);
    fLinkSoundSOKey = find(voSceneObjectIDX, "LinkSoundSource");
}

bool voArmatureMod::IReadAvatarRecord(crStream* stream, crResMgr* mgr) {
    crCheckedReader in(stream);
    fMeshKeys.push_back(mgr->ReadKey(stream));
    fUnusedBones.push_back(std::make_unique<std::vector<voKey>>());
    if (!in.SafeString(&fRootName, ST::substitute_invalid)) {
        voStatusLog::RefuseRecord(ClassName(), "root name cut short");
        return false;
    }
    if (!IReadBrains(stream, mgr))
        return false;

    uint8_t hasOutfit = 0;
    if (!in.Byte(&hasOutfit)) {
        voStatusLog::RefuseRecord(ClassName(), "outfit flag cut short");
        return false;
    }
    if (hasOutfit)
        mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, -1),
                             voRefFlags::kActiveRef);
    else
        fClothingOutfit = nullptr;

    uint32_t bodyType = 0;
    uint8_t hasEffects = 0;
    if (!in.LE32(&bodyType) || !in.Byte(&hasEffects)) {
        voStatusLog::RefuseRecord(ClassName(), "body type cut short");
        return false;
    }
    fBodyType = static_cast<int32_t>(bodyType);
    fEffectsKey = voKey();
    if (hasEffects)
        fEffectsKey = mgr->ReadKeyNotifyMe(
            stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, -1), voRefFlags::kActiveRef);
    else
        fEffects = nullptr;

    if (!in.Float(&fPhysHeight) || !in.Float(&fPhysWidth) ||
        !in.SafeString(&fAnimationPrefix, ST::substitute_invalid) ||
        !in.SafeString(&fBodyAgeName, ST::substitute_invalid) ||
        !in.SafeString(&fBodyFootstepSoundPage, ST::substitute_invalid)) {
        voStatusLog::RefuseRecord(ClassName(), "body fields cut short");
        return false;
    }
    if (hasEffects)
        IFindSoundObjects(mgr);
    return true;
}

void voArmatureMod::Read(crStream* stream, crResMgr* mgr) {
    voAGMasterMod::Read(stream, mgr);
    IReadAvatarRecord(stream, mgr);
    IRegisterForStealth();
}

void voArmatureMod::Write(crStream* stream, crResMgr* mgr) {
    voAGMasterMod::Write(stream, mgr);
    mgr->WriteKey(stream, fMeshKeys.empty() ? voKey() : fMeshKeys[0]);
    stream->WriteSafeString(fRootName);
    IWriteBrains(stream, mgr);
    stream->WriteBool(fClothingOutfit != nullptr);
    if (fClothingOutfit)
        mgr->WriteKey(stream, fClothingOutfit);
    stream->WriteLE32(static_cast<uint32_t>(fBodyType));
    const voKey effects = IEffectsKey();
    stream->WriteBool(static_cast<bool>(effects));
    if (effects)
        mgr->WriteKey(stream, effects);
    stream->WriteLEFloat(fPhysHeight);
    stream->WriteLEFloat(fPhysWidth);
    stream->WriteSafeString(fAnimationPrefix);
    stream->WriteSafeString(fBodyAgeName);
    stream->WriteSafeString(fBodyFootstepSoundPage);
}

void voArmatureMod::IRegisterForStealth() {
    voDispatchBase* dispatch = vogDispatch::Dispatch();
    if (dispatch && GetKey())
        dispatch->RegisterForExactType(voAvatarStealthModeMsgIDX, GetKey());
}

// ---- voArmatureLODMod ----------------------------------------------------------

void voArmatureLODMod::Read(crStream* stream, crResMgr* mgr) {
    voAGMasterMod::Read(stream, mgr);
    if (IReadAvatarRecord(stream, mgr)) {
        // The single mesh of the avatar record gives way to the list.
        IReleaseMeshes();
        IReadMeshes(stream, mgr);
    }
    IRegisterForStealth();
}

void voArmatureLODMod::Write(crStream* stream, crResMgr* mgr) {
    voArmatureMod::Write(stream, mgr);
    IWriteMeshes(stream, mgr);
}

// ---- Input flags -----------------------------------------------------------------

bool voArmatureMod::GetInputFlag(int code) const {
    return code >= 0 && fMoveFlags.IsBitSet(static_cast<uint32_t>(code));
}

void voArmatureMod::SetInputFlag(int code, bool on) {
    if (code < 0)
        return;
    const uint32_t bit = static_cast<uint32_t>(code);
    if (fMoveFlags.GetNumBitVectors() <= bit / 32)
        fMoveFlags.SetNumBitVectors(bit / 32 + 1);
    fMoveFlags.SetBit(bit, on);
}

namespace {
// Zeroes the words and, when asked, puts always-run and the fast modifier
// back as they were (both live in the first word).
void IClearKeepingRun(crBitVector& flags, bool saveAlwaysRun) {
    if (flags.GetNumBitVectors() == 0)
        return;
    const uint32_t first = flags.GetBitVector(0);
    flags.Clear();
    if (!saveAlwaysRun)
        return;
    for (uint32_t code : {uint32_t(B_CONTROL_ALWAYS_RUN), uint32_t(B_CONTROL_MODIFIER_FAST)}) {
        if (first & (1u << code))
            flags.SetBit(code);
    }
}
} // namespace

void voArmatureMod::ClearInputFlags(bool saveAlwaysRun, bool clearBackup) {
    IClearKeepingRun(fMoveFlags, saveAlwaysRun);
    if (clearBackup)
        IClearKeepingRun(fMoveFlagsBackup, saveAlwaysRun);
}

bool voArmatureMod::ConsumeJump() {
    if (!GetInputFlag(B_CONTROL_CONSUMABLE_JUMP))
        return false;
    fMoveFlags.ClearBit(B_CONTROL_CONSUMABLE_JUMP);
    return true;
}

void voArmatureMod::SetReverseFBOnIdle(bool on) {
    fReverseFBOnIdle = on;
    SetInputFlag(B_CONTROL_LADDER_INVERTED, on && !ForwardKeyDown() && !BackwardKeyDown());
}

bool voArmatureMod::ForwardKeyDown() const {
    return GetInputFlag(B_CONTROL_MOVE_FORWARD);
}
bool voArmatureMod::BackwardKeyDown() const {
    return GetInputFlag(B_CONTROL_MOVE_BACKWARD);
}
bool voArmatureMod::JumpKeyDown() const {
    return GetInputFlag(B_CONTROL_JUMP);
}
bool voArmatureMod::StrafeKeyDown() const {
    return GetInputFlag(B_CONTROL_MODIFIER_STRAFE);
}

bool voArmatureMod::FastKeyDown() const {
    return GetInputFlag(B_CONTROL_MODIFIER_FAST) != GetInputFlag(B_CONTROL_ALWAYS_RUN);
}

bool voArmatureMod::TurnLeftKeyDown() const {
    return GetInputFlag(B_CONTROL_ROTATE_LEFT) && !StrafeKeyDown();
}

bool voArmatureMod::TurnRightKeyDown() const {
    return GetInputFlag(B_CONTROL_ROTATE_RIGHT) && !StrafeKeyDown();
}

bool voArmatureMod::StrafeLeftKeyDown() const {
    return GetInputFlag(B_CONTROL_STRAFE_LEFT) ||
           (StrafeKeyDown() && GetInputFlag(B_CONTROL_ROTATE_LEFT));
}

bool voArmatureMod::StrafeRightKeyDown() const {
    return GetInputFlag(B_CONTROL_STRAFE_RIGHT) ||
           (StrafeKeyDown() && GetInputFlag(B_CONTROL_ROTATE_RIGHT));
}

float voArmatureMod::GetKeyTurnStrength() const {
    if (StrafeKeyDown())
        return 0.f;
    return (GetInputFlag(B_CONTROL_ROTATE_LEFT) ? 1.f : 0.f) -
           (GetInputFlag(B_CONTROL_ROTATE_RIGHT) ? 1.f : 0.f);
}

float voArmatureMod::GetAnalogTurnStrength() const {
    const float frame = crTimer::GetDelSysSeconds();
    if (StrafeKeyDown() || !(frame > 0.f))
        return 0.f;
    return fMouseFrameTurnStrength / frame;
}

ST::string voArmatureMod::GetMoveKeyString() const {
    ST::string text = "Move keys: ";
    if (FastKeyDown())
        text += "FAST ";
    static const std::pair<int, const char*> kKeys[] = {
        {B_CONTROL_MODIFIER_STRAFE, "STRAFE "},   {B_CONTROL_MOVE_FORWARD, "FORWARD "},
        {B_CONTROL_MOVE_BACKWARD, "BACKWARD "},   {B_CONTROL_ROTATE_LEFT, "TURNLEFT "},
        {B_CONTROL_ROTATE_RIGHT, "TURNRIGHT "},   {B_CONTROL_STRAFE_LEFT, "STRAFELEFT "},
        {B_CONTROL_STRAFE_RIGHT, "STRAFERIGHT "}, {B_CONTROL_JUMP, "JUMP "},
    };
    for (const auto& [code, name] : kKeys) {
        if (GetInputFlag(code))
            text += name;
    }
    return text;
}

// ---- Control events ----------------------------------------------------------------

bool voArmatureMod::IHandleControlMsg(voControlEventMsg* msg) {
    if (fSuspendInputCount != 0) {
        fQueuedCtrlMessages.emplace_back(msg);
        return true;
    }
    const int code = msg->GetControlCode();
    if (msg->ControlActivated()) {
        if (code == B_CONTROL_TURN_TO && fClickToTurn) {
            voVisHit hit;
            if (voVisLOSMgr* los = voVisLOSMgr::Instance(); los && los->CursorCheck(hit))
                TurnToPoint(hit.fPos);
            return true;
        }
        if (code == A_CONTROL_TURN) {
            const double pct = msg->GetPct();
            // Large moves are the walking map's turn strips, not mouse
            // turning; only the small band steers this frame.
            if (pct > -0.4 && pct < 0.4) {
                fMouseFrameTurnStrength += msg->GetPct() * fMouseTurnSensitivity;
                SynchIfLocal(crTimer::GetSysSeconds());
            }
        }
        if (GetInputFlag(code))
            return true;
        SetInputFlag(code, true);
        if (code == B_CONTROL_JUMP)
            SetInputFlag(B_CONTROL_CONSUMABLE_JUMP, true);
    } else {
        if (!GetInputFlag(code))
            return true;
        SetInputFlag(code, false);
        if (fReverseFBOnIdle &&
            (code == B_CONTROL_MOVE_FORWARD || code == B_CONTROL_MOVE_BACKWARD) &&
            !ForwardKeyDown() && !BackwardKeyDown())
            SetInputFlag(B_CONTROL_LADDER_INVERTED, true);
    }

    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    if (voAvatarInputStateMsg::IsCodeInMap(code) && mgr && mgr->GetLocalAvatar() == this) {
        auto* state = new voAvatarInputStateMsg;
        uint16_t bits = 0;
        for (size_t i = 0; i < voAvatarInputStateMsg::fMapSize; ++i) {
            if (GetInputFlag(voAvatarInputStateMsg::fCodeMap[i]))
                bits |= static_cast<uint16_t>(1u << i);
        }
        state->SetState(bits);
        state->AddReceiver(GetKey());
        // Only the other clients' copies of this avatar need it; this one
        // already holds the flags.
        state->SetBCastFlag(voMessage::kLocalPropagate, false);
        state->SetBCastFlag(voMessage::kNetPropagate | voMessage::kNetUseRelevanceRegions |
                            voMessage::kNetSendUnreliable);
        state->Send();
    }
    return true;
}

bool voArmatureMod::IHandleInputStateMsg(voAvatarInputStateMsg* msg) {
    // Another client describes its own avatar; the local player's avatar
    // follows this client's own input only.
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    if (msg->HasBCastFlag(voMessage::kNetNonLocal) && mgr && mgr->GetLocalAvatar() == this)
        return true;
    for (size_t i = 0; i < voAvatarInputStateMsg::fMapSize; ++i)
        SetInputFlag(voAvatarInputStateMsg::fCodeMap[i], (msg->GetState() >> i) & 1);
    return true;
}

// ---- Suspension ----------------------------------------------------------------

void voArmatureMod::SuspendInput() {
    if (fSuspendInputCount > 0) {
        // The count is 8 bits wide; a 256th nesting would wrap it to live
        // input with every flag still saved, so it stays at the top.
        if (fSuspendInputCount < UINT8_MAX)
            ++fSuspendInputCount;
        return;
    }
    if (IIsLocalPlayer()) {
        if (voAvatarInputInterface* input = voAvatarInputInterface::GetInstance()) {
            input->IChangeInputMaps(std::make_unique<voSuspendedMovementMap>());
            input->SetCurrentCursorID(voInputInterface::kCursorUp);
        }
        fMoveFlagsBackup = fMoveFlags;
        ClearInputFlags(false, false);
    }
    ++fSuspendInputCount;
}

void voArmatureMod::ResumeInput() {
    if (fSuspendInputCount > 0)
        --fSuspendInputCount;
    if (fSuspendInputCount != 0)
        return;
    const uint32_t words = fMoveFlags.GetNumBitVectors();
    fMoveFlags = fMoveFlagsBackup;
    if (fMoveFlags.GetNumBitVectors() < words)
        fMoveFlags.SetNumBitVectors(words);
    // Taken first: a replayed event may suspend again and queue anew.
    std::vector<crRef<voControlEventMsg>> queued;
    queued.swap(fQueuedCtrlMessages);
    for (const crRef<voControlEventMsg>& msg : queued)
        IHandleControlMsg(msg.Get());
    if (IIsLocalPlayer()) {
        if (voAvatarInputInterface* input = voAvatarInputInterface::GetInstance())
            input->ISetBasicMode();
    }
}

// ---- Turning toward a point ------------------------------------------------------

void voArmatureMod::TurnToPoint(crPoint3 point) {
    auto* brain = static_cast<voAvBrainHuman*>(FindBrainByClass(voAvBrainHumanIDX));
    if (!brain)
        return;
    const voWalkingStrategy* strategy = brain->GetWalkingStrategy();
    if (!strategy || !strategy->IsOnGround() || brain->IsRunningTask() ||
        GetCurrentBrain() != brain || !brain->IsMovementZeroBlend())
        return;
    voSceneObject* target = GetTarget(0);
    if (!target)
        return;
    const crVector3 t = target->GetLocalToWorld().GetTranslate();
    crPoint3 avPos(t.fX, t.fY, t.fZ);
    if (fController) {
        if (const voCoordinateInterface* ci = fController->GetSubworldCI()) {
            const crMatrix44& w2l = ci->GetWorldToLocal();
            point = w2l * point;
            avPos = w2l * avPos;
        }
    }
    auto* seek =
        new voAvSeekMsg(voKey(), GetKey(), voKey(), 1.f, true, kAlignHandle, ST::string(), false,
                        voAvSeekMsg::kSeekFlagNoWarpOnTimeout | voAvSeekMsg::kSeekFlagRotationOnly);
    seek->fTargetPos = avPos;
    seek->fTargetLookAt = point;
    seek->SetBCastFlag(voMessage::kNetPropagate);
    seek->Send();
}
