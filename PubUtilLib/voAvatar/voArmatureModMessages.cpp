// The armature's own message handling: what the top brain leaves is tested
// class by class in a fixed order; the first class that matches decides,
// and what nothing consumes reaches the animation master.
#include "crResMgr.h"
#include "vnKeyedObject/voUoid.h"
#include "vnMessage/voAttachMsg.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnMessage/voWarpMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAnimation/voMatrixChannelApplicator.h"
#include "voAvatar/voArmatureBrain.h"
#include "voAvatar/voArmatureEffects.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voClothingOutfit.h"
#include "voAvatar/voClothingSDLModifier.h"
#include "voAvatar/voHumanBehaviors.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voDispatchBase.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voArmatureEffectMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voLinkEffectsMsg.h"
#include "voMessage/voLoadAgeMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voMessage/voParticleUpdateMsg.h"
#include "voMessage/voSwimMsg.h"
#include "voNetApp.h"
#include "voParticleSystem/voParticleEmitter.h"
#include "voParticleSystem/voParticleGenerator.h"
#include "voParticleSystem/voParticleSystem.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayerAnimation.h"
#include "vogDispatch.h"

#include <algorithm>

namespace {

// IHandleRefMsg takes any one of these contexts as the object being attached and every other
// context as its removal.
constexpr uint8_t kSetContexts = voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace;

// A null object gives null, so a caller can pass on an unchecked lookup and test only the result.
voParticleSystem* ParticleSystemOf(const voSceneObject* so) {
    return so ? voParticleSystem::ConvertNoRef(so->GetModifierByType(voParticleSystemIDX))
              : nullptr;
}

// The first link-fade layer of the material, looking down each layer's
// chain of under-layers in layer order.
const voLayerLinkAnimation* FindLinkFade(const crGMaterial* mat) {
    // A null material ends the loop before its first pass and yields null. The whole chain under
    // layer 0 is searched before layer 1, so a fade deep under the first layer wins over one on
    // top of the second.
    for (size_t i = 0; mat && i < mat->GetNumLayers(); ++i) {
        // The chain is bounded: a layer holding itself below must not spin.
        int guard = 0;
        for (const voLayerInterface* layer = mat->GetLayer(i); layer && guard < 1024;
             layer = layer->GetUnderLay(), ++guard) {
            if (auto* link = voLayerLinkAnimation::ConvertNoRef(layer))
                return link;
        }
    }
    return nullptr;
}

// The messages below that move, hide, stop, spawn, clothe, link or steer
// the avatar they reach.
bool ActsOnAvatar(const voArmatureMod& avatar, const voMessage* msg) {
    // A link effect names the avatar it is about. It counts as acting on this one only if the key
    // is that of this avatar's scene object.
    if (const auto* link = voLinkEffectBCMsg::ConvertNoRef(msg)) {
        const voSceneObject* target = avatar.GetTarget(0);
        return target && target->GetKey() && link->fLinkKey == target->GetKey();
    }
    // MsgReceive asks RefuseFromOtherClient only about messages for which this returns true. A new
    // handler there that alters the avatar needs its class added here.
    return voAvatarInputStateMsg::ConvertNoRef(msg) || voControlEventMsg::ConvertNoRef(msg) ||
           voCorrectionMsg::ConvertNoRef(msg) || voAttachMsg::ConvertNoRef(msg) ||
           voEnableMsg::ConvertNoRef(msg) || voAvatarPhysicsEnableCallbackMsg::ConvertNoRef(msg) ||
           voParticleTransferMsg::ConvertNoRef(msg) || voLoadCloneMsg::ConvertNoRef(msg) ||
           voLoadClothingMsg::ConvertNoRef(msg) || voLinkInDoneMsg::ConvertNoRef(msg) ||
           voAgeLoadedMsg::ConvertNoRef(msg) || voAgeLoaded2Msg::ConvertNoRef(msg) ||
           voSubWorldMsg::ConvertNoRef(msg);
}

} // namespace

// True means the message is used up. Some branches act and still let it travel on, and the
// handlers that return false leave it to the later tests and finally to the master.
bool voArmatureMod::MsgReceive(voMessage* msg) {
    // The current brain is asked before everything else, even for the frame's evaluation, and can
    // keep any message from the armature.
    if (voArmatureBrain* top = GetCurrentBrain()) {
        if (top->MsgReceive(msg))
            return true;
    }
    // The frame's evaluation is none of the classes below, nor any that the
    // master tests: it goes straight to the modifier's evaluation rather than
    // through some forty class tests, once per avatar every frame.
    if (msg->ClassIndex() == voEvalMsg::Index())
        return voModifier::MsgReceive(msg);
    // Another client steers only its own player's avatar; on this client's
    // it is refused with a line.
    if (ActsOnAvatar(*this, msg) && voArmatureBrain::RefuseFromOtherClient(this, msg))
        return true;
    if (auto* state = voAvatarInputStateMsg::ConvertNoRef(msg))
        return IHandleInputStateMsg(state);
    if (auto* ctrl = voControlEventMsg::ConvertNoRef(msg))
        return IHandleControlMsg(ctrl);

    // A correction is also the master's: it goes on after this.
    if (auto* correction = voCorrectionMsg::ConvertNoRef(msg)) {
        // The product gives the avatar's present placement as seen from the corrected one; if the
        // two agree it is the identity and there is nothing to correct. It has to be taken here,
        // before the master gets the message, while the target's transform is still the one being
        // corrected.
        voSceneObject* target = GetTarget(0);
        if (fBoneRootAnimator && target)
            fBoneRootAnimator->SetCorrection(correction->GetWorldToLocal() *
                                             target->GetLocalToWorld());
    }
    // Only outfits, effects managers and scene objects are taken here; references to other objects
    // go on to the master.
    if (auto* ref = voGenRefMsg::ConvertNoRef(msg); ref && IHandleRefMsg(ref))
        return true;
    // Without a manager these messages are not consumed here and continue through the tests below.
    if (fEffects &&
        (voArmatureEffectMsg::ConvertNoRef(msg) || voArmatureEffectStateMsg::ConvertNoRef(msg)))
        return fEffects->MsgReceive(msg);
    // Attaching concerns the scene object rather than this modifier, so the message is handed to
    // the target. It is used up even if there is no target.
    if (voAttachMsg::ConvertNoRef(msg)) {
        if (voSceneObject* target = GetTarget(0))
            target->MsgReceive(msg);
        return true;
    }
    // A drawing command ends here, while a purely physical one is carried out and then also
    // reaches the master.
    if (auto* enable = voEnableMsg::ConvertNoRef(msg); enable && IHandleEnableMsg(enable))
        return true;
    if (voAvatarOpacityCallbackMsg::ConvertNoRef(msg))
        return IHandleOpacityCallback();
    if (voAvatarPhysicsEnableCallbackMsg::ConvertNoRef(msg)) {
        EnablePhysics(true, kDisableReasonUnknown);
        return true;
    }
    // A stealth message from another sender, or one that changes nothing, is not consumed and
    // falls through.
    if (auto* stealth = voAvatarStealthModeMsg::ConvertNoRef(msg);
        stealth && IHandleStealthMsg(stealth))
        return true;
    if (auto* transfer = voParticleTransferMsg::ConvertNoRef(msg))
        return IHandleParticleTransfer(transfer);
    // This test comes before the one for clones, and its handler returns true on every path, so a
    // message of this class never gets as far as IHandleLoadClone.
    if (auto* load = voLoadAvatarMsg::ConvertNoRef(msg))
        return IHandleLoadAvatar(load);
    if (auto* clone = voLoadCloneMsg::ConvertNoRef(msg); clone && IHandleLoadClone(clone))
        return true;
    // Without an outfit the file name is dropped, but the message still counts as handled.
    if (auto* clothing = voLoadClothingMsg::ConvertNoRef(msg)) {
        if (fClothingOutfit)
            fClothingOutfit->SetClothingFile(clothing->GetClothingFile());
        return true;
    }
    if (auto* link = voLinkEffectBCMsg::ConvertNoRef(msg)) {
        const voSceneObject* target = GetTarget(0);
        // The key is checked again because the earlier check only decided about refusal. A link
        // effect for some other avatar is used up here without any change.
        if (target && target->GetKey() && link->fLinkKey == target->GetKey()) {
            // Leaving marks the avatar as in mid-link and starts the link-out behaviour. Arriving
            // starts the link-in behaviour, which voLinkInDoneMsg ends with a notification of
            // false.
            if (link->HasLinkFlag(voLinkEffectBCMsg::kLeavingAge)) {
                fMidLink = true;
                IFireBehaviorNotify(voHBehavior::kBehaviorTypeLinkOut, true);
            } else {
                IFireBehaviorNotify(voHBehavior::kBehaviorTypeLinkIn, true);
            }
        }
        return true;
    }
    if (voLinkInDoneMsg::ConvertNoRef(msg)) {
        fIsLinkedIn = true;
        IFireBehaviorNotify(voHBehavior::kBehaviorTypeLinkIn, false);
        return true;
    }
    if (auto* loaded = voAgeLoadedMsg::ConvertNoRef(msg)) {
        // Once the age is loaded the full physical state goes to the other clients. That covers
        // any pending synch, so the pending mark is dropped and the synch clock starts from now.
        // On unloading, the avatar counts as not linked in until the next voLinkInDoneMsg.
        if (loaded->fLoaded) {
            DirtyPhysicalSynchState(kBCastToClients | kForceFullSend | kUseRelevanceRegions);
            fPendingSynch = false;
            fLastSynch = crTimer::GetSysSeconds();
        } else {
            fIsLinkedIn = false;
        }
        return true;
    }
    if (voAgeLoaded2Msg::ConvertNoRef(msg)) {
        ValidatePhysics();
        EnablePhysics(true, kDisableReasonUnknown);
        return true;
    }
    // An avatar's clips are driven by its brains, never by commands.
    if (voAnimCmdMsg::ConvertNoRef(msg))
        return true;
    if (auto* sub = voSubWorldMsg::ConvertNoRef(msg)) {
        // The new subworld is announced to clients only if there is a controller to hold it.
        if (fController) {
            fController->SetSubworld(sub->GetWorldKey());
            DirtyPhysicalSynchState(kBCastToClients);
        }
        return true;
    }
    // Corrections, physical enables and whatever the handlers declined arrive here.
    return voAGMasterMod::MsgReceive(msg);
}

// Attaches or detaches an object that the armature points to. Returns false for classes it does
// not know, so that MsgReceive carries on with them.
bool voArmatureMod::IHandleRefMsg(voGenRefMsg* ref) {
    const bool set = ref->GetContext() & kSetContexts;
    crKeyedObject* obj = ref->GetRef();
    voDispatchBase* dispatch = vogDispatch::Dispatch();

    if (auto* outfit = voClothingOutfit::ConvertNoRef(obj)) {
        // The links run both ways: the outfit learns its avatar, and the clothing state modifier
        // learns its outfit. The outfit itself, not the armature, is registered for the
        // voPipeRTMakeMsg class.
        if (set) {
            fClothingOutfit = outfit;
            outfit->SetAvatar(this);
            if (fClothingSDLMod)
                fClothingSDLMod->SetClothingOutfit(outfit);
            if (dispatch && outfit->GetKey())
                dispatch->RegisterForExactType(voPipeRTMakeMsgIDX, outfit->GetKey());
        } else if (fClothingOutfit) {
            // Undoes the attachment on the outfit held in the member. The member is cleared only
            // after its key and back pointer have been dealt with, since it is the way to reach
            // them.
            if (dispatch && fClothingOutfit->GetKey())
                dispatch->UnRegisterForExactType(voPipeRTMakeMsgIDX, fClothingOutfit->GetKey());
            fClothingOutfit->SetAvatar(nullptr);
            fClothingOutfit = nullptr;
            if (fClothingSDLMod)
                fClothingSDLMod->SetClothingOutfit(nullptr);
        }
        return true;
    }
    if (auto* effects = voArmatureEffectsMgr::ConvertNoRef(obj)) {
        // The manager keeps a pointer back to the armature, so both ends are set together and
        // cleared together.
        if (set) {
            fEffects = effects;
            effects->SetArmature(this);
        } else {
            if (fEffects)
                fEffects->SetArmature(nullptr);
            fEffects = nullptr;
        }
        return true;
    }
    if (auto* so = voSceneObject::ConvertNoRef(obj)) {
        // Entries are per mesh level; an index that names no mesh must not
        // grow the map (a negative one would wrap to a huge size).
        const int32_t which = ref->GetWhich();
        if (which < 0 || static_cast<size_t>(which) >= fMeshKeys.size())
            return true;
        // From here the index names a mesh: with three mesh keys, 0 to 2 get this far, while 3 and
        // -1 have been used up without effect.
        const size_t at = static_cast<size_t>(which);
        if (set) {
            // Objects can arrive in any order, so the map grows as needed. If index 2 comes first
            // the size becomes 3 with null at 0 and 1; readers must expect null entries.
            if (fClothToSOMap.size() <= at)
                fClothToSOMap.resize(at + 1, nullptr);
            fClothToSOMap[at] = so;
        } else if (at < fClothToSOMap.size()) {
            // The slot is emptied rather than erased, so the other meshes keep their indices.
            fClothToSOMap[at] = nullptr;
        }
        return true;
    }
    return false;
}

bool voArmatureMod::IHandleEnableMsg(voEnableMsg* msg) {
    if (msg->Cmd(voEnableMsg::kDrawable)) {
        // Both or neither command: nothing to do, but it was for the avatar.
        if (msg->Cmd(voEnableMsg::kEnable) != msg->Cmd(voEnableMsg::kDisable))
            EnableDrawing(msg->Cmd(voEnableMsg::kEnable), kDisableReasonUnknown);
        return true;
    }
    if (msg->Cmd(voEnableMsg::kPhysical))
        EnablePhysics(msg->Cmd(voEnableMsg::kEnable), kDisableReasonUnknown);
    // The master gets to see every enable message that was not about drawing.
    return false;
}

// Compares the link fade with the current draw order and switches the order if they disagree.
// Without an outfit or a fade layer, the order stays as it is.
bool voArmatureMod::IHandleOpacityCallback() {
    const voLayerLinkAnimation* link =
        fClothingOutfit ? FindLinkFade(fClothingOutfit->GetMaterial()) : nullptr;
    if (link) {
        // Only time 0 of the fade counts as opaque; at any other time the avatar is treated as
        // transparent.
        const bool transparent = link->GetTimeConvert().CurrentAnimTime() != 0.f;
        // The two flags have opposite senses, so equal values mean a mismatch. Both true means the
        // fade has begun while the avatar is still drawn as opaque, and the order changes;
        // transparent false with fOpaque true needs nothing.
        if (transparent == fOpaque)
            ISetTransparentDrawOrder(transparent);
    }
    return true;
}

bool voArmatureMod::IHandleStealthMsg(voAvatarStealthModeMsg* msg) {
    const voSceneObject* target = GetTarget(0);
    // Only a message sent by the avatar's own scene object is accepted. The target's key is tested
    // first, because two null keys could otherwise pass as a match.
    if (!target || !target->GetKey() || msg->GetSender() != target->GetKey())
        return false;
    // A repeat of the current mode and level stops here, which spares the drawing switch and
    // another synch.
    if (msg->fMode == fStealthMode && msg->fLevel == fStealthLevel)
        return false;
    const bool cloaked = msg->fMode == voAvatarStealthModeMsg::kStealthCloaked;
    fStealthMode = msg->fMode;
    // A visible avatar has level 0, whatever level the message carries.
    fStealthLevel = msg->fMode == voAvatarStealthModeMsg::kStealthVisible ? 0 : msg->fLevel;
    if (fUpdateMsg)
        fUpdateMsg->SetInvis(cloaked);
    // The manager is told after the new mode and level are stored, so anything it reads back from
    // the armature is already up to date.
    if (fEffects)
        fEffects->MsgReceive(msg);
    EnableDrawing(!cloaked, kDisableReasonQSA);
    DirtySynchState("Avatar", 0);
    voNetApp::StaticDebugMsg(
        ST::format("ArmatureMod: rcvd avatarStealth msg, cloaked={}", cloaked));
    return true;
}

// If the avatar already has its follower clone of the named system, particles move into it. If
// not, the local player requests the clone with this message as its trigger, and IHandleLoadClone
// plays it back here once the clone is set up.
bool voArmatureMod::IHandleParticleTransfer(voParticleTransferMsg* msg) {
    voSceneObject* follower = GetFollowerParticleSystemSO();
    const voKey& sourceKey = msg->fSysSOKey;
    // The follower is the avatar's own clone of the named system object.
    const bool following =
        follower && follower->GetKey() && sourceKey &&
        follower->GetKey()->GetUoid().GetObjectID() == sourceKey->GetUoid().GetObjectID() &&
        follower->GetKey()->GetUoid().GetLocation() == sourceKey->GetUoid().GetLocation() &&
        follower->GetKey()->GetUoid().IsClone();
    if (following) {
        voParticleSystem* sys = ParticleSystemOf(follower);
        if (!sys)
            return true;
        auto* sourceSO = voSceneObject::ConvertNoRef(sourceKey->ObjectIsLoaded());
        voParticleSystem* source = ParticleSystemOf(sourceSO);
        uint32_t moved = 0;
        // Both systems need a valid emitter before emitter 0 of either may be touched.
        if (sys->GetNumValidEmitters() > 0 && source) {
            if (source->GetNumValidEmitters() > 0) {
                moved = source->GetEmitter(0)->ITransferParticles(*sys->GetEmitter(0),
                                                                  msg->fNumToTransfer);
                // Particles left one system and entered the other, so both need their state
                // synchronised.
                follower->DirtySynchState("ParticleSystem", 0);
                sourceSO->DirtySynchState("ParticleSystem", 0);
            }
        }
        // The follower makes up what the source could not supply. If 10 are wanted and 4 were
        // moved, 6 are generated; with no source loaded, all 10 are.
        if (msg->fNumToTransfer > moved)
            sys->GenerateParticles(msg->fNumToTransfer - moved);
        return true;
    }
    // Only the client that owns the avatar makes the request, which goes out over the network;
    // other clients asking too would request the same clone again.
    if (IIsLocalPlayer() && sourceKey) {
        voAvatarMgr* mgr = voAvatarMgr::GetInstance();
        const voKey self = GetKey();
        auto* load = new voLoadCloneMsg(sourceKey->GetUoid(), mgr ? mgr->GetKey() : voKey(),
                                        self ? self->GetUoid().GetClonePlayerID() : 0);
        // Without the trigger the clone would arrive but the particles asked for here would never
        // be transferred.
        load->SetTriggerMsg(msg);
        load->SetBCastFlag(voMessage::kNetForce);
        load->Send();
    }
    return true;
}

bool voArmatureMod::IHandleLoadAvatar(voLoadAvatarMsg* msg) {
    voDispatchBase* dispatch = vogDispatch::Dispatch();
    // An avatar that is not a player stops listening for voAgeLoadedMsg, and with it drops the
    // full state send that MsgReceive performs on that message.
    if (!msg->GetIsPlayer() && dispatch && GetKey())
        dispatch->UnRegisterForExactType(voAgeLoadedMsgIDX, GetKey());
    const voKey& spawnKey = msg->GetSpawnPoint();
    const voSceneObject* spawn = voSceneObject::FromLoadedKey(spawnKey);
    // The avatar is warped and the wait for a spawn point ended only if the spawn object is
    // loaded; otherwise kNeedSpawn stays set.
    if (spawn) {
        const voSceneObject* target = GetTarget(0);
        (new voWarpMsg(GetKey(), target ? target->GetKey() : voKey(), voWarpMsg::kFlushTransform,
                       spawn->GetLocalToWorld()))
            ->Send();
        // Clears this one bit and keeps the other reasons for waiting. The cast is there because
        // the complement is computed as an int.
        fWaitFlags &= static_cast<uint16_t>(~kNeedSpawn);
    }
    // Stored ahead of the trigger, whose handling may already look at it.
    fUserStr = msg->GetUserStr();
    // The trigger is a message of its own: it cannot hold this one.
    if (voMessage* trigger = msg->GetTriggerMsg(); trigger && trigger != msg)
        MsgReceive(trigger);
    return true;
}

// Sets up a loaded particle system clone as the avatar's follower, or lets go of the follower when
// it is unloaded. Other clones yield false and stay available to the master.
bool voArmatureMod::IHandleLoadClone(voLoadCloneMsg* msg) {
    const voKey& cloneKey = msg->GetCloneKey();
    auto* clone = voSceneObject::FromLoadedKey(cloneKey);
    voSceneObject* target = GetTarget(0);

    if (msg->GetIsLoading()) {
        if (!clone)
            return false;
        // This happens before the particle system test, so a clone of another kind is marked as
        // well.
        clone->SetSynchFlagsBit(voSynchedObject::kAllStateIsVolatile);
        voParticleSystem* sys = ParticleSystemOf(clone);
        if (!sys)
            return false;
        // Where the clone stood before it joins the avatar.
        const crVector3 oldPos = clone->GetLocalToWorld().GetTranslate();
        // The clone only takes particles handed over; it makes none itself.
        for (uint32_t i = 0; i < sys->GetNumValidEmitters(); ++i) {
            if (voParticleGenerator* gen = sys->GetEmitter(i)->GetGenerator())
                gen->UpdateParam(voParticleUpdateMsg::kParamEnabled, 0.f);
        }
        sys->MsgReceive(msg);
        const crMatrix44 avatarL2W = target ? target->GetLocalToWorld() : crMatrix44();
        (new voWarpMsg(GetKey(), clone->GetKey(),
                       voWarpMsg::kFlushTransform | voWarpMsg::kZeroVelocity, avatarL2W))
            ->Send();
        // The attachment needs the target, whose key the attach message names; without one the
        // clone is still made the follower but is not attached.
        if (crResMgr* mgr = crgResMgr::ResMgr(); mgr && target)
            mgr->AddViaNotify(
                cloneKey, new voAttachMsg(target->GetKey(), nullptr, voRefMsg::kOnRequest, voKey()),
                voRefFlags::kActiveRef);
        // Must come before the trigger below is played back. The transfer handler looks for this
        // follower, and if it found none it would request yet another clone.
        SetFollowerParticleSystemSO(clone);
        // The flag is added to those already set.
        sys->SetMiscFlags(sys->GetMiscFlags() | voParticleSystem::kParticleSystemAlwaysUpdate);
        // Particles already in the air are shifted by the same distance as the clone. From (1, 0,
        // 0) to an avatar at (5, 2, 0), each moves by (4, 2, 0).
        sys->TranslateAllParticles(avatarL2W.GetTranslate() - oldPos);
        sys->SetAttachedToAvatar(true);
        const voNetClientApp* net = voNetClientApp::GetInstance();
        // While the initial age state is loading, the clone is set up but its trigger is not
        // played back. Without a network client this counts as false and the trigger runs.
        const bool initialState = net && net->GetFlagsBit(voNetClientApp::kLoadingInitialAgeState);
        if (voMessage* trigger = msg->GetTriggerMsg(); !initialState && trigger && trigger != msg)
            MsgReceive(trigger);
        return true;
    }

    // By key: the clone may already be gone when its unload arrives.
    if (cloneKey && cloneKey == fFollowerParticleSystemKey) {
        // Detaching needs both objects, but the key below is forgotten either way, so it does not
        // go on naming a clone that has been unloaded.
        if (target && clone)
            vogDispatch::MsgSend(
                new voAttachMsg(target->GetKey(), clone, voRefMsg::kOnRemove, GetKey()));
        fFollowerParticleSystemKey = voKey();
        return true;
    }
    return false;
}
