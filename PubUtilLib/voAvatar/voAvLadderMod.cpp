/*
 * Collision messages decide when the local avatar is tested, and two notifications to the
 * modifier's own key carry a mount through. MsgReceive is the hub: entering the region tests the
 * avatar at once or turns on evaluation messages that repeat the test, and a passed test sends the
 * mount request. That request comes back through MsgReceive to IMount, which pushes a ladder brain
 * holding the second notification. Its arrival clears fAvatarMounting, which until then holds back
 * further requests. Read and Write keep the settings in one fixed field order.
 */
#include "voAvatar/voAvLadderMod.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAnimation/voAGAnim.h"
#include "voAvatar/voAnimStage.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainGeneric.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voMovementStrategy.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voCollideMsg.h"
#include "voNetApp.h"
#include "voStatusLog/voStatusLog.h"
#include "vogDispatch.h"

namespace {

// cos(45 degrees): the widest angle between the avatar's facing and the
// ladder view that still mounts.
constexpr float kFacingLimit = 0.70710677f;

// Notification ids between the modifier and its ladder brain.
constexpr int32_t kMountRequest = 0;
constexpr int32_t kBrainStarted = 1;

// The climb stage repeats one cycle less than the ladder's length. The
// length comes from a record, so the lowest value wraps instead of
// overflowing.
int32_t IClimbLoops(int32_t loops) {
    // Unsigned subtraction is defined for every input: 5 gives 4, 1 gives 0, and -2147483648 gives
    // 2147483647.
    return static_cast<int32_t>(static_cast<uint32_t>(loops) - 1u);
}

} // namespace

voAvLadderMod::voAvLadderMod(bool goingUp, int32_t type, int32_t loops, bool enabled,
                             const crVector3& ladderView)
    : fGoingUp(goingUp), fType(type), fLoops(loops), fLadderView(ladderView), fEnabled(enabled) {}

voAvLadderMod::~voAvLadderMod() {
    IRegisterForEval(false);
}

bool voAvLadderMod::IEval(double secs, float delSecs, uint32_t dirty) {
    (void)secs;
    (void)delSecs;
    (void)dirty;
    // The per-frame test does not run here; MsgReceive does it when the evaluation message
    // arrives.
    return true;
}

void voAvLadderMod::IRegisterForEval(bool on) {
    vogDispatch::RegisterForExactType(voEvalMsg::Index(), GetKey(), on, fRegistered);
}

// ---- Messages -------------------------------------------------------------------

bool voAvLadderMod::MsgReceive(voMessage* msg) {
    if (auto* collide = voCollideMsg::ConvertNoRef(msg)) {
        const voKey localKey = voNetClientApp::LocalPlayerKey();
        // Other avatars' collisions are consumed without effect, so fAvatarInBox and the
        // registration follow the local player alone.
        if (!localKey || collide->fOtherKey != localKey)
            return true;
        fAvatarInBox = collide->fEntering;
        if (collide->fEntering) {
            if (IIsReadyToClimb())
                ITriggerSelf(collide->fOtherKey);
            else
                IRegisterForEval(true); // test again every frame
        } else {
            IRegisterForEval(false);
        }
        return true;
    }

    if (voEvalMsg::ConvertNoRef(msg)) {
        // The registration stays on after a request. fAvatarMounting makes the test fail on the
        // following frames, so the same mount is not requested again each frame.
        if (IIsReadyToClimb())
            ITriggerSelf(voNetClientApp::LocalPlayerKey());
        return true;
    }

    if (auto* notify = voNotifyMsg::ConvertNoRef(msg)) {
        // Handled whatever fEnabled says, so a ladder disabled between request and start still
        // gets its pending flag cleared.
        if (notify->fID == kBrainStarted) {
            fAvatarMounting = false;
        } else if (notify->fID == kMountRequest && fEnabled) {
            // Another client asks only for its own player's avatar; this
            // client's player mounts by this client's request alone.
            const voKey& avatarKey = notify->GetSender();
            if (!(notify->HasBCastFlag(voMessage::kNetNonLocal) && avatarKey &&
                  avatarKey == voNetClientApp::LocalPlayerKey()))
                IMount(avatarKey);
        }
        return true;
    }

    if (auto* enable = voEnableMsg::ConvertNoRef(msg)) {
        // Neither command touches the registration. While disabled, a passed test sends nothing
        // and leaves fAvatarMounting alone, so a registered ladder that is enabled again can
        // request on the next evaluation.
        if (enable->Cmd(voEnableMsg::kDisable))
            fEnabled = false;
        else if (enable->Cmd(voEnableMsg::kEnable))
            fEnabled = true;
    }
    return voSingleModifier::MsgReceive(msg);
}

bool voAvLadderMod::IIsReadyToClimb() const {
    if (fAvatarMounting)
        return false;
    // A missing manager, avatar, scene object, human brain or walking strategy counts as not ready
    // rather than as an error; a registered modifier simply tests again.
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    voArmatureMod* avatar = mgr ? mgr->GetLocalAvatar() : nullptr;
    const voSceneObject* avatarObj = avatar ? avatar->GetTarget(0) : nullptr;
    if (!avatarObj)
        return false;
    auto* human = voAvBrainHuman::ConvertNoRef(avatar->GetCurrentBrain());
    if (!human || !human->IsMovingForward())
        return false;
    const voWalkingStrategy* walking = human->GetWalkingStrategy();
    if (!walking || !walking->IsOnGround())
        return false;
    // The ladder view against the horizontal part of the avatar's facing
    // (its negative local y axis); the length of neither is corrected, and a
    // NaN fails the comparison.
    const crMatrix44& m = avatarObj->GetLocalToWorld();
    // With an identity matrix the facing is (0, -1). A view of (0.6, -0.8, 0) gives 0.8 and
    // passes; (1, 0, 0) gives 0 and is refused. The view's fZ plays no part.
    const float dot = fLadderView.fX * -m.fMap[0][1] + fLadderView.fY * -m.fMap[1][1];
    return dot >= kFacingLimit;
}

void voAvLadderMod::ITriggerSelf(const voKey& avatarKey) {
    if (!fEnabled)
        return;
    // Propagated: the other clients' copies build the same brain for it.
    auto* request = new voNotifyMsg(avatarKey, GetKey());
    // The avatar goes as the sender, which is where MsgReceive looks for who mounts. The id stays
    // as constructed, and the receiver mounts only if it equals kMountRequest.
    request->Send();
    fAvatarMounting = true;
}

void voAvLadderMod::IMount(const voKey& avatarKey) {
    voArmatureMod* avatar = voAvatarMgr::ArmatureOn(avatarKey);
    // Both exits come before anything is allocated, so a refused mount has nothing to release.
    if (!avatar || !fTarget)
        return;
    if (const auto* generic =
            voAvBrainGeneric::ConvertNoRef(avatar->FindBrainByClass(voAvBrainGeneric::Index()));
        generic && generic->GetType() == voAvBrainGeneric::kLadder)
        return; // on a ladder already

    const char* mountName = fGoingUp ? "LadderUpOn" : "LadderDownOn";
    const char* climbName = fGoingUp ? "LadderUp" : "LadderDown";
    const char* dismountName = fGoingUp ? "LadderUpOff" : "LadderDownOff";

    voAnimStageVec stages;
    stages.push_back(new voAnimStage(mountName, 0, voAnimStage::kForwardAuto,
                                     voAnimStage::kBackAuto, voAnimStage::kAdvanceAuto,
                                     voAnimStage::kRegressAuto, 0));
    // The two end stages run by themselves, while this one follows the forward and back keys. With
    // fLoops at 3 the climb stage gets 2 repeats; 0 must skip it, since IClimbLoops would turn 0
    // into -1.
    if (fLoops != 0)
        stages.push_back(new voAnimStage(climbName, 0, voAnimStage::kForwardKey,
                                         voAnimStage::kBackKey, voAnimStage::kAdvanceAuto,
                                         voAnimStage::kRegressAuto, IClimbLoops(fLoops)));
    stages.push_back(new voAnimStage(dismountName, 0, voAnimStage::kForwardAuto,
                                     voAnimStage::kBackAuto, voAnimStage::kAdvanceAuto,
                                     voAnimStage::kRegressAuto, 0));
    if (!fGoingUp) {
        // Runs after the last push_back so that it reaches the dismount stage too, and before the
        // vector is moved into the brain.
        for (voAnimStage* stage : stages)
            stage->SetReverseOnIdle(true);
    }

    // The brain tells this modifier when it starts, which ends the request.
    auto* started = new voNotifyMsg(GetKey(), GetKey());
    // The id must differ from kMountRequest, because the same handler receives both and would
    // otherwise take the start for a new request.
    started->fID = kBrainStarted;

    auto* brain = new voAvBrainGeneric(std::move(stages), started, nullptr, voKey(),
                                       voAvBrainGeneric::kExitNormal, 6.f, 0.f,
                                       voAvBrainGeneric::kMoveRelative);
    brain->SetMode(voAvBrainGeneric::kEntering);
    brain->SetType(voAvBrainGeneric::kLadder);
    brain->SetForward(true);
    brain->SetReverseFBControlsOnRelease(!fGoingUp);
    brain->SetBodyUsage(voAGAnim::kBodyUnknown);

    const voKey armatureKey = avatar->GetKey();
    // Sent ahead of the push, so the armature is asked to seek to the target before it is handed
    // the ladder brain.
    auto* seek = new voAvSeekMsg(voKey(), armatureKey, fTarget->GetKey(), 1.f, false, kAlignHandle,
                                 ST::string(), false, voAvSeekMsg::kSeekFlagForce3rdPersonOnStart);
    seek->Send();

    auto* push = new voAvPushBrainMsg(voKey(), armatureKey);
    push->SetBrain(brain); // the message holds the brain now
    // Gives up the creating reference. This has to follow SetBrain, or the brain would lose its
    // last reference before the message had one.
    brain->UnRef();
    push->Send();
}

// ---- Records --------------------------------------------------------------------

void voAvLadderMod::Read(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Read(stream, mgr);
    crCheckedReader in(stream);
    uint32_t type = 0, loops = 0;
    uint8_t goingUp = 0, enabled = 0;
    float view[3] = {};
    // The fields land in locals and the chain stops at the first failed read, so a short record
    // leaves the members below as they were.
    if (!in.LE32(&type) || !in.LE32(&loops) || !in.Byte(&goingUp) || !in.Byte(&enabled) ||
        !in.Float(&view[0]) || !in.Float(&view[1]) || !in.Float(&view[2])) {
        voStatusLog::RefuseRecord(ClassName(), "record cut short");
        return;
    }
    fType = static_cast<int32_t>(type);
    fLoops = static_cast<int32_t>(loops);
    // Any nonzero byte reads as true; Write puts it back as 1.
    fGoingUp = goingUp != 0;
    fEnabled = enabled != 0;
    fLadderView = crVector3(view[0], view[1], view[2]);
}

// Order and widths must match Read: 22 bytes after the base record, 4 + 4 + 1 + 1 + 12.
void voAvLadderMod::Write(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Write(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fType));
    stream->WriteLE32(static_cast<uint32_t>(fLoops));
    stream->WriteByte(fGoingUp ? 1 : 0);
    stream->WriteByte(fEnabled ? 1 : 0);
    stream->WriteLEFloat(fLadderView.fX);
    stream->WriteLEFloat(fLadderView.fY);
    stream->WriteLEFloat(fLadderView.fZ);
}
