// Test support for the interpolation and animation tests.
//
// The tests install the shared test resource manager (test::TestResMgrScope),
// whose real dispatcher delivers callbacks the way the engine delivers them.
// CallbackReceiver is a keyed object that records every event callback it
// receives. The game clock moves by exact steps through test::GameClock.
#pragma once

#include "CoreLib/crStream.h"
#include "support/TestResMgr.h"
#include "vnDispatch/vnDispatchCreatable.h"
#include "vnFactory/voFactory.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnTimer/crTimer.h"
#include "voMessage/voMessageCreatable.h"

#include <memory>
#include <string>
#include <vector>

namespace interptest {

// Records "<event>@<time>" for each event callback received, and the sender.
class CallbackReceiver : public crKeyedObject {
public:
    bool MsgReceive(voMessage* msg) override {
        if (auto* cb = voEventCallbackMsg::ConvertNoRef(msg)) {
            fEvents.push_back(Describe(cb));
            fSenders.push_back(cb->GetSender());
            return true;
        }
        return crKeyedObject::MsgReceive(msg);
    }

    static std::string Describe(const voEventCallbackMsg* cb) {
        static const char* const kNames[] = {"start", "stop", "reverse",  "time",   "loop",
                                             "begin", "end",  "eventEnd", "adjust", "eval"};
        std::string name = cb->GetEvent() < 10 ? kNames[cb->GetEvent()] : "?";
        if (cb->GetEvent() == voEventCallbackMsg::kTime)
            name += "@" + std::to_string(cb->GetEventTime()).substr(0, 4);
        return name;
    }

    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(fEvents);
        return out;
    }

    std::vector<voKey> fSenders;

private:
    std::vector<std::string> fEvents;
};

} // namespace interptest
