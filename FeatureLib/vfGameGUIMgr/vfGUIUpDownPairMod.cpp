/*
 * Ties two buttons to one value. Reference messages bring the buttons in, and MsgReceive stores
 * each one both in the pair, for showing and hiding, and in the shared handler, which compares a
 * clicked control with it to find the direction. A click changes the value in the handler, then
 * refreshes the buttons, then tells the pair's own handler. Changes made through SetCurrValue or
 * SetRange refresh the buttons as well.
 */
#include "vfGameGUIMgr/vfGUIUpDownPairMod.h"

#include "crResMgr.h"
#include "vfGameGUIMgr/vfGUIButtonMod.h"
#include "vfGameGUIMgr/vfGUIRecord.h"
#include "vnMessage/voRefMsg.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>

void vfUpDownBtnProc::DoSomething(vfGUIControlMod* ctrl) {
    vfGUIUpDownPairMod* pair = fParent;
    if (!pair)
        return;
    // The null test matters while no up button is present: fUp is null then, and a null control
    // would otherwise match it and step up.
    if (ctrl != nullptr && ctrl == fUp)
        pair->fValue = std::min(pair->fValue + pair->fStep, pair->fMax);
    else
        pair->fValue = std::max(pair->fValue - pair->fStep, pair->fMin);
    // Runs before the pair's handler, so that handler finds the buttons already matching the new
    // value.
    pair->Update();
    pair->DoSomething();
}

vfGUIUpDownPairMod::vfGUIUpDownPairMod() : fButtonProc(new vfUpDownBtnProc(this)) {
    fButtonProc->IncRef();
    SetFlag(kIntangible);
}

vfGUIUpDownPairMod::~vfGUIUpDownPairMod() {
    // Must come before DecRef, which may delete the handler; a button that still holds it then
    // finds no pair and does nothing.
    fButtonProc->IParentGone();
    fButtonProc->DecRef();
}

void vfGUIUpDownPairMod::Read(crStream* stream, crResMgr* mgr) {
    if (!IReadValueRecord(stream, mgr))
        return;
    // Old buttons are dropped before the new keys are read, in the pair and the handler alike,
    // since a button already loaded may arrive during the read and must not be wiped afterwards.
    fUpControl = fDownControl = nullptr;
    fButtonProc->SetUp(nullptr);
    fButtonProc->SetDown(nullptr);
    fUpKey = fDownKey = voKey();
    if (!vfGUIKeyRefFits(stream)) {
        voStatusLog::RefuseRecord(ClassName(), "up button key cut short");
        return;
    }
    fUpKey = mgr->ReadKeyNotifyMe(stream,
                                  new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kRefUpControl),
                                  voRefFlags::kActiveRef);
    if (!vfGUIKeyRefFits(stream)) {
        voStatusLog::RefuseRecord(ClassName(), "down button key cut short");
        return;
    }
    fDownKey = mgr->ReadKeyNotifyMe(
        stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kRefDownControl),
        voRefFlags::kActiveRef);
    if (!IReadRange(stream))
        voStatusLog::RefuseRecord(ClassName(), "second value range cut short");
}

void vfGUIUpDownPairMod::Write(crStream* stream, crResMgr* mgr) {
    vfGUIValueCtrl::Write(stream, mgr);
    mgr->WriteKey(stream, fUpControl ? fUpControl->GetKey() : fUpKey);
    mgr->WriteKey(stream, fDownControl ? fDownControl->GetKey() : fDownKey);
    IWriteValueRecord(stream);
}

bool vfGUIUpDownPairMod::MsgReceive(voMessage* msg) {
    auto* ref = voGenRefMsg::ConvertNoRef(msg);
    if (ref && (ref->GetType() == kRefUpControl || ref->GetType() == kRefDownControl)) {
        const bool up = ref->GetType() == kRefUpControl;
        vfGUIButtonMod* button = nullptr;
        // Any other context leaves button null, so the code below clears both copies of the
        // pointer; the key stays for Write.
        if (ref->GetContext() & (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace))
            button = vfGUIButtonMod::ConvertNoRef(ref->GetRef());
        if (button)
            button->ISetHandler(fButtonProc, true);
        if (up) {
            fUpControl = button;
            fButtonProc->SetUp(button);
        } else {
            fDownControl = button;
            fButtonProc->SetDown(button);
        }
        return true;
    }
    return vfGUIValueCtrl::MsgReceive(msg);
}

void vfGUIUpDownPairMod::IUpdate() {
    if (!IsEnabled()) {
        if (fUpControl)
            fUpControl->SetVisible(false);
        if (fDownControl)
            fDownControl->SetVisible(false);
        return;
    }
    // Both comparisons are strict. In a range of 0 to 10, value 10 hides up and shows down, value
    // 0 does the reverse, and equal limits hide both.
    if (fUpControl)
        fUpControl->SetVisible(fValue < fMax);
    if (fDownControl)
        fDownControl->SetVisible(fMin < fValue);
}

void vfGUIUpDownPairMod::SetCurrValue(float v) {
    vfGUIValueCtrl::SetCurrValue(v);
    IUpdate();
}

void vfGUIUpDownPairMod::SetRange(float min, float max) {
    vfGUIValueCtrl::SetRange(min, max);
    // Moving a limit can free or block a direction even if the value stays, so the buttons are
    // worked out again.
    IUpdate();
}
