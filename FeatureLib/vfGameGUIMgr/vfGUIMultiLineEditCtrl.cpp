// vfGUIMultiLineEditCtrl: construction, the streamed record, the scroll
// control's reference and the chain of controls that share one text. The
// coded text and editing live in vfGUIMultiLineEditText.cpp, the line
// layout in vfGUIMultiLineEditLayout.cpp, fonts, drawing and scrolling in
// vfGUIMultiLineEditDraw.cpp, the cursor, mouse and keys in
// vfGUIMultiLineEditInput.cpp.
#include "vfGameGUIMgr/vfGUIMultiLineEditCtrl.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vfGameGUIMgr/vfGUIRecord.h"
#include "vfGameGUIMgr/vfGUIValueCtrl.h"
#include "vnMessage/voRefMsg.h"
#include "voStatusLog/voStatusLog.h"

// ---- vfMLScrollProc ------------------------------------------------------------

void vfMLScrollProc::DoSomething(vfGUIControlMod* ctrl) {
    auto* scroll = vfGUIValueCtrl::ConvertNoRef(ctrl);
    if (!fParent || !scroll)
        return;
    fParent->SetScrollPosition(static_cast<int32_t>(scroll->GetMax()) -
                               static_cast<int32_t>(scroll->GetCurrValue()));
}

// ---- Construction ----------------------------------------------------------------

vfGUIMultiLineEditCtrl::vfGUIMultiLineEditCtrl() {
    SetFlag(kWantsInterest);
    SetFlag(kTakesSpecialKeys);
}

vfGUIMultiLineEditCtrl::~vfGUIMultiLineEditCtrl() {
    if (fPrevCtrl)
        fPrevCtrl->fNextCtrl = nullptr;
    if (fNextCtrl)
        fNextCtrl->fPrevCtrl = nullptr;
    fPrevCtrl = fNextCtrl = nullptr;
    if (fScrollProc) {
        // The scroll control may outlive this control with the handler.
        fScrollProc->SetParent(nullptr);
        fScrollProc->DecRef();
        fScrollProc = nullptr;
    }
}

// ---- Records and messages ----------------------------------------------------------

void vfGUIMultiLineEditCtrl::Read(crStream* stream, crResMgr* mgr) {
    if (!IReadControlRecord(stream, mgr))
        return;
    fScrollControl = nullptr;
    fHasScrollControl = false;
    fScrollControlKey = voKey();
    crCheckedReader in(stream);
    uint8_t has = 0;
    if (!in.Byte(&has)) {
        voStatusLog::RefuseRecord(ClassName(), "scroll control flag cut short");
        return;
    }
    if (has == 0)
        return;
    if (!fScrollProc) {
        fScrollProc = new vfMLScrollProc(this);
        fScrollProc->IncRef();
    }
    fScrollControlKey = mgr->ReadKeyNotifyMe(
        stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kRefScrollCtrl),
        voRefFlags::kActiveRef);
    if (!vfGUIKeyRefFits(stream)) {
        fScrollControlKey = voKey();
        voStatusLog::RefuseRecord(ClassName(), "scroll control key cut short");
        return;
    }
    fHasScrollControl = true;
}

void vfGUIMultiLineEditCtrl::Write(crStream* stream, crResMgr* mgr) {
    vfGUIControlMod::Write(stream, mgr);
    const voKey key = fScrollControl ? fScrollControl->GetKey() : fScrollControlKey;
    if (fScrollControl || fHasScrollControl || key) {
        stream->WriteByte(1);
        mgr->WriteKey(stream, key);
    } else {
        stream->WriteByte(0);
    }
}

bool vfGUIMultiLineEditCtrl::MsgReceive(voMessage* msg) {
    voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg);
    if (!ref || ref->GetType() != kRefScrollCtrl)
        return vfGUIControlMod::MsgReceive(msg);
    const bool create = (ref->GetContext() &
                         (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace)) != 0;
    fScrollControl = create ? vfGUIValueCtrl::ConvertNoRef(ref->GetRef()) : nullptr;
    if (fScrollControl) {
        if (!fScrollProc) {
            fScrollProc = new vfMLScrollProc(this);
            fScrollProc->IncRef();
        }
        fScrollControlKey = fScrollControl->GetKey();
        fScrollControl->SetHandler(fScrollProc);
        fScrollControl->SetStep(1.f);
        IUpdateScrollRange();
    }
    return true;
}

// ---- Chain -------------------------------------------------------------------------

vfGUIMultiLineEditCtrl* vfGUIMultiLineEditCtrl::IFirst() {
    vfGUIMultiLineEditCtrl* c = this;
    while (c->fPrevCtrl)
        c = c->fPrevCtrl;
    return c;
}

const vfGUIMultiLineEditCtrl* vfGUIMultiLineEditCtrl::IFirst() const {
    const vfGUIMultiLineEditCtrl* c = this;
    while (c->fPrevCtrl)
        c = c->fPrevCtrl;
    return c;
}

void vfGUIMultiLineEditCtrl::SetNext(vfGUIMultiLineEditCtrl* c) {
    for (vfGUIMultiLineEditCtrl* p = this; p; p = p->fPrevCtrl) {
        if (p == c)
            return; // would close a loop
    }
    if (fNextCtrl) {
        fNextCtrl->fPrevCtrl = nullptr;
        fNextCtrl = nullptr;
    }
    if (!c)
        return;
    if (c->fPrevCtrl)
        c->fPrevCtrl->fNextCtrl = nullptr;
    fNextCtrl = c;
    c->fPrevCtrl = this;
    c->IUpdateBuffer();
    c->fScrollPos = GetLastVisibleLine();
}

void vfGUIMultiLineEditCtrl::SetEventProc(std::unique_ptr<vfGUIMultiLineEditProc> proc) {
    IFirst()->fEventProc = std::move(proc);
}

void vfGUIMultiLineEditCtrl::SetGlobalStartLine(int32_t line) {
    vfGUIMultiLineEditCtrl* first = IFirst();
    first->fScrollPos = line;
    first->IRecalcLineStarts(line, true);
}

void vfGUIMultiLineEditCtrl::IUpdateBuffer() {
    if (!fPrevCtrl)
        return;
    const vfGUIMultiLineEditCtrl* first = IFirst();
    if (first->fBuffer != fBuffer) {
        fBuffer = first->fBuffer;
        IForgetWalks();
    }
}

void vfGUIMultiLineEditCtrl::ISetGlobalBuffer() {
    for (vfGUIMultiLineEditCtrl* c = fPrevCtrl; c; c = c->fPrevCtrl) {
        c->fBuffer = fBuffer;
        c->IForgetWalks();
    }
}

void vfGUIMultiLineEditCtrl::IUpdateLineStarts() {
    if (!fPrevCtrl)
        return;
    fPrevCtrl->IUpdateLineStarts();
    fLineStarts = fPrevCtrl->fLineStarts;
}

void vfGUIMultiLineEditCtrl::ISetLineStarts(const std::vector<int32_t>& starts) {
    if (fNextCtrl)
        fNextCtrl->ISetLineStarts(starts);
    IUpdateBuffer();
    fLineStarts = starts;
    IUpdate();
}
