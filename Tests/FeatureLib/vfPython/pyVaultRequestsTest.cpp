// Python code calling the vault request functions against the loopback
// auth peer's vault: friend invitations and their invite identifier, and
// the local player's device level from its chronicle.
#include "support/PageResMgr.h"
#include "support/ScriptPacks/ScriptPacks.h"
#include "support/VaultPeer.h"

#include "voNetCommon/voNetCommRecords.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultLookups.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace voVault;

// Runs vault request functions in a script engine, for a player whose chronicle folder starts
// empty. SetUp fills the server's store but downloads nothing, so a test can add nodes first and
// then call Download itself. Results are read as script text, from the player's node on the client
// and from the messages the peer recorded.
class VaultRequestScriptTest : public test::VaultPeerFixture<test::PageResMgrFixture> {
protected:
    static constexpr uint32_t kPlayer = 100;
    static constexpr uint32_t kChronicle = 110;
    static constexpr uint32_t kTakLevel = 111;

    void SetUp() override {
        VaultPeerFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(test::StartScriptEngine());
        // Brings the request functions into the script's namespace, so the tests can call them by
        // bare name.
        ASSERT_TRUE(test::RunScript("from Vosmar import *\n"));
        NetCommSetPlayerList({{kPlayer, "Ann", "female", 1}});
        NetCommSetActivePlayerRecord(kPlayer);
        AddNode(kPlayer, kNodeType_VNodeMgrPlayer);
        AddNode(kChronicle, kNodeType_Folder, kChronicleFolder);
        fStore.AddRef(kPlayer, kChronicle);
    }
    void TearDown() override {
        VaultPeerFixture::TearDown();
        NetCommSetPlayerList({});
    }
};

TEST_F(VaultRequestScriptTest, TakLevelReadsWithAutomaticBase) {
    Download(kPlayer);
    EXPECT_EQ(test::EvalScript("VtGetLocalTakLevel()"), "0"); // no entry
    // Restarting the client vault drops the nodes it holds, so the next Download has to fetch the
    // changed entry from the store.
    VaultDestroy();
    VaultInitialize();
    // The base follows the prefix: "0x10" is 16 and "010" is octal 8. Parsing stops at the first
    // character that does not fit, so "12abc" gives 12 and "x" gives 0. Naming std::pair once
    // fixes the type for the other braces.
    for (const auto& [value, level] :
         {std::pair{"0x10", "16"}, {"3", "3"}, {"x", "0"}, {"010", "8"}, {"12abc", "12"}}) {
        crRef<NetVaultNode> entry(new NetVaultNode, crStealRef);
        // The id is the same in each round, so the level must come from this round's value.
        entry->SetNodeId(kTakLevel);
        entry->SetNodeType(kNodeType_Chronicle);
        entry->SetString64(1, "PlayerTakLevel");
        entry->SetText(1, value);
        fStore.AddNode(*entry);
        fStore.AddRef(kChronicle, kTakLevel);
        Download(kPlayer);
        EXPECT_EQ(test::EvalScript("VtGetLocalTakLevel()"), level) << value;
        VaultDestroy();
        VaultInitialize();
    }
}

TEST_F(VaultRequestScriptTest, InvitationsKeepOneInviteIdentifier) {
    Download(kPlayer);
    const std::string at = "@x.org"; // 6 bytes
    // 57 letters and the 6-byte ending make 63 bytes, the longest address accepted here; one more
    // letter makes 64 and is refused.
    const std::string ok = std::string(63 - at.size(), 'a') + at;
    const std::string tooLong = "b" + ok;
    EXPECT_EQ(test::EvalScript("VtSendFriendInvite('" + tooLong + "')"),
              "TypeError: VtSendFriendInvite: Email address too long");
    // Gives a wrongly sent request time to reach the peer before the count is taken.
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(Count(test::kCli2Auth_SendFriendInviteRequest), 0u);

    EXPECT_EQ(test::EvalScript("VtSendFriendInvite('" + ok + "')"), "None");
    ASSERT_TRUE(PumpForMessages(test::kCli2Auth_SendFriendInviteRequest, 1));
    // The first invitation leaves its identifier on the player's node. The second must find and
    // reuse it, so it is compared there and in field 1 of both messages.
    const voUUID invite = VaultPlayerNode(VaultGetPlayerNode().Get()).GetInviteUuid();
    EXPECT_FALSE(invite.IsNull());
    EXPECT_EQ(test::EvalScript("VtSendFriendInvite('c@x.org', 'Bob')"), "None");
    ASSERT_TRUE(PumpForMessages(test::kCli2Auth_SendFriendInviteRequest, 2));
    EXPECT_EQ(VaultPlayerNode(VaultGetPlayerNode().Get()).GetInviteUuid(), invite);

    const auto sent = fPeer.Messages(test::kCli2Auth_SendFriendInviteRequest);
    // Asserted before the messages are indexed, since a shorter list would be read out of bounds.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].msg.Bytes(1), sent[1].msg.Bytes(1));
    EXPECT_EQ(sent[0].msg.Text(2), std::u16string(ok.begin(), ok.end()));
    // The first call passed no name, so the default goes out.
    EXPECT_EQ(sent[0].msg.Text(3), u"Friend");
    EXPECT_EQ(sent[1].msg.Text(3), u"Bob");
}

TEST_F(VaultRequestScriptTest, ErrorsAndDocs) {
    // No vault tree is downloaded, as the calls fail on their arguments and the rest read
    // docstrings. Strings are compared as plain text here, without quotes and with a real line
    // break.
    test::CheckScript({
        {"VtCreatePublicAge('x')", "TypeError: VtCreatePublicAge expects a vtAgeInfoStruct object"},
        {"VtRemovePublicAge(3)", "TypeError: VtRemovePublicAge expects a string"},
        {"VtGetPublicAgeList()", "TypeError: VtGetPublicAgeList expects a string"},
        {"VtSendFriendInvite(1)",
         "TypeError: VtSendFriendInvite expects a string and optionally another string"},
        {"VtSendFriendInvite('a', 2)",
         "TypeError: VtSendFriendInvite expects a string and optionally another string"},
        {"VtVaultDownload('x')", "TypeError: VtVaultDownload expects an unsigned int"},
        {"VtForceVaultNodeUpdate(None)",
         "TypeError: VtForceVaultNodeUpdate expects an unsigned int"},
        {"VtSendFriendInvite.__doc__",
         "Params: emailAddress, toName = \"Friend\"\nSends an email with invite code"},
        {"VtGetLocalTakLevel.__doc__", "returns local player's tak level"},
        {"VtVaultDownload.__doc__", "Params: nodeId\nDownloads the vault tree of the given nodeid"},
    });
}

} // namespace
