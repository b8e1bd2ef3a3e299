// voActivePrintShape: a print shape that announces itself every frame.
//
// On each evaluation it sends one ripple-shape message naming itself: to
// every manager registered for that message type when it lists no decal
// managers, else one to each listed manager. Each send is a message of its
// own: the evaluation is delivered inside a drain, so the messages wait in
// the dispatcher's queue, and one message re-addressed while it waits would
// reach only the last manager. Main thread only.
#pragma once

#include "vnKeyedObject/voKey.h"
#include "voDrawable/voPrintShape.h"

#include <vector>

class voActivePrintShape : public voPrintShape {
    VO_CREATABLE(voActivePrintShape, voPrintShape)
public:
    voActivePrintShape() = default;

    bool MsgReceive(voMessage* msg) override;

    const std::vector<voKey>& GetDecalMgrs() const { return fDecalMgrs; }
    void AddDecalMgr(const voKey& key) { fDecalMgrs.push_back(key); }

    // Record: the print-shape record, then a u32 count and the manager keys.
    // Registers for the evaluation message after reading.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    std::vector<voKey> fDecalMgrs;
};
