// The line-of-sight dispatcher: requests sent to its fixed key are answered
// at once as their report type asks, cull databases hide what lies behind,
// disabled bodies and clickables are never hit, subworld hits come back in
// world coordinates, and the on-screen list shows one frame's requests.
#include "ControllerTestSupport.h"

#include "CoreLib/crStream.h"
#include "support/AvatarDoubles.h"
#include "support/RecordingReceiver.h"
#include "vnModifier/voLogicModBase.h"
#include "vnSceneObject/voSimulationInterface.h"
#include "voMessage/voLOSRequestMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voPhysX/voLOSDispatch.h"
#include "voStatusLog/voStatusLog.h"
#include "vogDispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

using namespace ctrltest;
using namespace voSimDefs;
using Req = voLOSRequestMsg;

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

// What an answer carried.
struct Answer {
    voKey fSender;
    uint32_t fFlags;
    voKey fObj;
    crPoint3 fPoint;
    bool fNoHit;
    uint32_t fID;
    crVector3 fNormal;
    float fDistance;
};

// Reads the lines of a status log, as a drawer does.
class LogPeek : public voStatusLogDrawerStub {
public:
    void Draw(voStatusLog*, voStatusLog*) override {}
    // The newest n display lines, oldest first.
    static std::vector<ST::string> Lines(const voStatusLog* log, size_t n) {
        const auto& lines = IGetLines(log);
        return {lines.end() - std::ptrdiff_t(std::min(n, lines.size())), lines.end()};
    }
    static std::vector<uint32_t> Colors(const voStatusLog* log, size_t n) {
        const auto& colors = IGetColors(log);
        return {colors.end() - std::ptrdiff_t(std::min(n, colors.size())), colors.end()};
    }
};

// A logic modifier with nothing to share.
class TestLogicMod : public voLogicModBase {
public:
    void UpdateSharedState(bool) override {}
};

class LOSTest : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        auto* r = fMgr->AddLoaded<test::RecordingReceiver>("Requester");
        fRequester = r->GetKey();
        r->fOnReceive = [this](voMessage* msg) {
            if (auto* hit = voLOSHitMsg::ConvertNoRef(msg))
                fAnswers.push_back({hit->GetSender(), hit->GetAllBCastFlags(), hit->fObj,
                                    hit->fHitPoint, hit->fNoHit, hit->fRequestID, hit->fNormal,
                                    hit->fDistance});
        };
    }
    void TearDown() override {
        fRequester = voKey();
        fAnswers.clear(); // their keys go before the manager's records
        ControllerFixture::TearDown();
    }

    voLOSDispatch* Dispatcher() { return voSimulationMgr::GetInstance()->GetLOSDispatch(); }

    // Sends a request along x from the origin to (20, 0, 0) unless told
    // otherwise; the answer, if any.
    std::optional<Answer> Ask(uint32_t type, Req::ReportType report, uint32_t cull = 0,
                              const crPoint3& from = {0, 0, 0}, const crPoint3& to = {20, 0, 0},
                              const voKey& world = voKey(), const char* name = "probe") {
        fAnswers.clear();
        auto* req = new Req(fRequester, from, to, type, Req::kTestClosest, report);
        req->SetCullDB(cull);
        req->SetWorldKey(world);
        req->SetRequestID(42);
        req->SetRequestName(name);
        vogDispatch::MsgSend(req);
        EXPECT_LE(fAnswers.size(), 1u);
        if (fAnswers.empty())
            return std::nullopt;
        return fAnswers.front();
    }

    // A box of line-of-sight bits standing for a new scene object.
    voSceneObject* Target(const std::string& name, const btVector3& at, uint32_t los,
                          const voKey& world = voKey()) {
        voSceneObject* so = Place(name);
        Body(voPXGeometry::Box(btVector3(1, 1, 1)), phystest::At(at.x(), at.y(), at.z()),
             kGroupStatic, los, so->GetKey(), world);
        return so;
    }

    voKey fRequester;
    std::vector<Answer> fAnswers;
};

TEST_F(LOSTest, TheDispatcherAnswersAtItsFixedKey) {
    ASSERT_NE(Dispatcher(), nullptr);
    EXPECT_EQ(Dispatcher()->GetKey(), Req().GetReceiver(0));
    voSceneObject* target = Target("Target", btVector3(10, 0, 0), kLOSDBUIItems);

    const auto hit = Ask(kLOSDBUIItems, Req::kReportHit);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->fSender, Dispatcher()->GetKey());
    EXPECT_EQ(hit->fFlags, voMessage::kLocalPropagate | voMessage::kPropagateToModifiers);
    EXPECT_EQ(hit->fObj, target->GetKey());
    EXPECT_FALSE(hit->fNoHit);
    EXPECT_EQ(hit->fID, 42u);
    EXPECT_NEAR(hit->fPoint.fX, 9.f, 1e-3f);
    EXPECT_NEAR(hit->fNormal.fX, -1.f, 1e-3f);
    EXPECT_NEAR(hit->fDistance, 9.f, 1e-3f);

    const auto miss = Ask(kLOSDBUIItems, Req::kReportMiss, 0, {0, 0, 0}, {0, 20, 0});
    ASSERT_TRUE(miss);
    EXPECT_TRUE(miss->fNoHit);
    EXPECT_FALSE(miss->fObj);
    EXPECT_EQ(miss->fPoint, crPoint3(0, 0, 0));
    EXPECT_EQ(miss->fDistance, 0.f);
}

TEST_F(LOSTest, TheReportTypeDecidesWhetherThereIsAnAnswer) {
    Target("Target", btVector3(10, 0, 0), kLOSDBUIItems);
    struct Case {
        const char* name;
        uint32_t type; // what the ray may hit
        Req::ReportType report;
        bool answered;
        bool noHit;
    };
    const Case cases[] = {
        {"hit, report hit", kLOSDBUIItems, Req::kReportHit, true, false},
        {"hit, report miss", kLOSDBUIItems, Req::kReportMiss, false, false},
        {"hit, report either", kLOSDBUIItems, Req::kReportHitOrMiss, true, false},
        {"miss, report hit", kLOSDBCustom, Req::kReportHit, false, false},
        {"miss, report miss", kLOSDBCustom, Req::kReportMiss, true, true},
        {"miss, report either", kLOSDBCustom, Req::kReportHitOrMiss, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto answer = Ask(k.type, k.report);
        ASSERT_EQ(answer.has_value(), k.answered);
        if (answer) {
            EXPECT_EQ(answer->fNoHit, k.noHit);
        }
    }
    // Two points that coincide, or a world without a scene: a miss.
    EXPECT_TRUE(Ask(kLOSDBUIItems, Req::kReportMiss, 0, {3, 0, 0}, {3, 0, 0}));
    EXPECT_TRUE(
        Ask(kLOSDBUIItems, Req::kReportMiss, 0, {0, 0, 0}, {20, 0, 0}, Place("Nowhere")->GetKey()));
}

TEST_F(LOSTest, ACullObjectInFrontHidesWhatLiesBehind) {
    voSceneObject* item = Target("Item", btVector3(10, 0, 0), kLOSDBUIItems);
    Target("Wall", btVector3(5, 0, 0), kLOSDBCameraBlockers);

    auto answer = Ask(kLOSDBUIItems, Req::kReportHitOrMiss, kLOSDBCameraBlockers);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->fNoHit);
    EXPECT_FALSE(Ask(kLOSDBUIItems, Req::kReportHit, kLOSDBCameraBlockers));
    EXPECT_TRUE(Ask(kLOSDBUIItems, Req::kReportMiss, kLOSDBCameraBlockers));

    // Without cull bits the wall is not looked at.
    answer = Ask(kLOSDBUIItems, Req::kReportHit);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->fObj, item->GetKey());

    // An item in front of the wall is seen.
    voSceneObject* front = Target("Front", btVector3(2.5f, 0, 0), kLOSDBUIItems);
    answer = Ask(kLOSDBUIItems, Req::kReportHit, kLOSDBCameraBlockers);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->fObj, front->GetKey());
    EXPECT_NEAR(answer->fDistance, 1.5f, 1e-3f);
}

TEST_F(LOSTest, TheNearestOfSeveralHitsWinsWhateverOrderBulletGives) {
    // Bodies made far to near, so that creation order is not distance order.
    for (int i = 8; i >= 1; --i)
        Target("T" + std::to_string(i), btVector3(2.5f * i, 0, 0), kLOSDBUIItems);
    const auto answer = Ask(kLOSDBUIItems, Req::kReportHit);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->fObj->GetName(), "T1");
    EXPECT_NEAR(answer->fDistance, 1.5f, 1e-3f);
}

TEST_F(LOSTest, DisabledBodiesNeverHit) {
    // A disabled physical.
    voSceneObject* object = Place("Crate");
    PhysRec rec = StaticBox({10, 0, 0}, {1, 1, 1}, kLOSDBUIItems);
    rec.object = object->GetKey();
    voPXPhysical* crate = Physical("CratePhys", rec);
    crate->SetProperty(voSimulationInterface::kDisable, true);
    EXPECT_TRUE(Ask(kLOSDBUIItems, Req::kReportMiss));
    crate->SetProperty(voSimulationInterface::kDisable, false);
    auto answer = Ask(kLOSDBUIItems, Req::kReportHit);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->fObj, object->GetKey());
    crate->SetProperty(voSimulationInterface::kDisable, true);

    // An avatar whose collision is off.
    voSceneObject* owner = nullptr;
    voPXPhysicalControllerCore* c = Controller("Avatar", crPoint3(6, 0, -3), &owner);
    c->SetLOSDB(kLOSDBUIItems);
    answer = Ask(kLOSDBUIItems, Req::kReportHit);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->fObj, owner->GetKey());
    c->Enable(false);
    EXPECT_TRUE(Ask(kLOSDBUIItems, Req::kReportMiss));
    c->Enable(true);

    // A clickable whose logic modifier is disabled.
    voSceneObject* button = Target("Button", btVector3(3, 0, 0), kLOSDBUIItems);
    auto* logic = fMgr->AddLoaded<TestLogicMod>("ButtonLogic");
    LinkModifier(button, logic);
    ASSERT_EQ(button->GetNumModifiers(), 1u);
    EXPECT_EQ(Ask(kLOSDBUIItems, Req::kReportHit)->fObj, button->GetKey());
    logic->SetDisabled(true);
    EXPECT_EQ(Ask(kLOSDBUIItems, Req::kReportHit)->fObj, owner->GetKey());
}

TEST_F(LOSTest, SubworldHitsComeBackInWorldCoordinates) {
    // A subworld turned a quarter about up, at (100, 0, 0): its local x axis
    // points along world y.
    crMatrix44 l2w;
    const float h = std::numbers::pi_v<float> / 4;
    crQuat(0, 0, std::sin(h), std::cos(h)).MakeMatrix(&l2w);
    l2w.SetTranslate(crVector3(100, 0, 0));
    voSceneObject* ship = Subworld("Ship", l2w);
    voSceneObject* mast = Target("Mast", btVector3(10, 0, 0), kLOSDBUIItems, ship->GetKey());

    auto answer =
        Ask(kLOSDBUIItems, Req::kReportHitOrMiss, 0, {100, 0, 0}, {100, 20, 0}, ship->GetKey());
    ASSERT_TRUE(answer);
    ASSERT_FALSE(answer->fNoHit);
    EXPECT_EQ(answer->fObj, mast->GetKey());
    EXPECT_NEAR(answer->fPoint.fX, 100.f, 1e-3f);
    EXPECT_NEAR(answer->fPoint.fY, 9.f, 1e-3f);
    EXPECT_NEAR(answer->fNormal.fX, 0.f, 1e-3f);
    EXPECT_NEAR(answer->fNormal.fY, -1.f, 1e-3f);
    EXPECT_NEAR(answer->fDistance, 9.f, 1e-3f);

    // A request that names no world is cast in the local avatar's.
    EXPECT_TRUE(Ask(kLOSDBUIItems, Req::kReportHitOrMiss, 0, {100, 0, 0}, {100, 20, 0})->fNoHit);
    test::TestAvatarMgr avatars;
    test::TestAvatar avatar;
    avatar.fSubworld = ship->GetKey();
    avatars.fLocal = &avatar;
    answer = Ask(kLOSDBUIItems, Req::kReportHitOrMiss, 0, {100, 0, 0}, {100, 20, 0});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->fObj, mast->GetKey());
}

TEST_F(LOSTest, TheDebugListShowsOneFramesRequests) {
    Target("Target", btVector3(10, 0, 0), kLOSDBUIItems);
    Ask(kLOSDBUIItems, Req::kReportHit, 0, {0, 0, 0}, {20, 0, 0}, voKey(), "first");
    Ask(kLOSDBCustom, Req::kReportHit, 0, {0, 0, 0}, {20, 0, 0}, voKey(), "second");
    EXPECT_EQ(Dispatcher()->GetRequests().size(), 2u);
    EXPECT_EQ(Dispatcher()->GetDebugDisplay(), nullptr) << "made on first use";

    vogDispatch::MsgSend(new voRenderMsg(nullptr));
    const voStatusLog* log = Dispatcher()->GetDebugDisplay();
    ASSERT_NE(log, nullptr);
    const std::vector<ST::string> expected{"Num LOS Requests: 2",
                                           "Hits",
                                           "Potentially Culled Hits",
                                           "Misses",
                                           "--------------------",
                                           "",
                                           "first",
                                           "second"};
    EXPECT_EQ(LogPeek::Lines(log, 9)[0], "");
    EXPECT_EQ(LogPeek::Lines(log, 8), expected);
    const std::vector<uint32_t> colors{
        voStatusLog::kWhite, voStatusLog::kGreen, voStatusLog::kYellow, voStatusLog::kRed,
        voStatusLog::kWhite, voStatusLog::kWhite, voStatusLog::kGreen,  voStatusLog::kRed};
    EXPECT_EQ(LogPeek::Colors(log, 8), colors);
    EXPECT_TRUE(Dispatcher()->GetRequests().empty());

    vogDispatch::MsgSend(new voRenderMsg(nullptr));
    const std::vector<ST::string> next = LogPeek::Lines(log, 7);
    EXPECT_EQ(next[0], "");
    EXPECT_EQ(next[1], "Num LOS Requests: 0");
    EXPECT_EQ(next[6], "");
}

} // namespace

// A record from outside may name this class. The dispatcher it makes keeps
// the key its record names and leaves the fixed key to the simulation
// manager's own; giving up a fixed key in the middle of its read used to
// drop its last reference while the reader still held it.
TEST_F(LOSTest, ADispatcherReadFromARecordLeavesTheFixedKeyAlone) {
    voLOSDispatch* own = Dispatcher();
    ASSERT_NE(own, nullptr);
    const voKey fixed = own->GetKey();

    const voKey named = fMgr->AddKey("FromARecord", voLOSDispatch::Index());
    crRAMStream stream;
    stream.WriteLE16(voLOSDispatch::Index());
    fMgr->WriteKey(&stream, named);
    stream.Rewind();

    voCreatable* read = fMgr->ReadCreatable(&stream);
    ASSERT_NE(voLOSDispatch::ConvertNoRef(read), nullptr);
    EXPECT_EQ(voLOSDispatch::ConvertNoRef(read)->GetKey(), named);
    EXPECT_EQ(Dispatcher(), own);
    EXPECT_EQ(own->GetKey(), fixed);
    EXPECT_EQ(fixed->ObjectIsLoaded(), own);
    read->UnRef();
}
