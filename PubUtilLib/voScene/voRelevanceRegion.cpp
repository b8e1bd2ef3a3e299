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
        if (ref->GetContext() & voRefMsg::kOnCreate) {
            fRegion = voRegionBase::ConvertNoRef(ref->GetRef());
            if (fRegion)
                fRegionKey = fRegion->GetKey();
        } else if (ref->GetContext() & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
            fRegion = nullptr;
            // Taken away on purpose the record names none; only unloaded,
            // it still does.
            if (ref->GetContext() & voRefMsg::kOnRemove)
                fRegionKey = voKey();
        }
        return true;
    }
    return voObjInterface::MsgReceive(msg);
}

void voRelevanceRegion::Read(crStream* s, crResMgr* mgr) {
    if (!IReadInterface(s, mgr))
        return;
    fRegion = nullptr;
    fRegionKey = mgr->ReadKeyNotifyMe(
        s, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, kRefRegion), voRefFlags::kActiveRef);
    if (voRelevanceMgr* relMgr = voRelevanceMgr::Instance()) {
        if (relMgr->GetKey() && GetKey())
            mgr->AddViaNotify(GetKey(),
                              new voGenRefMsg(relMgr->GetKey(), voRefMsg::kOnCreate, -1, -1),
                              voRefFlags::kPassiveRef);
    }
}

void voRelevanceRegion::Write(crStream* s, crResMgr* mgr) {
    voObjInterface::Write(s, mgr);
    // A region that has not loaded yet is written as the key read.
    mgr->WriteKey(s, fRegion ? fRegion->GetKey() : fRegionKey);
}

void voRelevanceRegion::SetRegion(voRegionBase* region) {
    fRegion = region;
    fRegionKey = region ? region->GetKey() : voKey();
}
