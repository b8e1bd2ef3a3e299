// The comm layer's error handlers, pump guard and the account and
// notice completions, with the messages they post read back; and what an
// error means for a connect that waits on the loopback gatekeeper.
#include "voNetClientComm/voNetComm.h"

#include "support/RecordingReceiver.h"
#include "support/TestResMgr.h"
#include "support/servers/OnlineSession.h"
#include "support/servers/RawListener.h"
#include "vnAsyncCore/voAsyncCore.h"
#include "vnNetBase/voNetCore.h"
#include "vnNetBase/voNetTrans.h"
#include "voMessage/voNetClientMgrMsg.h"
#include "voNetApp.h"
#include "voNetGameLib/voNetCliAuth.h"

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
    }
    void TearDown() override {
        NetCommShutdown();
        voNetApp::SetInstance(nullptr);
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

    // The error destroyed the connections; shutting down and starting again
    // gives a working core, whose errors arrive again.
    NetCommShutdown();
    NetCommStartup();
    NetCommAuthenticate(nullptr); // a log-in begins, as the console log-in begins it
    Ngl::ReportNetError(kNetProtocolCli2Auth, kNetErrConnectFailed);
    for (int i = 0; i < 100 && !NetCommIsLoginComplete(); ++i)
        NetCommUpdate();
    EXPECT_EQ(NetCommGetAuthResult(), kNetErrConnectFailed);
}

TEST_F(NetCommErrors, AKickIsNamedSo) {
    Report(kNetProtocolCli2Game, kNetErrKickedByQSA);
    ASSERT_EQ(fApp->fTexts.size(), 1u);
    EXPECT_EQ(fApp->fTexts[0], std::to_string(voNetClientMgrMsg::kCmdDisableNet) +
                                   " yes You have been kicked by a QSA.");
}

TEST_F(NetCommErrors, AnUnknownProtocolIsNamedSo) {
    Report(static_cast<ENetProtocol>(250), kNetErrTimeout);
    ASSERT_EQ(fApp->fTexts.size(), 1u);
    EXPECT_NE(fApp->fTexts[0].find("protocol: Unknown protocol id\n"), std::string::npos);
}

TEST_F(NetCommErrors, BeforeStartUpAnErrorEndsTheLogIn) {
    NetCommAuthenticate(nullptr); // a log-in begins, as the console log-in begins it
    ASSERT_FALSE(NetCommIsLoginComplete());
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

// The same, started against the loopback peers, which name the auth peer
// through the gatekeeper.
class NetCommErrorsOnline : public testing::Test {
protected:
    void SetUp() override {
        fApp = new DisableRecorder;
        fMgr->MakeKey("NetApp", fApp);
        voNetApp::SetInstance(fApp);
        fSession.Start();
        SetAuthSrvHostname("");
        fSession.gate.SetAuthServer(fSession.auth.Address());
    }
    void TearDown() override {
        fSession.Stop();
        voNetApp::SetInstance(nullptr);
    }
    void Report(ENetProtocol protocol, ENetError error) {
        NetCommActivatePostInitErrorHandler();
        Ngl::ReportNetError(protocol, error);
        OnlineSession::PumpUntil([&] { return !fApp->fTexts.empty(); });
    }
    static std::string DisableText(ENetError error, const char* protocol) {
        return std::to_string(voNetClientMgrMsg::kCmdDisableNet) + " yes Network error " +
               std::to_string(error) + ", " +
               ST::string::from_wchar(NetErrorToString(error)).c_str() +
               ".\nprotocol: " + protocol + "\n";
    }

    TestResMgrScope fMgr;
    DisableRecorder* fApp = nullptr;
    OnlineSession fSession;
};

// A second start keeps the core running when an error gives the comm
// layer's start up: the gatekeeper's requests are not cancelled, so only the
// comm layer's own record of the error can end a connect's wait.
struct SecondStart {
    SecondStart() { NetClientInitialize(); }
    ~SecondStart() { NetClientDestroy(true); }
};

TEST_F(NetCommErrorsOnline, AfterAnErrorAConnectDoesNotWaitForTheGateKeeper) {
    SetGateKeeperSrvHostname(
        OnlineSession::Text("127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort())));
    NetConnectionDelays delays = NetGetConnectionDelays();
    delays.silenceMs = 100; // a wait not given up ends with the gatekeeper's failure
    NetSetConnectionDelays(delays);
    SecondStart start;
    Report(kNetProtocolCli2Game, kNetErrTimeout);
    ASSERT_EQ(fApp->fTexts.size(), 1u);
    NetCommConnect();
    EXPECT_EQ(fApp->fTexts, std::vector<std::string>{DisableText(kNetErrTimeout, "Game Server")})
        << "the connect waited until the gatekeeper failed";
}

TEST_F(NetCommErrorsOnline, AfterAKickAConnectStillWaitsForTheGateKeeper) {
    SecondStart start;
    Report(kNetProtocolCli2Game, kNetErrKickedByQSA);
    ASSERT_EQ(fApp->fTexts.size(), 1u);
    NetCommConnect();
    EXPECT_EQ(fSession.gate.Messages(kCli2GateKeeper_AuthSrvIpAddressRequest).size(), 1u);
    EXPECT_TRUE(OnlineSession::PumpUntil(NetCliAuthQueryConnected))
        << "the connect went on without the gatekeeper's answer";
    EXPECT_EQ(fSession.auth.AcceptedCount(), 1u);
}

TEST_F(NetCommErrorsOnline, AfterARestartAConnectWaitsForTheGateKeeperAgain) {
    // No address names the loopback host on the client port.
    RawListener noAddress;
    SetClientPort(noAddress.Port());
    Report(kNetProtocolCli2Auth, kNetErrTimeout);
    ASSERT_EQ(fApp->fTexts.size(), 1u);
    NetCommShutdown();
    NetCommStartup();
    NetCommConnect();
    // The last session's error must not end this wait: the connect takes the
    // gatekeeper's answer instead of going on with no address.
    EXPECT_TRUE(OnlineSession::PumpUntil(
        [&] { return NetCliAuthQueryConnected() || noAddress.AcceptedCount() > 0; }));
    EXPECT_TRUE(NetCliAuthQueryConnected());
    EXPECT_EQ(fSession.auth.AcceptedCount(), 1u);
    EXPECT_EQ(noAddress.AcceptedCount(), 0u);
}

} // namespace
} // namespace test
