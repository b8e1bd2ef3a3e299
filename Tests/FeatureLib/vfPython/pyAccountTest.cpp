// Python code calling the account functions over the comm layer's account
// records; refused player names complete at once, and the account-update
// message they broadcast is read back by a receiver.
#include "support/PageResMgr.h"
#include "support/RecordingReceiver.h"
#include "support/ScriptPacks/ScriptPacks.h"
#include "voDispatchBase.h"
#include "voMessage/voAccountUpdateMsg.h"
#include "voNetCommon/voNetCommRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class AccountScriptTest : public test::PageResMgrFixture {
protected:
    void SetUp() override {
        test::PageResMgrFixture::SetUp();
        ASSERT_TRUE(test::StartScriptEngine());
        ASSERT_TRUE(test::RunScript("from Vosmar import *\nimport VosmarConstants\n"));
        auto* receiver = new test::RecordingReceiver;
        fReceiverKey = fMgr->NewKey("Accounts", receiver, voLocation(0x1A1));
        fKeys.push_back(fReceiverKey);
        receiver->fOnReceive = [this](voMessage* msg) {
            if (auto* update = voAccountUpdateMsg::ConvertNoRef(msg))
                fUpdates.push_back(std::to_string(update->GetUpdateType()) + " " +
                                   std::to_string(update->GetResult()) + " " +
                                   std::to_string(update->GetPlayerInt()));
        };
        crgResMgr::Dispatch()->RegisterForExactType(voAccountUpdateMsg::Index(), fReceiverKey);
    }
    void TearDown() override {
        crgResMgr::Dispatch()->UnRegisterForExactType(voAccountUpdateMsg::Index(), fReceiverKey);
        fReceiverKey = voKey(); // the fixture's teardown checks that no key outlives it
        NetCommSetPlayerList({});
        NetCommGetAccount().accountName = "";
        test::PageResMgrFixture::TearDown();
    }
    std::vector<std::string> TakeUpdates() {
        crgResMgr::Dispatch()->MsgQueueProcess();
        return std::exchange(fUpdates, {});
    }

    voKey fReceiverKey;
    std::vector<std::string> fUpdates;
};

TEST_F(AccountScriptTest, PlayerListLeadsWithTheFirstVisitor) {
    struct ListCase {
        std::vector<NetCommPlayer> fPlayers;
        const char* fList;
    };
    const ListCase cases[] = {
        {{}, "[None]"},
        {{{1, "A", "male", 1}, {2, "B", "female", 3}},
         "[None, ('A', 1, 'male'), ('B', 2, 'female')]"},
        {{{1, "A", "male", 1}, {2, "V1", "female", 0}, {3, "C", "male", 1}, {4, "V2", "male", 0}},
         "[('V1', 2, 'female'), ('A', 1, 'male'), ('C', 3, 'male'), ('V2', 4, 'male')]"},
        {{{4000000000u, "Big", "male", 0}}, "[('Big', 4000000000, 'male')]"},
    };
    for (const ListCase& c : cases) {
        NetCommSetPlayerList(c.fPlayers);
        EXPECT_EQ(test::EvalScript("VtGetAccountPlayerList()"), c.fList);
    }
}

TEST_F(AccountScriptTest, AccountNameAndActivePlayer) {
    NetCommGetAccount().accountName = "tester";
    NetCommSetPlayerList({{7, "Ann", "female", 1}});
    test::CheckScript({
        {"VtGetAccountName()", "tester"},
        {"VtIsActivePlayerSet()", "False"},
    });
    NetCommSetActivePlayerRecord(7);
    EXPECT_EQ(test::EvalScript("VtIsActivePlayerSet()"), "True");
}

TEST_F(AccountScriptTest, RefusedNamesCompleteAtOnceWithTheNameError) {
    const std::string invalid = "1 28 0";
    for (const char* name : {"  ab  ", "a b", "\t a \n", ""}) {
        EXPECT_EQ(test::ExecScript("VtCreatePlayer('" + test::PyQuoted(name) + "', 'male', '')"),
                  "")
            << name;
        EXPECT_EQ(TakeUpdates(), std::vector<std::string>{invalid}) << name;
    }
    // Forty characters are one too many, however they are encoded.
    EXPECT_EQ(test::ExecScript("VtCreatePlayer('\\u00e9' * 40, 'male', '')"), "");
    EXPECT_EQ(TakeUpdates(), std::vector<std::string>{invalid});
}

TEST_F(AccountScriptTest, ErrorsDocsAndConstants) {
    test::CheckScript({
        {"VtSetActivePlayer('x')", "TypeError: VtSetActivePlayer expects a unsigned int"},
        {"VtDeletePlayer()", "TypeError: VtDeletePlayer expects a unsigned int"},
        {"VtCreatePlayer('a', 'b')", "TypeError: VtCreatePlayer expects three strings"},
        {"VtCreatePlayer('a', 'b', 3)", "TypeError: VtCreatePlayer expects three strings"},
        {"VtChangePassword(None)", "TypeError: VtChangePassword expects a string"},
        {"VtGetAccountPlayerList.__doc__",
         "Returns list of players associated with the current account"},
        {"VtCreatePlayer.__doc__",
         "Params: playerName, avatarShape, invitation\nCreates a new player"},
        {"VtChangePassword.__doc__", "Params: password\nChanges the current account's password"},
        {"[(m.name, int(m)) for m in VosmarConstants.VtAccountUpdateType]",
         "[('kCreatePlayer', 1), ('kDeletePlayer', 2), ('kUpgradePlayer', 3), ('kActivePlayer', "
         "4), ('kChangePassword', 5)]"},
    });
    EXPECT_TRUE(TakeUpdates().empty());
}

} // namespace
