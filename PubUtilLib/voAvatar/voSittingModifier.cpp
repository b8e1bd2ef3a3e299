/*
 * Seats an avatar that clicks on the modifier's target and frees the seat when it gets up. A
 * notification with state 1 leads MsgReceive to Trigger, which picks the sit animation starting
 * nearest to the avatar, sends a seek and then a task holding a brain with three stages: sit,
 * idle, stand up. The exit notification given to that brain comes back with state 0 and leads to
 * UnTrigger. Between the two, fTriggeredAvatarKey marks the seat as taken. The exit notification
 * is made on the sitter's client alone and is flagged to reach the other clients, whose copies of
 * the seat are freed by it.
 */
#include "voAvatar/voSittingModifier.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crGeometry3.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAnimation/voAGAnim.h"
#include "voAnimation/voMatrixChannel.h"
#include "voAvatar/voAnimStage.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainGeneric.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvTasks.h"
#include "voAvatar/voAvatarMgr.h"
#include "voInputCore/voAvatarInputInterface.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voNetApp.h"
#include "voStatusLog/voStatusLog.h"

namespace {

// A key in a record takes at least its presence byte.
constexpr uint32_t kMinKeyBytes = 1;

const char* const kSitLeft = "SitLeft";
const char* const kSitRight = "SitRight";
const char* const kSitFront = "SitFront";
const char* const kSitIdle = "SitIdle";
const char* const kStandUpLeft = "StandUpLeft";
const char* const kStandUpRight = "StandUpRight";
const char* const kStandUpFront = "StandUpFront";

// Camera commands go to this client's receivers of the exact type.
void ISendCamera(int command, bool setActivated = false, bool activated = false) {
    auto* cam = new voCameraMsg;
    cam->SetCmd(command);
    // Commands without a value leave the message's activated setting as it was constructed.
    if (setActivated)
        cam->SetActivated(activated);
    cam->SetBCastFlag(voMessage::kBCastByExactType);
    cam->Send();
}

voArmatureMod* ILocalAvatar() {
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    return mgr ? mgr->GetLocalAvatar() : nullptr;
}

// Drops a notification that will not reach a brain. Null is allowed, since there is no exit
// notification for another client's avatar.
void IReleaseNotify(voNotifyMsg* msg) {
    if (msg)
        msg->UnRef();
}

} // namespace

// Sets approach bits only; the bit that blocks forward movement does not come from here.
voSittingModifier::voSittingModifier(bool hasFront, bool hasLeft, bool hasRight) {
    if (hasFront)
        fMiscFlags |= kApproachFront;
    if (hasLeft)
        fMiscFlags |= kApproachLeft;
    if (hasRight)
        fMiscFlags |= kApproachRight;
}

bool voSittingModifier::IEval(double secs, float delSecs, uint32_t dirty) {
    (void)secs;
    (void)delSecs;
    (void)dirty;
    return true;
}

// ---- Messages -------------------------------------------------------------------

bool voSittingModifier::MsgReceive(voMessage* msg) {
    // Clicks and this seat's own exit notification end here with true, also when nobody is seated.
    // Everything else goes on to the base class.
    auto* notify = voNotifyMsg::ConvertNoRef(msg);
    if (!notify)
        return voSingleModifier::MsgReceive(msg);

    if (notify->fState == 1.f) {
        // A click.
        if (fTriggeredAvatarKey) {
            if (fTriggeredAvatarKey->ObjectIsLoaded())
                return true; // taken
            // Clears the stale key and lets the present click go on to claim the seat.
            UnTrigger();     // its sitter went away without standing up
        }
        const voKey avatarKey = notify->GetAvatarKey();
        voArmatureMod* avatar = voAvatarMgr::ArmatureOn(avatarKey);
        if (!avatar)
            return true;
        voArmatureBrain* top = avatar->GetCurrentBrain();
        // The avatar must have a human brain on top and no task running; otherwise the click is
        // used up without effect.
        if (!top || !voAvBrainHuman::ConvertNoRef(top) || top->IsRunningTask())
            return true;

        const bool isLocal = avatarKey == voNetClientApp::LocalPlayerKey();
        // Another client never seats this client's player: the player's own
        // client sends its click itself.
        if (isLocal && notify->HasBCastFlag(voMessage::kNetNonLocal))
            return true;

        auto* enter = new voNotifyMsg;
        enter->SetState(1.f);
        ISetupNotify(enter, notify);
        voNotifyMsg* exit = nullptr;
        if (isLocal) {
            // Only the sitter's client frees the seat, for everyone.
            exit = new voNotifyMsg;
            exit->SetState(0.f);
            ISetupNotify(exit, notify);
            // The seat adds itself as a receiver because its own UnTrigger depends on this
            // message. The network flags are set after ISetupNotify, which makes the message
            // inherit those of the click.
            exit->AddReceiver(GetKey());
            exit->SetBCastFlag(voMessage::kNetStartCascade, false);
            exit->SetBCastFlag(voMessage::kNetPropagate);
            exit->SetBCastFlag(voMessage::kNetForce);
        }
        // Trigger takes over both notifications: it hands them to the brain or releases them.
        Trigger(avatar, enter, exit);
        return true;
    }

    // ISetupNotify makes this modifier the sender, so a state 0 from anything else, such as a
    // click being let go, does not free the seat.
    if (notify->fState == 0.f && notify->GetSender() == GetKey()) {
        // The sit brain ended: the exit notification of the sitter's client.
        UnTrigger();
        return true;
    }

    // Entering the idle stage on the local player's client: tell the others
    // at once where the player sits.
    const auto* stage = notify->GetEventCount() > 0
                            ? dynamic_cast<const proMultiStageEventData*>(notify->GetEventRecord(0))
                            : nullptr;
    const voKey avatarKey = notify->GetAvatarKey();
    // Stage 1 is the second entry of the vector built in IBuildSitBrain, the one stage there with
    // kNotifyEnter. The avatar key is tested by itself because an empty key would match an empty
    // local player key.
    if (stage && avatarKey && avatarKey == voNetClientApp::LocalPlayerKey() &&
        stage->fEvent == proEventData::kEnterStage && stage->fStage == 1) {
        if (voArmatureMod* local = ILocalAvatar())
            local->DirtyPhysicalSynchState(voSynchedObject::kBCastToClients |
                                           voSynchedObject::kForceFullSend |
                                           voSynchedObject::kUseRelevanceRegions);
    }
    return voSingleModifier::MsgReceive(msg);
}

// Gives the message the click's events, the notify keys as receivers and this modifier as sender.
// MsgReceive relies on that sender to recognise the exit notification.
void voSittingModifier::ISetupNotify(voNotifyMsg* notifyMsg,
                                     const voNotifyMsg* originalNotify) const {
    for (size_t i = 0; i < originalNotify->GetEventCount(); ++i) {
        if (const proEventData* ed = originalNotify->GetEventRecord(i))
            notifyMsg->AddEvent(ed);
    }
    notifyMsg->AddReceivers(fNotifyKeys);
    notifyMsg->SetSender(GetKey());
    voNetClientApp::InheritNetMsgFlags(originalNotify, notifyMsg, true);
}

// ---- Sitting down and getting up ---------------------------------------------------

bool IIsClosestAnim(const ST::string& baseName, const crMatrix44& seatTransform, float& closest,
                    const crPoint3& position, const voArmatureMod* avatar) {
    // Returns true, and lowers closest, when this animation beats the candidates before it. An
    // avatar that lacks the animation, or whose animation has no matrix channel for the handle,
    // cannot use this approach.
    const voAGAnim* anim = avatar ? avatar->FindCustomAnim(baseName) : nullptr;
    if (!anim || !voMatrixChannel::ConvertNoRef(anim->GetChannel("Handle")))
        return false;
    crMatrix44 endToStart;
    endToStart.Reset();
    // If the handle travels 3 feet forward during the animation, endToStart is a step of 3 feet
    // back: with no rotation, a seat at 10 gives a start at 7.
    GetRelativeTransform(anim, 0.0, anim->GetEnd(), nullptr, &endToStart, "Handle");
    // Where the handle is as the animation starts, when it ends on the seat.
    const crMatrix44 start = seatTransform * endToStart;
    const crPoint3 startPoint(start.GetTranslate());
    const float distance = (startPoint - position).Magnitude();
    // Zero stands for no candidate yet. With left at 3 feet, right at 2 and front at 2, left is
    // taken first, right replaces it, and front does not, as it is no closer.
    if (closest == 0.f || closest > distance) {
        closest = distance;
        return true;
    }
    return false;
}

// Owns both notifications from the call on, so each early return has to release them. Those
// returns come before any message is sent or the seat is marked, which leaves the seat free for
// another click.
void voSittingModifier::Trigger(voArmatureMod* avatar, voNotifyMsg* enterNotify,
                                voNotifyMsg* exitNotify) {
    const voSceneObject* seat =
        fTarget && fTarget->GetKey()
            ? voSceneObject::ConvertNoRef(fTarget->GetKey()->ObjectIsLoaded())
            : nullptr;
    const voKey avatarKey = avatar ? avatar->GetKey() : voKey();
    if (!avatar || !seat || !avatarKey || !avatarKey->ObjectIsLoaded()) {
        IReleaseNotify(enterNotify);
        IReleaseNotify(exitNotify);
        return;
    }
    const crMatrix44& seatTransform = seat->GetLocalToWorld();
    const voSceneObject* avatarObj = avatar->GetTarget(0);
    // An avatar without a scene object is measured from the origin.
    const crPoint3 position =
        avatarObj ? crPoint3(avatarObj->GetLocalToWorld().GetTranslate()) : crPoint3();

    // The last candidate that came closest wins; a tie keeps the earlier.
    float closest = 0.f;
    const char* sitAnim = nullptr;
    const char* standAnim = nullptr;
    if ((fMiscFlags & kApproachLeft) &&
        IIsClosestAnim(kSitLeft, seatTransform, closest, position, avatar)) {
        sitAnim = kSitLeft;
        standAnim = kStandUpLeft;
    }
    if ((fMiscFlags & kApproachRight) &&
        IIsClosestAnim(kSitRight, seatTransform, closest, position, avatar)) {
        sitAnim = kSitRight;
        standAnim = kStandUpRight;
    }
    if ((fMiscFlags & kApproachFront) &&
        IIsClosestAnim(kSitFront, seatTransform, closest, position, avatar)) {
        sitAnim = kSitFront;
    }
    if (!sitAnim) {
        IReleaseNotify(enterNotify);
        IReleaseNotify(exitNotify);
        return;
    }
    // A seat open at the front is left by the front, whichever side the avatar came from. With the
    // left and front flags and left closest, SitLeft is followed by StandUpFront; without the
    // front flag it would be StandUpLeft. This also covers the front branch above, which sets no
    // stand-up animation.
    if (fMiscFlags & kApproachFront)
        standAnim = kStandUpFront;

    voAvBrainGeneric* brain = IBuildSitBrain(sitAnim, standAnim, enterNotify, exitNotify);

    // Sent ahead of the brain's task, because the sit animation must begin where its handle will
    // end on the seat. It names the same animation that the distance test chose, so both mean the
    // same starting point.
    auto* seek =
        new voAvSeekMsg(GetKey(), avatarKey, seat->GetKey(), 0.f, true, kAlignHandleAnimEnd,
                        sitAnim, false, voAvSeekMsg::kSeekFlagForce3rdPersonOnStart);
    seek->Send();

    // The task owns the brain until it pushes it; the message holds the task.
    auto* task = new voAvTaskBrain(brain);
    auto* taskMsg = new voAvTaskMsg(GetKey(), avatarKey);
    taskMsg->SetTask(task);
    task->UnRef();
    taskMsg->Send();

    voArmatureMod* local = ILocalAvatar();
    // Camera and input belong to the player at this client; seating another client's avatar must
    // not touch them. UnTrigger turns the first-person override on again.
    if (avatar == local) {
        ISendCamera(voCameraMsg::kResetPanning);
        ISendCamera(voCameraMsg::kPythonSetFirstPersonOverrideEnable, true, false);
        ISendCamera(voCameraMsg::kPythonUndoFirstPerson);
    }

    // Set on each client that seats the avatar, not just the sitter's, so that all of them turn
    // down further clicks.
    fTriggeredAvatarKey = avatarKey;

    if ((fMiscFlags & kDisableForward) && local && local == avatar) {
        if (voAvatarInputInterface* input = voAvatarInputInterface::GetInstance())
            input->EnableForwardMovement(false);
    }
}

// The sit and stand-up stages advance by themselves, while the idle stage waits for the avatar to
// move. The order matters: MsgReceive knows the idle stage by its index 1. The brain is given both
// notifications, and exitNotify may be null.
voAvBrainGeneric* voSittingModifier::IBuildSitBrain(const ST::string& sitAnim,
                                                    const ST::string& standAnim,
                                                    voNotifyMsg* enterNotify,
                                                    voNotifyMsg* exitNotify) const {
    voAnimStageVec stages;
    stages.push_back(new voAnimStage(sitAnim, 0, voAnimStage::kForwardAuto, voAnimStage::kBackNone,
                                     voAnimStage::kAdvanceAuto, voAnimStage::kRegressNone, 0));
    stages.push_back(new voAnimStage(kSitIdle, voAnimStage::kNotifyEnter, voAnimStage::kForwardAuto,
                                     voAnimStage::kBackNone, voAnimStage::kAdvanceOnMove,
                                     voAnimStage::kRegressNone, -1));
    stages.push_back(new voAnimStage(standAnim, 0, voAnimStage::kForwardAuto,
                                     voAnimStage::kBackNone, voAnimStage::kAdvanceAuto,
                                     voAnimStage::kRegressNone, 0));
    auto* brain = new voAvBrainGeneric(std::move(stages), enterNotify, exitNotify, GetKey(),
                                       voAvBrainGeneric::kExitNormal, 6.f, 0.f,
                                       voAvBrainGeneric::kMoveRelative);
    brain->SetMode(voAvBrainGeneric::kEntering);
    brain->SetForward(true);
    brain->SetReverseFBControlsOnRelease(false);
    brain->SetBodyUsage(voAGAnim::kBodyUnknown);
    brain->SetType(voAvBrainGeneric::kSit);
    return brain;
}

// Runs when the sitter's exit notification arrives, or at a new click when the old sitter is no
// longer loaded. Camera and forward movement are restored only where the sitter is the local
// avatar; other clients just clear the key.
void voSittingModifier::UnTrigger() {
    voArmatureMod* local = ILocalAvatar();
    const voKey localKey = local ? local->GetKey() : voKey();
    if (localKey == fTriggeredAvatarKey) {
        ISendCamera(voCameraMsg::kResetPanning);
        ISendCamera(voCameraMsg::kPythonSetFirstPersonOverrideEnable, true, true);
        // Tests the same flag as Trigger, so the flag must not change while someone sits, or
        // forward movement would stay blocked.
        if (fMiscFlags & kDisableForward) {
            if (voAvatarInputInterface* input = voAvatarInputInterface::GetInstance())
                input->EnableForwardMovement(true);
        }
    }
    // Cleared last, since the comparison above still needs it.
    fTriggeredAvatarKey = voKey();
}

// ---- Records --------------------------------------------------------------------

void voSittingModifier::Read(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Read(stream, mgr);
    crCheckedReader in(stream);
    uint8_t flags = 0;
    uint32_t count = 0;
    // Flags and count are read into locals, so a refused record leaves the fields as they were.
    // The count is checked against the bytes left before any key is read: a count of 1000 with 40
    // bytes left is refused, as each key takes at least one byte.
    if (!in.Byte(&flags) || !in.LE32(&count) || !in.Fits(count, kMinKeyBytes)) {
        voStatusLog::RefuseRecord(ClassName(), "record cut short or notify key count too large");
        return;
    }
    fMiscFlags = flags;
    for (uint32_t i = 0; i < count; ++i)
        fNotifyKeys.push_back(mgr->ReadKey(stream));
}

// Must keep the order Read expects: base record, flag byte, key count, keys. The flags go out as
// one byte, so a flag above the low eight bits would be lost.
void voSittingModifier::Write(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Write(stream, mgr);
    stream->WriteByte(fMiscFlags);
    stream->WriteLE32(static_cast<uint32_t>(fNotifyKeys.size()));
    for (const voKey& key : fNotifyKeys)
        mgr->WriteKey(stream, key);
}
