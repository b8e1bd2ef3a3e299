/*
 * Lets the player move animations along two axes by dragging the mouse. An activating notification
 * stores the cursor position and adds the input layer; the layer hands mouse events back to
 * MsgReceive, and IStep turns them into animation commands. Releasing the left button removes the
 * layer. Separately, the X and Y animations report their begin and end through callbacks
 * registered when their references arrive, and each report goes out as a drag notification.
 */
#include "voModifier/voAxisAnimModifier.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDispatchBase.h"
#include "voInputCore/voInputManager.h"
#include "voInputCore/voMouseDevice.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voCmdIfaceModMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voNestedCreatable.h"
#include "voNetApp.h"

// ---------------------------------------------------------------------------
// The input layer

voAxisInputInterface::voAxisInputInterface(voAxisAnimModifier* owner) : fOwner(owner) {
    SetEnabled(true);
}

// A result of true means the event was used. Left button up takes the layer off and never reaches
// the modifier; other mouse events get the result of the owner's MsgReceive. With no owner they
// count as used, but nothing moves.
bool voAxisInputInterface::InterpretInputEvent(voInputEventMsg* msg) {
    voMouseEventMsg* mouse = voMouseEventMsg::ConvertNoRef(msg);
    if (!mouse)
        return false;
    if (mouse->GetButton() == kLeftButtonUp) {
        auto* remove = new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kRemoveInterface);
        remove->SetIFace(this);
        remove->Send();
        return true;
    }
    return fOwner ? fOwner->MsgReceive(mouse) : true;
}

// ---------------------------------------------------------------------------
// The modifier

voAxisAnimModifier::voAxisAnimModifier()
    : fInputIface(new voAxisInputInterface(this), crStealRef) {}

voAxisAnimModifier::~voAxisAnimModifier() {
    // The input manager may still hold the layer (or a queued message may
    // carry it); it must not reach a modifier that is gone.
    fInputIface->ClearOwner();
}

void voAxisAnimModifier::SetTarget(voSceneObject* so) {
    voSingleModifier::SetTarget(so);
    // The dispatcher delivers by key, so a target set while the modifier has no key registers
    // nothing.
    if (so && GetKey()) {
        if (voDispatchBase* dispatch = crgResMgr::Dispatch())
            dispatch->RegisterForExactType(voEvalMsg::Index(), GetKey());
    }
}

bool voAxisAnimModifier::IEval(double secs, float delSecs, uint32_t dirty) {
    (void)secs;
    (void)delSecs;
    (void)dirty;
    return true;
}

void voAxisAnimModifier::SetNotify(voNotifyMsg* msg) {
    fNotify = msg; // takes its own reference
}

bool voAxisAnimModifier::MsgReceive(voMessage* msg) {
    // The begin and end callbacks that IRegisterForCallbacks attached to the animations come back
    // here.
    if (voEventCallbackMsg* cb = voEventCallbackMsg::ConvertNoRef(msg)) {
        ISendDragNotify(cb->GetEvent());
        return true;
    }

    if (voNotifyMsg* notify = voNotifyMsg::ConvertNoRef(msg)) {
        for (size_t i = 0; i < notify->GetEventCount(); ++i) {
            proEventData* event = notify->GetEventRecord(i);
            if (!event || event->fEventType != proEventData::kActivate)
                continue;
            // Only the first activation counts, whichever way it goes.
            if (static_cast<proActivateEventData*>(event)->fActivate) {
                fActive = true;
                if (voMouseDevice* mouse = voMouseDevice::GetInstance()) {
                    // IStep compares later positions with this one to find the direction, so it is
                    // taken before the layer is added; otherwise the first motion would be judged
                    // against the end of an earlier drag.
                    fXPos = mouse->GetCursorX();
                    fYPos = mouse->GetCursorY();
                }
                IPushLayer(true);
            }
            break;
        }
        return true;
    }

    if (voMouseEventMsg* mouse = voMouseEventMsg::ConvertNoRef(msg)) {
        IStep(mouse->GetXPos(), mouse->GetYPos(), mouse->GetDX(), mouse->GetDY());
        return true;
    }

    if (voCmdIfaceModMsg* cmd = voCmdIfaceModMsg::ConvertNoRef(msg)) {
        // Other commands are not used here and go on to the base class.
        if (cmd->Cmd(voCmdIfaceModMsg::kIndexCallback)) {
            fIface = cmd->GetIndex();
            return true;
        }
    }

    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        // The type is the one Read put into the reference message, and it selects the key to fill
        // or clear. An unknown type leaves the slot null, and the message is still reported as
        // handled.
        voKey* slot = nullptr;
        switch (ref->GetType()) {
        case kTypeX:
            slot = &fXAnim;
            break;
        case kTypeY:
            slot = &fYAnim;
            break;
        case kTypeLogic:
            slot = &fNotificationKey;
            break;
        default:
            break;
        }
        if (slot && ref->GetContext() == voRefMsg::kOnCreate && ref->GetRef()) {
            *slot = ref->GetRef()->GetKey();
            // The logic key names the sender used for notifications, not an animation, so it gets
            // no callbacks.
            if (ref->GetType() != kTypeLogic)
                IRegisterForCallbacks(*slot);
        } else if (slot && ref->GetContext() == voRefMsg::kOnDestroy) {
            *slot = nullptr;
        }
        return true;
    }

    return voSingleModifier::MsgReceive(msg);
}

void voAxisAnimModifier::IRegisterForCallbacks(const voKey& key) {
    auto* begin = new voEventCallbackMsg(GetKey(), voEventCallbackMsg::kBegin, 0, 0.f, -1, 0);
    auto* end = new voEventCallbackMsg(GetKey(), voEventCallbackMsg::kEnd, 0, 0.f, -1, 0);
    auto* cmd = new voAnimCmdMsg(GetKey(), key);
    cmd->SetCmd(voAnimCmdMsg::kAddCallbacks);
    cmd->SetAnimName(fAnimLabel);
    cmd->AddCallback(begin);
    cmd->AddCallback(end);
    // The command holds the callbacks from here on, so the references from creating them are given
    // up before it is sent.
    begin->UnRef();
    end->UnRef();
    cmd->Send();
}

void voAxisAnimModifier::ISendDragNotify(int event) {
    if (!fNotify)
        return;
    // The same notification object serves every callback, so the events of the previous send must
    // go first or they would pile up.
    fNotify->ClearEvents();
    fNotify->SetSender(fNotificationKey);
    fNotify->AddCallbackEvent(event);
    fNotify->SetState(1.f);
    fNotify->AddActivateEvent(true);

    // Without a target the drag event carries an empty key. Its last value is 1 when the animation
    // has ended and 0 when it has begun.
    const voKey dragger = GetTarget() ? GetTarget()->GetKey() : voKey();
    fNotify->AddClickDragEvent(dragger, voNetClientApp::LocalPlayerKey(),
                               event == voEventCallbackMsg::kEnd ? 1.f : 0.f);
    // Sent without giving up the modifier's reference, because the next callback fills the same
    // object again.
    fNotify->SendAndKeep();
}

void voAxisAnimModifier::ISendAnimCmd(const voKey& to, int cmdA, int cmdB) {
    auto* cmd = new voAnimCmdMsg(GetKey(), to);
    cmd->SetAnimName(fAnimLabel);
    cmd->SetCmd(cmdA);
    // A negative cmdB means there is no second command; otherwise both travel in one message.
    if (cmdB >= 0)
        cmd->SetCmd(cmdB);
    cmd->Send();
}

void voAxisAnimModifier::IPushLayer(bool add) {
    auto* msg = new voInputIfaceMgrMsg(add ? voInputIfaceMgrMsg::kAddInterface
                                           : voInputIfaceMgrMsg::kRemoveInterface);
    // The same layer object is named for adding and removing, so the input manager is asked to
    // remove exactly what was added.
    msg->SetIFace(fInputIface.Get());
    msg->Send();
}

// The deltas only tell whether an axis moved; the direction comes from the position against the
// stored one. With fXPos at 0.40, an x of 0.45 steps forward and becomes the new fXPos, and a
// following 0.42 steps backward. On the Y axis a smaller value is forward.
void voAxisAnimModifier::IStep(float x, float y, float dx, float dy) {
    if (fXAnim && dx != 0.f) {
        // A dx above the limit drops the whole event, vertical motion included, and leaves both
        // stored positions unchanged.
        if (dx > kMaxStep)
            return;
        ISendAnimCmd(fXAnim, x > fXPos ? voAnimCmdMsg::kIncrementForward
                                       : voAnimCmdMsg::kIncrementBackward);
        fXPos = x;
    }
    if (fYAnim && dy != 0.f) {
        if (dy > kMaxStep)
            return;
        const bool down = y < fYPos;
        // In this mode one vertical motion decides everything: the animation is told to run on in
        // the chosen direction, and the layer is taken off so that further motion does not steer
        // it.
        if (fAllOrNothing) {
            ISendAnimCmd(fYAnim, voAnimCmdMsg::kContinue,
                         down ? voAnimCmdMsg::kSetForewards : voAnimCmdMsg::kSetBackwards);
            fActive = false;
            IPushLayer(false);
            voInputManager::SetRecenterMouse(false);
        } else {
            ISendAnimCmd(fYAnim,
                         down ? voAnimCmdMsg::kIncrementForward : voAnimCmdMsg::kIncrementBackward);
        }
        fYPos = y;
    }
}

void voAxisAnimModifier::Read(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Read(stream, mgr);

    // The keys are kept when their references arrive (MsgReceive).
    auto readKey = [&](int type) {
        mgr->ReadKeyNotifyMe(
            stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, static_cast<int8_t>(type)),
            voRefFlags::kActiveRef);
    };
    // These three reads must follow the order in which Write stores the keys.
    readKey(kTypeX);
    readKey(kTypeY);
    readKey(kTypeLogic);
    fAllOrNothing = stream->ReadBool();

    // Dropped before the nested read, so a spoilt record leaves no earlier notification in place.
    fNotify = nullptr;
    voCreatable* read = nullptr;
    // A notification holds no creatables of its own, but the slot may name
    // any class: past the nesting bound the record is spoilt.
    if (!voReadNestedCreatable(stream, mgr, ClassName(), &read))
        return;
    // The local reference takes over the one from the read, and fNotify adds its own. An object of
    // another class leaves fNotify null and is released when the local goes out of scope.
    crRef<voCreatable> created(read, crStealRef);
    fNotify = voNotifyMsg::ConvertNoRef(created.Get());

    voMsgStringHelper::Peek(fAnimLabel, stream);
}

void voAxisAnimModifier::Write(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Write(stream, mgr);
    // The keys come from the slots that MsgReceive keeps, so an animation that has been destroyed
    // is written as an empty key.
    mgr->WriteKey(stream, fXAnim);
    mgr->WriteKey(stream, fYAnim);
    mgr->WriteKey(stream, fNotificationKey);
    stream->WriteBool(fAllOrNothing);
    mgr->WriteCreatable(stream, fNotify.Get());
    voMsgStringHelper::Poke(fAnimLabel, stream);
}
