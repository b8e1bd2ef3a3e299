// Python code renaming the local player against the loopback auth peer's
// vault: only the local copy of the player node changes, marked for the
// vault's next save of changed nodes; nothing is sent by the call.
#include "support/PageResMgr.h"
#include "support/ScriptPacks/ScriptPacks.h"
#include "support/VaultPeer.h"

#include "voNetCommon/voNetCommRecords.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultLookups.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace voVault;

class PlayerNameScriptTest : public test::VaultPeerFixture<test::PageResMgrFixture> {
protected:
    static constexpr uint32_t kPlayer = 100;

    void SetUp() override {
        VaultPeerFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(test::StartScriptEngine());
        ASSERT_TRUE(test::RunScript("from Vosmar import *\n"));
        NetCommSetPlayerList({{kPlayer, "Ann", "female", 1}});
        NetCommSetActivePlayerRecord(kPlayer);
        AddNode(kPlayer, kNodeType_VNodeMgrPlayer);
    }
    void TearDown() override {
        VaultPeerFixture::TearDown();
        NetCommSetPlayerList({});
    }
};

TEST_F(PlayerNameScriptTest, TheNameChangesLocallyAndIsMarkedForSaving) {
    // Without a player node there is nothing to rename.
    EXPECT_EQ(test::EvalScript("VtChangePlayerName('Bea')"), "None");
    Download(kPlayer);
    crRef<RelVaultNode> player = VaultGetPlayerNode();
    ASSERT_NE(player, nullptr);
    player->SetDirtyFlags(0);
    EXPECT_EQ(test::EvalScript("(VtChangePlayerName('Bea'), VtChangeAvatar('Female'))"),
              "(None, None)");
    EXPECT_EQ(VaultPlayerNode(player.Get()).GetPlayerName(), ST::string("Bea"));
    EXPECT_EQ(player->GetDirtyFlags(), uint64_t(NetVaultNode::kIString64_1));
    EXPECT_TRUE(player->GetFieldFlags() & NetVaultNode::kIString64_1);
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(Count(test::kCli2Auth_VaultNodeSave), 0u);
}

} // namespace
