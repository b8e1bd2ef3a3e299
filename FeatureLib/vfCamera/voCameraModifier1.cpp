/*
 * Runs a scene camera around its brain: Update lets the brain move fFrom and fAt, and when the
 * subject stands in a subworld it first carries both points along with it. Read asks for the brain
 * and the message senders by key; the answers come back through MsgReceive, which links the brain
 * or sends the waiting message. Slots of fMessageQueue and fFOVInstructions are addressed by index
 * from outside, so an unusable entry stays as null instead of being erased. The brain pointer is
 * not owned, so linking and unlinking go through SetBrain or the destructor, which keep both ends
 * in step.
 */
#include "vfCamera/voCameraModifier1.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vfCamera/voCameraBrain1.h"
#include "vfCamera/voVirtualCam1.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnSceneObject/voSimulationInterface.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"
#include "voDispatchBase.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voPhysical.h"
#include "voStatusLog/voStatusLog.h"

#include <cmath>

namespace {

// Bytes a transition rule takes at the least: a key's presence byte, three
// flag bytes and six floats.
constexpr uint32_t kMinTransBytes = 1 + 3 + 6 * 4;
// A creatable takes at least its class index, a key its presence byte.
constexpr uint32_t kMinCreatableBytes = 2;

voDispatchBase* Dispatch() {
    return crgResMgr::Dispatch();
}

// A creatable that has no place in a list is let go; a keyed object read
// there leaves the key it took as it goes (holding on to it would leave the
// object and a key of no page holding each other for ever).
void DropUnwanted(voCreatable* cre) {
    if (!cre)
        return;
    // Gives back the one reference that came with reading the creatable.
    cre->UnRef();
}

} // namespace

voCameraModifier1::~voCameraModifier1() {
    // The brain's link is cleared only if it still points here. If another camera has taken the
    // same brain through SetBrain, that camera's link must survive this destructor.
    if (fBrain && fBrain->GetCamera() == this)
        fBrain->SetCamera(nullptr);
    fBrain = nullptr;
    fTrans.clear();
    IClearMessages();
}

// Gives back the one reference held per message. Null slots are normal: they stand for messages
// already sent or entries that could not be used.
void voCameraModifier1::IClearMessages() {
    for (voMessage* msg : fMessageQueue) {
        if (msg)
            msg->UnRef();
    }
    fMessageQueue.clear();
    for (voCameraMsg* msg : fFOVInstructions) {
        if (msg)
            msg->UnRef();
    }
    fFOVInstructions.clear();
}

void voCameraModifier1::SetBrain(voCameraBrain1* brain) {
    if (fBrain == brain)
        return;
    // The old brain is let go before the new one is linked, with the same ownership test as in the
    // destructor: a brain that now serves another camera keeps that link.
    if (fBrain && fBrain->GetCamera() == this)
        fBrain->SetCamera(nullptr);
    fBrain = brain;
    if (fBrain)
        fBrain->SetCamera(this);
}

void voCameraModifier1::AddMessage(voMessage* msg) {
    // A null message is stored too and takes up a slot, so the indices of later messages do not
    // shift.
    if (msg)
        msg->Ref();
    fMessageQueue.push_back(msg);
}

void voCameraModifier1::AddFOVInstruction(voCameraMsg* msg) {
    if (msg)
        msg->Ref();
    fFOVInstructions.push_back(msg);
}

// ---------------------------------------------------------------------------
// Control

bool voCameraModifier1::IEval(double, float, uint32_t) {
    return true;
}

void voCameraModifier1::AddTarget(voSceneObject* so) {
    voSingleModifier::AddTarget(so);
    if (voVirtualCam1* vcam = voVirtualCam1::Instance(); vcam && so)
        vcam->AddCameraLoaded(so);
    // The brain gets the target only once the target has a coordinate interface. Until then
    // fUpdateBrainTarget is set and Update hands the target over later.
    if (fBrain && so) {
        if (so->GetCoordinateInterface())
            fBrain->AddTarget(so);
        else
            fUpdateBrainTarget = true;
    }
    if (GetKey()) {
        if (voDispatchBase* dispatch = Dispatch())
            dispatch->RegisterForExactType(voEvalMsg::Index(), GetKey());
    }
}

void voCameraModifier1::RemoveTarget(voSceneObject* so) {
    // Runs before the base class handles the removal, because the list entry is found through
    // fTarget, which the base class may change.
    if (voVirtualCam1* vcam = voVirtualCam1::Instance(); vcam && fTarget)
        vcam->RemoveCameraLoaded(fTarget);
    voSingleModifier::RemoveTarget(so);
}

// Asks the physical object's world first and the avatar's controller second; a physical without a
// world key falls through to the avatar lookup. A null key means that no subworld was found. The
// subject must not be null.
voKey voCameraModifier1::IFindSubworld(voSceneObject* subject) const {
    if (const voSimulationInterface* sim = subject->GetSimulationInterface()) {
        if (const voPhysical* phys = sim->GetPhysical()) {
            if (voKey world = phys->GetWorldKey())
                return world;
        }
    }
    // An avatar stands in its physical controller's subworld.
    if (const voAvatarMgr* avatars = voAvatarMgr::GetInstance()) {
        if (const voArmatureMod* avatar = avatars->FindAvatar(subject->GetKey()))
            return avatar->GetControllerSubworld();
    }
    return voKey();
}

void voCameraModifier1::Update() {
    if (!fBrain)
        return;
    // Second half of AddTarget's postponed step. The flag goes down first, so the brain is given
    // the target once.
    if (fUpdateBrainTarget && fTarget && fTarget->GetCoordinateInterface()) {
        fUpdateBrainTarget = false;
        fBrain->AddTarget(fTarget);
    }

    voSceneObject* subject = nullptr;
    voKey world;
    // A brain that ignores subworld movement leaves both subject and world null, so the camera
    // takes the plain path at the end.
    if (!fBrain->HasFlag(voCameraBrain1::kIgnoreSubworldMovement)) {
        subject = fBrain->GetSubject();
        if (subject)
            world = IFindSubworld(subject);
    }

    if (world) {
        // A subworld that is named but not loaded skips the whole frame: without its matrices the
        // points could not be converted, so the brain does not run and the camera stays where it
        // was.
        voSceneObject* sub = voSceneObject::ConvertNoRef(world->ObjectIsLoaded());
        if (!sub)
            return;
        const crMatrix44 l2w = sub->GetLocalToWorld();
        const crMatrix44 w2l = sub->GetWorldToLocal();
        // On the first frame inside a subworld there are no saved local points yet, so the camera
        // is not moved; the flag lets the next frame do it.
        if (!fInSubLastUpdate) {
            fInSubLastUpdate = true;
        } else if (fFrom != fLastSubPos || fAt != fLastSubPOA) {
            // Carried along by the subworld's movement since the last frame.
            fFrom = l2w * fLastSubPos;
            fAt = l2w * fLastSubPOA;
        }
        fBrain->Update(false);
        // Saved in the subworld's frame after the brain has moved the camera. Example: with the
        // subworld at x = 10, a camera at x = 12 is saved as 2; if the subworld has moved to x =
        // 13 by the next frame, the camera starts that frame at 15, before the brain runs.
        fLastSubPos = w2l * fFrom;
        fLastSubPOA = w2l * fAt;
        return;
    }

    // A subject outside any subworld takes the flag down, so that on entering one the world-space
    // points saved below are not multiplied by its matrix as if they were local.
    if (subject)
        fInSubLastUpdate = false;
    fBrain->Update(false);
    fLastSubPos = fFrom;
    fLastSubPOA = fAt;
}

// Both the camera's own object and the brain's subject may carry the animation, so both are
// addressed; a missing one is left out.
void voCameraModifier1::ISendAnimCmd(int cmd) {
    auto* msg = new voAnimCmdMsg;
    msg->SetCmd(cmd);
    msg->SetBCastFlag(voMessage::kPropagateToModifiers);
    if (fTarget)
        msg->AddReceiver(fTarget->GetKey());
    if (fBrain) {
        if (voSceneObject* subject = fBrain->GetSubject())
            msg->AddReceiver(subject->GetKey());
    }
    msg->Send();
}

// Mouse events are registered for here and given up in Pop, so a camera hears them only between
// the two. MsgReceive passes them on to the brain.
void voCameraModifier1::Push(bool recenter) {
    if (fAnimated && fStartAnimOnPush)
        ISendAnimCmd(voAnimCmdMsg::kRunForward);
    if (fBrain)
        fBrain->Push(recenter);
    if (GetKey()) {
        if (voDispatchBase* dispatch = Dispatch())
            dispatch->RegisterForExactType(voMouseEventMsg::Index(), GetKey());
    }
}

void voCameraModifier1::Pop() {
    if (fAnimated) {
        // With both flags set two commands go out, the stop before the return to the beginning.
        // Neither is sent unless fAnimated is set.
        if (fStopAnimOnPop)
            ISendAnimCmd(voAnimCmdMsg::kStop);
        if (fResetAnimOnPop)
            ISendAnimCmd(voAnimCmdMsg::kGoToBegin);
    }
    if (fBrain)
        fBrain->Pop();
    if (GetKey()) {
        if (voDispatchBase* dispatch = Dispatch())
            dispatch->UnRegisterForExactType(voMouseEventMsg::Index(), GetKey());
    }
}

bool voCameraModifier1::GetFaded() {
    return fBrain ? fBrain->GetFaded() : false;
}

bool voCameraModifier1::SetFaded(bool faded) {
    return fBrain ? fBrain->SetFaded(faded) : false;
}

// ---------------------------------------------------------------------------
// Messages

bool voCameraModifier1::MsgReceive(voMessage* msg) {
    // The brain sees the message first and its result is ignored, so handling by the brain does
    // not keep the camera from acting on the same message.
    if (fBrain)
        fBrain->MsgReceive(msg);

    if (voCameraMsg* cam = voCameraMsg::ConvertNoRef(msg)) {
        if (cam->Cmd(voCameraMsg::kAddFOVKeyframe)) {
            // The list takes its own reference, as the message must outlast this call: a later
            // event callback looks it up by index.
            AddFOVInstruction(cam);
            return true;
        }
        if (cam->Cmd(voCameraMsg::kSetAnimated)) {
            fAnimated = true;
            return true;
        }
    }
    if (voEventCallbackMsg* event = voEventCallbackMsg::ConvertNoRef(msg)) {
        if (!fBrain)
            return true;
        // The event's index selects the key frame. It is signed and comes from the message, so
        // negative values and those past the end are dropped before the cast is used as a
        // subscript.
        const int16_t index = event->GetIndex();
        if (index < 0 || static_cast<size_t>(index) >= fFOVInstructions.size())
            return true;
        const voCameraMsg* instr = fFOVInstructions[static_cast<size_t>(index)];
        if (!instr)
            return true;
        // The key frame's time rides in the configuration's acceleration.
        const voCameraConfig& config = instr->GetConfig();
        // The third argument is the time between event and key frame. A key frame at 3.0 and an
        // event at 1.0 give 2.0; the absolute value gives 2.0 as well when the two are swapped.
        fBrain->SetFOVGoal(config.fFOVw, config.fFOVh,
                           std::fabs(config.fAccel - event->GetEventTime()));
        return true;
    }
    // The command is kept, not carried out: it is addressed to this camera and appended, which
    // leaves the indices of queued messages as they were.
    if (voAnimCmdMsg* anim = voAnimCmdMsg::ConvertNoRef(msg)) {
        anim->ClearReceivers();
        anim->AddReceiver(GetKey());
        AddMessage(anim);
        return true;
    }
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        const uint8_t context = ref->GetContext();
        if (context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest)) {
            if (ref->GetType() == kRefBrain) {
                if (voCameraBrain1* brain = voCameraBrain1::ConvertNoRef(ref->GetRef()))
                    SetBrain(brain);
                return true;
            }
            if (ref->GetType() == kRefCallbackMsg) {
                // The number is the message's slot, set by Read when it asked for the sender's
                // key.
                const int32_t which = ref->GetWhich();
                if (which >= 0 && static_cast<size_t>(which) < fMessageQueue.size()) {
                    // The sender has loaded: the message may go now.
                    if (voMessage* queued = fMessageQueue[static_cast<size_t>(which)]) {
                        // The slot is emptied before Send, which takes over the reference.
                        // Otherwise a repeated notification or IClearMessages would use the same
                        // reference again.
                        fMessageQueue[static_cast<size_t>(which)] = nullptr;
                        queued->Send();
                    }
                }
                return true;
            }
        } else if (context & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
            // Compared by pointer, so the removal of some other object leaves the brain linked.
            if (ref->GetRef() && ref->GetRef() == fBrain)
                SetBrain(nullptr);
            return true;
        }
    }
    return voSingleModifier::MsgReceive(msg);
}

// ---------------------------------------------------------------------------
// Record

void voCameraModifier1::Read(crStream* stream, crResMgr* mgr) {
    // The order of fields must match Write. A refused record returns at once, and whatever was
    // taken before that point stays in the camera.
    crKeyedObject::Read(stream, mgr);
    // fBrain is not set here; the brain arrives in MsgReceive as a kRefBrain reference.
    mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, kRefBrain),
                         voRefFlags::kActiveRef);

    crCheckedReader in(stream);
    uint32_t numTrans = 0;
    // The count is checked before the loop trusts it. A rule takes at least 1 + 3 + 24 = 28 bytes,
    // so a count of 10 is refused when fewer than 280 bytes are left.
    if (!in.LE32(&numTrans) || !in.Fits(numTrans, kMinTransBytes)) {
        voStatusLog::RefuseRecord(ClassName(), "transition count exceeds the bytes left");
        return;
    }
    fTrans.clear();
    for (uint32_t i = 0; i < numTrans; ++i) {
        auto rule = std::make_unique<CamTrans>();
        rule->fTransTo = mgr->ReadKey(stream);
        uint8_t cutPos = 0, cutPOA = 0, ignore = 0;
        if (!in.Byte(&cutPos) || !in.Byte(&cutPOA) || !in.Byte(&ignore) ||
            !in.Float(&rule->fVelocity) || !in.Float(&rule->fAccel) || !in.Float(&rule->fDecel) ||
            !in.Float(&rule->fPOAVelocity) || !in.Float(&rule->fPOAAccel) ||
            !in.Float(&rule->fPOADecel)) {
            voStatusLog::RefuseRecord(ClassName(), "transition rule is cut short");
            return;
        }
        rule->fCutPos = cutPos != 0;
        rule->fCutPOA = cutPOA != 0;
        rule->fIgnore = ignore != 0;
        fTrans.push_back(std::move(rule));
    }

    float w = 0.f, h = 0.f;
    // Read into locals first, so a record cut short here leaves the previous field of view whole.
    if (!in.Float(&w) || !in.Float(&h)) {
        voStatusLog::RefuseRecord(ClassName(), "field of view is cut short");
        return;
    }
    fFOVw = w;
    fFOVh = h;

    // Empties both message lists, so that reading again does not append and slot i belongs to
    // message i of this record.
    IClearMessages();
    uint32_t numMsgs = 0;
    // Each message is followed later by its sender's key: count both.
    if (!in.LE32(&numMsgs) || !in.Fits(numMsgs, kMinCreatableBytes + 1)) {
        voStatusLog::RefuseRecord(ClassName(), "message count exceeds the bytes left");
        return;
    }
    for (uint32_t i = 0; i < numMsgs; ++i) {
        voCreatable* cre = mgr->ReadCreatable(stream);
        voMessage* msg = voMessage::ConvertNoRef(cre);
        // An unsuitable creatable still fills its slot with null. If the second of three is
        // dropped, the third stays at index 2, where its sender's key will look for it.
        if (!msg)
            DropUnwanted(cre);
        fMessageQueue.push_back(msg); // takes the creatable's reference
    }
    // The sender keys follow after the last message, so every slot is filled before a notification
    // can ask for one.
    for (uint32_t i = 0; i < numMsgs; ++i) {
        mgr->ReadKeyNotifyMe(stream,
                             new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, static_cast<int32_t>(i),
                                             kRefCallbackMsg),
                             voRefFlags::kActiveRef);
    }

    uint32_t numFOV = 0;
    if (!in.LE32(&numFOV) || !in.Fits(numFOV, kMinCreatableBytes)) {
        voStatusLog::RefuseRecord(ClassName(), "key frame count exceeds the bytes left");
        return;
    }
    for (uint32_t i = 0; i < numFOV; ++i) {
        voCreatable* cre = mgr->ReadCreatable(stream);
        voCameraMsg* msg = voCameraMsg::ConvertNoRef(cre);
        if (!msg)
            DropUnwanted(cre);
        fFOVInstructions.push_back(msg);
    }

    // The four bytes are gathered before any flag is set, so a short record changes none of them.
    uint8_t flags[4] = {};
    for (uint8_t& b : flags) {
        if (!in.Byte(&b)) {
            voStatusLog::RefuseRecord(ClassName(), "animation flags are cut short");
            return;
        }
    }
    fAnimated = flags[0] != 0;
    fStartAnimOnPush = flags[1] != 0;
    fStopAnimOnPop = flags[2] != 0;
    fResetAnimOnPop = flags[3] != 0;
}

// Mirrors Read field by field; a change to one needs the same change in the other.
void voCameraModifier1::Write(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Write(stream, mgr);
    mgr->WriteKey(stream, fBrain ? fBrain->GetKey() : voKey());
    stream->WriteLE32(static_cast<uint32_t>(fTrans.size()));
    for (const auto& rule : fTrans) {
        mgr->WriteKey(stream, rule->fTransTo);
        stream->WriteByte(rule->fCutPos ? 1 : 0);
        stream->WriteByte(rule->fCutPOA ? 1 : 0);
        stream->WriteByte(rule->fIgnore ? 1 : 0);
        for (float v : {rule->fVelocity, rule->fAccel, rule->fDecel, rule->fPOAVelocity,
                        rule->fPOAAccel, rule->fPOADecel})
            stream->WriteLEFloat(v);
    }
    stream->WriteLEFloat(fFOVw);
    stream->WriteLEFloat(fFOVh);
    stream->WriteLE32(static_cast<uint32_t>(fMessageQueue.size()));
    for (voMessage* msg : fMessageQueue)
        mgr->WriteCreatable(stream, msg);
    // Null slots get a null key, so the number of keys equals the message count written above, as
    // Read expects.
    for (voMessage* msg : fMessageQueue)
        mgr->WriteKey(stream, msg ? msg->GetSender() : voKey());
    stream->WriteLE32(static_cast<uint32_t>(fFOVInstructions.size()));
    for (voCameraMsg* msg : fFOVInstructions)
        mgr->WriteCreatable(stream, msg);
    for (bool b : {fAnimated, fStartAnimOnPush, fStopAnimOnPop, fResetAnimOnPop})
        stream->WriteByte(b ? 1 : 0);
}
