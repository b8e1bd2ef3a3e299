// The simulation manager: its life under the fixed key, suspension, the
// collision messages that trigger reports become, and the network
// synchronisation of physicals that touch.
#include "PhysXTestSupport.h"

#include "support/GameClock.h"
#include "support/RecordingReceiver.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voSelfDestructMsg.h"
#include "vnSceneObject/voSimulationInterface.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voAgeMsgCreatable.h"
#include "voMessage/voCollideMsg.h"
#include "voPhysX/voPXPhysical.h"
#include "voPhysX/voSimulationMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace phystest;
using namespace voSimDefs;
using test::RecordingReceiver;

// Initialised before main, so it is in place before the first fixture runs. Nothing reads the
// variable, hence [[maybe_unused]].
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

// What a detector's object heard.
struct Heard {
    voKey fOther;
    bool fEntering;
    uint32_t fFlags;
};

class SimulationMgrTest : public test::TestResMgrFixture {
protected:
    // The resource manager must exist first, because the simulation manager registers under a key.
    // A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override {
        test::TestResMgrFixture::SetUp();
        ASSERT_TRUE(voSimulationMgr::Init());
        fMgrObj = voSimulationMgr::GetInstance();
        ASSERT_NE(fMgrObj, nullptr);
        // Init leaves the manager suspended; without this call Advance would neither step nor send
        // in any test.
        fMgrObj->Resume();
    }
    // Bodies hold a raw pointer to their actor data, so they go first and the data after them.
    // Both go while the simulation still stands, and the resource manager goes last.
    void TearDown() override {
        fBodies.clear();
        fData.clear(); // their keys go before the manager's records
        voSimulationMgr::Shutdown();
        test::TestResMgrFixture::TearDown();
    }

    // Looked up on each call, so it follows fMgrObj when a test replaces the manager. It must not
    // be called between Shutdown and the next Init.
    voPXSimulation& Sim() { return *fMgrObj->GetPhysX(); }

    // A receiver that notes every collision message it gets.
    RecordingReceiver* Listener(const char* name, std::vector<Heard>& heard) {
        // The lambda captures heard by reference, so the caller's vector must outlive each
        // delivery to this receiver.
        auto* r = fMgr->AddLoaded<RecordingReceiver>(name);
        r->fOnReceive = [&heard](voMessage* msg) {
            // The conversion gives null for other message types, which are passed over without a
            // note.
            if (auto* c = voCollideMsg::ConvertNoRef(msg))
                heard.push_back({c->fOtherKey, c->fEntering, c->GetAllBCastFlags()});
        };
        return r;
    }

    // A body standing for the object of key, placed in the main world.
    voPXRigidActor* Place(std::unique_ptr<voPXRigidActor> actor, const voKey& key) {
        EXPECT_NE(actor, nullptr);
        // Each record is a heap object of its own, so the pointer given to the body stays good
        // when fData grows. The cast gives the null physical its pointer type.
        fData.push_back(std::make_unique<voPXActorData>(key, static_cast<voPXPhysical*>(nullptr),
                                                        ST::string("body")));
        actor->SetUserData(fData.back().get());
        EXPECT_TRUE(Sim().AddToWorld(actor.get(), voKey()));
        // Ownership moves to fBodies. The raw pointer returned stays good while the vector grows,
        // and ends with fBodies.clear().
        fBodies.push_back(std::move(actor));
        return fBodies.back().get();
    }

    // A static box of half size 1 at the origin. reportsOn is a mask of group bits naming the
    // groups whose bodies it reports, so callers pass GroupBit(...) and not the bare group.
    voPXRigidActor* Detector(const voKey& key, uint32_t reportsOn) {
        auto region = MakeBody(Sim(), voPXGeometry::Box(btVector3(1, 1, 1)), At(0, 0, 0),
                               kStaticActor, kGroupDetector, reportsOn);
        // Made a trigger before it enters the world, so no step ever sees it as a solid box.
        region->SetTrigger(true);
        return Place(std::move(region), key);
    }

    // Kinematic, so it stays where a test puts it and moves by SetGlobalPose, not by gravity or
    // contact.
    voPXRigidActor* Capsule(const voKey& key, float x) {
        return Place(MakeBody(Sim(), voPXGeometry::Capsule(0.5f, 0.5f), At(x, 0, 0),
                              kKinematicActor, kGroupAvatar),
                     key);
    }

    voSimulationMgr* fMgrObj = nullptr;
    // Declared before fBodies: members are destroyed in reverse order, so bodies would still go
    // before their data without the explicit clearing.
    std::vector<std::unique_ptr<voPXActorData>> fData;
    std::vector<std::unique_ptr<voPXRigidActor>> fBodies; // go before the actor data
};

} // namespace

// ---- Life ----

TEST_F(SimulationMgrTest, LivesUnderItsFixedKeyAndGoesWithIt) {
    // A copy of the key, held past Shutdown so that it can still be asked whether its object is
    // loaded.
    const voKey key = fMgrObj->GetKey();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->GetName(), "kSimulationMgr_KEY");
    EXPECT_EQ(key->ObjectIsLoaded(), fMgrObj);
    EXPECT_NE(fMgrObj->GetInterface(voReceiver::Index()), nullptr);

    voSimulationMgr::Shutdown();
    EXPECT_EQ(voSimulationMgr::GetInstance(), nullptr);
    EXPECT_EQ(key->ObjectIsLoaded(), nullptr);
    voSimulationMgr::Log("no instance, {}", "no line"); // does nothing

    // Init leaves it suspended until start-up resumes it.
    ASSERT_TRUE(voSimulationMgr::Init());
    // The old pointer died with Shutdown and must be replaced before the fixture's helpers are
    // used again.
    fMgrObj = voSimulationMgr::GetInstance();
    EXPECT_TRUE(fMgrObj->IsSuspended());
    voSimulationMgr::Log("line {}", 7);
    // Read back while the manager still lives, so a line has to reach the file without waiting for
    // Shutdown.
    EXPECT_NE(test::ReadLog("Simulation.0.log").find("line 7"), std::string::npos);
}

// Shutdown takes the bodies out of their worlds but does not own them; fBodies still does.
// TearDown calls Shutdown a second time here, so the call must also work with no instance left.
TEST_F(SimulationMgrTest, ShutdownWithBodiesInWorldsLeavesThemUsable) {
    voKey obj = fMgr->AddKey("Obj");
    voPXRigidActor* body = Capsule(obj, 0);
    voSimulationMgr::Shutdown();
    EXPECT_FALSE(body->IsInWorld());
    // A pose can still be set on a body that belongs to no world.
    EXPECT_TRUE(body->SetGlobalPose(At(1, 1, 1)));
    fBodies.clear(); // after the simulation: must not reach back into it
}

// ---- Suspension ----

TEST_F(SimulationMgrTest, AgeLoadedMessagesSwitchTheSimulation) {
    // The state before the message, the message's flag, and the state expected after it. The four
    // rows cover both flags from both states, and the outcome is always the opposite of loaded.
    struct Case {
        bool resumeFirst;
        bool loaded;
        bool suspended;
    };
    const Case cases[] = {
        {true, false, true}, // unloading stops it even after start-up resumed it
        {false, true, false},
        {true, true, false},
        {false, false, true},
    };
    for (const Case& c : cases) {
        if (c.resumeFirst)
            fMgrObj->Resume();
        else
            fMgrObj->Suspend();
        auto* msg = new voAgeLoadedMsg;
        msg->fLoaded = c.loaded;
        msg->Send(); // a broadcast by class
        EXPECT_EQ(fMgrObj->IsSuspended(), c.suspended) << c.resumeFirst << c.loaded;
    }
}

TEST_F(SimulationMgrTest, SuspendedNothingStepsOrIsSent) {
    std::vector<Heard> heard;
    const voKey listenerKey = Listener("Listener", heard)->GetKey();
    voKey fallerKey = fMgr->AddKey("Faller");
    voPXRigidActor* faller = Place(
        MakeBody(Sim(), voPXGeometry::Sphere(0.5f), At(0, 0, 10), kDynamicActor, kGroupDynamic),
        fallerKey);

    // Queued while the manager still runs, so the test shows that suspension holds back a message
    // already waiting.
    fMgrObj->AddCollisionMsg(listenerKey, fallerKey, true);
    auto* unloaded = new voAgeLoadedMsg;
    unloaded->fLoaded = false;
    unloaded->Send();
    ASSERT_TRUE(fMgrObj->IsSuspended());
    // A whole second, long enough for many steps if the manager were running; the faller at z = 10
    // would then have dropped.
    fMgrObj->Advance(1.0f);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(Sim().GetAccumulator(), 0.f) << "no time is owed for a suspended frame";
    EXPECT_EQ(faller->GetGlobalPose().getOrigin().z(), 10.f);
    EXPECT_EQ(fMgrObj->GetCollisionMsgs().size(), 1u) << "the queue keeps its message";

    fMgrObj->Resume();
    // Shorter than one step. Sending therefore depends on the manager running, not on a step being
    // taken.
    fMgrObj->Advance(0.001f); // no step, but the queue is sent
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].fOther, fallerKey);
    EXPECT_TRUE(fMgrObj->GetCollisionMsgs().empty());
}

// ---- Trigger reports ----

TEST_F(SimulationMgrTest, CapsuleWalkingThroughADetectorEntersOnceAndLeavesOnce) {
    std::vector<Heard> heard;
    const voKey detectorKey = Listener("Detector", heard)->GetKey();
    const voKey avatarKey = fMgr->AddKey("Avatar");
    Detector(detectorKey, GroupBit(kGroupAvatar));
    voPXRigidActor* avatar = Capsule(avatarKey, -5.2f);

    // The capsule (radius 0.5) walks along x through the box (half 1) by
    // half a foot a frame, one step per frame: it overlaps from x = -1.2 to
    // x = 1.3 and is clear again at x = 1.8.
    std::vector<std::pair<float, size_t>> seen; // position, messages heard by then
    // Positions run -5.2, -4.7, ... 3.8. Box and capsule just touch at 1 + 0.5 = 1.5 from the
    // centre; a start at -5.0 would land exactly on -1.5 and 1.5, where the outcome is doubtful.
    for (float x = -5.2f; x < 4.f; x += 0.5f) {
        ASSERT_TRUE(avatar->SetGlobalPose(At(x, 0, 0)));
        fMgrObj->Advance(voPXSimulation::kDefaultStepSize);
        // Counted right after Advance, so a report must be delivered in the same frame as the step
        // that found it.
        seen.push_back({x, heard.size()});
    }
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].fOther, avatarKey);
    EXPECT_TRUE(heard[0].fEntering);
    EXPECT_EQ(heard[0].fFlags, 0x810u);
    EXPECT_EQ(heard[1].fOther, avatarKey);
    EXPECT_FALSE(heard[1].fEntering);
    EXPECT_EQ(heard[1].fFlags, 0x810u);
    for (const auto& [x, count] : seen) {
        // The limits lie between two positions, so rounding from the repeated addition cannot
        // change a case: -1.7 expects 0, -1.2 and 1.3 expect 1, and 1.8 expects 2.
        const size_t expected = x < -1.25f ? 0 : (x < 1.75f ? 1 : 2);
        EXPECT_EQ(count, expected) << "at x = " << x;
    }
}

// Several avatars entering one detector in the same step are reported in
// the order of their keys, whatever order their bodies lie in memory: the
// keys here run opposite to the bodies' addresses.
TEST_F(SimulationMgrTest, EntriesOfOneStepComeInTheOrderOfTheKeys) {
    std::vector<Heard> heard;
    const voKey detectorKey = Listener("Detector", heard)->GetKey();
    Detector(detectorKey, GroupBit(kGroupAvatar));
    // All bodies are made before any is placed, because their addresses must be known before keys
    // are handed out.
    std::vector<std::unique_ptr<voPXRigidActor>> bodies;
    for (int i = 0; i < 6; ++i)
        bodies.push_back(MakeBody(Sim(), voPXGeometry::Capsule(0.5f, 0.5f),
                                  At(0.1f * static_cast<float>(i), 0, 0), kKinematicActor,
                                  kGroupAvatar));
    // std::greater gives a total order over unrelated pointers, which a plain > does not promise.
    // The highest address comes first and so gets the first key.
    std::sort(bodies.begin(), bodies.end(),
              [](const auto& a, const auto& b) { return std::greater<>()(a.get(), b.get()); });
    std::vector<voKey> keys;
    for (auto& body : bodies) {
        // The name is built before the push, giving Avatar0 to Avatar5. With single digits, the
        // order of names and the order of creation agree.
        keys.push_back(fMgr->AddKey("Avatar" + std::to_string(keys.size())));
        Place(std::move(body), keys.back());
    }
    // The centres lie between x = 0 and 0.5, all inside the box, so this one step finds all six
    // entries.
    fMgrObj->Advance(voPXSimulation::kDefaultStepSize);
    ASSERT_EQ(heard.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(heard[i].fOther, keys[i]) << i;
        EXPECT_TRUE(heard[i].fEntering);
    }
}

TEST_F(SimulationMgrTest, DetectorForDynamicsIgnoresAvatars) {
    std::vector<Heard> heard;
    const voKey detectorKey = Listener("Detector", heard)->GetKey();
    Detector(detectorKey, GroupBit(kGroupDynamic));
    voPXRigidActor* avatar = Capsule(fMgr->AddKey("Avatar"), -5.f);
    // Starting at -5 lands exactly on the touching distance of 1.5, which does no harm here since
    // no message is expected at any position.
    for (float x = -5.f; x < 5.f; x += 0.5f) {
        ASSERT_TRUE(avatar->SetGlobalPose(At(x, 0, 0)));
        fMgrObj->Advance(voPXSimulation::kDefaultStepSize);
    }
    EXPECT_TRUE(heard.empty());
}

// The exit finds the entry still queued for the same pair and turns its flag, so the object hears
// of a leaving without an entering before it. Receivers must be able to cope with that.
TEST_F(SimulationMgrTest, EntryAndExitWithinOneFrameGiveOneLeavingMessage) {
    std::vector<Heard> heard;
    const voKey detectorKey = Listener("Detector", heard)->GetKey();
    const voKey boxKey = fMgr->AddKey("Box");
    // A thin dynamics detector crossed by a fast box within the 18 steps of
    // a long frame.
    auto region = MakeBody(Sim(), voPXGeometry::Box(btVector3(0.25f, 5, 5)), At(0, 0, 0),
                           kStaticActor, kGroupDetector, GroupBit(kGroupDynamic));
    region->SetTrigger(true);
    Place(std::move(region), detectorKey);
    voPXRigidActor* box = Place(MakeBody(Sim(), voPXGeometry::Box(btVector3(0.25f, 0.25f, 0.25f)),
                                         At(-1.f, 0, 0), kDynamicActor, kGroupDynamic),
                                boxKey);
    // At 20 a second the box overlaps the region from x = -0.5 to 0.5, about 0.05 seconds, and
    // gets from -1 to 1 in about 0.1.
    ASSERT_TRUE(box->SetLinearVelocity(btVector3(20, 0, 0)));

    fMgrObj->Advance(1.0f);
    // Guards the checks below: a box that stopped inside would also give one message, but an
    // entering one.
    ASSERT_GT(box->GetGlobalPose().getOrigin().x(), 1.f) << "the box must have crossed";
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].fOther, boxKey);
    EXPECT_FALSE(heard[0].fEntering);
}

TEST_F(SimulationMgrTest, BodyRemovedInsideADetectorIsReportedLeaving) {
    std::vector<Heard> heard;
    const voKey detectorKey = Listener("Detector", heard)->GetKey();
    const voKey avatarKey = fMgr->AddKey("Avatar");
    Detector(detectorKey, GroupBit(kGroupAvatar));
    voPXRigidActor* avatar = Capsule(avatarKey, 0);
    fMgrObj->Advance(voPXSimulation::kDefaultStepSize);
    ASSERT_EQ(heard.size(), 1u);

    // Only the world lets go of the body. fBodies and fData still hold it and its key, so the
    // leaving report can name the avatar.
    Sim().RemoveFromWorld(avatar);
    fMgrObj->Advance(voPXSimulation::kDefaultStepSize);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].fOther, avatarKey);
    EXPECT_FALSE(heard[1].fEntering);
}

TEST_F(SimulationMgrTest, DetectorObjectGoneBeforeDeliveryGetsNothing) {
    // The queued message names keys only: an object unloaded between the
    // step and the send is simply not delivered to.
    voKey detectorKey;
    fMgr->AddLoaded<RecordingReceiver>("Detector", &detectorKey);
    const voKey avatarKey = fMgr->AddKey("Avatar");
    // Taken after the receiver was made, so a count one lower proves that this receiver is
    // destroyed before the queue is sent.
    const int live = RecordingReceiver::gLive;
    fMgrObj->AddCollisionMsg(detectorKey, avatarKey, true);
    (new voSelfDestructMsg(detectorKey))->Send();
    ASSERT_EQ(RecordingReceiver::gLive, live - 1);
    fMgrObj->Advance(0.001f);
    // A message that cannot be delivered still leaves the queue and is not tried again in later
    // frames.
    EXPECT_TRUE(fMgrObj->GetCollisionMsgs().empty());
}

TEST_F(SimulationMgrTest, ReportsOfOneFrameMergePerPair) {
    const voKey a = fMgr->AddKey("A"), b = fMgr->AddKey("B"), c = fMgr->AddKey("C");
    struct Report {
        voKey hitee, hitter;
        bool enter;
    };
    // The first two reports open messages 0 and 1. The third turns message 0 to leaving. {c, a}
    // opens message 2, as the pair is ordered and differs from {a, c}. The last two turn message 1
    // to leaving and back to entering.
    const std::vector<Report> reports = {
        {a, b, true}, {a, c, true}, {a, b, false}, {c, a, true}, {a, c, false}, {a, c, true},
    };
    for (const Report& r : reports)
        fMgrObj->AddCollisionMsg(r.hitee, r.hitter, r.enter);
    const auto& msgs = fMgrObj->GetCollisionMsgs();
    ASSERT_EQ(msgs.size(), 3u);
    struct Expect {
        voKey receiver, other;
        bool entering;
    };
    // A message keeps the place of its pair's first report and takes the flag of the last one.
    const Expect expected[] = {{a, b, false}, {a, c, true}, {c, a, true}};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(msgs[i]->GetNumReceivers(), 1u);
        EXPECT_EQ(msgs[i]->GetReceiver(0), expected[i].receiver) << i;
        EXPECT_EQ(msgs[i]->fOtherKey, expected[i].other) << i;
        EXPECT_EQ(msgs[i]->fEntering, expected[i].entering) << i;
        EXPECT_EQ(msgs[i]->GetSender(), voKey()) << i;
        EXPECT_EQ(msgs[i]->GetAllBCastFlags(), 0x810u) << i;
    }
}
