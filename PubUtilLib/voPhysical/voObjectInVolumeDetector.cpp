/*
 * Turns contacts with a region into volume-enter and volume-exit activator messages or into camera
 * messages. MsgReceive notes the newest state and registers for evaluations; the sending waits for
 * the evaluation message, so contacts that flicker in between cancel out. The facing detector
 * differs: it also checks on entry and sends a due exit as soon as the avatar leaves. Player
 * page-outs stand in for the exit that a vanished avatar cannot give, and both derived classes
 * look at them before passing them to the base.
 */
#include "voPhysical/voObjectInVolumeDetector.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvBrainSwim.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voMovementStrategy.h"
#include "voMessage/voActivatorMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voCollideMsg.h"
#include "voNestedCreatable.h"
#include "voNetApp.h"
#include "voStatusLog/voStatusLog.h"
#include "vogDispatch.h"

#include <algorithm>

namespace {

// A creatable in a record takes at least its class index.
constexpr uint32_t kMinCreatableBytes = 2;

// The object's local minus-Y axis in world space, the way it faces.
crVector3 FacingOf(const voSceneObject* so) {
    // Normalising takes out any scale in the object's matrix, so the dot product of two facings is
    // a cosine and can be compared with the tolerance.
    crVector3 dir = -so->GetLocalToWorld().GetAxis(crMatrix44::kUp);
    dir.Normalize();
    return dir;
}

// Whether the avatar walks (on the ground) or swims forward.
bool IsMovingForward(const voArmatureMod* avatar) {
    voAvBrainHuman* human = nullptr;
    voAvBrainSwim* swim = nullptr;
    for (size_t i = 0; i < avatar->GetBrainCount(); ++i) {
        if (!human)
            human = voAvBrainHuman::ConvertNoRef(avatar->GetBrain(i));
        if (!swim)
            swim = voAvBrainSwim::ConvertNoRef(avatar->GetBrain(i));
    }
    if (human) {
        const voWalkingStrategy* walking = human->GetWalkingStrategy();
        // The walking strategy may be null. A human brain that is airborne or standing still does
        // not settle the answer; the swim brain is asked next.
        if (human->IsMovingForward() && walking && walking->IsOnGround())
            return true;
    }
    return swim && swim->IsMovingForward();
}

} // namespace

// ---------------------------------------------------------------------------
// Object in volume

voObjectInVolumeDetector::~voObjectInVolumeDetector() {
    IRegisterForPlayerPage(false);
}

void voObjectInVolumeDetector::IRegisterForPlayerPage(bool on) {
    vogDispatch::RegisterForExactType(voPlayerPageMsgIDX, GetKey(), on, fRegisteredForPlayerPage);
}

void voObjectInVolumeDetector::SetTarget(voSceneObject* so) {
    voCollisionDetector::SetTarget(so);
    IRegisterForPlayerPage(so != nullptr);
}

void voObjectInVolumeDetector::RemoveTarget(voSceneObject* so) {
    voCollisionDetector::RemoveTarget(so);
    IRegisterForPlayerPage(false);
}

// Holds one entry per hitter and overwrites its state: enter, exit, enter before an evaluation
// leave a single entry with fEntering true. Nothing is sent from here.
void voObjectInVolumeDetector::ITrigger(const voKey& hitter, bool entering) {
    for (voCollisionBookKeepingInfo& info : fCollisionList) {
        if (info.fHitter == hitter) {
            info.fEntering = entering;
            return;
        }
    }
    fCollisionList.push_back({hitter, entering});
}

void voObjectInVolumeDetector::ISendTriggerMsg(const voKey& hitter, bool entering) {
    voActivatorMsg* act = INewActivator(fReceivers, entering ? voActivatorMsg::kVolumeEnter
                                                             : voActivatorMsg::kVolumeExit);
    act->fHiteeObj = IObjectKey();
    act->fHitterObj = hitter;
    act->Send();
}

// Compares each noted state with the resident set and sends on a difference. A resident that left
// and came back since the last evaluation is noted as entering, matches the set and gives nothing.
// Entries stay in the list, so later evaluations compare them again.
void voObjectInVolumeDetector::IHandleEval(voEvalMsg* msg) {
    (void)msg;
    // A receiver may send something that reaches us again; index, do not
    // iterate, so that an entry appended meanwhile is safe.
    for (size_t i = 0; i < fCollisionList.size(); ++i) {
        // A copy, not a reference: an append during a send may reallocate the vector.
        const voCollisionBookKeepingInfo info = fCollisionList[i];
        const bool resident = fCurrentResidents.count(info.fHitter) != 0;
        if (resident && !info.fEntering) {
            // The set changes before the send, so a message that comes back to this detector
            // during the send finds the new state and does not cause a second exit.
            fCurrentResidents.erase(info.fHitter);
            ISendTriggerMsg(info.fHitter, false);
        } else if (!resident && info.fEntering) {
            fCurrentResidents.insert(info.fHitter);
            ISendTriggerMsg(info.fHitter, true);
        }
    }
}

bool voObjectInVolumeDetector::MsgReceive(voMessage* msg) {
    if (voCollideMsg* collide = voCollideMsg::ConvertNoRef(msg)) {
        if (IIsDisabledAvatar(collide->fOtherKey))
            return false;
        if (!fWaitingForEval) {
            fWaitingForEval = true;
            IRegisterForEval(true);
        }
        ITrigger(collide->fOtherKey, collide->fEntering);
        return true;
    }
    if (voEvalMsg* eval = voEvalMsg::ConvertNoRef(msg))
        IHandleEval(eval);
    // An entry in the list means that a collide message has already registered this detector for
    // evaluations, so the exit noted here needs no registration of its own.
    if (voPlayerPageMsg* page = voPlayerPageMsg::ConvertNoRef(msg)) {
        // Only a player that touched the region can have left it; others are
        // not listed, or every player paging out anywhere would be.
        if (page->fUnload && std::any_of(fCollisionList.begin(), fCollisionList.end(),
                                         [page](const voCollisionBookKeepingInfo& info) {
                                             return info.fHitter == page->fPlayer;
                                         }))
            ITrigger(page->fPlayer, false);
    }
    return voCollisionDetector::MsgReceive(msg);
}

// ---------------------------------------------------------------------------
// Object in volume and facing

void voObjectInVolumeAndFacingDetector::ICheckForTrigger() {
    voAvatarMgr* avatars = voAvatarMgr::GetInstance();
    voArmatureMod* avatar = avatars ? avatars->GetLocalAvatar() : nullptr;
    voSceneObject* avatarObj = avatar ? avatar->GetTarget(0) : nullptr;
    voSceneObject* target = GetTarget();
    if (!avatarObj || !target)
        return;

    const float dot = FacingOf(avatarObj).InnerProduct(FacingOf(target));
    const bool facing = dot >= fFacingTolerance; // a NaN does not face
    const bool movingForward = !fNeedWalkingForward || IsMovingForward(avatar);

    // Starting and ending are not mirror images: walking forward may be needed to trigger, but
    // only turning away ends it here. With a tolerance of 0.5 an avatar at 45 degrees (cosine
    // about 0.71) triggers, may then stop walking, and gives its exit at 75 degrees (about 0.26).
    if (facing && movingForward && !fTriggered) {
        fTriggered = true;
        ISendTriggerMsg(avatarObj->GetKey(), true);
    } else if (!facing && fTriggered) {
        fTriggered = false;
        ISendTriggerMsg(avatarObj->GetKey(), false);
    }
}

bool voObjectInVolumeAndFacingDetector::MsgReceive(voMessage* msg) {
    // Evaluations end here and do not reach IHandleEval, so the base's collision list and
    // residents play no part in this class.
    if (voEvalMsg::ConvertNoRef(msg)) {
        ICheckForTrigger();
        return true;
    }
    if (voCollideMsg* collide = voCollideMsg::ConvertNoRef(msg)) {
        const voKey player = voNetClientApp::LocalPlayerKey();
        if (!player || collide->fOtherKey != player)
            return true;
        if (IIsDisabledAvatar(collide->fOtherKey))
            return false;
        if (collide->fEntering) {
            fAvatarInVolume = true;
            IRegisterForEval(true);
            ICheckForTrigger();
        } else {
            ILeave(player);
        }
        return true;
    }
    // No exit will come for an avatar that pages out inside the region.
    voPlayerPageMsg* page = voPlayerPageMsg::ConvertNoRef(msg);
    if (page && page->fUnload && fAvatarInVolume && page->fPlayer &&
        page->fPlayer == voNetClientApp::LocalPlayerKey())
        ILeave(page->fPlayer);
    return voObjectInVolumeDetector::MsgReceive(msg);
}

// Works from the player's key alone, since the avatar object may be on its way out while paging.
// The exit goes out only after an entry, so receivers get them in pairs.
void voObjectInVolumeAndFacingDetector::ILeave(const voKey& player) {
    fAvatarInVolume = false;
    IRegisterForEval(false);
    if (fTriggered) {
        fTriggered = false;
        ISendTriggerMsg(player, false);
    }
}

void voObjectInVolumeAndFacingDetector::Read(crStream* stream, crResMgr* mgr) {
    if (!IReadDetector(stream, mgr))
        return;
    crCheckedReader in(stream);
    uint8_t type = 0, walking = 0;
    float tolerance = 0.f;
    // Read into locals first: a record cut short within these six bytes leaves all three settings
    // as they were.
    if (!in.Byte(&type) || !in.Float(&tolerance) || !in.Byte(&walking)) {
        voStatusLog::RefuseRecord(ClassName(), "facing settings cut short");
        return;
    }
    fType = static_cast<int8_t>(type);
    fFacingTolerance = tolerance;
    fNeedWalkingForward = walking != 0;
}

void voObjectInVolumeAndFacingDetector::Write(crStream* stream, crResMgr* mgr) {
    voDetectorModifier::Write(stream, mgr);
    stream->WriteByte(static_cast<uint8_t>(fType));
    stream->WriteLEFloat(fFacingTolerance);
    stream->WriteByte(fNeedWalkingForward ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Camera region

void voCameraRegionDetector::AddMessage(voCameraMsg* msg) {
    fMessages.emplace_back(msg);
}

voCameraMsg* voCameraRegionDetector::GetMessage(size_t i) const {
    return i < fMessages.size() ? fMessages[i].Get() : nullptr;
}

void voCameraRegionDetector::IHandleEval(voEvalMsg* msg) {
    (void)msg;
    // For an avatar that was outside, an entry and an exit before this evaluation leave fEntering
    // equal to fIsInside, and nothing is sent.
    if (fEntering != fIsInside) {
        fIsInside = fEntering;
        // A receiver may reach this detector again; send from a copy of the
        // list. Each send is a message of its own: an entry still waiting in
        // the dispatcher when the exit goes out must stay an entry.
        const std::vector<crRef<voCameraMsg>> messages = fMessages;
        for (const crRef<voCameraMsg>& stored : messages) {
            if (!stored)
                continue;
            voCameraMsg* cam = stored->Copy();
            if (fIsInside)
                cam->SetCmd(voCameraMsg::kEntering);
            else
                cam->ClearCmd(voCameraMsg::kEntering);
            cam->Send();
        }
    }
    // Both are reset together: with the flag left set, INoteLocalAvatar would not register at the
    // next contact.
    IRegisterForEval(false);
    fWaitingForEval = false;
}

bool voCameraRegionDetector::MsgReceive(voMessage* msg) {
    if (voCollideMsg* collide = voCollideMsg::ConvertNoRef(msg)) {
        const voKey player = voNetClientApp::LocalPlayerKey();
        if (!player || collide->fOtherKey != player)
            return true;
        INoteLocalAvatar(collide->fEntering);
        return true;
    }
    // No exit will come for an avatar that pages out inside the region.
    voPlayerPageMsg* page = voPlayerPageMsg::ConvertNoRef(msg);
    // Tests fEntering, not fIsInside, so that an entry still waiting for its evaluation is taken
    // back too.
    if (page && page->fUnload && fEntering && page->fPlayer &&
        page->fPlayer == voNetClientApp::LocalPlayerKey())
        INoteLocalAvatar(false);
    return voObjectInVolumeDetector::MsgReceive(msg);
}

void voCameraRegionDetector::INoteLocalAvatar(bool entering) {
    if (!fWaitingForEval) {
        fWaitingForEval = true;
        IRegisterForEval(true);
    }
    fEntering = entering;
}

void voCameraRegionDetector::Read(crStream* stream, crResMgr* mgr) {
    fMessages.clear();
    if (!IReadDetector(stream, mgr))
        return;
    crCheckedReader in(stream);
    uint32_t count = 0;
    // Checked before the reserve, so that a damaged count cannot ask for a huge allocation: with
    // 10 bytes left, 6 entries would need at least 12 and are refused.
    if (!in.LE32(&count) || !in.Fits(count, kMinCreatableBytes)) {
        voStatusLog::RefuseRecord(ClassName(), "camera message count larger than the record");
        return;
    }
    fMessages.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        voCreatable* read = nullptr;
        // One failed entry drops those already read, so the list is whole or empty.
        if (!voReadNestedCreatable(stream, mgr, ClassName(), &read)) {
            fMessages.clear();
            return;
        }
        // Takes over the reference that came with the read object. The slot adds its own if it is
        // a camera message; anything else leaves a null slot and is released at the end of this
        // pass.
        const crRef<voCreatable> held(read, crStealRef);
        fMessages.emplace_back(voCameraMsg::ConvertNoRef(read));
    }
}

void voCameraRegionDetector::Write(crStream* stream, crResMgr* mgr) {
    voDetectorModifier::Write(stream, mgr);
    stream->WriteLE32(static_cast<uint32_t>(fMessages.size()));
    for (const crRef<voCameraMsg>& cam : fMessages)
        mgr->WriteCreatable(stream, cam.Get());
}
