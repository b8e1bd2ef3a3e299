// Shared by the responder tests: a responder on the test resource manager
// with the "Responder" state description parsed, receivers that note the
// commands they get, and builders of commands and notifications.
#pragma once

#include "GlueTestSupport.h"

#include "PubUtilLib/voStatusLog/LogTestSupport.h"
#include "support/RecordingReceiver.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voSoundMsg.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voMessageCreatable.h"
#include "voModifier/voResponderModifier.h"
#include "voModifier/voResponderSDLModifier.h"

#include <string>
#include <vector>

namespace respondertest {

inline const char* const kResponderSDL = R"(
STATEDESC Responder
{
    VERSION 1
    VAR int   curState[1]
    VAR bool  enabled[1]
    VAR int   curCommand[1]
    VAR bool  netRequest[1]
    VAR int   completedEvents[]
    VAR voKey playerKey[1]
    VAR voKey triggerer[1]
}
)";

using Cmd = voResponderModifier::voResponderCmd;
using State = voResponderModifier::voResponderState;

// What a receiver got: class name and, for animation and sound commands,
// their command bits and callback count, read during delivery.
struct Got {
    std::string cls;
    std::vector<int> cmds;
    size_t callbacks = 0;
    voKey sender;
    uint32_t flags = 0;
};

class ResponderFixture : public gluetest::GlueFixture {
protected:
    void SetUp() override {
        GlueFixture::SetUp();
        Parse(kResponderSDL);
        fResp = fMgr->AddLoaded<voResponderModifier>("Door_ResponderModifier", &fRespKey);
        fResp->SetFlags(voResponderModifier::kDetectTrigger);
        fLogic = fMgr->AddLoaded<test::RecordingReceiver>("Logic", &fLogicKey);
        if (voStatusLog* log = voResponderModifier::GetLog())
            log->Clear();
    }
    void TearDown() override {
        // Every key handle of the test goes before the manager's records.
        fGot.clear();
        fRespKey = nullptr;
        fLogicKey = nullptr;
        GlueFixture::TearDown();
    }

    // A receiver that notes what it gets under its name.
    voKey Receiver(const std::string& name) {
        voKey key;
        auto* rec = fMgr->AddLoaded<test::RecordingReceiver>(name.c_str(), &key);
        rec->fOnReceive = [this, name](voMessage* msg) {
            Got g;
            g.cls = msg->ClassName();
            g.sender = msg->GetSender();
            g.flags = msg->GetAllBCastFlags();
            if (auto* anim = voAnimCmdMsg::ConvertNoRef(msg)) {
                for (int n = 0; n < voAnimCmdMsg::kNumCmds; ++n)
                    if (anim->Cmd(n))
                        g.cmds.push_back(n);
                g.callbacks = anim->GetNumCallbacks();
            } else if (auto* sound = voSoundMsg::ConvertNoRef(msg)) {
                for (int n = 0; n <= voSoundMsg::kSynchedPlay; ++n)
                    if (sound->Cmd(n))
                        g.cmds.push_back(n);
                g.callbacks = sound->GetNumCallbacks();
            }
            fGot[name].push_back(std::move(g));
        };
        return key;
    }

    // A play animation command to `to`, with an end callback of user id
    // `callbackId` back to the responder unless it is negative.
    crRef<voMessage> AnimPlay(const voKey& to, int callbackId = -1) {
        auto* msg = new voAnimCmdMsg(voKey(), to);
        msg->SetCmd(voAnimCmdMsg::kContinue);
        msg->SetAnimName("Open");
        if (callbackId >= 0) {
            auto* cb = new voEventCallbackMsg(fRespKey, voEventCallbackMsg::kEnd, 0, 0.f, -1,
                                              static_cast<int16_t>(callbackId));
            msg->AddCallback(cb);
            cb->UnRef();
            msg->SetCmd(voAnimCmdMsg::kAddCallbacks);
        }
        return crRef<voMessage>(msg, crStealRef);
    }
    crRef<voMessage> SoundPlay(const voKey& to, int callbackId = -1) {
        auto* msg = new voSoundMsg(voKey(), to, nullptr);
        msg->SetCmd(voSoundMsg::kPlay);
        if (callbackId >= 0) {
            auto* cb = new voEventCallbackMsg(fRespKey, voEventCallbackMsg::kStop, 0, 0.f, -1,
                                              static_cast<int16_t>(callbackId));
            msg->AddCallback(cb);
            cb->UnRef();
            msg->SetCmd(voSoundMsg::kAddCallbacks);
        }
        return crRef<voMessage>(msg, crStealRef);
    }
    static Cmd C(crRef<voMessage> msg, int8_t waitOn = -1) {
        Cmd c;
        c.fMsg = std::move(msg);
        c.fWaitOn = waitOn;
        return c;
    }

    // The triggering notification a logic modifier sends.
    void Notify(float state, int32_t type = voNotifyMsg::kActivator, int responderState = -1,
                uint32_t extraFlags = 0, const voKey& avatar = voKey()) {
        auto* msg = new voNotifyMsg(fLogicKey, fRespKey);
        msg->SetType(type);
        msg->SetState(state);
        if (avatar)
            msg->AddCollisionEvent(true, avatar, fLogicKey);
        if (responderState >= 0)
            msg->AddResponderStateEvent(responderState);
        msg->SetTimeStamp(0);
        // A notification from another client keeps its network state as
        // the network layer delivers it.
        if (extraFlags)
            msg->SetBCastFlag(extraFlags | voMessage::kNetStartCascade);
        msg->Send();
    }
    void Callback(int16_t id) {
        auto* cb = new voEventCallbackMsg(fRespKey, voEventCallbackMsg::kEnd, 0, 0.f, -1, id);
        cb->SetTimeStamp(0);
        cb->Send();
    }

    // The display log's lines, with the responder's name prefix.
    static std::vector<std::string> Lines() {
        voStatusLog* log = voResponderModifier::GetLog();
        return log ? logtest::Peek::Lines(log) : std::vector<std::string>{};
    }
    static bool Logged(const std::string& line) {
        for (const std::string& l : Lines())
            if (l == line)
                return true;
        return false;
    }
    static void ClearLog() {
        if (voStatusLog* log = voResponderModifier::GetLog())
            log->Clear();
    }

    size_t Count(const std::string& name) const {
        auto it = fGot.find(name);
        return it == fGot.end() ? 0 : it->second.size();
    }

    voResponderModifier* fResp = nullptr;
    voKey fRespKey;
    test::RecordingReceiver* fLogic = nullptr;
    voKey fLogicKey;
    std::map<std::string, std::vector<Got>> fGot;
};

} // namespace respondertest
