// What a received state record merges into: the record an object holds of
// its own, as a state modifier's would, for the network client benchmarks
// and their floors, which merge the same records by a direct call.
#pragma once

#include "vnNetCommon/voSynchedObject.h"
#include "voMessage/voSynchStateMsg.h"
#include "voSDL/voStateDataRecord.h"

#include <cstdint>
#include <memory>

class MergingState : public voSynchedObject {
public:
    bool MsgReceive(voMessage* msg) override {
        if (MergeReceived(msg))
            return true;
        return voSynchedObject::MsgReceive(msg);
    }

    // True when msg is a received state, merged.
    bool MergeReceived(voMessage* msg) {
        auto* recv = voSDLModifierStateMsg::ConvertNoRef(msg);
        if (!recv)
            return false;
        if (recv->GetState())
            Apply(*recv->GetState());
        return true;
    }
    void Apply(const voStateDataRecord& rec) {
        if (!fState)
            fState = std::make_unique<voStateDataRecord>(rec.GetDescriptor());
        fState->UpdateFrom(rec, 0);
        ++fApplied;
    }

    std::unique_ptr<voStateDataRecord> fState; // what received records merged into
    int64_t fApplied = 0;
};
