#include "NetTestSupport.h"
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
    void Log(const ST::string& text) override { fLines.emplace_back(text.c_str()); }
    std::vector<std::string> fLines;
};

class NetAppTest : public testing::Test {
protected:
    void TearDown() override { voNetApp::SetInstance(nullptr); }
};

} // namespace

TEST_F(NetAppTest, InheritNetMsgFlags) {
    struct Case {
        const char* name;
        bool hasParent;
        uint32_t parent;
        uint32_t child;
        bool startCascade;
        uint32_t expected;
    };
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
        voNetClientApp::InheritNetMsgFlags(c.hasParent ? &parent : nullptr, &child, c.startCascade);
        EXPECT_EQ(child.GetAllBCastFlags(), c.expected);
    }
    voNetClientApp::InheritNetMsgFlags(nullptr, nullptr, true); // no message, no effect
}

TEST_F(NetAppTest, BaseClassAnswersTheSafeDefaults) {
    crRef<BareClientApp> app(new BareClientApp, crStealRef);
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

    const voUoid ageUoid = app->GetAgeSDLObjectUoid("Neighborhood");
    EXPECT_EQ(ageUoid.GetLocation(), voLocation::kInvalidLoc);
    EXPECT_EQ(ageUoid.GetLoadMask(), voLoadMask::kAlways);
    EXPECT_EQ(ageUoid.GetClassType(), 0);
    EXPECT_EQ(ageUoid.GetObjectID(), 0u);
    EXPECT_TRUE(ageUoid.GetObjectName().empty());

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
    voNetApp::SetInstance(server.Get());
    EXPECT_EQ(voNetApp::GetInstance(), server.Get());
    EXPECT_EQ(voNetClientApp::GetInstance(), nullptr);

    crRef<BareClientApp> app(new BareClientApp, crStealRef);
    voNetApp::SetInstance(app.Get());
    EXPECT_EQ(voNetClientApp::GetInstance(), app.Get());
    voNetApp::StaticDebugMsg(ST::string("one"));
    voNetApp::StaticDebugMsg("two");
    EXPECT_EQ(app->fLines, (std::vector<std::string>{"DBG: one", "DBG: two"}));
    EXPECT_ANY_THROW(voNetApp::StaticDebugMsg("\xC3\x28")); // not UTF-8
}

TEST_F(NetAppTest, ApplicationClassesAreAbstractToTheFactory) {
    for (uint16_t index : {voNetAppIDX, voNetClientAppIDX, voNetServerAppIDX}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(voFactory::Create(index), nullptr);
        EXPECT_NE(voFactory::GetNameOfClass(index), nullptr);
        EXPECT_TRUE(voFactory::DerivesFrom(voNetAppIDX, index));
        EXPECT_TRUE(voFactory::DerivesFrom(crKeyedObjectIDX, index));
    }
    EXPECT_FALSE(voFactory::DerivesFrom(voNetClientAppIDX, voNetServerAppIDX));
}
