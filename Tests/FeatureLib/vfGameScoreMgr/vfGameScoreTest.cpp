// The score service against the loopback auth peer: each operation sends
// its request and posts its message to the receiver key with the values the
// reply settles; high scores need the server's leader boards.
#include "vfGameScoreMgr/vfGameScore.h"

#include "NetClientFixture.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "support/servers/AuthPeer.h"
#include "support/servers/NetResults.h"
#include "vfGameScoreMgr/vfGameScoreMsg.h"
#include "voNetGameLib/voNetCliAuth.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test {
namespace {

// Runs during static initialization, before any test, and nothing reads the pointer afterwards,
// hence maybe_unused.
[[maybe_unused]] const auto* const gUserData = UseTemporaryUserData();

std::string Str(const ST::string& text) {
    return std::string(text.c_str(), text.size());
}

// Each test gets a connected client and one receiver whose messages pile up in fMsgs in order of
// arrival. Nothing is removed until TearDown, so an index names the same message for the whole
// test.
class GameScoreTest : public NetClientFixture {
protected:
    void SetUp() override {
        NetCliAuthInstall();
        StartCore(Fast());
        fReceiver = fMgr->AddLoaded<RecordingReceiver>("Receiver", &fReceiverKey);
        // The crRef keeps the message, and the scores it refers to, readable after dispatch is
        // done with it.
        fReceiver->fOnReceive = [this](voMessage* msg) { fMsgs.emplace_back(msg); };
        const ST::string addr = Text(fPeer.Address());
        NetCliAuthStartConnect(&addr, 1);
        // Connecting finishes only while the client is pumped. A failed ASSERT in SetUp makes
        // gtest skip the test body, so no test runs unconnected.
        ASSERT_TRUE(PumpUntil([] { return NetCliAuthQueryConnected(); }));
    }
    void TearDown() override {
        // The messages and the scores they hold are released while the core still runs.
        fMsgs.clear();
        StopCore();
        fReceiverKey = voKey();
    }

    // Pumps until the receiver holds count messages.
    bool WaitForMessages(size_t count) {
        // Replies arrive by pumping but reach the receiver only when the dispatch queue is
        // processed, so each check does that first. The count is the total since the test began,
        // not the number of new messages: after four Create calls a test waits for 5.
        return PumpUntil([&] {
            fMgr->GetDispatch()->MsgQueueProcess();
            return fMsgs.size() >= count;
        });
    }
    template <class T>
    T* Msg(size_t i) {
        // Gives null for an index past the end or, through ConvertNoRef, for a message of another
        // type. The pointer is borrowed: fMsgs owns the message, which stays put when the vector
        // grows.
        return i < fMsgs.size() ? T::ConvertNoRef(fMsgs[i].Get()) : nullptr;
    }
    // A score created on the server, as its update message gives it.
    crRef<vfGameScore> Create(uint32_t owner, const char* name, int32_t value) {
        // The new message takes the next index: with 3 held, this waits for 4 and reads index 3.
        // That holds only if no earlier operation still owes a message.
        const size_t before = fMsgs.size();
        vfGameScore::Create(owner, name, kScoreTypeAccumAllowNegative, value, fReceiverKey);
        // EXPECT rather than ASSERT, because ASSERT can only return from a void function. On
        // failure the caller gets a null ref.
        EXPECT_TRUE(WaitForMessages(before + 1));
        auto* update = Msg<vfGameScoreUpdateMsg>(before);
        return update ? update->fScore : crRef<vfGameScore>();
    }

    TestResMgrScope fMgr; // before every key handle
    AuthPeer fPeer;
    RecordingReceiver* fReceiver = nullptr; // its key holds it
    voKey fReceiverKey;
    std::vector<crRef<voMessage>> fMsgs;
};

TEST_F(GameScoreTest, CreatedScoresAreFoundInTheServersOrder) {
    const crRef<vfGameScore> first = Create(1000, "Race", 10);
    ASSERT_TRUE(first);
    auto* made = Msg<vfGameScoreUpdateMsg>(0);
    EXPECT_EQ(made->fResult, kNetSuccess);
    EXPECT_EQ(made->GetReceiver(0), fReceiverKey);
    EXPECT_EQ(made->GetAllBCastFlags(), voMessage::kLocalPropagate);
    EXPECT_EQ(first->fScoreId, fPeer.Scores().at(0).id);
    EXPECT_EQ(first->GetOwner(), 1000u);
    EXPECT_EQ(Str(first->GetGameName()), "Race");
    EXPECT_EQ(first->GetGameType(), uint32_t(kScoreTypeAccumAllowNegative));
    EXPECT_EQ(first->GetPoints(), 10);
    Create(1000, "Race", 20);
    Create(1000, "Race", 30);
    Create(1001, "Race", 40); // another owner

    vfGameScore::Find(1000, "Race", fReceiverKey);
    ASSERT_TRUE(WaitForMessages(5));
    auto* list = Msg<vfGameScoreListMsg>(4);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->fResult, kNetSuccess);
    EXPECT_EQ(list->fOwnerId, 1000u);
    EXPECT_EQ(Str(list->fName), "Race");
    ASSERT_EQ(list->fScores.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // 10, 20, 30: the order in which they were created, without the 40 of owner 1001.
        EXPECT_EQ(list->fScores[i]->GetPoints(), 10 * (i + 1));
        EXPECT_EQ(list->fScores[i]->fScoreId, fPeer.Scores().at(i).id);
        EXPECT_NE(list->fScores[i].Get(), first.Get()) << "a list brings records of its own";
    }

    // Nothing found: the server's error, no scores.
    vfGameScore::Find(2000, "Race", fReceiverKey);
    ASSERT_TRUE(WaitForMessages(6));
    EXPECT_EQ(Msg<vfGameScoreListMsg>(5)->fResult, kNetErrScoreNoDataFound);
    EXPECT_TRUE(Msg<vfGameScoreListMsg>(5)->fScores.empty());
}

TEST_F(GameScoreTest, ALongGameNameIsCutWhenSent) {
    const std::string name(80, 'n');
    ASSERT_TRUE(Create(1, name.c_str(), 0));
    EXPECT_EQ(Msg<vfGameScoreUpdateMsg>(0)->fResult, kNetSuccess);
    // The server sees 63 of the 80 characters and still reports success, so names alike in their
    // first 63 characters look the same to it.
    EXPECT_EQ(fPeer.Scores().at(0).gameName, std::string(63, 'n'));
    EXPECT_EQ(Str(Msg<vfGameScoreUpdateMsg>(0)->fScore->GetGameName()), name)
        << "the local record keeps the name it was given";
}

TEST_F(GameScoreTest, SetAndAddChangePointsOnSuccessOnly) {
    crRef<vfGameScore> score = Create(1, "Race", 5);
    ASSERT_TRUE(score);
    score->SetPoints(50, fReceiverKey);
    ASSERT_TRUE(WaitForMessages(2));
    // The message refers to the very object SetPoints was called on, not to a new record.
    EXPECT_EQ(Msg<vfGameScoreUpdateMsg>(1)->fScore.Get(), score.Get());
    EXPECT_EQ(score->GetPoints(), 50);

    // Two adds before either answer both count, as they do on the server.
    score->AddPoints(3, fReceiverKey);
    score->AddPoints(4, fReceiverKey);
    ASSERT_TRUE(WaitForMessages(4));
    EXPECT_EQ(Msg<vfGameScoreUpdateMsg>(2)->fResult, kNetSuccess);
    EXPECT_EQ(Msg<vfGameScoreUpdateMsg>(3)->fResult, kNetSuccess);
    // 50 + 3 + 4. If each answer stored a total worked out when its request was sent, the second
    // would leave 54.
    EXPECT_EQ(score->GetPoints(), 57);
    EXPECT_EQ(fPeer.Scores().at(0).value, 57);

    // A score the server does not know: the error, the value kept.
    crRef<vfGameScore> unknown(new vfGameScore(999, 1, "Race", 0, 8), crStealRef);
    unknown->AddPoints(1, fReceiverKey);
    unknown->SetPoints(2, fReceiverKey);
    ASSERT_TRUE(WaitForMessages(6));
    for (size_t i : {4u, 5u}) {
        EXPECT_EQ(Msg<vfGameScoreUpdateMsg>(i)->fResult, kNetErrScoreNoDataFound);
        EXPECT_EQ(Msg<vfGameScoreUpdateMsg>(i)->fScore.Get(), unknown.Get());
    }
    EXPECT_EQ(unknown->GetPoints(), 8);
}

TEST_F(GameScoreTest, TransfersMovePointsOnlyWhenTheServerAgrees) {
    crRef<vfGameScore> a = Create(1, "Race", 30);
    crRef<vfGameScore> b = Create(2, "Race", 5);
    ASSERT_TRUE(a && b);

    a->TransferPoints(b.Get(), 100, fReceiverKey); // more than a holds
    ASSERT_TRUE(WaitForMessages(3));
    auto* failed = Msg<vfGameScoreTransferMsg>(2);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->fResult, kNetErrScoreNotEnoughPoints);
    EXPECT_EQ(failed->fSource.Get(), a.Get());
    EXPECT_EQ(failed->fDestination.Get(), b.Get());
    // The server turns down the whole transfer; it does not move the 30 that are there.
    EXPECT_EQ(a->GetPoints(), 30);
    EXPECT_EQ(b->GetPoints(), 5);

    a->TransferPoints(b.Get(), 12, fReceiverKey);
    ASSERT_TRUE(WaitForMessages(4));
    EXPECT_EQ(Msg<vfGameScoreTransferMsg>(3)->fResult, kNetSuccess);
    // 30 - 12 and 5 + 12; the sum of both scores stays 35 through every transfer.
    EXPECT_EQ(a->GetPoints(), 18);
    EXPECT_EQ(b->GetPoints(), 17);

    // All of it.
    b->TransferPoints(a.Get(), fReceiverKey);
    // The overload without a number moves the whole balance: 17 go back to the 18, giving 35 and
    // 0.
    ASSERT_TRUE(WaitForMessages(5));
    EXPECT_EQ(Msg<vfGameScoreTransferMsg>(4)->fResult, kNetSuccess);
    EXPECT_EQ(a->GetPoints(), 35);
    EXPECT_EQ(b->GetPoints(), 0);
    const auto server = fPeer.Scores();
    EXPECT_EQ(server.at(0).value, 35);
    EXPECT_EQ(server.at(1).value, 0);
}

TEST_F(GameScoreTest, DeleteSendsItsRequestAndPostsNothing) {
    crRef<vfGameScore> score = Create(1, "Race", 5);
    ASSERT_TRUE(score);
    score->Delete();
    ASSERT_TRUE(PumpUntil([&] { return fPeer.Scores().empty(); }));
    score->Delete(); // the server's error goes unnoticed
    ASSERT_TRUE(PumpUntil([&] { return fPeer.Messages(kCli2Auth_ScoreDelete).size() == 2; }));
    // An absent message cannot be waited for, so the client gets 50 ms for the reply to arrive and
    // then one pass over the queue. The one message counted below is Create's.
    PumpFor(std::chrono::milliseconds(50));
    fMgr->GetDispatch()->MsgQueueProcess();
    EXPECT_EQ(fMsgs.size(), 1u);
}

TEST_F(GameScoreTest, HighScoresNeedTheLeaderBoardCapability) {
    Create(1, "Race", 5);
    Create(2, "Race", 50);
    Create(3, "Race", 20);

    // Without the capability: answered at once, before any pumping.
    vfGameScore::FindHighScores(77, 2, "Race", fReceiverKey);
    // Only the queue is processed here, so the refusal must already have been posted by the client
    // itself.
    fMgr->GetDispatch()->MsgQueueProcess();
    ASSERT_EQ(fMsgs.size(), 4u);
    auto* refused = Msg<vfGameScoreListMsg>(3);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->fResult, kNetErrNotSupported);
    EXPECT_EQ(refused->fOwnerId, 77u);
    EXPECT_EQ(Str(refused->fName), "Race");
    EXPECT_TRUE(refused->fScores.empty());
    EXPECT_TRUE(fPeer.Messages(kCli2Auth_ScoreGetHighScores).empty());

    fPeer.SendServerCaps(fPeer.ReadyConnections().at(0), {0x1});
    // The caps travel as a message of their own; a search made before they arrive would be refused
    // as above.
    ASSERT_TRUE(PumpUntil([] { return NetCliAuthCheckCap(kCapsScoreLeaderBoards); }));
    vfGameScore::FindHighScores(77, 2, "Race", fReceiverKey);
    ASSERT_TRUE(WaitForMessages(5));
    auto* best = Msg<vfGameScoreListMsg>(4);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->fResult, kNetSuccess);
    EXPECT_EQ(best->fOwnerId, 77u) << "the age, not the scores' owners";
    // Two were asked for out of 50, 20 and 5, so the lowest is left out and the best comes first.
    ASSERT_EQ(best->fScores.size(), 2u);
    EXPECT_EQ(best->fScores[0]->GetPoints(), 50);
    EXPECT_EQ(best->fScores[1]->GetPoints(), 20);
    EXPECT_EQ(best->fScores[0]->GetOwner(), 2u);
}

} // namespace
} // namespace test
