// Finalising an armature once its scene object and brains are there,
// spawning it at a spawn point, and entering and leaving an age.
#include "voAvatar/voArmatureMod.h"

#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAvatar/voArmatureBrain.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voAvatarSDLModifier.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voAvatar/voSpawnModifier.h"
#include "voInputCore/voAvatarInputInterface.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voLOSRequestMsg.h"
#include "voMessage/voListenerMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voNetApp.h"
#include "voParticleSystem/voParticleSystem.h"

#include <cmath>

// ---- Finalising ----------------------------------------------------------------

bool voArmatureMod::IIsLocalPlayer() const {
    // The null tests come before the comparison, so an avatar without a key does not pass for the
    // local player when the client has no player key either. Without a net client the answer is
    // false.
    const voSceneObject* target = GetTarget(0);
    const voNetClientApp* net = voNetClientApp::GetInstance();
    return target && net && target->GetKey() && target->GetKey() == net->GetLocalPlayerKey();
}

// The wait flags act as one-shot requests: each block does its work and clears its own bit, so a
// later call does not repeat it. The spawn has to come before the kept physical state is applied,
// or spawning would move the avatar away from that placement again.
void voArmatureMod::IFinalize() {
    voArmatureModBase::IFinalize();
    voSceneObject* target = GetTarget(0);
    if (fWaitFlags & kNeedAudio) {
        // Only the player's own avatar carries the listener: another avatar
        // finalising later must not take the listener's velocity over.
        if (target && IIsLocalPlayer())
            (new voSetListenerMsg(voSetListenerMsg::kVelocity, target->GetKey(), true))->Send();
        // Cleared for other players' avatars too, so the question is settled at the first pass and
        // is not asked again if the local player key changes.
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
        // SpawnAt has cleared this bit already, because a direct call to it also answers a waiting
        // spawn request.
        fWaitFlags &= static_cast<uint16_t>(~kNeedSpawn);
    }
    // A placement that came before the capsule or the spawn, now that the
    // avatar has one and stands at its spawn point (another player's avatar
    // may stay unfinal, waiting for parts it never gets).
    if (fController && !(fWaitFlags & kNeedSpawn) && fAvatarPhysicalSDLMod)
        fAvatarPhysicalSDLMod->ApplyKeptState();
}

// Returns true when no mesh is awaited any more. The bit is cleared first and set again at the
// first key that is not loaded, so a later call starts over from index 0. With three keys and the
// second one missing, mesh 0 is handled, mesh 2 is not reached, and the result is false.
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
            // Asked for only while the slot is empty or beyond the end of the map, so a repeated
            // pass does not request levels that are already filled. The index travels in the
            // message to say which slot the mesh belongs to.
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

// May be called repeatedly: an existing controller is kept. True means that there was a target,
// not that a controller was made, so code that uses fController still tests it.
bool voArmatureMod::ValidatePhysics() {
    voSceneObject* target = GetTarget(0);
    if (!target)
        return false;
    if (!fController)
        fController = voPhysicalControllerCore::Create(target->GetKey(), fPhysHeight, fPhysWidth);
    // Set at each call and not just at creation, so the choice follows the current local player
    // key.
    if (fController)
        fController->SetLOSDB(IIsLocalPlayer() ? voSimDefs::kLOSDBLocalAvatar
                                               : voSimDefs::kLOSDBUIItems);
    fWaitFlags &= static_cast<uint16_t>(~kNeedPhysics);
    return true;
}

// ---- Spawning ----------------------------------------------------------------

void voArmatureMod::Spawn(double time) {
    // The choice falls in three steps: the first spawn point whose object name contains the
    // override, in any letter case, then the default link-in point, then the client's join order.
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
    // Join order can exceed the number of points: order 7 with 3 points gives point 1. With no
    // points the remainder would divide by zero, so the number goes on unchanged and SpawnAt finds
    // no spot for it.
    if (numSpawns > 0)
        spawnNum %= numSpawns;
    // Has to precede SpawnAt, which places the controller only if one exists.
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
    // oldPos must be read before this move, since the follower's particles are shifted by the
    // difference.
    if (target && spot) {
        crMatrix44 l2w = spot->GetLocalToWorld();
        crMatrix44 w2l = spot->GetWorldToLocal();
        // A scaled spawn object must not pass its scale on to the avatar.
        l2w.RemoveScale();
        w2l.RemoveScale();
        if (voCoordinateInterface* ci = target->GetVolatileCoordinateInterface()) {
            ci->SetTransform(l2w, w2l);
            ci->FlushTransform();
        }
    }
    // The controller takes its place from the target's transform, so this follows the move above.
    // Speed gathered before the spawn is dropped and does not carry over.
    if (fController && target) {
        fController->ResetAchievedLinearVelocity();
        fController->SetGlobalLoc(target->GetLocalToWorld(), false);
    }
    // Live particles are carried along by the avatar's own displacement: from (10, 0, 0) to (25,
    // 0, 5) they move by (15, 0, 5).
    if (voSceneObject* follower = GetFollowerParticleSystemSO(); follower && spot) {
        voModifier* mod = follower->GetModifierByType(voParticleSystemIDX);
        if (auto* sys = voParticleSystem::ConvertNoRef(mod))
            sys->TranslateAllParticles(crPoint3(spot->GetLocalToWorld().GetTranslate()) - oldPos);
    }
    // The brains are told last, when the target and the controller already stand at the new place.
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

// With reSpawn set, this only requests the spawn; IFinalize carries it out at its next run.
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
        // The clone is announced before its particle count is marked for sending, so that the
        // others have an object to apply the count to.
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

// fMidLink stays set from here until EnterAge clears it.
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

// Either pointer may be null, and the missing half is kept from the current transform. Inside a
// subworld the arguments are in its local coordinates. With an unrotated subworld at (100, 0, 0)
// and the avatar at world (105, 0, 0), a rotation alone is applied at local (5, 0, 0), and the
// result goes back to world (105, 0, 0).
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
    // Inverted only after the subworld has been applied, so that both matrices describe the same
    // world placement.
    crMatrix44 inv;
    m.GetInverse(&inv);
    ci->SetTransform(m, inv);
    ci->FlushTransform();
}
