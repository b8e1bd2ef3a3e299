#include "voScene/voRelevanceRegion.h"

#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "voIntersect/voRegionBase.h"
#include "voScene/voRelevanceMgr.h"

voRelevanceRegion::~voRelevanceRegion() {
    // The manager normally hears of the region going through its passive
    // reference; a region that goes without that must not stay in a slot.
    if (voRelevanceMgr* mgr = voRelevanceMgr::Instance())
        mgr->IRemoveRegion(this);
}

void voRelevanceRegion::SetMgrIndex(uint32_t index) {
    if (fMgrIdx != kNoIndex)
        fRegionsICareAbout.ClearBit(fMgrIdx);
    fMgrIdx = index;
    if (fMgrIdx != kNoIndex)
        fRegionsICareAbout.SetBit(fMgrIdx);
}

bool voRelevanceRegion::MsgReceive(voMessage* msg) {
    const voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg);
    // Node references are general references too, but never about a region.
    if (ref && !voNodeRefMsg::ConvertNoRef(msg)) {
        if (ref->GetContext() & voRefMsg::kOnCreate)
            fRegion = voRegionBase::ConvertNoRef(ref->GetRef());
        else if (ref->GetContext() & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove))
            fRegion = nullptr;
        return true;
    }
    return voObjInterface::MsgReceive(msg);
}

void voRelevanceRegion::Read(crStream* s, crResMgr* mgr) {
    if (!IReadInterface(s, mgr))
        return;
    mgr->ReadKeyNotifyMe(s, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, kRefRegion),
                         voRefFlags::kActiveRef);
    if (voRelevanceMgr* relMgr = voRelevanceMgr::Instance()) {
        if (relMgr->GetKey() && GetKey())
            mgr->AddViaNotify(GetKey(),
                              new voGenRefMsg(relMgr->GetKey(), voRefMsg::kOnCreate, -1, -1),
                              voRefFlags::kPassiveRef);
    }
}

void voRelevanceRegion::Write(crStream* s, crResMgr* mgr) {
    voObjInterface::Write(s, mgr);
    mgr->WriteKey(s, fRegion);
}
