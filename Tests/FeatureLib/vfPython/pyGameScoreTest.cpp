// Python code calling vtGameScore against the loopback auth peer: scores
// are created and changed on the peer, and the outcome messages reach a
// receiver whose key the script passes; the test reads them back.
#include "vfPython/pyGameScore.h"
#include "vfPython/pyGameScoreMsg.h"

#include "support/PageResMgr.h"
#include "support/RecordingReceiver.h"
#include "support/ScriptPacks/ScriptPacks.h"
#include "support/VaultPeer.h"
#include "vfGameScoreMgr/vfGameScoreMsg.h"
#include "vfPython/pyKey.h"
#include "voDispatchBase.h"
#include "voNetCommon/voNetCommRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Scripts pass the key "k" to the score calls, and the receiver behind it sorts what comes back:
// every score message goes to fMessages, and updates and transfers also leave their score or
// result in a list of their own. The tests wrap those entries for Python and read them there.
class GameScoreScriptTest : public test::VaultPeerFixture<test::PageResMgrFixture> {
protected:
    void SetUp() override {
        VaultPeerFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that method, so this one has to stop
        // by itself.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(test::StartScriptEngine());
        ASSERT_TRUE(test::RunScript("from Vosmar import *\nimport VosmarConstants\n"));
        auto* receiver = new test::RecordingReceiver;
        fReceiverKey = fMgr->NewKey("Scores", receiver, voLocation(0x1A2));
        fKeys.push_back(fReceiverKey);
        // The messages are held by reference so that they can still be read after delivery. A list
        // message ends up in fMessages alone, which is why the counts given to BindUpdate are not
        // shifted by it.
        receiver->fOnReceive = [this](voMessage* msg) {
            if (auto* score = vfGameScoreMsg::ConvertNoRef(msg))
                fMessages.push_back(crRef<vfGameScoreMsg>(score));
            if (auto* update = vfGameScoreUpdateMsg::ConvertNoRef(msg))
                fUpdates.push_back(update->fScore);
            else if (auto* transfer = vfGameScoreTransferMsg::ConvertNoRef(msg))
                fTransfers.push_back(transfer->fResult);
        };
        test::PublishInMain("k", pyKey::NewCopy(fReceiverKey));
    }
    void TearDown() override {
        // The Python wrappers go first, then the references held here, and last the base fixture
        // with the resource manager the key belongs to.
        EXPECT_EQ(test::ExecScript("k = a = b = m = None\n"), "");
        fUpdates.clear();
        fMessages.clear();
        fReceiverKey = voKey();
        VaultPeerFixture::TearDown();
    }
    // Pumps until that many update messages are in, then binds the last
    // one's score under the name.
    void BindUpdate(const char* name, size_t count) {
        // Pumping brings in the peer's answer, and processing the queue hands the resulting
        // message to the receiver; both are needed in each round. The count is a total for the
        // test, hence 1, 2 and 3 in the first test. A timeout returns only from this helper and
        // leaves the name as it was.
        ASSERT_TRUE(PumpUntil([&] {
            crgResMgr::Dispatch()->MsgQueueProcess();
            return fUpdates.size() >= count;
        }));
        test::PublishInMain(name, pyGameScore::New(fUpdates.back().Get()));
    }

    voKey fReceiverKey;
    std::vector<crRef<vfGameScore>> fUpdates;
    std::vector<int> fTransfers;
    std::vector<crRef<vfGameScoreMsg>> fMessages;
};

TEST_F(GameScoreScriptTest, PointsChangeOnTheSharedRecord) {
    EXPECT_EQ(test::EvalScript("vtGameScore.createGlobalScore('Race', 1, 10, k)"), "None");
    BindUpdate("a", 1);
    test::CheckScript({
        {"(a.getName(), a.getGameType(), a.getOwnerID(), a.getPoints())", "('Race', 1, 0, 10)"},
        {"a.addPoints(5, k)", "None"},
    });
    // addPoints itself returns None; its effect shows once the second update is in, with 10 + 5 =
    // 15 points.
    BindUpdate("a", 2);
    EXPECT_EQ(test::EvalScript("a.getPoints()"), "15");

    EXPECT_EQ(test::EvalScript("vtGameScore.createScore(77, 'Pot', 1, 7, k)"), "None");
    BindUpdate("b", 3);
    // Points 0 moves everything the source holds.
    EXPECT_EQ(test::EvalScript("b.transferPoints(a, key=k)"), "None");
    ASSERT_TRUE(PumpUntil([&] {
        crgResMgr::Dispatch()->MsgQueueProcess();
        return !fTransfers.empty();
    }));
    // All 7 points of b move to a, giving 15 + 7 = 22. Neither name was bound again after the
    // transfer, so both wrappers read the shared record. The tuple runs from left to right: after
    // remove, a reads as empty and addPoints does nothing.
    test::CheckScript({
        {"(b.getPoints(), a.getPoints(), b.getOwnerID())", "(0, 22, 77)"},
        {"(a.remove(), a.getPoints(), a.getName(), a.addPoints(1, k))", "(None, 0, '', None)"},
    });
}

TEST_F(GameScoreScriptTest, MessagesWrapTheirKindAndGuardTheResult) {
    // Without the leader-board capability the list comes back at once.
    EXPECT_EQ(test::EvalScript("vtGameScore.findGlobalHighScores('Race', 5, k)"), "None");
    crgResMgr::Dispatch()->MsgQueueProcess();
    // One pass over the queue is enough because no answer from the peer is involved. The list
    // carries a failure, so getScores raises below, whereas a fresh list message without scores
    // gives an empty tuple.
    ASSERT_EQ(fMessages.size(), 1u);
    test::PublishInMain("m", pyGameScoreMsg::New(fMessages[0].Get()));
    test::CheckScript({
        {"type(m).__name__", "vtGameScoreListMsg"},
        {"isinstance(m, vtGameScoreMsg)", "True"},
        {"(m.getName(), m.getOwnerID())", "('Race', 0)"},
        {"m.getScores()", "RuntimeError: Not Supported"},
    });

    EXPECT_EQ(test::EvalScript("vtGameScore.createGlobalScore('Race', 1, 3, k)"), "None");
    BindUpdate("a", 1);
    test::PublishInMain("m", pyGameScoreMsg::New(fMessages.back().Get()));
    test::CheckScript({
        {"type(m).__name__", "vtGameScoreUpdateMsg"},
        {"m.getScore().getPoints()", "3"},
    });
    auto* empty = new vfGameScoreListMsg;
    test::PublishInMain("m", pyGameScoreMsg::New(empty));
    // Gives up the test's own reference. The wrapper must hold one itself, as getScores is still
    // called on the message below.
    empty->UnRef();
    test::PublishInMain("n", pyGameScoreMsg::New(nullptr));
    test::CheckScript({
        {"m.getScores()", "()"},
        {"n.__class__.__name__", "vtGameScoreMsg"},
        {"vtGameScoreListMsg()",
         "RuntimeError: Cannot create vtGameScoreListMsg objects from Python"},
        {"vtGameScoreMsg()", "RuntimeError: Cannot create vtGameScoreMsg objects from Python"},
        {"vtGameScoreTransferMsg.__doc__", "Game Score message indicating a score point transfer"},
    });
    // TearDown clears k, a, b and m but not n.
    EXPECT_EQ(test::ExecScript("n = None"), "");
}

TEST_F(GameScoreScriptTest, AgeAndPlayerScoresNeedTheirVaultNodes) {
    // Outside an age and without a player's vault, nothing goes out.
    test::CheckScript({
        {"vtGameScore.createAgeScore('Race', 1, 3, k)", "None"},
        {"vtGameScore.createPlayerScore('Race', 1, 3, k)", "None"},
        {"vtGameScore.findAgeScores('Race', k)", "None"},
        {"vtGameScore.findAgeHighScores('Race', 3, k)", "None"},
    });
    // There is no event to wait for when nothing should happen, so this pumps for a fixed time
    // before checking both the receiver and the peer.
    PumpFor(std::chrono::milliseconds(200));
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_TRUE(fMessages.empty());
    EXPECT_TRUE(fPeer.Scores().empty());
}

TEST_F(GameScoreScriptTest, ErrorsDocsAndConstants) {
    // The key is optional for createGlobalScore but must be a real vtKey where given, so 'x' is
    // refused. For findScores it is required, and None doesn't count as one.
    test::CheckScript({
        {"vtGameScore()", "RuntimeError: Cannot create vtGameScore objects from Python"},
        {"vtGameScore.createGlobalScore(3, 1)",
         "TypeError: createGlobalScore expects a string, an int, an optional int, and an "
         "optional vtKey"},
        {"vtGameScore.createGlobalScore('a', 1, 0, 'x')",
         "TypeError: createGlobalScore expects a string, an int, an optional int, and an "
         "optional vtKey"},
        {"vtGameScore.findGlobalScores('a')",
         "TypeError: findGlobalScores expects a string and a vtKey"},
        {"vtGameScore.findScores(1, 'a', None)",
         "TypeError: findScore expects an int, a string, and a vtKey"},
        {"vtGameScore.findGlobalHighScores('a', 'b', k)",
         "TypeError: findGlobalHighScores expects a string, an int, and a vtKey"},
        {"vtGameScore.__doc__", "Vosmar Game Score"},
        {"vtGameScore.addPoints.__doc__", "Params: points, key=None\nAdds points to the score"},
        {"[(m.name, int(m)) for m in VosmarConstants.VtGameScoreTypes]",
         "[('kFixed', 0), ('kAccumulative', 1), ('kAccumAllowNegative', 2)]"},
    });
}

} // namespace
