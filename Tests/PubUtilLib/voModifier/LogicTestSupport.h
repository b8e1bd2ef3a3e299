// Test support for logic modifiers and conditions: a logic modifier whose
// receivers a test can name, a receiver that notes the notifications and
// cursor answers it gets, and a fixture with the network application double
// and a timer callback manager, as the client has them.
#pragma once

#include "NucleusLib/vnSceneObject/SceneTestSupport.h"
#include "support/GameClock.h"
#include "support/NetAppDouble.h"
#include "vnDispatch/vnTimerCallbackCreatable.h"
#include "vnDispatch/voTimerCallbackManager.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voServerReplyMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "voMessage/voActivatorMsg.h"
#include "voMessage/voCmdIfaceModMsg.h"
#include "voMessage/voCondRefMsg.h"
#include "voModifier/voLogicModifier.h"

#include <string>
#include <vector>

namespace logictest {

// The logic modifier with receivers named by the test, as its record's
// notification would name them.
class TestLogicModifier : public voLogicModifier {
public:
    void AddReceiver(const voKey& key) {
        fReceiverList.push_back(key);
        CreateNotifyMsg();
    }
};

// Notes each notification as "on" (state 1, activation) or "off" (state 0,
// deactivation) followed by its other events in brackets, e.g.
// "on[enter,pick]", and each cursor answer as "cursor(type,priority)".
class LogicRecorder : public crKeyedObject {
public:
    bool MsgReceive(voMessage* msg) override {
        if (auto* cursor = voCursorChangeMsg::ConvertNoRef(msg)) {
            fSeen.push_back("cursor(" + std::to_string(cursor->GetType()) + "," +
                            std::to_string(cursor->GetPriority()) + ")");
            fSenders.push_back(msg->GetSender());
            return true;
        }
        voNotifyMsg* notify = voNotifyMsg::ConvertNoRef(msg);
        if (!notify)
            return crKeyedObject::MsgReceive(msg);
        std::string entry = notify->fState == 1.f ? "on" : notify->fState == 0.f ? "off" : "?";
        std::string events;
        for (size_t i = 0; i < notify->GetEventCount(); ++i) {
            proEventData* ed = notify->GetEventRecord(i);
            std::string e;
            if (auto* c = dynamic_cast<proCollisionEventData*>(ed))
                e = c->fEnter ? "enter" : "exit";
            else if (auto* p = dynamic_cast<proPickedEventData*>(ed))
                e = p->fEnabled ? "pick" : "unpick";
            else if (auto* a = dynamic_cast<proActivateEventData*>(ed))
                e = a->fActivate == (notify->fState == 1.f) ? "" : "badactivate";
            else
                e = "other";
            if (e.empty())
                continue;
            events += events.empty() ? e : "," + e;
        }
        if (!events.empty())
            entry += "[" + events + "]";
        fSeen.push_back(entry);
        fSenders.push_back(msg->GetSender());
        return true;
    }

    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(fSeen);
        return out;
    }

    std::vector<std::string> fSeen;
    std::vector<voKey> fSenders;
};

class LogicFixture : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        voNetApp::SetInstance(fApp.Get());
        // As the resource manager's start-up makes it.
        fTimers = new voTimerCallbackManager;
        fTimers->RegisterAs(kTimerCallbackManager_KEY);
        fMgr->Dispatch()->RegisterForExactType(voTimeMsgIDX, fTimers->GetKey());

        fRecorder = new LogicRecorder;
        fRecorder->SetKey(fMgr->AddKey("Responder", crKeyedObjectIDX));
        fMod = fMgr->AddLoaded<TestLogicModifier>("Logic");
        fMod->AddReceiver(fRecorder->GetKey());
    }
    void TearDown() override {
        fTimers->UnRegisterAs(kTimerCallbackManager_KEY); // deletes the manager
        voNetApp::SetInstance(nullptr);
        fApp = nullptr; // its keys go before the manager's records
        SceneFixture::TearDown();
    }

    void LocalTriggers(bool on) { fApp->SetFlagsBit(voNetClientApp::kLocalTriggers, on); }

    // Gives cond the slot of owner (a logic modifier or a composite), as a
    // page's condition reference does.
    void Attach(crKeyedObject* owner, crKeyedObject* cond, int8_t slot) {
        fMgr->AddViaNotify(cond->GetKey(), new voCondRefMsg(owner->GetKey(), slot),
                           voRefFlags::kActiveRef);
    }

    // Messages to the logic modifier, as detectors, the server and scripts
    // send them.
    bool Activate(uint32_t type, const voKey& sender, const voKey& hitter = voKey()) {
        crRef<voActivatorMsg> act(new voActivatorMsg, crStealRef);
        act->SetTriggerType(type);
        act->SetSender(sender);
        act->fHitterObj = hitter;
        act->fPickedObj = fMod->GetKey();
        act->fHiteeObj = fMod->GetKey();
        return fMod->MsgReceive(act.Get());
    }
    bool Notify(float state) {
        crRef<voNotifyMsg> notify(new voNotifyMsg, crStealRef);
        notify->SetState(state);
        return fMod->MsgReceive(notify.Get());
    }
    void Reply(int32_t type) {
        auto* reply = new voServerReplyMsg(voKey(), fMod->GetKey(), nullptr);
        reply->SetType(type);
        reply->SetTimeStamp(0);
        reply->Send();
    }
    void Enable(int cmd) {
        auto* enable = new voEnableMsg;
        enable->SetCmd(cmd);
        enable->AddReceiver(fMod->GetKey());
        enable->Send();
    }
    // Writes obj's record, unloads it alone (anything it references is
    // kept by the test) and reads it back as a page load does.
    template <class T>
    T* Reload(T* obj) {
        crRAMStream out;
        obj->Write(&out, fMgr);
        fWritten = test::StreamBytes(out);
        const voKey key = obj->GetKey();
        fMgr->SetRecord(key, fWritten, [] { return new T; });
        test::Imp(key)->UnRegister(); // as unloading its page does
        return fMgr->Load(key) ? T::ConvertNoRef(key->ObjectIsLoaded()) : nullptr;
    }
    // Keeps obj loaded whatever else lets go of it, as its page would.
    void Keep(crKeyedObject* obj) {
        fMgr->AddViaNotify(obj->GetKey(), new voRefMsg(fRecorder->GetKey(), voRefMsg::kOnCreate),
                           voRefFlags::kActiveRef);
    }

    // One frame: the clock moves on and the time message goes out.
    void Frame(double seconds) {
        fClock.Advance(seconds);
        (new voTimeMsg(voKey(), voKey(), nullptr, nullptr))->Send();
    }

    test::GameClock fClock;
    std::vector<uint8_t> fWritten; // the record Reload wrote last
    crRef<test::NetAppDouble> fApp{new test::NetAppDouble, crStealRef};
    voTimerCallbackManager* fTimers = nullptr; // its key holds it
    LogicRecorder* fRecorder = nullptr;        // its key holds it
    TestLogicModifier* fMod = nullptr;         // its key holds it
};

} // namespace logictest
