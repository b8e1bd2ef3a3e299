// The frame of the network client manager's tests: a test resource manager,
// a recording receiver standing in for the client under kClient_KEY, and a
// manager registered under kNetClientMgr_KEY (the process's network client
// application while it lives), shut down after each test.
#pragma once

#include "support/RecordingReceiver.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "voStatusLog/voStatusLog.h"

#include "../voStatusLog/LogTestSupport.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnNetCommon/voSynchedObject.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetClient/voNetLinkingMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test {

// A synchronised object that notes the classes of the messages it receives.
class SynchedRecorder : public voSynchedObject {
public:
    bool MsgReceive(voMessage* msg) override {
        fClasses.push_back(msg->ClassIndex());
        return voSynchedObject::MsgReceive(msg);
    }
    std::vector<uint16_t> fClasses;
};

class NetClientMgrTest : public TestResMgrFixture {
protected:
    void SetUp() override {
        TestResMgrFixture::SetUp();
        // The avatar's and the voice lists' logs are the process's and keep
        // their last display lines from test to test: each test counts only
        // the lines it made.
        voStatusLog::IFindLog("Avatar.log")->Clear();
        voStatusLog::IFindLog("voice.log")->Clear();
        voNetLinkingMgr::DestroyInstance();
        fClient = new RecordingReceiver;
        fClient->RegisterAs(kClient_KEY);
        fNet = new voNetClientMgr;
        fNet->RegisterAs(kNetClientMgr_KEY);
    }
    // A member of the session, owned by the member list.
    voNetTransportMember* AddMember(uint32_t id, const char* name, const voKey& avatar = {}) {
        auto* member = new voNetTransportMember(fNet);
        member->SetPlayerID(id);
        member->SetPlayerName(name);
        member->SetAvatarKey(avatar);
        EXPECT_GE(fNet->GetTransport().AddMember(member), 0);
        return member;
    }
    void TearDown() override {
        // Both fixed keys own their objects; the manager's shutdown lets go
        // of its own.
        // The linking manager is process-wide: each test starts afresh.
        voNetLinkingMgr::DestroyInstance();
        if (voNetClientMgr::GetInstance() == fNet)
            fNet->Shutdown();
        fClient->UnRegisterAs(kClient_KEY);
        std::vector<voSynchedObject::StateDefn> none;
        voSynchedObject::ClearDirtyState(none);
        TestResMgrFixture::TearDown();
    }

    // The lines of the manager's log ("network.log") that contain part.
    std::vector<std::string> NetLogLines(const std::string& part) const {
        return logtest::Peek::LinesWith(dynamic_cast<const voStatusLog*>(fNet->GetLog()), part);
    }

    RecordingReceiver* fClient = nullptr;
    voNetClientMgr* fNet = nullptr; // owned by its fixed key
};

} // namespace test
