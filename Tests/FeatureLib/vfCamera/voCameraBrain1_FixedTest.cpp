// The fixed and circle brains: where a fixed camera looks without a subject
// (its object's -Z axis or another camera's position goal), how it walks a
// rail camera's path, how the circle
// camera turns around its centre (the shorter way, at its turning rate, or
// at once when cut), and the circle's record.
#include "CameraTestSupport.h"

#include "support/RecordBytes.h"
#include "support/UserData.h"
#include "vfCamera/voCameraBrain1_Fixed.h"
#include "vnMessage/voRefMsg.h"
#include "voInterp/voAnimPath.h"
#include "voInterp/voController.h"
#include "voInterp/voInterpCreatable.h"
#include "voModifier/voLineFollowMod.h"
#include "voModifier/voModifierCreatable.h"

#include <cmath>
#include <vector>

namespace {

using namespace camtest;

constexpr float kPi = 3.14159265f;

class FixedBrainTest : public CameraFixture {
protected:
    // A camera on a scene object at (x, y, z) whose brain is of type B.
    template <class B>
    B* Brained(const std::string& name, float x, float y, float z) {
        auto* cam = fMgr->AddLoaded<CountingCamera>(name);
        auto* brain = fMgr->AddLoaded<B>(name + "Brain");
        cam->SetBrain(brain);
        cam->AddTarget(Place(name + "Obj", x, y, z));
        return brain;
    }
    static void Ref(crKeyedObject* to, uint8_t context, int8_t type, crKeyedObject* ref) {
        auto* msg = new voGenRefMsg(to->GetKey(), context, 0, type);
        msg->SetRef(ref);
        msg->Send();
    }
};

// Only a target camera loaded after the brain (kOnCreate) is looked at; one
// already loaded when the brain was read (kOnRequest) leaves the camera
// looking ten units along its object's -Z axis.
TEST_F(FixedBrainTest, WithoutSubjectLooksAlongMinusZOrAtTheTargetCamera) {
    struct Case {
        const char* what;
        uint8_t context; // 0: no target camera offered
        bool looksAtTarget;
    };
    const std::vector<Case> cases = {
        {"none", 0, false},
        {"already loaded", voRefMsg::kOnRequest, false},
        {"loaded later", voRefMsg::kOnCreate, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tag = std::to_string(n++);
        auto* brain = Brained<voCameraBrain1_Fixed>("Fixed" + tag, 1, 2, 3);
        auto* other = Brained<voCameraBrain1>("Other" + tag, 40, 50, 60);
        if (c.context)
            Ref(brain, c.context, voCameraBrain1_Fixed::kRefTargetPoint, other->GetCamera());
        EXPECT_EQ(brain->GetTargetPoint() != nullptr, c.looksAtTarget);
        brain->Update(true);
        EXPECT_EQ(brain->GetGoal(), crPoint3(1, 2, 3));
        const crPoint3 poa = c.looksAtTarget ? crPoint3(40, 50, 60) : crPoint3(1, 2, 3 - 10);
        EXPECT_EQ(brain->GetPOAGoal(), poa);
        EXPECT_EQ(brain->GetCamera()->GetAt(), poa);
    }
}

// Two cameras that each look at the other's position (records can say so)
// update each other once, not without end.
TEST_F(FixedBrainTest, CamerasLookingAtEachOtherUpdateOnce) {
    auto* a = Brained<voCameraBrain1_Fixed>("A", 1, 0, 0);
    auto* b = Brained<voCameraBrain1_Fixed>("B", 2, 0, 0);
    Ref(a, voRefMsg::kOnCreate, voCameraBrain1_Fixed::kRefTargetPoint, b->GetCamera());
    Ref(b, voRefMsg::kOnCreate, voCameraBrain1_Fixed::kRefTargetPoint, a->GetCamera());
    a->Update(true);
    EXPECT_EQ(a->GetPOAGoal(), crPoint3(2, 0, 0));
    EXPECT_EQ(b->GetPOAGoal(), crPoint3(1, 0, 0));
}

TEST_F(FixedBrainTest, WithSubjectLooksAtItsOffsetPoint) {
    auto* brain = Brained<voCameraBrain1_Fixed>("Fixed", 0, 0, 0);
    auto* subject = Place("Subject", 10, 0, 0);
    brain->SetSubject(subject);
    brain->SetPOAOffset(crVector3(1, 2, 3));
    for (bool world : {false, true}) {
        brain->SetFlag(voCameraBrain1::kWorldspacePOA, world);
        brain->Update(true);
        // An unrotated subject: its own axes are the world's.
        EXPECT_EQ(brain->GetPOAGoal(), crPoint3(11, 2, 3));
    }
    // A subject turned a quarter about Z: sideways is +Y, forward is -X.
    crMatrix44 turn;
    turn.SetRotate(2, -kPi / 2);
    ASSERT_NEAR(turn.GetAxis(0).fY, 1.f, 1e-6f);
    ASSERT_NEAR(turn.GetAxis(1).fX, -1.f, 1e-6f);
    crMatrix44 m = Translate(10, 0, 0) * turn, inv;
    m.GetInverse(&inv);
    subject->GetVolatileCoordinateInterface()->SetTransform(m, inv);
    subject->GetVolatileCoordinateInterface()->FlushTransform();
    brain->SetFlag(voCameraBrain1::kWorldspacePOA, false);
    brain->Update(true);
    EXPECT_NEAR(brain->GetPOAGoal().fX, 10 - 2, 1e-4f);
    EXPECT_NEAR(brain->GetPOAGoal().fY, 1, 1e-4f);
    EXPECT_NEAR(brain->GetPOAGoal().fZ, 3, 1e-4f);
}

// A straight rail through (0,0,0), (10,0,0), (20,0,0), one point a second,
// whose search object at x = 15 puts the target time at 1.5.
TEST_F(FixedBrainTest, OnARailWalksThePathAtItsOwnSpeed) {
    auto* leaf = new voLeafController;
    leaf->AllocKeys(3, crKeyFrame::kPoint3KeyFrame);
    auto& keys = *leaf->GetKeys<crPoint3Key>();
    for (uint16_t i = 0; i < 3; ++i) {
        keys[i].fFrame = static_cast<uint16_t>(i * 30);
        keys[i].fValue = crPoint3(10.f * i, 0, 0);
    }
    auto* comp = new voCompoundController;
    comp->SetPosController(leaf);
    auto* path = new voAnimPath;
    path->SetController(comp);
    auto* rail = fMgr->AddLoaded<voRailCameraMod>("Rail");
    rail->SetPath(path);
    rail->SetFollowMode(voLineFollowMod::kFollowObject);
    rail->SetRefObject(Place("Search", 15, 3, 0));
    rail->SetCurrentTime(0.5f);
    fClock.Advance(0.2);
    ASSERT_TRUE(rail->IEval(0.0, 0.2f, 0));
    ASSERT_NEAR(rail->GetTargetTime(), 1.5f, 0.01f);

    auto* brain = Brained<voCameraBrain1_Fixed>("Fixed", 0, 0, 30);
    Ref(brain, voRefMsg::kOnCreate, voCameraBrain1::kRefRail, rail);
    ASSERT_TRUE(brain->HasFlag(voCameraBrain1::kRailComponent));
    // At rest the camera starts along the rail at speed 1.
    for (float x : {7.f, 9.f}) {
        fClock.Advance(0.2);
        brain->Update(false);
        EXPECT_NEAR(brain->GetGoal().fX, x, 1e-3f);
        EXPECT_NEAR(brain->GetCamera()->GetFrom().fX, x, 1e-3f);
    }
    EXPECT_EQ(brain->GetCurCamSpeed(), 1.f);
    // Forced, it lands at the target time; it still looks along its object.
    brain->Update(true);
    EXPECT_NEAR(brain->GetGoal().fX, 15.f, 1e-3f);
    EXPECT_EQ(brain->GetPOAGoal(), crPoint3(0, 0, 20));
}

class CircleBrainTest : public FixedBrainTest {
protected:
    // A circle of radius 10 around the origin; the camera stands at height 5.
    voCameraBrain1_Circle* Circle(float subjectAngle, float curRad) {
        fBrain = Brained<voCameraBrain1_Circle>("Circle", 0, 0, 5);
        fBrain->SetRadius(10.f);
        fBrain->SetCurRad(curRad);
        fBrain->GetCamera()->SetFrom(crPoint3(0, 0, 5));
        fSubject = Place("Subject", 20 * std::cos(subjectAngle), 20 * std::sin(subjectAngle), 0);
        fBrain->SetSubject(fSubject);
        return fBrain;
    }
    void Step(double dt) {
        fClock.Advance(dt);
        fBrain->Update(false);
    }
    voCameraBrain1_Circle* fBrain = nullptr;
    voSceneObject* fSubject = nullptr;
};

TEST_F(CircleBrainTest, TurnsTheShorterWayAtItsRate) {
    struct Case {
        float from, to;
        float expect; // fCurRad after one 0.2 s step
    };
    const float step = 2 * kPi * 0.25f * 0.2f; // 0.25 turns per second
    const std::vector<Case> cases = {
        {0.5f, 6.0f, 0.5f - step},           // down through 0
        {6.0f, 0.5f, 6.0f + step - 2 * kPi}, // up through 2 pi
        {0.1f, 6.2f, 6.2f},                  // wrapped past the goal: stops on it
        {1.f, 2.f, 1.f + step},
        {2.f, 1.f, 2.f - step},
        {1.f, 1.1f, 1.1f}, // never beyond the goal
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        Circle(c.to, c.from);
        Step(0.2);
        EXPECT_NEAR(fBrain->GetGoalRad(), c.to, 1e-4f);
        EXPECT_NEAR(fBrain->GetCurRad(), c.expect, 1e-4f);
        // The camera jumps onto the circle at its own height.
        const crPoint3 at = fBrain->GetCamera()->GetFrom();
        EXPECT_NEAR(at.fX, 10 * std::cos(fBrain->GetCurRad()), 1e-3f);
        EXPECT_NEAR(at.fY, 10 * std::sin(fBrain->GetCurRad()), 1e-3f);
        EXPECT_EQ(at.fZ, 5.f);
        EXPECT_TRUE(fBrain->HasFlag(voCameraBrain1::kCutPos));
        fMgr->UnloadAll();
        fVCam = fMgr->AddLoaded<voVirtualCam1>("VirtualCam" + std::to_string(n++));
    }
}

// At 0.25 turns per second a half turn takes two seconds: after 1.8 s the
// camera has turned nine tenths of it; cut, it lands in one frame.
TEST_F(CircleBrainTest, HalfATurnTakesTwoSecondsUnlessCut) {
    const float goal = kPi + 0.4f;
    Circle(goal, 0.5f);
    for (int i = 0; i < 9; ++i)
        Step(0.2);
    EXPECT_NEAR(fBrain->GetCurRad(), 0.5f + 0.9f * kPi, 1e-4f);
    Step(0.2);
    EXPECT_NEAR(fBrain->GetCurRad(), goal, 1e-4f);

    fMgr->UnloadAll();
    fVCam = fMgr->AddLoaded<voVirtualCam1>("VirtualCamCut");
    Circle(goal, 0.5f);
    fBrain->SetFlag(voCameraBrain1::kCutPosOnce);
    Step(0.2);
    EXPECT_NEAR(fBrain->GetCurRad(), goal, 1e-4f);
    EXPECT_FALSE(fBrain->HasFlag(voCameraBrain1::kCutPosOnce));
}

TEST_F(CircleBrainTest, FarthestStaysOppositeTheSubjectAndLooksAtTheCentre) {
    Circle(0.f, 0.f);
    fBrain->SetCircleFlags(voCameraBrain1_Circle::kFarthest);
    fBrain->SetFlag(voCameraBrain1::kCutPosOnce);
    Step(0.1);
    EXPECT_NEAR(fBrain->GetCurRad(), kPi, 1e-4f);
    EXPECT_NEAR(fBrain->GetCamera()->GetFrom().fX, -10.f, 1e-3f);
    EXPECT_EQ(fBrain->GetPOAGoal(), crPoint3(0, 0, 0));
}

// The target-point camera is written back as the key read while it is not
// taken: not loaded yet, or loaded before the brain was read (which the
// brain does not take). A record read and written again is the same bytes.
TEST_F(FixedBrainTest, ATargetPointNotTakenIsWrittenBackWhole) {
    auto* loaded = fMgr->AddLoaded<voCameraModifier1>("Loaded");
    int made = 0;
    for (const voKey& target :
         {fMgr->AddKey("Later", voCameraModifier1::Index()), loaded->GetKey(), voKey()}) {
        Rec rec(fMgr);
        rec.Key(fMgr->AddKey("Fixed" + std::to_string(++made), voCameraBrain1_Fixed::Index()))
            .Pt(0, 0, 1)
            .NoKey()
            .NoKey()
            .Bits({0});
        for (int i = 0; i < 11; ++i)
            rec.F32(float(i));
        if (target)
            rec.Key(target);
        else
            rec.NoKey();
        const std::vector<uint8_t> bytes = rec.Get();
        auto* brain = new voCameraBrain1_Fixed; // the key in the record takes it
        crRAMStream in;
        test::Fill(in, bytes);
        brain->Read(&in, fMgr);
        EXPECT_TRUE(in.AtEnd());
        EXPECT_EQ(brain->GetTargetPoint(), nullptr);
        EXPECT_EQ(Record(brain), bytes);
    }
}

TEST_F(CircleBrainTest, RecordRoundTripsAndCutShortIsRefused) {
    auto* center = Place("Center", 3, 4, 0);
    auto* poa = Place("Looked", 0, 0, 9);
    auto record = [&](const voKey& key, size_t* head) {
        Rec rec(fMgr);
        rec.Key(key).Pt(0, 0, 1).NoKey().NoKey().Bits({0});
        for (int i = 0; i < 11; ++i)
            rec.F32(float(i));
        if (head)
            *head = rec.Get().size();
        rec.U32(voCameraBrain1_Circle::kFarthest | voCameraBrain1_Circle::kHasCenterObject)
            .Pt(1, 2, 3)
            .F32(12.5f)
            .Key(center->GetKey())
            .Key(poa->GetKey())
            .F32(0.5f);
        return rec.Get();
    };
    size_t head = 0;
    const std::vector<uint8_t> full =
        record(fMgr->AddKey("Circle", voCameraBrain1_Circle::Index()), &head);

    auto* brain = new voCameraBrain1_Circle; // the key in the record takes it
    crRAMStream in;
    test::Fill(in, full);
    brain->Read(&in, fMgr);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(brain->GetCircleFlags(),
              uint32_t(voCameraBrain1_Circle::kFarthest | voCameraBrain1_Circle::kHasCenterObject));
    EXPECT_EQ(brain->GetCenter(), crPoint3(1, 2, 3));
    EXPECT_EQ(brain->GetRadius(), 12.5f);
    EXPECT_EQ(brain->GetCenterObject(), center);
    EXPECT_EQ(brain->GetPOAObject(), poa);
    EXPECT_EQ(brain->GetCirPerSec(), 0.5f);
    EXPECT_EQ(Record(brain), full);

    for (size_t cut : {head + 2, head + 4 + 12 + 2, full.size() - 1}) {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> bytes = record(
            fMgr->AddKey("Cut" + std::to_string(cut), voCameraBrain1_Circle::Index()), nullptr);
        bytes.resize(cut + (bytes.size() - full.size()));
        const size_t before = test::RefusalLines().size();
        crRAMStream part;
        test::Fill(part, bytes);
        auto* cutBrain = new voCameraBrain1_Circle; // taken by its key
        cutBrain->Read(&part, fMgr);
        EXPECT_EQ(test::RefusalLines().size(), before + 1);
        EXPECT_EQ(cutBrain->GetCirPerSec(), 0.25f);
    }
}

} // namespace
