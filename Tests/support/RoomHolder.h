// Stands for the client in the tests and benchmarks of a room's paging: it
// asks for a room (PageInRoom with it as the requester) and holds the room's
// node until it lets the node's key go, as the client does.
#pragma once

#include "vnKeyedObject/crKeyedObject.h"
#include "vnMessage/voRefMsg.h"
#include "voScene/voSceneNode.h"

namespace test {

class RoomHolder : public crKeyedObject {
public:
    bool MsgReceive(voMessage* msg) override {
        if (const voRefMsg* ref = voRefMsg::ConvertNoRef(msg)) {
            fRoom = ref->GetContext() & voRefMsg::kOnCreate
                        ? voSceneNode::ConvertNoRef(ref->GetRef())
                        : nullptr;
            return true;
        }
        return crKeyedObject::MsgReceive(msg);
    }
    voSceneNode* fRoom = nullptr; // the room while it is held
};

} // namespace test
