// The physical object: records written into pages by the page writer and
// read back by the real resource manager, with and without a simulation;
// the bodies they become, falling, damping and reporting their place.
#include "PhysXTestSupport.h"
#include "support/PhysicalRecord.h"

#include "CoreLib/crStream.h"
#include "PubUtilLib/voSDL/SDLTestSupport.h"
#include "support/NetAppDouble.h"
#include "support/PageResMgr.h"
#include "support/RecordBytes.h"
#include "support/RecordingReceiver.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnMessage/voWarpMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnSceneObject/voSimulationInterface.h"
#include "voDrawable/voDrawableSpans.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voImpulseMsg.h"
#include "voPhysX/voPXCooking.h"
#include "voPhysX/voPXPhysical.h"
#include "voPhysX/voPXSubWorld.h"
#include "voPhysX/voPhysicalProxy.h"
#include "voPhysX/voPhysicalSDLModifier.h"
#include "voPhysX/voPhysicalSndGroup.h"
#include "voPhysX/voPhysicsSoundMgr.h"
#include "voPhysX/voSimulationMgr.h"
#include "voResMgr/voResManager.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voScene/voSceneCreatable.h"
#include "voScene/voSceneNode.h"

#include <gtest/gtest.h>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <functional>

using namespace voSimDefs;
using Props = voSimulationInterface;

// Initialised during static initialisation, before any test body runs. Nothing reads the pointer
// afterwards, hence the maybe_unused.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

// Base for the pages these tests write. Page adds its counter to the sequence number, so the first
// page of a test is 0x261 and the second 0x262. The helpers put their own objects at 0x7F00 to
// 0x7F04, well away from these.
const voLocation kPageLoc(0x260);

using Record = phystest::PhysicalRecord;

// The same four corners cooked in one of two ways. As a mesh they carry 12 indices, which is four
// triangles: the base 0 1 2 at z -1 and three sides meeting at corner 3. As a hull the points go
// in alone and no triangles are given.
std::vector<uint8_t> Tetra(bool mesh) {
    const std::vector<crPoint3> verts{{-1, -1, -1}, {1, -1, -1}, {0, 1, -1}, {0, 0, 1}};
    crRAMStream s;
    if (mesh)
        voPXCooking::WriteTriMesh(&s, {0, 1, 2, 0, 1, 3, 1, 2, 3, 2, 0, 3}, verts);
    else
        voPXCooking::WriteConvexHull(&s, verts);
    return test::StreamBytes(s);
}

class PhysicalPageTest : public test::PageResMgrFixture {
protected:
    // The order matters: the loaded objects go first, while the simulation their bodies belong to
    // still stands, then the simulation, then the resource manager of the base fixture. The
    // instance is checked because pages read without a simulation never start one, and the glue
    // test shuts its own down before it gets here.
    void TearDown() override {
        UnloadLoaded(fKeys);
        fKeys.clear();
        fReceiverKey = voKey();
        if (voSimulationMgr::GetInstance())
            voSimulationMgr::Shutdown();
        PageResMgrFixture::TearDown();
    }

    // A failed assertion in here leaves this function alone. Page, which calls it, carries on to
    // read its page.
    void StartSimulation() {
        ASSERT_TRUE(voSimulationMgr::Init());
        voSimulationMgr::GetInstance()->Resume();
    }

    // The record's bytes for the physical self, in the order Read takes them.
    std::vector<uint8_t> Bytes(const Record& r, voPXPhysical* self) {
        // Page resets fNodeKey before it returns, so a call made after it passes a null node key.
        // The records compared this way leave inNode unset.
        return phystest::PhysicalRecordBytes(r, self, fMgr, fNodeKey);
    }

    // Puts the physicals of the records into a page the way the page tools
    // do (read with no simulation, written by the page writer), drops them
    // and reads the page back, with a simulation when asked.
    std::vector<voPXPhysical*> Page(const std::vector<Record>& records, bool simulate = true) {
        // The counter goes into both the name and the location, so a test may call this
        // repeatedly: the first call makes Page1 at 0x261, the next Page2 at 0x262.
        const std::string name = ST::format("Page{}", ++fPages).c_str();
        const voLocation loc(kPageLoc.GetSequenceNumber() + fPages);
        fMgr->CreatePage(loc, "PhysAge", name.c_str());
        std::vector<voKey> keys;
        // The node comes first because its key is handed to the reading of each record below.
        fNodeKey = fMgr->NewKey("Node", new voSceneNode, loc);
        keys.push_back(fNodeKey);
        for (size_t i = 0; i < records.size(); ++i) {
            // Read before it has a key, as a record without one reads.
            voPXPhysical* p = phystest::ReadPhysical(records[i], fMgr, fNodeKey);
            // This holds as long as no simulation is running at this point. A test that calls Page
            // a second time has to shut the simulation down in between.
            EXPECT_EQ(p->GetActor(), nullptr);
            keys.push_back(fMgr->NewKey(ST::format("Phys{}", i), p, loc));
        }
        // The file is written while the objects are still loaded. Afterwards they are unloaded and
        // each key held here is let go, fNodeKey included, so what comes back below is read from
        // the file and is not the object that was written.
        const std::string path = WritePageFile(keys, loc, "PhysAge", name);
        for (const voKey& key : keys)
            fMgr->Unload(key);
        keys.clear();
        fNodeKey = voKey();

        // The simulation has to be up before the objects load. A physical read without one gets no
        // body, as the check in the loop above shows.
        if (simulate)
            StartSimulation();
        fMgr->AddSinglePage(path.c_str());
        std::vector<voPXPhysical*> out;
        for (size_t i = 0; i < records.size(); ++i) {
            // The index is part of the name, so out[i] is the physical of records[i] whatever
            // order the page keeps its objects in.
            const voKey found =
                fMgr->FindKey(voUoid(loc, voPXPhysical::Index(), ST::format("Phys{}", i)));
            // A missing key makes the whole result empty, which is why the callers assert the size
            // before they index into it.
            EXPECT_TRUE(found);
            if (!found)
                return {};
            // Each key goes to the front. After three records the list runs Phys2, Phys1, Phys0,
            // and keys the helpers add later come behind them.
            fKeys.insert(fKeys.begin(), found);
            // No reference is taken for the raw pointer. The physicals are good until TearDown
            // unloads the keys in fKeys.
            out.push_back(voPXPhysical::ConvertNoRef(found->VerifyLoaded()));
            EXPECT_NE(out.back(), nullptr);
        }
        return out;
    }

    // A scene object whose simulation interface holds the physical, as a
    // page links them.
    voSceneObject* SceneObjectFor(voPXPhysical* p) {
        // fKeys grows until TearDown, so its size gives a fresh name on each call: Obj1 after a
        // page of one record, and Obj4 after the next such page, since this helper adds two keys
        // itself.
        const std::string name = ST::format("Obj{}", fKeys.size()).c_str();
        auto* so = new voSceneObject;
        const voKey key = fMgr->NewKey(ST::string(name), so, voLocation(0x7F03));
        auto* si = new voSimulationInterface;
        const voKey siKey = fMgr->NewKey(ST::string(name + "Sim"), si, voLocation(0x7F03));
        fKeys.push_back(siKey);
        fKeys.push_back(key);
        // The message tells the scene object to take the interface, just as a loaded reference
        // would. The check below makes sure the link is in place before the physical is hung on
        // it.
        fMgr->AddViaNotify(siKey,
                           new voObjRefMsg(key, voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
                           voRefFlags::kActiveRef);
        EXPECT_EQ(so->GetSimulationInterface(), si);
        // Both directions are needed: the interface leads from the object to the physical, and the
        // object key leads back from the physical to the object. The glue test goes both ways.
        si->SetPhysical(p);
        p->SetObjectKey(key);
        return so;
    }

    // A scene object placed at a translation, with a subworld interface of
    // its own when asked.
    voSceneObject* Placed(const char* name, const crVector3& at, voPXSubWorld* sub = nullptr) {
        // Builds the object and its coordinate interface, attaches the optional subworld, and sets
        // the transform last. The caller passes a subworld that has no key yet; it gets one here.
        auto* so = new voSceneObject;
        const voKey key = fMgr->NewKey(name, so, voLocation(0x7F04));
        auto* ci = new voCoordinateInterface;
        const voKey ciKey = fMgr->NewKey(ST::format("{}Coord", name), ci, voLocation(0x7F04));
        fKeys.push_back(ciKey);
        fMgr->AddViaNotify(ciKey,
                           new voObjRefMsg(key, voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
                           voRefFlags::kActiveRef);
        if (sub) {
            // The key name is the object's name with Sub added, so the object Lift gets LiftSub.
            // The subworld test checks for that name.
            const voKey subKey = fMgr->NewKey(ST::format("{}Sub", name), sub, voLocation(0x7F04));
            fKeys.push_back(subKey);
            fMgr->AddViaNotify(
                subKey, new voObjRefMsg(key, voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
                voRefFlags::kActiveRef);
        }
        fKeys.push_back(key);
        // SetTransform takes the matrix together with its inverse, so the inverse is worked out
        // here and not left as it was constructed.
        crMatrix44 m, inv;
        m.MakeTranslateMat(at);
        m.GetInverse(&inv);
        ci->SetTransform(m, inv);
        ci->FlushTransform();
        EXPECT_EQ(so->GetCoordinateInterface(), ci);
        return so;
    }

    // A receiver for the corrections of a physical.
    test::RecordingReceiver* Receiver(voPXPhysical* p) {
        // Replaces the physical's object key, so its corrections go to the recorder and not to a
        // scene object. The name and location are fixed, so one call per test is meant.
        auto* r = new test::RecordingReceiver;
        fReceiverKey = fMgr->NewKey("Object", r, voLocation(0x7F00));
        fKeys.push_back(fReceiverKey);
        p->SetObjectKey(fReceiverKey);
        return r;
    }

    // A sound that notes the commands it gets ("play", "stop", "speed 0.5").
    voKey Sound(const std::string& name, std::vector<std::string>& heard) {
        // The list is captured by reference and the name by copy. The recorder lives until
        // TearDown, when the locals of the test are already gone, so no command may reach it after
        // the test body ends.
        auto* r = new test::RecordingReceiver;
        r->fOnReceive = [&heard, name](voMessage* msg) {
            // The three commands are tested separately, so one message that carries several adds
            // several lines, in the order play, stop, speed. Speeds are written with two decimals:
            // 0.5 is noted as "speed 0.50".
            if (auto* cmd = voAnimCmdMsg::ConvertNoRef(msg)) {
                if (cmd->Cmd(voAnimCmdMsg::kContinue))
                    heard.push_back(name + " play");
                if (cmd->Cmd(voAnimCmdMsg::kStop))
                    heard.push_back(name + " stop");
                if (cmd->Cmd(voAnimCmdMsg::kSetSpeed))
                    heard.push_back(name + ST::format(" speed {.2f}", cmd->fSpeed).c_str());
            }
        };
        const voKey key = fMgr->NewKey(ST::string(name), r, voLocation(0x7F01));
        fKeys.push_back(key);
        return key;
    }

    // A sound group of a surface, given to a physical.
    voPhysicalSndGroup* Group(voPXPhysical* phys, uint32_t surface, std::vector<voKey> impacts,
                              std::vector<voKey> slides) {
        // The Sound calls in the arguments have run before this body starts, so their keys already
        // count towards the name. After a page of four physicals and three sounds the group is
        // Snd7.
        auto* g = new voPhysicalSndGroup;
        const voKey key = fMgr->NewKey(ST::format("Snd{}", fKeys.size()), g, voLocation(0x7F02));
        fKeys.push_back(key);
        g->SetGroup(surface);
        g->SetImpactSounds(std::move(impacts));
        g->SetSlideSounds(std::move(slides));
        // The reference is built on the stack and handed straight to the physical, not sent
        // through the dispatcher, so the group is in place as soon as MsgReceive returns.
        voGenRefMsg ref(phys->GetKey(), voRefMsg::kOnCreate, 0, voPXPhysical::kPhysRefSndGroup);
        ref.SetRef(g);
        phys->MsgReceive(&ref);
        EXPECT_EQ(phys->GetSoundGroup(), g);
        return g;
    }

    // The same key is also in fKeys, which unloads the recorder. TearDown clears this copy as well
    // so that no reference to it outlives the resource manager.
    voKey fReceiverKey;
    // Set while Page prepares its records, null again once the page has been written.
    voKey fNodeKey;
    // Number of pages made so far in this test; it keeps their names and locations apart.
    int fPages = 0;
};

// A free function has no fixture to ask, so it goes through the global resource manager instead of
// fMgr.
std::vector<uint8_t> Written(voPXPhysical* p) {
    crRAMStream s;
    p->Write(&s, crgResMgr::ResMgr());
    return test::StreamBytes(s);
}

} // namespace

// Each record passes through read, write and read again, and is then written once more and
// compared with the bytes of the record it should have become. The checks at the end address
// records by position (3 is proxy, 6 to 10 are swim to dynMesh), so new records belong at the end
// of the list.
TEST_F(PhysicalPageTest, RecordsRoundTripForEveryBounds) {
    Record box, sphere, hull, proxy, expl, other, swim, notSwim, zeroRot, negZeroRot, dynMesh;
    box.dims = {1, 2, 3};
    box.offset = {0.5f, 0, 0};
    sphere.bounds = kSphereBounds;
    sphere.dims.fX = 2;
    hull.bounds = kHullBounds;
    hull.shape = Tetra(false);
    proxy.bounds = kProxyBounds;
    proxy.shape = Tetra(true);
    expl = proxy;
    expl.bounds = kExplicitBounds;
    other.bounds = 0;
    // The swim region is recognised by its line of sight value alone. With one more bit set, as in
    // the next record, the physical keeps its static group.
    swim.los = kLOSDBSwimRegion;
    notSwim.los = kLOSDBSwimRegion | 1;
    zeroRot.rot = crQuat(0, 0, 0, 0);
    // Negative zero has another bit pattern but compares equal to zero. The same rule must catch
    // it and turn the rotation into the identity, or the two records would load differently.
    negZeroRot.rot = crQuat(0, 0, 0, -0.f);
    dynMesh = expl;
    dynMesh.mass = 1;
    dynMesh.group = kGroupDynamic;
    const std::vector<Record> records{box,  sphere,  hull,    proxy,      expl,   other,
                                      swim, notSwim, zeroRot, negZeroRot, dynMesh};
    const auto loaded = Page(records, false);
    ASSERT_EQ(loaded.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        Record expect = records[i];
        if (i == 6)
            expect.group = kGroupMax; // swim regions are group 8 both ways
        // Matches both zeroRot and negZeroRot, since -0.f == 0.f. Both are expected back as the
        // identity rotation.
        if (expect.rot == crQuat(0, 0, 0, 0))
            expect.rot = crQuat(0, 0, 0, 1);
        // The loaded physical is passed along so that the expected bytes carry its own key.
        EXPECT_EQ(Written(loaded[i]), Bytes(expect, loaded[i]));
    }
    EXPECT_EQ(loaded[6]->GetGroup(), kGroupMax);
    EXPECT_EQ(loaded[7]->GetGroup(), kGroupStatic);
    EXPECT_EQ(loaded[8]->GetRecipe().l2sQ, crQuat(0, 0, 0, 1));
    EXPECT_EQ(loaded[9]->GetRecipe().l2sQ.fW, 1.f);
    // Two answers for one shape: GetBounds gives what the body uses, a hull, while the recipe
    // keeps the explicit bounds it was stored with. Writing relies on the recipe, otherwise a page
    // would lose its mesh after one load and save.
    EXPECT_EQ(loaded[10]->GetBounds(), kHullBounds);
    EXPECT_EQ(loaded[10]->GetRecipe().bounds, kExplicitBounds);
    EXPECT_EQ(loaded[3]->GetBounds(), kProxyBounds);
    EXPECT_EQ(loaded[3]->GetRecipe().meshIndices.size(), 12u);
}

// A triangle mesh can't be used for a dynamic body or a detector, so those two are turned into
// hulls while the static one keeps its triangles. All four records start as copies of dyn and
// differ in mass, group, bounds or shape.
TEST_F(PhysicalPageTest, MeshesBecomeHullsWithOneWarning) {
    Record dyn, detector, staticMesh, badMesh;
    dyn.bounds = kExplicitBounds;
    dyn.mass = 1;
    dyn.group = kGroupDynamic;
    dyn.shape = Tetra(true);
    detector = staticMesh = dyn;
    detector.mass = 0;
    detector.group = kGroupDetector;
    staticMesh.mass = 0;
    staticMesh.group = kGroupStatic;
    staticMesh.bounds = kProxyBounds;
    badMesh = staticMesh;
    // Four bytes that are no cooked mesh. Read as a little-endian word, 'A' 0x41 is the lowest
    // byte and 'D' 0x44 the highest, which gives the 44434241 looked for in the log.
    badMesh.shape = {'A', 'B', 'C', 'D'};
    const auto p = Page({dyn, detector, staticMesh, badMesh});
    ASSERT_EQ(p.size(), 4u);
    const std::string log = test::ReadLog("Simulation.0.log");
    // Counts the places where the text occurs. The search resumes one character after each hit and
    // ends when find returns npos.
    auto count = [&log](const std::string& text) {
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    // The physical was read twice, first without a key and then from the page. The first read had
    // no name to print, so the one expected line belongs to the second.
    EXPECT_EQ(count("WARNING: 'Phys0' is a dynamic triangle mesh; this is not supported in "
                    "Bullet 3... forcing to convex hull, sorry."),
              1u);
    EXPECT_EQ(count("WARNING: 'Phys1' is a detector region triangle mesh; this is not "
                    "supported in Bullet 3... forcing to convex hull, sorry."),
              1u);
    EXPECT_EQ(count("Failed to uncook triangle mesh 'Phys3': Invalid header magic value 44434241"),
              1u);
    EXPECT_EQ(p[0]->GetBounds(), kHullBounds);
    EXPECT_NE(p[0]->GetRecipe().convexMesh, nullptr);
    // Asserted, not expected, because the next line would otherwise go through a null pointer.
    ASSERT_NE(p[0]->GetActor(), nullptr);
    EXPECT_EQ(p[0]->GetActor()->GetType(), kDynamicActor);
    EXPECT_TRUE(p[1]->GetActor()->IsTrigger());
    EXPECT_EQ(p[2]->GetBounds(), kProxyBounds);
    EXPECT_NE(p[2]->GetRecipe().triMesh, nullptr);
    EXPECT_EQ(p[3]->GetActor(), nullptr); // nothing to build from
    // Still written as the stored triangle mesh, bounds 5.
    Record expect = dyn;
    EXPECT_EQ(Written(p[0]), Bytes(expect, p[0]));
}

// Without mass a body is static if its group is static and it is not animated, otherwise there is
// no body at all. With mass it is dynamic if its group is dynamic and it is not animated,
// otherwise kinematic. So mass 2 in the static group gives a kinematic body.
TEST_F(PhysicalPageTest, ActorKindsFollowMassGroupAndAnimation) {
    struct Case {
        float mass;
        uint8_t group;
        bool physAnim;
        voPXActorType kind;
    } cases[] = {
        {0, kGroupStatic, false, kStaticActor},    {0, kGroupStatic, true, kUnset},
        {0, kGroupDynamic, false, kUnset},         {1, kGroupDynamic, false, kDynamicActor},
        {1, kGroupDynamic, true, kKinematicActor}, {2, kGroupStatic, false, kKinematicActor},
    };
    std::vector<Record> records;
    for (const Case& c : cases) {
        Record r;
        r.mass = c.mass;
        r.group = c.group;
        if (c.physAnim)
            r.props.push_back(Props::kPhysAnim);
        records.push_back(r);
    }
    const auto p = Page(records);
    ASSERT_EQ(p.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p[i]->GetActorType(), cases[i].kind);
        if (cases[i].kind == kUnset) {
            EXPECT_EQ(p[i]->GetActor(), nullptr);
            continue;
        }
        ASSERT_NE(p[i]->GetActor(), nullptr);
        EXPECT_EQ(p[i]->GetActor()->GetType(), cases[i].kind);
        // No record sets kPassive. The physical sets it on itself when its body turns out
        // kinematic, and leaves it unset for the other kinds.
        EXPECT_EQ(p[i]->GetProperty(Props::kPassive), cases[i].kind == kKinematicActor);
    }
    // Each physical with a body registered once with the manager.
    EXPECT_EQ(voSimulationMgr::GetInstance()->GetPhysicals().size(), 4u);
}

// The box and the sleeper start at the same height over the same floor and differ in
// kStartInactive, so the sleeper shows that the property and not the floor holds it in place.
TEST_F(PhysicalPageTest, DynamicBoxFallsOntoFloorAndMovesItsObject) {
    Record floor, box, sleeper;
    floor.dims = {50, 50, 1};
    box.inNode = true;
    box.mass = 1;
    box.group = kGroupDynamic;
    box.pos = {0, 0, 10};
    sleeper = box;
    sleeper.pos = {10, 0, 10};
    sleeper.props.push_back(Props::kStartInactive);
    const auto p = Page({floor, box, sleeper});
    ASSERT_EQ(p.size(), 3u);
    // The recorder has to be attached before the first step, or the corrections of the fall would
    // go uncounted.
    auto* object = Receiver(p[1]);
    ASSERT_TRUE(p[2]->GetActor()->IsSleeping());
    voSimulationMgr* mgr = voSimulationMgr::GetInstance();
    // Sixty steps of 0.05 make three seconds. The box has 8 units to fall, which takes about 0.7
    // seconds at the standard gravity, so more than two seconds remain for it to come to rest.
    for (int i = 0; i < 60; ++i)
        mgr->Advance(0.05f);
    crPoint3 pos;
    p[1]->GetPositionSim(pos);
    // The position is the centre of the box: the floor's top at 1 plus half the box's height,
    // which is 1.
    EXPECT_NEAR(pos.fZ, 2.f, 0.05f); // resting on the floor's top at z 1
    // Just a lower bound. The fall alone lasts about 14 steps, and how many corrections the
    // settling adds is left open.
    EXPECT_GT(object->Count(voCorrectionMsg::Index()), 10u);
    p[2]->GetPositionSim(pos);
    EXPECT_EQ(pos.fZ, 10.f); // asleep until woken
}

// Starts 10 units above the lower limit of -2000 and moves down at 100 units a second, so each
// step of 0.05 covers about 5 units and the limit is passed after two or three. The cap of 20
// steps ends the loop if the body is never disabled.
TEST_F(PhysicalPageTest, BodyFallingOutOfTheWorldIsDisabled) {
    Record box;
    box.mass = 1;
    box.group = kGroupDynamic;
    box.pos = {0, 0, -1990};
    box.inNode = true;
    const auto p = Page({box});
    ASSERT_EQ(p.size(), 1u);
    auto* object = Receiver(p[0]);
    p[0]->SetLinearVelocitySim(crVector3(0, 0, -100));
    voSimulationMgr* mgr = voSimulationMgr::GetInstance();
    for (int i = 0; i < 20 && !p[0]->GetProperty(Props::kDisable); ++i)
        mgr->Advance(0.05f);
    ASSERT_TRUE(p[0]->GetProperty(Props::kDisable));
    crPoint3 pos;
    p[0]->GetPositionSim(pos);
    // The logged height is compared with the one read now, to one decimal. They agree only if the
    // body stopped where it was when the line was written.
    EXPECT_NE(test::ReadLog("Simulation.0.log")
                  .find(ST::format("Physical Phys0 fell to {.1f} (-2000.0 is the max).  "
                                   "Suppressing.",
                                   pos.fZ)
                            .c_str()),
              std::string::npos);
    // Taken after the body was disabled. Five more steps may neither add a correction nor move the
    // body.
    const size_t sent = object->Count(voCorrectionMsg::Index());
    for (int i = 0; i < 5; ++i)
        mgr->Advance(0.05f);
    crPoint3 after;
    p[0]->GetPositionSim(after);
    EXPECT_EQ(after.fZ, pos.fZ);
    EXPECT_EQ(object->Count(voCorrectionMsg::Index()), sent);
}

// A state is refused when three things hold together: the initial age state is loading, this
// client was first into the age, and the height is below -2000. So -2500 is taken if either of the
// first two fails, and -1999 is taken regardless. A body marked kStartInactive stays asleep under
// the first two conditions and is woken by an applied state otherwise.
TEST_F(PhysicalPageTest, ReceivedStateDuringTheFirstClientsInitialStateLoad) {
    struct Case {
        const char* name;
        bool loading;      // the initial age state is being loaded
        uint8_t joinOrder; // 0: this client was first into the age
        float z;           // of the received position
        bool startInactive;
        bool applied;
        bool awake; // after the state is applied
    };
    const Case cases[] = {
        {"first client, out of the world", true, 0, -2500.f, false, false, false},
        {"second client, out of the world", true, 1, -2500.f, false, true, true},
        {"first client after loading", false, 0, -2500.f, false, true, true},
        {"first client, just inside", true, 0, -1999.f, false, true, true},
        {"first client keeps a sleeper asleep", true, 0, 5.f, true, true, false},
        {"second client wakes a sleeper", true, 1, 5.f, true, true, true},
    };
    std::vector<Record> records;
    for (size_t i = 0; i < std::size(cases); ++i) {
        Record box;
        box.mass = 1;
        box.group = kGroupDynamic;
        box.pos = {float(i) * 10, 0, 10};
        box.props.push_back(Props::kStartInactive); // nothing moves on its own
        records.push_back(box);
    }
    const auto p = Page(records);
    ASSERT_EQ(p.size(), records.size());
    test::NetAppScope app;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Clearing the property does not wake the body, as the assertion below confirms. If it is
        // awake at the end, SetSyncState did it.
        if (!c.startInactive)
            p[i]->SetProperty(Props::kStartInactive, false);
        app->SetFlagsBit(voNetClientApp::kLoadingInitialAgeState, c.loading);
        app->fJoinOrder = c.joinOrder;
        ASSERT_TRUE(p[i]->GetActor()->IsSleeping());
        // An applied state moves the body by 1 in x as well as to the new height, so a state
        // applied in part would show. Body 2, for example, goes from x 20 to 21.
        crPoint3 pos(float(i) * 10 + 1, 2, c.z);
        crQuat rot(0, 0, 1, 0);
        crVector3 lin(0, 0, 0), ang(0, 0, 0);
        p[i]->SetSyncState(&pos, &rot, &lin, &ang);

        crPoint3 now;
        p[i]->GetPositionSim(now);
        EXPECT_EQ(now.fZ, c.applied ? c.z : 10.f);
        EXPECT_EQ(now.fX, float(i) * 10 + (c.applied ? 1 : 0));
        EXPECT_EQ(!p[i]->GetActor()->IsSleeping(), c.awake);
        const std::string line =
            ST::format(
                "Physical Phys{} loaded out of range state.  Forcing initial state to server.", i)
                .c_str();
        // The line names the physical, so a line left by an earlier case can't satisfy a later
        // one. It has to be there exactly when the state was refused.
        EXPECT_EQ(test::ReadLog("Simulation.0.log").find(line) != std::string::npos, !c.applied);
    }
}

// The state glue, opened for the test to hand it records directly.
class OpenPhysicalGlue : public voPhysicalSDLModifier {
public:
    using voPhysicalSDLModifier::IPutCurrentStateIn;
    using voPhysicalSDLModifier::ISetCurrentStateFrom;
};

// Adds state descriptors to the page fixture. The environment is begun after the base has set up
// and ended before the base tears down.
class PhysicalGlueTest : public PhysicalPageTest, public sdltest::SDLEnv {
protected:
    void SetUp() override {
        PhysicalPageTest::SetUp();
        Begin();
        // Physical has the four names the glue looks for. Shouting varies them: two differ just in
        // case and must still match, while linearity merely begins with linear and must not.
        Parse(R"(
STATEDESC Physical
{
    VERSION 1
    VAR POINT3     position[1]
    VAR QUATERNION orientation[1]
    VAR VECTOR3    linear[1]
    VAR VECTOR3    angular[1]
}
STATEDESC Shouting
{
    VERSION 1
    VAR POINT3     POSITION[1]
    VAR QUATERNION Orientation[1]
    VAR VECTOR3    linearity[1]
}
)");
    }
    void TearDown() override {
        End();
        PhysicalPageTest::TearDown();
    }
};

// Each case starts from the same body, applies a record with some variables set, and checks that
// the set ones arrive and the rest keep their old values. The table points into the arrays below,
// which therefore have to outlive it.
TEST_F(PhysicalGlueTest, ReceivedRecordsApplyTheirUsedVariables) {
    const float newPos[3] = {3, 4, 5};
    const float newRot[4] = {0, 0, 1, 0};
    const float newLin[3] = {0, 2, 0};
    const float newAng[3] = {0, 0, 1};
    const float oldPos[3] = {0, 0, 10};
    const float oldRot[4] = {0, 0, 0, 1};
    // The record does not bring this speed. It is given to the body in the loop, so that a linear
    // velocity left alone can be told from one reset to zero.
    const float oldLin[3] = {1, 0, 0};
    const float oldAng[3] = {0, 0, 0};
    struct Case {
        const char* name;
        const char* desc;
        std::vector<std::pair<const char*, const float*>> set;
        const float *pos, *rot, *lin, *ang; // expected afterwards
    };
    const Case cases[] = {
        {"upper-case position only",
         "Shouting",
         {{"POSITION", newPos}},
         newPos,
         oldRot,
         oldLin,
         oldAng},
        {"names must match whole",
         "Shouting",
         {{"Orientation", newRot}, {"linearity", newLin}},
         oldPos,
         newRot,
         oldLin,
         oldAng},
        {"nothing used", "Physical", {}, oldPos, oldRot, oldLin, oldAng},
        {"all four",
         "Physical",
         {{"position", newPos}, {"orientation", newRot}, {"linear", newLin}, {"angular", newAng}},
         newPos,
         newRot,
         newLin,
         newAng},
    };
    Record box;
    box.mass = 1;
    box.group = kGroupDynamic;
    box.pos = {0, 0, 10};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = Page({box});
        ASSERT_EQ(p.size(), 1u);
        SceneObjectFor(p[0]);
        p[0]->SetLinearVelocitySim(crVector3(1, 0, 0));
        OpenPhysicalGlue glue;
        glue.AddTarget(voSceneObject::ConvertNoRef(p[0]->GetObjectKey()->ObjectIsLoaded()));
        ASSERT_EQ(glue.IGetPhysical(), p[0]);

        voStateDataRecord rec{ST::string(c.desc)};
        // Variables not set here stay unused in the record, and the glue must skip them. With an
        // empty list the body keeps everything it had.
        for (const auto& [var, values] : c.set)
            ASSERT_TRUE(rec.FindVar(var)->Set(values)) << var;
        glue.ISetCurrentStateFrom(&rec);

        crPoint3 pos;
        crQuat rot;
        crVector3 lin, ang;
        p[0]->GetSyncState(pos, rot, lin, ang);
        EXPECT_EQ(pos, crPoint3(c.pos[0], c.pos[1], c.pos[2]));
        // A rotation and its negated quaternion are the same turn, so the sign is dropped. Both
        // rotations used here have x and y zero, which leaves z and w to compare.
        EXPECT_NEAR(std::fabs(rot.fZ), std::fabs(c.rot[2]), 1e-6);
        EXPECT_NEAR(std::fabs(rot.fW), std::fabs(c.rot[3]), 1e-6);
        // Exact equality is possible because the simulation has not been advanced since the state
        // was applied.
        EXPECT_EQ(lin, crVector3(c.lin[0], c.lin[1], c.lin[2]));
        EXPECT_EQ(ang, crVector3(c.ang[0], c.ang[1], c.ang[2]));
        EXPECT_FALSE(p[0]->GetActor()->IsSleeping());

        // What goes out is always all four, as the body stands now.
        voStateDataRecord out{ST::string("Physical")};
        glue.IPutCurrentStateIn(&out);
        EXPECT_EQ(out.GetNumUsedVars(), 4);
        float sent[3] = {};
        ASSERT_TRUE(out.FindVar("position")->Get(sent));
        EXPECT_EQ(crPoint3(sent[0], sent[1], sent[2]), pos);
        ASSERT_TRUE(out.FindVar("linear")->Get(sent));
        EXPECT_EQ(crVector3(sent[0], sent[1], sent[2]), lin);
        // The target is let go before the glue leaves scope and before the simulation goes. The
        // shutdown is needed because the next case calls Page again, which expects no simulation
        // while it prepares its records.
        glue.AddTarget(nullptr);
        voSimulationMgr::Shutdown();
    }
}

// The same box is put into two subworlds, one given by a scene object that has no subworld
// interface and one by the interface itself. The first case makes a default interface come into
// being on the object, found later as Elevator_DefSubWorld.
TEST_F(PhysicalPageTest, SubworldBodiesLiveInTheirObjectsFrame) {
    Record box;
    box.mass = 1;
    box.group = kGroupDynamic;
    box.pos = {0, 0, 10};
    const auto p = Page({box, box});
    ASSERT_EQ(p.size(), 2u);
    auto* ownSub = new voPXSubWorld;
    ASSERT_TRUE(ownSub->SetGravity(crVector3(0, 0, -5)));
    voSceneObject* plain = Placed("Elevator", crVector3(100, 0, 0));
    voSceneObject* withSub = Placed("Lift", crVector3(0, 200, 0), ownSub);

    struct Case {
        const char* name;
        voPXPhysical* phys;
        crKeyedObject* ref; // what the reference names
        uint8_t context;
        voSceneObject* world;
        crVector3 origin; // of the subworld object
        const char* subName;
    };
    const Case cases[] = {
        {"named by its object",
         p[0],
         plain,
         voRefMsg::kOnReplace,
         plain,
         {100, 0, 0},
         "Elevator_DefSubWorld"},
        {"named by its interface",
         p[1],
         ownSub,
         voRefMsg::kOnCreate,
         withSub,
         {0, 200, 0},
         "LiftSub"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        voGenRefMsg ref(c.phys->GetKey(), c.context, 0, voPXPhysical::kPhysRefWorld);
        ref.SetRef(c.ref);
        EXPECT_TRUE(c.phys->MsgReceive(&ref));
        // The physical remembers the scene object as its world even when the reference named the
        // interface.
        EXPECT_EQ(c.phys->GetWorldKey(), c.world->GetKey());
        const voObjInterface* sub = c.world->GetVolatileGenericInterface(voPXSubWorld::Index());
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->GetKey()->GetName(), ST::string(c.subName));
        ASSERT_NE(c.phys->GetActor(), nullptr);

        // The recipe's place is in the subworld; the scene sees it moved
        // with the subworld object.
        crPoint3 sim;
        c.phys->GetPositionSim(sim);
        // Entering the subworld leaves the numbers in the simulation as they were. What changes is
        // their meaning: for Elevator the scene sees (100, 0, 10), for Lift (0, 200, 10).
        EXPECT_EQ(sim, crPoint3(0, 0, 10));
        crMatrix44 l2w, w2l;
        c.phys->GetTransform(l2w, w2l);
        EXPECT_EQ(l2w.GetTranslate(), c.origin + crVector3(0, 0, 10));

        // A placement from the scene goes back into the subworld's frame,
        // even when it equals the last one sent.
        for (int i = 0; i < 2; ++i) {
            c.phys->SetLinearVelocitySim(crVector3(0, 0, 0));
            crMatrix44 to, toInv;
            // For Elevator the scene position is (105, 0, 3), and taking off the origin (100, 0,
            // 0) leaves (5, 0, 3) in the subworld. The second pass sends the very same matrix.
            to.MakeTranslateMat(c.origin + crVector3(5, 0, 3));
            to.GetInverse(&toInv);
            c.phys->SetTransform(to, toInv);
            c.phys->GetPositionSim(sim);
            EXPECT_EQ(sim, crPoint3(5, 0, 3));
            // Each of the four pointers may be null, and so may all of them together.
            c.phys->SetSyncState(nullptr, nullptr, nullptr, nullptr);
        }
    }
    // The default interface gives the standard gravity.
    const auto* def =
        voPXSubWorld::ConvertNoRef(plain->GetVolatileGenericInterface(voPXSubWorld::Index()));
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->GetGravity(), crVector3(0, 0, -32.174049f));

    // Losing the subworld puts the body back into the main world's frame.
    voGenRefMsg gone(p[0]->GetKey(), voRefMsg::kOnRemove, 0, voPXPhysical::kPhysRefWorld);
    gone.SetRef(plain);
    EXPECT_TRUE(p[0]->MsgReceive(&gone));
    EXPECT_FALSE(p[0]->GetWorldKey());
    crMatrix44 l2w, w2l;
    p[0]->GetTransform(l2w, w2l);
    // The numbers are kept and not converted: the body stood at (105, 0, 3) in the scene and now
    // stands at (5, 0, 3), because its position is read in the main world's frame.
    EXPECT_EQ(l2w.GetTranslate(), crVector3(5, 0, 3));
}

// The table follows exp(-10 * (1 - factor)): 1 keeps all the speed, 0.9 keeps exp(-1), about 0.37,
// and 0.8 keeps exp(-2), about 0.14. The balls start at 1000 so that nothing is hit within the
// second, and x is measured because gravity does not touch it.
TEST_F(PhysicalPageTest, DampingKeepsTheFractionOfSpeedPerSecond) {
    Record ball;
    ball.mass = 1;
    ball.group = kGroupDynamic;
    ball.bounds = kSphereBounds;
    ball.pos = {0, 0, 1000};
    struct Case {
        float factor;
        double kept; // of the horizontal speed after one second
    } cases[] = {{1.f, 1.0}, {0.9f, std::exp(-1.0)}, {0.8f, std::exp(-2.0)}};
    std::vector<Record> records(std::size(cases), ball);
    for (size_t i = 0; i < records.size(); ++i)
        records[i].pos.fX = float(i) * 10;
    const auto p = Page(records);
    ASSERT_EQ(p.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        p[i]->SetLinearVelocitySim(crVector3(10, 0, 0));
        voDampMsg damp(voKey(), voKey(), cases[i].factor);
        EXPECT_TRUE(p[i]->MsgReceive(&damp));
    }
    voSimulationMgr* mgr = voSimulationMgr::GetInstance();
    // 120 steps of 1/120 make the one second the table speaks of.
    for (int step = 0; step < 120; ++step)
        mgr->Advance(1.f / 120.f);
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(cases[i].factor);
        crVector3 vel;
        ASSERT_TRUE(p[i]->GetLinearVelocitySim(vel));
        // The tolerance leaves room for the damping being applied in steps and not continuously.
        EXPECT_NEAR(vel.fX / 10.0, cases[i].kept, 0.02);
    }
}

TEST_F(PhysicalPageTest, PropertiesGroupsAndLineOfSight) {
    Record box;
    box.mass = 1;
    box.group = kGroupDynamic;
    box.pos = {0, 0, 50};
    const auto p = Page({box});
    ASSERT_EQ(p.size(), 1u);
    voPXPhysical* phys = p[0];
    // Asks whether all the given bits are set. A mask of 0 asks for none and is therefore true,
    // while 0x3 fails as long as just 0x1 has been added.
    EXPECT_TRUE(phys->IsInLOSDB(0));
    phys->AddLOSDB(0x1);
    EXPECT_FALSE(phys->IsInLOSDB(0x3));
    phys->AddLOSDB(0x2);
    EXPECT_TRUE(phys->IsInLOSDB(0x3));
    // Changes have to reach the filter data of the live body as well as the physical's own record:
    // word 2 carries the line of sight bits and word 0, below, the bit of the group.
    EXPECT_EQ(phys->GetActor()->GetFilterData().fWord2, 0x3u);
    phys->RemoveLOSDB(0x1);
    EXPECT_EQ(phys->GetAllLOSDBs(), 0x2);
    phys->SetGroup(kGroupDetector);
    EXPECT_EQ(phys->GetActor()->GetFilterData().fWord0, GroupBit(kGroupDetector));
    EXPECT_TRUE(phys->GetActor()->IsTrigger());
    // Put back because the rest of the test needs a body that falls.
    phys->SetGroup(kGroupDynamic);

    // Pinned: gravity moves it no more.
    phys->SetProperty(Props::kPinned, true);
    crPoint3 before, after;
    phys->GetPositionSim(before);
    for (int i = 0; i < 10; ++i)
        voSimulationMgr::GetInstance()->Advance(0.05f);
    phys->GetPositionSim(after);
    EXPECT_EQ(before.fZ, after.fZ);
    // Clearing the property must set the body moving again. Half a second of free fall is about 4
    // units, so the comparison is not a matter of rounding.
    phys->SetProperty(Props::kPinned, false);
    for (int i = 0; i < 10; ++i)
        voSimulationMgr::GetInstance()->Advance(0.05f);
    phys->GetPositionSim(after);
    EXPECT_LT(after.fZ, before.fZ);

    // A state from outside that is not finite is refused.
    crPoint3 bad(NAN, 0, 0);
    phys->SetSyncState(&bad, nullptr, nullptr, nullptr);
    phys->GetPositionSim(after);
    // A NaN taken into the body would be read back here.
    EXPECT_TRUE(std::isfinite(after.fX));
}

// A group's impact sounds are indexed by the surface of the other body. If the first group has
// nothing at that index, the second group is asked with the first one's surface. The contacts are
// handed over directly and the simulation is never advanced, so velocities stay as set.
TEST_F(PhysicalPageTest, ImpactsNeedTheSpeedAndFallBackToTheOtherGroup) {
    Record ball;
    ball.mass = 1;
    ball.group = kGroupDynamic;
    ball.bounds = kSphereBounds;
    std::vector<Record> records(4, ball);
    for (size_t i = 0; i < records.size(); ++i)
        records[i].pos = {float(i) * 10, 0, 1000};
    const auto p = Page(records);
    ASSERT_EQ(p.size(), 4u);
    std::vector<std::string> heard;
    // Group 0 has impact sounds against surfaces 0 to 2 only; group 1 is
    // of surface 3 and has one against surface 0.
    Group(p[0], 0, {Sound("a0", heard), Sound("a1", heard), Sound("a2", heard)}, {});
    Group(p[1], 3, {Sound("b0", heard)}, {});
    Group(p[2], 1, {}, {});
    Group(p[3], 2, {Sound("d0", heard), Sound("d1", heard)}, {});
    // A pair's first body is the one whose key record comes first in memory,
    // whichever way round the contact names them, so which of two groups
    // that both have a sound plays depends on where their keys were made.
    const bool firstIsP0 = std::less<const void*>()(&*p[0]->GetKey(), &*p[3]->GetKey());
    voPhysicsSoundMgr sounds;
    struct Case {
        voPXPhysical* a;
        voPXPhysical* b;
        float speedSq;
        std::vector<std::string> expect;
    } cases[] = {
        {p[0], p[1], 20.f, {"b0 play"}}, // a has none against 3: b plays
        {p[1], p[0], 20.f, {"b0 play"}}, // either way round
        {p[0], p[1], 19.9f, {}},         // too slow
        // both have one: the pair's first group plays
        {p[0], p[3], 25.f, {firstIsP0 ? "a2 play" : "d0 play"}},
        {p[3], p[0], 25.f, {firstIsP0 ? "a2 play" : "d0 play"}},
        {p[2], p[3], 25.f, {"d1 play"}}, // surface 1 against group 3's list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speedSq);
        heard.clear();
        // One body moves and the other stands still, so the square of their relative speed is
        // speedSq. 20 is enough for a sound and 19.9 is not.
        c.a->SetLinearVelocitySim(crVector3(std::sqrt(c.speedSq), 0, 0));
        c.b->SetLinearVelocitySim(crVector3(0, 0, 0));
        sounds.AddContact(c.a, c.b, crPoint3(), crVector3());
        sounds.Update();
        EXPECT_EQ(heard, c.expect);
        // No contact was added since the last update, so the pair is dropped. Without this the
        // next case with the same two bodies would count as a lasting contact and not as a new
        // impact.
        sounds.Update(); // the contact ends
    }
}

TEST_F(PhysicalPageTest, SlideSoundsFollowLastingContacts) {
    Record ball;
    ball.mass = 1;
    ball.group = kGroupDynamic;
    ball.bounds = kSphereBounds;
    std::vector<Record> records(3, ball);
    for (size_t i = 0; i < records.size(); ++i)
        records[i].pos = {float(i) * 10, 0, 1000};
    const auto p = Page(records);
    ASSERT_EQ(p.size(), 3u);
    std::vector<std::string> heard;
    // Slide sounds are indexed by the other body's surface too, so contact with p[1] picks s1 and
    // contact with p[2] picks s2. The other two groups have none of their own.
    auto* slider = Group(p[0], 0, {}, {Sound("s0", heard), Sound("s1", heard), Sound("s2", heard)});
    Group(p[1], 1, {}, {});
    Group(p[2], 2, {}, {});
    p[0]->SetLinearVelocitySim(crVector3(8, 0, 0)); // d = 64: volume 0.5
    voPhysicsSoundMgr sounds;

    // A contact of one update only: no slide sound.
    sounds.AddContact(p[0], p[1], crPoint3(), crVector3());
    sounds.Update();
    sounds.Update();
    EXPECT_EQ(heard, std::vector<std::string>{});

    // Lasting contacts with two groups at once: one playing flag.
    for (int i = 0; i < 2; ++i) {
        sounds.AddContact(p[0], p[1], crPoint3(), crVector3());
        sounds.AddContact(p[2], p[0], crPoint3(), crVector3());
        sounds.Update();
    }
    // The pairs come in the order of the physicals' identities, and the
    // second slide sound is not started while the first plays.
    std::vector<std::string> expect{"s1 speed 0.50", "s2 speed 0.50"};
    std::string firstPlay;
    std::vector<std::string> speeds;
    // The line with play goes into firstPlay, each other line into a new element of speeds. A
    // second play would overwrite the first unnoticed here; the check that three lines were heard
    // catches it.
    for (const std::string& h : heard)
        (h.find("play") != std::string::npos ? firstPlay : speeds.emplace_back()) = h;
    // Sorted because the order of the pairs varies from run to run.
    std::sort(speeds.begin(), speeds.end());
    EXPECT_EQ(speeds, expect);
    EXPECT_TRUE(firstPlay == "s1 play" || firstPlay == "s2 play") << firstPlay;
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_TRUE(slider->IsSliding());

    // The contacts end: the sound stops once, the flag clears.
    heard.clear();
    sounds.Update();
    // Two contacts ended but one sound was playing, so one stop is expected.
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_FALSE(slider->IsSliding());
}

TEST_F(PhysicalPageTest, SoundGroupRecordRoundTripsAndRefusesHugeCounts) {
    // Keys of a page, so that they read back by name.
    const auto p = Page({Record(), Record()}, false);
    ASSERT_EQ(p.size(), 2u);
    const voKey a = p[0]->GetKey(), b = p[1]->GetKey();
    voPhysicalSndGroup group;
    group.SetGroup(voPhysicalSndGroup::kWood);
    // The empty key in the middle must keep its place. The index is the surface, so dropping it
    // would move b from surface 2 to surface 1.
    group.SetImpactSounds({a, voKey(), b});
    group.SetSlideSounds({b});
    crRAMStream out;
    group.Write(&out, fMgr);
    const std::vector<uint8_t> bytes = test::StreamBytes(out);
    out.Rewind();
    voPhysicalSndGroup back;
    back.Read(&out, fMgr);
    crRAMStream again;
    back.Write(&again, fMgr);
    // Comparing the bytes written again covers the order of the keys and the empty slot, which the
    // accessors below do not show.
    EXPECT_EQ(test::StreamBytes(again), bytes);
    EXPECT_EQ(back.GetGroup(), uint32_t(voPhysicalSndGroup::kWood));
    EXPECT_TRUE(back.HasImpactSound(2));
    // An index past the end of the list answers false: the impact list has entries 0 to 2, the
    // slide list just 0.
    EXPECT_FALSE(back.HasImpactSound(3));
    EXPECT_FALSE(back.HasSlideSound(1));

    // A record that ends right after an impact count of over four billion. It is read into the
    // group that still holds the lists from above, so the two checks also show that the old sounds
    // are gone.
    crRAMStream huge;
    fMgr->WriteKey(&huge, voKey());
    huge.WriteLE32(1);
    huge.WriteLE32(0xFFFFFFF0);
    huge.Rewind();
    back.Read(&huge, fMgr);
    EXPECT_FALSE(back.HasImpactSound(0));
    EXPECT_FALSE(back.HasSlideSound(0));
}

// A subworld makes static shapes paler and turns detectors from blue to green. Animation lowers
// the green of a static shape from 0.8 to 0.6. The groups in the last three rows share one opaque
// grey.
TEST(voPhysicalProxyTest, ColoursFollowTheGroup) {
    struct Case {
        uint32_t group;
        bool physAnim, inSubworld;
        crColorRGBA color;
        float alpha;
    } cases[] = {
        {kGroupStatic, false, false, {1.f, 0.8f, 0.2f, 1.f}, 1.f},
        {kGroupStatic, false, true, {1.f, 0.8f, 0.2f, 1.f}, 0.6f},
        {kGroupStatic, true, false, {1.f, 0.6f, 0.2f, 1.f}, 1.f},
        {kGroupAvatar, false, false, {0.2f, 0.1f, 0.2f, 1.f}, 0.4f},
        {kGroupDynamic, false, true, {1.f, 0.f, 0.f, 1.f}, 1.f},
        {kGroupDetector, false, true, {0.f, 1.f, 0.f, 1.f}, 0.3f},
        {kGroupDetector, false, false, {0.f, 0.f, 1.f, 1.f}, 0.3f},
        {kGroupExcludeRegion, false, false, {0.96f, 0.02f, 0.99f, 1.f}, 0.6f},
        {kGroupAvatarBlocker, false, false, {0.6f, 0.6f, 0.6f, 1.f}, 1.f},
        {kGroupLOSOnly, true, true, {0.6f, 0.6f, 0.6f, 1.f}, 1.f},
        {kGroupMax, false, false, {0.6f, 0.6f, 0.6f, 1.f}, 1.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        const voPhysicalProxy::Look look =
            voPhysicalProxy::LookFor(c.group, c.physAnim, c.inSubworld);
        EXPECT_EQ(look.fColor, c.color);
        EXPECT_EQ(look.fAlpha, c.alpha);
    }
}

// The number of vertices in a ring grows with the radius, from 5 at radius 1 to 30 at radius 100.
// Neighbouring rings are joined by two triangles per side: radius 1 gives 61 * 5 = 305 vertices
// and 60 * 4 * 6 = 1440 indices.
TEST(voPhysicalProxyTest, CapsuleHasSixtyOneRings) {
    struct Case {
        float radius, height;
        size_t perRing;
    } cases[] = {{1.f, 5.f, 5}, {10.f, 2.f, 6}, {100.f, 1.f, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        std::vector<crPoint3> verts;
        std::vector<uint16_t> indices;
        voPhysicalProxy::MakeCapsule(c.radius, c.height, verts, indices);
        // Asserted because the lines below index into the vertices on the strength of this count.
        ASSERT_EQ(verts.size(), 61 * c.perRing);
        EXPECT_EQ(indices.size(), 60 * (c.perRing - 1) * 6);
        for (uint16_t i : indices)
            ASSERT_LT(i, verts.size());
        // The last vertex of a ring repeats its first; the straight side
        // runs from c - L/2 to c + L/2.
        const crPoint3& first = verts[20 * c.perRing];
        const crPoint3& last = verts[21 * c.perRing - 1];
        EXPECT_NEAR(first.fX, last.fX, 1e-3f * c.radius);
        EXPECT_NEAR(first.fY, last.fY, 1e-3f * c.radius);
        // For radius 1 and height 5 the centre is 3.5 and the length 6, so ring 15 lies at 0.5 and
        // ring 45 at 6.5. The tolerances grow with the radius, as the rounding does.
        const float centre = c.radius + c.height / 2, len = c.height + 1;
        EXPECT_NEAR(verts[15 * c.perRing].fZ, centre - len / 2, 1e-4f * c.radius);
        EXPECT_NEAR(verts[45 * c.perRing].fZ, centre + len / 2, 1e-4f * c.radius);
    }
}

TEST_F(PhysicalPageTest, ProxiesShowTheShapeInTheGroupColour) {
    Record box, hull, detector;
    box.inNode = true;
    hull.bounds = kHullBounds;
    hull.shape = Tetra(false);
    hull.inNode = true;
    detector = box;
    detector.group = kGroupDetector;
    const auto p = Page({box, hull, detector});
    ASSERT_EQ(p.size(), 3u);
    ASSERT_NE(p[0]->GetProxy(), nullptr);
    EXPECT_EQ(p[0]->GetProxy()->GetColor(), crColorRGBA(1.f, 0.8f, 0.2f, 1.f));
    EXPECT_EQ(p[2]->GetProxy()->GetColor(), crColorRGBA(0.f, 0.f, 1.f, 1.f));
    // The proxy already exists, so a change of group has to recolour it: blue for a detector
    // outside a subworld becomes the red of a dynamic body.
    p[2]->SetGroup(kGroupDynamic);
    EXPECT_EQ(p[2]->GetProxy()->GetColor(), crColorRGBA(1.f, 0.f, 0.f, 1.f));
    EXPECT_EQ(p[0]->GetProxy()->IGetNode(), p[0]->GetSceneNode());

    for (voPXPhysical* phys : {p[0], p[1]}) {
        std::vector<uint32_t> idx;
        // With no drawable passed in, the physical has to supply one itself, and reports one index
        // for the shape it put there.
        voDrawableSpans* d = phys->CreateProxy(nullptr, idx, nullptr);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(idx.size(), 1u);
        // The drawable is handed to TearDown for unloading along with the rest.
        fKeys.push_back(d->GetKey());
    }
}
