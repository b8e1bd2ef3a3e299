/*
 * Tracks dialogs through two separate stages, loaded and shown, and passes mouse events to the
 * shown ones. Loading and unloading are requests sent to the client; fDialogs changes later, when
 * reference messages reach MsgReceive and go on to IAddDlgToList or IRemoveDlgFromList. Showing
 * links a loaded dialog into the fActiveDialogs chain, and that chain becoming non-empty or empty
 * switches the input layer on or off through IActivateGUI. The input layer calls back into
 * IHandleMouse, which walks the same chain. Code that unlinks a dialog must therefore check
 * afterwards whether the chain is empty.
 */
#include "vfGameGUIMgr/vfGameGUIMgr.h"

#include "CoreLib/crAscii.h"
#include "CoreLib/crIntrusiveList.h"
#include "crResMgr.h"
#include "vfGameGUIMgr/vfGUIControlMod.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfGameGUIMgr/vfGUIDialogNotifyProc.h"
#include "vfGameGUIMgr/vfGameUIInputInterface.h"
#include "vfMessage/vfGameGUIMsg.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voInputCore/voInputInterfaceMgr.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voPipeline/voPostEffectMod.h"
#include "voResMgr/voKeyFinder.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>

namespace {

constexpr const char* kLogName = "vosmardbg.log";

// Lookups by name go through this, so they ignore letter case.
bool SameName(const ST::string& a, const ST::string& b) {
    return crAscii::EqualFolded(a.view(), b.view());
}

// Addresses the message to the client through its fixed key. With no resource manager or no such
// key, it is sent without that receiver.
void SendToClient(voClientMsg* msg) {
    crResMgr* mgr = crgResMgr::ResMgr();
    if (const voKey client = mgr ? mgr->FindKey(voUoid(kClient_KEY)) : voKey())
        msg->AddReceiver(client);
    msg->Send();
}

} // namespace

vfGameGUIMgr::vfGameGUIMgr() {
    fInstance = this;
    SetInstance(this);
}

vfGameGUIMgr::~vfGameGUIMgr() {
    fInstance = nullptr;
    // Left alone when another manager has installed itself in the meantime.
    if (vfGameGUIMgrView::Instance() == this)
        SetInstance(nullptr);
    // Walks a copy, because fDialogs may change while the unload messages are being sent. The
    // instance is already cleared here, so a dialog asking the view for its manager no longer
    // finds this one.
    for (vfGUIDialogMod* dlg : std::vector<vfGUIDialogMod*>(fDialogs))
        UnloadDialog(dlg);
    fDialogToSetKeyOf.clear();
    // The dialogs outlive the manager: none keeps a link into it.
    while (fActiveDialogs)
        IUnlinkActive(fActiveDialogs);
    if (fActivated)
        IActivateGUI(false);
    fInputConfig = crRef<vfGameUIInputInterface>();
}

// ---- Lookups -------------------------------------------------------------------

vfGUIDialogMod* vfGameGUIMgr::GetDialogFromString(const ST::string& name) const {
    // Searches loaded dialogs in order of arrival, shown or not; if two share a name, the earlier
    // one is returned.
    for (vfGUIDialogMod* dlg : fDialogs) {
        if (SameName(dlg->GetName(), name))
            return dlg;
    }
    return nullptr;
}

bool vfGameGUIMgr::IsDialogLoaded(const ST::string& name) const {
    return GetDialogFromString(name) != nullptr;
}

vfGUIDialogMod* vfGameGUIMgr::GetDialogFromTag(uint32_t tagID) const {
    for (vfGUIDialogMod* dlg : fDialogs) {
        if (dlg->GetTagID() == tagID)
            return dlg;
    }
    return nullptr;
}

std::vector<vfGUIDialogMod*> vfGameGUIMgr::GetActiveDialogs() const {
    // A snapshot: callers can show or hide dialogs while going through it without disturbing their
    // loop.
    std::vector<vfGUIDialogMod*> out;
    for (vfGUIDialogMod* dlg = fActiveDialogs; dlg; dlg = dlg->fNext)
        out.push_back(dlg);
    return out;
}

bool vfGameGUIMgr::IsModalBlocking() const {
    // A modal dialog counts wherever it stands in the chain, not just at the top.
    for (vfGUIDialogMod* dlg = fActiveDialogs; dlg; dlg = dlg->fNext) {
        if (dlg->HasFlag(vfGUIDialogMod::kModal))
            return true;
    }
    return false;
}

std::vector<voPostEffectMod*> vfGameGUIMgr::GetActivePostEffects() const {
    std::vector<voPostEffectMod*> out;
    for (vfGUIDialogMod* dlg = fActiveDialogs; dlg; dlg = dlg->fNext) {
        if (voPostEffectMod* mod = dlg->GetRenderMod())
            out.push_back(mod);
    }
    return out;
}

// ---- Loading -------------------------------------------------------------------

void vfGameGUIMgr::LoadDialog(const ST::string& name, const voKey& recvrKey,
                              const ST::string& ageName) {
    // Recorded before the load request goes out, because IAddDlgToList looks for the receiver when
    // the dialog arrives. A second receiver for a name already waiting is not added.
    if (recvrKey) {
        const bool waiting =
            std::any_of(fDialogToSetKeyOf.begin(), fDialogToSetKeyOf.end(),
                        [&](const DialogNameSetKey& r) { return r.fName == name; });
        if (!waiting)
            fDialogToSetKeyOf.push_back({name, recvrKey});
    }
    // The name is looked up as a page of the given level; without a valid location no request is
    // sent.
    const voLocation loc = voKeyFinder::Instance().FindLocation(ageName, name);
    if (loc.GetSequenceNumber() == voLocation::kInvalidLocIdx) {
        voStatusLog::AddLineS(kLogName, voStatusLog::kRed,
                              ST::format("Could not find page for dialog {} {}", name, ageName));
        return;
    }
    voStatusLog::AddLineS(
        kLogName, ST::format("Loading Dialog {} {} ... {}", name, ageName, crTimer::GetSeconds()));
    // The dialog is not loaded when this returns; it joins fDialogs once its reference message
    // comes in.
    auto* msg = new voClientMsg(voClientMsg::kLoadRoomHold);
    msg->AddRoomLoc(loc);
    SendToClient(msg);
}

void vfGameGUIMgr::UnloadDialog(const ST::string& name) {
    if (vfGUIDialogMod* dlg = GetDialogFromString(name))
        UnloadDialog(dlg);
}

void vfGameGUIMgr::UnloadDialog(vfGUIDialogMod* dlg) {
    // The page to unload is known through its scene node, which is sought in three places: the
    // dialog itself, its target object, and the page of the dialog's own key. A node found through
    // the target is stored on the dialog for the next time. If all three fail, nothing is sent and
    // the dialog stays loaded.
    voKey node = dlg->GetSceneNodeKey();
    if (!node && dlg->GetTarget()) {
        node = dlg->GetTarget()->GetSceneNode();
        dlg->SetSceneNodeKey(node);
    }
    if (!node) {
        voStatusLog::AddLineS(
            kLogName, ST::format("Warning: Unable to grab sceneNodeKey to unload dialog {}; "
                                 "searching for it...",
                                 dlg->GetName()));
        // The page of the dialog's own key, and that page's scene node.
        if (dlg->GetKey())
            node = voKeyFinder::Instance().FindSceneNodeKey(dlg->GetKey()->GetUoid().GetLocation());
        if (!node)
            return;
    }
    auto* msg = new voClientMsg(voClientMsg::kUnloadRoom);
    const voLocation& loc = node->GetUoid().GetLocation();
    if (loc.GetSequenceNumber() != voLocation::kInvalidLocIdx)
        msg->AddRoomLoc(loc);
    // The dialog stays in fDialogs for now; the message about its reference going away takes it
    // out.
    SendToClient(msg);
}

void vfGameGUIMgr::SetDialogToNotify(const ST::string& name, const voKey& recvrKey) {
    // Works for a dialog already loaded; a name not found is not remembered, unlike in LoadDialog.
    vfGUIDialogMod* dlg = GetDialogFromString(name);
    if (!dlg)
        return;
    auto* proc = new vfGUIDialogNotifyProc(recvrKey);
    dlg->SetHandler(proc);
    // Called here because the dialog has already arrived, so no later step would tell the
    // receiver. The handler is attached first.
    proc->OnInit();
}

void vfGameGUIMgr::ISetFovFor(vfGUIDialogMod* dlg) const {
    // Derives the horizontal angle from the camera's vertical one: a ratio of 1.6 and a vertical
    // 50 give 80. Dialogs without a render modifier are skipped.
    if (voPostEffectMod* mod = dlg->GetRenderMod())
        mod->SetFovX(fAspectRatio * mod->GetFovY());
}

void vfGameGUIMgr::IAddDlgToList(crKeyedObject* obj) {
    vfGUIDialogMod* dlg = vfGUIDialogMod::ConvertNoRef(obj);
    // A repeated notice for the same dialog, or an object of another class, changes nothing.
    if (!dlg || std::find(fDialogs.begin(), fDialogs.end(), dlg) != fDialogs.end())
        return;
    // The field of view is set before the bounds are updated, as in SetAspectRatio.
    ISetFovFor(dlg);
    dlg->UpdateAllBounds();
    // Listed before the receiver is notified, so that the receiver can already find the dialog by
    // name.
    fDialogs.push_back(dlg);
    const auto waiting =
        std::find_if(fDialogToSetKeyOf.begin(), fDialogToSetKeyOf.end(),
                     [&](const DialogNameSetKey& r) { return r.fName == dlg->GetName(); });
    if (waiting != fDialogToSetKeyOf.end()) {
        auto* proc = new vfGUIDialogNotifyProc(waiting->fKey);
        // The entry goes before OnInit runs: a receiver that calls LoadDialog in response may grow
        // this vector, which would invalidate the iterator. Its key has been handed to the handler
        // by then.
        fDialogToSetKeyOf.erase(waiting);
        dlg->SetHandler(proc);
        proc->OnInit();
    }
}

void vfGameGUIMgr::IRemoveDlgFromList(crKeyedObject* obj) {
    // Compared by identity first: the object may be on its way out.
    const auto it = std::find_if(fDialogs.begin(), fDialogs.end(), [&](vfGUIDialogMod* d) {
        return static_cast<crKeyedObject*>(d) == obj;
    });
    if (it == fDialogs.end())
        return;
    vfGUIDialogMod* dlg = *it;
    if (dlg->IsVisible()) {
        // Disabled before unlinking, the reverse of HideDialog: if a handler links the dialog
        // again during SetEnabled, the unlink that follows still takes it out.
        dlg->SetEnabled(false);
        IUnlinkActive(dlg);
        if (!fActiveDialogs)
            IActivateGUI(false);
    }
    fDialogs.erase(std::find(fDialogs.begin(), fDialogs.end(), dlg));
}

void vfGameGUIMgr::ForgetDialog(vfGUIDialogMod* dlg) {
    const auto it = std::find(fDialogs.begin(), fDialogs.end(), dlg);
    if (it != fDialogs.end())
        fDialogs.erase(it);
    // A set fPrevPtr means the dialog is linked. Unlike IRemoveDlgFromList, this does not call
    // SetEnabled on a dialog that is being destroyed.
    if (dlg->fPrevPtr) {
        IUnlinkActive(dlg);
        if (!fActiveDialogs)
            IActivateGUI(false);
    }
}

// ---- Showing -------------------------------------------------------------------

using vfActiveDialogChain =
    crIntrusiveList<vfGUIDialogMod, &vfGUIDialogMod::fNext, &vfGUIDialogMod::fPrevPtr>;

void vfGameGUIMgr::ILinkActive(vfGUIDialogMod* dlg) {
    IUnlinkActive(dlg); // never linked twice
    vfActiveDialogChain::Link(dlg, &fActiveDialogs);
}

void vfGameGUIMgr::IUnlinkActive(vfGUIDialogMod* dlg) {
    // Needs no list head: fPrevPtr leads to whatever points at the dialog, which for the first one
    // is fActiveDialogs itself. Unlinking the top dialog thus moves the head on, which the
    // destructor's loop relies on to end.
    vfActiveDialogChain::Unlink(dlg);
}

void vfGameGUIMgr::ShowDialog(const ST::string& name) {
    if (vfGUIDialogMod* dlg = GetDialogFromString(name))
        ShowDialog(dlg, true);
}

void vfGameGUIMgr::HideDialog(const ST::string& name) {
    vfGUIDialogMod* dlg = GetDialogFromString(name);
    if (dlg && dlg->IsVisible())
        HideDialog(dlg);
}

void vfGameGUIMgr::ShowDialog(vfGUIDialogMod* dlg, bool resetClickables) {
    if (resetClickables) {
        if (voInputInterfaceMgr* input = voInputInterfaceMgr::GetInstance())
            input->ResetClickableState();
    }
    // A dialog already visible keeps its place in the chain and just has its controls refreshed.
    if (!dlg->IsVisible()) {
        // The chain is tested before linking, so the first dialog shown is the one that registers
        // the input layer.
        dlg->SetEnabled(true);
        if (!fActiveDialogs)
            IActivateGUI(true);
        ILinkActive(dlg);
    }
    dlg->RefreshAllControls();
}

void vfGameGUIMgr::HideDialog(vfGUIDialogMod* dlg) {
    // Unlinked first: a handler may show the dialog again while it hides.
    IUnlinkActive(dlg);
    dlg->SetEnabled(false);
    // Tested after SetEnabled, so a dialog shown again by its handler keeps the input layer
    // registered.
    if (!fActiveDialogs)
        IActivateGUI(false);
}

void vfGameGUIMgr::IActivateGUI(bool activate) {
    // Keeps registration and removal paired, however often callers ask for the same state.
    if (activate == fActivated)
        return;
    if (activate) {
        // crStealRef takes over the reference the new object starts with; adding another would
        // keep the layer alive after fInputConfig lets go.
        fInputConfig = crRef<vfGameUIInputInterface>(new vfGameUIInputInterface(this), crStealRef);
        auto* msg = new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kAddInterface);
        msg->SetIFace(fInputConfig.Get());
        msg->Send();
        fActivated = true;
    } else {
        auto* msg = new voInputIfaceMgrMsg(voInputIfaceMgrMsg::kRemoveInterface);
        msg->SetIFace(fInputConfig.Get());
        // Sent while fInputConfig still holds the layer, since the message names it by pointer;
        // the reference is dropped afterwards.
        msg->Send();
        fInputConfig = crRef<vfGameUIInputInterface>();
        fActivated = false;
    }
}

// ---- Screen ---------------------------------------------------------------------

void vfGameGUIMgr::SetAspectRatio(float ratio) {
    // Clamped before the comparison: after 1.25 has been stored as 4:3, a call with 1.2 finds the
    // same value and skips the update.
    const float stored = std::max(ratio, kMinAspectRatio);
    if (stored == fAspectRatio)
        return;
    fAspectRatio = stored;
    for (vfGUIDialogMod* dlg : fDialogs) {
        ISetFovFor(dlg);
        dlg->UpdateAllBounds();
    }
}

// ---- Messages and the mouse ----------------------------------------------------

bool vfGameGUIMgr::MsgReceive(voMessage* msg) {
    // GUI commands are reported as handled even when the command is unknown, and reference
    // messages whatever their type; the remaining messages go to the base class.
    if (vfGameGUIMsg* gui = vfGameGUIMsg::ConvertNoRef(msg)) {
        switch (gui->fCommand) {
        case vfGameGUIMsg::kShowDialog:
            ShowDialog(gui->fString);
            break;
        case vfGameGUIMsg::kHideDialog:
            HideDialog(gui->fString);
            break;
        case vfGameGUIMsg::kLoadDialog:
            LoadDialog(gui->fString, voKey(), gui->fAge);
            break;
        default:
            break;
        }
        return true;
    }
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        if (ref->GetType() == kDlgModRef) {
            const uint8_t context = ref->GetContext();
            // The context is a set of bits, so it is tested by mask, with arrival first, then
            // replacement, then removal.
            if (context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest)) {
                IAddDlgToList(ref->GetRef());
            } else if (context & voRefMsg::kOnReplace) {
                // The old dialog goes first, which also hides it if it was visible; the new one
                // arrives loaded but is not shown by this.
                IRemoveDlgFromList(ref->GetOldRef());
                IAddDlgToList(ref->GetRef());
            } else if (context & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
                IRemoveDlgFromList(ref->GetRef());
            }
        }
        return true;
    }
    return crKeyedObject::MsgReceive(msg);
}

bool vfGameGUIMgr::IHandleMouse(uint32_t event, float mouseX, float mouseY, float mouseWheel,
                                uint8_t modifiers, uint32_t* desiredCursor) {
    if (!fActiveDialogs)
        return false;
    const crPoint3 pt(mouseX, mouseY, 0.f);
    bool modal = false;
    // First pass: works out which controls are of interest before the event is delivered. With a
    // plain dialog above a modal one and another plain one below, controls in the upper two can be
    // interesting, while those in the lowest lose their interest.
    for (vfGUIDialogMod* dlg = fActiveDialogs; dlg; dlg = dlg->fNext) {
        const bool thisModal = dlg->HasFlag(vfGUIDialogMod::kModal);
        for (size_t i = 0; i < dlg->GetNumControls(); ++i) {
            vfGUIControlMod* ctrl = dlg->GetControl(i);
            if (!ctrl)
                continue;
            bool interesting = false;
            if (!(modal && !thisModal)) {
                // The control of interest stays interesting even with the mouse outside its
                // bounds.
                interesting =
                    (!ctrl->HasFlag(vfGUIControlMod::kIntangible) && ctrl->PointInBounds(pt)) ||
                    ctrl == dlg->GetControlOfInterest();
            }
            // Told on a change alone, so a mouse resting on a control does not repeat the call.
            if (interesting != ctrl->IsInteresting())
                ctrl->SetInteresting(interesting);
        }
        if (thisModal)
            modal = true;
    }
    // Second pass: offers the event from the top down until a dialog takes it.
    for (vfGUIDialogMod* dlg = fActiveDialogs; dlg;) {
        // The dialog may hide itself while it handles the event.
        vfGUIDialogMod* next = dlg->fNext;
        const bool taken = dlg->HandleMouseEvent(event, mouseX, mouseY, mouseWheel, modifiers);
        // A modal dialog ends the search even if it did not take the event, which shields the
        // dialogs below. A mouse release is the exception and travels on unless taken.
        if (taken || (dlg->HasFlag(vfGUIDialogMod::kModal) && event != kMouseUp)) {
            if (desiredCursor) {
                vfGUIControlMod* moused = dlg->GetMousedCtrl();
                *desiredCursor = moused ? moused->IGetDesiredCursor() : 0;
            }
            return true;
        }
        dlg = next;
    }
    return false;
}
