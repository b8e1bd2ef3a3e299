/*
 * Runs a push button through press, release and an optional drag of a hidden draggable.
 * HandleMouseDown() and HandleMouseUp() play the animation and sound, then call the handler with
 * fTriggering telling it whether the notify type selects the event. Moving off the held button
 * makes HandleMouseDrag() show the draggable and swap in a vfGUIButtonDragProc, which calls back
 * into StopDragging() to undo the swap. Between those two calls fOrigHandler keeps the draggable's
 * own handler alive.
 */
#include "vfGameGUIMgr/vfGUIButtonMod.h"

#include "CoreLib/crCheckedReader.h"
#include "crResMgr.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfGameGUIMgr/vfGUIDraggableMod.h"
#include "vfGameGUIMgr/vfGUIRecord.h"
#include "vnMessage/voRefMsg.h"
#include "voInputCore/voInputInterface.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voStatusLog/voStatusLog.h"

vfGUIButtonMod::~vfGUIButtonMod() {
    // A drag still running gives the draggable its own handler back.
    if (fOrigHandler) {
        // The draggable may already have been cleared by a reference message; the button's
        // reference must be dropped either way.
        if (fDraggable)
            fDraggable->ISetHandler(fOrigHandler, true);
        fOrigHandler->DecRef();
    }
}

// ---- Records and references --------------------------------------------------

void vfGUIButtonMod::Read(crStream* stream, crResMgr* mgr) {
    if (!IReadControlRecord(stream, mgr))
        return;
    crCheckedReader in(stream);
    std::vector<voKey> anim, over;
    ST::string animName, overName;
    uint32_t notify = 0;
    const auto refuse = [this] {
        voStatusLog::RefuseRecord(ClassName(), "animation keys, names or draggable cut short");
    };
    if (!vfGUIReadKeyList(stream, mgr, &anim) || !in.SafeString(&animName, ST::check_validity) ||
        !vfGUIReadKeyList(stream, mgr, &over) || !in.SafeString(&overName, ST::check_validity) ||
        !in.LE32(&notify))
        return refuse();
    const voKey draggable = mgr->ReadKeyNotifyMe(
        stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kRefDraggable),
        voRefFlags::kActiveRef);
    if (!vfGUIKeyRefFits(stream))
        return refuse();
    // Members change only after this whole part of the record has been read, so one cut short
    // leaves the earlier keys, names and notify type in place.
    fAnimationKeys = std::move(anim);
    fAnimName = animName;
    fMouseOverAnimKeys = std::move(over);
    fMouseOverAnimName = overName;
    fNotifyType = static_cast<int32_t>(notify);
    fDraggableKey = draggable;
}

void vfGUIButtonMod::Write(crStream* stream, crResMgr* mgr) {
    vfGUIControlMod::Write(stream, mgr);
    vfGUIWriteKeyList(stream, mgr, fAnimationKeys);
    stream->WriteSafeString(fAnimName);
    vfGUIWriteKeyList(stream, mgr, fMouseOverAnimKeys);
    stream->WriteSafeString(fMouseOverAnimName);
    stream->WriteLE32(static_cast<uint32_t>(fNotifyType));
    // A draggable that is not loaded is still written, by the key last read or set.
    mgr->WriteKey(stream, fDraggable ? fDraggable->GetKey() : fDraggableKey);
}

bool vfGUIButtonMod::MsgReceive(voMessage* msg) {
    voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg);
    if (!ref || ref->GetType() != kRefDraggable)
        return vfGUIControlMod::MsgReceive(msg);
    if (ref->GetContext() & (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace)) {
        // A reference of another type converts to null, which leaves the button without a drag.
        fDraggable = vfGUIDraggableMod::ConvertNoRef(ref->GetRef());
        if (fDraggable)
            fDraggable->SetVisible(false);
    } else {
        fDraggable = nullptr;
    }
    return true;
}

// ---- Looks ---------------------------------------------------------------------

uint32_t vfGUIButtonMod::IGetDesiredCursor() const {
    if (!GetHandler())
        return voInputInterface::kNullCursor;
    return fClicking ? voInputInterface::kCursorClicked : voInputInterface::kCursorPoised;
}

void vfGUIButtonMod::SetInteresting(bool i) {
    vfGUIControlMod::SetInteresting(i);
    ISendAnimCmd(
        fMouseOverAnimKeys, fMouseOverAnimName,
        {voAnimCmdMsg::kContinue, i ? voAnimCmdMsg::kSetForewards : voAnimCmdMsg::kSetBackwards});
    IPlaySound(i ? kMouseOver : kMouseOff, false);
}

void vfGUIButtonMod::UpdateBounds(const crMatrix44* invXformMatrix, bool force) {
    vfGUIControlMod::UpdateBounds(invXformMatrix, force);
    // The animated geometry moves.
    if (!fAnimationKeys.empty() || !fMouseOverAnimKeys.empty())
        IInvalidateBounds();
}

// ---- Mouse ---------------------------------------------------------------------

void vfGUIButtonMod::HandleMouseDown(const crPoint3& pt, uint8_t) {
    fClicking = true;
    ISendAnimCmd(fAnimationKeys, fAnimName,
                 {voAnimCmdMsg::kContinue, voAnimCmdMsg::kSetForewards, voAnimCmdMsg::kGoToBegin});
    IPlaySound(kMouseDown, false);
    fOrigMouseDownPt = pt;
    if (fNotifyType == kNotifyOnDown || fNotifyType == kNotifyOnUpAndDown) {
        fTriggering = true;
        DoSomething();
        fTriggering = false;
    }
}

void vfGUIButtonMod::HandleMouseUp(const crPoint3& pt, uint8_t) {
    if (!fClicking)
        return;
    // Cleared before the handler is called, so IsButtonDown() is already false inside
    // DoSomething().
    fClicking = false;
    ISendAnimCmd(fAnimationKeys, fAnimName,
                 {voAnimCmdMsg::kContinue, voAnimCmdMsg::kSetBackwards, voAnimCmdMsg::kGoToEnd});
    IPlaySound(kMouseUp, false);
    // A release over the button always reaches DoSomething(); with kNotifyOnDown it arrives with
    // IsTriggering() false. A release elsewhere is reported only for kNotifyOnUpAndDown, whose
    // handler was told of the press and so also hears of its end.
    if (PointInBounds(pt)) {
        fTriggering = fNotifyType == kNotifyOnUp || fNotifyType == kNotifyOnUpAndDown;
        DoSomething();
    } else if (fNotifyType == kNotifyOnUpAndDown) {
        fTriggering = true;
        DoSomething();
    }
    fTriggering = false;
}

void vfGUIButtonMod::HandleMouseDrag(const crPoint3& pt, uint8_t) {
    // A visible draggable means a drag is already running, so the swap below happens once per
    // drag.
    if (!fClicking || !fDraggable || fDraggable->IsVisible() || PointInBounds(pt))
        return;
    vfGUIDraggableMod* drag = fDraggable;
    // Remembered so that StopDragging() clears the flag only if it was clear before the drag.
    fOrigReportedDrag = drag->HasFlag(vfGUIDraggableMod::kReportDragging);
    drag->SetFlag(vfGUIDraggableMod::kReportDragging);
    // The reference is taken before ISetHandler() replaces this handler, which could otherwise
    // free it. A draggable without a handler gives null, and the drag still works.
    vfGUICtrlProcObject* own = drag->GetHandler();
    if (own)
        own->IncRef();
    // Released after the new reference is taken, so the same object in both places survives.
    if (fOrigHandler)
        fOrigHandler->DecRef();
    fOrigHandler = own;
    drag->SetVisible(true);
    drag->ISetHandler(new vfGUIButtonDragProc(this, drag, fOrigHandler, fOrigReportedDrag), true);
    // The draggable gets the original press point, not the current one, so its drag starts where
    // the button was pressed.
    drag->HandleMouseDown(fOrigMouseDownPt, 0);
    if (vfGUIDialogMod* dlg = GetOwnerDlg())
        dlg->SetControlOfInterest(drag);
}

void vfGUIButtonMod::StopDragging(bool cancel) {
    vfGUIDraggableMod* drag = fDraggable;
    if (!drag)
        return;
    drag->StopDragging(cancel);
    drag->SetVisible(false);
    drag->ISetHandler(fOrigHandler, true); // releases the drag handler
    // Dropped only once the draggable has its handler back. The null that follows tells the
    // destructor that nothing is left to restore.
    if (fOrigHandler)
        fOrigHandler->DecRef();
    fOrigHandler = nullptr;
    if (!fOrigReportedDrag)
        drag->ClearFlag(vfGUIDraggableMod::kReportDragging);
    if (vfGUIDialogMod* dlg = GetOwnerDlg())
        dlg->SetControlOfInterest(this);
}

void vfGUIButtonMod::HandleMouseDblClick(const crPoint3&, uint8_t) {
    HandleExtendedEvent(kDoubleClick);
}

// ---- The drag handler ----------------------------------------------------------

void vfGUIButtonDragProc::DoSomething(vfGUIControlMod* ctrl) {
    // The parent may end the drag, which deletes this handler: nothing of it
    // is touched afterwards.
    vfGUIButtonMod* parent = fParent;
    // The original handler is told first, because StopDragging() gives up the button's reference
    // to it.
    if (fOrigProc && parent->IsTriggering())
        fOrigProc->DoSomething(ctrl);
    if (!parent->IsButtonDown())
        parent->StopDragging(false);
}

void vfGUIButtonDragProc::HandleExtendedEvent(vfGUIControlMod* ctrl, uint32_t event) {
    if (event != vfGUIDraggableMod::kDragging) {
        if (fOrigProc)
            fOrigProc->HandleExtendedEvent(ctrl, event);
        return;
    }
    if (fParent->PointInBounds(fDraggable->GetLastMousePt())) {
        // This call releases the drag handler itself, so the return must follow without touching a
        // member.
        fParent->StopDragging(true);
        return;
    }
    // The draggable reports dragging during every button drag, so its own handler gets these
    // events only if it had asked for them before.
    if (fReportDrag && fOrigProc)
        fOrigProc->HandleExtendedEvent(ctrl, event);
}

void vfGUIButtonDragProc::UserCallback(uint32_t userValue) {
    if (fOrigProc)
        fOrigProc->UserCallback(userValue);
}
