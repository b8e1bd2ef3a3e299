/*
 * Keeps a list of box pointers by position in step with one current position. Read only asks for
 * the boxes; MsgReceive puts each into its slot, installs the shared handler and checks it if its
 * position is the current value, so the boxes may arrive in any order. A toggled box reports
 * through vfGroupProc to IBoxToggled, which settles the boxes before the group's own handler is
 * told. SetValue makes the same change from code.
 */
#include "vfGameGUIMgr/vfGUIRadioGroupCtrl.h"

#include "CoreLib/crCheckedReader.h"
#include "crResMgr.h"
#include "vfGameGUIMgr/vfGUICheckBoxCtrl.h"
#include "vfGameGUIMgr/vfGUIRecord.h"
#include "vnMessage/voRefMsg.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>

void vfGroupProc::DoSomething(vfGUIControlMod* ctrl) {
    vfGUICheckBoxCtrl* box = vfGUICheckBoxCtrl::ConvertNoRef(ctrl);
    // fParent is null once the group has gone, since a box may still hold this handler then; a
    // control that is not a check box converts to null and is ignored.
    if (fParent && box)
        fParent->IBoxToggled(box);
}

vfGUIRadioGroupCtrl::vfGUIRadioGroupCtrl() : fButtonProc(new vfGroupProc(this)) {
    fButtonProc->IncRef();
    SetFlag(kIntangible);
}

vfGUIRadioGroupCtrl::~vfGUIRadioGroupCtrl() {
    // The parent pointer has to be cleared before the reference is given up: DecRef may delete the
    // handler, and if boxes keep it alive it must no longer point here.
    fButtonProc->IParentGone();
    fButtonProc->DecRef();
}

// ---- Records and references --------------------------------------------------

void vfGUIRadioGroupCtrl::Read(crStream* stream, crResMgr* mgr) {
    if (!IReadControlRecord(stream, mgr))
        return;
    crCheckedReader in(stream);
    uint32_t count = 0;
    // Each key takes at least one byte, so a count above the bytes left is refused before it can
    // size the two lists.
    if (!in.LE32(&count) || !in.Fits(count, 1)) {
        voStatusLog::RefuseRecord(ClassName(), ST::format("{} boxes do not fit the record", count));
        return;
    }
    ClearControlList();
    // Boxes already loaded arrive while their keys are read, before the
    // value is: none of them is checked until the value is known.
    fValue = -1;
    // The slots must exist before the first key is read, because MsgReceive drops a message whose
    // position lies past the list.
    fControls.assign(count, nullptr);
    fControlKeys.assign(count, voKey());
    for (uint32_t i = 0; i < count; ++i) {
        fControlKeys[i] = mgr->ReadKeyNotifyMe(
            stream,
            new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, static_cast<int32_t>(i), kRefControl),
            voRefFlags::kActiveRef);
        if (!vfGUIKeyRefFits(stream)) {
            voStatusLog::RefuseRecord(ClassName(), ST::format("box key {} cut short", i));
            return;
        }
    }
    uint16_t stored = 0;
    if (!in.LE16(&stored)) {
        voStatusLog::RefuseRecord(ClassName(), "default value cut short");
        return;
    }
    // The u16 goes through int16_t to get its sign back: 0xFFFF becomes -1, no choice. ICheck then
    // covers a box that has already arrived; one that comes later is checked in MsgReceive.
    fValue = fDefaultValue = static_cast<int16_t>(stored);
    ICheck(fValue, true);
}

void vfGUIRadioGroupCtrl::Write(crStream* stream, crResMgr* mgr) {
    vfGUIControlMod::Write(stream, mgr);
    // AddControl lengthens fControls but not fControlKeys, so the longer list decides. With 2 keys
    // from the record and 1 added box, 3 keys are written, the third taken from the box itself.
    const size_t count = std::max(fControls.size(), fControlKeys.size());
    stream->WriteLE32(static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) {
        vfGUICheckBoxCtrl* box = GetControl(i);
        mgr->WriteKey(stream,
                      box ? box->GetKey() : (i < fControlKeys.size() ? fControlKeys[i] : voKey()));
    }
    stream->WriteLE16(static_cast<uint16_t>(static_cast<int16_t>(fDefaultValue)));
}

bool vfGUIRadioGroupCtrl::MsgReceive(voMessage* msg) {
    voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg);
    if (!ref || ref->GetType() != kRefControl)
        return vfGUIControlMod::MsgReceive(msg);
    const int32_t which = ref->GetWhich();
    // A position outside the list still counts as handled, so the base never sees this group's own
    // reference type.
    if (which < 0 || static_cast<size_t>(which) >= fControls.size())
        return true;
    const bool create = (ref->GetContext() &
                         (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace)) != 0;
    if (!create) {
        // Only the pointer is dropped. The key stays for Write, and fValue stays, so the chosen
        // box is checked again if it comes back.
        fControls[which] = nullptr;
        return true;
    }
    vfGUICheckBoxCtrl* box = vfGUICheckBoxCtrl::ConvertNoRef(ref->GetRef());
    fControls[which] = box;
    if (box) {
        box->ISetHandler(fButtonProc, true);
        if (which == fValue)
            box->SetChecked(true);
    }
    return true;
}

void vfGUIRadioGroupCtrl::AddControl(vfGUICheckBoxCtrl* box) {
    fControls.push_back(box);
    if (box)
        box->ISetHandler(fButtonProc, true);
}

void vfGUIRadioGroupCtrl::ClearControlList() {
    fControls.clear();
    fControlKeys.clear();
}

// ---- The choice ---------------------------------------------------------------

vfGUICheckBoxCtrl* vfGUIRadioGroupCtrl::IBoxAt(int32_t index) const {
    return index >= 0 ? GetControl(static_cast<size_t>(index)) : nullptr;
}

void vfGUIRadioGroupCtrl::ICheck(int32_t index, bool checked) {
    if (vfGUICheckBoxCtrl* box = IBoxAt(index))
        box->SetChecked(checked);
}

void vfGUIRadioGroupCtrl::IBoxToggled(vfGUICheckBoxCtrl* box) {
    const bool checked = box->IsChecked();
    // Without kAllowNoSelection a click on the checked box may not empty the choice: the box is
    // checked again and the handler is not told, as nothing changed.
    if (!checked && !HasFlag(kAllowNoSelection)) {
        box->SetChecked(true);
        return;
    }
    const auto it = std::find(fControls.begin(), fControls.end(), box);
    const int32_t index = it == fControls.end() ? -1 : static_cast<int32_t>(it - fControls.begin());
    // The box is not in the list, for example after ClearControlList, so it has no position to
    // store and the group falls back to no choice.
    if (index == -1) {
        if (fValue != -1) {
            ICheck(fValue, false);
            fValue = -1;
        }
    } else if (index != fValue) {
        // The old box is unchecked while fValue still names it. With fValue 1 and box 3 clicked,
        // box 1 is unchecked, fValue becomes 3 and box 3 is checked.
        ICheck(fValue, false);
        fValue = index;
        ICheck(index, true);
    } else if (!checked) {
        fValue = -1;
    }
    DoSomething();
}

void vfGUIRadioGroupCtrl::SetValue(int32_t value) {
    if (value == fValue)
        return;
    if (value == -1) {
        // Refused without a sign to the caller: the value stays and the handler is not told.
        if (!HasFlag(kAllowNoSelection))
            return;
        ICheck(fValue, false);
        fValue = -1;
    } else {
        ICheck(fValue, false);
        fValue = value;
        ICheck(value, true);
    }
    DoSomething();
}

// ---- Passed on to the boxes --------------------------------------------------------

void vfGUIRadioGroupCtrl::SetEnabled(bool e) {
    // Reaches the boxes present now; null slots are skipped, and MsgReceive does not repeat the
    // state for a box that arrives later.
    for (vfGUICheckBoxCtrl* box : fControls) {
        if (box)
            box->SetEnabled(e);
    }
}

void vfGUIRadioGroupCtrl::SetVisible(bool visible) {
    for (vfGUICheckBoxCtrl* box : fControls) {
        if (box)
            box->SetVisible(visible);
    }
}

void vfGUIRadioGroupCtrl::SetInteresting(bool i) {
    for (vfGUICheckBoxCtrl* box : fControls) {
        if (box)
            box->SetInteresting(i);
    }
}

void vfGUIRadioGroupCtrl::SetControlsFlag(int flag) {
    for (vfGUICheckBoxCtrl* box : fControls) {
        if (box)
            box->SetFlag(flag);
    }
}

void vfGUIRadioGroupCtrl::ClearControlsFlag(int flag) {
    for (vfGUICheckBoxCtrl* box : fControls) {
        if (box)
            box->ClearFlag(flag);
    }
}
