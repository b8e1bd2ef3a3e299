// voCondRefMsg: a reference to a conditional object, with which logic
// modifiers and the AND and OR conditions attach their conditions while
// they are read from a page. fWhich is the condition's slot at the
// receiver, -1 when it has none.
#pragma once

#include "vnMessage/voRefMsg.h"

#include <cstdint>

class voCondRefMsg : public voRefMsg {
    VO_CREATABLE(voCondRefMsg, voRefMsg)
public:
    // Context 0, kLocalPropagate, no slot.
    voCondRefMsg() = default;
    // For one receiver, stamped now, context kOnCreate.
    voCondRefMsg(const voKey& receiver, int8_t which)
        : voRefMsg(receiver, kOnCreate), fWhich(which) {}

    int8_t fWhich = -1;

    // Record: that of voRefMsg, then i8 which.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};
