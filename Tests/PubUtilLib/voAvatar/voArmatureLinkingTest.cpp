// Linking home: the armature's panic and personal links, the link request
// they send to the network client manager, the one-shot link task that
// fires it at the animation's marker (never for another client's task or
// another player's avatar), and the long fall that panic-links the local
// avatar.
#include "AvatarTestSupport.h"
#include "PubUtilLib/voPhysX/PhysXTestSupport.h"

#include "support/NetAppDouble.h"
#include "support/RecordBytes.h"
#include "support/RecordingReceiver.h"
#include "vnKeyedObject/voFixedKey.h"
#include "voAnimation/voAGAnimInstance.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voAvatar/voAvOneShotLinkTask.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voHumanBehaviors.h"
#include "voAvatar/voMovementStrategy.h"
#include "voAvatar/voPhysicalControllerCore.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voLinkToAgeMsg.h"
#include "voPhysX/voPhysXCreatable.h"
#include "voPhysX/voSimulationMgr.h"

#include <gtest/gtest.h>

using namespace avtest;

namespace {

// What a link request carried, read while it was delivered.
struct LinkRequest {
    std::string age, instance, spawn, anim;
    int rules = -1;
    bool hasAge = false, hasInstance = false, hasSpawn = false, hasRules = false;
};

class LinkingTest : public ArmatureFixture {
protected:
    void SetUp() override {
        ArmatureFixture::SetUp();
        // The network client manager's key, where link requests go.
        fNetMgr = new test::RecordingReceiver;
        fNetMgr->SetKey(fMgr->AddKey(voUoid(kNetClientMgr_KEY)));
        fNetMgr->fOnReceive = [this](voMessage* msg) {
            auto* link = voLinkToAgeMsg::ConvertNoRef(msg);
            if (!link)
                return;
            const voAgeLinkStruct* s = link->GetAgeLink();
            LinkRequest r;
            r.age = s->GetAgeInfo()->GetAgeFilename().c_str();
            r.instance = s->GetAgeInfo()->GetAgeInstanceName().c_str();
            r.hasAge = s->GetAgeInfo()->HasAgeFilename();
            r.hasInstance = s->GetAgeInfo()->HasAgeInstanceName();
            r.spawn = s->SpawnPoint().GetName().c_str();
            r.hasSpawn = s->HasSpawnPt();
            r.rules = s->GetLinkingRules();
            r.hasRules = s->HasLinkingRules();
            r.anim = link->GetLinkInAnimName().c_str();
            fLinks.push_back(r);
        };
        // The book alert is broadcast to the receivers of its exact class.
        fTak = fMgr->AddLoaded<test::RecordingReceiver>("Tak");
        fTak->fOnReceive = [this](voMessage* msg) {
            if (auto* tak = vfTakMsg::ConvertNoRef(msg))
                fTakCommands.push_back(tak->fCommand);
        };
        fMgr->GetDispatch()->RegisterForExactType(vfTakMsg::Index(), fTak->GetKey());
        // Task messages that leave for the other clients.
        fApp->fOnGameMessage = [this](voMessage* msg) {
            if (voAvTaskMsg::ConvertNoRef(msg))
                ++fNetTasks;
        };
    }
    void TearDown() override {
        fApp->fOnGameMessage = nullptr;
        fApp->fLocalPlayer = voKey(); // before the keys go
        ArmatureFixture::TearDown();
    }

    // An avatar under the human brain (with a queue the test can see);
    // local makes it the local player.
    voArmatureMod* MakeAvatar(bool local = true) {
        voSceneObject* so = nullptr;
        voArmatureMod* arm = AddArmature("Avatar" + std::to_string(++fMade), &so);
        if (local)
            fApp->fLocalPlayer = so->GetKey();
        arm->PushBrain(new voAvBrainHuman);
        return arm;
    }
    // The link task the avatar's brain holds, queued or running.
    static voAvOneShotLinkTask* LinkTask(voArmatureMod* arm) {
        auto* brain = arm->GetCurrentBrain();
        return voAvOneShotLinkTask::ConvertNoRef(brain->GetCurrentTask());
    }

    test::NetAppScope fApp;
    test::RecordingReceiver* fNetMgr = nullptr;
    test::RecordingReceiver* fTak = nullptr;
    std::vector<LinkRequest> fLinks;
    std::vector<int> fTakCommands;
    int fNetTasks = 0;
    int fMade = 0;
};

// The request names the personal age, its closet spawn point, the original
// book rule and the personal link-in animation.
TEST_F(LinkingTest, LinkRequestNamesThePersonalAge) {
    voArmatureMod* arm = MakeAvatar();
    arm->ILinkToPersonalAge();
    ASSERT_EQ(fLinks.size(), 1u);
    const LinkRequest& r = fLinks[0];
    EXPECT_EQ(r.age, "Personal");
    EXPECT_TRUE(r.hasAge);
    EXPECT_EQ(r.instance, "Tovar");
    EXPECT_TRUE(r.hasInstance);
    EXPECT_EQ(r.spawn, "LinkInPointCloset");
    EXPECT_TRUE(r.hasSpawn);
    EXPECT_EQ(r.rules, int(voNetCommon::LinkingRules::kOriginalBook));
    EXPECT_TRUE(r.hasRules);
    EXPECT_EQ(r.anim, "PersonalLink");

    // Without a network application there is nobody to carry it out.
    voNetApp::SetInstance(nullptr);
    arm->ILinkToPersonalAge();
    voNetApp::SetInstance(fApp.Get());
    EXPECT_EQ(fLinks.size(), 1u);
}

// Without the animation the panic link sends the request at once with
// physics off; a second panic link does nothing at all, not even its debug
// line or the book alert.
TEST_F(LinkingTest, PanicLinkOnceWithoutTheAnimation) {
    voArmatureMod* arm = MakeAvatar();
    arm->PanicLink(false);
    EXPECT_TRUE(arm->IsPanicLinking());
    EXPECT_EQ(fLinks.size(), 1u);
    EXPECT_FALSE(arm->IsPhysicsEnabled());
    EXPECT_EQ(LinkTask(arm), nullptr);
    EXPECT_EQ(arm->GetCurrentBrain()->GetNumQueuedTasks(), 0u);
    EXPECT_EQ(fTakCommands, (std::vector<int>{vfTakMsg::kStartBookAlert}));
    auto debugLines = [&] {
        return std::count_if(fApp->fLines.begin(), fApp->fLines.end(), [](const std::string& l) {
            return l.find("voArmatureMod::PanicLink()") != l.npos;
        });
    };
    EXPECT_EQ(debugLines(), 1);

    arm->PanicLink(false);
    arm->PanicLink(true);
    EXPECT_EQ(fLinks.size(), 1u);
    EXPECT_EQ(fTakCommands.size(), 1u);
    EXPECT_EQ(debugLines(), 1);
    EXPECT_EQ(arm->GetCurrentBrain()->GetNumQueuedTasks(), 0u);

    // Entering an age again allows the next one.
    arm->EnterAge(false);
    EXPECT_FALSE(arm->IsPanicLinking());
    arm->PanicLink(false);
    EXPECT_EQ(fLinks.size(), 2u);
}

// With panic links switched off the avatar respawns and nothing is marked,
// so a panic link after switching them on again still works.
TEST_F(LinkingTest, DontPanicLinkRespawnsInstead) {
    voArmatureMod* arm = MakeAvatar();
    arm->SetDontPanicLink(true);
    arm->PanicLink(true);
    EXPECT_FALSE(arm->IsPanicLinking());
    EXPECT_TRUE(fLinks.empty());
    EXPECT_TRUE(fTakCommands.empty());
    EXPECT_TRUE(arm->IsPhysicsEnabled());
    EXPECT_EQ(arm->GetCurrentBrain()->GetNumQueuedTasks(), 0u);

    arm->SetDontPanicLink(false);
    arm->PanicLink(false);
    EXPECT_TRUE(arm->IsPanicLinking());
    EXPECT_EQ(fLinks.size(), 1u);
}

// With the animation the panic link hands the human brain a link task for
// "FallingLinkOut" at "touch", on this client only; under another brain it
// links at once.
TEST_F(LinkingTest, PanicLinkPlaysTheLinkOutOnThisClientOnly) {
    voArmatureMod* arm = MakeAvatar();
    arm->SetAnimationPrefix("Female");
    arm->PanicLink(true);
    EXPECT_TRUE(fLinks.empty());
    EXPECT_TRUE(arm->IsPhysicsEnabled());
    EXPECT_EQ(fNetTasks, 0);
    ASSERT_EQ(arm->GetCurrentBrain()->GetNumQueuedTasks(), 1u);
    arm->GetCurrentBrain()->Apply(fClock.Advance(1.0 / 30), 1.f / 30);
    voAvOneShotLinkTask* task = LinkTask(arm);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->GetAnimName(), "FemaleFallingLinkOut");
    EXPECT_EQ(task->GetMarkerName(), "touch");

    voArmatureMod* other = MakeAvatar();
    other->PushBrain(new TestBrain("generic", nullptr));
    other->PanicLink(true);
    EXPECT_EQ(fLinks.size(), 1u);
    EXPECT_FALSE(other->IsPhysicsEnabled());
    EXPECT_EQ(other->GetCurrentBrain()->GetNumQueuedTasks(), 0u);
}

// The personal link plays "PersonalLink" on every client while the human
// brain is free, and links at once, physics on, while it runs a task.
TEST_F(LinkingTest, PersonalLinkAnimatesOnEveryClientUnlessBusy) {
    voArmatureMod* arm = MakeAvatar();
    arm->PersonalLink();
    EXPECT_TRUE(fLinks.empty());
    EXPECT_EQ(fNetTasks, 1);
    ASSERT_EQ(arm->GetCurrentBrain()->GetNumQueuedTasks(), 1u);
    arm->GetCurrentBrain()->Apply(fClock.Advance(1.0 / 30), 1.f / 30);
    ASSERT_NE(LinkTask(arm), nullptr);
    EXPECT_EQ(LinkTask(arm)->GetAnimName(), "MalePersonalLink");

    // Busy with that task now.
    arm->PersonalLink();
    EXPECT_EQ(fLinks.size(), 1u);
    EXPECT_EQ(fNetTasks, 1);
    EXPECT_TRUE(arm->IsPhysicsEnabled());
}

// The link fires once, after the marker's time, only for the local
// player's avatar and only for a task of this client; without a marker it
// fires on the first pass.
TEST_F(LinkingTest, LinkTaskFiresAtItsMarkerForTheLocalPlayerOnly) {
    voATCAnim* clip = DoorClip("MalePersonalLink", "Door", 0.f, 2.f);
    clip->AddMarker("touch", 1.f);
    DoorClip("MaleNoMarker", "Door", 0.f, 2.f);
    struct Case {
        const char* name;
        const char* anim;
        bool local;
        bool fromOtherClient;
        int firstLinkPass; // -1: never
    } cases[] = {
        {"at the marker", "MalePersonalLink", true, false, 3},
        {"no marker", "MaleNoMarker", true, false, 1},
        {"another player's avatar", "MalePersonalLink", false, false, -1},
        {"from another client", "MalePersonalLink", true, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fLinks.clear();
        voArmatureMod* arm = MakeAvatar(c.local);
        if (!c.local)
            fApp->fLocalPlayer = voKey();
        // Delivered as the network layer hands over a message of another
        // client (its flags kept).
        crRef<voAvTaskMsg> msg(new voAvTaskMsg(arm->GetKey(), arm->GetKey()), crStealRef);
        auto* task = new voAvOneShotLinkTask(c.anim, "touch");
        msg->SetTask(task);
        msg->SetBCastFlag(voMessage::kNetNonLocal, c.fromOtherClient);
        EXPECT_TRUE(arm->MsgReceive(msg.Get()));
        EXPECT_EQ(task->IsFromOtherClient(), c.fromOtherClient);

        // 0.4 s passes: the marker at 1 s is crossed on the third.
        int firstLink = -1;
        for (int pass = 0; pass < 5; ++pass) {
            arm->GetCurrentBrain()->Apply(fClock.Advance(0.4), 0.4f);
            if (firstLink < 0 && !fLinks.empty())
                firstLink = pass;
        }
        EXPECT_EQ(firstLink, c.firstLinkPass);
        EXPECT_LE(fLinks.size(), 1u);
        EXPECT_EQ(task->GetLinkFired(), c.firstLinkPass >= 0);
        // The animation played in every case.
        EXPECT_NE(task->GetAnimInstance(), nullptr);
        if (c.firstLinkPass >= 0) {
            EXPECT_FALSE(arm->IsPhysicsEnabled());
        }
        task->UnRef();
    }
}

TEST_F(LinkingTest, LinkTaskRecordRoundTripsAndRefusesCutRecords) {
    voAvOneShotLinkTask task("MalePersonalLink", "touch");
    const std::vector<uint8_t> expected =
        scenetest::Rec(fMgr).Safe("MalePersonalLink").Safe("touch").Get();
    EXPECT_EQ(test::Hex(Record(&task)), test::Hex(expected));

    crRAMStream s;
    fMgr->WriteCreatable(&s, &task);
    s.Rewind();
    crRef<voCreatable> back(fMgr->ReadCreatable(&s), crStealRef);
    auto* read = voAvOneShotLinkTask::ConvertNoRef(back.Get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetAnimName(), "MalePersonalLink");
    EXPECT_EQ(read->GetMarkerName(), "touch");
    EXPECT_EQ(read->GetMarkerTime(), -1.f);
    EXPECT_FALSE(read->GetLinkFired());

    for (size_t len = 0; len < expected.size(); ++len) {
        SCOPED_TRACE(len);
        const size_t refusals = test::RefusalLines().size();
        crRAMStream cut;
        test::Fill(cut, std::vector<uint8_t>(expected.begin(), expected.begin() + len));
        voAvOneShotLinkTask t;
        t.Read(&cut, fMgr);
        EXPECT_EQ(test::RefusalLines().size(), refusals + 1);
        EXPECT_TRUE(t.GetAnimName().empty());
        EXPECT_TRUE(t.GetMarkerName().empty());
    }
}

// Falling longer than 10 seconds with the fall animation above 0.8 panic-
// links the local avatar once; another player's avatar never.
class FallPanicTest : public ArmatureFixture {
protected:
    void SetUp() override {
        ArmatureFixture::SetUp();
        ASSERT_TRUE(voSimulationMgr::Init());
        voAvatarMgr::Init();
    }
    void TearDown() override {
        fApp->fLocalPlayer = voKey(); // before the keys go
        fMgr->UnloadAll();
        voAvatarMgr::ShutDown();
        voSimulationMgr::Shutdown();
        ArmatureFixture::TearDown();
    }
    test::NetAppScope fApp;
};

TEST_F(FallPanicTest, LongFallPanicLinksTheLocalAvatarOnce) {
    const char* const clips[] = {"Idle",         "Walk",          "Run",         "WalkBack",
                                 "StepLeft",     "StepRight",     "TurnLeft",    "TurnRight",
                                 "Fall",         "StandingJump",  "WalkingJump", "RunningJump",
                                 "GroundImpact", "RunningImpact", "BallPushWalk"};
    for (const char* base : clips)
        DoorClip((std::string("Male") + base).c_str(), "Door");
    struct Case {
        const char* name;
        bool local;
        float air;
        float blend;
        int links;
    } cases[] = {
        {"local, 10.5 s", true, 10.5f, 1.f, 1},
        {"local, 9.5 s", true, 9.5f, 1.f, 0},
        {"local, blend 0.7", true, 10.5f, 0.7f, 0},
        {"remote", false, 10.5f, 1.f, 0},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        voSceneObject* so = nullptr;
        voArmatureMod* arm = AddArmature("Faller" + std::to_string(++made), &so);
        fApp->fLocalPlayer = c.local ? so->GetKey() : voKey();
        auto ctl = voPhysicalControllerCore::Create(so->GetKey(), 6.f, 2.f);
        ASSERT_NE(ctl, nullptr);
        ctl->SetGlobalLoc(so->GetLocalToWorld(), false);
        arm->SetController(std::move(ctl));
        auto* brain = new voAvBrainHuman;
        arm->PushBrain(brain);
        ASSERT_EQ(brain->GetNumBehaviors(), size_t(voAvBrainHuman::kHuBehaviorMax));
        brain->GetWalkingStrategy()->Update(c.air); // in the air, no ground below
        auto* fall = static_cast<voHBehavior*>(brain->GetBehavior(voAvBrainHuman::kFall));
        ASSERT_NE(fall->GetAnimInstance(), nullptr);
        fall->GetAnimInstance()->SetBlend(c.blend);

        fall->Process(fClock.Advance(0.1), 0.1f);
        fall->Process(fClock.Advance(0.1), 0.1f);
        EXPECT_EQ(arm->IsPanicLinking(), c.links > 0);
        // The link-out animation task, queued once.
        EXPECT_EQ(brain->GetNumQueuedTasks(), size_t(c.links));
    }
}

} // namespace
