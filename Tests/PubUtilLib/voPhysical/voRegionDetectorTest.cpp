// The region detectors on a region object: collide messages as the
// simulation sends them after a step, evaluations as the frame loop
// broadcasts them, the local player named by the network application and
// found by the avatar manager.

#include "DetectorTestSupport.h"

#include "support/NetAppDouble.h"
#include "support/RecordingReceiver.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "voAvatar/voArmatureBehavior.h"
#include "voAvatar/voAvBrainDrive.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvBrainSwim.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voMovementStrategy.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voLoadAgeMsg.h"
#include "voMessage/voSwimMsg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <utility>

using namespace dettest;

namespace {

using Act = voActivatorMsg;
using Seen = std::vector<std::string>;

// A human brain whose walking the test decides; it stands on the ground.
class WalkerBrain : public voAvBrainHuman {
public:
    WalkerBrain() { fWalkingStrategy = std::make_unique<voWalkingStrategy>(nullptr, nullptr); }
    bool IsMovingForward() override { return fMoving; }
    bool fMoving = false;
};

// A swim brain already swimming, with strokes whose strength the test sets.
class SwimmerBrain : public voAvBrainSwim {
public:
    // Replaces an animated stroke by a plain number. The swimming test uses 0 for a stroke that is
    // not being made and values above 0 for one that is.
    class Stroke : public voArmatureBehavior {
    public:
        float GetStrength() override { return fOn; }
        float fOn = 0.f;
    };
    SwimmerBrain() {
        // Swimming is the starting mode because strokes made while wading do not count as forward
        // motion for the facing detector.
        fMode = kSwimming2D;
        // One stroke per behaviour index, so SetStroke can use the brain's own enumerators as
        // positions in fBehaviors.
        for (int i = 0; i < kSwimBehaviorMax; ++i)
            fBehaviors.push_back(new Stroke); // freed by the swim brain
    }
    // Keeps the test's strokes in place of the animated ones.
    bool IInitAnimations() override { return true; }
    // The cast is unchecked. It holds because the constructor filled the list with Stroke objects
    // and the IInitAnimations override adds no others.
    void SetStroke(int i, float strength) { static_cast<Stroke*>(fBehaviors[i])->fOn = strength; }
    void SetMode(Mode mode) { fMode = mode; }
};

// An avatar that notes the subworld moves it is told to make and the panic
// links asked of it.
class MovedAvatar : public voArmatureMod {
public:
    // Only notes the request and its animation flag; the base is not called, so no link starts.
    void PanicLink(bool playLinkOutAnim) override { fPanics.push_back(playLinkOutAnim); }
    std::vector<bool> fPanics;

    // Subworld moves stop here, so the avatar stays where it is. Everything else goes to the base,
    // which the panic test needs: the link-in message has to reach voArmatureMod before IsLinkedIn
    // turns true.
    bool MsgReceive(voMessage* msg) override {
        if (auto* move = voSubWorldMsg::ConvertNoRef(msg)) {
            fWorlds.push_back(move->GetWorldKey());
            fSenders.push_back(move->GetSender());
            // The flags are copied at delivery, so they include what sending added, such as
            // kNetSent.
            fFlags.push_back(move->GetAllBCastFlags());
            return true;
        }
        return voArmatureMod::MsgReceive(msg);
    }
    std::vector<voKey> fWorlds, fSenders;
    std::vector<uint32_t> fFlags;
};

// Notes each camera message as "<label>:in" or "<label>:out" by its
// entering bit, and the message's identity.
class CameraLog : public crKeyedObject {
public:
    explicit CameraLog(Seen* log) : fLog(log) {}
    bool MsgReceive(voMessage* msg) override {
        auto* cam = voCameraMsg::ConvertNoRef(msg);
        if (!cam)
            return crKeyedObject::MsgReceive(msg);
        // The transition time serves as the label. It is cut to a whole number, so a message with
        // time 1.0 logs "1:in" or "1:out".
        fLog->push_back(std::to_string(int(cam->GetTransTime())) +
                        (cam->Cmd(voCameraMsg::kEntering) ? ":in" : ":out"));
        fMsgs.push_back(cam);
        // The hook is optional and runs after the message has been logged, while the message is
        // still alive for its fields to be checked.
        if (fOnCam)
            fOnCam(cam);
        return true;
    }
    Seen* fLog;
    std::vector<voMessage*> fMsgs; // identity only
    std::function<void(const voCameraMsg*)> fOnCam; // runs at each delivery
};

// Adds to the detector fixture what a region detector needs to recognise the local player: a
// network application that names the player's key and an avatar manager that finds the avatar. By
// default the local player is fAvatarObj; fWalker is an object that is not the local player. Tests
// that replace the player set fApp->fLocalPlayer again.
class RegionDetectorTest : public DetectorFixture {
protected:
    void SetUp() override {
        // The base set-up comes first, because the lines below already use fMgr and fAvatarObj.
        DetectorFixture::SetUp();
        voNetApp::SetInstance(fApp.Get());
        fApp->fLocalPlayer = fAvatarObj->GetKey();
        fAvatars = fMgr->AddLoaded<voAvatarMgr>("AvatarMgr");
        voAvatarMgr::SetInstance(fAvatars);
    }
    void TearDown() override {
        // Both global instances are cleared before the objects behind them go, so nothing reaches
        // a dead manager or application through them during the base teardown.
        voAvatarMgr::SetInstance(nullptr);
        voNetApp::SetInstance(nullptr);
        fApp = nullptr; // its keys go before the manager's records
        DetectorFixture::TearDown();
    }

    // Looks the key up in the dispatcher's own list for a message type, so a test sees the
    // registration itself and not just its effect.
    bool RegisteredFor(uint16_t type, const voKey& key) const {
        const std::vector<voKey> keys = fMgr->GetDispatch()->GetRegistered(type);
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    }
    // Announces a player paging out, or paging in when unload is false. The message names no
    // receiver: it is broadcast by exact type and so reaches only objects registered for
    // voPlayerPageMsg.
    void PageOut(const voKey& player, bool unload = true) {
        auto* page = new voPlayerPageMsg;
        page->fPlayer = player;
        page->fUnload = unload;
        page->SetBCastFlag(voMessage::kBCastByExactType);
        page->Send();
    }
    // Turns so about +Z by degrees, keeping it at the origin.
    static void Turn(voSceneObject* so, float degrees) {
        crMatrix44 l2w;
        // Axis 2 is Z, and the angle is converted to radians: 90 degrees becomes about 1.571.
        l2w.SetRotate(2, degrees * std::numbers::pi_v<float> / 180.f);
        crMatrix44 w2l;
        // SetTransform takes the matrix together with its inverse, so both have to describe the
        // same rotation.
        l2w.GetInverse(&w2l);
        so->SetTransform(l2w, w2l);
        // Flushed at once, so that the next collide or evaluation message already sees the new
        // direction.
        so->GetVolatileCoordinateInterface()->FlushTransform();
    }

    crRef<test::NetAppDouble> fApp{new test::NetAppDouble, crStealRef};
    voAvatarMgr* fAvatars = nullptr; // its key holds it
};

// ---------------------------------------------------------------------------
// Object in volume

TEST_F(RegionDetectorTest, VolumeEntryAndExitGoOutAtTheNextEvaluation) {
    auto* det = AddDetector<voObjectInVolumeDetector>("Volume", {"A", "B"});
    Collide(fWalker, true);
    EXPECT_TRUE(fGot.empty()) << "nothing before the evaluation";
    EXPECT_TRUE(RegisteredForEval(det->GetKey()));
    Eval();
    // One message goes to both receivers, so there are two log entries, each showing a receiver
    // count of 2. The picking detector differs here: it sends one message per receiver.
    ASSERT_EQ(fGot.size(), 2u);
    for (const Got& g : fGot) {
        EXPECT_EQ(g.fType, Act::kVolumeEnter);
        EXPECT_EQ(g.fNumReceivers, 2u) << "one message to all receivers";
        EXPECT_EQ(g.fHitter, fWalker->GetKey());
        EXPECT_EQ(g.fHitee, fRegion->GetKey());
        EXPECT_EQ(g.fSender, det->GetKey());
        EXPECT_EQ(g.fFlags, uint32_t(voMessage::kLocalPropagate));
    }
    EXPECT_EQ(Take(), (Seen{"A:9", "B:9"}));
    EXPECT_TRUE(det->IsResident(fWalker->GetKey()));
    // The entry has been reported, so a second evaluation without a new contact has nothing to
    // send.
    Eval();
    EXPECT_TRUE(Take().empty());

    Collide(fWalker, false);
    EXPECT_TRUE(Take().empty());
    Eval();
    EXPECT_EQ(Take(), (Seen{"A:10", "B:10"}));
    EXPECT_EQ(det->GetNumResidents(), 0u);
    EXPECT_TRUE(RegisteredForEval(det->GetKey())) << "stays registered";
}

// Only the last state reported for each object between two evaluations
// counts; objects are reported in order of first contact.
TEST_F(RegionDetectorTest, VolumeReconcilesTheLastStateOfEachObject) {
    // One frame's contact reports for a single object. fReports holds the entering bits in order
    // of arrival, and fSent is what the one evaluation after them must produce, where 9 is the
    // enter type and 10 the exit type.
    struct Row {
        const char* fName;
        bool fResident; // inside before the frame
        std::vector<bool> fReports;
        Seen fSent;
    };
    const Row rows[] = {
        {"pass of a stranger", false, {true, false}, {}},
        {"stranger comes and goes twice", false, {true, false, true, false}, {}},
        {"stranger stays", false, {true, true}, {"R:9"}},
        {"resident steps out and back", true, {false, true}, {}},
        {"resident leaves", true, {false}, {"R:10"}},
        {"resident reported again", true, {true}, {}},
        {"stranger only leaves", false, {false}, {}},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fName);
        // Each row gets a region and a detector of its own. Collide sends to fRegion, so residents
        // left over from an earlier row cannot affect this one.
        fRegion = MakeObject("Region" + std::to_string(n));
        auto* det = AddDetector<voObjectInVolumeDetector>("Volume" + std::to_string(n++), {"R"});
        // A resident is made by an entry with its own evaluation. Taking "R:9" out of the log here
        // leaves only the messages of the frame under test.
        if (row.fResident) {
            Collide(fWalker, true);
            Eval();
            ASSERT_EQ(Take(), Seen{"R:9"});
        }
        for (bool entering : row.fReports)
            Collide(fWalker, entering);
        // The last report is compared with the residency before the frame. A resident with {false,
        // true} ends inside, as it began, and sends nothing; a stranger with {true, true} ends
        // inside and sends one enter.
        Eval();
        EXPECT_EQ(Take(), row.fSent);
        // Repeated reports update the object's entry instead of adding one, and the entry stays
        // after the object has left: the row "resident leaves" also expects 1.
        EXPECT_EQ(det->GetCollisionList().size(), 1u) << "one entry per object";
    }
}

TEST_F(RegionDetectorTest, VolumeReportsSeveralObjectsInOrderOfFirstContact) {
    auto* det = AddDetector<voObjectInVolumeDetector>("Volume", {"R"});
    voSceneObject* third = MakeObject("Third");
    Collide(third, true);
    Collide(fWalker, true);
    Collide(fAvatarObj, true);
    // Third touched the region first, but its entry and exit cancel out before the evaluation. Two
    // messages remain, the walker's before the avatar's, because that was the order of contact.
    Collide(third, false);
    Eval();
    ASSERT_EQ(fGot.size(), 2u);
    EXPECT_EQ(fGot[0].fHitter, fWalker->GetKey());
    EXPECT_EQ(fGot[1].fHitter, fAvatarObj->GetKey());
    EXPECT_EQ(det->GetNumResidents(), 2u);
}

TEST_F(RegionDetectorTest, VolumeCountsAPagedOutPlayerAsLeaving) {
    auto* det = AddDetector<voObjectInVolumeDetector>("Volume", {"R"});
    EXPECT_TRUE(RegisteredFor(voPlayerPageMsgIDX, det->GetKey()));
    Collide(fAvatarObj, true);
    Eval();
    ASSERT_EQ(Take(), Seen{"R:9"});

    PageOut(fAvatarObj->GetKey(), false); // paging in changes nothing
    Eval();
    EXPECT_TRUE(Take().empty());
    // Paging out is only noted at first. Like an exit by collision, it is reported at the next
    // evaluation.
    PageOut(fAvatarObj->GetKey());
    EXPECT_TRUE(Take().empty());
    Eval();
    ASSERT_EQ(fGot.size(), 1u);
    EXPECT_EQ(fGot[0].fType, Act::kVolumeExit);
    EXPECT_EQ(fGot[0].fHitter, fAvatarObj->GetKey());

    // A player that never touched the region is not listed by paging out.
    Take();
    PageOut(fWalker->GetKey());
    Eval();
    EXPECT_TRUE(Take().empty());
    // The single entry is the avatar's, kept although the avatar has left. The walker had no
    // entry, and its paging out must not create one.
    ASSERT_EQ(det->GetCollisionList().size(), 1u);
    EXPECT_EQ(det->GetCollisionList()[0].fHitter, fAvatarObj->GetKey());
}

TEST_F(RegionDetectorTest, VolumeUnregistersWhenItLosesItsTargetOrGoes) {
    auto* det = AddDetector<voObjectInVolumeDetector>("Volume", {"R"});
    Collide(fWalker, true);
    // The key is copied because the detector is gone after UnRegister, while the registrations
    // under its key still have to be checked.
    const voKey key = det->GetKey();
    ASSERT_TRUE(RegisteredFor(voPlayerPageMsgIDX, key));
    // The registration for page messages follows the target through both pairs of calls: SetTarget
    // with null and then the region, and RemoveTarget followed by AddTarget.
    det->SetTarget(nullptr);
    EXPECT_FALSE(RegisteredFor(voPlayerPageMsgIDX, key));
    det->SetTarget(fRegion);
    ASSERT_TRUE(RegisteredFor(voPlayerPageMsgIDX, key));
    det->RemoveTarget(fRegion);
    EXPECT_FALSE(RegisteredFor(voPlayerPageMsgIDX, key));
    det->AddTarget(fRegion);
    ASSERT_TRUE(RegisteredFor(voPlayerPageMsgIDX, key));

    // The walker's entry was reported but not evaluated. Once the detector has gone, neither the
    // evaluation nor the page message may still produce anything from it.
    test::Imp(key)->UnRegister();
    EXPECT_FALSE(RegisteredFor(voPlayerPageMsgIDX, key));
    EXPECT_FALSE(RegisteredForEval(key));
    Eval();
    PageOut(fWalker->GetKey());
    EXPECT_TRUE(Take().empty());
}

TEST_F(RegionDetectorTest, VolumeRefusesADrivingAvatar) {
    auto* det = AddDetector<voObjectInVolumeDetector>("Volume", {"R"});
    fAvatar->PushBrain(new voAvBrainDrive);
    // Given straight to the detector instead of being sent, because the test needs the return
    // value: false means refused. A refused entry must leave no list entry and no registration
    // behind.
    crRef<voCollideMsg> enter(new voCollideMsg, crStealRef);
    enter->fOtherKey = fAvatarObj->GetKey();
    enter->fEntering = true;
    EXPECT_FALSE(det->MsgReceive(enter.Get()));
    EXPECT_TRUE(det->GetCollisionList().empty());
    EXPECT_FALSE(RegisteredForEval(det->GetKey()));
}

// ---------------------------------------------------------------------------
// Facing

TEST_F(RegionDetectorTest, FacingTriggersWithinTheToleranceAndUnTriggersTurningAway) {
    // The detector compares the cosine of the angle between the two directions with the tolerance.
    // The rows lie close to the limit on both sides: 59 degrees gives about 0.515 and triggers, 61
    // gives about 0.485 and does not. 310 degrees is the same as -50, about 0.643, and triggers.
    struct Row {
        float fDegrees;
        bool fFacing; // at tolerance 0.5, cos 60°
    };
    const Row rows[] = {{0.f, true},    {45.f, true},   {-59.f, true},  {61.f, false},
                        {-90.f, false}, {180.f, false}, {120.f, false}, {310.f, true}};
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fDegrees);
        fRegion = MakeObject("Region" + std::to_string(n));
        auto* det =
            AddDetector<voObjectInVolumeAndFacingDetector>("Facing" + std::to_string(n++), {"R"});
        det->SetFacingTolerance(0.5f);
        Turn(fAvatarObj, row.fDegrees);
        Collide(fAvatarObj, true);
        // Unlike the plain volume detector, this one answers within the collide message itself,
        // with no evaluation in between.
        EXPECT_EQ(Take(), row.fFacing ? Seen{"R:9"} : Seen{});
        // It registers even when the avatar faces away, since turning inside the region is only
        // noticed at evaluations.
        EXPECT_TRUE(RegisteredForEval(det->GetKey()));
        Collide(fAvatarObj, false);
        // An exit is sent only if an enter went out before, so receivers do not see an end without
        // a beginning.
        EXPECT_EQ(Take(), row.fFacing ? Seen{"R:10"} : Seen{}) << "leaving ends a trigger";
        EXPECT_FALSE(RegisteredForEval(det->GetKey()));
    }
}

TEST_F(RegionDetectorTest, FacingFollowsTheAvatarTurningWhileInside) {
    auto* det = AddDetector<voObjectInVolumeAndFacingDetector>("Facing", {"A", "B"});
    det->SetFacingTolerance(0.5f);
    // At 90 degrees the cosine is about 0, below 0.5: the avatar is inside but not facing. Turning
    // to 30 degrees raises it to about 0.866, which the next evaluation reports.
    Turn(fAvatarObj, 90.f);
    Collide(fAvatarObj, true);
    EXPECT_TRUE(Take().empty());
    Turn(fAvatarObj, 30.f);
    Eval();
    ASSERT_EQ(fGot.size(), 2u);
    EXPECT_EQ(fGot[0].fNumReceivers, 2u);
    EXPECT_EQ(fGot[0].fHitter, fAvatarObj->GetKey());
    EXPECT_EQ(Take(), (Seen{"A:9", "B:9"}));
    Eval();
    EXPECT_TRUE(Take().empty()) << "once per facing";
    // The cosine of 100 degrees is about -0.17, so the trigger ends while the avatar is still in
    // the region. Turning back to 0 may then trigger again.
    Turn(fAvatarObj, 100.f);
    Eval();
    EXPECT_EQ(Take(), (Seen{"A:10", "B:10"}));
    Turn(fAvatarObj, 0.f);
    Eval();
    EXPECT_EQ(Take(), (Seen{"A:9", "B:9"}));

    // The region's own direction counts, not its position.
    Turn(fRegion, 180.f);
    // The avatar has not moved since it faced the region at 0 degrees. Turning the region by 180
    // makes the cosine -1 and ends the trigger.
    Eval();
    EXPECT_EQ(Take(), (Seen{"A:10", "B:10"}));
}

TEST_F(RegionDetectorTest, FacingWithWalkingForwardNeedsTheAvatarToWalk) {
    auto* det = AddDetector<voObjectInVolumeAndFacingDetector>("Facing", {"R"});
    det->SetFacingTolerance(0.5f);
    det->SetNeedWalkingForward(true);

    // Without a human brain nothing counts as walking.
    Collide(fAvatarObj, true);
    // The avatar faces the region throughout, so the walking condition alone holds the trigger
    // back here.
    Eval();
    EXPECT_TRUE(Take().empty());

    auto* brain = new WalkerBrain;
    fAvatar->PushBrain(brain);
    Eval();
    EXPECT_TRUE(Take().empty()) << "standing still while facing";
    brain->fMoving = true;
    Eval();
    EXPECT_EQ(Take(), Seen{"R:9"});
    // Walking is a condition for starting a trigger, not for keeping it. Once "R:9" is out, only
    // the direction is looked at, so the 180 degree turn ends it although the avatar stands still.
    brain->fMoving = false;
    Eval();
    EXPECT_TRUE(Take().empty()) << "stopping does not un-trigger";
    Turn(fAvatarObj, 180.f);
    Eval();
    EXPECT_EQ(Take(), Seen{"R:10"}) << "turning away does, walking or not";
}

TEST_F(RegionDetectorTest, FacingWithWalkingForwardCountsAForwardSwimmer) {
    voSceneObject* swimmer = nullptr;
    auto* swim = new SwimmerBrain;
    AddArmature("Swimmer", &swimmer)->PushBrain(swim);
    // The swimmer must be the local player, since the detector ignores collisions of other
    // objects.
    fApp->fLocalPlayer = swimmer->GetKey();

    auto* det = AddDetector<voObjectInVolumeAndFacingDetector>("Facing", {"R"});
    det->SetFacingTolerance(0.5f);
    det->SetNeedWalkingForward(true);
    Collide(swimmer, true);
    EXPECT_TRUE(Take().empty()) << "treading water";
    swim->SetStroke(voAvBrainSwim::kSwimBack, 1.f);
    Eval();
    EXPECT_TRUE(Take().empty()) << "swimming backwards";
    // The fast forward stroke is at full strength, but the mode is looked at as well, so a wading
    // avatar does not count as moving forward.
    swim->SetMode(voAvBrainSwim::kWading);
    swim->SetStroke(voAvBrainSwim::kSwimForwardFast, 1.f);
    Eval();
    EXPECT_TRUE(Take().empty()) << "wading is not swimming";
    // Only the mode changes, and that is enough to trigger. The back stroke still has strength 1
    // from above and does not prevent it.
    swim->SetMode(voAvBrainSwim::kSwimming2D);
    Eval();
    EXPECT_EQ(Take(), Seen{"R:9"}) << "fast forward";
    Collide(swimmer, false);
    EXPECT_EQ(Take(), Seen{"R:10"});
    // With the fast stroke at 0, the ordinary forward stroke at half strength is enough by itself.
    swim->SetStroke(voAvBrainSwim::kSwimForwardFast, 0.f);
    swim->SetStroke(voAvBrainSwim::kSwimForward, 0.5f);
    Collide(swimmer, true);
    EXPECT_EQ(Take(), Seen{"R:9"}) << "forward";
}

TEST_F(RegionDetectorTest, FacingIgnoresOthersAndRefusesDriving) {
    auto* det = AddDetector<voObjectInVolumeAndFacingDetector>("Facing", {"R"});
    crRef<voCollideMsg> msg(new voCollideMsg, crStealRef);
    msg->fOtherKey = fWalker->GetKey();
    msg->fEntering = true;
    // Another object's collision returns true: it counts as handled, although nothing changes.
    // Only the driving avatar below gets false.
    EXPECT_TRUE(det->MsgReceive(msg.Get()));
    EXPECT_FALSE(det->IsAvatarInVolume());
    EXPECT_FALSE(RegisteredForEval(det->GetKey()));

    fAvatar->PushBrain(new voAvBrainDrive);
    msg->fOtherKey = fAvatarObj->GetKey();
    EXPECT_FALSE(det->MsgReceive(msg.Get()));
    EXPECT_FALSE(det->IsAvatarInVolume());
    EXPECT_TRUE(Take().empty());

    // No local avatar: the evaluation does nothing.
    fAvatar->PushBrain(new avtest::TestBrain); // drives no more
    // The same message is accepted as soon as the current brain is no longer a driving one. The
    // tolerance was left at its default of 0, which an avatar at 0 degrees, with cosine 1, passes.
    EXPECT_TRUE(det->MsgReceive(msg.Get()));
    EXPECT_EQ(Take(), Seen{"R:9"});
    fApp->fLocalPlayer = nullptr;
    // With a local player this turn would send "R:10". Without one the evaluation has no avatar to
    // measure, so the trigger stays as it is.
    Turn(fAvatarObj, 180.f);
    Eval();
    EXPECT_TRUE(Take().empty());
}

// The local avatar paging out inside the region leaves it: the exit goes out
// and the detector stops evaluating, rather than reporting an avatar that is
// gone until it comes back somewhere else.
TEST_F(RegionDetectorTest, FacingCountsTheLocalAvatarPagingOutAsLeaving) {
    auto* det = AddDetector<voObjectInVolumeAndFacingDetector>("Facing", {"R"});
    det->SetFacingTolerance(0.5f);
    Collide(fAvatarObj, true);
    ASSERT_EQ(Take(), Seen{"R:9"});

    PageOut(fWalker->GetKey()); // someone else: nothing changes
    PageOut(fAvatarObj->GetKey(), false);
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(det->IsAvatarInVolume());

    // The exit goes out within the page message, without waiting for an evaluation, just as a
    // collision exit does for this detector.
    PageOut(fAvatarObj->GetKey());
    EXPECT_EQ(Take(), Seen{"R:10"});
    EXPECT_FALSE(det->IsAvatarInVolume());
    EXPECT_FALSE(RegisteredForEval(det->GetKey()));
    Eval();
    EXPECT_TRUE(Take().empty());
}

TEST_F(RegionDetectorTest, FacingRecordRoundTrip) {
    crRef<voObjectInVolumeAndFacingDetector> det(new voObjectInVolumeAndFacingDetector, crStealRef);
    det->AddLogicObj(AddReceiver("A"));
    det->SetType(voCollisionDetector::kTypeEnter);
    det->SetFacingTolerance(0.25f);
    det->SetNeedWalkingForward(true);
    const std::vector<uint8_t> bytes = Record(det.Get());
    // After the receivers and two empty keys come the type byte, the tolerance as a four-byte
    // float and the walking flag as one byte. A change in this order or these sizes breaks reading
    // of existing records.
    EXPECT_EQ(bytes, scenetest::Rec(fMgr)
                         .Synched(voKey())
                         .U32(0)
                         .U32(1)
                         .Key(det->GetReceiver(0))
                         .NoKey()
                         .NoKey()
                         .U8(1)
                         .F32(0.25f)
                         .U8(1)
                         .Get());
    crRef<voObjectInVolumeAndFacingDetector> back(new voObjectInVolumeAndFacingDetector,
                                                  crStealRef);
    crRAMStream s;
    test::Fill(s, bytes);
    back->Read(&s, fMgr);
    // Reading has to end exactly at the end of the record; stopping short or going past it would
    // put whatever follows out of step.
    EXPECT_EQ(s.GetPosition(), s.GetEOF());
    EXPECT_EQ(back->GetFacingTolerance(), 0.25f);
    EXPECT_TRUE(back->GetNeedWalkingForward());
    EXPECT_EQ(back->GetType(), voCollisionDetector::kTypeEnter);
    EXPECT_EQ(Record(back.Get()), bytes);

    // Cut short after the type byte: refused, settings untouched.
    crRef<voObjectInVolumeAndFacingDetector> cut(new voObjectInVolumeAndFacingDetector, crStealRef);
    crRAMStream c;
    // Five bytes follow the type: four of tolerance and one flag. Dropping three leaves half of
    // the float, so the read fails inside the tolerance.
    test::Fill(c, std::vector<uint8_t>(bytes.begin(), bytes.end() - 3));
    // The refusal lines accumulate, so the test compares the count before and after the read
    // instead of expecting an absolute number.
    const size_t before = test::RefusalLines().size();
    cut->Read(&c, fMgr);
    EXPECT_EQ(test::RefusalLines().size(), before + 1);
    EXPECT_EQ(cut->GetFacingTolerance(), 0.f);
    EXPECT_FALSE(cut->GetNeedWalkingForward());
}

// ---------------------------------------------------------------------------
// Camera region

class CameraRegionTest : public RegionDetectorTest {
protected:
    // Puts a camera log under a key of its own, so stored camera messages can be addressed to it.
    // The log writes into fCams, which the tests compare and clear.
    void SetUp() override {
        RegionDetectorTest::SetUp();
        auto* log = new CameraLog(&fCams);
        log->SetKey(fMgr->AddKey("Cameras", crKeyedObjectIDX));
        fCamLog = log;
    }
    // A camera message for the camera log, told apart by its transition
    // time's first digit.
    crRef<voCameraMsg> Cam(int label) {
        crRef<voCameraMsg> cam(new voCameraMsg, crStealRef);
        cam->AddReceiver(fCamLog->GetKey());
        cam->SetTransTime(label);
        // A command is set beforehand so the tests can check that marking a message as entering
        // leaves its other commands alone.
        cam->SetCmd(voCameraMsg::kRegionPushCamera);
        return cam;
    }
    Seen fCams;
    CameraLog* fCamLog = nullptr; // its key holds it
};

TEST_F(CameraRegionTest, EnteringAndLeavingSendTheStoredMessagesMarked) {
    auto* det = AddDetector<voCameraRegionDetector>("CamRegion", {});
    // The test keeps its own references, to compare the stored messages with the sent ones after
    // the sends.
    const crRef<voCameraMsg> one = Cam(1), two = Cam(2);
    det->AddMessage(one.Get());
    det->AddMessage(nullptr); // a record entry that was not a camera message
    det->AddMessage(two.Get());

    Collide(fAvatarObj, true);
    EXPECT_TRUE(fCams.empty()) << "nothing before the evaluation";
    EXPECT_TRUE(RegisteredForEval(det->GetKey()));
    Eval();
    EXPECT_EQ(fCams, (Seen{"1:in", "2:in"}));
    EXPECT_FALSE(RegisteredForEval(det->GetKey())) << "one evaluation per report";
    EXPECT_TRUE(det->IsInside());

    fCams.clear();
    Collide(fAvatarObj, true);
    Eval();
    EXPECT_TRUE(fCams.empty()) << "a repeated entry sends nothing";

    // The walker's entry comes after the avatar's exit. If it were not ignored, the last report
    // would be an entry and the exit messages would not go out.
    Collide(fAvatarObj, false);
    Collide(fWalker, true); // not the local player: ignored
    Eval();
    EXPECT_EQ(fCams, (Seen{"1:out", "2:out"}));
    // Each send is a message of its own; the stored ones stay as read.
    ASSERT_EQ(fCamLog->fMsgs.size(), 4u);
    // Two messages on entry and two on exit make four sends, and none of them may be the stored
    // object itself.
    for (voMessage* sent : fCamLog->fMsgs) {
        EXPECT_NE(sent, one.Get());
        EXPECT_NE(sent, two.Get());
    }
    EXPECT_EQ(det->GetMessage(0), one.Get());
    // The entering bit is put on the copies only. The stored message has gone out in both
    // directions and still has its own command, one receiver and its time.
    EXPECT_FALSE(one->Cmd(voCameraMsg::kEntering));
    EXPECT_TRUE(one->Cmd(voCameraMsg::kRegionPushCamera));
    EXPECT_EQ(one->GetNumReceivers(), 1u);
    EXPECT_EQ(one->GetTransTime(), 1.0);
}

// An entry and an exit evaluated while the entry's camera messages still
// wait in the dispatcher (both inside one delivery): the entry arrives as an
// entry, and the sends carry every field of the stored message.
TEST_F(CameraRegionTest, AQueuedEntryStaysAnEntry) {
    auto* det = AddDetector<voCameraRegionDetector>("CamRegion", {});
    const crRef<voCameraMsg> one = Cam(1);
    // These fields are set so that a copy which carried over only the command, the receivers and
    // the time would be noticed.
    one->GetConfig().fFOVw = 60.f;
    one->SetNewCam(fCamLog->GetKey());
    det->AddMessage(one.Get());

    auto* driver = fMgr->AddLoaded<test::RecordingReceiver>("Driver");
    bool driven = false;
    // While this receiver handles its message, anything the detector sends waits in the
    // dispatcher. Entry and exit are therefore both evaluated before the first camera message
    // arrives. If both sends shared one message object, the exit would clear the bit on the
    // waiting entry and the log would read "1:out" twice.
    driver->fOnReceive = [&](voMessage*) {
        // Runs the sequence for the first message only; exchange returns the old value of driven
        // and sets it to true.
        if (std::exchange(driven, true))
            return;
        for (bool entering : {true, false}) {
            crRef<voCollideMsg> collide(new voCollideMsg, crStealRef);
            collide->fOtherKey = fAvatarObj->GetKey();
            collide->fEntering = entering;
            // Called directly, because a message sent from here would itself wait in the queue
            // until the driver has finished.
            det->MsgReceive(collide.Get());
            crRef<voEvalMsg> eval(new voEvalMsg(voKey(), voKey(), nullptr, nullptr), crStealRef);
            det->MsgReceive(eval.Get());
        }
    };
    fCamLog->fOnCam = [&](const voCameraMsg* cam) {
        EXPECT_TRUE(cam->Cmd(voCameraMsg::kRegionPushCamera));
        EXPECT_EQ(cam->GetConfig().fFOVw, 60.f);
        EXPECT_EQ(cam->GetNewCam(), fCamLog->GetKey());
        EXPECT_EQ(cam->GetReceivers(), one->GetReceivers());
    };
    (new voCameraMsg)->Send(driver->GetKey());
    EXPECT_EQ(fCams, (Seen{"1:in", "1:out"}));
    EXPECT_FALSE(one->Cmd(voCameraMsg::kEntering));
}

TEST_F(CameraRegionTest, EntryAndExitBeforeTheEvaluationSendNothing) {
    auto* det = AddDetector<voCameraRegionDetector>("CamRegion", {});
    const crRef<voCameraMsg> one = Cam(1);
    det->AddMessage(one.Get());
    Collide(fAvatarObj, true);
    Collide(fAvatarObj, false);
    Eval();
    // The last report says outside, which is where the avatar was before, so the evaluation finds
    // no change.
    EXPECT_TRUE(fCams.empty());
    EXPECT_FALSE(det->IsInside());
}

// A local avatar that pages out inside the region has left it: its camera is
// let go, and coming back in pushes it again.
TEST_F(CameraRegionTest, PagingOutInsideCountsAsLeaving) {
    auto* det = AddDetector<voCameraRegionDetector>("CamRegion", {});
    const crRef<voCameraMsg> one = Cam(1);
    det->AddMessage(one.Get());
    Collide(fAvatarObj, true);
    Eval();
    ASSERT_EQ(fCams, Seen{"1:in"});
    fCams.clear();

    PageOut(fWalker->GetKey());
    PageOut(fAvatarObj->GetKey(), false);
    // Neither message may be taken as the local avatar leaving: the first names someone else, the
    // second is a page-in.
    Eval();
    EXPECT_TRUE(fCams.empty()) << "another player, or paging in, changes nothing";

    PageOut(fAvatarObj->GetKey());
    Eval();
    EXPECT_EQ(fCams, Seen{"1:out"});
    EXPECT_FALSE(det->IsInside());
    EXPECT_FALSE(RegisteredForEval(det->GetKey()));

    fCams.clear();
    // A new entry sends again only if paging out really reset the inside state; otherwise it would
    // pass for a repeated entry.
    Collide(fAvatarObj, true);
    Eval();
    EXPECT_EQ(fCams, Seen{"1:in"});
}

TEST_F(CameraRegionTest, RecordKeepsOnlyCameraMessages) {
    crRef<voCameraRegionDetector> det(new voCameraRegionDetector, crStealRef);
    const crRef<voCameraMsg> one = Cam(1);
    // Writing a detector with one message gives a valid record to build on; the extra slots are
    // then appended at its end, where the message list stops.
    det->AddMessage(one.Get());
    crRAMStream s;
    det->Write(&s, fMgr);
    const std::vector<uint8_t> head = test::StreamBytes(s);
    // Patch the count to three and add a collide message and an empty slot.
    std::vector<uint8_t> bytes = head;
    // A valid creatable of the wrong class. Its slot is kept as null, so later messages keep their
    // positions.
    crRef<voCollideMsg> other(new voCollideMsg, crStealRef);
    crRAMStream tail;
    fMgr->WriteCreatable(&tail, other.Get());
    fMgr->WriteCreatable(&tail, nullptr);
    const std::vector<uint8_t> extra = test::StreamBytes(tail);
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    // The count sits after the synchronised record, flags, receivers and the
    // two keys: find it as the only u32 1 followed by the camera's index.
    const std::vector<uint8_t> count1 = {
        1, 0, 0, 0, uint8_t(voCameraMsgIDX & 0xFF), uint8_t(voCameraMsgIDX >> 8)};
    // The pattern is the count 1 in four bytes, low byte first, then the class index of the first
    // message. Setting the first byte to 3 changes the count to three.
    auto at = std::search(bytes.begin(), bytes.end(), count1.begin(), count1.end());
    ASSERT_NE(at, bytes.end());
    *at = 3;

    crRef<voCameraRegionDetector> back(new voCameraRegionDetector, crStealRef);
    crRAMStream in;
    test::Fill(in, bytes);
    back->Read(&in, fMgr);
    // The collide message is dropped but its bytes must still be read, or the empty slot after it
    // would be taken from the wrong place.
    EXPECT_EQ(in.GetPosition(), in.GetEOF());
    ASSERT_EQ(back->GetNumMessages(), 3u);
    ASSERT_NE(back->GetMessage(0), nullptr);
    EXPECT_EQ(back->GetMessage(0)->GetTransTime(), 1.0);
    EXPECT_EQ(back->GetMessage(1), nullptr);
    EXPECT_EQ(back->GetMessage(2), nullptr);

    // A count beyond the record is refused before anything is read.
    std::vector<uint8_t> huge = head;
    at = std::search(huge.begin(), huge.end(), count1.begin(), count1.end());
    ASSERT_NE(at, huge.end());
    // The high byte of the count turns 1 into 0x40000001, over a thousand million messages, far
    // more than the record can hold.
    at[3] = 0x40;
    crRAMStream h;
    test::Fill(h, huge);
    const size_t before = test::RefusalLines().size();
    back->Read(&h, fMgr);
    EXPECT_EQ(test::RefusalLines().size(), before + 1);
    // The detector still held three slots from the previous read. A refused count leaves it empty,
    // not with the old list.
    EXPECT_EQ(back->GetNumMessages(), 0u);
}

// ---------------------------------------------------------------------------
// Subworld and panic link regions

class MovingRegionTest : public RegionDetectorTest {
protected:
    // Makes a MovedAvatar the local player, so moves and panic links are noted. The fixture's
    // fAvatarObj remains as an avatar that is not local.
    void SetUp() override {
        RegionDetectorTest::SetUp();
        fMoved = AddArmature<MovedAvatar>("Player", &fPlayerObj);
        fApp->fLocalPlayer = fPlayerObj->GetKey();
    }
    voSceneObject* fPlayerObj = nullptr;
    MovedAvatar* fMoved = nullptr;
};

TEST_F(MovingRegionTest, SubworldRegionMovesTheLocalAvatarOnItsEvent) {
    // What the region must do for each combination of trigger side and subworld. fSub picks the
    // key: 0 sets none, which means the main world, 1 names a loaded object and 2 a key with
    // nothing loaded under it.
    struct Row {
        const char* fName;
        bool fOnExit;
        int fSub; // 0 none, 1 loaded, 2 not loaded
        bool fMovesOnEntry, fMovesOnExit;
    };
    voSceneObject* world = MakeObject("Subworld");
    const voKey away = fMgr->AddKey("Elsewhere", voSceneObjectIDX);
    const Row rows[] = {
        {"back to the main world on entry", false, 0, true, false},
        {"into the subworld on entry", false, 1, true, false},
        {"into the subworld on exit", true, 1, false, true},
        {"subworld not loaded", false, 2, false, false},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fName);
        fRegion = MakeObject("Region" + std::to_string(n));
        auto* det = AddDetector<voSubworldRegionDetector>("Sub" + std::to_string(n++), {"R"});
        det->SetTriggerOnExit(row.fOnExit);
        if (row.fSub)
            det->SetSubworldKey(row.fSub == 1 ? world->GetKey() : away);
        // Both events are sent in each row, so the side that should stay quiet is checked as well.
        for (bool entering : {true, false}) {
            fMoved->fWorlds.clear();
            // Both logs are cleared before each event, so the size checks below count this event's
            // moves and sends alone.
            fApp->fSentClasses.clear();
            Collide(fPlayerObj, entering);
            const bool moves = entering ? row.fMovesOnEntry : row.fMovesOnExit;
            ASSERT_EQ(fMoved->fWorlds.size(), moves ? 1u : 0u) << entering;
            if (!moves)
                continue;
            EXPECT_EQ(fMoved->fWorlds[0], row.fSub ? world->GetKey() : voKey());
            EXPECT_EQ(fMoved->fSenders.back(), det->GetKey());
            // Marked as sent to the server by the time it arrives.
            EXPECT_EQ(fMoved->fFlags.back() & ~uint32_t(voMessage::kNetSent),
                      uint32_t(voMessage::kLocalPropagate | voMessage::kNetPropagate));
            EXPECT_EQ(fApp->fSentClasses, Seen{"voSubWorldMsg"}) << "also to the server";
        }
        // The receiver R is linked only to show that this region does not notify its receivers as
        // other detectors do.
        EXPECT_TRUE(Take().empty()) << "no activator messages";
    }
}

TEST_F(MovingRegionTest, SubworldRegionIgnoresOthers) {
    auto* det = AddDetector<voSubworldRegionDetector>("Sub", {});
    crRef<voCollideMsg> msg(new voCollideMsg, crStealRef);
    msg->fEntering = true;
    for (voSceneObject* other : {fAvatarObj, fWalker}) {
        msg->fOtherKey = other->GetKey();
        EXPECT_TRUE(det->MsgReceive(msg.Get()));
    }
    // The local player without an avatar modifier.
    fApp->fLocalPlayer = fWalker->GetKey();
    // The message still names fWalker from the end of the loop. It is now the local player, but
    // without an avatar modifier there is nothing to move, and the message still counts as
    // handled.
    EXPECT_TRUE(det->MsgReceive(msg.Get()));
    EXPECT_TRUE(fMoved->fWorlds.empty());
    EXPECT_TRUE(fApp->fSentClasses.empty());
}

TEST_F(MovingRegionTest, SubworldAndPanicRecordsRoundTrip) {
    voSceneObject* world = MakeObject("Subworld");
    crRef<voSubworldRegionDetector> sub(new voSubworldRegionDetector, crStealRef);
    sub->SetSubworldKey(world->GetKey());
    sub->SetTriggerOnExit(true);
    const std::vector<uint8_t> subBytes = Record(sub.Get());
    // After the zero flags, the zero receiver count and two empty keys come the subworld key and
    // one byte for triggering on exit.
    EXPECT_EQ(subBytes, scenetest::Rec(fMgr)
                            .Synched(voKey())
                            .U32(0)
                            .U32(0)
                            .NoKey()
                            .NoKey()
                            .Key(world->GetKey())
                            .U8(1)
                            .Get());
    crRef<voSubworldRegionDetector> subBack(new voSubworldRegionDetector, crStealRef);
    crRAMStream s;
    test::Fill(s, subBytes);
    subBack->Read(&s, fMgr);
    EXPECT_EQ(s.GetPosition(), s.GetEOF());
    EXPECT_EQ(subBack->GetSubworldKey(), world->GetKey());
    EXPECT_TRUE(subBack->GetTriggerOnExit());

    crRef<voPanicLinkRegion> panic(new voPanicLinkRegion, crStealRef);
    EXPECT_TRUE(panic->GetPlayLinkOutAnim()) << "the factory default";
    panic->SetType(voCollisionDetector::kTypeEnter);
    // The animation flag is switched away from its default of true, so a read that skipped it
    // would show.
    panic->SetPlayLinkOutAnim(false);
    const std::vector<uint8_t> panicBytes = Record(panic.Get());
    EXPECT_EQ(
        panicBytes,
        scenetest::Rec(fMgr).Synched(voKey()).U32(0).U32(0).NoKey().NoKey().U8(1).U8(0).Get());
    crRef<voPanicLinkRegion> panicBack(new voPanicLinkRegion, crStealRef);
    crRAMStream p;
    test::Fill(p, panicBytes);
    panicBack->Read(&p, fMgr);
    EXPECT_EQ(p.GetPosition(), p.GetEOF());
    EXPECT_FALSE(panicBack->GetPlayLinkOutAnim());
    EXPECT_EQ(panicBack->GetType(), voCollisionDetector::kTypeEnter);
}

TEST_F(MovingRegionTest, PanicRegionSendsALinkedInLocalAvatarHome) {
    auto* det = AddDetector<voPanicLinkRegion>("Panic", {"R"});
    // Both directions are enabled, so the exit tested below is ignored by the region itself and
    // not merely by its type setting.
    det->SetType(voCollisionDetector::kTypeEnter | voCollisionDetector::kTypeExit);
    crRef<voCollideMsg> msg(new voCollideMsg, crStealRef);
    msg->fOtherKey = fPlayerObj->GetKey();
    msg->fEntering = true;
    // The collision is handled, but an avatar that has not finished linking in is not sent away
    // again.
    EXPECT_TRUE(det->MsgReceive(msg.Get()));
    EXPECT_TRUE(fMoved->fPanics.empty()) << "not linked in yet";

    (new voLinkInDoneMsg)->Send(fMoved->GetKey());
    ASSERT_TRUE(fMoved->IsLinkedIn());
    EXPECT_TRUE(det->MsgReceive(msg.Get()));
    EXPECT_EQ(fMoved->fPanics, std::vector<bool>{true});
    det->SetPlayLinkOutAnim(false);
    Collide(fPlayerObj, true);
    // The second entry adds false: the region passes its current animation setting with each
    // request.
    EXPECT_EQ(fMoved->fPanics, (std::vector<bool>{true, false}));

    // Leaving, other objects and avatars: handled, nothing asked.
    msg->fEntering = false;
    EXPECT_TRUE(det->MsgReceive(msg.Get()));
    msg->fEntering = true;
    for (voSceneObject* other : {fWalker, fAvatarObj}) {
        msg->fOtherKey = other->GetKey();
        EXPECT_TRUE(det->MsgReceive(msg.Get()));
    }
    // Driving: refused.
    fMoved->PushBrain(new voAvBrainDrive);
    // The loop above left another object's key in the message, so the player's key is put back.
    // The refusal then comes from driving, not from the wrong object.
    msg->fOtherKey = fPlayerObj->GetKey();
    EXPECT_FALSE(det->MsgReceive(msg.Get()));
    EXPECT_EQ(fMoved->fPanics.size(), 2u);
    // A panic region is no collision detector to its receivers.
    EXPECT_TRUE(Take().empty());
}

// ---------------------------------------------------------------------------
// Simple region sensors

class SensorTest : public RegionDetectorTest {
protected:
    // Two plain receivers play the objects that touch the region. Sensors address whoever touched
    // it by key, so no avatar is needed; fLocalKey is made the local player and fRemoteKey is any
    // other.
    void SetUp() override {
        RegionDetectorTest::SetUp();
        fLocal = fMgr->AddLoaded<test::RecordingReceiver>("Local", &fLocalKey);
        fRemote = fMgr->AddLoaded<test::RecordingReceiver>("Remote", &fRemoteKey);
        fApp->fLocalPlayer = fLocalKey;
    }
    void TearDown() override {
        // The fixture's keys are released before the base teardown removes the manager they belong
        // to.
        fLocalKey = nullptr;
        fRemoteKey = nullptr;
        RegionDetectorTest::TearDown();
    }
    // Like Collide, but takes a key, because the receivers here are not scene objects.
    void Touch(const voKey& who, bool entering) {
        auto* msg = new voCollideMsg;
        msg->fOtherKey = who;
        msg->fEntering = entering;
        msg->Send(fRegion->GetKey());
    }
    template <class T>
    T* AddSensor(const std::string& name, voMessage* enter, voMessage* exit) {
        auto* sensor = fMgr->AddLoaded<T>(name);
        sensor->SetEnterMsg(enter);
        sensor->SetExitMsg(exit);
        LinkModifier(fRegion, sensor);
        return sensor;
    }

    test::RecordingReceiver* fLocal = nullptr; // its key holds it
    test::RecordingReceiver* fRemote = nullptr;
    voKey fLocalKey, fRemoteKey;
};

TEST_F(SensorTest, SensorsAddressTheirMessagesToWhoEnteredOrLeft) {
    // fServesRemote tells whether the sensor also answers for objects other than the local player:
    // the simple one does not, the swim and riding ones do.
    struct Row {
        const char* fName;
        int fKind; // 0 simple, 1 swim, 2 riding
        bool fServesRemote;
    };
    const Row rows[] = {{"simple", 0, false}, {"swim", 1, true}, {"riding", 2, true}};
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fName);
        fRegion = MakeObject("Region" + std::to_string(n));
        crRef<voMessage> enter(new voSwimMsg, crStealRef),
            exit(new voRideAnimatedPhysMsg, crStealRef);
        enter->AddReceiver(fRegion->GetKey()); // replaced when sent
        const std::string name = "Sensor" + std::to_string(n++);
        voSimpleRegionSensor* sensor = nullptr;
        if (row.fKind == 0)
            sensor = AddSensor<voSimpleRegionSensor>(name, enter.Get(), exit.Get());
        else if (row.fKind == 1)
            sensor = AddSensor<voSwimDetector>(name, enter.Get(), exit.Get());
        else
            sensor = AddSensor<voRidingAnimatedPhysicalDetector>(name, enter.Get(), exit.Get());
        fLocal->fReceived.clear();
        fRemote->fReceived.clear();
        // The second pass shows that the same stored messages can be sent again. Each pass gives a
        // receiver one enter and one exit, so four in total, with the enters at indices 0 and 2.
        for (int pass = 0; pass < 2; ++pass) {
            Touch(fLocalKey, true);
            Touch(fRemoteKey, true);
            Touch(fLocalKey, false);
            Touch(fRemoteKey, false);
        }
        ASSERT_EQ(fLocal->fReceived.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            // The comparison is by address: a sensor sends its stored message itself, whereas the
            // camera region sends copies.
            EXPECT_EQ(fLocal->fReceived[i].fMsg, i % 2 == 0 ? enter.Get() : exit.Get()) << i;
        }
        EXPECT_EQ(fRemote->fReceived.size(), row.fServesRemote ? 4u : 0u);
        // Each send goes to the one object alone, and the sensor keeps the
        // same message.
        EXPECT_EQ(enter->GetNumReceivers(), 1u);
        EXPECT_EQ(sensor->GetEnterMsg(), enter.Get());
        EXPECT_EQ(sensor->GetExitMsg(), exit.Get());
    }
}

TEST_F(SensorTest, MissingMessagesSendNothingAndSensorsOutliveNothing) {
    // With neither message set, touching the region must simply send nothing.
    auto* sensor = AddSensor<voSwimDetector>("Swim", nullptr, nullptr);
    Touch(fLocalKey, true);
    Touch(fLocalKey, false);
    EXPECT_TRUE(fLocal->fReceived.empty());

    // The sensor goes while its message is still held elsewhere.
    crRef<voMessage> enter(new voSwimMsg, crStealRef);
    sensor->SetEnterMsg(enter.Get());
    test::Imp(sensor->GetKey())->UnRegister();
    Touch(fLocalKey, true);
    EXPECT_TRUE(fLocal->fReceived.empty());
    // The count of 1 is the test's own reference: the sensor took one in SetEnterMsg and gave it
    // back when it was destroyed.
    EXPECT_EQ(enter->RefCnt(), 1);
}

TEST_F(SensorTest, SensorRecordsRoundTrip) {
    crRef<voSwimMsg> enter(new voSwimMsg, crStealRef);
    enter->SetIsEntering(true);
    crRef<voSimpleRegionSensor> simple(new voSimpleRegionSensor, crStealRef);
    simple->SetEnterMsg(enter.Get());
    const std::vector<uint8_t> bytes = Record(simple.Get());
    crRAMStream msgBytes;
    fMgr->WriteCreatable(&msgBytes, enter.Get());
    // Each message is preceded by a presence byte. Here 1 introduces the enter message, and a
    // single 0 stands for the exit message that is not set.
    EXPECT_EQ(bytes, scenetest::Rec(fMgr)
                         .Synched(voKey())
                         .U32(0)
                         .U8(1)
                         .Raw(test::StreamBytes(msgBytes))
                         .U8(0)
                         .Get());
    crRef<voSimpleRegionSensor> back(new voSimpleRegionSensor, crStealRef);
    // Given a message in advance so the test can see that reading a record without an exit message
    // clears the old one.
    back->SetExitMsg(enter.Get()); // let go by the read
    crRAMStream s;
    test::Fill(s, bytes);
    back->Read(&s, fMgr);
    EXPECT_EQ(s.GetPosition(), s.GetEOF());
    auto* read = voSwimMsg::ConvertNoRef(back->GetEnterMsg());
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->GetIsEntering());
    EXPECT_EQ(back->GetExitMsg(), nullptr);

    // The swim detector adds nine bytes that only pad.
    crRef<voSwimDetector> swim(new voSwimDetector, crStealRef);
    swim->SetExitMsg(enter.Get());
    std::vector<uint8_t> swimBytes = Record(swim.Get());
    ASSERT_GE(swimBytes.size(), 9u);
    EXPECT_EQ(std::vector<uint8_t>(swimBytes.end() - 9, swimBytes.end()),
              std::vector<uint8_t>(9, 0));
    // The padding is overwritten with non-zero bytes to show that the reader consumes all nine but
    // ignores what they hold.
    std::fill(swimBytes.end() - 9, swimBytes.end(), uint8_t(0xAB));
    crRef<voSwimDetector> swimBack(new voSwimDetector, crStealRef);
    crRAMStream w;
    test::Fill(w, swimBytes);
    swimBack->Read(&w, fMgr);
    EXPECT_EQ(w.GetPosition(), w.GetEOF());
    EXPECT_EQ(swimBack->GetEnterMsg(), nullptr);
    EXPECT_NE(voSwimMsg::ConvertNoRef(swimBack->GetExitMsg()), nullptr);

    // Cut inside the padding, or before the exit presence byte: refused.
    crRef<voSwimDetector> empty(new voSwimDetector, crStealRef);
    // An empty swim record ends with two presence bytes and nine of padding. Cutting ten removes
    // the padding and the exit byte; the other cut leaves five of the nine padding bytes.
    const std::vector<uint8_t> emptyBytes = Record(empty.Get());
    const std::vector<uint8_t> cuts[] = {
        std::vector<uint8_t>(swimBytes.begin(), swimBytes.end() - 4),
        std::vector<uint8_t>(emptyBytes.begin(), emptyBytes.end() - 10),
    };
    for (const std::vector<uint8_t>& cut : cuts) {
        SCOPED_TRACE(cut.size());
        crRAMStream c;
        test::Fill(c, cut);
        const size_t before = test::RefusalLines().size();
        // A new detector for each cut, so nothing from an earlier read can influence the result.
        crRef<voSwimDetector> cutBack(new voSwimDetector, crStealRef);
        cutBack->Read(&c, fMgr);
        EXPECT_EQ(test::RefusalLines().size(), before + 1);
        EXPECT_EQ(cutBack->GetEnterMsg(), nullptr);
    }
}

} // namespace
