/*
 * Attaches an avatar to its scene object, evaluates it frame by frame and reads and writes its
 * record. Reading stores the body fields and finds the sound objects whose keys AddTarget later
 * loads, so those sounds are attached only when the record came first. Until the armature is
 * final, IEval does nothing but finalise; after that it runs relevance, brains, the update
 * message, the delayed physical sync and the follower particles, in that order. RemoveTarget and
 * the destructor take off the state glue that attaching put on. The level-of-detail class reuses
 * the same avatar record and adds a mesh list behind it.
 */
#include "voAvatar/voArmatureMod.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnKeyedObject/voUoid.h"
#include "vnMessage/voAttachMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voWarpMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAnimation/voAGAnim.h"
#include "voAnimation/voAGModifier.h"
#include "voAnimation/voMatrixChannelApplicator.h"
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
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voNetApp.h"
#include "voNetMessage/voNetMsgPlayerPage.h"
#include "voParticleSystem/voParticleSystem.h"
#include "voResMgr/voKeyFinder.h"
#include "voScene/voRelevanceMgr.h"
#include "voStatusLog/voStatusLog.h"
#include "vogDispatch.h"

#include <cmath>

// Indexed by the kBoneBase values, so the order must follow that enum: kBoneBaseCritter is 2 and
// gives "Critter".
const char* const voArmatureMod::BoneStrings[kMaxBoneBase] = {"Male", "Female", "Critter", "Actor"};

namespace {
// A follower particle system further than this (squared) is moved along.
constexpr float kFollowerWarpDistSq = 1.0f;
// Where the debug lines start on the screen.
constexpr int kDebugX = 10;
constexpr int kDebugY = 50;
} // namespace

// ---- voAvBoneMap ----------------------------------------------------------------

voAvBoneMap::voAvBoneMap() : fImp(std::make_unique<BoneMapImp>()) {}
voAvBoneMap::~voAvBoneMap() = default;

// Uses find rather than the index operator, so asking for an unknown id adds no entry. A null
// answer means the id was not added or was mapped to null.
voSceneObject* voAvBoneMap::FindBone(uint32_t id) const {
    auto it = fImp->fMap.find(id);
    return it == fImp->fMap.end() ? nullptr : it->second;
}

void voAvBoneMap::AddBoneMapping(uint32_t id, voSceneObject* bone) {
    fImp->fMap[id] = bone;
}

// ---- voArmatureMod -------------------------------------------------------------

voArmatureMod::voArmatureMod() {
    // Each bit stands for something the armature still waits for. ICustomizeApplicator, for one,
    // clears kNeedApplicator once it has found "Bone_Root".
    fWaitFlags = kNeedMesh | kNeedPhysics | kNeedAudio | kNeedCamera | kNeedSpawn |
                 kNeedApplicator | kNeedBrainActivation;
}

voArmatureMod::~voArmatureMod() {
    // An armature that goes while still attached takes its glue off too.
    if (fClothingSDLMod && fClothingSDLMod->GetTarget())
        fClothingSDLMod->GetTarget()->RemoveModifier(fClothingSDLMod);
    // The target is cleared before the reference is dropped: a glue that somebody else still
    // references lives on and must not keep a pointer to the scene object.
    for (voClothingSDLModifier* mod : {fClothingSDLMod, fRetiredClothingSDLMod}) {
        if (mod) {
            mod->SetTarget(nullptr);
            mod->UnRef();
        }
    }
    // Only the current glues are looked up on a scene object here. The retired ones came off at an
    // earlier detach and just need their references released below.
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
    return voDecalArmature::OfSender(armature, sender) ? armature : nullptr;
}

// Goes through the animation channels and does not consult the bone map, so a bone known only
// through AddBoneMapping is found by its id and not by name.
voSceneObject* voArmatureMod::FindBone(const ST::string& name) {
    voAGModifier* mod = GetChannelMod(name);
    return mod ? mod->GetTarget(0) : nullptr;
}

voSceneObject* voArmatureMod::FindBone(uint32_t id) const {
    return fBoneMap ? fBoneMap->FindBone(id) : nullptr;
}

void voArmatureMod::AddBoneMapping(uint32_t id, voSceneObject* bone) {
    // The map is made with the first mapping; until then the lookup by id answers null.
    if (!fBoneMap)
        fBoneMap = std::make_unique<voAvBoneMap>();
    fBoneMap->AddBoneMapping(id, bone);
}

voAGAnim* voArmatureMod::FindCustomAnim(const ST::string& name) const {
    // With the prefix "Male", the name "Walk" looks for the animation "MaleWalk".
    return voAGAnim::FindAnim(fAnimationPrefix + name);
}

// The cached pointer is the answer only while there is no target. With a target the modifiers are
// searched again on each call, and the cache becomes null when none of them fits.
voAGModifier* voArmatureMod::GetRootAGMod() {
    voSceneObject* target = GetTarget(0);
    if (!target)
        return fRootAGMod;
    fRootAGMod = nullptr;
    for (size_t i = 0; i < target->GetNumModifiers(); ++i) {
        voModifier* mod = target->GetModifier(i);
        // Compares the exact class, so a modifier of a derived class is passed over and the first
        // plain voAGModifier wins.
        if (mod && mod->ClassIndex() == voAGModifier::Index()) {
            fRootAGMod = static_cast<voAGModifier*>(mod);
            break;
        }
    }
    return fRootAGMod;
}

// Either output may be null. With neither a controller nor a target both are left untouched, so a
// caller that cannot rule this out has to preset them.
void voArmatureMod::GetPositionAndRotationSim(crPoint3* position, crQuat* rotation) {
    // Without a controller the scene object's placement stands in.
    voSceneObject* target = GetTarget(0);
    if (fController) {
        crPoint3 pos;
        float zRot = 0.f;
        fController->GetState(pos, zRot);
        if (position)
            *position = pos;
        // The controller gives a single angle about Z, and a quaternion takes half of it. A
        // quarter turn, about 1.571 radians, becomes roughly (0, 0, 0.707, 0.707).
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

// ---- Evaluation ----------------------------------------------------------------

void voArmatureMod::AddTarget(voSceneObject* so) {
    voArmatureModBase::AddTarget(so);
    if (voAvatarMgr* mgr = voAvatarMgr::GetInstance(); mgr && so) {
        mgr->AddAvatar(this);
        // A load report that came before this armature is delivered now.
        if (mgr->FindAvatar(so->GetKey()))
            mgr->ISendDeferredInit(so->GetKey(), GetKey());
    }
    // A null object gets no further than the base class: no registrations, sounds, glue or update
    // message.
    if (!so)
        return;

    // The messages an avatar answers to.
    if (voDispatchBase* dispatch = vogDispatch::Dispatch(); dispatch && GetKey()) {
        dispatch->RegisterForExactType(voAvatarMsgIDX, GetKey());
        dispatch->RegisterForExactType(voLinkEffectBCMsgIDX, GetKey());
        // voAgeLoadedMsg is asked for on the locally owned avatar alone, while the registration
        // for voAgeLoaded2Msg below does not depend on ownership.
        if (IsLocallyOwned() == kYes)
            dispatch->RegisterForExactType(voAgeLoadedMsgIDX, GetKey());
        dispatch->RegisterForType(voAgeLoaded2MsgIDX, GetKey());
    }

    // The footstep and link sound objects become children of the avatar
    // once they load.
    if (crResMgr* mgr = crgResMgr::ResMgr()) {
        for (const voKey& sound : {fFootSoundSOKey, fLinkSoundSOKey}) {
            // A key is empty when IFindSoundObjects did not run or did not find the object, and
            // there is then nothing to load.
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
    // crStealRef takes over the reference that new created, so the armature ends up with exactly
    // one. Ownership is recorded in the message at this moment, which is why attaching again makes
    // a fresh one.
    fUpdateMsg = crRef<voArmatureUpdateMsg>(new voArmatureUpdateMsg(GetKey(), isLocal, true, this),
                                            crStealRef);
}

void voArmatureMod::RemoveTarget(voSceneObject* so) {
    if (voAvatarMgr* mgr = voAvatarMgr::GetInstance())
        mgr->RemoveAvatar(this);
    // The glues come off while the base class still has its target, mirroring AddTarget, where the
    // base class goes first and the glues follow.
    IRemoveClothingSDLMod(so);
    IRemoveAvatarSDLMods(so);
    voArmatureModBase::RemoveTarget(so);
}

bool voArmatureMod::IUpdateRelevance() {
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    voArmatureMod* local = mgr ? mgr->GetLocalAvatar() : nullptr;
    voRelevanceMgr* relevance = voRelevanceMgr::Instance();
    // With no local avatar to compare against, or with relevance switched off, every avatar counts
    // as visible.
    if (!local || !relevance || !relevance->GetEnabled())
        return true;

    voSceneObject* target = GetTarget(0);
    const crPoint3 pos = target ? crPoint3(target->GetLocalToWorld().GetTranslate()) : crPoint3();
    relevance->SetRegionVectors(pos, fRegionsImIn, fRegionsICareAbout);

    // For another avatar, visibility is one shared region. If it stands in region 3 and the local
    // avatar cares about 2 and 3, it is shown; if the local avatar cares about 2 alone, its
    // drawing and physics are disabled by IEval. The local set is the one from that avatar's own
    // latest evaluation.
    if (local != this)
        return fRegionsImIn.Overlap(local->fRegionsICareAbout);

    // From here on this is the local avatar, which is always visible to itself. Its sets are
    // compared with the last recorded ones so that standing still causes no network traffic.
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
            // Both sets go out even if only one of them changed.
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
    // A null object clears the key, and IFollowParticles then has nothing to move.
    fFollowerParticleSystemKey = so ? so->GetKey() : voKey();
}

void voArmatureMod::IFollowParticles() {
    voSceneObject* follower = GetFollowerParticleSystemSO();
    voSceneObject* target = GetTarget(0);
    if (!follower || !target)
        return;
    const crMatrix44 l2w = target->GetLocalToWorld();
    // Taken before the warp is sent, as the same offset also shifts the particles. With the
    // follower at the origin, an avatar at (0.6, 0, 0) gives 0.36 and nothing happens; at (2, 0,
    // 0) it gives 4, so the follower is warped and its particles move by (2, 0, 0).
    const crVector3 diff = l2w.GetTranslate() - follower->GetLocalToWorld().GetTranslate();
    if (diff.MagnitudeSquared() <= kFollowerWarpDistSq)
        return;
    (new voWarpMsg(GetKey(), follower->GetKey(),
                   voWarpMsg::kFlushTransform | voWarpMsg::kZeroVelocity, l2w))
        ->Send();
    voModifier* mod = follower->GetModifierByType(voParticleSystemIDX);
    if (auto* sys = voParticleSystem::ConvertNoRef(mod)) {
        // The flag is added to those already set, so the system's other options survive.
        sys->SetMiscFlags(sys->GetMiscFlags() | voParticleSystem::kParticleSystemAlwaysUpdate);
        sys->TranslateAllParticles(diff);
    }
}

bool voArmatureMod::IEval(double time, float elapsed, uint32_t) {
    // The master's own evaluation does not run for an armature: the
    // converters of clips detached last frame are let go here.
    IReleaseRetiredConverters();
    IReleaseRetiredBrains();
    // An armature that is not final spends its evaluation on IFinalize alone; brains, relevance
    // and the update message wait for a later frame.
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

    // Between two ages the brains and the level of detail rest, but the update message and the
    // steps after it still run.
    if (!fMidLink)
        IEvalBrainsAndLOD(time, elapsed);

    // The same message every frame: the dispatcher releases the reference
    // it is handed, the armature keeps its own.
    if (fUpdateMsg)
        fUpdateMsg->SendAndKeep();

    // A request made too soon after the last send waits here. With the last one at 10.0 seconds, a
    // request at 10.4 goes out in the first frame later than 11.0.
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

    // Cleared only after the brains have had their chance to read it. Mouse input then adds up
    // again until the next evaluation, where a sum still at zero ends the turn.
    fMouseFrameTurnStrength = 0.f;
    IFollowParticles();
    return true;
}

void voArmatureMod::ISetTransparentDrawOrder(bool transparent) {
    fOpaque = !transparent;
    voArmatureModBase::ISetTransparentDrawOrder(transparent);
}

void voArmatureMod::ICustomizeApplicator() {
    voArmatureModBase::ICustomizeApplicator();
    voAGModifier* boneRoot = GetChannelMod("Bone_Root", true);
    // Without "Bone_Root" the kNeedApplicator bit stays set, so the armature goes on waiting for
    // it.
    if (!boneRoot)
        return;
    voAGApplicator* app = boneRoot->GetApplicator(kAGPinTransform);
    // An applicator of the right class is kept, along with the correction it may hold, so
    // customising again does not reset it.
    if (auto* existing = voMatrixDelayedCorrectionApplicator::ConvertNoRef(app)) {
        fBoneRootAnimator = existing;
    } else {
        // A new one starts with no correction and ignores the first one,
        // which only places the avatar.
        auto* made = new voMatrixDelayedCorrectionApplicator();
        fBoneRootAnimator = made;
        // The channel modifier holds the applicator from now on; fBoneRootAnimator is a plain
        // pointer to it and must not be deleted here.
        boneRoot->SetApplicator(made);
    }
    fWaitFlags &= static_cast<uint16_t>(~kNeedApplicator);
}

// ---- Record --------------------------------------------------------------------

void voArmatureMod::IFindSoundObjects(crResMgr* mgr) {
    voKeyFinder& finder = voKeyFinder::Instance();
    ST::string age = fBodyAgeName, page = fBodyFootstepSoundPage;
    // The body's own sound page is tried first and the shared one second. If neither location
    // exists, the sound keys keep the values they had.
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
        // An empty key passes straight through, so an object missing from the page gives an empty
        // key and not a clone of nothing.
        if (!key || !own)
            return key;
        voUoid uoid = key->GetUoid();
        // Only the clone part of the id changes: the result names the same object, but the copy
        // that belongs to this avatar's player and clone ids.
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

// The fields must be read in the order in which Write puts them out. At the first one cut short
// the method returns false, and what was read before it stays in place.
bool voArmatureMod::IReadAvatarRecord(crStream* stream, crResMgr* mgr) {
    crCheckedReader in(stream);
    fMeshKeys.push_back(mgr->ReadKey(stream));
    // Each mesh key gets its own list of unused bones, so the two vectors grow together.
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
    // Reading the key only asks for the outfit; the pointer arrives later in a reference message,
    // so fClothingOutfit cannot be relied on when this method returns.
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
    // The stream carries the type as unsigned 32 bits and the cast restores the sign: -1 is
    // written as 0xFFFFFFFF and comes back as -1.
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
    // Has to follow the strings above, because the search uses the age name and sound page just
    // read. An avatar without effects gets no sound objects.
    if (hasEffects)
        IFindSoundObjects(mgr);
    return true;
}

void voArmatureMod::Read(crStream* stream, crResMgr* mgr) {
    voAGMasterMod::Read(stream, mgr);
    IReadAvatarRecord(stream, mgr);
    // Runs even when the avatar record was cut short. AddTarget does not register for this
    // message, so it has to happen while reading.
    IRegisterForStealth();
}

void voArmatureMod::Write(crStream* stream, crResMgr* mgr) {
    voAGMasterMod::Write(stream, mgr);
    // An avatar without meshes writes an empty key, as the reader expects a key in this place in
    // any case.
    mgr->WriteKey(stream, fMeshKeys.empty() ? voKey() : fMeshKeys[0]);
    stream->WriteSafeString(fRootName);
    IWriteBrains(stream, mgr);
    stream->WriteBool(fClothingOutfit != nullptr);
    if (fClothingOutfit)
        mgr->WriteKey(stream, fClothingOutfit);
    stream->WriteLE32(static_cast<uint32_t>(fBodyType));
    // Taken from IEffectsKey and not from fEffects, so an avatar written before its effects
    // manager has arrived still names it.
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
    // Calls the master's Read directly because voArmatureMod::Read does not pass on whether the
    // avatar record was complete, and the mesh list depends on that.
    voAGMasterMod::Read(stream, mgr);
    // After a record cut short the stream does not stand at the start of the mesh list, so the
    // list is not read.
    if (IReadAvatarRecord(stream, mgr)) {
        // The single mesh of the avatar record gives way to the list.
        IReleaseMeshes();
        IReadMeshes(stream, mgr);
    }
    IRegisterForStealth();
}

void voArmatureLODMod::Write(crStream* stream, crResMgr* mgr) {
    // The avatar record already includes the first mesh key. Read drops that one again before it
    // takes the list written next.
    voArmatureMod::Write(stream, mgr);
    IWriteMeshes(stream, mgr);
}

// ---- Turning toward a point ------------------------------------------------------

void voArmatureMod::TurnToPoint(crPoint3 point) {
    auto* brain = static_cast<voAvBrainHuman*>(FindBrainByClass(voAvBrainHumanIDX));
    if (!brain)
        return;
    const voWalkingStrategy* strategy = brain->GetWalkingStrategy();
    // A turn would disturb an avatar that is airborne, busy with a task, led by another brain or
    // still blending a movement, so the request is dropped and not queued.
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
            // Both points have to move into the controller's subworld, or the direction between
            // them would mix two coordinate systems. For a subworld shifted by (10, 0, 0), an
            // avatar at (12, 0, 0) becomes (2, 0, 0) and a point at (12, 5, 0) becomes (2, 5, 0).
            const crMatrix44& w2l = ci->GetWorldToLocal();
            point = w2l * point;
            avPos = w2l * avPos;
        }
    }
    auto* seek =
        new voAvSeekMsg(voKey(), GetKey(), voKey(), 1.f, true, kAlignHandle, ST::string(), false,
                        voAvSeekMsg::kSeekFlagNoWarpOnTimeout | voAvSeekMsg::kSeekFlagRotationOnly);
    // The seek position is where the avatar already stands, so only the look-at point asks for a
    // change.
    seek->fTargetPos = avPos;
    seek->fTargetLookAt = point;
    seek->SetBCastFlag(voMessage::kNetPropagate);
    seek->Send();
}
