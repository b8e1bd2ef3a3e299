/*
 * Tests the light kinds: their records, their strength and reach, and the objects they refer to.
 * The record tests build a light under a key, take its bytes, delete it, and read the bytes back
 * onto the same key. The strength and volume tests mostly use lights on the stack and depend on a
 * light refreshing itself when it is dirty. The reference tests deliver messages straight to
 * lights held by the fixture's resource manager. Effects on a scene node show only once the
 * message queue has been drained, and regions must leave a local visibility manager before it goes
 * out of scope.
 */
#include "voGLight/voLightInfo.h"

#include "LightTestSupport.h"
#include "vnFactory/voFactory.h"
#include "vnMessage/voEnableMsg.h"
#include "voIntersect/voSoftVolume.h"
#include "voIntersect/voVolumeIsect.h"
#include "voScene/voSceneNode.h"
#include "voScene/voVisMgr.h"
#include "voScene/voVisRegion.h"
#include "voSurface/voLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using lighttest::BoxAt;
using lighttest::LightTest;
using lighttest::PlaceAt;

// A turn about Z, written for column vectors: half a radian takes (1, 0, 0) to about (0.878,
// 0.479, 0). Only four entries are filled in, so the rest depend on the matrix starting as the
// identity. Because fMap is written directly, NotIdentity has to tell the matrix that it no longer
// is one.
crMatrix44 Rotated(float radians) {
    crMatrix44 m;
    m.fMap[0][0] = std::cos(radians);
    m.fMap[0][1] = -std::sin(radians);
    m.fMap[1][0] = std::sin(radians);
    m.fMap[1][1] = std::cos(radians);
    m.NotIdentity();
    return m;
}

// ---- Records --------------------------------------------------------------------------

struct RecordCase {
    // Also becomes the test's name through the generator at the end of the suite, so it must be
    // unique and hold only letters, digits and underscores.
    std::string fName;
    uint16_t fClass;
    // Runs on the new light before its record is taken. The values set here should differ from the
    // defaults, or fCheck could pass without the fields being read.
    std::function<void(voLightInfo*)> fConfigure;
    std::function<void(voLightInfo*)> fCheck; // the kind's fields after reading
};

// GoogleTest finds this by argument-dependent lookup and prints the name where it would otherwise
// dump the bytes of the struct.
void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.fName;
}

class LightRecordTest : public LightTest, public testing::WithParamInterface<RecordCase> {};

// Every kind reads back what it wrote: colours, the four stored matrices,
// the scene node (which the light joins again), its regions, and the kind's
// own fields; writing the read light gives the same bytes.
TEST_P(LightRecordTest, RoundTripsAndJoinsItsNodeAgain) {
    const RecordCase& c = GetParam();
    voKey nodeKey;
    voSceneNode* node = fMgr->AddLoaded<voSceneNode>("Node", &nodeKey);
    voVisMgr visMgr;
    auto* region = fMgr->AddLoaded<voVisRegion>("Region");
    region->SetProperty(voVisRegion::kReplaceNormal, false);
    // Joining a manager gives the region its index, the bit by which the light's visibility set is
    // checked further down. It has to happen before the light refers to the region.
    region->SetVisMgr(&visMgr);

    voKey key = fMgr->AddKey("Light", c.fClass);
    auto* light = voLightInfo::ConvertNoRef(voFactory::Create(c.fClass));
    ASSERT_NE(light, nullptr);
    light->SetKey(key); // takes the reference
    light->SetAmbient(crColorRGBA(0.1f, 0.2f, 0.3f, 1.f));
    light->SetDiffuse(crColorRGBA(0.4f, 0.5f, 0.6f, 0.7f));
    light->SetSpecular(crColorRGBA(0.7f, 0.8f, 0.9f, 1.f));
    crMatrix44 inv;
    Rotated(0.5f).GetInverse(&inv);
    // The light is turned within its owner, so light-to-world and local-to-world differ. Without
    // the turn, the check of the derived owner transform could not tell one from the other.
    light->SetLightToLocal(Rotated(0.5f), inv);
    PlaceAt(light, crVector3(1, 2, 3));
    light->ISetSceneNode(nodeKey);
    ASSERT_TRUE(Ref(light, region, voLightInfo::kVisRegion));
    c.fConfigure(light);
    // The node takes the light into its pool through queued messages, so the queue is run before
    // the record is taken.
    Drain();

    // A copy, because TakeRecord deletes the light; the pointer must not be used after that call.
    const crMatrix44 l2w = light->GetLightToWorld();
    const std::string bytes = TakeRecord(light);
    Drain();
    EXPECT_TRUE(node->GetLightPool().empty());

    crRef<voCreatable> hold(lighttest::ReadBack(fMgr, bytes), crStealRef);
    // hold adopts the object without counting, yet releases one reference at the end. This extra
    // one pays for it; otherwise that release would use up the key's reference and delete the
    // light under its key.
    hold->Ref(); // the key holds the first reference
    Drain();
    auto* back = voLightInfo::ConvertNoRef(hold.Get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ClassIndex(), c.fClass);
    EXPECT_EQ(back->GetKey(), key);
    EXPECT_EQ(back->GetAmbient(), crColorRGBA(0.1f, 0.2f, 0.3f, 1.f));
    EXPECT_EQ(back->GetDiffuse(), crColorRGBA(0.4f, 0.5f, 0.6f, 0.7f));
    EXPECT_EQ(back->GetSpecular(), crColorRGBA(0.7f, 0.8f, 0.9f, 1.f));
    EXPECT_TRUE(back->GetLightToLocal().Compare(Rotated(0.5f), 1e-6f));
    EXPECT_TRUE(back->GetLightToWorld().Compare(l2w, 1e-6f));
    // The owner's transform is derived from the stored ones.
    crMatrix44 l2wOwner;
    l2wOwner.MakeTranslateMat(crVector3(1, 2, 3));
    // Light-to-world is the owner's transform times light-to-local, so undoing the half-radian
    // turn must leave the plain move to (1, 2, 3). The tolerance is wider than above because the
    // result has been through a matrix product.
    EXPECT_TRUE(back->GetLocalToWorld().Compare(l2wOwner, 1e-5f));
    EXPECT_EQ(back->GetSceneNode(), nodeKey);
    // A light just read counts as dirty, so its volume is worked out on the first refresh.
    EXPECT_TRUE(back->GetVolFlags() & voLightInfo::kVolDirty);
    EXPECT_TRUE(back->IsRegisteredForRenderMsg());
    ASSERT_EQ(back->GetVisRegions().size(), 1u);
    EXPECT_EQ(back->GetVisRegions()[0], region);
    EXPECT_TRUE(back->GetVisSet().IsBitSet(static_cast<uint32_t>(region->GetIndex())));
    ASSERT_EQ(node->GetLightPool().size(), 1u);
    EXPECT_EQ(node->GetLightPool()[0], back);
    c.fCheck(back);

    // Comparing whole records also covers stored fields that no getter above looks at.
    EXPECT_EQ(lighttest::RecordOf(fMgr, back), bytes);
    // The region lives on in the resource manager while visMgr is a local, so the tie is cut
    // before visMgr goes.
    region->SetVisMgr(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LightRecordTest,
    testing::Values(RecordCase{"Directional", voDirectionalLightInfo::Index(), [](voLightInfo*) {},
                               [](voLightInfo*) {}},
                    RecordCase{"LimitedDirectional", voLimitedDirLightInfo::Index(),
                               [](voLightInfo* l) {
                                   auto* d = voLimitedDirLightInfo::ConvertNoRef(l);
                                   // Three different values, so that swapped fields would show.
                                   // Like the other numbers in these cases they are exact in a
                                   // float, which lets the checks ask for equality.
                                   d->SetWidth(2);
                                   d->SetHeight(4);
                                   d->SetDepth(8);
                               },
                               [](voLightInfo* l) {
                                   auto* d = voLimitedDirLightInfo::ConvertNoRef(l);
                                   EXPECT_EQ(d->GetWidth(), 2.f);
                                   EXPECT_EQ(d->GetHeight(), 4.f);
                                   EXPECT_EQ(d->GetDepth(), 8.f);
                               }},
                    RecordCase{"Omni", voOmniLightInfo::Index(),
                               [](voLightInfo* l) {
                                   auto* o = voOmniLightInfo::ConvertNoRef(l);
                                   o->SetConstantAttenuation(1);
                                   o->SetLinearAttenuation(2);
                                   o->SetQuadraticAttenuation(3);
                                   o->SetCutoffAttenuation(4);
                               },
                               [](voLightInfo* l) {
                                   auto* o = voOmniLightInfo::ConvertNoRef(l);
                                   EXPECT_EQ(o->GetConstantAttenuation(), 1.f);
                                   EXPECT_EQ(o->GetLinearAttenuation(), 2.f);
                                   EXPECT_EQ(o->GetQuadraticAttenuation(), 3.f);
                                   EXPECT_EQ(o->GetCutoffAttenuation(), 4.f);
                               }},
                    RecordCase{"Spot", voSpotLightInfo::Index(),
                               [](voLightInfo* l) {
                                   auto* s = voSpotLightInfo::ConvertNoRef(l);
                                   s->SetConstantAttenuation(1);
                                   // A new spot light has a linear attenuation of 1, so reading
                                   // back 0 shows that the stored value was taken. The falloff of
                                   // 2 differs from its default of 1 in the same way.
                                   s->SetLinearAttenuation(0);
                                   s->SetFalloff(2);
                                   s->SetSpotInner(0.25f);
                                   s->SetSpotOuter(0.5f);
                               },
                               [](voLightInfo* l) {
                                   auto* s = voSpotLightInfo::ConvertNoRef(l);
                                   EXPECT_EQ(s->GetConstantAttenuation(), 1.f);
                                   EXPECT_EQ(s->GetLinearAttenuation(), 0.f);
                                   EXPECT_EQ(s->GetFalloff(), 2.f);
                                   EXPECT_EQ(s->GetSpotInner(), 0.25f);
                                   EXPECT_EQ(s->GetSpotOuter(), 0.5f);
                               }}),
    [](const testing::TestParamInfo<RecordCase>& info) { return info.param.fName; });

// Each kind answers for its own index and every base, and for nothing else;
// a new light starts in the default visibility set with the kind's defaults.
TEST(voLightInfo, InterfacesAndDefaults) {
    struct Case {
        uint16_t fClass;
        // The indices that set this kind apart, its own and any light kind it derives from; the
        // bases shared by all four are added from common.
        std::vector<uint16_t> fAnswers;
    };
    const std::vector<uint16_t> common = {voLightInfoIDX, voObjInterfaceIDX, voSynchedObjectIDX,
                                          crKeyedObjectIDX, voReceiverIDX};
    const Case cases[] = {
        {voDirectionalLightInfoIDX, {voDirectionalLightInfoIDX}},
        {voLimitedDirLightInfoIDX, {voLimitedDirLightInfoIDX, voDirectionalLightInfoIDX}},
        {voOmniLightInfoIDX, {voOmniLightInfoIDX}},
        {voSpotLightInfoIDX, {voSpotLightInfoIDX, voOmniLightInfoIDX}},
    };
    for (const Case& c : cases) {
        crRef<voCreatable> cre(voFactory::Create(c.fClass), crStealRef);
        ASSERT_NE(cre, nullptr) << c.fClass;
        std::vector<uint16_t> answers = c.fAnswers;
        answers.insert(answers.end(), common.begin(), common.end());
        for (uint16_t idx : answers)
            EXPECT_EQ(cre->GetInterface(idx), cre.Get()) << c.fClass << " as " << idx;
        // Whatever is not in the answers must give null. A limited directional light answers as
        // directional but not as omni or spot, and no light answers as a region. An omni light is
        // likewise no spot, though a spot is an omni.
        for (uint16_t idx : {voDirectionalLightInfoIDX, voOmniLightInfoIDX, voSpotLightInfoIDX,
                             voLimitedDirLightInfoIDX, voVisRegionIDX}) {
            if (std::find(answers.begin(), answers.end(), idx) == answers.end()) {
                EXPECT_EQ(cre->GetInterface(idx), nullptr) << c.fClass << " as " << idx;
            }
        }
        auto* light = voLightInfo::ConvertNoRef(cre.Get());
        EXPECT_EQ(light->GetNumProperties(), 12);
        EXPECT_TRUE(light->GetVisSet().IsBitSet(0));
        EXPECT_TRUE(light->GetVisNot().Empty());
        EXPECT_EQ(light->GetVolFlags(), voLightInfo::kVolNone);
        EXPECT_EQ(light->IGetIsect(), nullptr); // no volume before the first refresh
    }
    // The factory makes only the concrete kinds; the shared base gives null.
    EXPECT_EQ(voFactory::Create(voLightInfoIDX), nullptr);
    voSpotLightInfo spot;
    EXPECT_EQ(spot.GetLinearAttenuation(), 1.f);
    // The default angles are in radians: pi/8 and pi/4, or 22.5 and 45 degrees.
    EXPECT_FLOAT_EQ(spot.GetSpotInner(), 0.3926991f);
    EXPECT_FLOAT_EQ(spot.GetSpotOuter(), 0.7853982f);
    EXPECT_EQ(spot.GetFalloff(), 1.f);
}

// A record whose region count cannot fit in the bytes left is refused
// before room is made for the regions.
TEST_F(LightTest, RegionCountBeyondTheRecordIsRefused) {
    voKey key = fMgr->AddKey("Light", voOmniLightInfoIDX);
    auto* light = new voOmniLightInfo;
    light->SetKey(key);
    std::string bytes = TakeRecord(light);
    // The count is the last word of the base record, before the four
    // attenuation floats.
    const size_t countAt = bytes.size() - 16 - 4;
    // Confirms that the offset really points at the count, which is zero for a light without
    // regions. If the record's layout changes, the test stops here and does not overwrite some
    // other field.
    ASSERT_EQ(bytes.substr(countAt, 4), std::string(4, '\0'));
    // Little-endian 0x7FFFFFFF, or 2147483647, the largest count that is still positive in a
    // signed 32-bit word.
    bytes.replace(countAt, 4, std::string("\xff\xff\xff\x7f", 4));
    crRef<voCreatable> hold(lighttest::ReadBack(fMgr, bytes), crStealRef);
    hold->Ref();
    auto* back = voOmniLightInfo::ConvertNoRef(hold.Get());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->GetVisRegions().empty());
    // An empty list alone would not show that the count was refused early: memory reserved for the
    // regions would remain visible in the capacity.
    EXPECT_LT(back->GetVisRegions().capacity(), 16u);
}

// ---- Strength, reach and volumes --------------------------------------------------------

// The strongest diffuse component decides whether a light counts at all.
TEST(voLightInfo, WeakDiffuseCountsAsZero) {
    struct Case {
        crColorRGBA fDiffuse;
        float fMax;
        bool fZero;
    };
    // The components count by absolute value and alpha is left out: -0.008 gives 0.008 although
    // alpha is 1. Below 0.01 the light is zero, while 0.01 itself still counts.
    const Case cases[] = {
        {{0.005f, -0.008f, 0.f, 1.f}, 0.008f, true},
        {{0.f, -0.5f, 0.25f, 1.f}, 0.5f, false},
        {{0.01f, 0.f, 0.f, 1.f}, 0.01f, false},
    };
    for (const Case& c : cases) {
        voDirectionalLightInfo light;
        light.SetDiffuse(c.fDiffuse);
        // Starting at -1, a value no case expects, shows up an output that was never written.
        float strength = -1.f, scale = -1.f;
        // This call refreshes the dirty light first, so the strength and the flags are read only
        // after it.
        light.GetStrengthAndScale(BoxAt(crPoint3(0, 0, -3)), strength, scale);
        EXPECT_FLOAT_EQ(light.GetMaxStrength(), c.fMax);
        EXPECT_EQ((light.GetVolFlags() & voLightInfo::kVolZero) != 0, c.fZero);
        EXPECT_FALSE(light.GetVolFlags() & voLightInfo::kVolDirty);
        EXPECT_FLOAT_EQ(strength, c.fZero ? 0.f : c.fMax);
        EXPECT_FLOAT_EQ(scale, c.fZero ? 0.f : 1.f);
    }
    // A disabled light gives nothing either, by property or enable message.
    voDirectionalLightInfo light;
    light.SetDiffuse(crColorRGBA(1, 1, 1, 1));
    crRef<voEnableMsg> off(new voEnableMsg(voEnableMsg::kDisable, voEnableMsg::kAll), crStealRef);
    EXPECT_TRUE(light.MsgReceive(off.Get()));
    float strength = -1.f, scale = -1.f;
    light.GetStrengthAndScale(BoxAt(crPoint3()), strength, scale);
    EXPECT_EQ(strength, 0.f);
    EXPECT_EQ(scale, 0.f);
}

TEST(voOmniLightInfo, RadiusFromTheAttenuation) {
    struct Case {
        const char* fName;
        float fC, fL, fQ, fCutoff, fAlpha;
        float fRadius;
    };
    // The radii fit the distance d at which C + L*d + Q*d*d reaches 15 * alpha * C. Linear: 1 + 14
    // = 15. Brighter: 1 + 2 * 14.5 = 30. Quadratic: d*d = 14, so d is sqrt(56) / 2. With alpha 0,
    // 1 + d*d = 0 has no solution and the radius is 0; with C = 0 no positive distance is left.
    // The cutoff is the radius when L and Q are both 0.
    const Case cases[] = {
        {"linear", 1, 1, 0, 0, 1, 14.f},
        {"linear, brighter", 1, 2, 0, 0, 2, 14.5f},
        {"linear, no constant", 0, 1, 0, 0, 1, 0.f},
        {"quadratic", 1, 0, 1, 0, 1, std::sqrt(56.f) / 2.f},
        {"quadratic, no real root", 1, 0, 1, 0, 0, 0.f},
        {"quadratic, negative root", 0, 1, 1, 0, 1, 0.f},
        {"cutoff only", 0, 0, 0, 10, 1, 10.f},
        {"nothing", 0, 0, 0, 0, 1, 0.f},
    };
    for (const Case& c : cases) {
        voOmniLightInfo light;
        light.SetDiffuse(crColorRGBA(1, 1, 1, c.fAlpha));
        light.SetConstantAttenuation(c.fC);
        light.SetLinearAttenuation(c.fL);
        light.SetQuadraticAttenuation(c.fQ);
        light.SetCutoffAttenuation(c.fCutoff);
        EXPECT_NEAR(light.GetRadius(), c.fRadius, 1e-5f) << c.fName;
        // The bounding sphere follows the radius once refreshed; an
        // unattenuated light has none.
        light.RefreshIfDirty();
        auto* sphere = voSphereIsect::ConvertNoRef(light.IGetIsect());
        // What decides is the attenuation and not the radius: "linear, no constant" has radius 0
        // and still gets a sphere, of radius 0.
        if (c.fL == 0 && c.fQ == 0 && c.fCutoff == 0) {
            EXPECT_EQ(sphere, nullptr) << c.fName;
        } else {
            ASSERT_NE(sphere, nullptr) << c.fName;
            EXPECT_NEAR(sphere->GetRadius(), c.fRadius, 1e-5f) << c.fName;
        }
    }
}

// Strength over distance, with the light placed away from the origin: a
// dirty light is refreshed before it answers.
TEST(voOmniLightInfo, StrengthOverDistance) {
    struct Case {
        const char* fName;
        float fC, fL, fQ, fCutoff;
        float fDist;
        float fStrength;
    };
    // With a strongest diffuse component of 1, the strength is 1 / (C + L*d + Q*d*d): linear at 3
    // gives 1 / 4, quadratic at 3 gives 1 / 10, and a constant of 2 gives 0.5 at any distance. A
    // cutoff alone gives full strength inside and nothing outside. At the light itself the linear
    // divisor is 0, and the answer must be 1, not infinity.
    const Case cases[] = {
        {"cutoff, beyond", 0, 0, 0, 10, 12, 0.f}, {"cutoff, within", 0, 0, 0, 10, 9, 1.f},
        {"constant only", 2, 0, 0, 0, 7, 0.5f},   {"linear", 1, 1, 0, 0, 3, 0.25f},
        {"quadratic", 1, 0, 1, 0, 3, 0.1f},       {"linear, at the light", 0, 1, 0, 0, 0, 1.f},
    };
    for (const Case& c : cases) {
        voOmniLightInfo light;
        PlaceAt(&light, crVector3(5, 5, 5));
        light.SetDiffuse(crColorRGBA(1, 0.5f, 0, 1));
        light.SetConstantAttenuation(c.fC);
        light.SetLinearAttenuation(c.fL);
        light.SetQuadraticAttenuation(c.fQ);
        light.SetCutoffAttenuation(c.fCutoff);
        float strength = -1.f, scale = -1.f;
        light.GetStrengthAndScale(BoxAt(crPoint3(5, 5 + c.fDist, 5)), strength, scale);
        // One per cent of the expected strength, plus a small absolute part so that the case
        // expecting 0 has some tolerance as well.
        EXPECT_NEAR(strength, c.fStrength, c.fStrength * 0.01f + 1e-6f) << c.fName;
        EXPECT_EQ(scale, 1.f) << c.fName;
        EXPECT_FALSE(std::isnan(strength)) << c.fName;
    }
}

TEST(voSpotLightInfo, StrengthInsideAndOutsideTheCone) {
    // Shines down -Z from (0, 0, 10); inner 22.5 and outer 45 degrees.
    struct Case {
        const char* fName;
        float fDegrees; // from the axis
        float fStrength;
    };
    const float cosOuter = std::cos(0.7853982f);
    // The inner cosine is interpolated between cos 0 = 1 and cos 45 = 0.7071, giving 0.8536, where
    // the true cosine of 22.5 degrees is 0.9239. At 35 degrees the strength is therefore (0.8192 -
    // 0.7071) / (0.8536 - 0.7071), about 0.765.
    const float cosInner = 0.5f * (1.f + cosOuter); // the table's value halfway to pi/4
    const Case cases[] = {
        {"on the axis", 0, 1.f},
        {"inside the inner cone", 20, 1.f},
        {"between the cones", 35, (std::cos(35 * 0.017453292f) - cosOuter) / (cosInner - cosOuter)},
        {"outside the outer cone", 50, 0.f},
        {"behind the light", 170, 0.f},
    };
    for (const Case& c : cases) {
        voSpotLightInfo light;
        PlaceAt(&light, crVector3(0, 0, 10));
        light.SetDiffuse(crColorRGBA(1, 1, 1, 1));
        light.SetConstantAttenuation(1);
        // A spot starts with a linear attenuation of 1. Zeroing it takes distance out of the
        // result, so only the angle matters.
        light.SetLinearAttenuation(0);
        const float a = c.fDegrees * 0.017453292f;
        // A point 6 units from the light, turned away from its axis in the XZ plane: 0 degrees
        // gives (0, 0, 4), and 170 degrees lands above the light, near z = 15.9.
        const crPoint3 at(6 * std::sin(a), 0, 10 - 6 * std::cos(a));
        float strength = -1.f, scale = -1.f;
        light.GetStrengthAndScale(BoxAt(at), strength, scale);
        EXPECT_NEAR(strength, c.fStrength, 0.02f) << c.fName;
        EXPECT_EQ(scale, 1.f) << c.fName;
    }
}

// The spot's cone takes the outer angle, and is capped at the radius only
// while the light is attenuated.
TEST(voSpotLightInfo, ConeFollowsAngleAndReach) {
    voSpotLightInfo spot;
    spot.SetSpotOuter(0.5f);
    spot.SetConstantAttenuation(1);
    spot.SetLinearAttenuation(1);
    spot.SetDiffuse(crColorRGBA(1, 1, 1, 1));
    spot.RefreshIfDirty();
    auto* cone = voConeIsect::ConvertNoRef(spot.IGetIsect());
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(cone->GetAngle(), 0.5f);
    EXPECT_TRUE(cone->IsCapped());
    // The same reach as an omni light with these values: 1 + 14 = 15.
    EXPECT_FLOAT_EQ(cone->GetLength(), 14.f);
    spot.SetConstantAttenuation(0); // radius 0: uncapped
    spot.RefreshIfDirty();
    EXPECT_FALSE(cone->IsCapped());
    // The refresh changes the cone in place, so the pointer taken before it still holds.
    EXPECT_EQ(spot.IGetIsect(), cone);
}

TEST(voLightInfo, DirectionTowardsTheLight) {
    voSpotLightInfo spot;
    voOmniLightInfo omni;
    voDirectionalLightInfo dir;
    for (voLightInfo* l : std::vector<voLightInfo*>{&spot, &omni, &dir})
        PlaceAt(l, crVector3(0, 0, 10));
    // A directional light gives the same answer for every point, its own +Z axis in world space.
    // The spot below does so too, using its axis and not the line to the point.
    const crVector3 up = dir.GetNegativeWorldDirection(crPoint3(3, 3, 3));
    EXPECT_EQ(up, crVector3(0, 0, 1));
    EXPECT_EQ(spot.GetNegativeWorldDirection(crPoint3(3, 3, 3)), crVector3(0, 0, 1));
    EXPECT_EQ(spot.GetWorldDirection(), crVector3(0, 0, -1));
    // For an omni light the point matters. This one lies 4 units along +Y from the light, so the
    // way back to it is -Y.
    const crVector3 toOmni = omni.GetNegativeWorldDirection(crPoint3(0, 4, 10));
    EXPECT_NEAR(toOmni.fY, -1.f, 0.005f);
    EXPECT_NEAR(toOmni.fZ, 0.f, 1e-6f);
}

// ---- References -----------------------------------------------------------------------------

TEST_F(LightTest, ForcedProjectionByKeyName) {
    struct Case {
        const char* fName;
        bool fForced;
    };
    // The key name must start with "RTPatternLight" in exactly this case, and anything may follow.
    // One letter short, the text further inside the name, or lower case does not count.
    const Case cases[] = {
        {"RTPatternLight", true},    {"RTPatternLight01", true},  {"RTPatternLigh", false},
        {"MyRTPatternLight", false}, {"rtpatternlight01", false},
    };
    auto* layer = fMgr->AddLoaded<voLayer>("Layer");
    for (const Case& c : cases) {
        auto* light = fMgr->AddLoaded<voSpotLightInfo>(c.fName);
        EXPECT_TRUE(Ref(light, layer, voLightInfo::kProjection)) << c.fName;
        EXPECT_EQ(light->GetProjection(), layer) << c.fName;
        EXPECT_EQ(light->GetProperty(voLightInfo::kLPForceProj), c.fForced) << c.fName;
        // An object that is no layer leaves no projection, and removing
        // clears it.
        Ref(light, light, voLightInfo::kProjection);
        EXPECT_EQ(light->GetProjection(), nullptr) << c.fName;
        // Set once more so that the removal has a projection to clear.
        Ref(light, layer, voLightInfo::kProjection);
        Ref(light, layer, voLightInfo::kProjection, voRefMsg::kOnRemove);
        EXPECT_EQ(light->GetProjection(), nullptr) << c.fName;
    }
}

// Regions set and clear their bits; a region that replaces the normal set
// takes the light out of it for good; a second reference changes nothing.
TEST_F(LightTest, VisibilityRegionsSetTheLightsBits) {
    voVisMgr visMgr;
    auto* replacing = fMgr->AddLoaded<voVisRegion>("Replacing"); // kReplaceNormal by default
    auto* keeping = fMgr->AddLoaded<voVisRegion>("Keeping");
    keeping->SetProperty(voVisRegion::kReplaceNormal, false);
    auto* excluding = fMgr->AddLoaded<voVisRegion>("Excluding");
    excluding->SetProperty(voVisRegion::kIsNot, true);
    // The regions need their indices before the light refers to them, since those indices are the
    // bits it sets.
    for (voVisRegion* r : {replacing, keeping, excluding})
        r->SetVisMgr(&visMgr);
    const auto bit = [](voVisRegion* r) { return static_cast<uint32_t>(r->GetIndex()); };

    auto* light = fMgr->AddLoaded<voOmniLightInfo>("Light");
    Ref(light, keeping, voLightInfo::kVisRegion);
    EXPECT_TRUE(light->GetVisSet().IsBitSet(0));
    EXPECT_TRUE(light->GetVisSet().IsBitSet(bit(keeping)));
    Ref(light, replacing, voLightInfo::kVisRegion);
    // The repeat must not list the region twice: the count below is 3 after four references.
    Ref(light, replacing, voLightInfo::kVisRegion);
    EXPECT_FALSE(light->GetVisSet().IsBitSet(0));
    EXPECT_TRUE(light->GetVisSet().IsBitSet(bit(replacing)));
    Ref(light, excluding, voLightInfo::kVisRegion);
    EXPECT_TRUE(light->GetVisNot().IsBitSet(bit(excluding)));
    EXPECT_EQ(light->GetVisRegions().size(), 3u);
    Ref(light, light, voLightInfo::kVisRegion); // not a region: ignored
    EXPECT_EQ(light->GetVisRegions().size(), 3u);

    // Removal and destruction have the same effect: the region's bit is cleared and the region
    // leaves the list. Only the bit of keeping is left; bit 0 does not come back with the
    // replacing region gone.
    Ref(light, replacing, voLightInfo::kVisRegion, voRefMsg::kOnRemove);
    Ref(light, excluding, voLightInfo::kVisRegion, voRefMsg::kOnDestroy);
    EXPECT_FALSE(light->GetVisSet().IsBitSet(0));
    EXPECT_FALSE(light->GetVisSet().IsBitSet(bit(replacing)));
    EXPECT_TRUE(light->GetVisSet().IsBitSet(bit(keeping)));
    EXPECT_TRUE(light->GetVisNot().Empty());
    EXPECT_EQ(light->GetVisRegions().size(), 1u);
    for (voVisRegion* r : {replacing, keeping, excluding})
        r->SetVisMgr(nullptr);
}

// A soft volume scales the light at the box centre.
TEST_F(LightTest, SoftVolumeScalesTheStrength) {
    auto* soft = fMgr->AddLoaded<voSoftVolumeSimple>("Soft");
    crRef<voSphereIsect> sphere(new voSphereIsect, crStealRef); // radius 1 at the origin
    soft->SetVolume(sphere.Get());
    soft->SetDistance(2.f);
    auto* light = fMgr->AddLoaded<voDirectionalLightInfo>("Light");
    light->SetDiffuse(crColorRGBA(0.5f, 0, 0, 1));
    Ref(light, soft, voLightInfo::kSoftVolume);
    ASSERT_EQ(light->GetSoftVolume(), soft);
    float strength = 0.f, scale = 0.f;
    // The box centre is 2 from the origin, so 1 outside the sphere and halfway through the soft
    // distance of 2. The scale is 1 - 1/2 = 0.5, and the strength is 0.5 * 0.5 = 0.25.
    light->GetStrengthAndScale(BoxAt(crPoint3(2, 0, 0), 0.1f), strength, scale);
    EXPECT_NEAR(scale, 0.5f, 1e-5f);
    EXPECT_NEAR(strength, 0.25f, 1e-5f);
    Ref(light, soft, voLightInfo::kSoftVolume, voRefMsg::kOnRemove);
    EXPECT_EQ(light->GetSoftVolume(), nullptr);
}

// Moving a light with a projection refreshes it at once and hands the
// projection matrix to the plain layer at the bottom of the projection's
// chain; without a projection the light stays dirty.
TEST_F(LightTest, MovingAProjectorUpdatesItsLayer) {
    auto* layer = fMgr->AddLoaded<voLayer>("Layer");
    auto* light = fMgr->AddLoaded<voLimitedDirLightInfo>("Light");
    light->SetWidth(2);
    light->SetHeight(4);
    light->SetDepth(8);
    PlaceAt(light, crVector3(1, 2, 3));
    EXPECT_TRUE(light->GetVolFlags() & voLightInfo::kVolDirty);
    EXPECT_TRUE(crMatrix44(layer->GetTransform()).IsIdentity());

    Ref(light, layer, voLightInfo::kProjection);
    // The position is the same as before; setting the transform is enough to cause the refresh now
    // that a projection is there.
    PlaceAt(light, crVector3(1, 2, 3));
    EXPECT_FALSE(light->GetVolFlags() & voLightInfo::kVolDirty);
    // The box corner (-1, -2, 0) in light space maps to (0, 1, 0) and the far
    // corner (1, 2, -8) to (1, 0, -1).
    const crMatrix44& proj = layer->GetTransform();
    // The light sits at (1, 2, 3) without a turn, so the corners in world space are (-1, -2, 0)
    // and (1, 2, -8) plus that offset. Texture Y runs against the light's Y, which is why the low
    // corner maps to 1.
    const crPoint3 nearCorner = proj * crPoint3(0, 0, 3);
    const crPoint3 farCorner = proj * crPoint3(2, 4, -5);
    EXPECT_NEAR(nearCorner.fX, 0.f, 1e-6f);
    EXPECT_NEAR(nearCorner.fY, 1.f, 1e-6f);
    EXPECT_NEAR(nearCorner.fZ, 0.f, 1e-6f);
    EXPECT_NEAR(farCorner.fX, 1.f, 1e-6f);
    EXPECT_NEAR(farCorner.fY, 0.f, 1e-6f);
    EXPECT_NEAR(farCorner.fZ, -1.f, 1e-6f);
    // The box volume was built by the refresh and placed with the light.
    auto* planes = voParallelIsect::ConvertNoRef(light->IGetIsect());
    ASSERT_NE(planes, nullptr);
    EXPECT_EQ(planes->GetNumPlanes(), 3);
    // The box spans z from 3 down to -5. A small box at z = -1 is wholly inside, and one at z = 4
    // lies in front of the near face.
    EXPECT_EQ(planes->Test(BoxAt(crPoint3(1, 2, -1), 0.1f)), kVolumeClear);
    EXPECT_EQ(planes->Test(BoxAt(crPoint3(1, 2, 4), 0.1f)), kVolumeCulled);
}

// A spot projector maps its cone into texture space between a near plane
// and its reach (or 1 to 1000 when it reaches less than 1 unit).
TEST_F(LightTest, SpotProjectionSpansItsReach) {
    struct Case {
        const char* fName;
        float fConst;
        float fYon, fHither;
    };
    // The constant selects the case, with linear attenuation and alpha both 1: 1 gives a radius of
    // 14, and 0 gives a radius of 0, so the fallback range applies.
    const Case cases[] = {
        {"reach of 14", 1.f, 14.f, 1.f},
        {"no reach", 0.f, 1000.f, 1.f},
    };
    auto* layer = fMgr->AddLoaded<voLayer>("Layer");
    for (const Case& c : cases) {
        auto* spot = fMgr->AddLoaded<voSpotLightInfo>(c.fName);
        spot->SetDiffuse(crColorRGBA(1, 1, 1, 1));
        spot->SetConstantAttenuation(c.fConst);
        spot->SetLinearAttenuation(1);
        spot->SetSpotOuter(0.5f);
        // The layer has to be attached before the light is placed, because a move refreshes at
        // once only when there is a projection.
        Ref(spot, layer, voLightInfo::kProjection);
        PlaceAt(spot, crVector3(0, 0, 10));
        // Half the cotangent of the outer angle. At depth d the cone's edge is at x = d *
        // tan(0.5), so k * x is 0.5 * d. With the 0.5 * d from the third column and a division by
        // d, the two edges land on 1 and 0.
        const float k = 0.5f * std::cos(0.5f) / std::sin(0.5f);
        crMatrix44 p;
        p.fMap[0][0] = k;
        p.fMap[0][2] = -0.5f;
        p.fMap[1][1] = -k;
        p.fMap[1][2] = -0.5f;
        // The only entry that depends on the reach: -14 / 13 in the first case and -1000 / 999 in
        // the second.
        p.fMap[2][2] = -c.fYon / (c.fYon - c.fHither);
        p.fMap[3][2] = -1.f;
        // Replaces the identity's 1, so that w is exactly the distance in front of the light.
        p.fMap[3][3] = 0.f;
        p.NotIdentity();
        // The right-hand matrix acts first: a world point goes into light space and then through
        // the projection.
        const crMatrix44 expected = p * spot->GetWorldToLight();
        EXPECT_TRUE(spot->IGetWorldToProj().Compare(expected, 1e-3f)) << c.fName;
        EXPECT_TRUE(crMatrix44(layer->GetTransform()).Compare(expected, 1e-3f)) << c.fName;
    }
}

} // namespace
