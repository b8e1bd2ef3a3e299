// A relevance table (".csv" text beside a level's age description), read
// into the care sets of three loaded relevance regions.
#include "FuzzSupport.h"

#include "vnMessage/voRefMsg.h"
#include "voResMgr/voResManager.h"
#include "voScene/voRelevanceMgr.h"
#include "voScene/voRelevanceRegion.h"

namespace {

// The manager and its regions live for the whole run: each input is read
// against the same three names.
voRelevanceMgr* Manager() {
    static voRelevanceMgr* mgr = [] {
        voResManager* res = fuzz::StartResManager();
        const voLocation loc(0x160);
        res->CreatePage(loc, "FuzzAge", "Relevance");
        auto* rel = new voRelevanceMgr;
        res->NewKey("Manager", rel, loc);
        for (const char* name : {"Hall", "Garden", "Pool"}) {
            auto* region = new voRelevanceRegion;
            res->NewKey(name, region, loc);
            crRef<voGenRefMsg> msg(new voGenRefMsg(rel->GetKey(), voRefMsg::kOnCreate, -1, -1),
                                   crStealRef);
            msg->SetRef(region);
            rel->MsgReceive(msg.Get());
        }
        return rel;
    }();
    return mgr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    voRelevanceMgr* mgr = Manager();
    auto stream = fuzz::StreamOf(data, size);
    mgr->ParseCsvInput(stream.get());
    crBitVector in, care;
    mgr->SetRegionVectors(crPoint3(0, 0, 0), in, care);
    (void)mgr->GetRegionNames(care);
    return 0;
}
