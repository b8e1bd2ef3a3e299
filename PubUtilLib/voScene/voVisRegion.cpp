#include "voScene/voVisRegion.h"

#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "voIntersect/voRegionBase.h"
#include "voScene/voVisMgr.h"

voVisRegion::voVisRegion() : fMgr(voGlobalVisMgr::Instance()) {
    SetProperty(kReplaceNormal, true);
}

voVisRegion::~voVisRegion() {
    if (fMgr && fRegistered)
        fMgr->UnRegister(this, IsNot());
}

void voVisRegion::SetVisMgr(voVisMgr* mgr) {
    if (fMgr && fRegistered)
        fMgr->UnRegister(this, IsNot());
    fRegistered = false;
    fMgr = mgr;
    if (fMgr) {
        fMgr->Register(this, IsNot());
        fRegistered = true;
    }
}

bool voVisRegion::MsgReceive(voMessage* msg) {
    const voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg);
    // Node references are general references too, but never about a region.
    if (ref && !voNodeRefMsg::ConvertNoRef(msg)) {
        const bool add = (ref->GetContext() &
                          (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace)) != 0;
        switch (ref->GetType()) {
        case kRefRegion:
            fRegion = add ? voRegionBase::ConvertNoRef(ref->GetRef()) : nullptr;
            return true;
        case kRefVisMgr:
            if (add) {
                SetVisMgr(voVisMgr::ConvertNoRef(ref->GetRef()));
            } else {
                // The reference leaves before the manager does (a manager
                // being destroyed has already let go of its regions): leave
                // its lists first, or it would keep a region that may go
                // before it.
                SetVisMgr(nullptr);
            }
            return true;
        default:
            break;
        }
    }
    return voObjInterface::MsgReceive(msg);
}

void voVisRegion::Read(crStream* s, crResMgr* mgr) {
    if (!IReadInterface(s, mgr))
        return;
    mgr->ReadKeyNotifyMe(s, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, kRefRegion),
                         voRefFlags::kActiveRef);
    mgr->ReadKeyNotifyMe(s, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, kRefVisMgr),
                         voRefFlags::kActiveRef);
    if (fMgr && !fRegistered) {
        fMgr->Register(this, IsNot());
        fRegistered = true;
    }
}

void voVisRegion::Write(crStream* s, crResMgr* mgr) {
    voObjInterface::Write(s, mgr);
    mgr->WriteKey(s, fRegion);
    mgr->WriteKey(s, fMgr);
}
