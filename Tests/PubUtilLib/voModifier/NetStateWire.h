// The wire between two state glues in the tests: every state net message
// handed to the tests' network application is poked into bytes while it is
// alive, as the transport would send it. The test then peeks a message back
// from those bytes, reads its record the way the receiving client does and
// delivers it to an object as the network layer does.
#pragma once

#include "CoreLib/crStream.h"
#include "support/NetAppDouble.h"
#include "vnKeyedObject/voKey.h"
#include "vnMessage/voSDLModifierMsg.h"
#include "voMessage/voSynchStateMsg.h"
#include "voNetClient/voNetSDLStateReader.h"
#include "voNetMessage/voNetMsgObject.h"
#include "voSDL/voStateDataRecord.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace gluetest {

class NetStateWire {
public:
    struct Poked {
        bool bcast = false;
        std::vector<uint8_t> bytes;
    };

    explicit NetStateWire(test::NetAppDouble* app) {
        app->fOnNetMessage = [this](voNetMessage* msg) {
            Poked p;
            p.bcast = voNetMsgSDLStateBCast::ConvertNoRef(msg) != nullptr;
            crRAMStream out;
            msg->PokeBuffer(&out, 0);
            p.bytes.assign(out.GetData(), out.GetData() + out.GetEOF());
            fPoked.push_back(std::move(p));
        };
    }

    size_t Count() const { return fPoked.size(); }

    // Message i as the receiving side peeks it; null when it does not peek.
    crRef<voNetMsgSDLState> Peek(size_t i) const {
        const Poked& p = fPoked.at(i);
        crRef<voNetMsgSDLState> msg(p.bcast ? new voNetMsgSDLStateBCast : new voNetMsgSDLState,
                                    crStealRef);
        crRAMStream in;
        in.Write(static_cast<uint32_t>(p.bytes.size()), p.bytes.data());
        in.Rewind();
        if (msg->PeekBuffer(&in, 0) == 0)
            return nullptr;
        return msg;
    }

    // The record of message i read with readOptions (as the client manager
    // reads that description), or null when it is refused.
    std::unique_ptr<voStateDataRecord> Record(size_t i, uint32_t readOptions = 0) const {
        crRef<voNetMsgSDLState> msg = Peek(i);
        return msg ? voNetSDLStateReader::Read(*msg.Get(), readOptions) : nullptr;
    }

    // Delivers the record of message i to the state glues of the object of
    // key `to`; false when the message is refused.
    bool Deliver(size_t i, const voKey& to, const char* sdlName, uint32_t readOptions = 0) const {
        crRef<voNetMsgSDLState> msg = Peek(i);
        std::unique_ptr<voStateDataRecord> rec =
            msg ? voNetSDLStateReader::Read(*msg.Get(), readOptions) : nullptr;
        if (!rec)
            return false;
        auto* stateMsg = new voSDLModifierStateMsg(sdlName, voSDLModifierMsg::kRecv);
        stateMsg->SetState(rec.release(), true);
        stateMsg->SetPlayerID(msg->GetHasPlayerID() ? msg->GetPlayerID() : 0);
        stateMsg->SetTimeStamp(0);
        stateMsg->Send(to);
        return true;
    }

    std::vector<Poked> fPoked;
};

} // namespace gluetest
