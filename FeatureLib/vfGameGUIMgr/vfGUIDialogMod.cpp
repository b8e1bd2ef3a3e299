/*
 * Runs one dialog: it reads and writes its record, keeps its controls in numbered slots and turns
 * mouse events into calls on them. Reading asks for each control with a reference message that
 * carries the slot's index, and MsgReceive puts the arriving object in that slot or empties it.
 * Showing and hiding are asked of the GUI manager, while SetEnabled tells the handler and the
 * render modifier. Focus, interest and drag targets are plain pointers to controls, so a control
 * that leaves its slot must be cleared from them too. Screen conversions need the render
 * modifier's camera.
 */
#include "vfGameGUIMgr/vfGUIDialogMod.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vfGameGUIMgr/vfGUIControlMod.h"
#include "vfGameGUIMgr/vfGUICtrlProcObject.h"
#include "vfGameGUIMgr/vfGUIDialogNotifyProc.h"
#include "vfGameGUIMgr/vfGUIEvents.h"
#include "vfGameGUIMgr/vfGUIRecord.h"
#include "vfGameGUIMgr/vfGameGUIMgrView.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voRefMsg.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voPipeline.h"
#include "voPipeline/voPostEffectMod.h"
#include "voPipeline/voRenderRequest.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// A control below this depth counts as being in front during a drag.
constexpr float kFarDepth = 1e30f;
// The smallest bytes of one key reference (an absent key).
constexpr uint32_t kMinKeyBytes = 1;

// Null without a resource manager; both callers test the key before they send anything to it.
voKey GUIMgrKey(crResMgr* mgr) {
    return mgr ? mgr->FindKey(voUoid(kGameGUIMgr_KEY)) : voKey();
}

} // namespace

// The dialog starts with a scheme of its own because Write uses the handle without a null test.
// crStealRef takes over the new object's first reference instead of adding one.
vfGUIDialogMod::vfGUIDialogMod() : fColorScheme(new vfGUIColorScheme, crStealRef) {}

vfGUIDialogMod::~vfGUIDialogMod() {
    // Called first, while the handler still finds the dialog's controls and focus in place.
    if (fHandler)
        fHandler->OnDestroy();
    // The manager lets go at once; the notice below may wait in the
    // dispatcher until after this dialog is freed.
    if (vfGameGUIMgrView* mgr = vfGameGUIMgrView::Instance())
        mgr->ForgetDialog(this);
    if (const voKey mgrKey = GUIMgrKey(crgResMgr::ResMgr())) {
        auto* msg = new voGenRefMsg(mgrKey, voRefMsg::kOnRemove, 0, kDlgModRef);
        msg->SetRef(this);
        msg->Send();
    }
    // Drops the dialog's reference and also empties the handler slot of the controls that inherit
    // it, so they do not go on calling the handler of a dialog that is gone.
    SetHandler(nullptr);
    // Controls may outlive the dialog (their pages go later): none keeps
    // pointing at it.
    for (vfGUIControlMod* ctrl : fControls) {
        // A control that another dialog has taken in the meantime keeps its new owner.
        if (ctrl && ctrl->GetOwnerDlg() == this)
            ctrl->ISetDialog(nullptr);
    }
}

// ---- Records ---------------------------------------------------------------

void vfGUIDialogMod::Read(crStream* stream, crResMgr* mgr) {
    if (!IReadDialogRecord(stream, mgr))
        return;
    // Only a dialog whose record read whole is announced to the GUI manager:
    // it becomes loaded when the manager hears of it.
    const voKey mgrKey = GUIMgrKey(mgr);
    if (mgrKey && GetKey()) {
        mgr->AddViaNotify(GetKey(), new voGenRefMsg(mgrKey, voRefMsg::kOnCreate, 0, kDlgModRef),
                          voRefFlags::kPassiveRef);
    }
}

// Reads the fields in the order Write stores them. A refusal ends the read at once, and the fields
// read up to then keep their new values.
bool vfGUIDialogMod::IReadDialogRecord(crStream* stream, crResMgr* mgr) {
    // A base record that was refused has its line already.
    const uint32_t refusals = voStatusLog::RefusalsOnThisThread();
    voSingleModifier::Read(stream, mgr);
    // The base Read returns nothing, so a higher refusal count is how a failure inside it is
    // noticed.
    if (voStatusLog::RefusalsOnThisThread() != refusals)
        return false;
    const auto refuse = [this](const ST::string& why) {
        voStatusLog::RefuseRecord(ClassName(), why);
        return false;
    };
    crCheckedReader in(stream);

    fRenderModKey = mgr->ReadKeyNotifyMe(
        stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kRenderModRef),
        voRefFlags::kActiveRef);
    // The stream is tested after each key, since a null key alone does not tell an absent key from
    // a record cut short.
    if (!vfGUIKeyRefFits(stream))
        return refuse("render modifier key cut short");

    char name[kNameFieldSize];
    if (!in.Bytes(kNameFieldSize, name))
        return refuse("name cut short");
    // The last byte is forced to null so that strlen stays inside the field even when the record
    // fills it completely.
    name[kNameFieldSize - 1] = '\0';
    try {
        fName = ST::string(std::string_view(name, std::strlen(name)), ST::check_validity);
    } catch (const ST::unicode_error&) {
        return refuse("name is not UTF-8");
    }

    uint32_t count = 0;
    // Each key takes at least one byte, so a count of 1000 with 40 bytes left is refused before
    // the slots are allocated.
    if (!in.LE32(&count) || !in.Fits(count, kMinKeyBytes))
        return refuse(ST::format("{} controls do not fit the record", count));
    // Old controls are let go one by one before the list is rebuilt. Overwriting the slots alone
    // would leave the focus and drag pointers, and the controls' owner pointers, as they were.
    for (size_t i = 0; i < fControls.size(); ++i)
        IRemoveControl(i);
    // The slots must exist before the keys are read, because MsgReceive ignores a control message
    // whose index lies outside fControls.
    fControls.assign(count, nullptr);
    fControlKeys.assign(count, voKey());
    for (uint32_t i = 0; i < count; ++i) {
        fControlKeys[i] = mgr->ReadKeyNotifyMe(
            stream,
            new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, static_cast<int32_t>(i), kControlRef),
            voRefFlags::kActiveRef);
        if (!vfGUIKeyRefFits(stream))
            return refuse(ST::format("control key {} cut short", i));
    }

    uint32_t tag = 0;
    if (!in.LE32(&tag))
        return refuse("tag cut short");
    fTagID = tag;

    fProcReceiver = mgr->ReadKey(stream);
    if (!vfGUIKeyRefFits(stream))
        return refuse("procedure receiver key cut short");
    // The new handler has count 0 and SetHandler takes its first reference. Controls already
    // present get it there if they inherit, and those that arrive later get it in IAddControl.
    if (fProcReceiver)
        SetHandler(new vfGUIDialogNotifyProc(fProcReceiver));

    uint32_t version = 0;
    if (!in.LE32(&version))
        return refuse("version cut short");
    fVersion = version;

    // Read into a fresh scheme, so that a refused one leaves the scheme in use untouched.
    crRef<vfGUIColorScheme> scheme(new vfGUIColorScheme, crStealRef);
    if (!scheme->Read(stream))
        return refuse("colour scheme cut short or its face not UTF-8");
    fColorScheme = scheme;

    fSceneNodeKey = mgr->ReadKey(stream);
    if (!vfGUIKeyRefFits(stream))
        return refuse("scene node key cut short");
    return true;
}

void vfGUIDialogMod::Write(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Write(stream, mgr);
    // The loaded object's key comes first, then the key from the record, so a dialog whose objects
    // have not arrived still writes its references.
    mgr->WriteKey(stream, fRenderMod ? fRenderMod->GetKey() : fRenderModKey);

    // Cut at a character boundary, so the stored name always reads back.
    char name[kNameFieldSize] = {};
    const size_t keep = ST::utf8_cut_length(fName.c_str(), kNameFieldSize - 1);
    // The array starts zeroed and at most kNameFieldSize - 1 bytes are copied, so the stored name
    // always ends in a null.
    std::memcpy(name, fName.c_str(), keep);
    stream->Write(kNameFieldSize, name);

    // The two lists may differ in length: with five slots and three keys, five entries are
    // written, and an empty slot past the third gets a null key.
    const size_t count = std::max(fControls.size(), fControlKeys.size());
    stream->WriteLE32(static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) {
        vfGUIControlMod* ctrl = GetControl(i);
        mgr->WriteKey(stream, ctrl ? ctrl->GetKey()
                                   : (i < fControlKeys.size() ? fControlKeys[i] : voKey()));
    }
    stream->WriteLE32(fTagID);
    mgr->WriteKey(stream, fProcReceiver);
    stream->WriteLE32(fVersion);
    fColorScheme->Write(stream);
    mgr->WriteKey(stream, fSceneNodeKey);
}

// Grows the slot list to match but never shrinks it, and leaves the controls in their slots. For a
// filled slot, Write prefers the control's own key to the one given here.
void vfGUIDialogMod::SetControlKeys(const std::vector<voKey>& keys) {
    fControlKeys = keys;
    if (fControls.size() < keys.size())
        fControls.resize(keys.size(), nullptr);
}

// ---- Messages --------------------------------------------------------------

void vfGUIDialogMod::ISendRenderModCmd(bool on) {
    // With no render modifier the command is dropped; MsgReceive sends it when the modifier
    // arrives and the dialog is enabled.
    if (!fRenderMod)
        return;
    auto* cmd = new voAnimCmdMsg(GetKey(), fRenderMod->GetKey());
    cmd->SetCmd(on ? voAnimCmdMsg::kContinue : voAnimCmdMsg::kStop);
    cmd->Send();
}

// Clears the dialog's working pointers to the control but not its slot. HandleMouseEvent relies on
// this to notice that a control went away during a callback.
void vfGUIDialogMod::IForgetControl(vfGUIControlMod* ctrl) {
    if (!ctrl)
        return;
    for (vfGUIControlMod** p :
         {&fControlOfInterest, &fFocusCtrl, &fMousedCtrl, &fDragTarget, &fDragSource}) {
        if (*p == ctrl)
            *p = nullptr;
    }
}

// Only compares the pointer and never calls the control, unlike IRemoveControl. Every slot is
// searched, so a control held twice is cleared twice.
void vfGUIDialogMod::IControlGone(vfGUIControlMod* ctrl) {
    IForgetControl(ctrl);
    for (vfGUIControlMod*& slot : fControls) {
        if (slot == ctrl)
            slot = nullptr;
    }
}

// The index must be in range; MsgReceive checks it. If the same control is announced again, it
// keeps its focus and its initial bounds.
void vfGUIDialogMod::IAddControl(size_t i, vfGUIControlMod* ctrl) {
    vfGUIControlMod* old = fControls[i];
    if (old && old != ctrl) {
        IForgetControl(old);
        if (old->GetOwnerDlg() == this)
            old->ISetDialog(nullptr);
    }
    fControls[i] = ctrl;
    if (!ctrl)
        return;
    // The owner is set before the bounds are computed, because they are worked out through the
    // dialog's camera. CalcInitialBounds copies the result and so comes last.
    ctrl->ISetDialog(this);
    if (old != ctrl) {
        ctrl->UpdateBounds(nullptr, true);
        ctrl->CalcInitialBounds();
    }
    // Passing false keeps the inherit flag, so a later SetHandler on the dialog still reaches this
    // control.
    if (ctrl->HasFlag(vfGUIControlMod::kInheritProcFromDlg))
        ctrl->ISetHandler(fHandler, false);
}

void vfGUIDialogMod::IRemoveControl(size_t i) {
    vfGUIControlMod* old = fControls[i];
    if (!old)
        return;
    IForgetControl(old);
    if (old->GetOwnerDlg() == this)
        old->ISetDialog(nullptr);
    // The slot is emptied, not erased: the other controls' reference messages name their slots by
    // index, and those must not shift.
    fControls[i] = nullptr;
}

size_t vfGUIDialogMod::IAppendControlSlot(const voKey& key) {
    // The keys written follow the slots.
    fControlKeys.resize(fControls.size());
    fControls.push_back(nullptr);
    fControlKeys.push_back(key);
    return fControls.size() - 1;
}

void vfGUIDialogMod::IClearControlSlot(size_t i) {
    if (i < fControls.size())
        IRemoveControl(i);
    if (i < fControlKeys.size())
        fControlKeys[i] = voKey();
}

bool vfGUIDialogMod::MsgReceive(voMessage* msg) {
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        const uint8_t context = ref->GetContext();
        // A replaced or requested object is handled like a newly created one.
        const bool create =
            (context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace)) != 0;
        const bool clear = (context & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) != 0;
        if (ref->GetType() == kRenderModRef) {
            if (create) {
                fRenderMod = voPostEffectMod::ConvertNoRef(ref->GetRef());
                if (fRenderMod) {
                    // Clears just the no-lights bit and keeps the rest of the render state.
                    voRenderRequest* request = fRenderMod->GetRenderRequest();
                    request->SetRenderState(request->GetRenderState() &
                                            ~uint32_t(voPipeline::kRenderNoLights));
                    // The dialog may have been enabled before its modifier arrived, when the
                    // command had no receiver, so it is sent now.
                    if (fEnabled)
                        ISendRenderModCmd(true);
                }
            } else if (clear) {
                // Sent before the pointer is cleared, because the command takes its receiver from
                // fRenderMod.
                ISendRenderModCmd(false);
                fRenderMod = nullptr;
            }
        } else if (ref->GetType() == kControlRef) {
            const int32_t which = ref->GetWhich();
            if (which >= 0 && static_cast<size_t>(which) < fControls.size()) {
                if (create)
                    IAddControl(static_cast<size_t>(which),
                                vfGUIControlMod::ConvertNoRef(ref->GetRef()));
                else if (clear)
                    IRemoveControl(static_cast<size_t>(which));
            }
        }
        // Generic reference messages of any type stop here and do not reach the base class.
        return true;
    }
    return voSingleModifier::MsgReceive(msg);
}

// ---- Showing ---------------------------------------------------------------

void vfGUIDialogMod::Show() {
    // Only passes the request on; the dialog's own state does not change here, and without a
    // manager nothing happens.
    if (vfGameGUIMgrView* mgr = vfGameGUIMgrView::Instance())
        mgr->ShowDialog(this, true);
}

void vfGUIDialogMod::ShowNoReset() {
    if (vfGameGUIMgrView* mgr = vfGameGUIMgrView::Instance())
        mgr->ShowDialog(this, false);
}

void vfGUIDialogMod::Hide() {
    if (!fEnabled)
        return;
    if (vfGameGUIMgrView* mgr = vfGameGUIMgrView::Instance())
        mgr->HideDialog(this);
}

void vfGUIDialogMod::SetEnabled(bool enable) {
    if (enable == fEnabled)
        return;
    // Set before the handler is called, so that a nested SetEnabled from OnShow or OnHide is
    // compared with the new state.
    fEnabled = enable;
    if (fHandler) {
        if (enable)
            fHandler->OnShow();
        else
            fHandler->OnHide();
    }
    // The handler may have shown or hidden the dialog again.
    if (!fEnabled) {
        // Without this, the first mouse event after the dialog is shown again would go to the old
        // control without a hit test.
        fControlOfInterest = nullptr;
        for (vfGUIControlMod* ctrl : fControls) {
            if (ctrl)
                ctrl->PurgeDynaTextMapImage();
        }
    }
    if (fRenderMod) {
        // Uses fEnabled rather than the argument: if OnShow hides the dialog again, the outer call
        // also sends stop, not continue.
        ISendRenderModCmd(fEnabled);
        if (fEnabled)
            UpdateAllBounds();
    }
}

// ---- Controls --------------------------------------------------------------

vfGUIControlMod* vfGUIDialogMod::GetControlFromTag(uint32_t tagID) const {
    // If several controls share a tag, the one in the lowest slot is returned.
    for (vfGUIControlMod* ctrl : fControls) {
        if (ctrl && ctrl->GetTagID() == tagID)
            return ctrl;
    }
    return nullptr;
}

void vfGUIDialogMod::UpdateAllBounds() {
    for (vfGUIControlMod* ctrl : fControls) {
        if (ctrl)
            ctrl->UpdateBounds(nullptr, true);
    }
}

void vfGUIDialogMod::RefreshAllControls() {
    for (vfGUIControlMod* ctrl : fControls) {
        if (ctrl)
            ctrl->IUpdate();
    }
}

void vfGUIDialogMod::SetHandler(vfGUIDialogProc* handler) {
    // The new reference is taken before the old one is dropped. Setting the handler already held
    // moves a count of 1 to 2 and back to 1; the other order would delete it.
    if (handler) {
        handler->IncRef();
        handler->SetDialog(this);
    }
    if (fHandler)
        fHandler->DecRef();
    fHandler = handler;
    for (vfGUIControlMod* ctrl : fControls) {
        if (ctrl && ctrl->HasFlag(vfGUIControlMod::kInheritProcFromDlg))
            ctrl->ISetHandler(handler, false);
    }
}

void vfGUIDialogMod::SetFocus(vfGUIControlMod* ctrl) {
    // A null control, which clears the focus, and a control without an owner are both handled by
    // this dialog.
    vfGUIDialogMod* owner = ctrl ? ctrl->GetOwnerDlg() : this;
    if (owner && owner != this) {
        // The control belongs to another dialog, so this one gives up its focus first and the
        // owner then sets its own.
        if (fHandler)
            fHandler->OnCtrlFocusChange(fFocusCtrl, nullptr);
        if (fFocusCtrl)
            fFocusCtrl->SetFocused(false);
        fFocusCtrl = nullptr;
        owner->SetFocus(ctrl);
        return;
    }
    if (ctrl == fFocusCtrl)
        return;
    vfGUIControlMod* old = fFocusCtrl;
    if (old)
        old->SetFocused(false);
    // During this call fFocusCtrl still names the old control, though that control has already
    // been told it lost the focus.
    if (fHandler)
        fHandler->OnCtrlFocusChange(old, ctrl);
    fFocusCtrl = ctrl;
    if (ctrl)
        ctrl->SetFocused(true);
}

void vfGUIDialogMod::EnterDragMode(vfGUIControlMod* source) {
    // The dragged elements must be in place before this call; without them no drag starts.
    if (fDragElements.empty())
        return;
    fDragMode = true;
    fDragReceptive = false;
    fDragTarget = nullptr;
    fDragSource = source;
}

// ---- Mouse -----------------------------------------------------------------

bool vfGUIDialogMod::HandleMouseEvent(uint32_t event, float mouseX, float mouseY, float mouseWheel,
                                      uint8_t modifiers) {
    const crPoint3 hit(mouseX, mouseY, 0.f);

    // A drag takes every event until the button is released, and none of the controls' mouse
    // handlers are called meanwhile.
    if (fDragMode) {
        fMousedCtrl = nullptr;
        for (vfGUIControlMod* ctrl : fControls) {
            if (ctrl && ctrl->PointInBounds(hit)) {
                ctrl->UpdateBounds(nullptr, false);
                // The last matching slot wins here, as depths are not compared with each other.
                if (ctrl->GetBounds().GetMaxs().fZ < kFarDepth)
                    fMousedCtrl = ctrl;
            }
        }
        if (fControls.empty()) {
            fDragTarget = nullptr;
            fDragReceptive = false;
        }
        // CanEat is asked only when the target changes, and the answer is kept in fDragReceptive.
        // One refused element out of three makes the target refuse the whole drop.
        if (fMousedCtrl != fDragTarget) {
            fDragTarget = fMousedCtrl;
            fDragReceptive = false;
            if (fDragTarget) {
                if (vfGUIDropTargetProc* drop = fDragTarget->GetDropTargetHdlr()) {
                    fDragReceptive = true;
                    for (vfGUIListElement* element : fDragElements) {
                        if (!drop->CanEat(element, fDragSource)) {
                            fDragReceptive = false;
                            break;
                        }
                    }
                }
            }
        }
        if (event != vfGUIEvents::kMouseUp)
            return true;
        // Cleared before Eat is called, so that a drag started from inside Eat stays in force.
        fDragMode = false;
        if (fDragReceptive && fDragTarget) {
            if (vfGUIDropTargetProc* drop = fDragTarget->GetDropTargetHdlr()) {
                for (vfGUIListElement* element : fDragElements)
                    drop->Eat(element, fDragSource, fDragTarget);
            }
        }
        return true;
    }

    // A control that claimed interest on mouse down gets the events wherever the pointer is,
    // without a hit test, until the button goes up.
    vfGUIControlMod* ctrl = fControlOfInterest;
    if (!ctrl) {
        fMousedCtrl = nullptr;
        float nearest = kFarDepth;
        for (vfGUIControlMod* c : fControls) {
            if (!c || c->HasFlag(vfGUIControlMod::kIntangible))
                continue;
            crPoint3 filtered = hit;
            // Keeps the nearest control: depths 5, 3, 4 choose the second, and on a tie the
            // earlier slot stays. The filter comes last, so it runs only for a control that would
            // win, and it works on a copy, so the position passed on is unchanged.
            if (c->PointInBounds(hit) && c->IsVisible() && c->IsEnabled() &&
                c->GetScreenMinZ() < nearest && c->FilterMousePosition(filtered)) {
                fMousedCtrl = c;
                nearest = c->GetScreenMinZ();
            }
        }
        ctrl = fMousedCtrl;
    }

    if (!ctrl) {
        if (event != vfGUIEvents::kMouseDown)
            return false;
        // A click on no control takes the focus away.
        if (fFocusCtrl) {
            if (fHandler)
                fHandler->OnCtrlFocusChange(fFocusCtrl, nullptr);
            // Tested again because the handler may have removed the control, which clears
            // fFocusCtrl.
            if (fFocusCtrl)
                fFocusCtrl->SetFocused(false);
        }
        fFocusCtrl = nullptr;
        return false;
    }

    // Also set for a control found through its interest, since the test after HandleMouseDown
    // reads this pointer.
    fMousedCtrl = ctrl;
    const crPoint3 pt(mouseX, mouseY, mouseWheel);
    switch (event) {
    case vfGUIEvents::kMouseDown:
        // Claimed before the control is called: if its handler hides the dialog, SetEnabled clears
        // the claim, which would otherwise be made afterwards on a hidden dialog.
        if (ctrl->HasFlag(vfGUIControlMod::kWantsInterest))
            fControlOfInterest = ctrl;
        ctrl->HandleMouseDown(pt, modifiers);
        // The control's handler may have hidden the dialog or removed the
        // control; fMousedCtrl is cleared with it.
        if (fMousedCtrl && fMousedCtrl != fFocusCtrl &&
            fMousedCtrl->FocusOnMouseDown(pt, modifiers)) {
            vfGUIControlMod* newFocus = fMousedCtrl;
            if (fHandler)
                fHandler->OnCtrlFocusChange(fFocusCtrl, newFocus);
            if (fFocusCtrl)
                fFocusCtrl->SetFocused(false);
            fFocusCtrl = newFocus;
            newFocus->SetFocused(true);
        }
        break;
    case vfGUIEvents::kMouseUp:
        ctrl->HandleMouseUp(pt, modifiers);
        // Interest lasts through HandleMouseUp, so a control also hears a release that happens
        // outside its bounds.
        fControlOfInterest = nullptr;
        break;
    case vfGUIEvents::kMouseMove:
        ctrl->HandleMouseHover(pt, modifiers);
        break;
    case vfGUIEvents::kMouseDrag:
        ctrl->HandleMouseDrag(pt, modifiers);
        break;
    case vfGUIEvents::kMouseDblClick:
        ctrl->HandleMouseDblClick(pt, modifiers);
        break;
    case vfGUIEvents::kMouseWheel:
        ctrl->HandleMouseWheel(pt, modifiers);
        break;
    default:
        break;
    }
    return true;
}

// ---- Screen and world ------------------------------------------------------

namespace {

// The viewport's edges as fractions of the screen: GUI positions are
// normalised, whatever size in pixels the view was given.
void ViewPortFractions(const voViewTransform& view, float* loX, float* hiX, float* loY,
                       float* hiY) {
    // Relative edges are already fractions. A zero screen size also takes this path, which avoids
    // a division by zero below.
    if (view.GetViewPortRelative() || view.GetScreenWidth() == 0 || view.GetScreenHeight() == 0) {
        *loX = view.fViewPortX.fX;
        *hiX = view.fViewPortX.fY;
        *loY = view.fViewPortY.fX;
        *hiY = view.fViewPortY.fY;
        return;
    }
    // Pixel edges are divided by the screen size: 200 to 600 on a screen 800 wide gives 0.25 to
    // 0.75.
    const float w = view.GetScreenWidth(), h = view.GetScreenHeight();
    *loX = view.GetViewPortLoX() / w;
    *hiX = view.GetViewPortHiX() / w;
    *loY = view.GetViewPortLoY() / h;
    *hiY = view.GetViewPortHiY() / h;
}

} // namespace

crPoint3 vfGUIDialogMod::WorldToScreenPoint(const crPoint3& world) const {
    // Without a camera every point maps to the origin, so a caller cannot tell this from a real
    // result there.
    if (!fRenderMod)
        return crPoint3(0.f, 0.f, 0.f);
    fRenderMod->IUpdateRenderRequest();
    const voViewTransform& view = fRenderMod->GetRenderRequest()->GetViewTransform();
    const crPoint3 camera = view.WorldToCamera(world);
    const crPoint3 device = view.CameraToNDC(camera);
    float loX, hiX, loY, hiY;
    ViewPortFractions(view, &loX, &hiX, &loY, &hiY);
    // Device x and y run from -1 to 1 with y upward, the screen from 0 to 1 with y downward:
    // device (-1, 1) gives u = 0 and v = 0, the viewport's top left corner.
    const float u = (device.fX + 1.f) * 0.5f;
    const float v = (1.f - device.fY) * 0.5f;
    // The depth returned is the camera's z, not the device z.
    return crPoint3(loX + u * (hiX - loX), loY + v * (hiY - loY), camera.fZ);
}

bool vfGUIDialogMod::ScreenToWorldPoint(float x, float y, float z, crPoint3& outPt) const {
    if (!fRenderMod)
        return false;
    fRenderMod->IUpdateRenderRequest();
    const voViewTransform& view = fRenderMod->GetRenderRequest()->GetViewTransform();
    float loX, hiX, loY, hiY;
    ViewPortFractions(view, &loX, &hiX, &loY, &hiY);
    // A viewport of no width or height would divide by zero below; outPt is left unchanged then.
    if (hiX == loX || hiY == loY)
        return false;
    // Undoes the mapping of WorldToScreenPoint for x and y: with edges 0.25 and 0.75, x = 0.5
    // gives 0, the middle. The caller's z goes to NDCToCamera as it is.
    const crPoint3 device(2.f * (x - loX) / (hiX - loX) - 1.f, 1.f - 2.f * (y - loY) / (hiY - loY),
                          z);
    const crPoint3 camera = view.NDCToCamera(device);
    crMatrix44 c2w = view.GetCameraToWorld();
    // With an identity matrix the camera point is already the world point, so the transform is
    // skipped.
    outPt = c2w.IsIdentity() ? camera : view.CameraToWorld(camera);
    return true;
}
