/*
 * Checks what applicators do with the value of their channel: they evaluate it at a given time and
 * write the result into a target, either as a transform with its inverse or as a property of a
 * light. TestTarget stands in for the scene object and counts the writes, which lets a test tell
 * an unchanged value from one that was never written. Constant channels supply the input, so each
 * expected number can be worked out by hand. Further tests cover merging channels into a blend
 * tree, the applicators that carry state from one call to the next, and the stored record.
 */
#include "CoreLib/crStream.h"
#include "voAnimation/voAnimationCreatable.h"
#include "voGLight/voGLightCreatable.h"
#include "voGLight/voLightApplicators.h"
#include "voGLight/voLightInfo.h"
#include "voInterp/voInterpCreatable.h"

#include "PubUtilLib/voInterp/InterpTestSupport.h"
#include "support/GameClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A unit quaternion holds the sine and cosine of half the angle. For a quarter turn both are about
// 0.7071, and the result takes (1, 0, 0) to (0, 1, 0).
crQuat AboutZ(float radians) {
    return crQuat(0.f, 0.f, std::sin(radians / 2), std::cos(radians / 2));
}

// Only the translation is set; rotation and scale keep their defaults, so the matrix made from
// these parts just moves points.
crAffineParts Translation(float x, float y, float z) {
    crAffineParts p;
    p.fT = crVector3(x, y, z);
    return p;
}

void ExpectTriple(const crScalarTriple& v, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(v.fX, x, tol);
    EXPECT_NEAR(v.fY, y, tol);
    EXPECT_NEAR(v.fZ, z, tol);
}

// A default crMatrix44 is the identity. The product is compared within a tolerance, because
// rounding in the inverse rarely gives exact zeros and ones.
void ExpectInverse(const crMatrix44& m, const crMatrix44& inv) {
    EXPECT_TRUE((m * inv).Compare(crMatrix44(), 1e-5f));
}

// The object an applicator writes into: its transform, optionally a light.
class TestTarget : public voAGApplicatorTarget {
public:
    bool GetLocalToParent(crMatrix44& l2p, crMatrix44& p2l) override {
        l2p = fL2P;
        p2l = fP2L;
        // A false result tells the applicator that there is no transform to write, although both
        // matrices have been filled in.
        return fHasTransform;
    }
    void SetLocalToParent(const crMatrix44& l2p, const crMatrix44& p2l) override {
        fL2P = l2p;
        fP2L = p2l;
        ++fSets;
    }
    // Only flushes that start from the root are counted.
    void FlushTransform(bool fromRoot) override { fFlushes += fromRoot ? 1 : 0; }
    // The light answers for each of its classes, as a scene object's does.
    voObjInterface* GetGenericInterface(uint16_t) override { return fLight; }

    // Sets the position without touching fSets, so that the count afterwards holds the
    // applicator's writes alone.
    void Place(const crMatrix44& l2p) {
        fL2P = l2p;
        l2p.GetInverse(&fP2L);
    }

    bool fHasTransform = true;
    crMatrix44 fL2P, fP2L;
    // Not owned: it points to a light on the test's stack, and null means a target without a
    // light.
    voSpotLightInfo* fLight = nullptr;
    int fSets = 0;
    int fFlushes = 0;
};

// The returned crRef takes over the reference from new, so the applicator goes with its last
// crRef. In the form Make<T>(&channel)->IApply(...) it lives until the end of that statement,
// which is long enough for one write.
template <class T>
crRef<T> Make(voAGChannel* channel = nullptr, const char* name = "bone") {
    return crRef<T>(new T(channel, name), crStealRef);
}

TEST(voAGApplicator, MatrixApplicatorWritesTheTransformAndItsInverse) {
    crAffineParts parts = Translation(1, 2, 3);
    parts.fQ = AboutZ(kPi / 2);
    parts.fK = crVector3(2, 2, 2);
    voMatrixConstant channel("bone", parts);
    auto app = Make<voMatrixChannelApplicator>(&channel);
    EXPECT_EQ(app->GetPinType(), kAGPinTransform);
    TestTarget target;
    app->IApply(&target, 0.0);
    ExpectTriple(target.fL2P.GetTranslate(), 1, 2, 3);
    // Scale comes first, then rotation, then translation: (1, 0, 0) becomes (2, 0, 0), then (0, 2,
    // 0), then (1, 4, 3).
    ExpectTriple(target.fL2P * crPoint3(1, 0, 0), 1, 4, 3);
    ExpectInverse(target.fL2P, target.fP2L);

    // Nothing to write into, or nothing of the right family: nothing happens.
    TestTarget bare;
    bare.fHasTransform = false;
    app->IApply(&bare, 0.0);
    EXPECT_EQ(bare.fSets, 0);
    // A point channel gives no matrix, so the matrix applicator skips the write, and the count
    // stays at the 1 left by the first call.
    voPointConstant point("bone", crPoint3());
    app->SetChannel(&point);
    app->IApply(&target, 0.0);
    EXPECT_EQ(target.fSets, 1);
    app->SetChannel(nullptr);
    app->IApply(&target, 0.0);
    EXPECT_EQ(target.fSets, 1);
}

TEST(voAGApplicator, RefusedMergeAppendsAPointApplicatorThatOverridesTheTranslation) {
    voMatrixConstant matrix("bone", Translation(1, 1, 1));
    voPointConstant point("bone", crPoint3(7, 8, 9));
    voScalarConstant blend("blend", 1.f);
    auto modApp = Make<voMatrixChannelApplicator>(&matrix);
    auto clipApp = Make<voPointChannelApplicator>(&point);

    // The channel modifier offers the clip's channel to its applicator...
    EXPECT_EQ(modApp->MergeChannel(clipApp.Get(), &point, &blend, 0), nullptr);
    EXPECT_EQ(modApp->GetChannel(), &matrix);
    // ...and, refused, appends a copy of the clip's applicator.
    clipApp->Enable(false);
    crRef<voAGApplicator> copy(clipApp->CloneWithChannel(&point), crStealRef);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->ClassIndex(), voPointChannelApplicatorIDX);
    EXPECT_EQ(copy->GetChannel(), &point);
    EXPECT_EQ(copy->GetChannelName(), ST::string("bone"));
    EXPECT_FALSE(copy->IsEnabled());
    copy->Enable(true);

    TestTarget target;
    // Without crStealRef the crRef adds a reference of its own, which is needed here because
    // modApp keeps and later drops the first one.
    crRef<voAGApplicator> apps[] = {crRef<voAGApplicator>(modApp.Get()), copy};
    // The matrix applicator writes the whole transform, with translation (1, 1, 1), and the point
    // applicator then replaces the translation alone. In the opposite order the matrix would wipe
    // out (7, 8, 9).
    for (auto& app : apps)
        app->IApply(&target, 0.0); // applied in order
    ExpectTriple(target.fL2P.GetTranslate(), 7, 8, 9);
    ExpectInverse(target.fL2P, target.fP2L);
}

TEST(voAGApplicator, MergeTakesBlendsOrKeepsTheTree) {
    voMatrixConstant a("bone", Translation(1, 0, 0));
    voMatrixConstant b("bone", Translation(3, 0, 0));
    voScalarConstant blend("blend", 0.5f);
    auto clipApp = Make<voMatrixChannelApplicator>(&b);

    auto app = Make<voMatrixChannelApplicator>();
    // With no tree to blend into, the offered channel itself becomes the tree and the blend value
    // plays no part.
    EXPECT_EQ(app->MergeChannel(clipApp.Get(), &a, &blend, 0), &a); // no tree yet
    voAGChannel* merged = app->MergeChannel(clipApp.Get(), &b, &blend, 0);
    ASSERT_NE(voMatrixBlend::ConvertNoRef(merged), nullptr);
    EXPECT_EQ(app->GetChannel(), merged);
    TestTarget target;
    app->IApply(&target, 0.0);
    // Half of 1 and half of 3 make 2.
    ExpectTriple(target.fL2P.GetTranslate(), 2, 0, 0);

    // A node of another family leaves the tree as it is and counts as merged.
    voPointConstant point("bone", crPoint3());
    // Unlike the refusal in the test above, the result is not null: the clip's applicator is of a
    // class that blends, and only the channel offered is of the wrong family. The caller gets the
    // old tree back.
    EXPECT_EQ(app->MergeChannel(clipApp.Get(), &point, &blend, 0), merged);
    EXPECT_EQ(app->GetChannel(), merged);
    // The blend node was made inside MergeChannel and not by this test, which drops its reference
    // by hand once the last check is done.
    merged->UnRef();
}

TEST(voAGApplicator, WhoBlendsWithWhomAndWhoIsDeleted) {
    auto plain = Make<voMatrixChannelApplicator>();
    auto diff = Make<voMatrixDifferenceApp>();
    auto delayed = Make<voMatrixDelayedCorrectionApplicator>();
    auto point = Make<voPointChannelApplicator>();
    auto omni = Make<voOmniApplicator>();

    EXPECT_TRUE(plain->CanBlend(plain.Get()));
    // Blending is not symmetric: a plain matrix applicator refuses the difference applicator,
    // while the loop below shows the difference applicator accepting the plain one.
    EXPECT_FALSE(plain->CanBlend(diff.Get()));
    EXPECT_FALSE(plain->CanBlend(point.Get()));
    // The casts give both pointers one type, which the braced list needs.
    for (voAGApplicator* root :
         {static_cast<voAGApplicator*>(diff.Get()), static_cast<voAGApplicator*>(delayed.Get())}) {
        EXPECT_TRUE(root->CanBlend(plain.Get()));
        EXPECT_TRUE(root->CanBlend(diff.Get()));
        EXPECT_TRUE(root->CanBlend(delayed.Get()));
        EXPECT_FALSE(root->CanBlend(point.Get()));
        EXPECT_FALSE(root->AutoDelete());
        EXPECT_EQ(root->GetPinType(), kAGPinTransform);
    }
    EXPECT_TRUE(plain->AutoDelete());
    EXPECT_TRUE(omni->AutoDelete());
    EXPECT_EQ(omni->GetPinType(), kAGPinUnknown);
    EXPECT_FALSE(plain->CanCombine(point.Get()));
    EXPECT_EQ(voFactory::Create(voAGApplicatorIDX), nullptr);
}

TEST(voAGApplicator, LightApplicatorsChangeARealLight) {
    voPointConstant color("light", crPoint3(0.25f, 0.5f, 0.75f));
    voScalarConstant value("light", 90.f);
    voSpotLightInfo light;
    TestTarget target;
    target.fLight = &light;

    Make<voLightDiffuseApplicator>(&color)->IApply(&target, 0.0);
    Make<voLightAmbientApplicator>(&color)->IApply(&target, 0.0);
    Make<voLightSpecularApplicator>(&color)->IApply(&target, 0.0);
    // The channel has three components, so the alpha of 1 comes from the applicator.
    const crColorRGBA expected(0.25f, 0.5f, 0.75f, 1.f);
    EXPECT_EQ(light.GetDiffuse(), expected);
    EXPECT_EQ(light.GetAmbient(), expected);
    EXPECT_EQ(light.GetSpecular(), expected);
    EXPECT_TRUE(light.GetProperty(voLightInfo::kLPHasSpecular));
    EXPECT_TRUE(light.GetVolFlags() & voLightInfo::kVolDirty);

    Make<voSpotOuterApplicator>(&value)->IApply(&target, 0.0);
    EXPECT_FLOAT_EQ(light.GetSpotOuter(), 0.7853982f); // a 90 degree cone: 45 degrees each side
    // The same constant serves all the scalar applicators. Each one reads it when applied, so the
    // value must be set before the call it is meant for.
    value.Set(30.f);
    Make<voSpotInnerApplicator>(&value)->IApply(&target, 0.0);
    // The channel holds the full cone in degrees and the light half of it in radians: 30 degrees
    // become 15, about 0.2618.
    EXPECT_FLOAT_EQ(light.GetSpotInner(), 30.f * 0.017453292f * 0.5f);

    value.Set(0.5f);
    Make<voOmniApplicator>(&value)->IApply(&target, 0.0);
    value.Set(0.25f);
    Make<voOmniSqApplicator>(&value)->IApply(&target, 0.0);
    value.Set(0.125f);
    Make<voOmniCutoffApplicator>(&value)->IApply(&target, 0.0);
    EXPECT_EQ(light.GetLinearAttenuation(), 0.5f);
    EXPECT_EQ(light.GetQuadraticAttenuation(), 0.25f);
    EXPECT_EQ(light.GetCutoffAttenuation(), 0.125f);

    // The light takes what the applicators wrote when it is next refreshed:
    // the new diffuse counts as strong enough.
    light.RefreshIfDirty();
    // The largest component of the diffuse colour, (0.25, 0.5, 0.75), is the strength.
    EXPECT_FLOAT_EQ(light.GetMaxStrength(), 0.75f);
    EXPECT_FALSE(light.GetVolFlags() & (voLightInfo::kVolZero | voLightInfo::kVolDirty));

    // Scalar applicators write nothing; lights are left alone without a light
    // or with a channel of another family. A black specular turns the
    // specular property off again.
    Make<voScalarChannelApplicator>(&value)->IApply(&target, 0.0);
    TestTarget dark;
    Make<voLightDiffuseApplicator>(&color)->IApply(&dark, 0.0);
    // A colour channel given to an applicator that wants a scalar is ignored, so the attenuation
    // keeps the 0.5 written earlier.
    Make<voOmniApplicator>(&color)->IApply(&target, 0.0);
    EXPECT_EQ(light.GetLinearAttenuation(), 0.5f);
    // None of the applicators above, on the light or otherwise, wrote to the transform of this
    // target.
    EXPECT_EQ(target.fSets, 0);
    voPointConstant black("light", crPoint3(0.f, 0.f, 0.f));
    Make<voLightSpecularApplicator>(&black)->IApply(&target, 0.0);
    EXPECT_FALSE(light.GetProperty(voLightInfo::kLPHasSpecular));
}

TEST(voAGApplicator, QuaternionApplicatorSetsAPureRotation) {
    voQuatConstant rot("bone", AboutZ(kPi / 2));
    TestTarget target;
    // Starting away from the origin shows that the applicator replaces the whole transform: the
    // translation of 5 is gone afterwards, not kept beside the rotation.
    target.Place(crMatrix44().MakeTranslateMat(crVector3(5, 5, 5)));
    Make<voQuatChannelApplicator>(&rot)->IApply(&target, 0.0);
    ExpectTriple(target.fL2P.GetTranslate(), 0, 0, 0);
    ExpectTriple(target.fL2P * crPoint3(1, 0, 0), 0, 1, 0);
    ExpectInverse(target.fL2P, target.fP2L);
}

TEST(voMatrixDifferenceApp, MovesByTheAnimationsMotionFromWhereTheObjectIs) {
    voMatrixConstant anim("root", Translation(1, 0, 0));
    auto app = Make<voMatrixDifferenceApp>(&anim);
    TestTarget target;
    // Reset takes the channel's pose at this time, (1, 0, 0), as the point from which movement is
    // measured. It knows nothing of the target, which may be placed afterwards.
    app->Reset(0.0);

    // Physics put the object somewhere; the animation has not moved.
    target.Place(crMatrix44().MakeTranslateMat(crVector3(10, 0, 0)));
    app->IApply(&target, 0.0);
    EXPECT_EQ(target.fSets, 0);
    ExpectTriple(target.fL2P.GetTranslate(), 10, 0, 0);

    // The animation moves by (2, 3, 0): so does the object, from where it is.
    anim.Set(Translation(3, 3, 0));
    app->IApply(&target, 0.0);
    EXPECT_EQ(target.fSets, 1);
    EXPECT_EQ(target.fFlushes, 1);
    ExpectTriple(target.fL2P.GetTranslate(), 12, 3, 0);
    ExpectInverse(target.fL2P, target.fP2L);

    // Movement under 0.0001 counts as none.
    anim.Set(Translation(3.00001f, 3, 0));
    app->IApply(&target, 0.0);
    EXPECT_EQ(target.fSets, 1);
}

TEST(voMatrixDelayedCorrectionApplicator, SpreadsACorrectionOverOneSecond) {
    test::GameClock clock;
    voMatrixConstant anim("root", Translation(0, 0, 0));
    auto app = Make<voMatrixDelayedCorrectionApplicator>(&anim);
    TestTarget target;
    const crMatrix44 correction = crMatrix44().MakeTranslateMat(crVector3(4, 0, 0));

    app->SetCorrection(correction); // the first only places the object
    app->IApply(&target, clock.Now());
    ExpectTriple(target.fL2P.GetTranslate(), 0, 0, 0);

    // From the second correction on, the offset fades out evenly over one second. The time it
    // starts from is the clock's at this call, so start has to be read with the clock unmoved.
    app->SetCorrection(correction);
    const double start = clock.Now();
    app->IApply(&target, start + 0.25);
    // At 0.25 seconds the offset is 4 * (1 - 0.25) = 3, at 0.75 it is 4 * (1 - 0.75) = 1, and at
    // one second nothing is left of it.
    ExpectTriple(target.fL2P.GetTranslate(), 3, 0, 0); // three quarters left
    ExpectInverse(target.fL2P, target.fP2L);
    app->IApply(&target, start + 0.75);
    ExpectTriple(target.fL2P.GetTranslate(), 1, 0, 0);
    app->IApply(&target, start + 1.0);
    ExpectTriple(target.fL2P.GetTranslate(), 0, 0, 0);

    app->Enable(false);
    // Earlier calls have already written, so the check is that the count does not rise while the
    // applicator is disabled.
    const int sets = target.fSets;
    app->IApply(&target, start + 2.0);
    EXPECT_EQ(target.fSets, sets);
}

TEST(voAGApplicator, RecordKeepsEnabledAndNameAndDropsTheChannel) {
    test::TestResMgrScope mgr;
    voScalarConstant value("light", 1.f);
    auto app = Make<voSpotOuterApplicator>(&value, "Spot01");
    app->Enable(false);
    crRAMStream stream;
    mgr->WriteCreatable(&stream, app.Get());
    // Two bytes of class index, one for the enabled flag, two for the length of the name and six
    // for the letters of "Spot01", 11 in all. This leaves no room for the channel.
    EXPECT_EQ(stream.GetEOF(), 2u + 1u + 2u + 6u);
    stream.Rewind();
    // ConvertNoRef adds no reference, so crStealRef takes over the one that came with the object
    // from ReadCreatable.
    crRef<voAGApplicator> back(voAGApplicator::ConvertNoRef(mgr->ReadCreatable(&stream)),
                               crStealRef);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ClassIndex(), voSpotOuterApplicatorIDX);
    EXPECT_FALSE(back->IsEnabled());
    EXPECT_EQ(back->GetChannelName(), ST::string("Spot01"));
    // An applicator read from a record has no channel until one is set.
    EXPECT_EQ(back->GetChannel(), nullptr);
}

} // namespace
