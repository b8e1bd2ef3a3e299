// The comm layer's error handlers, pump guard and the account and
// notice completions, with the messages they post read back.
#include "voNetClientComm/voNetComm.h"
#include "voNetClientComm/voNetCommTest.h"

#include "support/RecordingReceiver.h"
#include "support/TestResMgr.h"
#include "vnAsyncCore/voAsyncCore.h"
#include "vnNetBase/voNetCore.h"
#include "vnNetBase/voNetTrans.h"
#include "voMessage/voNetClientMgrMsg.h"
#include "voNetApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test {
namespace {

// The network client manager's stand-in: notes the disabling commands.
class DisableRecorder : public voNetClientApp {
public:
    bool MsgReceive(voMessage* msg) override {
        if (auto* cmd = voNetClientMgrMsg::ConvertNoRef(msg))
            fTexts.push_back(std::to_string(cmd->type) + (cmd->yes ? " yes " : " no ") + cmd->str);
        return true;
    }
    std::vector<std::string> fTexts;
};

class NetCommErrors : public testing::Test {
protected:
    void SetUp() override {
        fApp = new DisableRecorder;
        fMgr->MakeKey("NetApp", fApp);
        voNetApp::SetInstance(fApp);
        NetCommStartup();
        NetCommTestClearNetErrorFlag();
    }
    void TearDown() override {
        NetCommShutdown();
        voNetApp::SetInstance(nullptr);
        NetCommTestClearNetErrorFlag();
    }
    void Report(ENetProtocol protocol, ENetError error) {
        NetCommActivatePostInitErrorHandler();
        Ngl::ReportNetError(protocol, error);
        for (int i = 0; i < 100 && fApp->fTexts.empty(); ++i)
            NetCommUpdate();
    }

    TestResMgrScope fMgr;
    DisableRecorder* fApp = nullptr;
};

TEST_F(NetCommErrors, AnErrorAfterStartUpDisablesTheNetWithItsText) {
    Report(kNetProtocolCli2Auth, kNetErrTimeout);
    ASSERT_EQ(fApp->fTexts.size(), 1u);
    EXPECT_EQ(fApp->fTexts[0],
              std::to_string(voNetClientMgrMsg::kCmdDisableNet) + " yes Network error " +
                  std::to_string(kNetErrTimeout) + ", " +
                  ST::string::from_wchar(NetErrorToString(kNetErrTimeout)).c_str() +
                  ".\nprotocol: Auth Server\n");
    EXPECT_TRUE(NetCommTestNetErrorFlag());

    // The error destroyed the connections; shutting down and starting again
    // gives a working core, whose errors arrive again.
    NetCommShutdown();
    NetCommStartup();
    Ngl::ReportNetError(kNetProtocolCli2Auth, kNetErrConnectFailed);
    for (int i = 0; i < 100 && NetCommGetAuthResult() != kNetErrConnectFailed; ++i)
        NetCommUpdate();
    EXPECT_EQ(NetCommGetAuthResult(), kNetErrConnectFailed);
}

TEST_F(NetCommErrors, TheKickTextLeavesTheErrorFlagAlone) {
    Report(kNetProtocolCli2Game, kNetErrKickedByQSA);
    ASSERT_EQ(fApp->fTexts.size(), 1u);
    EXPECT_EQ(fApp->fTexts[0], std::to_string(voNetClientMgrMsg::kCmdDisableNet) +
                                   " yes You have been kicked by a QSA.");
    EXPECT_FALSE(NetCommTestNetErrorFlag());
}

TEST_F(NetCommErrors, AnUnknownProtocolIsNamedSo) {
    Report(static_cast<ENetProtocol>(250), kNetErrTimeout);
    ASSERT_EQ(fApp->fTexts.size(), 1u);
    EXPECT_NE(fApp->fTexts[0].find("protocol: Unknown protocol id\n"), std::string::npos);
}

TEST_F(NetCommErrors, BeforeStartUpAnErrorEndsTheLogIn) {
    Ngl::ReportNetError(kNetProtocolCli2Auth, kNetErrConnectFailed);
    for (int i = 0; i < 100 && !NetCommIsLoginComplete(); ++i)
        NetCommUpdate();
    EXPECT_TRUE(NetCommIsLoginComplete());
    EXPECT_EQ(NetCommGetAuthResult(), kNetErrConnectFailed);
    EXPECT_TRUE(fApp->fTexts.empty());
}

TEST_F(NetCommErrors, ANestedUpdateDoesNotPump) {
    // A completion that pumps again from inside the pump: the inner call
    // returns at once, so the second report waits for the next pump.
    int inner = 0;
    NetClientSetErrorHandler([&](ENetProtocol, ENetError) {
        ++inner;
        NetCommUpdate();
    });
    Ngl::ReportNetError(kNetProtocolCli2Auth, kNetErrTimeout);
    for (int i = 0; i < 100 && inner == 0; ++i)
        NetCommUpdate();
    EXPECT_EQ(inner, 1);
}

} // namespace
} // namespace test
