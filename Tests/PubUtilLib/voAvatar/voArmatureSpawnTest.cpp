// The armature's finalising and spawning: physics and meshes hold it back,
// an avatar tells the camera (and, for the local player, the listener) and
// spawns on its first pass; the spawn point comes from the override text,
// "LinkInPointDefault" or the join order; state requests for "Avatar" force
// a full send.
#include "PubUtilLib/voAvatar/AvatarTestSupport.h"
#include "support/AvatarDoubles.h"
#include "support/NetAppDouble.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnTimer/crTimer.h"
#include "voAvatar/voSpawnModifier.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voListenerMsg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Puts armatures through frames or direct spawn calls and judges them from outside, by the
// messages two recording receivers got and by where the scene object ends up. The watcher is
// registered with the dispatcher for camera and spawn messages, while the listener double is
// loaded under a fixed key. A test usually adds an armature, clears the wait flags it doesn't care
// about, then runs Frame or calls Spawn or SpawnAt. Message counts are read only after
// LetFutureMessagesThrough, since a message stamped ahead may still be queued. Spawn points, join
// order, local player and ownership come from the avatar manager and net app doubles, so they are
// set before the step that reads them.
class ArmatureSpawnTest : public avtest::ArmatureFixture {
protected:
    void SetUp() override {
        ArmatureFixture::SetUp();
        fWatcher = fMgr->AddLoaded<test::RecordingReceiver>("Watcher", &fWatcherKey);
        fMgr->GetDispatch()->RegisterForExactType(voCameraMsg::Index(), fWatcherKey);
        fMgr->GetDispatch()->RegisterForExactType(voAvatarSpawnNotifyMsg::Index(), fWatcherKey);
        fListener = new test::RecordingReceiver;
        fMgr->Load(fMgr->AddKey(voUoid(kListenerMod_KEY)), fListener);
    }
    void TearDown() override {
        // The override is static and outlives the fixture, so a text left here would steer the
        // spawns of later tests.
        voArmatureMod::fSpawnPointOverride = "";
        // Members are destroyed only after TearDown, so without this line the key would still be
        // held while the base fixture shuts down.
        fWatcherKey = nullptr;
        fApp->fLocalPlayer = nullptr;
        ArmatureFixture::TearDown();
    }

    // A spawn point on a new scene object placed at (x, 0, 0).
    voSpawnModifier* SpawnPoint(const std::string& name, float x) {
        voSceneObject* so = MakeObject(name);
        Place(so, x, 0.f, 0.f);
        auto* spawn = fMgr->AddLoaded<voSpawnModifier>(name + "Spawn");
        // The link makes the scene object the modifier's target, which the scale test reads back
        // with GetTarget(0).
        LinkModifier(so, spawn);
        return spawn;
    }
    // Lets messages stamped for the near future through.
    void LetFutureMessagesThrough() {
        // A time message for a second ahead, itself due now.
        const double later = crTimer::GetSysSeconds() + 1.0;
        const float delta = 0.f;
        auto* eval = new voEvalMsg(voKey(), voKey(), &later, &delta);
        eval->SetTimeStamp(0.0);
        eval->Send();
    }
    // Tests that choose between spawn points place them at different x values, so this one
    // coordinate tells which was taken.
    static float X(voSceneObject* so) { return so->GetLocalToWorld().GetTranslate().fX; }

    test::TestAvatarMgr fAvatars;
    test::NetAppScope fApp;
    test::RecordingReceiver* fWatcher = nullptr;
    voKey fWatcherKey;
    test::RecordingReceiver* fListener = nullptr; // its fixed key holds it
};

TEST_F(ArmatureSpawnTest, PlainArmatureWithoutAControllerStaysUnfinal) {
    auto* arm = AddArmature<voArmatureModBase>("Base");
    // With the applicator flag cleared by hand, physics alone is left to hold the armature back;
    // the exact comparison below fails if another flag remains.
    arm->ClearWaitFlags(voArmatureModBase::kNeedApplicator);
    for (int i = 0; i < 3; ++i)
        Frame(1.0 / 30);
    EXPECT_FALSE(arm->ValidatePhysics());
    EXPECT_EQ(arm->GetWaitFlags(), voArmatureModBase::kNeedPhysics);
    EXPECT_FALSE(arm->IsFinal());
    EXPECT_EQ(arm->GetController(), nullptr) << "a plain armature makes no controller";
}

TEST_F(ArmatureSpawnTest, CreatureWithALateMeshSpawnsOnTheFirstPassYetStaysUnfinal) {
    voSceneObject* so = nullptr;
    auto* creature = AddArmature("Creature", &so);
    // The key exists but has no object until the Load near the end, which keeps kNeedMesh set
    // through the first two passes.
    const voKey meshKey = fMgr->AddKey("CreatureMesh", voSceneObject::Index());
    creature->AddMesh(meshKey);
    creature->ClearWaitFlags(voArmatureModBase::kNeedApplicator);

    Frame(1.0 / 30);
    LetFutureMessagesThrough();
    EXPECT_EQ(creature->GetWaitFlags(), voArmatureModBase::kNeedMesh);
    EXPECT_EQ(fWatcher->Count(voCameraMsg::Index()), 1u);
    EXPECT_EQ(fWatcher->Count(voAvatarSpawnNotifyMsg::Index()), 1u);
    EXPECT_EQ(fListener->Count(voSetListenerMsg::Index()), 0u)
        << "only the local player's avatar carries the listener";

    // The armature is still unfinal here, so this pass shows that waiting for a mesh doesn't
    // repeat the camera message or the spawn.
    Frame(1.0 / 30);
    LetFutureMessagesThrough();
    EXPECT_FALSE(creature->IsFinal());
    EXPECT_EQ(fWatcher->Count(voCameraMsg::Index()), 1u) << "told once";
    EXPECT_EQ(fWatcher->Count(voAvatarSpawnNotifyMsg::Index()), 1u) << "spawned once";

    // The mesh arrives: shown or hidden, and the armature is final.
    fMgr->Load(meshKey, new voSceneObject);
    Frame(1.0 / 30);
    EXPECT_TRUE(creature->IsFinal());
}

TEST_F(ArmatureSpawnTest, LocalPlayerBindsTheListenerVelocity) {
    voSceneObject* so = MakeObject("Player");
    // The object is made separately because its key must be known as the local player before the
    // armature is linked; AddArmature would do both in one call.
    fApp->fLocalPlayer = so->GetKey();
    auto* arm = fMgr->AddLoaded<voArmatureMod>("PlayerArmature");
    LinkModifier(so, arm);
    arm->ClearWaitFlags(voArmatureModBase::kNeedApplicator);
    std::vector<uint8_t> types;
    std::vector<voKey> sources;
    fListener->fOnReceive = [&](voMessage* msg) {
        // The conversion gives null for other message types, so only listener messages are
        // recorded.
        if (auto* set = voSetListenerMsg::ConvertNoRef(msg)) {
            types.push_back(set->GetType());
            sources.push_back(set->GetSrcKey());
        }
    };
    Frame(1.0 / 30);
    Frame(1.0 / 30);
    // Comparing the whole list over two frames catches a repeat as well as a listener message of
    // another type.
    EXPECT_EQ(types, (std::vector<uint8_t>{voSetListenerMsg::kVelocity}));
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0], so->GetKey());
}

TEST_F(ArmatureSpawnTest, OverrideTextPicksTheSpawnPointCaseInsensitively) {
    SpawnPoint("LinkInPointDefault", 10.f);
    SpawnPoint("DockSpawn", 20.f);
    struct Case {
        const char* override;
        float x;
    };
    // "dock" matches only part of "DockSpawn" and "DOCKSPAWN" all of it, both ignoring case, so
    // both give 20. "Harbour" matches no point and falls back to the default at 10.
    for (const Case& c :
         {Case{"dock", 20.f}, Case{"DOCKSPAWN", 20.f}, Case{"Harbour", 10.f}, Case{"", 10.f}}) {
        SCOPED_TRACE(c.override);
        voSceneObject* so = nullptr;
        voArmatureMod* arm = AddArmature(std::string("Avatar") + c.override, &so);
        // Clears all the low sixteen flag bits, so Spawn can be called directly without frames to
        // finish physics or meshes.
        arm->ClearWaitFlags(0xFFFF);
        voArmatureMod::fSpawnPointOverride = c.override;
        arm->Spawn(1.0);
        EXPECT_EQ(X(so), c.x);
    }
}

TEST_F(ArmatureSpawnTest, WithoutADefaultTheJoinOrderPicksModuloTheCount) {
    SpawnPoint("North", 10.f);
    SpawnPoint("East", 20.f);
    SpawnPoint("South", 30.f);
    fApp->fJoinOrder = 7;
    voSceneObject* so = nullptr;
    voArmatureMod* arm = AddArmature("Avatar", &so);
    arm->ClearWaitFlags(0xFFFF);
    arm->Spawn(1.0);
    EXPECT_EQ(X(so), 20.f) << "7 mod 3 is spawn point 1";

    // Without spawn points the avatar stays where it is, and the rest of
    // the spawn still happens.
    test::TestAvatarMgr none; // installed in place of fAvatars for this scope
    // No spawn point used x = 5, so finding the avatar there afterwards proves it wasn't moved.
    Place(so, 5.f, 0.f, 0.f);
    arm->SpawnAt(0, 2.0);
    LetFutureMessagesThrough();
    EXPECT_EQ(X(so), 5.f);
    // One notification comes from Spawn above and one from SpawnAt, which still notifies although
    // index 0 has no spawn point behind it.
    EXPECT_EQ(fWatcher->Count(voAvatarSpawnNotifyMsg::Index()), 2u);
    // Puts the fixture's manager back while the local one is still alive; the local one is
    // destroyed when this body ends.
    voAvatarMgr::SetInstance(&fAvatars);
}

TEST_F(ArmatureSpawnTest, SpawnTakesTheSpawnPointsPlaceWithoutItsScale) {
    voSpawnModifier* spawn = SpawnPoint("Scaled", 0.f);
    voSceneObject* spot = spawn->GetTarget(0);
    crMatrix44 l2w;
    // Each axis of the spot has length 2, so a copied scale would show as 2 instead of 1 in the
    // magnitude checks below.
    l2w.MakeScaleMat(crVector3(2.f, 2.f, 2.f));
    l2w.SetTranslate(crVector3(4.f, 5.f, 6.f));
    crMatrix44 w2l;
    l2w.GetInverse(&w2l);
    spot->SetTransform(l2w, w2l);
    // Flushes the new transform before SpawnAt reads the spot's place.
    spot->GetVolatileCoordinateInterface()->FlushTransform();

    voSceneObject* so = nullptr;
    voArmatureMod* arm = AddArmature("Avatar", &so);
    arm->ClearWaitFlags(0xFFFF);
    arm->SpawnAt(0, 1.0);
    const crMatrix44 placed = so->GetLocalToWorld();
    EXPECT_EQ(placed.GetTranslate().fX, 4.f);
    EXPECT_EQ(placed.GetTranslate().fY, 5.f);
    EXPECT_EQ(placed.GetTranslate().fZ, 6.f);
    EXPECT_FLOAT_EQ(placed.GetAxis(0).Magnitude(), 1.f);
    EXPECT_FLOAT_EQ(placed.GetAxis(2).Magnitude(), 1.f);
}

TEST_F(ArmatureSpawnTest, OnlyTheAvatarStateForcesAFullSend) {
    voSceneObject* so = nullptr;
    voArmatureMod* arm = AddArmature("Avatar", &so);
    fApp->fOwned = voSynchedObject::kYes;
    const voSynchedObject::SynchDisabledScope synching(false); // the client runs
    std::vector<voSynchedObject::StateDefn> carried;
    // The dirty list is static, so it is emptied first; the count of one below then comes from
    // these three calls alone.
    voSynchedObject::ClearDirtyState(carried);

    // The result is false even for the request that gets recorded, so the dirty list has to be
    // examined. "avatar" matches despite its case, while "AvatarPhysical" doesn't, so a shared
    // beginning isn't enough.
    EXPECT_FALSE(arm->DirtySynchState("avatar", voSynchedObject::kBCastToClients));
    EXPECT_FALSE(arm->DirtySynchState("Clothing", 0));
    EXPECT_FALSE(arm->DirtySynchState("AvatarPhysical", 0));
    ASSERT_EQ(voSynchedObject::GetNumDirtyStates(), 1u);
    const voSynchedObject::StateDefn& state = voSynchedObject::GetDirtyState(0);
    // The state is filed under the scene object's key, not the armature's, and keeps the name as
    // the caller spelt it.
    EXPECT_EQ(state.fObjKey, so->GetKey());
    EXPECT_EQ(state.fSDLName, "avatar");
    EXPECT_TRUE(state.fSendFlags & voSynchedObject::kForceFullSend);
    voSynchedObject::ClearDirtyState(carried);
}

TEST_F(ArmatureSpawnTest, LeavingPausesAndEnteringWithRespawnSpawnsAgain) {
    SpawnPoint("LinkInPointDefault", 10.f);
    voSceneObject* so = nullptr;
    voArmatureMod* arm = AddArmature("Avatar", &so);
    arm->ClearWaitFlags(0xFFFF);
    EXPECT_TRUE(arm->LeaveAge());
    EXPECT_TRUE(arm->IsMidLink());

    arm->EnterAge(false);
    EXPECT_FALSE(arm->IsMidLink());
    EXPECT_TRUE(arm->IsFinal()) << "no new spawn asked for";

    arm->LeaveAge();
    // Moves the avatar away from the default point, so x = 10 at the end can only come from a new
    // spawn.
    Place(so, 0.f, 0.f, 0.f);
    arm->EnterAge(true);
    // EnterAge(true) only raises the flag; the spawn itself happens in the next frame.
    EXPECT_EQ(arm->GetWaitFlags(), voArmatureModBase::kNeedSpawn);
    Frame(1.0 / 30);
    EXPECT_TRUE(arm->IsFinal());
    EXPECT_EQ(X(so), 10.f) << "spawned at the default point";
}

TEST_F(ArmatureSpawnTest, SettingOnlyOnePartKeepsTheOther) {
    voSceneObject* so = nullptr;
    voArmatureMod* arm = AddArmature("Avatar", &so);
    Place(so, 1.f, 2.f, 3.f);
    // A quarter turn about Z.
    const float h = std::sqrt(0.5f);
    // A quaternion holds half the angle: for 90 degrees, sin 45 and cos 45 are both the square
    // root of 0.5, here as z and w.
    const crQuat turn(0.f, 0.f, h, h);
    // A null pointer means that part keeps its current value.
    arm->SetPositionAndRotationSim(nullptr, &turn);
    crMatrix44 m = so->GetLocalToWorld();
    EXPECT_EQ(m.GetTranslate().fX, 1.f);
    EXPECT_EQ(m.GetTranslate().fY, 2.f);
    EXPECT_EQ(m.GetTranslate().fZ, 3.f);
    const crVector3 x = m.GetAxis(0);
    EXPECT_NEAR(x.fX, 0.f, 1e-6f);
    // The x axis must land on the y axis; the absolute value accepts either direction of turn.
    EXPECT_NEAR(std::abs(x.fY), 1.f, 1e-6f);

    const crPoint3 to(7.f, 8.f, 9.f);
    arm->SetPositionAndRotationSim(&to, nullptr);
    m = so->GetLocalToWorld();
    EXPECT_EQ(m.GetTranslate().fX, 7.f);
    EXPECT_EQ(m.GetTranslate().fZ, 9.f);
    EXPECT_NEAR(m.GetAxis(0).fX, x.fX, 1e-6f) << "the orientation stays";
    EXPECT_NEAR(m.GetAxis(0).fY, x.fY, 1e-6f);
}

TEST_F(ArmatureSpawnTest, AttachingRegistersTheAvatarsMessagesAndMakesItsUpdate) {
    voDispatch* dispatch = fMgr->GetDispatch();
    // Other receivers may already be registered, so the checks compare against these starting
    // counts.
    const size_t ageLoaded = dispatch->GetNumRegistered(voAgeLoadedMsgIDX);
    const size_t avatarMsgs = dispatch->GetNumRegistered(voAvatarMsgIDX);

    // Ownership is set before each AddArmature because attaching reads it, both for the age
    // registration and for the update message's local flag.
    fApp->fOwned = voSynchedObject::kYes;
    voArmatureMod* mine = AddArmature("Mine");
    EXPECT_EQ(dispatch->GetNumRegistered(voAgeLoadedMsgIDX), ageLoaded + 1);
    ASSERT_NE(mine->GetUpdateMsg(), nullptr);
    EXPECT_TRUE(mine->GetUpdateMsg()->IsLocal());
    EXPECT_TRUE(mine->GetUpdateMsg()->IsPlayerControlled());
    EXPECT_EQ(mine->GetUpdateMsg()->GetArmature(), mine);

    fApp->fOwned = voSynchedObject::kNo;
    voArmatureMod* theirs = AddArmature("Theirs");
    EXPECT_EQ(dispatch->GetNumRegistered(voAgeLoadedMsgIDX), ageLoaded + 1)
        << "age loading concerns only avatars this client owns";
    // Both avatars register for avatar messages, owned or not, hence two more than at the start.
    EXPECT_EQ(dispatch->GetNumRegistered(voAvatarMsgIDX), avatarMsgs + 2);
    EXPECT_FALSE(theirs->GetUpdateMsg()->IsLocal());
}

} // namespace
