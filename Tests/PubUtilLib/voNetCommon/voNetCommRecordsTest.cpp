#include "voNetCommon/voNetCommRecords.h"

#include <gtest/gtest.h>

namespace {

NetCommPlayer Player(uint32_t id, const char* name) {
    NetCommPlayer player;
    player.playerInt = id;
    player.playerName = name;
    return player;
}

class NetCommRecords : public ::testing::Test {
protected:
    void TearDown() override { NetCommSetPlayerList({}); }
};

TEST_F(NetCommRecords, NoActivePlayerGivesTheEmptyPlayer) {
    EXPECT_EQ(NetCommGetPlayer().playerInt, 0u);
    EXPECT_TRUE(NetCommGetPlayer().playerName.empty());

    NetCommSetPlayerList({Player(7, "Ayla"), Player(9, "Bren")});
    EXPECT_EQ(NetCommGetPlayer().playerInt, 0u) << "a new list leaves no player active";
    NetCommSetActivePlayerRecord(9);
    EXPECT_EQ(NetCommGetPlayer().playerName, "Bren");
    NetCommSetActivePlayerRecord(0);
    EXPECT_EQ(NetCommGetPlayer().playerInt, 0u);
    NetCommSetActivePlayerRecord(8);
    EXPECT_EQ(NetCommGetPlayer().playerInt, 0u) << "an id not listed is no player";
}

TEST_F(NetCommRecords, ANewListLeavesNoPlayerActive) {
    NetCommSetPlayerList({Player(7, "Ayla"), Player(9, "Bren")});
    NetCommSetActivePlayerRecord(7);
    NetCommSetPlayerList({Player(9, "Bren")});
    EXPECT_EQ(NetCommGetPlayer().playerInt, 0u);
    ASSERT_EQ(NetCommGetPlayerList().size(), 1u);
    EXPECT_EQ(NetCommGetPlayerList()[0].playerName, "Bren");
}

TEST(NetCommAge, SpawnPointNamesAreCutToFitTheirZero) {
    NetCommAge age;
    EXPECT_TRUE(age.SpawnPtName().empty());
    EXPECT_EQ(age.ageVaultId, 0u);
    EXPECT_TRUE(age.ageInstId.IsNull());

    age.SetSpawnPtName("LinkInPointDefault");
    EXPECT_EQ(age.SpawnPtName(), "LinkInPointDefault");

    // 62 ASCII bytes and a two-byte character: 64 bytes, one too many for
    // the zero, so the whole character goes.
    const ST::string longName = ST::string(std::string(62, 'a')) + "\xc3\xa9";
    age.SetSpawnPtName(longName);
    EXPECT_EQ(age.SpawnPtName(), ST::string(std::string(62, 'a')));
    EXPECT_EQ(age.spawnPtName[63], '\0');

    age.SetSpawnPtName("x");
    EXPECT_EQ(age.SpawnPtName(), "x") << "a shorter name leaves nothing of the longer one";
}

TEST(NetCommAge, TheCurrentAndStartUpAgesAreTwoRecords) {
    NetCommGetAge().ageDatasetName = "Neighborhood";
    NetCommGetStartupAge().ageDatasetName = "StartUp";
    EXPECT_EQ(NetCommGetAge().ageDatasetName, "Neighborhood");
    EXPECT_EQ(NetCommGetStartupAge().ageDatasetName, "StartUp");
}

} // namespace
