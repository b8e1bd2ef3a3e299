/*
 * Covers the network application classes: flag inheritance between messages, the answers of a
 * client that overrides only its log, numbered flag bits, the installed instance and factory
 * registration. The last two tests check the shared double against that bare client, then its
 * recording of sends and its scope object. The installed instance is static state shared by the
 * whole program, so every test runs on a fixture that clears it afterwards. Debug lines and game
 * messages reach an application through that instance.
 */
#include "NetTestSupport.h"
#include "support/NetAppDouble.h"
#include "support/RecordingReceiver.h"

#include "vnFactory/voFactory.h"
#include "vnNetCommon/vnNetCommonCreatable.h"
#include "voNetApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using test::TestMsg;
using M = voMessage;

namespace {

// A client application that overrides nothing but its log.
class BareClientApp : public voNetClientApp {
public:
    // Keeps the lines in order of arrival, so a test can compare the whole log at once.
    void Log(const ST::string& text) override { fLines.emplace_back(text.c_str()); }
    std::vector<std::string> fLines;
};

// Clearing the instance after each test keeps one test's application from being found by the next;
// InstanceAndDebugLines relies on starting with none installed.
class NetAppTest : public testing::Test {
protected:
    void TearDown() override { voNetApp::SetInstance(nullptr); }
};

} // namespace

TEST_F(NetAppTest, InheritNetMsgFlags) {
    // A row with hasParent false passes a null parent, and its parent flags then go unused. The
    // expected value is the child's complete flag word, so an unwanted change to any bit fails the
    // row.
    struct Case {
        const char* name;
        bool hasParent;
        uint32_t parent;
        uint32_t child;
        bool startCascade;
        uint32_t expected;
    };
    // These two bits have no part in the inheritance and must come through unchanged in every row.
    const uint32_t other = M::kLocalPropagate | M::kNetPropagate;
    const Case cases[] = {
        {"sent, not non-local", true, M::kNetSent, other | M::kNetNonLocal, false,
         other | M::kNetSent},
        {"both from the parent", true, M::kNetSent | M::kNetNonLocal, other, false,
         other | M::kNetSent | M::kNetNonLocal},
        {"no parent clears both", false, 0, other | M::kNetSent | M::kNetNonLocal, false, other},
        {"start cascade requested", false, 0, other | M::kNetSent, true,
         other | M::kNetStartCascade},
        {"own cascade kept", true, M::kNetSent | M::kNetNonLocal,
         other | M::kNetStartCascade | M::kNetNonLocal, false,
         other | M::kNetStartCascade | M::kNetNonLocal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestMsg parent("parent");
        parent.SetAllBCastFlags(c.parent);
        TestMsg child("child");
        child.SetAllBCastFlags(c.child);
        // In the first row the child gains kNetSent and loses kNetNonLocal, because it copies both
        // bits from the parent. In the last row the child already has kNetStartCascade, so the
        // parent's kNetSent is not taken over while kNetNonLocal still is.
        voNetClientApp::InheritNetMsgFlags(c.hasParent ? &parent : nullptr, &child, c.startCascade);
        EXPECT_EQ(child.GetAllBCastFlags(), c.expected);
    }
    voNetClientApp::InheritNetMsgFlags(nullptr, nullptr, true); // no message, no effect
}

TEST_F(NetAppTest, BaseClassAnswersTheSafeDefaults) {
    crRef<BareClientApp> app(new BareClientApp, crStealRef);
    // Typed, so that IsLocallyOwned resolves to its object-pointer overload; the voUoid overload
    // is checked separately below.
    const voSynchedObject* none = nullptr;
    EXPECT_EQ(app->SendMsg(nullptr), -1);
    EXPECT_EQ(app->GetPlayerID(), 0u);
    EXPECT_TRUE(app->GetPlayerName().empty());
    EXPECT_EQ(app->GetCurrentAgeTimeOfDayPercent(), 0.f);
    EXPECT_FALSE(app->ObjectInLocalAge(none));
    EXPECT_EQ(app->GetJoinOrder(), 0);
    int index = 7;
    EXPECT_FALSE(app->IsRemotePlayerKey(voKey(), &index));
    EXPECT_FALSE(app->GetLocalPlayerKey());
    EXPECT_EQ(app->GetLocalPlayer(true), nullptr);
    EXPECT_EQ(app->SelectNetGroup(nullptr, voKey()), voNetGroup::kNetGroupUnknown);
    EXPECT_EQ(app->IsLocallyOwned(none), voSynchedObject::kNo);
    EXPECT_EQ(app->IsLocallyOwned(voUoid()), voSynchedObject::kNo);
    EXPECT_EQ(app->GetEffectiveNetGroup(none), voNetGroup::kNetGroupUnknown);
    ST::string ts("untouched");
    EXPECT_EQ(app->GetServerLogTimeAsString(ts), nullptr);

    // The age name given here leaves no trace in the result: the location is invalid and the
    // object name is empty.
    const voUoid ageUoid = app->GetAgeSDLObjectUoid("Neighborhood");
    EXPECT_EQ(ageUoid.GetLocation(), voLocation::kInvalidLoc);
    EXPECT_EQ(ageUoid.GetLoadMask(), voLoadMask::kAlways);
    EXPECT_EQ(ageUoid.GetClassType(), 0);
    EXPECT_EQ(ageUoid.GetObjectID(), 0u);
    EXPECT_TRUE(ageUoid.GetObjectName().empty());

    // AmQSA follows the level: false on a new application, true once the level is 3.
    EXPECT_FALSE(app->AmQSA());
    app->SetQSALevel(3);
    EXPECT_EQ(app->GetQSALevel(), 3);
    EXPECT_TRUE(app->AmQSA());
}

TEST_F(NetAppTest, FlagBitsByNumber) {
    crRef<BareClientApp> app(new BareClientApp, crStealRef);
    EXPECT_FALSE(app->GetFlagsBit(voNetClientApp::kLocalTriggers));
    app->SetFlagsBit(voNetClientApp::kLocalTriggers);
    app->SetFlagsBit(voNetClientApp::kLinkingToOfflineAge); // bit 38: a second word
    // Reading back by plain number pins the enum values 13 and 38. With 32-bit words, bit 38 is
    // bit 6 of the second word.
    EXPECT_TRUE(app->GetFlagsBit(13));
    EXPECT_TRUE(app->GetFlagsBit(38));
    EXPECT_FALSE(app->GetFlagsBit(voNetApp::kNullSend));
    app->SetFlagsBit(voNetClientApp::kLocalTriggers, false);
    EXPECT_FALSE(app->GetFlagsBit(13));
}

TEST_F(NetAppTest, InstanceAndDebugLines) {
    voNetApp::StaticDebugMsg("nobody listens"); // no instance: silent
    EXPECT_EQ(voNetClientApp::GetInstance(), nullptr);

    crRef<voNetServerApp> server(new voNetServerApp, crStealRef);
    // With a server installed the base class returns it, but the client accessor must answer null
    // instead of handing out an object of the wrong type.
    voNetApp::SetInstance(server.Get());
    EXPECT_EQ(voNetApp::GetInstance(), server.Get());
    EXPECT_EQ(voNetClientApp::GetInstance(), nullptr);

    crRef<BareClientApp> app(new BareClientApp, crStealRef);
    voNetApp::SetInstance(app.Get());
    EXPECT_EQ(voNetClientApp::GetInstance(), app.Get());
    voNetApp::StaticDebugMsg(ST::string("one"));
    voNetApp::StaticDebugMsg("two");
    EXPECT_EQ(app->fLines, (std::vector<std::string>{"DBG: one", "DBG: two"}));
    // 0xC3 opens a two-byte UTF-8 sequence, and 0x28 is not a valid second byte.
    EXPECT_ANY_THROW(voNetApp::StaticDebugMsg("\xC3\x28")); // not UTF-8
}

TEST_F(NetAppTest, ApplicationClassesAreAbstractToTheFactory) {
    for (uint16_t index : {voNetAppIDX, voNetClientAppIDX, voNetServerAppIDX}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(voFactory::Create(index), nullptr);
        // A known name shows that the index is registered, so the null from Create means an
        // abstract class and not an unknown index.
        EXPECT_NE(voFactory::GetNameOfClass(index), nullptr);
        // The base index comes first and the class being asked about second.
        EXPECT_TRUE(voFactory::DerivesFrom(voNetAppIDX, index));
        EXPECT_TRUE(voFactory::DerivesFrom(crKeyedObjectIDX, index));
    }
    // Client and server are siblings under voNetApp; neither stands in for the other.
    EXPECT_FALSE(voFactory::DerivesFrom(voNetClientAppIDX, voNetServerAppIDX));
}

// The double that other tests install: left alone it answers as the base
// class does; it keeps the net messages and game messages it is handed, in
// order, and shows each to the test while the send runs.
TEST_F(NetAppTest, SharedDoubleAnswersLikeTheBaseAndRecordsSends) {
    crRef<BareClientApp> base(new BareClientApp, crStealRef);
    crRef<test::NetAppDouble> app(new test::NetAppDouble, crStealRef);
    const voSynchedObject* none = nullptr;
    // Comparing with a live base object, not with constants, keeps the double in step if a default
    // changes.
    EXPECT_EQ(app->GetPlayerID(), base->GetPlayerID());
    EXPECT_EQ(app->GetPlayerName(), base->GetPlayerName());
    EXPECT_EQ(app->GetCurrentAgeTimeOfDayPercent(), base->GetCurrentAgeTimeOfDayPercent());
    EXPECT_EQ(app->ObjectInLocalAge(none), base->ObjectInLocalAge(none));
    EXPECT_EQ(app->GetJoinOrder(), base->GetJoinOrder());
    EXPECT_EQ(app->GetLocalPlayerKey(), base->GetLocalPlayerKey());
    EXPECT_EQ(app->SelectNetGroup(nullptr, voKey()), base->SelectNetGroup(nullptr, voKey()));
    EXPECT_EQ(app->IsLocallyOwned(none), base->IsLocallyOwned(none));
    EXPECT_EQ(app->IsLocallyOwned(voUoid()), base->IsLocallyOwned(voUoid()));
    EXPECT_EQ(app->GetEffectiveNetGroup(none), base->GetEffectiveNetGroup(none));

    // Net messages: only their addresses are of use here (the double never
    // looks inside one), so two stand-in addresses will do.
    int first = 0, second = 0;
    auto* a = reinterpret_cast<voNetMessage*>(&first);
    auto* b = reinterpret_cast<voNetMessage*>(&second);
    std::vector<voNetMessage*> seenDuringSend;
    app->fOnNetMessage = [&](voNetMessage* msg) { seenDuringSend.push_back(msg); };
    // Here the double departs from the base, which answers -1 to a null message: it returns
    // fSendResult, 0 until the test sets it to 7.
    EXPECT_EQ(app->SendMsg(a), 0);
    app->fSendResult = 7;
    EXPECT_EQ(app->SendMsg(b), 7);
    EXPECT_EQ(app->fNetSent, (std::vector<voNetMessage*>{a, b}));
    EXPECT_EQ(seenDuringSend, app->fNetSent);
    // Net messages and game messages are recorded in separate lists.
    EXPECT_TRUE(app->fSent.empty());

    // Game messages, through the installed instance as the dispatcher hands
    // them over.
    test::NetAppScope scope;
    EXPECT_EQ(voNetClientApp::GetInstance(), scope.Get());
    std::vector<std::string> labels;
    scope->fOnGameMessage = [&](voMessage* msg) { labels.push_back(msg->ClassName()); };
    crRef<TestMsg> msg(new TestMsg("one"), crStealRef);
    voNetClientApp::GetInstance()->ISendGameMessage(msg.Get());
    // Messages are matched by address, and their class names are kept separately as strings.
    EXPECT_EQ(scope->fSent, (std::vector<voMessage*>{msg.Get()}));
    EXPECT_EQ(scope->fSentClasses, (std::vector<std::string>{msg->ClassName()}));
    EXPECT_EQ(labels, scope->fSentClasses);
    voNetApp::StaticDebugMsg("line");
    EXPECT_TRUE(scope->Logged("DBG: line"));
    EXPECT_FALSE(scope->Logged("other"));
}

// Two endings of a scope: with its own double still installed it leaves no instance, and with
// another application installed meanwhile it must leave that one in place.
TEST_F(NetAppTest, SharedDoubleScopeRemovesOnlyItsOwnInstance) {
    {
        test::NetAppScope scope;
        EXPECT_EQ(voNetApp::GetInstance(), scope.Get());
    }
    EXPECT_EQ(voNetApp::GetInstance(), nullptr);

    crRef<BareClientApp> other(new BareClientApp, crStealRef);
    {
        test::NetAppScope scope;
        voNetApp::SetInstance(other.Get()); // the test installed another since
    }
    EXPECT_EQ(voNetApp::GetInstance(), other.Get());
}
