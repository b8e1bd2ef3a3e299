// A link carried out online, end to end: the linking manager's join runs the
// updater against the loopback file peer (which serves the age's ".age" file
// and its room, a page from the page writer), asks the loopback auth peer for
// the age, joins the loopback game peer on the configured client port,
// downloads the age's vault from the auth peer's store, loads the rooms,
// announces the player, asks the game peer for the members and the age's
// state, and ends with clickables enabled and the player in the age. Each
// way a join can fail against these peers ends it with its text and
// disables the network.
#include "voNetClient/voNetLinkingMgr.h"

#include "CoreLib/crStream.h"
#include "LampState.h"
#include "LinkingFixture.h"
#include "PubUtilLib/voSDL/SDLTestSupport.h"
#include "support/UserData.h"
#include "support/servers/GamePeer.h"
#include "support/servers/OnlineSession.h"
#include "vfPatcher/vfPatcher.h"
#include "vnNetBase/voNetCore.h"
#include "voAgeLoader/voResPatcher.h"
#include "voMessage/voClientMsg.h"
#include "voNetMessage/voNetMsgRoomsList.h"
#include "voNetMessage/voNetMsgServerToClient.h"
#include "voResMgr/voKeyFinder.h"
#include "voResMgr/voRegistryNode.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

namespace test {
namespace {

[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

using Rules = voNetCommon::LinkingRules::Rules;

constexpr uint32_t kPlayer = 7;
constexpr uint32_t kPlayerInfo = 71;
constexpr uint32_t kAgeVault = 50;
const voLocation kDock((6u << 16) + 33 + 1, 0);

// What the peers know of the age; each gap is one way a join fails.
struct AgeOnPeers {
    bool manifest = true; // the file peer has the age's manifest
    bool ageFile = true;  // which lists the ".age" file
    bool authAge = true;  // the auth peer knows the age
    uint32_t vaultId = kAgeVault;
    bool player = true; // the log-in chose the player
};

class OnlineLinkingTest : public LinkingFixture, public sdltest::SDLEnv {
protected:
    void StartNetwork() override {
        // The updater writes under "dat/", the game's data folder as seen
        // from the working directory; here that names the fixture's data
        // folder itself.
        fOldDir = std::filesystem::current_path();
        std::filesystem::current_path(PageResMgrFixture::fDir.Path());
        std::filesystem::create_directory_symlink(".", PageResMgrFixture::fDir.Path() / "dat");
        fClient->fOnReceive = [this](voMessage* msg) {
            if (auto* client = voClientMsg::ConvertNoRef(msg))
                fClientCommands.push_back(client->GetClientMsgFlag());
        };
        // The state descriptions, before the manager takes the state manager.
        Begin();
        Parse(kLampStateDesc);
        fSession.Start();
        SetClientPort(fGame.Port());
        vfPatcher::InstallFactory();
        voResPatcher::Shutdown(); // a fresh updater: the game code not yet asked for
    }
    void StopNetwork() override {
        // A disabled network stopped the core without waiting for its
        // connections, and the comm layer's shutdown does not wait for a
        // core already stopped: the test finishes that stop with a waiting
        // one, so that nothing of this session reaches the next test's.
        if (fNet->GetFlagsBit(voNetClientApp::kDisabled)) {
            NetClientInitialize();
            NetClientDestroy(true);
        }
        fSession.Stop();
        voResPatcher::Shutdown();
        voSDLMgr::GetInstance()->SetNetApp(nullptr);
        std::filesystem::current_path(fOldDir);
    }
    void TearDown() override {
        LinkingFixture::TearDown();
        End();
    }

    // The peers' side of the age, the account and the player's vault, and
    // the log-in with the player chosen.
    void Serve(const AgeOnPeers& age) {
        FilePeer& file = fSession.file;
        file.AddGroup("SecurePreloader");
        if (age.manifest) {
            file.AddGroup("Teledahn");
            if (age.ageFile)
                file.AddFile("Teledahn", {"dat/Teledahn.age", "dat/Teledahn.age",
                                          "SequencePrefix=6\nPage=Dock,1\n", 0});
            file.AddFile("Teledahn", {"dat/Teledahn_District_Dock.vrp",
                                      "dat/Teledahn_District_Dock.vrp.gz", DockPage(), 0});
        }
        AuthPeer& auth = fSession.auth;
        auth.AddAccount(OnlineSession::kAccount, OnlineSession::kPassword,
                        {{kPlayer, "Ann", "female", 1}});
        if (age.authAge)
            auth.AddAge("Teledahn", 5, age.vaultId);
        auth.SetGameServerHost(AuthPeer::kLoopbackHost);

        using namespace voVault;
        crRef<NetVaultNode> player(new NetVaultNode, crStealRef);
        player->SetNodeId(kPlayer);
        player->SetNodeType(kNodeType_VNodeMgrPlayer);
        fSession.store.AddNode(*player);
        crRef<NetVaultNode> info(new NetVaultNode, crStealRef);
        info->SetNodeId(kPlayerInfo);
        info->SetNodeType(kNodeType_PlayerInfo);
        info->SetUInt32(1, kPlayer);
        fSession.store.AddNode(*info);
        fSession.store.AddRef(kPlayer, kPlayerInfo);
        crRef<NetVaultNode> ageNode(new NetVaultNode, crStealRef);
        ageNode->SetNodeId(kAgeVault);
        ageNode->SetNodeType(kNodeType_VNodeMgrAge);
        fSession.store.AddNode(*ageNode);

        // An initial state of an object in the room.
        fGame.AddInitialState(*LampState(voUoid(kDock, voSceneObject::Index(), "Lamp"), 4, true));

        ASSERT_EQ(fSession.LogIn(), kNetSuccess);
        if (!age.player)
            return;
        NetCommSetActivePlayer(kPlayer, nullptr);
        ASSERT_TRUE(PumpFramesUntil(
            [] { return NetCommGetPlayer().playerInt == kPlayer && VaultGetNode(kPlayerInfo); }));
    }

    // The room's page as the page writer makes it; the file is then removed,
    // so that only the updater brings it.
    std::string DockPage() {
        EXPECT_TRUE(fMgr->CreatePage(kDock, "Teledahn", "Dock"));
        const voKey node = fMgr->NewKey("Teledahn_Dock", new voSceneNode, kDock);
        const std::string path = WritePageFile({node}, kDock, "Teledahn", "Dock");
        fMgr->Unload(node);
        const std::string bytes = TempDir::ReadFile(path);
        std::filesystem::remove(path);
        return bytes;
    }

    void LinkToTeledahn() {
        SendLink("Teledahn", Rules::kBasicLink);
        ASSERT_EQ(CurrentAge(), "Teledahn");
        EXPECT_EQ(Linking()->GetQueuedOpcodes(), (std::vector<int>{2})) << "first link: join only";
    }
    bool JoinEnded() { return !Linking()->IsJoining() && Linking()->IsLinkedIn(); }

    size_t ClientMsgs(int type) const {
        return size_t(std::count(fClientCommands.begin(), fClientCommands.end(), type));
    }

    OnlineSession fSession;
    GamePeer fGame;
    std::vector<int> fClientCommands; // of the client messages, in order
    std::filesystem::path fOldDir;
};

TEST_F(OnlineLinkingTest, AJoinUpdatesAsksJoinsDownloadsLoadsAndEntersTheAge) {
    ASSERT_NO_FATAL_FAILURE(Serve({}));
    LinkToTeledahn();
    ASSERT_TRUE(PumpFramesUntil([&] { return Logged("Local: Loading player female"); }));

    // The update: the age's manifest, its files in the data folder, the
    // downloaded room registered in place of the written one.
    EXPECT_TRUE(fSession.file.WaitForMessage(kCli2File_ManifestRequest, 2));
    EXPECT_EQ(TempDir::ReadFile(PageResMgrFixture::fDir / "Teledahn.age"),
              "SequencePrefix=6\nPage=Dock,1\n");
    voRegistryPageNode* page = fMgr->FindPage(kDock);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetPagePath(), voFileName("dat/Teledahn_District_Dock.vrp"));
    // The age request, the join on the configured port, the age vault.
    EXPECT_EQ(fSession.auth.Messages(kCli2Auth_AgeRequest).size(), 1u);
    EXPECT_EQ(fGame.JoinedConnections().size(), 1u);
    EXPECT_EQ(NetCommGetAge().ageVaultId, kAgeVault);
    EXPECT_TRUE(VaultGetNode(kAgeVault)) << "the age's vault downloaded";
    EXPECT_FALSE(fNet->GetFlagsBit(voNetClientApp::kLinkingToOfflineAge));
    // The rooms: the age's keys asked of the client, the room's scene node
    // from the downloaded page reported as paged in.
    EXPECT_EQ(ClientMsgs(voClientMsg::kLoadAgeKeys), 1u);
    EXPECT_EQ(fRoomsPagedIn, (std::vector<voKey>{voKeyFinder::Instance().FindSceneNodeKey(kDock)}));
    ASSERT_TRUE(fRoomsPagedIn.at(0));

    AvatarPagesIn();
    ASSERT_TRUE(PumpFramesUntil([&] { return JoinEnded(); }));
    EXPECT_FALSE(fNet->GetFlagsBit(voNetClientApp::kDisabled)) << NetLogLines("ERR").size();
    EXPECT_TRUE(fGame.WaitForNetMsg(voNetMsgMembersListReq::Index()));
    ASSERT_TRUE(fGame.WaitForNetMsg(voNetMsgGameStateRequest::Index()));
    for (const GamePeer::NetMsg& sent : fGame.NetMessages()) {
        if (sent.classIndex != voNetMsgGameStateRequest::Index())
            continue;
        voNetMsgGameStateRequest request;
        crReadOnlyStream in(static_cast<int>(sent.bytes.size()),
                            reinterpret_cast<const uint8_t*>(sent.bytes.data()));
        ASSERT_NE(request.PeekBuffer(&in), 0);
        EXPECT_TRUE(request.IsBitSet(voNetMessage::kInitialAgeStateRequest));
        EXPECT_TRUE(request.IsSystemMessage());
        EXPECT_TRUE(request.NeedsReliableSend());
    }
    EXPECT_TRUE(Logged("Initial age SDL count: 1"));
    EXPECT_TRUE(Logged("Got all initial SDL states"));
    EXPECT_EQ(fClient->Count(voInputIfaceMgrMsg::Index()), 1u) << "clickables enabled";
    EXPECT_TRUE(fNet->GetFlagsBit(voNetClientApp::kPlayingGame));
    EXPECT_FALSE(fNet->GetFlagsBit(voNetClientApp::kLoadingInitialAgeState));
    EXPECT_TRUE(Linking()->IsEnabled());
    EXPECT_EQ(JoinerSteps(),
              (std::vector<std::string>{
                  "Next:kNoOp (age updated)", "Next:kLoadAge (vault downloaded)", "Exec:kLoadAge",
                  "Next:kLoadPlayer", "Exec:kLoadPlayer", "Next:kPropagatePlayer",
                  "Exec:kPropagatePlayer", "Next:kRequestAgeState", "Exec:kRequestAgeState",
                  "Next:kEnableClickables", "Exec:kEnableClickables", "Next:kNotifyAgeLoaded",
                  "Exec:kNotifyAgeLoaded"}));
    // Joined ("Age joined"): the player's info names the age and is online.
    const crRef<RelVaultNode> info = VaultGetNode(kPlayerInfo);
    ASSERT_TRUE(info);
    EXPECT_EQ(VaultPlayerInfoNode(info.Get()).GetOnline(), 1);
    EXPECT_EQ(VaultPlayerInfoNode(info.Get()).GetAgeInstName(),
              Linking()->GetAgeLink()->GetAgeInfo()->GetAgeInstanceName());
    EXPECT_EQ(ClientMsgs(voClientMsg::kQuit), 0u);
}

struct FailureCase {
    const char* name;
    AgeOnPeers age;
    const char* text; // the start of the join's failure text
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class OnlineJoinFailure : public OnlineLinkingTest,
                          public testing::WithParamInterface<FailureCase> {};

TEST_P(OnlineJoinFailure, EndsTheJoinWithItsTextAndDisablesTheNetwork) {
    const FailureCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Serve(c.age));
    LinkToTeledahn();
    ASSERT_TRUE(PumpFramesUntil([&] { return JoinEnded(); }));
    EXPECT_EQ(NetLogLines(std::string("ERR: ") + c.text).size(), 1u);
    EXPECT_TRUE(fNet->GetFlagsBit(voNetClientApp::kDisabled));
    EXPECT_EQ(ClientMsgs(voClientMsg::kQuit), 1u) << "not yet playing: the client quits";
    EXPECT_FALSE(fNet->GetFlagsBit(voNetClientApp::kPlayingGame));
    EXPECT_TRUE(Linking()->IsEnabled()) << "enabled again after a failed join too";
    EXPECT_EQ(Linking()->GetNumQueuedOps(), 0u);
    EXPECT_EQ(fClient->Count(voInputIfaceMgrMsg::Index()), 0u);
    // A join that names no player is never asked for.
    if (!c.age.player) {
        EXPECT_TRUE(fSession.auth.Messages(kCli2Auth_AgeRequest).empty());
        EXPECT_TRUE(fGame.JoinedConnections().empty());
    }
    // Not joined: the player's info is left as it was.
    if (const crRef<RelVaultNode> info = VaultGetNode(kPlayerInfo)) {
        EXPECT_EQ(VaultPlayerInfoNode(info.Get()).GetOnline(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Peers, OnlineJoinFailure,
    testing::Values(
        FailureCase{"NoManifest", {.manifest = false}, "Update Failed: "},
        FailureCase{"AgeUnknownToAuth", {.authAge = false}, "LinkToAge failed"},
        FailureCase{"AgeVaultMissing", {.vaultId = 51}, "Failed to download age vault"},
        FailureCase{
            "NoActivePlayer", {.player = false}, "Failed to join age Teledahn: no active player"},
        FailureCase{"NoAgeFile",
                    {.ageFile = false},
                    "Failed to load age Teledahn: Could not open .age file for Teledahn"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

} // namespace
} // namespace test
