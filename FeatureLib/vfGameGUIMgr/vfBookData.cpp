/*
 * Runs the on-screen side of a journal book: it binds the controls of a GUI dialog, shows the
 * current book's pages on them and animates page turns. Control arrives as messages: a dialog's
 * notification leads to IInitTemplate, which finds the controls by tag and installs a handler that
 * turns clicks into calls on the book. ITriggerPageFlip starts a flip, whose begin and end
 * callbacks return through MsgReceive to IFillUncoveringPage and IFinishTriggeredFlip. The control
 * pointers are borrowed, so passive references report when the objects go. fCurrentlyTurning ties
 * the stages together and holds back page clicks and image animation during a flip.
 */
#include "vfGameGUIMgr/vfBookData.h"

#include "crResMgr.h"
#include "vfGameGUIMgr/vfBookSFX.h"
#include "vfGameGUIMgr/vfGUIButtonMod.h"
#include "vfGameGUIMgr/vfGUICheckBoxCtrl.h"
#include "vfGameGUIMgr/vfGUIClickMapCtrl.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfGameGUIMgr/vfGUIDynDisplayCtrl.h"
#include "vfGameGUIMgr/vfGUIEvents.h"
#include "vfGameGUIMgr/vfGUIProgressCtrl.h"
#include "vfGameGUIMgr/vfGameGUIMgr.h"
#include "vfGameGUIMgr/vfJournalBook.h"
#include "vfMessage/vfGameGUIMsg.h"
#include "vnDispatch/voTimerCallbackManager.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "voDispatchBase.h"
#include "voGImage/voDynamicTextMap.h"
#include "voGImage/voMipmap.h"
#include "voInputCore/voInputInterface.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voTriggerMsg.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"

#include <memory>
#include <vector>

namespace {

using Tags = vfJournalDlgProc;

// Clears the side's bit: both sides without the left one leaves the right one.
vfBookData::WhichSide Without(vfBookData::WhichSide pages, vfBookData::WhichSide side) {
    return static_cast<vfBookData::WhichSide>(pages & ~side);
}

void SetShown(vfGUIControlMod* ctrl, bool visible) {
    if (ctrl)
        ctrl->SetVisible(visible);
}

} // namespace

vfBookData::vfBookData(const ST::string& guiName)
    : fGUIName(guiName.empty() ? ST::string("BkBook") : guiName) {}

vfBookData::~vfBookData() {
    // Ends the time messages, which would otherwise still be addressed to this object's key.
    RegisterForSFX(kNoSides);
    // The dialog and the first edit control may outlive this style: what
    // they hold must not point back here.
    if (fDialog) {
        // IInitTemplate gave one handler to the dialog and its controls, and either may since have
        // received another, so each is searched and only a vfJournalDlgProc is told. The handler's
        // methods return early once it has no book.
        for (size_t i = 0; i < fDialog->GetNumControls(); ++i) {
            vfGUIControlMod* ctrl = fDialog->GetControl(i);
            if (auto* proc = ctrl ? dynamic_cast<vfJournalDlgProc*>(ctrl->GetHandler()) : nullptr)
                proc->ForgetBook();
        }
        if (auto* proc = dynamic_cast<vfJournalDlgProc*>(fDialog->GetHandler()))
            proc->ForgetBook();
    }
    if (fEditable && fLeftEditCtrl)
        fLeftEditCtrl->SetEventProc(nullptr);
}

// ---- Set-up ---------------------------------------------------------------

void vfBookData::LoadGUI() {
    // A dialog that is already loaded is only told whom to notify; otherwise loading names the
    // same key. Set-up waits for the notification in MsgReceive, so the controls cannot be counted
    // on right after this returns.
    vfGameGUIMgr* mgr = vfGameGUIMgr::GetInstance();
    if (!mgr)
        return;
    if (mgr->IsDialogLoaded(fGUIName))
        mgr->SetDialogToNotify(fGUIName, GetKey());
    else
        mgr->LoadDialog(fGUIName, GetKey(), "GUI");
}

// Null when the dialog is gone, the tag is absent or the control is of another kind, so callers
// must accept a missing map.
voDynamicTextMap* vfBookData::GetDTMap(uint32_t tag) const {
    if (!fDialog)
        return nullptr;
    auto* display = vfGUIDynDisplayCtrl::ConvertNoRef(fDialog->GetControlFromTag(tag));
    return display ? display->GetMap(0) : nullptr;
}

void vfBookData::IInitTemplate(vfGUIDialogMod* dialog) {
    // A passive reference does not keep the dialog alive; it brings a kRefDialog message when the
    // dialog goes, on which MsgReceive drops the pointers taken below. Without a key on both sides
    // no watch can be set.
    if (crResMgr* mgr = crgResMgr::ResMgr(); mgr && dialog->GetKey() && GetKey())
        mgr->AddViaNotify(dialog->GetKey(),
                          new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kRefDialog),
                          voRefFlags::kPassiveRef);
    fDialog = dialog;

    auto* handler = new vfJournalDlgProc(this);
    dialog->SetHandler(handler);
    for (size_t i = 0; i < dialog->GetNumControls(); ++i) {
        if (vfGUIControlMod* ctrl = dialog->GetControl(i))
            ctrl->ISetHandler(handler, false);
    }

    // ConvertNoRef yields null for a missing control or one of another type, which is why later
    // uses test these pointers.
    fCoverButton = vfGUICheckBoxCtrl::ConvertNoRef(dialog->GetControlFromTag(Tags::kTagBookCover));
    fTurnPageButton =
        vfGUICheckBoxCtrl::ConvertNoRef(dialog->GetControlFromTag(Tags::kTagTurnPageCtrl));
    fLeftPageMap =
        vfGUIClickMapCtrl::ConvertNoRef(dialog->GetControlFromTag(Tags::kTagLeftPageBtn));
    fRightPageMap =
        vfGUIClickMapCtrl::ConvertNoRef(dialog->GetControlFromTag(Tags::kTagRightPageBtn));
    fLeftCorner = vfGUIButtonMod::ConvertNoRef(dialog->GetControlFromTag(Tags::kTagLeftCornerBtn));
    fRightCorner =
        vfGUIButtonMod::ConvertNoRef(dialog->GetControlFromTag(Tags::kTagRightCornerBtn));
    fWidthCtrl = vfGUIProgressCtrl::ConvertNoRef(dialog->GetControlFromTag(Tags::kTagWidthCBDummy));
    fHeightCtrl =
        vfGUIProgressCtrl::ConvertNoRef(dialog->GetControlFromTag(Tags::kTagHeightCBDummy));
    if (fTurnPageButton)
        fTurnPageButton->SetEnabled(false);
    // PlayBookCloseAnim plays the cover's sounds explicitly, so the control's own are turned off.
    if (fCoverButton)
        fCoverButton->DontPlaySounds();

    if (auto* cover =
            vfGUIDynDisplayCtrl::ConvertNoRef(dialog->GetControlFromTag(Tags::kTagCoverLayer))) {
        fCoverLayer = cover->GetLayer(0);
        fCoverMaterial = cover->GetMaterial(0);
    }
    // Relies on the page-map tags being consecutive from kTagLeftDTMap, in the order of the
    // indices of fPageMaterials. IHandleSFX leans on the same order when it adds 1 to reach the
    // right page.
    for (uint32_t i = 0; i < 4; ++i) {
        auto* page =
            vfGUIDynDisplayCtrl::ConvertNoRef(dialog->GetControlFromTag(Tags::kTagLeftDTMap + i));
        fPageMaterials[i] = page ? page->GetMaterial(0) : nullptr;
    }

    // Only a plain voLayer is asked for its texture; another kind of layer gives no default cover.
    // The bitmap is stored when the kRefDefaultCover message arrives, not here.
    if (auto* plain = voLayer::ConvertNoRef(fCoverLayer)) {
        voBitmap* tex = plain->GetTexture();
        crResMgr* mgr = crgResMgr::ResMgr();
        if (tex && tex->GetKey() && mgr && GetKey())
            mgr->AddViaNotify(tex->GetKey(),
                              new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kRefDefaultCover),
                              voRefFlags::kPassiveRef);
    }

    // The cursor changes in HandleExtendedEvent hang on these two kinds of report.
    for (vfGUIClickMapCtrl* map : {fLeftPageMap, fRightPageMap}) {
        if (map) {
            map->SetFlag(vfGUIClickMapCtrl::kReportDragging);
            map->SetFlag(vfGUIClickMapCtrl::kReportHovering);
        }
    }

    // The order must match the consecutive tags from kTagLeftEditCtrl: left, right, front of the
    // turning page, back of it. All start disabled and hidden; EnableEditGUI turns on the first
    // two.
    vfGUIMultiLineEditCtrl** edits[] = {&fLeftEditCtrl, &fRightEditCtrl, &fTurnFrontEditCtrl,
                                        &fTurnBackEditCtrl};
    for (uint32_t i = 0; i < 4; ++i) {
        *edits[i] = vfGUIMultiLineEditCtrl::ConvertNoRef(
            dialog->GetControlFromTag(Tags::kTagLeftEditCtrl + i));
        if (*edits[i]) {
            (*edits[i])->SetEnabled(false);
            (*edits[i])->SetVisible(false);
        }
    }
    // All or nothing: while fEditable is true, EnableEditGUI and IFinishTriggeredFlip use the four
    // pointers unchecked.
    fEditable = fLeftEditCtrl && fRightEditCtrl && fTurnFrontEditCtrl && fTurnBackEditCtrl;
    if (fEditable) {
        // Two separate chains: text runs from the left page to the right one, and from the front
        // of the turning page to its back. Only the left control, head of the resting pages, gets
        // the event handler.
        fLeftEditCtrl->SetNext(fRightEditCtrl);
        fLeftEditCtrl->SetEventProc(std::make_unique<vfBookMultiLineEditProc>(this));
        fTurnFrontEditCtrl->SetNext(fTurnBackEditCtrl);
    }
    IWatchParts();
}

// A part can be destroyed while the dialog lives on, so each gets its own passive reference and
// IForgetPart clears the one that reports its end. This must run after the pointers are set, since
// null ones are skipped. A pointer added here needs a matching line in IForgetPart.
void vfBookData::IWatchParts() {
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr || !GetKey())
        return;
    std::vector<crKeyedObject*> parts = {
        fCoverButton,   fTurnPageButton, fLeftPageMap,       fRightPageMap,    fCoverLayer,
        fCoverMaterial, fLeftCorner,     fRightCorner,       fWidthCtrl,       fHeightCtrl,
        fLeftEditCtrl,  fRightEditCtrl,  fTurnFrontEditCtrl, fTurnBackEditCtrl};
    parts.insert(parts.end(), fPageMaterials.begin(), fPageMaterials.end());
    for (crKeyedObject* part : parts) {
        if (part && part->GetKey())
            mgr->AddViaNotify(part->GetKey(),
                              new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kRefPart),
                              voRefFlags::kPassiveRef);
    }
}

void vfBookData::IForgetPart(const crKeyedObject* part) {
    // Generic because the pointers have different types; the cast to crKeyedObject makes them
    // comparable with part. The search goes on after a match, so an object held twice is cleared
    // in both places.
    auto forget = [part](auto*& held) {
        if (held && static_cast<const crKeyedObject*>(held) == part)
            held = nullptr;
    };
    forget(fCoverButton);
    forget(fTurnPageButton);
    forget(fLeftPageMap);
    forget(fRightPageMap);
    forget(fCoverLayer);
    forget(fCoverMaterial);
    for (crGMaterial*& material : fPageMaterials)
        forget(material);
    forget(fLeftCorner);
    forget(fRightCorner);
    forget(fWidthCtrl);
    forget(fHeightCtrl);
    forget(fLeftEditCtrl);
    forget(fRightEditCtrl);
    forget(fTurnFrontEditCtrl);
    forget(fTurnBackEditCtrl);
    // Editing needs the whole chain; the first control's end-of-chain
    // handler points here and goes with the chain.
    if (fEditable &&
        !(fLeftEditCtrl && fRightEditCtrl && fTurnFrontEditCtrl && fTurnBackEditCtrl)) {
        if (fLeftEditCtrl)
            fLeftEditCtrl->SetEventProc(nullptr);
        // From here EnableEditGUI does nothing and a finished flip takes the page-image path, even
        // if the book is still in edit mode.
        fEditable = false;
    }
}

// ---- The book's state on the controls ---------------------------------------

void vfBookData::SetCurrSize(float w, float h) {
    if (fWidthCtrl)
        fWidthCtrl->SetCurrValue(w);
    if (fHeightCtrl)
        fHeightCtrl->SetCurrValue(h);
}

// The current page is the left one of the open pair, so the left corner shows above page 1 and the
// right corner when page current + 2 exists. With current page 2 and last page 3, next is 4 and
// the right corner stays hidden; with last page 4 it shows. While editing, the scroll state of the
// edit controls decides instead.
void vfBookData::UpdatePageCorners(WhichSide which) {
    if (!fCurrBook)
        return;
    auto show = [](vfGUIButtonMod* corner, bool visible) {
        if (corner) {
            corner->SetVisible(visible);
            // The corners only indicate that a page can be turned; the clicks that turn it come
            // through the page click maps.
            corner->SetEnabled(false);
        }
    };
    if (fCurrBook->AllowTurning() && fCurrBook->AreWeShowing()) {
        const bool editing = fCurrBook->AreEditing();
        if (which == kLeftSide || which == kBothSides) {
            show(fLeftCorner, editing ? (fLeftEditCtrl && fLeftEditCtrl->GetScrollPosition() != 0)
                                      : fCurrBook->GetCurrentPage() > 1);
            if (which == kLeftSide)
                return;
        }
        // Widened to 64 bits so that adding 2 to a very large page number cannot wrap to a small
        // one and show the corner.
        const uint64_t next = uint64_t(fCurrBook->GetCurrentPage()) + 2;
        show(fRightCorner, editing ? (fRightEditCtrl && !fRightEditCtrl->ShowingEndOfBuffer())
                                   : uint64_t(fCurrBook->LastPage()) >= next);
        return;
    }
    // Reached when turning is not allowed or the book is not showing; both corners go, whichever
    // side was asked for.
    show(fLeftCorner, false);
    show(fRightCorner, false);
}

// A checked cover button stands for an open book. Only a closed cover stays enabled, since a click
// on it opens the book in DoSomething. fCurrentlyOpen changes at once, without waiting for an
// animation to end.
void vfBookData::PlayBookCloseAnim(bool closeIt) {
    if (fCoverButton) {
        fCoverButton->SetEnabled(closeIt);
        fCoverButton->SetChecked(!closeIt);
        fCoverButton->PlaySound(closeIt ? vfGUIEvents::kMouseUp : vfGUIEvents::kMouseDown, false);
    }
    fCurrentlyOpen = !closeIt;
}

// Adds the page sound; a flip that a callback asks for in MsgReceive goes to ITriggerPageFlip
// directly and plays none.
void vfBookData::StartTriggeredFlip(bool flipBackwards) {
    ITriggerPageFlip(flipBackwards);
    if (fTurnPageButton)
        fTurnPageButton->PlaySound(vfGUIEvents::kMouseUp, false);
}

void vfBookData::ITriggerPageFlip(bool flipBackwards) {
    crRef<voAnimCmdMsg> cmd(new voAnimCmdMsg, crStealRef);
    cmd->SetSender(GetKey());
    if (fTurnPageButton)
        cmd->AddReceivers(fTurnPageButton->GetAnimationKeys());
    cmd->SetCmd(voAnimCmdMsg::kContinue);
    cmd->SetCmd(voAnimCmdMsg::kSetForewards);
    cmd->SetCmd(voAnimCmdMsg::kAddCallbacks);
    cmd->SetAnimName(flipBackwards ? "backward" : "forward");
    const int16_t back = flipBackwards ? 1 : 0;
    // The end callback carries 0 for a forward and 1 for a backward flip; the begin callback
    // carries kFlipForwardBegin or one less. MsgReceive passes on the lowest bit, as the direction
    // at the end and as the side being uncovered at the beginning.
    crRef<voEventCallbackMsg> end(
        new voEventCallbackMsg(GetKey(), voEventCallbackMsg::kStop, 0, 0.f, 0, back), crStealRef);
    crRef<voEventCallbackMsg> begin(
        new voEventCallbackMsg(GetKey(), voEventCallbackMsg::kBegin, 0, 0.f, 0,
                               static_cast<int16_t>(kFlipForwardBegin - back)),
        crStealRef);
    cmd->AddCallback(end.Get());
    cmd->AddCallback(begin.Get());
    // Set before sending: MsgReceive drops flip callbacks while this is false, so one delivered
    // during the send would be lost and the flip never finished.
    fCurrentlyTurning = true;
    cmd->SendAndKeep();
}

// Fills the page that the turning page lifts off: the right one in a forward flip, the left one in
// a backward flip. Outside edit mode the left side renders the book's current page and the right
// side the one after it.
void vfBookData::IFillUncoveringPage(bool rightSide) {
    if (fCurrentlyOpen && fTurnPageButton)
        fTurnPageButton->SetVisible(true);
    if (!fCurrBook) {
        UpdatePageCorners(rightSide ? kRightSide : kLeftSide);
        return;
    }
    if (!fCurrBook->AreEditing()) {
        if (rightSide) {
            fCurrBook->IRenderPage(fCurrBook->GetCurrentPage() + 1, Tags::kTagRightDTMap);
            UpdatePageCorners(kRightSide);
        } else {
            fCurrBook->IRenderPage(fCurrBook->GetCurrentPage(), Tags::kTagLeftDTMap);
            UpdatePageCorners(kLeftSide);
        }
        return;
    }
    vfGUIMultiLineEditCtrl* order[3];
    int32_t timer;
    if (rightSide) {
        UpdatePageCorners(kRightSide);
        order[0] = fTurnBackEditCtrl;
        order[1] = fTurnFrontEditCtrl;
        order[2] = fRightEditCtrl;
        timer = kHideLeftTimer;
    } else {
        UpdatePageCorners(kLeftSide);
        order[0] = fTurnFrontEditCtrl;
        order[1] = fTurnBackEditCtrl;
        order[2] = fLeftEditCtrl;
        timer = kHideRightTimer;
    }
    // The turning page's two controls are updated and shown before the page that lies under them.
    for (vfGUIMultiLineEditCtrl* ctrl : order) {
        if (ctrl) {
            ctrl->ForceUpdate();
            ctrl->SetVisible(true);
        }
    }
    // The control on the other side stays visible for another half second, so its text remains
    // while the page swings over. MsgReceive hides it when the timer's id comes back.
    vogTimerCallbackMgr::NewTimer(0.5f, new voTimerCallbackMsg(GetKey(), timer));
}

// Moves what the turning page showed onto the resting page where it landed, then hides the turning
// page.
void vfBookData::IFinishTriggeredFlip(bool wasBackwards) {
    if (fCurrBook && fCurrBook->AreEditing() && fEditable) {
        fLeftEditCtrl->SetNext(fRightEditCtrl);
        vfGUIMultiLineEditCtrl* target;
        if (!wasBackwards) {
            fLeftEditCtrl->SetGlobalStartLine(fRightEditCtrl->GetLastVisibleLine());
            target = fLeftEditCtrl;
        } else {
            target = fRightEditCtrl;
        }
        // Zero or more means the cursor ran off the controls and caused this flip: it lands on the
        // left page after a forward flip, on the right after a backward one. Resetting to -1 keeps
        // the next flip from moving it again.
        if (fAdjustCursorTo >= 0) {
            target->ISetCursor(fAdjustCursorTo);
            if (fDialog)
                fDialog->SetFocus(target);
            fAdjustCursorTo = -1;
        }
        fTurnFrontEditCtrl->SetVisible(false);
        fTurnBackEditCtrl->SetVisible(false);
        fLeftEditCtrl->SetVisible(true);
        fRightEditCtrl->SetVisible(true);
        fLeftEditCtrl->ForceUpdate();
        fRightEditCtrl->ForceUpdate();
    } else if (!wasBackwards) {
        // The back of the turning page holds what the left page must now show, so it is copied
        // instead of rendered again. Only the right page is rendered, and the movies follow the
        // copied page to its new material.
        vfJournalBook::ICopyPage(GetDTMap(Tags::kTagTurnBackDTMap), GetDTMap(Tags::kTagLeftDTMap));
        if (fCurrBook) {
            fCurrBook->IRenderPage(fCurrBook->GetCurrentPage() + 1, Tags::kTagRightDTMap);
            vfJournalBook::IMoveMovies(fPageMaterials[kTurnBackPage], fPageMaterials[kLeftPage]);
        }
    } else {
        vfJournalBook::ICopyPage(GetDTMap(Tags::kTagTurnFrontDTMap),
                                 GetDTMap(Tags::kTagRightDTMap));
        if (fCurrBook) {
            fCurrBook->IRenderPage(fCurrBook->GetCurrentPage(), Tags::kTagLeftDTMap);
            vfJournalBook::IMoveMovies(fPageMaterials[kTurnFrontPage], fPageMaterials[kRightPage]);
        }
    }
    // Hidden only after the pages beneath are filled, so no stale page shows.
    if (fTurnPageButton)
        fTurnPageButton->SetVisible(false);
    UpdatePageCorners(kBothSides);
    fCurrentlyTurning = false;
    // Makes the next time message the new zero for glow timing, so effects on the new pages start
    // from their beginning.
    fResetSFXFlag = true;
}

// ---- Image animation ----------------------------------------------------------

void vfBookData::RegisterForSFX(WhichSide whichPages) {
    if (whichPages == fCurrSFXPages)
        return;
    if (crResMgr* mgr = crgResMgr::ResMgr(); mgr && mgr->Dispatch() && GetKey()) {
        if (whichPages != kNoSides)
            mgr->Dispatch()->RegisterForExactType(voTimeMsg::Index(), GetKey());
        else
            mgr->Dispatch()->UnRegisterForExactType(voTimeMsg::Index(), GetKey());
    }
    fCurrSFXPages = whichPages;
}

// MsgReceive has checked that there is a book, open and not turning. One side is handled per call,
// left and right by turns, so a page is redrawn at most on every second time message; a side that
// is not registered still uses up its turn.
void vfBookData::IHandleSFX(float currTime, WhichSide) {
    if (fResetSFXFlag) {
        fResetSFXFlag = false;
        fBaseSFXTime = currTime;
    }
    fSFXUpdateFlip = !fSFXUpdateFlip;
    const WhichSide side = fSFXUpdateFlip ? kLeftSide : kRightSide;
    const uint32_t page = fCurrBook->GetCurrentPage() + (side == kRightSide ? 1 : 0);
    if (!(fCurrSFXPages & side))
        return;
    bool animating = false;
    // Page p spans the chunks from fPageStarts[p] up to, but not including, fPageStarts[p + 1].
    // With starts 0, 5 and 9, page 1 covers chunks 5 to 8, while page 2 has no end entry and so
    // animates nothing.
    if (size_t(page) + 1 < fCurrBook->fPageStarts.size()) {
        const size_t end =
            std::min<size_t>(fCurrBook->fPageStarts[page + 1], fCurrBook->fHTMLSource.size());
        for (size_t i = fCurrBook->fPageStarts[page]; i < end; ++i) {
            vfEsHTMLChunk& chunk = *fCurrBook->fHTMLSource[i];
            if (chunk.fFlags & vfEsHTMLChunk::kGlowing) {
                vfBookGlowStep(chunk, currTime - fBaseSFXTime);
                animating = true;
            } else if (chunk.fFlags & vfEsHTMLChunk::kActAsCB) {
                if (vfBookCheckColorStep(chunk))
                    animating = true;
            }
        }
    }
    // Rendered even when nothing animates any more, so the last colour step becomes visible before
    // the side is dropped.
    fCurrBook->IRenderPage(page, Tags::kTagLeftDTMap + (side == kRightSide ? 1 : 0));
    if (!animating)
        RegisterForSFX(Without(fCurrSFXPages, side));
}

// ---- Editing --------------------------------------------------------------------

void vfBookData::EnableEditGUI(bool enable) {
    if (!fEditable)
        return;
    for (vfGUIMultiLineEditCtrl* ctrl : {fLeftEditCtrl, fRightEditCtrl}) {
        ctrl->SetEnabled(enable);
        ctrl->SetVisible(enable);
    }
    // The turning page's controls stay hidden at rest; IFillUncoveringPage shows them during a
    // flip.
    fTurnFrontEditCtrl->SetVisible(false);
    fTurnBackEditCtrl->SetVisible(false);
}

void vfBookData::HitEndOfControlList(int32_t cursorPos) {
    // Stored before the page turn because IFinishTriggeredFlip reads it once the flip ends.
    fAdjustCursorTo = cursorPos;
    if (fCurrBook)
        fCurrBook->NextPage();
}

void vfBookData::HitBeginningOfControlList(int32_t cursorPos) {
    fAdjustCursorTo = cursorPos;
    if (fCurrBook)
        fCurrBook->PreviousPage();
}

// ---- Messages -----------------------------------------------------------------

bool vfBookData::MsgReceive(voMessage* msg) {
    if (auto* notify = vfGUINotifyMsg::ConvertNoRef(msg)) {
        // The sender's key may have no loaded object; the message is then used up without any
        // set-up.
        crKeyedObject* sender =
            notify->GetSender() ? notify->GetSender()->ObjectIsLoaded() : nullptr;
        if (auto* dialog = vfGUIDialogMod::ConvertNoRef(sender))
            IInitTemplate(dialog);
        return true;
    }
    if (auto* ref = voGenRefMsg::ConvertNoRef(msg)) {
        // Create, request and replace bring an object; any other context is taken to mean that it
        // is going away.
        const bool arrives = (ref->GetContext() & (voRefMsg::kOnCreate | voRefMsg::kOnRequest |
                                                   voRefMsg::kOnReplace)) != 0;
        if (ref->GetType() == kRefDialog) {
            auto* dialog = vfGUIDialogMod::ConvertNoRef(ref->GetRef());
            if (arrives && dialog) {
                fDialog = dialog;
            } else if (!arrives && dialog && dialog == fDialog) {
                // The dialog is going: every control pointer came from it.
                fDialog = nullptr;
                fCoverButton = fTurnPageButton = nullptr;
                fLeftPageMap = fRightPageMap = nullptr;
                fCoverLayer = nullptr;
                fCoverMaterial = nullptr;
                fPageMaterials.fill(nullptr);
                fLeftCorner = fRightCorner = nullptr;
                fWidthCtrl = fHeightCtrl = nullptr;
                fLeftEditCtrl = fRightEditCtrl = fTurnFrontEditCtrl = fTurnBackEditCtrl = nullptr;
                fEditable = false;
            }
        } else if (ref->GetType() == kRefDefaultCover) {
            fDefaultCover = arrives ? voMipmap::ConvertNoRef(ref->GetRef()) : nullptr;
        } else if (ref->GetType() == kRefPart && !arrives && ref->GetRef()) {
            IForgetPart(ref->GetRef());
        }
        return true;
    }
    if (auto* cb = voEventCallbackMsg::ConvertNoRef(msg)) {
        const int16_t user = cb->GetUser();
        // The bit of value 8 marks callbacks about showing and hiding the book. They must work
        // while no page is turning, so they are handled before the fCurrentlyTurning test.
        if (user & 8) {
            if (!fCurrBook)
                return true;
            if (cb->GetEvent() == voEventCallbackMsg::kStop)
                fCurrBook->Hide();
            else
                fCurrBook->IFinishShow((user & 1) != 0);
            return true;
        }
        if (!fCurrentlyTurning)
            return true;
        // The begin values are matched exactly and first; then the bit of value 2 without that of
        // value 4 asks for a new flip, and the end values come last.
        if (user == kFlipBackwardBegin || user == kFlipForwardBegin)
            IFillUncoveringPage((user & 1) != 0);
        else if ((user & 2) && !(user & 4))
            ITriggerPageFlip((user & 1) != 0);
        else if (user == kFlipForwardEnd || user == kFlipBackwardEnd)
            IFinishTriggeredFlip((user & 1) != 0);
        return true;
    }
    if (auto* time = voTimeMsg::ConvertNoRef(msg)) {
        // The test of fCurrBook is what lets IHandleSFX use it unchecked. During a flip the
        // messages are skipped but the registration stays.
        if (fCurrSFXPages != kNoSides && !fCurrentlyTurning && fCurrentlyOpen && fCurrBook)
            IHandleSFX(static_cast<float>(time->DSeconds()), fCurrSFXPages);
        return true;
    }
    if (auto* timer = voTimerCallbackMsg::ConvertNoRef(msg)) {
        // The control may have gone in the half second since the timer was set, which SetShown
        // allows for.
        if (timer->fID == kHideLeftTimer)
            SetShown(fLeftEditCtrl, false);
        else if (timer->fID == kHideRightTimer)
            SetShown(fRightEditCtrl, false);
        return true;
    }
    return crKeyedObject::MsgReceive(msg);
}

// ---- The dialog's handler ----------------------------------------------------------

void vfJournalDlgProc::DoSomething(vfGUIControlMod* ctrl) {
    vfJournalBook* book = fBook ? fBook->CurBook() : nullptr;
    if (!book || !ctrl)
        return;
    switch (ctrl->GetTagID()) {
    case kTagBookCover:
        book->Open(0);
        break;
    case kTagLeftPageBtn:
    case kTagRightPageBtn: {
        // Page clicks during a flip are dropped, so a click cannot start a second flip over the
        // first.
        if (!fBook->CurrentlyOpen() || fBook->CurrentlyTurning())
            return;
        const bool right = ctrl->GetTagID() == kTagRightPageBtn;
        // A link under the pointer wins; a negative index means there is none, and the click turns
        // the page instead.
        const int32_t idx = book->IFindCurrVisibleLink(right, false);
        if (idx < 0) {
            if (right)
                book->NextPage();
            else
                book->PreviousPage();
            return;
        }
        vfEsHTMLChunk* chunk = book->VisibleLinks()[size_t(idx)].fChunk;
        // A check box is left wholly to the book, so its click neither sends the link notification
        // here nor jumps to an anchor.
        if (chunk->fFlags & vfEsHTMLChunk::kActAsCB) {
            book->IHandleCheckClick(uint32_t(idx),
                                    right ? vfBookData::kRightSide : vfBookData::kLeftSide);
            return;
        }
        // The two steps are independent: one link can both send its event id and jump to an
        // anchor. Jumps are held back while editing.
        if (chunk->fFlags & vfEsHTMLChunk::kValidEvent)
            book->ISendNotify(vfJournalBook::kNotifyImageLink, chunk->fEventID);
        if (!chunk->fText.empty() && !book->AreEditing())
            book->IFlipToAnchor(chunk->fText);
        break;
    }
    case kTagOutsideBookBtn:
        if (fBook->CurrentlyOpen())
            book->CloseAndHide();
        else
            book->Hide();
        break;
    default:
        break;
    }
}

void vfJournalDlgProc::HandleExtendedEvent(vfGUIControlMod* ctrl, uint32_t event) {
    vfJournalBook* book = fBook ? fBook->CurBook() : nullptr;
    auto* map = vfGUIClickMapCtrl::ConvertNoRef(ctrl);
    if (!book || !map)
        return;
    // Other click maps are ignored, so in the branches below a map that is not the left one is the
    // right one.
    const bool left = ctrl == fBook->LeftPageMap();
    const bool right = ctrl == fBook->RightPageMap();
    if (!left && !right)
        return;
    using Cursor = voInputInterface::Cursors;
    if (event == vfGUIClickMapCtrl::kMouseHovered) {
        if (book->IFindCurrVisibleLink(right, true) >= 0) {
            map->SetCustomCursor(Cursor::kCursorPoised);
        } else if (left) {
            if (book->GetCurrentPage() > 1 && book->AllowTurning())
                map->SetCustomCursor(Cursor::kCursorLeft);
            else if (book->AreEditing())
                map->SetCustomCursor(fBook->LeftEditCtrl() &&
                                             fBook->LeftEditCtrl()->GetScrollPosition() != 0
                                         ? Cursor::kCursorLeft
                                         : Cursor::kCursorUp);
            else
                map->SetCustomCursor(Cursor::kCursorUp);
        } else {
            // The same limit as for the right corner: on page 2 the arrow needs a last page of at
            // least 4.
            const uint64_t next = uint64_t(book->GetCurrentPage()) + 2;
            if (book->AreWeShowing() && uint64_t(book->LastPage()) >= next && book->AllowTurning())
                map->SetCustomCursor(Cursor::kCursorRight);
            else if (book->AreEditing() && fBook->RightEditCtrl() &&
                     !fBook->RightEditCtrl()->ShowingEndOfBuffer())
                map->SetCustomCursor(Cursor::kCursorRight);
            else
                map->SetCustomCursor(Cursor::kCursorUp);
        }
    } else if (event == vfGUIClickMapCtrl::kMouseDragged) {
        // While dragging, no page-turn arrow is offered; the cursor only tells whether a link is
        // under the pointer.
        map->SetCustomCursor(book->IFindCurrVisibleLink(right, true) >= 0 ? Cursor::kCursorClicked
                                                                          : Cursor::kCursorUp);
    }
}

void vfJournalDlgProc::OnControlEvent(uint32_t event) {
    vfJournalBook* book = fBook ? fBook->CurBook() : nullptr;
    if (event != kExitMode || !book)
        return;
    // Leaving the mode ends the book in the same way as a click outside it.
    if (fBook->CurrentlyOpen())
        book->CloseAndHide();
    else
        book->Hide();
}
