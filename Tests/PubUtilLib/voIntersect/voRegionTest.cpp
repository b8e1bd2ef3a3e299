#include "VolumeTestSupport.h"

#include "CoreLib/crStream.h"
#include "support/NestedRecord.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "vnFactory/voFactory.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voIntersect/voHardRegion.h"
#include "voIntersect/voSoftVolume.h"
#include "voMessage/voListenerMsg.h"
#include "voNestedCreatable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace isecttest;

namespace {

// A dispatcher that notes exact-type registrations.
class RecordingDispatch : public voDispatch {
public:
    void RegisterForExactType(uint16_t hClass, const voKey& receiver) override {
        fRegistered.emplace_back(hClass, receiver);
        voDispatch::RegisterForExactType(hClass, receiver);
    }
    void UnRegisterForExactType(uint16_t hClass, const voKey& receiver) override {
        std::erase(fRegistered, std::make_pair(hClass, receiver));
        voDispatch::UnRegisterForExactType(hClass, receiver);
    }
    void UnRegisterAll(const voKey& receiver) override {
        std::erase_if(fRegistered, [&](const auto& entry) { return entry.second == receiver; });
        voDispatch::UnRegisterAll(receiver);
    }
    bool IsRegistered(uint16_t hClass, const voKey& receiver) const {
        return std::find(fRegistered.begin(), fRegistered.end(),
                         std::make_pair(hClass, receiver)) != fRegistered.end();
    }

    std::vector<std::pair<uint16_t, voKey>> fRegistered;
};

// The object-interface record of a keyless, ownerless interface: no key, no
// sync flags, no owner, and the property bits as the given words.
void WriteInterfaceRecord(crStream& s, std::vector<uint32_t> propWords = {}) {
    s.WriteByte(0); // no key
    s.WriteLE32(0); // sync flags
    s.WriteByte(0); // no owner
    s.WriteLE32(static_cast<uint32_t>(propWords.size()));
    for (uint32_t word : propWords)
        s.WriteLE32(word);
}

class RegionResMgr : public test::TestResMgr {
public:
    RegionResMgr() : test::TestResMgr(new RecordingDispatch) {}
    RecordingDispatch* Recording() const { return static_cast<RecordingDispatch*>(GetDispatch()); }

protected:
    void IShutdown() override {
        Recording()->fRegistered.clear(); // key handles must go before their records
        test::TestResMgr::IShutdown();
    }
};

class RegionTest : public test::BasicResMgrFixture<RegionResMgr> {
protected:
    // Delivers a generic reference message about ref to the receiver.
    static void Ref(crKeyedObject* receiver, crKeyedObject* ref,
                    uint8_t context = voRefMsg::kOnCreate) {
        crRef<voGenRefMsg> msg(new voGenRefMsg, crStealRef);
        msg->SetRef(ref);
        msg->SetContext(context);
        EXPECT_TRUE(receiver->MsgReceive(msg.Get()));
    }

    // Writes an object's record, then detaches the object from its key
    // (which deletes it) so the record can be read back onto that key.
    std::string TakeRecord(crKeyedObject* object) {
        const std::string bytes = RecordOf(fMgr, object);
        object->Ref();
        object->SetKey(voKey());
        object->UnRef();
        return bytes;
    }

    // A soft volume around a sphere with a fade width.
    voSoftVolumeSimple* SoftSphere(const char* name, const crPoint3& center, float radius,
                                   float fade) {
        auto* soft = fMgr->AddLoaded<voSoftVolumeSimple>(name);
        soft->SetVolume(MakeSphere(center, radius).Get());
        soft->SetDistance(fade);
        return soft;
    }
};

// A soft volume that counts how often it is asked.
class CountingSoftVolume : public voSoftVolume {
public:
    explicit CountingSoftVolume(float strength) : fRaw(strength) {}
    void SetTransform(const crMatrix44&, const crMatrix44&) override {}
    mutable int fAsked = 0;
    int fListenUpdates = 0;

protected:
    float IGetStrength(const crPoint3&) const override {
        ++fAsked;
        return fRaw;
    }
    float IUpdateListenerStrength() override {
        ++fListenUpdates;
        return voSoftVolume::IUpdateListenerStrength();
    }
    float fRaw;
};

TEST_F(RegionTest, SimpleSoftVolumeFadesOutsideItsVolume) {
    voSoftVolumeSimple* soft = SoftSphere("soft", crPoint3(0, 0, 0), 1.f, 2.f);
    struct Case {
        crPoint3 at;
        float strength;
    };
    const Case cases[] = {{{0, 0, 0}, 1.f},     {{.99f, 0, 0}, 1.f}, {{2, 0, 0}, .5f},
                          {{0, 2.5f, 0}, .25f}, {{3, 0, 0}, 0.f},    {{0, 0, 9}, 0.f}};
    for (const Case& c : cases)
        EXPECT_NEAR(soft->GetStrength(c.at), c.strength, 1e-5f) << c.at.fX << c.at.fY << c.at.fZ;
    EXPECT_TRUE(soft->IsInside(crPoint3(0, 0, 0)));
    EXPECT_FALSE(soft->IsInside(crPoint3(2, 0, 0)));

    // Placing the soft volume places its volume.
    soft->SetTransform(Translation(crVector3(10, 0, 0)), Translation(crVector3(-10, 0, 0)));
    EXPECT_EQ(soft->GetStrength(crPoint3(10, 0, 0)), 1.f);
    EXPECT_EQ(soft->GetStrength(crPoint3(0, 0, 0)), 0.f);

    // Inside 0.2, outside 0.8: the same fade, mapped; never inside.
    soft->SetInsideStrength(.2f);
    soft->SetOutsideStrength(.8f);
    EXPECT_FLOAT_EQ(soft->GetStrength(crPoint3(10, 0, 0)), .2f);
    EXPECT_FLOAT_EQ(soft->GetStrength(crPoint3(12, 0, 0)), .5f);
    EXPECT_FLOAT_EQ(soft->GetStrength(crPoint3(50, 0, 0)), .8f);
    for (float x : {10.f, 11.f, 12.f, 50.f})
        EXPECT_FALSE(soft->IsInside(crPoint3(x, 0, 0)));

    // Switched off: the raw strength is 0 everywhere, so the outside strength.
    soft->SetProperty(voRegionBase::kDisable, true);
    EXPECT_FLOAT_EQ(soft->GetStrength(crPoint3(10, 0, 0)), .8f);
    EXPECT_EQ(soft->GetNumProperties(), 1);
}

TEST_F(RegionTest, SoftVolumeWithoutVolumeOrFade) {
    auto* empty = fMgr->AddLoaded<voSoftVolumeSimple>("empty");
    EXPECT_EQ(empty->GetStrength(crPoint3()), 0.f);
    empty->SetOutsideStrength(.3f);
    EXPECT_FLOAT_EQ(empty->GetStrength(crPoint3()), .3f);
    empty->SetTransform(Translation(crVector3(1, 0, 0)), Translation(crVector3(-1, 0, 0)));

    voSoftVolumeSimple* sharp = SoftSphere("sharp", crPoint3(), 1.f, 0.f);
    EXPECT_EQ(sharp->GetStrength(crPoint3(.5f, 0, 0)), 1.f);
    EXPECT_EQ(sharp->GetStrength(crPoint3(1.01f, 0, 0)), 0.f);
}

TEST_F(RegionTest, ComplexSoftVolumes) {
    // Two spheres at x = 0 and x = 4, each fading over 2.
    voSoftVolumeSimple* a = SoftSphere("a", crPoint3(0, 0, 0), 1.f, 2.f);
    voSoftVolumeSimple* b = SoftSphere("b", crPoint3(4, 0, 0), 1.f, 2.f);
    auto* unite = fMgr->AddLoaded<voSoftVolumeUnion>("union");
    auto* both = fMgr->AddLoaded<voSoftVolumeIntersect>("intersect");
    auto* invert = fMgr->AddLoaded<voSoftVolumeInvert>("invert");
    for (voSoftVolumeComplex* c :
         {static_cast<voSoftVolumeComplex*>(unite), static_cast<voSoftVolumeComplex*>(both)}) {
        Ref(c, a);
        Ref(c, b);
    }
    Ref(invert, a);
    Ref(invert, nullptr); // a reference to nothing is ignored
    EXPECT_EQ(invert->GetNumSubs(), 1);

    struct Case {
        crPoint3 at;
        float unite, both, invert;
    };
    const Case cases[] = {
        {{0, 0, 0}, 1.f, 0.f, 0.f},       // inside a, 4 from b
        {{1.5f, 0, 0}, .75f, .25f, .25f}, // .5 out of a, 1.5 out of b
        {{2, 0, 0}, .5f, .5f, .5f},       // half-way: both .5
        {{2, 1, 0}, .382f, .382f, .618f}, {{10, 0, 0}, 0.f, 0.f, 1.f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(unite->GetStrength(c.at), c.unite, 1e-3f) << c.at.fX << "," << c.at.fY;
        EXPECT_NEAR(both->GetStrength(c.at), c.both, 1e-3f) << c.at.fX << "," << c.at.fY;
        EXPECT_NEAR(invert->GetStrength(c.at), c.invert, 1e-3f) << c.at.fX << "," << c.at.fY;
    }

    // Removal drops the first entry that is the object; a reference to
    // something that is not a soft volume is ignored.
    Ref(unite, a, voRefMsg::kOnRemove);
    EXPECT_EQ(unite->GetNumSubs(), 1);
    EXPECT_EQ(unite->GetSub(0), b);
    auto* hard = fMgr->AddLoaded<voHardRegionPlanes>("hard");
    Ref(unite, hard);
    EXPECT_EQ(unite->GetNumSubs(), 1);
    Ref(unite, b, voRefMsg::kOnReplace); // changes nothing
    EXPECT_EQ(unite->GetNumSubs(), 1);
}

TEST_F(RegionTest, EmptyComplexSoftVolumes) {
    auto* unite = fMgr->AddLoaded<voSoftVolumeUnion>("union");
    auto* both = fMgr->AddLoaded<voSoftVolumeIntersect>("intersect");
    auto* invert = fMgr->AddLoaded<voSoftVolumeInvert>("invert");
    for (voSoftVolume* v : {static_cast<voSoftVolume*>(unite), static_cast<voSoftVolume*>(both),
                            static_cast<voSoftVolume*>(invert)}) {
        v->SetInsideStrength(.9f);
        v->SetOutsideStrength(.1f);
    }
    EXPECT_FLOAT_EQ(unite->GetStrength(crPoint3()), .1f);  // raw 0
    EXPECT_FLOAT_EQ(both->GetStrength(crPoint3()), .9f);   // raw 1
    EXPECT_FLOAT_EQ(invert->GetStrength(crPoint3()), .9f); // raw 1
}

// A union stops at the first sub-volume at full strength, an intersection at
// the first at none.
TEST_F(RegionTest, ComplexStopsEarly) {
    auto* full = new CountingSoftVolume(1.f);
    full->SetKey(fMgr->AddKey("full"));
    auto* none = new CountingSoftVolume(0.f);
    none->SetKey(fMgr->AddKey("none"));
    auto* unite = fMgr->AddLoaded<voSoftVolumeUnion>("union");
    Ref(unite, full);
    Ref(unite, none);
    auto* both = fMgr->AddLoaded<voSoftVolumeIntersect>("intersect");
    Ref(both, none);
    Ref(both, full);

    EXPECT_EQ(unite->GetStrength(crPoint3()), 1.f);
    EXPECT_EQ(full->fAsked, 1);
    EXPECT_EQ(none->fAsked, 0);
    EXPECT_EQ(both->GetStrength(crPoint3()), 0.f);
    EXPECT_EQ(none->fAsked, 1);
    EXPECT_EQ(full->fAsked, 1);
}

TEST_F(RegionTest, ListenerStrengthIsLazy) {
    auto* counted = new CountingSoftVolume(.5f);
    counted->SetKey(fMgr->AddKey("counted"));
    counted->SetInsideStrength(1.f);
    counted->SetOutsideStrength(.25f);
    // No position yet: the outside strength.
    EXPECT_FLOAT_EQ(counted->GetListenerStrength(), .25f);
    EXPECT_EQ(counted->fListenUpdates, 0);

    counted->UpdateListenerPosition(crPoint3(1, 2, 3));
    EXPECT_TRUE(counted->GetListenState() & voSoftVolume::kListenDirty);
    EXPECT_FLOAT_EQ(counted->GetListenerStrength(), .625f);
    EXPECT_FLOAT_EQ(counted->GetListenerStrength(), .625f);
    EXPECT_EQ(counted->fListenUpdates, 1);
    EXPECT_FALSE(counted->GetListenState() & voSoftVolume::kListenDirty);

    // A complex volume passes the position on and combines the listener
    // strengths of its parts, mapped by its own strengths.
    voSoftVolumeSimple* near = SoftSphere("near", crPoint3(0, 0, 0), 1.f, 2.f);
    auto* unite = fMgr->AddLoaded<voSoftVolumeUnion>("union");
    Ref(unite, counted);
    Ref(unite, near);
    unite->SetOutsideStrength(.5f);
    unite->UpdateListenerPosition(crPoint3(2, 0, 0));      // near gives .5
    EXPECT_FLOAT_EQ(unite->GetListenerStrength(), .8125f); // .5 + max(.625, .5) * .5
    EXPECT_EQ(counted->fListenUpdates, 2);
    unite->UpdateListenerPosition(crPoint3(0, 0, 0)); // near at 1: stops there
    EXPECT_FLOAT_EQ(unite->GetListenerStrength(), 1.f);

    auto* invert = fMgr->AddLoaded<voSoftVolumeInvert>("invert");
    EXPECT_EQ(invert->GetListenerStrength(), 0.f);
    invert->UpdateListenerPosition(crPoint3());
    EXPECT_EQ(invert->GetListenerStrength(), 1.f); // no sub-volume
}

TEST_F(RegionTest, CheckListenerRegistersForListenerMessages) {
    voSoftVolumeSimple* soft = SoftSphere("soft", crPoint3(), 1.f, 1.f);
    const uint32_t kFlags =
        voSoftVolume::kListenCheck | voSoftVolume::kListenDirty | voSoftVolume::kListenRegistered;
    soft->SetCheckListener(true);
    EXPECT_TRUE(soft->GetCheckListener());
    EXPECT_EQ(soft->GetListenState() & kFlags, kFlags);
    EXPECT_TRUE(fMgr->Recording()->IsRegistered(voListenerMsgIDX, soft->GetKey()));
    soft->SetCheckListener(false);
    EXPECT_EQ(soft->GetListenState() & kFlags, 0u);
    EXPECT_FALSE(fMgr->Recording()->IsRegistered(voListenerMsgIDX, soft->GetKey()));
}

TEST_F(RegionTest, SoftRecordsRoundTrip) {
    voSoftVolumeSimple* soft = SoftSphere("soft", crPoint3(1, 0, 0), 1.f, 2.f);
    soft->SetInsideStrength(.9f);
    soft->SetOutsideStrength(.2f);
    soft->SetProperty(voRegionBase::kDisable, false);
    soft->SetCheckListener(true);
    soft->UpdateListenerPosition(crPoint3(5, 5, 5));
    const voKey key = soft->GetKey();
    const std::string bytes = TakeRecord(soft);
    fMgr->Recording()->fRegistered.clear(); // forget the first registration

    crRef<voCreatable> hold(ReadBack(fMgr, bytes), crStealRef);
    hold->Ref(); // the key holds the first reference
    auto* back = voSoftVolumeSimple::ConvertNoRef(hold.Get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetKey(), key);
    EXPECT_FLOAT_EQ(back->GetDistance(), 2.f);
    EXPECT_FLOAT_EQ(back->GetStrength(crPoint3(1, 0, 0)), .9f);
    EXPECT_FLOAT_EQ(back->GetStrength(crPoint3(3, 0, 0)), .55f);
    // Following the listener was read back and registered again.
    EXPECT_TRUE(back->GetCheckListener());
    EXPECT_TRUE(fMgr->Recording()->IsRegistered(voListenerMsgIDX, key));
    EXPECT_EQ(RecordOf(fMgr, back), bytes);

    // A stored volume that is not a volume leaves the soft volume without.
    crRAMStream s;
    s.WriteLE16(voSoftVolumeSimpleIDX);
    WriteInterfaceRecord(s);
    s.WriteLE32(0); // listen state
    s.WriteLEFloat(1);
    s.WriteLEFloat(0);
    s.WriteLEFloat(3); // fade
    s.WriteLE16(voHardRegionPlanesIDX);
    WriteInterfaceRecord(s);
    s.WriteLE32(0); // no planes
    s.Rewind();
    crRef<voCreatable> odd(fMgr->ReadCreatable(&s), crStealRef);
    auto* noVolume = voSoftVolumeSimple::ConvertNoRef(odd.Get());
    ASSERT_NE(noVolume, nullptr);
    EXPECT_EQ(noVolume->GetVolume(), nullptr);
    EXPECT_FLOAT_EQ(noVolume->GetDistance(), 3.f);
    EXPECT_EQ(s.GetSizeLeft(), 0u);
}

// The sub-volumes of a complex record are asked for by key and arrive by
// reference messages; when one goes away it leaves the list.
TEST_F(RegionTest, ComplexRecordsReferenceTheirParts) {
    voSoftVolumeSimple* a = SoftSphere("a", crPoint3(0, 0, 0), 1.f, 2.f);
    voSoftVolumeSimple* b = SoftSphere("b", crPoint3(4, 0, 0), 1.f, 2.f);
    auto* unite = fMgr->AddLoaded<voSoftVolumeUnion>("union");
    Ref(unite, a);
    Ref(unite, b);
    const std::string bytes = TakeRecord(unite);

    crRef<voCreatable> hold(ReadBack(fMgr, bytes), crStealRef);
    hold->Ref(); // the key holds the first reference
    auto* back = voSoftVolumeUnion::ConvertNoRef(hold.Get());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetNumSubs(), 2);
    EXPECT_EQ(back->GetSub(0), a);
    EXPECT_EQ(back->GetSub(1), b);
    EXPECT_FLOAT_EQ(back->GetStrength(crPoint3(4, 0, 0)), 1.f);
    EXPECT_EQ(RecordOf(fMgr, back), bytes);

    a->SetKey(voKey()); // a is destroyed
    ASSERT_EQ(back->GetNumSubs(), 1);
    EXPECT_EQ(back->GetSub(0), b);
}

TEST_F(RegionTest, HardPlaneRegions) {
    auto* half = fMgr->AddLoaded<voHardRegionPlanes>("half");
    half->AddPlane(crVector3(0, 0, 1), crPoint3(0, 0, 0));
    EXPECT_TRUE(half->IsInside(crPoint3(0, 0, -1)));
    EXPECT_TRUE(half->IsInside(crPoint3(0, 0, 0)));
    EXPECT_FALSE(half->IsInside(crPoint3(0, 0, 0.001f)));

    auto* all = fMgr->AddLoaded<voHardRegionPlanes>("all");
    EXPECT_TRUE(all->IsInside(crPoint3(1e6f, -1e6f, 3)));

    // Placed: moved up by 5 and turned upside down (a mirror in z), the
    // normal follows through the inverse transpose.
    crMatrix44 l2w, w2l;
    l2w.MakeScaleMat(crVector3(1, 1, -2));
    l2w.SetTranslate(crVector3(0, 0, 5));
    l2w.GetInverse(&w2l);
    half->SetTransform(l2w, w2l);
    EXPECT_TRUE(half->IsInside(crPoint3(0, 0, 5.1f)));
    EXPECT_FALSE(half->IsInside(crPoint3(0, 0, 4.9f)));
    EXPECT_NEAR(half->GetPlane(0).fWorldNorm.fZ, -1.f, 0.004f);
}

TEST_F(RegionTest, ComplexHardRegions) {
    auto* below = fMgr->AddLoaded<voHardRegionPlanes>("below"); // z <= 0
    below->AddPlane(crVector3(0, 0, 1), crPoint3(0, 0, 0));
    auto* left = fMgr->AddLoaded<voHardRegionPlanes>("left"); // x <= 0
    left->AddPlane(crVector3(1, 0, 0), crPoint3(0, 0, 0));

    auto* unite = fMgr->AddLoaded<voHardRegionUnion>("union");
    auto* both = fMgr->AddLoaded<voHardRegionIntersect>("intersect");
    auto* invert = fMgr->AddLoaded<voHardRegionInvert>("invert");
    auto* emptyUnion = fMgr->AddLoaded<voHardRegionUnion>("empty union");
    auto* emptyBoth = fMgr->AddLoaded<voHardRegionIntersect>("empty intersect");
    auto* emptyInvert = fMgr->AddLoaded<voHardRegionInvert>("empty invert");
    for (voHardRegionComplex* c :
         {static_cast<voHardRegionComplex*>(unite), static_cast<voHardRegionComplex*>(both)}) {
        Ref(c, below);
        Ref(c, left);
    }
    Ref(invert, below);
    Ref(invert, SoftSphere("soft", crPoint3(), 1, 1)); // not a hard region: ignored
    EXPECT_EQ(invert->GetNumSubs(), 1);

    struct Case {
        crPoint3 at;
        bool unite, both, invert;
    };
    const Case cases[] = {
        {{-1, 0, -1}, true, true, false},
        {{-1, 0, 1}, true, false, true},
        {{1, 0, -1}, true, false, false},
        {{1, 0, 1}, false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unite->IsInside(c.at), c.unite) << c.at.fX << "," << c.at.fZ;
        EXPECT_EQ(both->IsInside(c.at), c.both) << c.at.fX << "," << c.at.fZ;
        EXPECT_EQ(invert->IsInside(c.at), c.invert) << c.at.fX << "," << c.at.fZ;
        EXPECT_FALSE(emptyUnion->IsInside(c.at));
        EXPECT_TRUE(emptyBoth->IsInside(c.at));
        EXPECT_FALSE(emptyInvert->IsInside(c.at));
    }
    for (voHardRegion* r : {static_cast<voHardRegion*>(unite), static_cast<voHardRegion*>(below)})
        EXPECT_FALSE(r->CameraInside());
}

// The camera-inside tests of each kind, from the last camera position.
TEST_F(RegionTest, CameraInsideTests) {
    struct Planes : voHardRegionPlanes {
        using voHardRegionPlanes::ICameraInside;
        using voHardRegionPlanes::ISetCameraPosition;
    };
    struct Invert : voHardRegionInvert {
        using voHardRegionInvert::ICameraInside;
    };
    struct Union : voHardRegionUnion {
        using voHardRegionUnion::ICameraInside;
    };
    struct Intersect : voHardRegionIntersect {
        using voHardRegionIntersect::ICameraInside;
    };
    auto* below = fMgr->AddLoaded<Planes>("below");
    below->AddPlane(crVector3(0, 0, 1), crPoint3(0, 0, 0));
    auto* invert = fMgr->AddLoaded<Invert>("invert");
    Ref(invert, below);
    below->ISetCameraPosition(crPoint3(0, 0, -3));
    EXPECT_TRUE(below->ICameraInside());
    EXPECT_FALSE(invert->ICameraInside());
    below->ISetCameraPosition(crPoint3(0, 0, 3));
    EXPECT_FALSE(below->ICameraInside());
    EXPECT_TRUE(invert->ICameraInside());
    EXPECT_FALSE(fMgr->AddLoaded<Union>("union")->ICameraInside());
    EXPECT_TRUE(fMgr->AddLoaded<Intersect>("intersect")->ICameraInside());
    EXPECT_FALSE(below->CameraInside());
}

TEST_F(RegionTest, HardRecordsRoundTrip) {
    auto* box = fMgr->AddLoaded<voHardRegionPlanes>("box");
    box->AddPlane(crVector3(0, 0, 1), crPoint3(0, 0, 1));
    box->AddPlane(crVector3(0, 0, -1), crPoint3(0, 0, -1));
    box->SetTransform(Translation(crVector3(0, 0, 10)), Translation(crVector3(0, 0, -10)));
    box->SetProperty(voRegionBase::kDisable, true);
    auto* invert = fMgr->AddLoaded<voHardRegionInvert>("invert");
    Ref(invert, box);

    const std::string boxBytes = RecordOf(fMgr, box);
    const std::string invertBytes = TakeRecord(invert);
    crRef<voCreatable> hold(ReadBack(fMgr, invertBytes), crStealRef);
    hold->Ref();
    auto* invertBack = voHardRegionInvert::ConvertNoRef(hold.Get());
    ASSERT_NE(invertBack, nullptr);
    ASSERT_EQ(invertBack->GetNumSubs(), 1);
    EXPECT_EQ(invertBack->GetSub(0), box);
    EXPECT_EQ(RecordOf(fMgr, invertBack), invertBytes);

    TakeRecord(box); // box leaves, and the invert region's list with it
    EXPECT_EQ(invertBack->GetNumSubs(), 0);
    crRef<voCreatable> holdBox(ReadBack(fMgr, boxBytes), crStealRef);
    holdBox->Ref();
    auto* boxBack = voHardRegionPlanes::ConvertNoRef(holdBox.Get());
    ASSERT_NE(boxBack, nullptr);
    ASSERT_EQ(boxBack->GetNumPlanes(), 2);
    EXPECT_FLOAT_EQ(boxBack->GetPlane(0).fWorldDist, 11.f * boxBack->GetPlane(0).fWorldNorm.fZ);
    EXPECT_TRUE(boxBack->IsInside(crPoint3(0, 0, 10.5f)));
    EXPECT_FALSE(boxBack->IsInside(crPoint3(0, 0, .5f)));
    EXPECT_TRUE(boxBack->GetProperty(voRegionBase::kDisable));
    EXPECT_EQ(RecordOf(fMgr, boxBack), boxBytes);
}

// Counts that the record cannot hold are refused before anything is made.
TEST_F(RegionTest, OversizedCountsAreRefused) {
    for (uint16_t kind : {uint16_t(voHardRegionPlanesIDX), uint16_t(voHardRegionUnionIDX),
                          uint16_t(voSoftVolumeIntersectIDX)}) {
        crRAMStream s;
        s.WriteLE16(kind);
        WriteInterfaceRecord(s);
        if (kind == voSoftVolumeIntersectIDX) {
            s.WriteLE32(0);
            s.WriteLEFloat(1);
            s.WriteLEFloat(0);
        }
        s.WriteLE32(0x7FFFFFFF);
        s.WriteLE32(0);
        s.Rewind();
        crRef<voCreatable> cre(fMgr->ReadCreatable(&s), crStealRef);
        ASSERT_TRUE(cre) << kind;
        if (auto* planes = voHardRegionPlanes::ConvertNoRef(cre.Get())) {
            EXPECT_EQ(planes->GetNumPlanes(), 0);
        } else if (auto* hard = voHardRegionComplex::ConvertNoRef(cre.Get())) {
            EXPECT_EQ(hard->GetNumSubs(), 0);
        } else {
            auto* soft = voSoftVolumeComplex::ConvertNoRef(cre.Get());
            ASSERT_NE(soft, nullptr);
            EXPECT_EQ(soft->GetNumSubs(), 0);
        }
    }
}

// A property bit vector longer than the record refuses the object-interface
// record, and the kind's part is then not read either.
TEST_F(RegionTest, RefusedInterfaceRecordStopsTheRead) {
    for (uint16_t kind : {uint16_t(voHardRegionPlanesIDX), uint16_t(voSoftVolumeSimpleIDX)}) {
        crRAMStream s;
        s.WriteLE16(kind);
        s.WriteByte(0);          // no key
        s.WriteLE32(0);          // sync flags
        s.WriteByte(0);          // no owner
        s.WriteLE32(0x7FFFFFFF); // property words
        // What a kind would read next: one plane's count, or a listen state
        // that follows the listener and a strength.
        s.WriteLE32(kind == voHardRegionPlanesIDX ? 1 : voSoftVolume::kListenCheck);
        s.WriteLEFloat(.5f);
        s.Rewind();
        crRef<voCreatable> cre(fMgr->ReadCreatable(&s), crStealRef);
        ASSERT_TRUE(cre) << kind;
        if (auto* planes = voHardRegionPlanes::ConvertNoRef(cre.Get())) {
            EXPECT_EQ(planes->GetNumPlanes(), 0);
        } else {
            auto* soft = voSoftVolumeSimple::ConvertNoRef(cre.Get());
            ASSERT_NE(soft, nullptr);
            EXPECT_EQ(soft->GetListenState(), uint32_t(voSoftVolume::kListenNone));
            EXPECT_FLOAT_EQ(soft->GetInsideStrength(), 1.f);
            EXPECT_TRUE(fMgr->Recording()->fRegistered.empty());
        }
    }
}

// A region's record begins with the object-interface record: the
// synchronised-object part, the owner key and the property bits.
TEST_F(RegionTest, RecordsBeginWithTheObjectInterfaceRecord) {
    crRef<voHardRegionPlanes> planes(new voHardRegionPlanes, crStealRef);
    planes->AddPlane(crVector3(0, 0, 1), crPoint3(0, 0, 2));
    planes->SetProperty(voRegionBase::kDisable, true);
    crRAMStream planesBytes;
    planesBytes.WriteLE16(voHardRegionPlanesIDX);
    WriteInterfaceRecord(planesBytes, {1});
    planesBytes.WriteLE32(1);
    for (float f : {0.f, 0.f, 1.f, 0.f, 0.f, 2.f, 0.f, 0.f, 1.f, 0.f, 0.f, 2.f})
        planesBytes.WriteLEFloat(f);

    crRef<voSoftVolumeUnion> unite(new voSoftVolumeUnion, crStealRef);
    unite->SetOutsideStrength(.25f);
    crRAMStream uniteBytes;
    uniteBytes.WriteLE16(voSoftVolumeUnionIDX);
    WriteInterfaceRecord(uniteBytes);
    uniteBytes.WriteLE32(0); // listen state
    uniteBytes.WriteLEFloat(1.f);
    uniteBytes.WriteLEFloat(.25f);
    uniteBytes.WriteLE32(0); // no sub-volumes

    EXPECT_EQ(RecordOf(fMgr, planes.Get()), BytesOf(planesBytes));
    EXPECT_EQ(RecordOf(fMgr, unite.Get()), BytesOf(uniteBytes));
}

// The owner key of a region's record links the region into its scene object
// once both exist, through the complex kinds' own reference handling too.
TEST_F(RegionTest, ReadRegionFindsItsOwner) {
    auto* owner = fMgr->AddLoaded<voSceneObject>("owner");
    auto* region = fMgr->AddLoaded<voHardRegionUnion>("region");
    const voKey key = region->GetKey();
    TakeRecord(region);

    crRAMStream s;
    s.WriteLE16(voHardRegionUnionIDX);
    fMgr->WriteKey(&s, key);
    s.WriteLE32(0); // sync flags
    fMgr->WriteKey(&s, owner->GetKey());
    s.WriteLE32(0); // no property words
    s.WriteLE32(0); // no sub-regions
    s.Rewind();
    crRef<voCreatable> hold(fMgr->ReadCreatable(&s), crStealRef);
    hold->Ref(); // the key holds the first reference
    auto* back = voHardRegionUnion::ConvertNoRef(hold.Get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetOwner(), owner);
    EXPECT_EQ(back->GetOwnerKey(), owner->GetKey());
    EXPECT_EQ(RecordOf(fMgr, back), std::string(BytesOf(s)));

    TakeRecord(owner); // the owner goes and lets go of its part
    EXPECT_EQ(back->GetOwner(), nullptr);
}

// Listener messages reach a soft volume through the dispatcher while it
// follows the listener, and only then; an enable message still reaches the
// object interface underneath.
TEST_F(RegionTest, ListenerMessagesMoveTheListener) {
    voSoftVolumeSimple* soft = SoftSphere("soft", crPoint3(0, 0, 0), 1.f, 2.f);
    voSoftVolumeSimple* quiet = SoftSphere("quiet", crPoint3(0, 0, 0), 1.f, 2.f);
    soft->SetOutsideStrength(.2f);
    soft->SetCheckListener(true);
    auto broadcast = [](const crPoint3& pos) {
        auto* msg = new voListenerMsg;
        msg->SetPosition(pos);
        EXPECT_TRUE(msg->Send()); // the dispatcher takes the reference
    };

    broadcast(crPoint3(2, 0, 0)); // 1 outside the sphere: raw .5
    EXPECT_TRUE(soft->GetListenState() & voSoftVolume::kListenPosSet);
    EXPECT_FLOAT_EQ(soft->GetListenerStrength(), .6f);
    EXPECT_FALSE(quiet->GetListenState() & voSoftVolume::kListenPosSet);
    EXPECT_EQ(quiet->GetListenerStrength(), 0.f);

    broadcast(crPoint3(0, 0, 0));
    EXPECT_FLOAT_EQ(soft->GetListenerStrength(), 1.f);

    soft->SetCheckListener(false);
    broadcast(crPoint3(9, 0, 0));
    EXPECT_FLOAT_EQ(soft->GetListenerStrength(), 1.f);

    crRef<voEnableMsg> off(new voEnableMsg(voEnableMsg::kDisable, voEnableMsg::kAll), crStealRef);
    EXPECT_TRUE(soft->MsgReceive(off.Get()));
    EXPECT_TRUE(soft->GetProperty(voRegionBase::kDisable));
    EXPECT_FLOAT_EQ(soft->GetStrength(crPoint3(0, 0, 0)), .2f);
}

TEST(voRegionClassesTest, AnswerForTheirBases) {
    voSoftVolumeInvert invert;
    EXPECT_EQ(invert.GetInterface(voSoftVolumeComplexIDX), &invert);
    EXPECT_EQ(invert.GetInterface(voSoftVolumeIDX), &invert);
    EXPECT_EQ(invert.GetInterface(voRegionBaseIDX), &invert);
    EXPECT_EQ(invert.GetInterface(voHardRegionIDX), nullptr);
    EXPECT_EQ(invert.GetInterface(voObjInterfaceIDX), &invert);
    EXPECT_EQ(voObjInterface::ConvertNoRef(&invert), &invert);
    voHardRegionPlanes planes;
    EXPECT_EQ(planes.GetInterface(voObjInterfaceIDX), &planes);
    EXPECT_EQ(planes.GetInterface(voSynchedObjectIDX), &planes);
    for (uint16_t kind : {uint16_t(voSoftVolumeSimpleIDX), uint16_t(voSoftVolumeUnionIDX),
                          uint16_t(voHardRegionPlanesIDX), uint16_t(voHardRegionInvertIDX)}) {
        EXPECT_TRUE(voFactory::DerivesFrom(voRegionBaseIDX, kind)) << kind;
        EXPECT_TRUE(voFactory::DerivesFrom(voObjInterfaceIDX, kind)) << kind;
    }
    EXPECT_FALSE(voFactory::DerivesFrom(voSoftVolumeIDX, voHardRegionPlanesIDX));
    EXPECT_EQ(planes.ClassIndex(), 273);
    EXPECT_EQ(planes.GetInterface(voRegionBaseIDX), &planes);
    EXPECT_EQ(voSoftVolume::Index(), 135);
    EXPECT_EQ(voRegionBase::Index(), 280);
    EXPECT_EQ(voHardRegionInvert::Index(), 277);
}

} // namespace

// A complex region that would become its own member, directly or through a
// loop of complex regions, refuses that member: the tests and the listener
// update, which recurse through the members, still end.
TEST_F(RegionTest, MembersThatCloseALoopAreRefused) {
    voSoftVolumeSimple* inner = SoftSphere("inner", crPoint3(0, 0, 0), 1.f, 1.f);
    auto* a = fMgr->AddLoaded<voSoftVolumeUnion>("a");
    auto* b = fMgr->AddLoaded<voSoftVolumeIntersect>("b");
    auto* c = fMgr->AddLoaded<voSoftVolumeInvert>("c");
    auto* d = fMgr->AddLoaded<voSoftVolumeUnion>("d");
    const size_t refusedBefore = test::RefusalLines().size();
    Ref(a, a); // itself
    Ref(a, b);
    Ref(b, c);
    Ref(b, inner);
    Ref(c, a); // a -> b -> c -> a
    Ref(d, b); // a second holder of b is no loop
    Ref(d, a);
    EXPECT_EQ(a->GetNumSubs(), 1);
    EXPECT_EQ(b->GetNumSubs(), 2);
    EXPECT_EQ(c->GetNumSubs(), 0);
    EXPECT_EQ(d->GetNumSubs(), 2);
    EXPECT_EQ(test::RefusalLines().size(), refusedBefore + 2);
    a->UpdateListenerPosition(crPoint3(0, 0, 0));
    EXPECT_FLOAT_EQ(a->GetListenerStrength(), 1.f); // b: invert(empty)=1 and inner=1
    EXPECT_FLOAT_EQ(d->GetStrength(crPoint3(5, 0, 0)), 0.f);

    auto* below = fMgr->AddLoaded<voHardRegionPlanes>("below"); // z <= 0
    below->AddPlane(crVector3(0, 0, 1), crPoint3(0, 0, 0));
    auto* x = fMgr->AddLoaded<voHardRegionUnion>("x");
    auto* y = fMgr->AddLoaded<voHardRegionIntersect>("y");
    auto* z = fMgr->AddLoaded<voHardRegionInvert>("z");
    Ref(x, x);
    Ref(x, y);
    Ref(y, z);
    Ref(z, x); // x -> y -> z -> x
    Ref(z, below);
    EXPECT_EQ(x->GetNumSubs(), 1);
    EXPECT_EQ(y->GetNumSubs(), 1);
    EXPECT_EQ(z->GetNumSubs(), 1);
    EXPECT_EQ(test::RefusalLines().size(), refusedBefore + 4);
    EXPECT_TRUE(x->IsInside(crPoint3(0, 0, 1)));   // outside below
    EXPECT_FALSE(x->IsInside(crPoint3(0, 0, -1))); // inside below
}

namespace {

// A simple soft volume's volume is any creatable the record names, another
// soft volume too: soft volumes nested past the bound, however deep, are
// refused with one line and the outermost keeps no volume.
TEST(SoftVolumeRecord, NestingIsBounded) {
    test::TestResMgrScope mgr;
    crRef<voSoftVolumeSimple> one(new voSoftVolumeSimple, crStealRef);
    const std::string oneLevel = RecordOf(mgr.Get(), one.Get());
    const std::vector<uint8_t> oneBytes(oneLevel.begin(), oneLevel.end());
    for (int levels : {kMaxCreatableNesting, kMaxCreatableNesting + 1, 100000}) {
        const bool whole = levels <= kMaxCreatableNesting;
        const std::vector<uint8_t> deep = test::NestedRecord(oneBytes, 0, levels);
        const size_t before = test::RefusalLines().size();
        crRef<voCreatable> read(ReadBack(mgr.Get(), std::string(deep.begin(), deep.end())),
                                crStealRef);
        auto* outer = voSoftVolumeSimple::ConvertNoRef(read.Get());
        ASSERT_NE(outer, nullptr) << levels;
        // A soft volume is no volume: whole or not, none is kept.
        EXPECT_EQ(outer->GetVolume(), nullptr) << levels;
        EXPECT_EQ(test::RefusalLines().size(), before + (whole ? 0 : 1)) << levels;
    }
}

} // namespace
