// The region sensor, object-in-box, facing and plane conditions, driven
// through a real logic modifier as the volume detectors, the server and the
// scene input drive it, and their records.

#include "PubUtilLib/voModifier/LogicTestSupport.h"
#include "vfConditional/vfConditionalCreatable.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "voAvatar/voAvBrainCritter.h"
#include "voAvatar/voAvatarCreatable.h"
#include "voMessage/voMessageCreatable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace logictest;
using Seen = std::vector<std::string>;
using Sensor = voVolumeSensorConditionalObject;
using Act = voActivatorMsg;

// Drives conditions that depend on where objects are: region sensors, an object-in-box condition
// and facing conditions, plus some that are little more than records. Volume() sends an enter or
// exit to fMod with fRegion as the object hit, fRecorder collects what the modifier does, and fApp
// supplies the local player, the ownership answer and the list of sent network messages. Triggers
// start out local; tests of the server lock switch that off first. The fixtures further down build
// on this one and add their own conditions, so the base SetUp must run before theirs.
class RegionConditionTest : public LogicFixture {
protected:
    void SetUp() override {
        LogicFixture::SetUp();
        LocalTriggers(true);
        fRegion = MakeObject("Region");
        fA = fMgr->AddKey("A"); // objects not loaded here count as this client's
        fB = fMgr->AddKey("B");
        fC = fMgr->AddKey("C");
    }
    void TearDown() override {
        fA = fB = fC = voKey();
        LogicFixture::TearDown();
    }

    template <class T>
    T* AddCondition(const std::string& name, int8_t slot = 0) {
        T* cond = fMgr->AddLoaded<T>(name.c_str());
        Attach(fMod, cond, slot);
        return cond;
    }
    Sensor* AddSensor(int32_t type, int8_t slot = 0) {
        // The slot number is part of the name, so that several sensors in one test get different
        // names.
        auto* s = AddCondition<Sensor>("Sensor" + std::to_string(slot), slot);
        s->SetType(type);
        return s;
    }
    // A volume detector's message: the region is the hittee.
    bool Volume(bool enter, const voKey& hitter) {
        crRef<Act> act(new Act, crStealRef);
        act->SetTriggerType(enter ? Act::kVolumeEnter : Act::kVolumeExit);
        act->fHitterObj = hitter;
        act->fHiteeObj = fRegion->GetKey();
        // The result is the modifier's answer whether the message was consumed. It says nothing
        // about triggering: a sensor lets entries through as not consumed even when they trigger.
        return fMod->MsgReceive(act.Get());
    }
    void PageOut(const voKey& player) {
        auto* page = new voPlayerPageMsg;
        page->fPlayer = player;
        page->fUnload = true;
        // Delivery goes by message type, with no receiver named, so the page-out reaches just
        // those objects that have registered for it.
        page->SetBCastFlag(voMessage::kBCastByExactType);
        page->Send();
    }
    bool RegisteredForPages(const voKey& key) const {
        const std::vector<voKey> keys = fMgr->GetDispatch()->GetRegistered(voPlayerPageMsgIDX);
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    }
    // The coordinate interface is what gives the object a place and a direction. Place() needs it,
    // and the facing tests use an object without one as a failure case.
    voSceneObject* MakeObject(const std::string& name) {
        auto* so = fMgr->AddLoaded<voSceneObject>(name.c_str());
        auto* ci = fMgr->AddLoaded<voCoordinateInterface>((name + "Coord").c_str());
        LinkInterface(so, ci);
        return so;
    }
    // An avatar object; with critter, a creature that this client drives or
    // not.
    voSceneObject* MakeAvatar(const std::string& name, int critter = -1) {
        // With the default of -1 the avatar gets no critter brain and stands for a player; 0 adds
        // a brain driven elsewhere, and 1 a brain driven by this client.
        voSceneObject* so = MakeObject(name);
        auto* arm = fMgr->AddLoaded<voArmatureMod>((name + "Armature").c_str());
        if (critter >= 0) {
            auto* brain = new voAvBrainCritter;
            brain->LocallyControlled(critter != 0);
            arm->PushBrain(brain); // before the armature has its object: not activated
        }
        LinkModifier(so, arm);
        return so;
    }
    static void Place(voSceneObject* so, float x, float y, float z, float degrees = 0.f,
                      float scale = 1.f) {
        crMatrix44 l2w;
        // The angle is given in degrees and turns about axis 2, the vertical one: 90 becomes about
        // 1.571 radians.
        l2w.SetRotate(2, degrees * 3.14159265f / 180.f);
        // Just the 3x3 part is scaled. The position set afterwards stays at x, y, z whatever the
        // scale.
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                l2w.fMap[i][j] *= scale;
        }
        l2w.SetTranslate(crVector3(x, y, z));
        crMatrix44 w2l;
        l2w.GetInverse(&w2l);
        so->SetTransform(l2w, w2l);
        // Flushed at once, so that a check made right after Place() sees the new position and
        // direction.
        so->GetVolatileCoordinateInterface()->FlushTransform();
    }

    voSceneObject* fRegion = nullptr;
    voKey fA, fB, fC;
};

// ---------------------------------------------------------------------------
// Region sensor

TEST_F(RegionConditionTest, TrigNumTwoTriggersOnTheSecondEntry) {
    Sensor* s = AddSensor(Sensor::kTypeEnter);
    s->SetTrigNum(2);
    EXPECT_FALSE(Volume(true, fA)) << "entries are never consumed";
    EXPECT_TRUE(fRecorder->Take().empty());
    // The first of two needed entries asks for no trigger, but its event is already stored in the
    // notify message.
    EXPECT_EQ(fMod->GetNotify()->GetEventCount(), 1u) << "the event waits";
    EXPECT_FALSE(Volume(true, fB));
    EXPECT_EQ(fRecorder->Take(), Seen{"on[enter]"}) << "earlier events were cleared";
    // The third entry raises the count past two. It is counted, but the logic does not fire again.
    EXPECT_FALSE(Volume(true, fC));
    EXPECT_EQ(s->GetNumInside(), 3u);
    EXPECT_TRUE(fRecorder->Take().empty());
}

TEST_F(RegionConditionTest, ExtraEntriesCountOnceWhileIgnored) {
    // Lets the modifier trigger again without an un-trigger in between, so a second "on" would be
    // seen if the sensor asked for one.
    fMod->SetFlag(voLogicModBase::kMultiTrigger);
    Sensor* s = AddSensor(Sensor::kTypeEnter);
    EXPECT_TRUE(s->HasSensorFlag(Sensor::kIgnoreExtraEnters)) << "the default";
    Volume(true, fA);
    Volume(true, fA);
    EXPECT_EQ(fRecorder->Take(), Seen{"on[enter]"});
    EXPECT_EQ(s->GetNumInside(), 1u);

    fMod->VolumeIgnoreExtraEnters(false);
    EXPECT_FALSE(s->HasSensorFlag(Sensor::kIgnoreExtraEnters));
    Volume(true, fA);
    // A was still listed as inside. With the flag off the repeated entry triggers anew, but the
    // list holds A once, so the number inside stays 1.
    EXPECT_EQ(fRecorder->Take(), Seen{"on[enter]"}) << "counted as a new entry";
    EXPECT_EQ(s->GetNumInside(), 1u);
    // One exit empties the region either way.
    EXPECT_TRUE(Volume(false, fA));
    EXPECT_EQ(s->GetNumInside(), 0u);
}

TEST_F(RegionConditionTest, FirstExitTriggersOnceUntilTheRegionEmpties) {
    fMod->SetFlag(voLogicModBase::kMultiTrigger);
    Sensor* s = AddSensor(Sensor::kTypeExit);
    // Limits the exit sensor to the first object that leaves an occupied region.
    s->SetFirst(true);
    for (const voKey& k : {fA, fB, fC})
        Volume(true, k);
    EXPECT_TRUE(fRecorder->Take().empty()) << "entering un-triggers an idle modifier: nothing";
    EXPECT_TRUE(Volume(false, fA));
    EXPECT_EQ(fRecorder->Take(), Seen{"on[exit]"});
    // B and C leave after A has already triggered, so nothing more is sent. The last of these
    // exits empties the region and makes the sensor ready again.
    Volume(false, fB);
    Volume(false, fC);
    EXPECT_TRUE(fRecorder->Take().empty());
    Volume(true, fB);
    // B came into an empty region and is the first to leave it, so this exit triggers like A's
    // did.
    Volume(false, fB);
    EXPECT_EQ(fRecorder->Take(), Seen{"on[exit]"}) << "the region was empty once";
}

TEST_F(RegionConditionTest, EnterSensorUnTriggersOnExitAndExitSensorOnEntry) {
    Sensor* enter = AddSensor(Sensor::kTypeEnter);
    Volume(true, fA);
    EXPECT_EQ(fRecorder->Take(), Seen{"on[enter]"});
    // The exit that un-triggers is consumed, unlike the entry that triggered.
    EXPECT_TRUE(Volume(false, fA));
    // The un-trigger's event carries the sensor's own direction.
    EXPECT_EQ(fRecorder->Take(), Seen{"off[enter]"});
    // A left already. A second exit is neither consumed nor counted, so the number inside can't
    // fall below zero.
    EXPECT_FALSE(Volume(false, fA)) << "an exit of an object not inside";
    EXPECT_EQ(enter->GetNumInside(), 0u);
    EXPECT_TRUE(fRecorder->Take().empty());
}

// Which objects are this client's: only those move the logic, every object
// is counted.
TEST_F(RegionConditionTest, OnlyThisClientsObjectsTrigger) {
    fMod->SetFlag(voLogicModBase::kMultiTrigger);
    Sensor* s = AddSensor(Sensor::kTypeEnter);
    voSceneObject* player = MakeAvatar("Player");
    // The avatar is named as the local player before the rows run. That alone makes it count as
    // this client's, as its row says it is not owned.
    fApp->fLocalPlayer = player->GetKey();
    // fOwned is the answer the application gives about ownership while the row runs; fLocal is
    // whether the entry may trigger.
    struct Row {
        const char* fName;
        voKey fKey;
        int fOwned;
        bool fLocal;
    };
    // Ownership settles it for plain objects. For an avatar without a critter brain it does not:
    // another player stays foreign even when owned. A creature needs both, a brain driven here and
    // ownership, so "Wild" and "Lent" each fail on one of the two.
    const Row rows[] = {
        {"the local player", player->GetKey(), voSynchedObject::kNo, true},
        {"not loaded here", fA, voSynchedObject::kNo, true},
        {"owned object", MakeObject("Crate")->GetKey(), voSynchedObject::kYes, true},
        {"someone else's object", MakeObject("Box")->GetKey(), voSynchedObject::kNo, false},
        {"another player", MakeAvatar("Remote")->GetKey(), voSynchedObject::kYes, false},
        {"creature driven elsewhere", MakeAvatar("Wild", 0)->GetKey(), voSynchedObject::kYes,
         false},
        {"creature driven here", MakeAvatar("Tame", 1)->GetKey(), voSynchedObject::kYes, true},
        {"creature here, not owned", MakeAvatar("Lent", 1)->GetKey(), voSynchedObject::kNo, false},
    };
    size_t inside = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fName);
        fApp->fOwned = row.fOwned;
        Volume(true, row.fKey);
        // The count rises for the foreign objects as well, otherwise their later exits would not
        // match an entry.
        EXPECT_EQ(s->GetNumInside(), ++inside);
        EXPECT_EQ(fRecorder->Take(), row.fLocal ? Seen{"on[enter]"} : Seen{});
    }
    // An exit of another's object is not consumed and un-triggers nothing.
    fMod->ClearFlag(voLogicModBase::kMultiTrigger);
    fApp->fOwned = voSynchedObject::kYes;
    Volume(true, fB);
    ASSERT_EQ(fRecorder->Take(), Seen{"on[enter]"});
    fApp->fOwned = voSynchedObject::kNo;
    EXPECT_FALSE(Volume(false, rows[3].fKey));
    // Eight rows went in, B made nine, and the exit of the object in row 3 brings the number back
    // to eight.
    EXPECT_EQ(s->GetNumInside(), inside) << "but it is counted out";
    EXPECT_TRUE(fRecorder->Take().empty());
    EXPECT_TRUE(fMod->HasFlag(voLogicModBase::kTriggered));
}

TEST_F(RegionConditionTest, ArbitratedEntryAsksTheServerFirst) {
    // With local triggers off a trigger must first be granted by the server, so nothing reaches
    // the recorder until Reply().
    LocalTriggers(false);
    AddSensor(Sensor::kTypeEnter);
    Volume(true, fA);
    EXPECT_EQ(fApp->fNetSent.size(), 1u) << "the lock request";
    EXPECT_TRUE(fRecorder->Take().empty());
    EXPECT_TRUE(fMod->HasFlag(voLogicModBase::kRequestingTrigger));
    // While the request is pending a further message keeps the events.
    Volume(true, fB);
    // A's event and B's are both waiting. Clearing the list on the second entry would lose the one
    // for which the lock was requested.
    EXPECT_EQ(fMod->GetNotify()->GetEventCount(), 2u);
    Reply(voServerReplyMsg::kAffirm);
    // A single grant sends one trigger that carries both waiting events in the order of entry.
    EXPECT_EQ(fRecorder->Take(), Seen{"on[enter,enter]"});
}

TEST_F(RegionConditionTest, WithoutArbitrationTheSensorTriggersDirectly) {
    LocalTriggers(false);
    Sensor* s = AddSensor(Sensor::kTypeEnter);
    // Set on the modifier, which passes it on to its sensor. The switch also registers the sensor
    // for player page messages, and switching back at the end removes the registration.
    fMod->VolumeNoArbitration(true);
    EXPECT_TRUE(s->HasSensorFlag(Sensor::kNoServerArbitration));
    EXPECT_TRUE(RegisteredForPages(s->GetKey()));
    Volume(true, fA);
    EXPECT_EQ(fRecorder->Take(), Seen{"on[enter]"});
    EXPECT_TRUE(fApp->fNetSent.empty()) << "no lock";
    // Leaving asks for no un-trigger without arbitration.
    Volume(false, fA);
    // The object has left, but the logic stays triggered: with arbitration the same exit would
    // have sent an "off".
    EXPECT_TRUE(fRecorder->Take().empty());

    fMod->VolumeNoArbitration(false);
    EXPECT_FALSE(RegisteredForPages(s->GetKey()));
}

TEST_F(RegionConditionTest, WithoutArbitrationAPageOutCountsAsAnExit) {
    LocalTriggers(false);
    fMod->SetFlag(voLogicModBase::kMultiTrigger);
    Sensor* s = AddSensor(Sensor::kTypeExit);
    s->NoServerArbitration(true);
    voSceneObject* player = MakeAvatar("Player");
    fApp->fLocalPlayer = player->GetKey();
    fApp->fOwned = voSynchedObject::kYes; // the region's object is ours

    Volume(true, player->GetKey());
    PageOut(fB); // not inside: consumed, nothing
    EXPECT_TRUE(fRecorder->Take().empty());
    // A player who is paged out sends no volume exit. The sensor makes up for it by treating the
    // message as one, which here triggers the exit sensor.
    PageOut(player->GetKey());
    EXPECT_EQ(fRecorder->Take(), Seen{"on[exit]"});
    EXPECT_EQ(s->GetNumInside(), 0u);
    EXPECT_TRUE(fApp->fNetSent.empty());

    // A region another client owns leaves the page-out to that client.
    fApp->fOwned = voSynchedObject::kNo;
    Volume(true, player->GetKey());
    PageOut(player->GetKey());
    // No trigger comes from this client, yet the player is taken off the list. Keeping the entry
    // would leave a count of 1 for somebody who is gone.
    EXPECT_TRUE(fRecorder->Take().empty());
    EXPECT_EQ(s->GetNumInside(), 0u);

    // With arbitration the sensor does not hear page-outs at all.
    s->NoServerArbitration(false);
    // Ownership is restored, so the missing registration is the one reason why the page-out has no
    // effect now.
    fApp->fOwned = voSynchedObject::kYes;
    Volume(true, player->GetKey());
    PageOut(player->GetKey());
    EXPECT_EQ(s->GetNumInside(), 1u);
}

TEST_F(RegionConditionTest, SensorGoneLeavesNoRegistration) {
    Sensor* s = AddSensor(Sensor::kTypeExit);
    s->NoServerArbitration(true);
    const voKey key = s->GetKey();
    ASSERT_TRUE(RegisteredForPages(key));
    // Takes the sensor away while it is still registered for page messages.
    test::Imp(key)->UnRegister();
    EXPECT_FALSE(RegisteredForPages(key));
    // A registration left behind would make the dispatcher deliver this message to a sensor that
    // no longer exists.
    PageOut(fA);
}

TEST_F(RegionConditionTest, SensorRecordsAndTheNoArbitrationKind) {
    Sensor* s = AddSensor(Sensor::kTypeExit);
    s->SetTrigNum(3);
    s->SetFirst(true);
    s->SetSatisfied(true);
    Keep(s);
    auto* back = Reload(s);
    ASSERT_NE(back, nullptr);
    // The first byte after the key is the satisfied state set above. The trigger number 3, the
    // exit type as 2 and the first-only byte follow the two bytes common to all conditions.
    EXPECT_EQ(fWritten,
              scenetest::Rec(fMgr).Key(back->GetKey()).U8(1).U8(0).I32(3).I32(2).U8(1).Get());
    EXPECT_EQ(back->GetTrigNum(), 3);
    EXPECT_EQ(back->GetType(), Sensor::kTypeExit);
    EXPECT_TRUE(back->GetFirst());
    // The no-arbitration switch has no field in the record, so a plain sensor comes back with it
    // off.
    EXPECT_FALSE(back->HasSensorFlag(Sensor::kNoServerArbitration));
    EXPECT_FALSE(RegisteredForPages(back->GetKey()));

    auto* na = fMgr->AddLoaded<voVolumeSensorConditionalObjectNoArbitration>("NoArb");
    Keep(na);
    auto* naBack = Reload(na);
    ASSERT_NE(naBack, nullptr);
    // This kind sets the switch itself and not from its record, and reading it must also lead to
    // the registration checked below.
    EXPECT_TRUE(naBack->HasSensorFlag(Sensor::kNoServerArbitration));
    EXPECT_TRUE(naBack->HasSensorFlag(Sensor::kIgnoreExtraEnters));
    EXPECT_TRUE(RegisteredForPages(naBack->GetKey()));
    EXPECT_EQ(naBack->GetTrigNum(), -1);

    // Cut short: refused, settings as made. (A record without a key, so
    // that the reader takes no loaded object's key.)
    crRef<Sensor> cut(new Sensor, crStealRef);
    crRAMStream in;
    // The record ends after the type; the last byte, the one for first-only, is missing.
    test::Fill(in, scenetest::Rec(fMgr).NoKey().U8(1).U8(0).I32(3).I32(2).Get());
    const size_t before = test::RefusalLines().size();
    cut->Read(&in, fMgr);
    EXPECT_EQ(test::RefusalLines().size(), before + 1);
    // The 3 could still be read before the data ran out, but it is not taken over: a record that
    // fails part way changes none of the sensor's settings.
    EXPECT_EQ(cut->GetTrigNum(), -1);
}

// ---------------------------------------------------------------------------
// Object in box

class ObjectInBoxTest : public RegionConditionTest {
protected:
    void SetUp() override {
        RegionConditionTest::SetUp();
        fDetector = fMgr->AddKey("Detector");
        // The box takes slot 0 and the activator slot 1. The activator asks for the trigger, and
        // the box has its say through Verify, by whether the hitter is inside.
        fBox = AddCondition<voObjectInBoxConditionalObject>("Box", 0);
        auto* act = AddCondition<voActivatorConditionalObject>("Clicked", 1);
        act->AddActivator(fDetector);
    }
    void TearDown() override {
        fDetector = voKey();
        RegionConditionTest::TearDown();
    }
    // A detector's collision or click by hitter.
    bool Hit(uint32_t type, const voKey& hitter) {
        crRef<Act> act(new Act, crStealRef);
        act->SetTriggerType(type);
        // The two conditions look at different fields: the activator compares the sender with its
        // list, the box looks up the hitter.
        act->SetSender(fDetector);
        act->fHitterObj = hitter;
        act->fHiteeObj = fRegion->GetKey();
        return fMod->MsgReceive(act.Get());
    }
    std::string Cursor() {
        crRef<voFakeOutMsg> query(new voFakeOutMsg, crStealRef);
        // The answer to a cursor query goes back to its sender, so the recorder has to be named
        // here to receive it.
        query->SetSender(fRecorder->GetKey());
        fMod->MsgReceive(query.Get());
        const Seen seen = fRecorder->Take();
        // Anything but a single answer gives "?", which fails the comparison in the test instead
        // of picking one of several.
        return seen.size() == 1 ? seen[0] : "?";
    }

    voObjectInBoxConditionalObject* fBox = nullptr;
    voKey fDetector;
};

TEST_F(ObjectInBoxTest, OnlyObjectsInsideGetThroughAndTheirExitUnTriggers) {
    // The box consumes volume messages, entries included, while a region sensor passes its entries
    // on.
    EXPECT_TRUE(Volume(true, fA));
    EXPECT_TRUE(Volume(true, fB));
    Hit(Act::kCollideEnter, fC);
    EXPECT_TRUE(fRecorder->Take().empty()) << "C is not inside";
    Hit(Act::kCollideEnter, fA);
    // The activator contributes the enter event and the box adds the other one. The box also
    // remembers A as the object that triggered.
    EXPECT_EQ(fRecorder->Take(), Seen{"on[other,enter]"});
    EXPECT_EQ(fBox->GetCurrentTrigger(), fA);

    EXPECT_TRUE(Volume(false, fB));
    EXPECT_TRUE(fRecorder->Take().empty()) << "another object leaving";
    // A is the remembered object, so its exit un-triggers the logic and clears the memory. B's
    // exit before it was consumed without effect.
    EXPECT_TRUE(Volume(false, fA));
    EXPECT_EQ(fRecorder->Take(), Seen{"off[other]"});
    EXPECT_FALSE(fBox->GetCurrentTrigger());
    // The box stays satisfied even when empty. It holds a trigger back through Verify, so its
    // state must not block the slot.
    EXPECT_TRUE(fBox->Satisfied());
}

TEST_F(ObjectInBoxTest, RepeatedEntriesStayUntilEveryOneLeavesAtOnce) {
    Volume(true, fA);
    Volume(true, fA);
    Volume(true, fB);
    // A is listed twice and B once. A region sensor would count A a single time.
    EXPECT_EQ(fBox->GetInside().size(), 3u);
    Volume(false, fA);
    EXPECT_EQ(fBox->GetInside(), std::vector<voKey>{fB}) << "every entry of A goes";
    Hit(Act::kPickedTrigger, fA);
    EXPECT_TRUE(fRecorder->Take().empty()) << "A is no longer inside";
    Hit(Act::kPickedTrigger, fB);
    EXPECT_EQ(fRecorder->Take(), Seen{"on[other,pick]"});
}

TEST_F(ObjectInBoxTest, CursorAnswersWhetherTheLocalPlayerIsInside) {
    EXPECT_EQ(Cursor(), "cursor(12,1)") << "no local player";
    fApp->fLocalPlayer = fA;
    EXPECT_EQ(Cursor(), "cursor(12,1)");
    Volume(true, fA);
    EXPECT_EQ(Cursor(), "cursor(1,1)");
}

TEST_F(ObjectInBoxTest, OtherActivatorTypesAreNotConsumedByTheBox) {
    crRef<Act> act(new Act, crStealRef);
    act->SetTriggerType(Act::kPickedTrigger);
    // The click must be left for the activator in the next slot. If the box consumed it, the pair
    // could not trigger on a click.
    EXPECT_FALSE(fBox->MsgReceive(act.Get()));
}

// ---------------------------------------------------------------------------
// Facing

class FacingTest : public RegionConditionTest {
protected:
    void SetUp() override {
        RegionConditionTest::SetUp();
        fFacing = AddCondition<voFacingConditionalObject>("Facing", 0);
        fTarget = MakeObject("Lever");
        // The condition has no target of its own. It takes the modifier's, so changing the target
        // on fMod is enough to redirect it.
        fMod->SetTarget(fTarget);
        fAvatar = MakeObject("Avatar");
        fApp->fLocalPlayer = fAvatar->GetKey();
    }
    bool Detector() {
        crRef<Act> act(new Act, crStealRef);
        act->SetTriggerType(Act::kCollideEnter);
        act->fHitterObj = fAvatar->GetKey();
        // Verify is called directly, so the result is the facing test alone. The avatar to measure
        // is the message's hitter.
        return fFacing->Verify(act.Get());
    }
    bool Query() {
        crRef<voFakeOutMsg> query(new voFakeOutMsg, crStealRef);
        // A cursor query names no hitter, so the condition measures the local player known to the
        // application.
        return fFacing->Verify(query.Get());
    }
    // Gives null both when no event is stored and when the last one is of another kind.
    proFacingEventData* LastFacing() const {
        voNotifyMsg* n = fMod->GetNotify();
        return n->GetEventCount()
                   ? dynamic_cast<proFacingEventData*>(n->GetEventRecord(n->GetEventCount() - 1))
                   : nullptr;
    }

    voFacingConditionalObject* fFacing = nullptr;
    voSceneObject* fTarget = nullptr;
    voSceneObject* fAvatar = nullptr;
};

// The target at the origin faces -y; the avatar faces -y turned by its
// angle.
TEST_F(FacingTest, DetectorMessagesPassWithinTheTolerance) {
    struct Row {
        const char* fName;
        float fX, fY, fZ, fDegrees;
        bool fDirectional;
        bool fPass; // at tolerance 0.5
    };
    // The value compared is a cosine. From (10, 10) the target lies 45 degrees off the view,
    // giving 0.71, which passes 0.5; from (10, 1) it is about 0.10 and fails, as it is from (0, 1,
    // 10), where nearly all the distance is height. Directional rows compare the two view
    // directions and ignore position: 50 degrees gives 0.64 and passes.
    const Row rows[] = {
        {"in front, looking at it", 0, 10, 0, 0, false, true},
        {"behind it, looking away", 0, -10, 0, 0, false, false},
        {"to the side, looking past", 10, 10, 0, 0, false, true}, // 45°
        {"far to the side", 10, 1, 0, 0, false, false},           // about 84°
        {"turned towards it", 10, 0, 0, 90, false, true},
        {"turned away from it", 10, 0, 0, -90, false, false},
        {"above it: height counts", 0, 1, 10, 0, false, false},
        {"same way as the target", 0, -10, 0, 0, true, true},
        {"against the target's way", 0, 10, 0, 180, true, false},
        {"50° off the target's way", 5, 5, 0, 50, true, true},
    };
    fFacing->SetTolerance(0.5f);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fName);
        // Without this the event of an earlier passing row would still be the last one and be
        // taken for a result of this row.
        fMod->GetNotify()->ClearEvents();
        Place(fAvatar, row.fX, row.fY, row.fZ, row.fDegrees);
        fFacing->SetDirectional(row.fDirectional);
        EXPECT_EQ(Detector(), row.fPass);
        proFacingEventData* ev = LastFacing();
        if (!row.fPass) {
            EXPECT_EQ(ev, nullptr) << "no event when it fails";
            continue;
        }
        ASSERT_NE(ev, nullptr);
        EXPECT_EQ(ev->fFacer, fAvatar->GetKey());
        EXPECT_EQ(ev->fFacee, fTarget->GetKey());
        EXPECT_TRUE(ev->enabled);
        // The event carries the measured cosine, which must not lie below the tolerance it passed.
        EXPECT_GE(ev->dot, 0.5f);
    }
}

// Scale is not direction: a scaled avatar or target faces no better than an
// unscaled one, and the value in the event stays a cosine.
TEST_F(FacingTest, ScaledObjectsFaceAsUnscaledOnes) {
    struct Row {
        const char* fName;
        float fTargetScale, fAvatarScale;
        float fX, fY, fDegrees;
        bool fDirectional;
    };
    // Each row would pass if scale leaked into the product: the cosine of 70 degrees is 0.34, and
    // times 3 it is 1.03; far to the side 0.10 times 6 is 0.60. Both exceed 0.5, while the true
    // cosines do not.
    const Row rows[] = {
        {"scaled target, 70° off its way", 3.f, 1.f, 0, -10, 70, true},
        {"scaled avatar, 70° off the target's way", 1.f, 3.f, 0, -10, 70, true},
        {"scaled avatar far to the side", 1.f, 6.f, 10, 1, 0, false},
    };
    fFacing->SetTolerance(0.5f);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fName);
        Place(fTarget, 0, 0, 0, 0, row.fTargetScale);
        Place(fAvatar, row.fX, row.fY, 0, row.fDegrees, row.fAvatarScale);
        fFacing->SetDirectional(row.fDirectional);
        fMod->GetNotify()->ClearEvents();
        EXPECT_FALSE(Detector());
        EXPECT_EQ(LastFacing(), nullptr);
    }
    // Facing it, a scaled pair passes with a cosine of one.
    Place(fTarget, 0, 0, 0, 0, 3.f);
    Place(fAvatar, 0, -10, 0, 0, 2.f);
    fFacing->SetDirectional(true);
    ASSERT_TRUE(Detector());
    ASSERT_NE(LastFacing(), nullptr);
    // The scales are 3 and 2, so a product without normalizing would give up to 6 instead of 1.
    EXPECT_NEAR(LastFacing()->dot, 1.f, 1e-5f);
    fFacing->SetDirectional(false);
    Place(fAvatar, 0, 10, 0, 0, 2.f);
    fApp->fLocalPlayer = fAvatar->GetKey();
    EXPECT_TRUE(Query());
    Place(fAvatar, 10, 1, 0, 0, 6.f);
    EXPECT_FALSE(Query()) << "the cursor too";
}

TEST_F(FacingTest, CursorQueryIgnoresHeightAndUnTriggersFromBehind) {
    fFacing->SetTolerance(0.5f);
    // For a detector this position fails with about 0.10. With the height left out, the avatar
    // looks straight at the target and the cosine is 1.
    Place(fAvatar, 0, 1, 10);
    EXPECT_TRUE(Query()) << "height does not count for the cursor";
    // A query that passes is a question and not an activation, so it must not leave an event for
    // the next trigger.
    EXPECT_EQ(fMod->GetNotify()->GetEventCount(), 0u);

    // Puts the modifier into the triggered state, as the failing query below has something to
    // un-trigger only then.
    fMod->Trigger(false);
    ASSERT_EQ(fRecorder->Take(), Seen{"on"});
    Place(fAvatar, 0, -10, 0);
    EXPECT_FALSE(Query());
    EXPECT_EQ(fRecorder->Take(), Seen{"off[other]"});
    EXPECT_FALSE(fMod->HasFlag(voLogicModBase::kTriggered));

    // A toggle answers false and leaves the logic alone.
    fMod->Trigger(false);
    // Discards the "on" of the trigger just made, so that the check after the query sees just what
    // the query caused.
    fRecorder->Take();
    fFacing->SetToggle(true);
    EXPECT_FALSE(Query());
    EXPECT_TRUE(fRecorder->Take().empty());
    EXPECT_EQ(fMod->GetNotify()->GetEventCount(), 0u);
}

TEST_F(FacingTest, WithoutTargetOrPlacementNothingFaces) {
    // A cosine is at least -1, so the angle can't be the reason for a refusal. What fails below
    // fails for want of an object or a placement.
    fFacing->SetTolerance(-1.f); // every direction passes
    Place(fAvatar, 0, 10, 0);
    ASSERT_TRUE(Detector());
    ASSERT_TRUE(Query());

    fMod->SetTarget(fMgr->AddLoaded<voSceneObject>("NoCoord"));
    EXPECT_FALSE(Detector()) << "no coordinate interface";
    EXPECT_FALSE(Query());
    fMod->SetTarget(nullptr);
    EXPECT_FALSE(Detector()) << "no target";
    EXPECT_FALSE(Query());

    // The target is restored, so the player is the one thing missing in the next two queries.
    fMod->SetTarget(fTarget);
    fApp->fLocalPlayer = fA; // not loaded here
    EXPECT_FALSE(Query());
    fApp->fLocalPlayer = nullptr;
    EXPECT_FALSE(Query());
    // A message that is neither a detector's nor a cursor query is refused.
    crRef<voNotifyMsg> other(new voNotifyMsg, crStealRef);
    EXPECT_FALSE(fFacing->Verify(other.Get()));
}

TEST_F(FacingTest, StaysSatisfiedAndKeepsItsRecord) {
    EXPECT_TRUE(fFacing->Satisfied());
    fFacing->SetSatisfied(false);
    fFacing->Reset();
    // The condition decides in Verify, as the box does. If a reset left it unsatisfied, its slot
    // would block later triggers.
    EXPECT_TRUE(fFacing->Satisfied()) << "reset sets it back to true";

    fFacing->SetTolerance(0.75f);
    fFacing->SetDirectional(true);
    Keep(fFacing);
    auto* back = Reload(fFacing);
    ASSERT_NE(back, nullptr);
    // The tolerance and the directional byte follow the common part. 0.75 is exact in binary, so
    // the reloaded value can be compared with ==.
    EXPECT_EQ(fWritten,
              scenetest::Rec(fMgr).Key(back->GetKey()).U8(1).U8(0).F32(0.75f).U8(1).Get());
    EXPECT_EQ(back->GetTolerance(), 0.75f);
    EXPECT_TRUE(back->GetDirectional());
}

// ---------------------------------------------------------------------------
// Plane and player-in-box records

TEST_F(RegionConditionTest, InertConditionsAreRecordsOnly) {
    struct Row {
        uint16_t fIndex;
        bool fLocal;
    };
    const Row rows[] = {{voLocalPlayerInBoxConditionalObjectIDX, true},
                        {voLocalPlayerIntersectPlaneConditionalObjectIDX, true},
                        {voObjectIntersectPlaneConditionalObjectIDX, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fIndex);
        // Made by class index through the factory, as a reader of records would make them, which
        // also checks that the three are registered there.
        crRef<voCreatable> made(voFactory::Create(row.fIndex), crStealRef);
        auto* cond = voConditionalObject::ConvertNoRef(made.Get());
        ASSERT_NE(cond, nullptr);
        EXPECT_EQ(cond->HasFlag(voConditionalObject::kLocalElement), row.fLocal);
        crRef<Act> act(new Act, crStealRef);
        // They let a message pass in Verify but do not consume it in MsgReceive, so they neither
        // veto nor trigger.
        EXPECT_TRUE(cond->Verify(act.Get()));
        EXPECT_FALSE(cond->MsgReceive(act.Get()));
        cond->SetSatisfied(true);
        cond->Reset();
        // Unlike the box and facing conditions, these fall back to unsatisfied on a reset.
        EXPECT_FALSE(cond->Satisfied());
        crRAMStream s;
        cond->Write(&s, fMgr);
        // The record is the common part alone: no key, then two zero bytes, with no fields of
        // their own.
        EXPECT_EQ(test::StreamBytes(s), scenetest::Rec(fMgr).NoKey().U8(0).U8(0).Get());
    }
}

TEST_F(RegionConditionTest, LogicModifierSwitchesOnlyItsSensors) {
    Sensor* one = AddSensor(Sensor::kTypeEnter, 0);
    auto* box = AddCondition<voObjectInBoxConditionalObject>("Box", 1);
    // This sensor comes after the box, so the modifier has to pass over a condition of another
    // kind and carry on to the last slot.
    Sensor* two = AddSensor(Sensor::kTypeExit, 2);
    (void)box;
    fMod->VolumeNoArbitration(true);
    fMod->VolumeIgnoreExtraEnters(false);
    for (Sensor* s : {one, two}) {
        EXPECT_TRUE(s->HasSensorFlag(Sensor::kNoServerArbitration));
        EXPECT_FALSE(s->HasSensorFlag(Sensor::kIgnoreExtraEnters));
        EXPECT_TRUE(RegisteredForPages(s->GetKey()));
    }
}

} // namespace
