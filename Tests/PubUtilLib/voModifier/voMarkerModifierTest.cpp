// The game marker and maintainers marker modifiers over the real resource
// manager, and the culture coordinates that the avatar manager measures
// from the nearest maintainers marker, with their 13-byte record.
#include "support/AvatarDoubles.h"
#include "support/NetAppDouble.h"
#include "support/PageResMgr.h"
#include "support/RecordBytes.h"
#include "support/RecordingReceiver.h"
#include "vnFactory/voFactory.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voAvatarCreatable.h"
#include "voAvatar/voMaintainersMarkerModifier.h"
#include "voAvatar/voTevCoordinateInfo.h"
#include "voDispatchBase.h"
#include "voMessage/voCollideMsg.h"
#include "voMessage/voMessageCreatable.h"
#include "voModifier/voModifierCreatable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Culture coordinates: horizontal spans, vertical spans, vethis.
struct Coords {
    // Spans come out in steps of 16 world units and drop the fraction: 40 units give 2.5, stored
    // as 2. A negative v lies below the marker. The angle a is a scaled integer, not degrees.
    int32_t h, v, a;
    bool operator==(const Coords&) const = default;
};
// gtest finds this by argument-dependent lookup, so it must stay in the same namespace as Coords.
// Without it a failed comparison would print raw bytes.
void PrintTo(const Coords& c, std::ostream* os) {
    *os << "{" << c.h << ", " << c.v << ", " << c.a << "}";
}

// Keeps two key lists because teardown order matters: fKeys holds scene objects and their
// coordinate interfaces, fModKeys the modifiers those objects list. Marker() builds a placed
// marker, Measure() asks the avatar manager for a reading.
class MarkerTest : public test::PageResMgrFixture {
protected:
    static constexpr voLocation kLoc = voLocation(0x190);

    void SetUp() override {
        PageResMgrFixture::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test makes keys in a
        // page that was not created.
        ASSERT_TRUE(fMgr->CreatePage(kLoc, "MarkerAge", "Markers"));
    }
    void TearDown() override {
        // Stays null except in the test that puts a receiver in the marker manager's place.
        if (fMarkerMgr)
            fMarkerMgr->UnRegisterAs(kMarkerMgr_KEY);
        // The objects first: they let go of the modifiers they list.
        UnloadLoaded(fKeys);
        UnloadLoaded(fModKeys);
        // This vector lives until the fixture is destroyed, which is after the base TearDown, so
        // its keys are dropped by hand here.
        fModKeys.clear();
        // Delivers whatever is still queued before the base fixture tears down.
        crgResMgr::Dispatch()->MsgQueueProcess();
        PageResMgrFixture::TearDown();
    }

    // A scene object placed by l2w (the identity when not given).
    voSceneObject* Object(const ST::string& name, const crMatrix44* l2w = nullptr) {
        auto* so = new voSceneObject;
        const voKey key = fMgr->NewKey(name, so, kLoc);
        fKeys.push_back(key);
        if (l2w) {
            auto* ci = new voCoordinateInterface;
            const voKey ciKey = fMgr->NewKey(name + "Coord", ci, kLoc);
            // The interface goes to the front, ahead of the object appended above. After placing A
            // and then B the list reads BCoord, ACoord, A, B.
            fKeys.insert(fKeys.begin(), ciKey);
            // Attached through a reference message of the interface kind, the way a loaded page
            // would hand the object its coordinate interface.
            fMgr->AddViaNotify(
                ciKey, new voObjRefMsg(key, voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
                voRefFlags::kActiveRef);
            crMatrix44 inv;
            l2w->GetInverse(&inv);
            ci->SetTransform(*l2w, inv);
            // Applies the transform now. No frame runs between here and a measurement, so a
            // pending transform could leave the marker at its old place.
            ci->FlushTransform();
        }
        return so;
    }
    static crMatrix44 At(float x, float y, float z) {
        crMatrix44 m;
        m.MakeTranslateMat(crVector3(x, y, z));
        return m;
    }
    // Modifiers go after the objects that list them.
    template <class T>
    T* Modifier(const ST::string& name) {
        // The modifier is not attached to anything yet; the caller adds it to an object. Its key
        // goes into fModKeys so that TearDown unloads it after the objects.
        auto* mod = new T;
        fModKeys.push_back(fMgr->NewKey(name, mod, kLoc));
        return mod;
    }
    // A marker of that level on a new object placed by l2w.
    voMaintainersMarkerModifier* Marker(const ST::string& name, int32_t level,
                                        const crMatrix44& l2w) {
        auto* mod = Modifier<voMaintainersMarkerModifier>(name);
        // The level is a plain integer, which lets a test pass one that has no name. It is set
        // before the modifier gains its target.
        mod->SetCalibrated(level);
        // Gaining a target is what lists the marker with the avatar manager, so the order of
        // Marker() calls is the order of registration.
        Object(name + "Obj", &l2w)->AddModifier(mod);
        return mod;
    }

    // The start value -7 appears in no computed result the tests expect, so getting it back means
    // the manager left the fields alone.
    Coords Measure(float x, float y, float z, Coords start = {-7, -7, -7}) {
        voTevCoordinateInfo info;
        info.SetHSpans(start.h);
        info.SetVSpans(start.v);
        info.SetVethis(start.a);
        fAvatars.PointToTevCoordinate(crPoint3(x, y, z), &info);
        return {info.GetHSpans(), info.GetVSpans(), info.GetVethis()};
    }

    std::vector<voKey> fModKeys; // the modifiers' keys
    // The tests never hand this to a marker, yet AddTarget changes its count: markers find the
    // manager themselves, so it has to exist before a marker gets a target.
    test::TestAvatarMgr fAvatars;
    test::NetAppScope fApp;
    test::RecordingReceiver* fMarkerMgr = nullptr; // its fixed key holds it
};

// ---- Game marker ----

TEST_F(MarkerTest, EnteringAGameMarkerNotifiesTheMarkerManagerOnce) {
    fMarkerMgr = new test::RecordingReceiver;
    // Registered under the fixed key, the receiver gets what the modifier addresses to the marker
    // manager.
    fKeys.push_back(fMarkerMgr->RegisterAs(kMarkerMgr_KEY));
    std::vector<std::string> events;
    fMarkerMgr->fOnReceive = [&events](voMessage* msg) {
        auto* notify = voNotifyMsg::ConvertNoRef(msg);
        // A failed ASSERT inside the lambda leaves the lambda, not the test. The event then goes
        // unrecorded, and the comparison of events at the end fails as well.
        ASSERT_NE(notify, nullptr);
        EXPECT_EQ(notify->fType, voNotifyMsg::kActivator);
        EXPECT_EQ(notify->fState, 0.f);
        EXPECT_EQ(notify->fID, 0);
        ASSERT_EQ(notify->GetEventCount(), 1u);
        auto* hit =
            static_cast<proCollisionEventData*>(notify->FindEventRecord(proEventData::kCollision));
        ASSERT_NE(hit, nullptr);
        events.push_back(std::string(hit->fEnter ? "enter " : "leave ") +
                         hit->fHitter->GetName().c_str() + " " + hit->fHittee->GetName().c_str());
    };
    voSceneObject* post = Object("Post");
    voSceneObject* avatar = Object("Avatar");
    auto* mod = Modifier<voGameMarkerModifier>("Marker");
    post->AddModifier(mod);

    // Sends an enter and then a leave for the same avatar. Just the enter may produce a
    // notification.
    for (const bool entering : {true, false}) {
        auto* collide = new voCollideMsg;
        collide->fOtherKey = avatar->GetKey();
        collide->fEntering = entering;
        collide->Send(mod->GetKey());
    }
    crgResMgr::Dispatch()->MsgQueueProcess();

    // The hitter is the collision's other key, Avatar; the hittee is Post, the object that carries
    // the modifier.
    EXPECT_EQ(events, (std::vector<std::string>{"enter Avatar Post"}));
    ASSERT_EQ(fMarkerMgr->fReceived.size(), 1u);
    EXPECT_EQ(fMarkerMgr->fReceived[0].fSender, mod->GetKey());
    EXPECT_EQ(fApp->fSentClasses, (std::vector<std::string>{"voNotifyMsg"}))
        << "the notification also goes to the game server";
}

TEST_F(MarkerTest, GameMarkerRecordRoundTrips) {
    const voKey green = fMgr->NewKey("Green", new voSceneObject, kLoc);
    const voKey bounce = fMgr->NewKey("Bounce", new voSceneObject, kLoc);
    fKeys.push_back(green);
    fKeys.push_back(bounce);
    // crStealRef takes over the reference that new gave, so the modifier goes at the end of the
    // scope. It has no key, hence the leading NoKey in the expected bytes.
    crRef<voGameMarkerModifier> mod(new voGameMarkerModifier, crStealRef);
    mod->fGreenAnimKey = green;
    mod->fBounceAnimKey = bounce;
    // The two bytes differ, so a swapped byte order would show. 0xFFFE below checks that the top
    // bit survives the 16-bit field. The red and open keys stay null to cover empty key slots.
    mod->fPlaceSndIdx = 0x0102;
    mod->fHitSndIdx = 0xFFFE;
    crRAMStream out;
    mod->Write(&out, fMgr);

    // Adds nothing of its own: the base takes the derived class as its template argument, so a
    // concrete type is needed, with the constructors inherited.
    class Rec : public test::BasicKeyedBytes<Rec> {
    public:
        using BasicKeyedBytes::BasicKeyedBytes;
    };
    const auto expected = Rec(fMgr)
                              .NoKey()
                              .U32(mod->GetSynchFlags())
                              .Bits({})
                              .Key(green)
                              .NoKey()
                              .NoKey()
                              .Key(bounce)
                              .U16(0x0102)
                              .U16(0xFFFE);
    // Checked against bytes built independently, since a round trip alone would miss a write and a
    // read that are wrong in the same way.
    EXPECT_EQ(test::Hex(out), test::Hex(expected.Get()));

    crRef<voGameMarkerModifier> back(new voGameMarkerModifier, crStealRef);
    out.Rewind();
    back->Read(&out, fMgr);
    EXPECT_EQ(back->fGreenAnimKey, green);
    EXPECT_FALSE(back->fRedAnimKey);
    EXPECT_FALSE(back->fOpenAnimKey);
    EXPECT_EQ(back->fBounceAnimKey, bounce);
    EXPECT_EQ(back->fPlaceSndIdx, 0x0102);
    EXPECT_EQ(back->fHitSndIdx, 0xFFFE);
}

TEST_F(MarkerTest, FindCloneKeyTakesTheMarkersCloneIds) {
    auto* mod = Modifier<voGameMarkerModifier>("Marker");
    const voKey anim = fMgr->NewKey("Green", new voSceneObject, kLoc);
    fKeys.push_back(anim);
    // Not a clone: the key itself.
    EXPECT_EQ(mod->IFindCloneKey(anim), anim);
    EXPECT_FALSE(mod->IFindCloneKey(voKey()));

    // A marker clone finds the copies made with its own clone ids: its own
    // template gives itself back, an animation never cloned with it nothing.
    const voKey clone = fMgr->CloneKey(mod->GetKey());
    ASSERT_TRUE(clone && clone->GetUoid().IsClone());
    auto* copy = new voGameMarkerModifier;
    copy->SetKey(clone); // the clone's key holds it
    // Listed with the modifiers so that TearDown unloads the clone along with its template.
    fModKeys.push_back(clone);
    EXPECT_EQ(copy->IFindCloneKey(mod->GetKey()), clone);
    EXPECT_FALSE(copy->IFindCloneKey(anim));
}

// ---- Maintainers marker ----

TEST_F(MarkerTest, MaintainersMarkerListingFollowsItsTargets) {
    auto* mod = Modifier<voMaintainersMarkerModifier>("Marker");
    voSceneObject* a = Object("A");
    voSceneObject* b = Object("B");
    // Each target adds one entry to the manager's list, so one modifier on two objects counts
    // twice.
    mod->AddTarget(a);
    mod->AddTarget(b);
    EXPECT_EQ(fAvatars.NumMaintainersMarkers(), 2u);
    mod->RemoveTarget(a);
    EXPECT_EQ(fAvatars.NumMaintainersMarkers(), 0u) << "one removal takes every entry";

    mod->AddTarget(a);
    ASSERT_EQ(fAvatars.NumMaintainersMarkers(), 1u);
    // Brings the count back to zero, so the two entries expected below belong to the loose
    // modifier alone.
    mod->RemoveTarget(a);

    // Gone while its targets still name it, as when its page goes first.
    auto* loose = new voMaintainersMarkerModifier;
    loose->AddTarget(a);
    loose->AddTarget(b);
    ASSERT_EQ(fAvatars.NumMaintainersMarkers(), 2u);
    // Drops the one reference that new gave. The modifier is destroyed with both targets still
    // set, and must take its entries out of the manager's list as it goes.
    loose->UnRef();
    EXPECT_EQ(fAvatars.NumMaintainersMarkers(), 0u);
}

TEST_F(MarkerTest, MaintainersMarkerRecordCarriesTheCalibration) {
    crRef<voMaintainersMarkerModifier> mod(new voMaintainersMarkerModifier, crStealRef);
    EXPECT_EQ(mod->GetCalibrated(), voMaintainersMarkerModifier::kBroken);
    mod->SetCalibrated(voMaintainersMarkerModifier::kCalibrated);
    crRAMStream out;
    mod->Write(&out, fMgr);
    const auto expected = test::ExpectedBytes().NoKey().U32(mod->GetSynchFlags()).Bits({}).I32(2);
    EXPECT_EQ(test::Hex(out), test::Hex(expected.Get()));

    // Read back and placed, it measures as a calibrated marker.
    crRef<voMaintainersMarkerModifier> back(new voMaintainersMarkerModifier, crStealRef);
    out.Rewind();
    back->Read(&out, fMgr);
    EXPECT_EQ(back->GetCalibrated(), voMaintainersMarkerModifier::kCalibrated);
    const crMatrix44 at = At(0.f, 0.f, 0.f);
    back->AddTarget(Object("Obj", &at));
    // 100 / 16 = 6.25, stored as 6. A marker still at its default broken level would give noise
    // here, so this shows that the level read is the one used.
    EXPECT_EQ(Measure(0.f, 0.f, 100.f), (Coords{0, 6, 0}));
}

// ---- Culture coordinates ----

TEST_F(MarkerTest, WithoutMarkersTheRecordIsUntouched) {
    EXPECT_EQ(Measure(5.f, 5.f, 5.f), (Coords{-7, -7, -7}));
}

TEST_F(MarkerTest, CalibratedMarkerMeasuresSpansAndAngle) {
    Marker("Marker", voMaintainersMarkerModifier::kCalibrated, At(100.f, 200.f, 30.f));
    struct Case {
        const char* what;
        float dx, dy, dz;
        Coords expected;
    };
    const Case cases[] = {
        {"100 higher", 0.f, 0.f, 100.f, {0, 6, 0}},
        {"20 lower rounds toward zero", 0.f, 0.f, -20.f, {0, -1, 0}},
        {"40 away along the marker's Y", 0.f, 40.f, 0.f, {2, 0, 0}},
        {"along X", 40.f, 0.f, 0.f, {2, 0, 15624}},   // 90 degrees
        {"behind", 0.f, -40.f, 0.f, {2, 0, 31249}},   // 180 degrees
        {"along -X", -40.f, 0.f, 0.f, {2, 0, 46874}}, // 270 degrees
        {"15 away is less than a span", 15.f, 0.f, 0.f, {0, 0, 15624}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Measure(100.f + c.dx, 200.f + c.dy, 30.f + c.dz), c.expected);
    }
}

TEST_F(MarkerTest, ScaledAndTurnedMarkerAxesGiveTheSameAngles) {
    // Turned a quarter about Z and scaled by 3: its X axis points along
    // world +Y, its Y axis along world -X. Unnormalised axes would push the
    // cosine out of acos's range.
    crMatrix44 l2w;
    // The axes are the columns of fMap, the second index being the axis.
    l2w.fMap[0][0] = 0.f, l2w.fMap[1][0] = 3.f;  // X axis
    l2w.fMap[0][1] = -3.f, l2w.fMap[1][1] = 0.f; // Y axis
    l2w.fMap[2][2] = 3.f;
    Marker("Marker", voMaintainersMarkerModifier::kCalibrated, l2w);

    // Distance is in world units whatever the marker's scale: 40 / 16 gives 2, where 40 / 3 / 16
    // would give 0.
    EXPECT_EQ(Measure(-40.f, 0.f, 0.f), (Coords{2, 0, 0})) << "straight ahead";
    EXPECT_EQ(Measure(0.f, 40.f, 0.f), (Coords{2, 0, 15624})) << "to the marker's X side";
    EXPECT_EQ(Measure(0.f, -40.f, 0.f), (Coords{2, 0, 46874})) << "to its -X side";
    // Straight above: no direction, angle 0.
    EXPECT_EQ(Measure(0.f, 0.f, 64.f), (Coords{0, 4, 0}));
}

TEST_F(MarkerTest, NearestMarkerWinsAndTiesKeepTheFirstRegistered) {
    // Registered first on purpose, because the tie below depends on it. A repaired marker reads as
    // all zeros, which tells the two apart.
    Marker("Repaired", voMaintainersMarkerModifier::kRepaired, At(-50.f, 0.f, 0.f));
    Marker("Calibrated", voMaintainersMarkerModifier::kCalibrated, At(50.f, 0.f, 0.f));
    EXPECT_EQ(Measure(-40.f, 0.f, 0.f), (Coords{0, 0, 0})) << "nearer the repaired marker";
    // From the calibrated marker this is -10 in X and 32 up: less than one span across, two spans
    // up, and the angle of its -X side.
    EXPECT_EQ(Measure(40.f, 0.f, 32.f), (Coords{0, 2, 46874})) << "nearer the calibrated one";
    // Both markers are 50 across and 32 up from here. Had the calibrated one won, the reading
    // would be 3 spans across and 2 up.
    EXPECT_EQ(Measure(0.f, 0.f, 32.f), (Coords{0, 0, 0})) << "equal distance: the first";
}

TEST_F(MarkerTest, UnknownCalibrationLeavesTheRecord) {
    // Level 5 is none of the named levels. The marker is found as the nearest, but no field is
    // written.
    Marker("Odd", 5, At(0.f, 0.f, 0.f));
    EXPECT_EQ(Measure(1.f, 2.f, 3.f), (Coords{-7, -7, -7}));
}

TEST_F(MarkerTest, BrokenMarkerGivesNoiseThatHoldsForASecond) {
    Marker("Broken", voMaintainersMarkerModifier::kBroken, At(0.f, 0.f, 0.f));
    // The noise clock starts with this process's first broken reading.
    const Coords first = Measure(1.f, 2.f, 3.f);
    // Exact values are possible because the noise follows from the time since that first reading.
    // No other test here measures a broken marker; one that did so earlier in the process would
    // start the clock before this point.
    EXPECT_EQ(first, (Coords{279, 819, 41742}));
    EXPECT_EQ(Measure(900.f, -5.f, 0.f), first) << "the place does not matter";
}

// ---- The record ----

TEST(TevCoordinateInfo, RoundTripsInThirteenBytes) {
    // Made through the factory, which also proves that the class is registered under its index.
    // ConvertNoRef adds no reference, so crStealRef takes over the one from creation.
    crRef<voTevCoordinateInfo> info(
        voTevCoordinateInfo::ConvertNoRef(voFactory::Create(voTevCoordinateInfo::Index())),
        crStealRef);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetHSpans(), 0);
    EXPECT_EQ(info->GetVSpans(), 0);
    EXPECT_EQ(info->GetVethis(), 0);
    EXPECT_EQ(info->GetConstInterface(voTevCoordinateInfo::Index()), info.Get());
    EXPECT_EQ(info->GetConstInterface(voCreatableIndex(0x0001)), nullptr);

    // Negative values check the sign, and 2000000000 needs 31 bits, so a narrower field would lose
    // it. One version byte and three 4-byte integers make the 13 bytes.
    info->SetHSpans(-3);
    info->SetVSpans(2000000000);
    info->SetVethis(-62500);
    crRAMStream out;
    // The record holds no keys, so it is written and read without a resource manager.
    info->Write(&out, nullptr);
    EXPECT_EQ(test::Hex(out),
              test::Hex(test::ExpectedBytes().U8(1).I32(-3).I32(2000000000).I32(-62500).Get()));

    voTevCoordinateInfo back;
    out.Rewind();
    back.Read(&out, nullptr);
    EXPECT_EQ(back.GetHSpans(), -3);
    EXPECT_EQ(back.GetVSpans(), 2000000000);
    EXPECT_EQ(back.GetVethis(), -62500);
}

TEST(TevCoordinateInfo, AnotherVersionTakesOneByteAndLeavesTheFields) {
    for (const uint8_t version : {uint8_t(0), uint8_t(2), uint8_t(0xFF)}) {
        SCOPED_TRACE(int(version));
        crRAMStream in;
        test::Fill(in, test::ExpectedBytes().U8(version).I32(9).I32(9).I32(9));
        voTevCoordinateInfo info;
        // 4 differs from both the default 0 and the 9 in the stream, so a reset field and an
        // overwritten one would each show.
        info.SetHSpans(4);
        info.Read(&in, nullptr);
        // Just the version byte is consumed; the twelve bytes after it stay unread in the stream.
        EXPECT_EQ(in.GetPosition(), 1u);
        EXPECT_EQ(info.GetHSpans(), 4);
        EXPECT_EQ(info.GetVSpans(), 0);
        EXPECT_EQ(info.GetVethis(), 0);
    }
    // Cut short after the version: refused, the fields kept.
    crRAMStream cut;
    // Five bytes of the thirteen: the first integer is complete, yet its 9 must not reach the
    // record. A short record changes nothing, not even the field that could be read.
    test::Fill(cut, test::ExpectedBytes().U8(1).I32(9));
    voTevCoordinateInfo info;
    info.Read(&cut, nullptr);
    EXPECT_EQ(info.GetHSpans(), 0);
}

} // namespace
