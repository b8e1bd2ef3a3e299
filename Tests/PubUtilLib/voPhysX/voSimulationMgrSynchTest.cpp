// The simulation manager's registered physicals and the network
// synchronisation of physicals that touch. The physicals here stand in for
// the layer's real ones: they answer the few questions the manager asks and
// note what it calls.
#include "PhysXTestSupport.h"

#include "CoreLib/stFormat.h"
#include "support/GameClock.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voSimulationInterface.h"
#include "voPhysX/voPXPhysical.h"
#include "voPhysX/voSimulationMgr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace voSimDefs;

// Checks the list of physicals that voSimulationMgr keeps and its queue of pending
// synchronisations. Register sends a reference message that adds or drops a physical,
// ConsiderSynch queues the physicals of a contact with a due time, and Advance sends the locations
// of registered physicals and marks the queued ones that are due as dirty. Due times are compared
// with GameClock, so the tests write sync times relative to its Now(). The manager is a single
// instance, started and shut down by the fixture around each test.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

inline constexpr uint16_t FakePhysicalIDX = 0x0540;

namespace {

class FakePhysical : public voPXPhysical {
    VO_CREATABLE(FakePhysical, voPXPhysical)
public:
    // What the manager asks.
    bool IsDynamic() const override { return fDynamic; }
    double GetLastSyncTime() const override { return fLastSync; }
    int GetGroup() const override { return fGroup; }
    // Only the no-synchronise property can be set here; any other question is answered with false.
    bool GetProperty(int prop) const override {
        return prop == voSimulationInterface::kNoSynchronize && fNoSynch;
    }
    voKey GetSceneNode() const override { return fNode; }
    bool DirtySynchState(const ST::string& sdlName, uint32_t sendFlags) override {
        // Kept as name and flags in one string: "Physical/1" in the tests is the state named
        // Physical sent with flags 1.
        fDirtied.push_back(std::string(sdlName.c_str()) + "/" + std::to_string(sendFlags));
        return true;
    }
    // The call is counted before the hook runs, and the hook runs while the manager is still
    // walking its physicals, so it can change the list in mid-walk.
    void SendNewLocation(bool synchTransform, bool isSynchUpdate) override {
        ++fLocationsSent;
        EXPECT_FALSE(synchTransform);
        EXPECT_FALSE(isSynchUpdate);
        if (fOnSend)
            fOnSend();
    }

    // The rest of a physical, unused here.
    voPhysical& SetProperty(int, bool) override { return *this; }
    void SetObjectKey(voKey) override {}
    voKey GetObjectKey() const override { return voKey(); }
    void SetSceneNode(voKey node) override { fNode = node; }
    bool GetLinearVelocitySim(crVector3&) const override { return false; }
    void SetLinearVelocitySim(const crVector3&, bool) override {}
    void ClearLinearVelocity() override {}
    bool GetAngularVelocitySim(crVector3&) const override { return false; }
    void SetAngularVelocitySim(const crVector3&, bool) override {}
    void SetTransform(const crMatrix44&, const crMatrix44&, bool) override {}
    void GetTransform(crMatrix44&, crMatrix44&) override {}
    void SetGroup(int group) override { fGroup = group; }
    void AddLOSDB(uint16_t) override {}
    void RemoveLOSDB(uint16_t) override {}
    uint16_t GetAllLOSDBs() override { return 0; }
    bool IsInLOSDB(uint16_t) override { return false; }
    voKey GetWorldKey() const override { return voKey(); }
    voPhysicalSndGroup* GetSoundGroup() const override { return nullptr; }
    void GetPositionSim(crPoint3&) const override {}
    void GetSyncState(crPoint3&, crQuat&, crVector3&, crVector3&) override {}
    void SetSyncState(crPoint3*, crQuat*, crVector3*, crVector3*) override {}
    void ResetSyncState() override {}
    float GetMass() override { return 1.f; }
    voDrawableSpans* CreateProxy(crGMaterial*, std::vector<uint32_t>&, voDrawableSpans*) override {
        return nullptr;
    }

    bool fDynamic = true;
    bool fNoSynch = false;
    int fGroup = kGroupDynamic;
    // Lies far more than a second back, so a physical left at its defaults is due as soon as it is
    // touched.
    double fLastSync = -100.0;
    // Empty by default, which keeps the manager from asking for the location.
    voKey fNode;
    std::vector<std::string> fDirtied;
    int fLocationsSent = 0;
    std::function<void()> fOnSend; // run from SendNewLocation
};

class SynchTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        test::TestResMgrFixture::SetUp();
        ASSERT_TRUE(voSimulationMgr::Init());
        fSimMgr = voSimulationMgr::GetInstance();
        // A suspended manager processes nothing in Advance, so it has to be running before a test
        // steps it.
        fSimMgr->Resume();
    }
    void TearDown() override {
        // The reverse of SetUp: the manager goes while the resource manager fixture beneath it
        // still stands.
        voSimulationMgr::Shutdown();
        test::TestResMgrFixture::TearDown();
    }

    FakePhysical* Physical(const char* name) { return fMgr->AddLoaded<FakePhysical>(name); }

    // The context decides what happens: kOnCreate and kOnRequest add the physical, kOnDestroy and
    // kOnRemove drop it. The type must be kPhysical for the manager to treat the message as its
    // own.
    void Register(FakePhysical* physical, uint8_t context,
                  int8_t type = voSimulationMgr::kPhysical) {
        auto* msg = new voGenRefMsg(fSimMgr->GetKey(), context, 0, type);
        msg->SetRef(physical);
        msg->Send();
    }

    // Seconds from now until the pending synchronisation. With none pending the result is -1e9,
    // which fails any comparison in these tests instead of passing for "due now".
    double Due(FakePhysical* physical) {
        const voSimulationMgr::SynchRequest* request = fSimMgr->FindPendingSynch(physical);
        return request ? request->fTime - test::GameClock::Now() : -1e9;
    }

    test::GameClock fClock;
    voSimulationMgr* fSimMgr = nullptr;
};

} // namespace

TEST_F(SynchTest, PhysicalsRegisterAndLeaveByReferenceMessages) {
    FakePhysical* a = Physical("A");
    FakePhysical* b = Physical("B");
    b->fNode = fMgr->AddKey("Node");
    Register(a, voRefMsg::kOnCreate);
    Register(b, voRefMsg::kOnRequest);
    Register(a, voRefMsg::kOnCreate, 3); // another type: not a registration
    // The list keeps the order of registration, and the message of type 3 has not added a second
    // entry for a.
    ASSERT_EQ(fSimMgr->GetPhysicals(), (std::vector<voPXPhysical*>{a, b}));

    // Only a physical with a scene node passes its location on.
    fSimMgr->Advance(0.001f);
    EXPECT_EQ(a->fLocationsSent, 0);
    EXPECT_EQ(b->fLocationsSent, 1);

    // Passed straight to MsgReceive because the test needs its return value, which Send would not
    // show.
    voGenRefMsg other(fSimMgr->GetKey(), voRefMsg::kOnCreate, 0, 3);
    other.SetRef(a);
    EXPECT_FALSE(fSimMgr->MsgReceive(&other)) << "left to the keyed-object base";
    other.SetRef(nullptr);

    Register(a, voRefMsg::kOnDestroy);
    Register(a, voRefMsg::kOnRemove); // no longer there: nothing
    EXPECT_EQ(fSimMgr->GetPhysicals(), (std::vector<voPXPhysical*>{b}));
    Register(b, voRefMsg::kOnRemove);
    EXPECT_TRUE(fSimMgr->GetPhysicals().empty());
}

TEST_F(SynchTest, ContactSchedulesAtMostOncePerSecond) {
    struct Case {
        const char* name;
        double lastSyncAgo;
        double dueIn;
    };
    // The due time is one second after the last synchronisation, but not before now: 0.3 s ago
    // leaves 0.7 s, while 5 s ago would give -4 and becomes 0.
    const Case cases[] = {
        {"synchronised 0.3 s ago", 0.3, 0.7},
        {"synchronised 5 s ago", 5.0, 0.0},
        {"synchronised just now", 0.0, 1.0},
    };
    for (const Case& c : cases) {
        // The case name doubles as the key name, so each case gets a new physical with nothing
        // pending.
        FakePhysical* p = Physical(c.name);
        p->fLastSync = test::GameClock::Now() - c.lastSyncAgo;
        fSimMgr->ConsiderSynch(p, nullptr);
        EXPECT_NEAR(Due(p), c.dueIn, 1e-6) << c.name;
    }
}

TEST_F(SynchTest, WhichPhysicalsOfAContactAreScheduled) {
    struct Side {
        bool present;
        int group;
        bool dynamic;
        bool noSynch;
    };
    const Side dyn{true, kGroupDynamic, true, false};
    // Only present matters here: make returns null before it looks at the other values.
    const Side none{false, 0, false, false};
    const Side staticBody{true, kGroupStatic, false, false};
    const Side excluded{true, kGroupDynamic, true, true};
    // Differs from dyn only in IsDynamic, so it shows that being in the dynamic group is not
    // enough to be scheduled.
    const Side kinematic{true, kGroupDynamic, false, false};
    struct Case {
        const char* name;
        Side first, second;
        bool firstScheduled, secondScheduled;
    };
    const Case cases[] = {
        {"two dynamic bodies", dyn, dyn, true, true},
        {"dynamic against static", dyn, staticBody, true, false},
        {"static against dynamic is swapped", staticBody, dyn, false, true},
        {"null against dynamic", none, dyn, false, true},
        {"static against nothing", staticBody, none, false, false},
        {"excluded from synchronisation", excluded, staticBody, false, false},
        // The excluded one, in the dynamic group, becomes the first: the other is
        // never scheduled alone.
        {"dynamic against excluded dynamic", dyn, excluded, false, false},
        {"kinematic in the dynamic group", kinematic, staticBody, false, false},
        {"both static", staticBody, staticBody, false, false},
    };
    // Numbers the key names, because one case can need two physicals and both would otherwise be
    // named after it.
    int n = 0;
    for (const Case& c : cases) {
        auto make = [&](const Side& s) -> FakePhysical* {
            if (!s.present)
                return nullptr;
            FakePhysical* p = Physical((std::string(c.name) + std::to_string(n++)).c_str());
            p->fGroup = s.group;
            p->fDynamic = s.dynamic;
            p->fNoSynch = s.noSynch;
            return p;
        };
        FakePhysical* first = make(c.first);
        FakePhysical* second = make(c.second);
        fSimMgr->ConsiderSynch(first, second);
        // A null side counts as not scheduled, and the test before && keeps null from being looked
        // up.
        EXPECT_EQ(first && fSimMgr->FindPendingSynch(first), c.firstScheduled) << c.name;
        EXPECT_EQ(second && fSimMgr->FindPendingSynch(second), c.secondScheduled) << c.name;
    }
}

TEST_F(SynchTest, PairTakesTheLaterDueTimeOfTheTwo) {
    FakePhysical* recent = Physical("Recent");
    FakePhysical* old = Physical("Old");
    recent->fLastSync = test::GameClock::Now() - 0.2;
    old->fLastSync = test::GameClock::Now() - 0.6;
    // Taken alone, Recent would be due in 0.8 s and Old in 0.4 s; as a pair they share one time.
    fSimMgr->ConsiderSynch(recent, old);
    // The larger elapsed time (0.6 s) decides for both.
    EXPECT_NEAR(Due(recent), 0.4, 1e-6);
    EXPECT_NEAR(Due(old), 0.4, 1e-6);
}

TEST_F(SynchTest, DueSynchronisationsAreSentOnceAndUnloadedOnesDropped) {
    FakePhysical* now = Physical("Now");
    FakePhysical* later = Physical("Later");
    // Due in 0.5 s, so the first Advance has to leave it in the queue.
    later->fLastSync = test::GameClock::Now() - 0.5;
    fSimMgr->ConsiderSynch(now, nullptr);
    fSimMgr->ConsiderSynch(later, nullptr);

    fSimMgr->Advance(0.001f);
    EXPECT_EQ(now->fDirtied, std::vector<std::string>{"Physical/1"});
    EXPECT_TRUE(later->fDirtied.empty());
    // Sending removes the entry, so a later Advance cannot send it again.
    EXPECT_EQ(fSimMgr->FindPendingSynch(now), nullptr);

    fSimMgr->Suspend();
    // Moves the clock past the due time of Later while the manager is suspended. The entry must
    // wait in the queue and go out after Resume.
    fClock.Advance(1.0);
    fSimMgr->Advance(0.001f);
    EXPECT_TRUE(later->fDirtied.empty()) << "suspended, nothing is processed";
    fSimMgr->Resume();
    fSimMgr->Advance(0.001f);
    EXPECT_EQ(later->fDirtied, std::vector<std::string>{"Physical/1"});
    // The clock has moved on by a second, but without a new contact nothing is queued again.
    EXPECT_EQ(now->fDirtied.size(), 1u);

    // A physical that goes away takes its pending entry with it.
    FakePhysical* gone = Physical("Gone");
    fSimMgr->ConsiderSynch(gone, nullptr);
    // This physical was never registered, yet the message must still clear its pending entry; a
    // leftover one would point to an object that may be gone.
    Register(gone, voRefMsg::kOnDestroy);
    EXPECT_EQ(fSimMgr->FindPendingSynch(gone), nullptr);
}

// A location handler may drop another physical, which may then be deleted
// at once: the rest of the frame's walk must not reach it.
TEST_F(SynchTest, APhysicalDroppedDuringTheWalkIsSkipped) {
    voKey bKey;
    FakePhysical* a = Physical("A");
    FakePhysical* b = fMgr->AddLoaded<FakePhysical>("B", &bKey);
    FakePhysical* c = Physical("C");
    for (FakePhysical* p : {a, b, c}) {
        // Each needs a scene node, or the manager would not ask it for its location and the hook
        // would not run.
        p->fNode = fMgr->AddKey(ST::format("Node{}", p->GetKeyName()));
        Register(p, voRefMsg::kOnCreate);
    }
    // A is registered first, so its hook runs before the walk gets to B. B leaves the list first
    // and is freed after that.
    a->fOnSend = [&] {
        Register(b, voRefMsg::kOnRemove);
        test::Imp(bKey)->UnRegister(); // the key held the only reference
    };
    fSimMgr->Advance(0.001f);
    EXPECT_EQ(a->fLocationsSent, 1);
    // C comes after the dropped entry: the walk must go on past the gap and still reach it once.
    EXPECT_EQ(c->fLocationsSent, 1);
    // Confirms that B was really deleted, which is what makes the skip matter. From here on only
    // its key may be used, not the pointer b.
    EXPECT_EQ(bKey->ObjectIsLoaded(), nullptr);
    EXPECT_EQ(fSimMgr->GetPhysicals(), (std::vector<voPXPhysical*>{a, c}));
}
