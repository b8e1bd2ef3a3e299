// Line-follow modifiers and rail cameras on real paths and scene objects:
// sideways offsets and their clamp, pulling back onto the path, targets that
// keep their rotation, the speed clamp and the jump that bypasses it, the
// rail camera's walk along a path (the short way round a loop), and the
// stereizer channels they carry.
#include "NucleusLib/vnSceneObject/SceneTestSupport.h"

#include "CoreLib/crStream.h"
#include "support/GameClock.h"
#include "support/UserData.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voInterp/voAnimPath.h"
#include "voInterp/voController.h"
#include "voInterp/voInterpCreatable.h"
#include "voMessage/voListenerMsg.h"
#include "voModifier/voLineFollowMod.h"
#include "voModifier/voModifierCreatable.h"
#include "voModifier/voStereizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace scenetest;

// A path through the points, one a second.
voAnimPath* NewPath(const std::vector<crPoint3>& points, uint32_t flags = 0) {
    auto* leaf = new voLeafController;
    leaf->AllocKeys(static_cast<uint32_t>(points.size()), crKeyFrame::kPoint3KeyFrame);
    auto& keys = *leaf->GetKeys<crPoint3Key>();
    for (size_t i = 0; i < points.size(); ++i) {
        keys[i].fFrame = static_cast<uint16_t>(i * 30);
        keys[i].fValue = points[i];
    }
    auto* comp = new voCompoundController;
    comp->SetPosController(leaf);
    auto* path = new voAnimPath;
    path->SetController(comp);
    path->SetAnimPathFlags(flags);
    return path;
}

const std::vector<crPoint3> kLine = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
const std::vector<crPoint3> kElbow = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
const std::vector<crPoint3> kSquare = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};

void ExpectNear(const crScalarTriple& v, const crScalarTriple& want, float tol) {
    EXPECT_NEAR(v.fX, want.fX, tol);
    EXPECT_NEAR(v.fY, want.fY, tol);
    EXPECT_NEAR(v.fZ, want.fZ, tol);
}

class LineFollowTest : public SceneFixture {
protected:
    voSceneObject* Place(const std::string& name, const crMatrix44& l2w) {
        auto* so = fMgr->AddLoaded<voSceneObject>(name);
        auto* ci = fMgr->AddLoaded<voCoordinateInterface>(name + "Coord");
        LinkInterface(so, ci);
        crMatrix44 w2l;
        l2w.GetInverse(&w2l);
        ci->SetTransform(l2w, w2l);
        ci->FlushTransform();
        return so;
    }
    voSceneObject* Place(const std::string& name, float x, float y, float z) {
        crMatrix44 m;
        m.MakeTranslateMat(crVector3(x, y, z));
        return Place(name, m);
    }
    // After the frame's transform pass.
    static crPoint3 PosOf(voSceneObject* so) {
        so->GetVolatileCoordinateInterface()->FlushTransform();
        return crPoint3(so->GetCoordinateInterface()->GetLocalToWorld().GetTranslate());
    }
    static void MoveTo(voSceneObject* so, float x, float y, float z) {
        crMatrix44 m, inv;
        m.MakeTranslateMat(crVector3(x, y, z));
        m.GetInverse(&inv);
        so->GetVolatileCoordinateInterface()->SetTransform(m, inv);
        so->GetVolatileCoordinateInterface()->FlushTransform();
    }
    // A modifier following the object ref along the path, moving target.
    template <class Mod = voLineFollowMod>
    Mod* Follower(voAnimPath* path, voSceneObject* ref, voSceneObject* target) {
        auto* mod = fMgr->AddLoaded<Mod>("Follow" + std::to_string(++fNum));
        mod->SetPath(path);
        mod->SetFollowMode(voLineFollowMod::kFollowObject);
        mod->SetRefObject(ref);
        if (target)
            mod->AddTarget(target);
        return mod;
    }
    bool Eval(voModifier* mod, double dt = 0.1) {
        fClock.Advance(dt);
        return mod->IEval(0.0, static_cast<float>(dt), 0);
    }

    test::GameClock fClock;
    int fNum = 0;
};

TEST_F(LineFollowTest, AnAngularOffsetGrowsWithDistanceUpToItsClamp) {
    // Seen from the search position, 45 degrees to the side: as far along
    // the path as the point is from it, at most 3.
    for (float dist : {1.f, 2.f, 5.f, 20.f}) {
        SCOPED_TRACE(dist);
        auto* ref = Place("Ref" + std::to_string(fNum), 10, dist, 0);
        auto* target = Place("Target" + std::to_string(fNum), 0, 0, 0);
        auto* mod = Follower(NewPath(kLine), ref, target);
        mod->SetOffsetAngle(0.7853982f);
        mod->SetOffsetClamp(3.f);
        ASSERT_TRUE(Eval(mod));
        ExpectNear(PosOf(target), crPoint3(10 - std::min(dist, 3.f), 0, 0), 0.02f);
    }
}

TEST_F(LineFollowTest, AnOffsetPointIsPulledBackOntoThePathWhenForced) {
    // Beyond the elbow the nearest path point is the corner; the offset
    // leaves the path, and forcing brings it back onto the second leg.
    for (bool force : {false, true}) {
        SCOPED_TRACE(force);
        auto* ref = Place("Ref" + std::to_string(fNum), 13, -3, 0);
        auto* target = Place("Target" + std::to_string(fNum), 0, 0, 0);
        auto* mod = Follower(NewPath(kElbow), ref, target);
        mod->SetOffsetFeet(2.f);
        mod->SetForceToLine(force);
        ASSERT_TRUE(Eval(mod));
        const float s = 2.f / std::sqrt(2.f);
        ExpectNear(PosOf(target), force ? crPoint3(10, s, 0) : crPoint3(10 + s, s, 0), 0.03f);
    }
}

TEST_F(LineFollowTest, TargetsKeepTheirRotationUnlessTheFullMatrixIsAsked) {
    crMatrix44 turned;
    turned.Reset();
    turned.SetRotate(2, 1.5707964f);
    auto* ref = Place("Ref", 5, 4, 0);
    auto* target = Place("Target", turned);
    auto* mod = Follower(NewPath(kLine), ref, target);
    ASSERT_TRUE(Eval(mod));
    ExpectNear(PosOf(target), crPoint3(5, 0, 0), 0.02f);
    const voCoordinateInterface* ci = target->GetCoordinateInterface();
    for (int axis = 0; axis < 3; ++axis)
        ExpectNear(ci->GetLocalToWorld().GetAxis(axis), turned.GetAxis(axis), 1e-5f);
    // The inverse still matches the new transform.
    const crPoint3 back = ci->GetWorldToLocal() * PosOf(target);
    ExpectNear(back, crPoint3(0, 0, 0), 1e-4f);

    // With the full matrix the path's own transform (no rotation) is taken.
    mod->SetFollowFlags(voLineFollowMod::kFullMatrix);
    ASSERT_TRUE(Eval(mod));
    PosOf(target);
    ExpectNear(ci->GetLocalToWorld().GetAxis(0), crVector3(1, 0, 0), 1e-4f);
}

TEST_F(LineFollowTest, TheSpeedClampMovesAFractionOfTheWayUnlessTheSearchJumped) {
    auto* ref = Place("Ref", 10, 3, 0);
    auto* target = Place("Target", 10, 50, 0);
    auto* mod = Follower(NewPath(kLine), ref, target);
    mod->SetSpeedClamp(10.f);
    // The first search position jumps from the origin: followed at once.
    ASSERT_TRUE(Eval(mod, 0.1));
    EXPECT_TRUE(mod->HasFollowFlag(voLineFollowMod::kSearchPosPop));
    ExpectNear(PosOf(target), crPoint3(10, 0, 0), 0.02f);

    // Still search position: 10 units a second of the frame's time, a
    // fraction 10 x dt / distance of the way.
    MoveTo(target, 10, 50, 0);
    ASSERT_TRUE(Eval(mod, 0.1));
    EXPECT_FALSE(mod->HasFollowFlag(voLineFollowMod::kSearchPosPop));
    float dt = crTimer::GetDelSysSeconds();
    ASSERT_GT(dt, 0.f);
    ExpectNear(PosOf(target), crPoint3(10, 50 - 10 * dt, 0), 0.01f);
    const float y = PosOf(target).fY;
    ASSERT_TRUE(Eval(mod, 0.1));
    dt = crTimer::GetDelSysSeconds();
    ExpectNear(PosOf(target), crPoint3(10, y - 10 * dt, 0), 0.01f);
}

TEST_F(LineFollowTest, NothingMovesWithoutPathOrSearchPosition) {
    auto* target = Place("Target", 1, 2, 3);
    auto* noPath = fMgr->AddLoaded<voLineFollowMod>("NoPath");
    noPath->AddTarget(target);
    EXPECT_FALSE(Eval(noPath));
    auto* noRef = Follower(NewPath(kLine), nullptr, target);
    EXPECT_FALSE(Eval(noRef));
    ExpectNear(PosOf(target), crPoint3(1, 2, 3), 0.f);
}

TEST_F(LineFollowTest, TheRailCameraWalksTowardTheNearestTimeTheShortWay) {
    struct Case {
        const char* what;
        const std::vector<crPoint3>* points;
        uint32_t flags;
        float from;               // current time before the walk
        crPoint3 search;          // gives the target time
        float target;             // expected target time
        std::vector<float> times; // current time after each 1 s step at speed 0.25
    };
    const std::vector<Case> cases = {
        {"forward", &kLine, 0, 0.5f, {15, 3, 0}, 1.5f, {0.75f, 1.f, 1.25f, 1.5f, 1.5f}},
        {"backward", &kLine, 0, 1.5f, {11, 3, 0}, 1.1f, {1.25f, 1.1f}},
        {"wrapping back through 0",
         &kSquare,
         voAnimPath::kWrap,
         0.5f,
         {-1, 5, 0},
         3.5f,
         {0.25f, 0.f, 3.75f, 3.5f}},
        {"wrapping forward through the end",
         &kSquare,
         voAnimPath::kWrap,
         3.75f,
         {5, -1, 0},
         0.5f,
         {4.f, 0.25f, 0.5f}},
        {"the short way without wrapping",
         &kSquare,
         voAnimPath::kWrap,
         1.f,
         {10, 7, 0},
         1.7f,
         {1.25f, 1.5f, 1.7f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* ref = Place("Ref" + std::to_string(fNum), c.search.fX, c.search.fY, c.search.fZ);
        auto* rail = Follower<voRailCameraMod>(NewPath(*c.points, c.flags), ref, nullptr);
        rail->SetCurrentTime(c.from);
        ASSERT_TRUE(Eval(rail));
        EXPECT_NEAR(rail->GetTargetTime(), c.target, 0.01f);
        for (float want : c.times) {
            const crPoint3 goal = rail->GetGoal(1.0, 0.25f);
            EXPECT_NEAR(rail->GetCurrentTime(), want, 0.011f);
            rail->GetPath()->SetCurTime(rail->GetCurrentTime(), voAnimPath::kCalcPosOnly);
            ExpectNear(goal, rail->GetPath()->GetPosition(), 1e-4f);
            rail->GetPath()->SetCurTime(rail->GetTargetTime(), voAnimPath::kCalcPosOnly);
        }
    }
}

TEST_F(LineFollowTest, TheRailCameraHoldsItsGoalAtTheTargetAndMirrorsWhenFarthest) {
    auto* ref = Place("Ref", 5, 3, 0);
    auto* rail = Follower<voRailCameraMod>(NewPath(kLine), ref, nullptr);
    rail->SetCurrentTime(0.f);
    ASSERT_TRUE(Eval(rail));
    const crPoint3 goal = rail->GetGoal(10.0, 1.f); // lands on the target time
    ExpectNear(goal, crPoint3(5, 0, 0), 0.05f);
    rail->GetPath()->SetCurTime(1.9f, voAnimPath::kCalcPosOnly);
    // Equal times: the goal is given back without touching the path.
    ExpectNear(rail->GetGoal(1.0, 1.f), goal, 0.f);
    EXPECT_EQ(rail->GetPath()->GetCurTime(), 1.9f);

    // A farthest path: the rail takes the flag over and mirrors the time.
    auto* far = Follower<voRailCameraMod>(NewPath(kLine, voAnimPath::kFarthest), ref, nullptr);
    ASSERT_TRUE(Eval(far));
    EXPECT_TRUE(far->GetFarthest());
    EXPECT_FALSE(far->GetPath()->GetFarthest());
    far->GetGoal(0.1, 1.f);
    const crPoint3 mirrored = far->GetGoal(0.1, 1.f);
    ExpectNear(mirrored, crPoint3(10 * (2.f - far->GetCurrentTime()), 0, 0), 0.05f);
}

// The stereizer's two channels of one sound: beside the listener when near
// (exactly at the ambient distance too), beside the sound when far, and
// symmetric either way.
TEST_F(LineFollowTest, StereizedChannelsSitSymmetricAboutTheSoundOrTheListener) {
    struct Case {
        const char* what;
        crPoint3 listener;
        crPoint3 want; // right channel; the left mirrors it
        crPoint3 about;
    };
    // Sound at the origin; listener facing +Y with Z up (right side is +X).
    const std::vector<Case> cases = {
        {"inside the ambient zone", {0, -5, 0}, {2, -5, 0}, {0, -5, 0}},
        {"exactly at the ambient distance", {0, -10, 0}, {2, -10, 0}, {0, -10, 0}},
        {"far: separation by angle", {0, -30, 0}, {3, 0, 0}, {0, 0, 0}},
        {"very far: at the largest separation", {0, -100, 0}, {4, 0, 0}, {0, 0, 0}},
        // No bearing in the ground plane: the channels part along the
        // listener's side, never to a position that is no number.
        {"far and straight above", {0, 0, 30}, {3, 0, 0}, {0, 0, 0}},
        {"in the transition, straight above", {0, 0, 12.5f}, {2, 0, 6.25f}, {0, 0, 6.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        crPoint3 got[2];
        for (int left = 0; left < 2; ++left) {
            auto* obj = Place("Chan" + std::to_string(++fNum), 0, 0, 0);
            auto* st = fMgr->AddLoaded<voStereizer>("St" + std::to_string(fNum));
            st->SetTarget(obj);
            st->SetAmbientDist(10.f);
            st->SetTransition(5.f);
            st->SetMinSepDist(2.f);
            st->SetMaxSepDist(4.f);
            st->SetSepAngle(0.09966865f); // tan = 0.1
            st->SetLeftChannel(left == 1);
            crRef<voListenerMsg> msg(new voListenerMsg, crStealRef);
            msg->SetPosition(c.listener);
            msg->SetDirection(crVector3(0, 1, 0));
            msg->SetUp(crVector3(0, 0, 1));
            EXPECT_TRUE(st->MsgReceive(msg.Get()));
            got[left] = PosOf(obj);
        }
        ExpectNear(got[0], c.want, 0.01f);
        ExpectNear((got[0] + got[1]) * 0.5f, c.about, 0.01f);
    }
}

TEST_F(LineFollowTest, ALineFollowerCarriesItsStereizersAlong) {
    auto* ref = Place("Ref", 5, 30, 0);
    auto* target = Place("Target", 0, 0, 0);
    auto* mod = Follower(NewPath(kLine), ref, target);
    auto* chanObj = Place("Chan", 0, 0, 0);
    auto* st = fMgr->AddLoaded<voStereizer>("St");
    st->SetTarget(chanObj);
    st->SetMinSepDist(1.f);
    st->SetMaxSepDist(1.f);
    mod->AddStereizer(st);
    mod->AddStereizer(st); // listed once
    EXPECT_EQ(mod->GetNumStereizers(), 1u);

    crRef<voListenerMsg> list(new voListenerMsg, crStealRef);
    list->SetPosition(crPoint3(5, 30, 0));
    list->SetDirection(crVector3(0, -1, 0));
    list->SetUp(crVector3(0, 0, 1));
    EXPECT_TRUE(mod->MsgReceive(list.Get()));
    EXPECT_EQ(st->GetListPos(), crPoint3(5, 30, 0));
    ASSERT_TRUE(Eval(mod));
    ExpectNear(st->GetInitPos(), crPoint3(5, 0, 0), 0.02f);
    // One unit beside the sound's new place on the path.
    EXPECT_NEAR((PosOf(chanObj) - crPoint3(5, 0, 0)).Magnitude(), 1.f, 0.02f);
}

TEST_F(LineFollowTest, RecordsRoundTripAndRefuseCountsBeyondTheBytesLeft) {
    // Unkeyed, so that reading takes no key from a live object.
    crRef<voLineFollowMod> mod(new voLineFollowMod, crStealRef);
    mod->SetPath(NewPath(kElbow, voAnimPath::kWrap));
    mod->SetOffsetAngle(0.5f);
    mod->SetOffsetClamp(3.f);
    mod->SetSpeedClamp(7.f);
    mod->SetFollowMode(voLineFollowMod::kFollowCamera);
    crRAMStream s;
    mod->Write(&s, fMgr);
    s.Rewind();
    crRef<voLineFollowMod> back(new voLineFollowMod, crStealRef);
    back->Read(&s, fMgr);
    EXPECT_EQ(back->GetFollowMode(), voLineFollowMod::kFollowCamera);
    EXPECT_EQ(back->GetFollowFlags(), mod->GetFollowFlags());
    EXPECT_EQ(back->GetOffset(), 0.5f);
    EXPECT_EQ(back->GetSpeedClamp(), 7.f);
    ASSERT_NE(back->GetPath(), nullptr);
    EXPECT_EQ(back->GetPath()->GetLength(), 2.f);
    EXPECT_TRUE(back->GetPath()->GetWrap());

    // The stereizer count of a record without options is its second-last
    // word.
    crRef<voLineFollowMod> plain(new voLineFollowMod, crStealRef);
    crRAMStream p;
    plain->Write(&p, fMgr);
    std::vector<uint8_t> bytes(p.GetData(), p.GetData() + p.GetEOF());
    const size_t at = bytes.size() - 8;
    bytes[at + 3] = 0x40;
    crRAMStream bad;
    bad.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
    bad.Rewind();
    const size_t before = test::RefusalLines().size();
    crRef<voLineFollowMod> refused(new voLineFollowMod, crStealRef);
    refused->Read(&bad, fMgr);
    EXPECT_EQ(test::RefusalLines().size(), before + 1);
    EXPECT_EQ(refused->GetNumStereizers(), 0u);

    // The stereizer's record.
    crRef<voStereizer> st(new voStereizer, crStealRef);
    st->SetAmbientDist(1.f);
    st->SetTransition(2.f);
    st->SetMaxSepDist(3.f);
    st->SetMinSepDist(4.f);
    st->SetSepAngle(0.2f);
    st->SetInitPos(crPoint3(5, 6, 7));
    crRAMStream ss;
    st->Write(&ss, fMgr);
    ss.Rewind();
    crRef<voStereizer> st2(new voStereizer, crStealRef);
    st2->Read(&ss, fMgr);
    EXPECT_EQ(st2->GetAmbientDist(), 1.f);
    EXPECT_EQ(st2->GetTransition(), 2.f);
    EXPECT_EQ(st2->GetMaxSepDist(), 3.f);
    EXPECT_EQ(st2->GetMinSepDist(), 4.f);
    EXPECT_EQ(st2->GetTanAng(), st->GetTanAng());
    EXPECT_EQ(st2->GetInitPos(), crPoint3(5, 6, 7));
}

} // namespace
