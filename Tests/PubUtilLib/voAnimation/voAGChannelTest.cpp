/*
 * Exercises the channel nodes that turn a time into a matrix, point, quaternion or scalar. Leaves
 * (constants and controller channels) are joined by blends, time scales, caches and combines into
 * a tree, and evaluating the root pulls values up from the leaves. MakeBlend and Detach return the
 * node that now stands at the root, so a caller must go on with the returned pointer. Matrix
 * blends also keep an optimised link that lets evaluation skip faded sides, and the tests check
 * that edits to the tree keep it current. The rest covers reference counts, record round trips and
 * time sources.
 */
#include "CoreLib/crStream.h"
#include "voAnimation/voAnimationCreatable.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voInterp/voInterpCreatable.h"
#include "voSDL/voSimpleStateVariable.h"

#include "PubUtilLib/voInterp/InterpTestSupport.h"
#include "support/GameClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A unit quaternion holds the sine and cosine of half the angle, hence the division by 2. For a
// quarter turn, z and w are both about 0.7071.
crQuat AboutZ(float radians) {
    return crQuat(0.f, 0.f, std::sin(radians / 2), std::cos(radians / 2));
}

// Sets the translation alone; rotation and scale keep the values a default crAffineParts has.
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

// Counts its evaluations, so that tests can see which sides a node reads.
class CountingMatrix : public voMatrixConstant {
public:
    explicit CountingMatrix(const crAffineParts& parts) : voMatrixConstant("counted", parts) {}
    // Counts before forwarding. The tests call Value on a blend and still see this counter move,
    // because a matrix blend reads its sides as affine parts.
    const crAffineParts& AffineValue(double time, bool peek) override {
        ++fCount;
        return voMatrixConstant::AffineValue(time, peek);
    }
    int fCount = 0;
};

// Scalar counterpart of the counter above. Overriding one Value would hide the inherited overloads
// of that name, so the using declaration brings them back for calls that pass just a time.
class CountingScalar : public voScalarConstant {
public:
    explicit CountingScalar(float v) : voScalarConstant("counted", v) {}
    const float& Value(double time, bool peek) override {
        ++fCount;
        return voScalarConstant::Value(time, peek);
    }
    using voScalarConstant::Value;
    int fCount = 0;
};

class CountingQuat : public voQuatConstant {
public:
    explicit CountingQuat(const crQuat& q) : voQuatConstant("counted", q) {}
    // The quaternion family is counted at the overload that takes just a time, while the scalar
    // one is counted at the overload with the peek flag.
    const crQuat& Value(double time) override {
        ++fCount;
        return voQuatConstant::Value(time);
    }
    using voQuatConstant::Value;
    int fCount = 0;
};

// Leaves live on the stack in these tests (a clip would own them); every
// node made by the tree code holds the one reference it was made with, and
// Adopt makes sure the test releases what is still in the tree at its end.
template <class T>
crRef<T> Adopt(voCreatable* made) {
    // ConvertNoRef gives null for a node of another type. The expectation then fails and the
    // returned reference is empty, so nothing is released through a wrong type. A null input
    // passes without a failure, so a test that needs a node must check for one.
    T* typed = T::ConvertNoRef(made);
    EXPECT_TRUE(typed != nullptr || made == nullptr);
    // Stealing takes over the reference the node was made with; adding another would leave the
    // count one too high at the end of the test.
    return crRef<T>(typed, crStealRef);
}

TEST(voMatrixChannel, PriorityDecidesWhereABlendGoes) {
    voMatrixConstant x("x", Translation(1, 0, 0));
    voMatrixConstant y("y", Translation(2, 0, 0));
    voMatrixConstant z("z", Translation(3, 0, 0));
    voScalarConstant bias("bias", 1.f);

    // Blending onto a leaf makes a new node with the leaf as side A and the argument as side B.
    auto* top = voMatrixBlend::ConvertNoRef(x.MakeBlend(&y, &bias, 10));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetChannelA(), &x);
    EXPECT_EQ(top->GetChannelB(), &y);
    EXPECT_EQ(top->GetPriority(), 10);

    // Lower priority: below the top blend, which still overrides it.
    EXPECT_EQ(top->MakeBlend(&z, &bias, 5), top);
    // The new blend took over top's A slot, so the tree now reads top(10)[below(5)[x, z], y].
    auto* below = voMatrixBlend::ConvertNoRef(top->GetChannelA());
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(below->GetChannelA(), &x);
    EXPECT_EQ(below->GetChannelB(), &z);
    EXPECT_EQ(below->GetPriority(), 5);

    // Equal or higher priority: a new blend on top.
    for (int32_t priority : {10, 20, -1}) {
        // Priority -1 means the priority of the blend it is called on, which is why 10 is expected
        // for it below.
        auto* newTop = voMatrixBlend::ConvertNoRef(top->MakeBlend(&z, &bias, priority));
        ASSERT_NE(newTop, nullptr);
        EXPECT_NE(newTop, top);
        EXPECT_EQ(newTop->GetChannelA(), top);
        EXPECT_EQ(newTop->GetPriority(), priority == -1 ? 10 : priority);
        // Releases the new root alone. Its side A, top, survives, so the next pass starts from the
        // same tree.
        newTop->UnRef();
    }

    // Another family leaves the tree as it is.
    voPointConstant point("p", crPoint3());
    // Priority 50 would go on top of 10 if the families matched, so getting top back shows that
    // the type decides before the priority does.
    EXPECT_EQ(top->MakeBlend(&point, &bias, 50), top);
    EXPECT_EQ(x.MakeBlend(&point, &bias, 0), &x);

    // Blends do not release their inputs when they go, so the test lets go of both nodes itself.
    below->UnRef();
    top->UnRef();
}

TEST(voMatrixChannel, BlendMadeWithoutAReadsTheNodeInsertedBelowIt) {
    voMatrixConstant b("b", Translation(2, 0, 0));
    voMatrixConstant below("below", Translation(3, 0, 0));
    voScalarConstant zero("bias", 0.f);
    crRef<voMatrixBlend> blend(new voMatrixBlend(nullptr, &b, &zero, 10), crStealRef);
    // Priority 5 is below 10, so the node goes under the blend. With side A empty there is nothing
    // to blend it with, and it fills the slot directly.
    EXPECT_EQ(blend->MakeBlend(&below, &zero, 5), blend.Get());
    EXPECT_EQ(blend->GetChannelA(), &below);
    EXPECT_EQ(blend->GetOptimizedA(), &below);
    // Bias 0 reads the optimised A, before any Optimize.
    ExpectTriple(blend->Value(0.0).GetTranslate(), 3, 0, 0);
}

TEST(voMatrixChannel, BlendInterpolatesPartsByTheBias) {
    // At a bias of 0.25 from the identity, (4, 8, 12) becomes (1, 2, 3) and the quarter turn
    // becomes a turn of pi/8.
    crAffineParts b = Translation(4, 8, 12);
    b.fQ = AboutZ(kPi / 2);
    voMatrixConstant a("a", crAffineParts());
    voMatrixConstant bc("b", b);
    voScalarConstant bias("bias", 0.25f);
    auto blend = Adopt<voMatrixBlend>(a.MakeBlend(&bc, &bias, 0));

    const crAffineParts& parts = blend->AffineValue(0.0);
    ExpectTriple(parts.fT, 1, 2, 3);
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1; its
    // absolute value is compared.
    EXPECT_NEAR(std::fabs(parts.fQ.Dot(AboutZ(kPi / 8))), 1.f, 1e-5f);
    const crMatrix44& m = blend->Value(0.0);
    ExpectTriple(m.GetTranslate(), 1, 2, 3);
    EXPECT_NEAR(m.fMap[0][0], std::cos(kPi / 8), 1e-5f);
}

TEST(voMatrixChannel, BiasOfExactlyOneReadsOnlyB) {
    CountingMatrix a(Translation(1, 0, 0));
    CountingMatrix b(Translation(5, 0, 0));
    voScalarConstant bias("bias", 1.f);
    auto blend = Adopt<voMatrixBlend>(a.MakeBlend(&b, &bias, 0));
    ExpectTriple(blend->Value(0.0).GetTranslate(), 5, 0, 0);
    EXPECT_EQ(a.fCount, 0);
    EXPECT_EQ(b.fCount, 1);

    // At the other extreme B is not read, so its count stays at the 1 from the evaluation before.
    bias.Set(0.f);
    ExpectTriple(blend->Value(0.0).GetTranslate(), 1, 0, 0);
    EXPECT_EQ(b.fCount, 1);
}

TEST(voMatrixChannel, OptimizeSkipsFullyFadedSides) {
    voMatrixConstant x("x", Translation(1, 0, 0));
    voMatrixConstant y("y", Translation(2, 0, 0));
    voMatrixConstant z("z", Translation(3, 0, 0));
    voScalarConstant inner("inner", 0.f);
    voScalarConstant outer("outer", 0.5f);
    auto* low = voMatrixBlend::ConvertNoRef(x.MakeBlend(&y, &inner, 0));
    // Equal priority puts the new blend on top, giving top[low[x, y], z].
    auto* top = voMatrixBlend::ConvertNoRef(low->MakeBlend(&z, &outer, 0));
    EXPECT_EQ(top->Optimize(0.0), top);
    EXPECT_EQ(top->GetOptimizedA(), &x); // the faded-out blend is skipped
    // Halfway between x at 1 and z at 3 is 2. Had low shown y at 2, the result would be 2.5.
    ExpectTriple(top->Value(0.0).GetTranslate(), 2, 0, 0);
    outer.Set(1.f);
    // Optimize returns the node a parent may read instead of this one: B at a bias of 1, the
    // optimised A at 0.
    EXPECT_EQ(top->Optimize(0.0), &z);
    outer.Set(0.f);
    EXPECT_EQ(top->Optimize(0.0), &x);
    top->UnRef();
    low->UnRef();
}

TEST(voMatrixChannel, DetachingTheTopClipCollapsesTheBlend) {
    // Declared before the time channels so that the converters are destroyed after them; a channel
    // holds a reference to its converter.
    voAnimTimeConvert atc1, atc2;
    voATCChannel time1(&atc1), time2(&atc2);
    voMatrixConstant clip1("clip1", Translation(1, 0, 0));
    voMatrixConstant clip2("clip2", Translation(2, 0, 0));
    voScalarConstant blend2("blend2", 1.f);

    voAGChannel* ts1 = clip1.MakeTimeScale(&time1);
    voAGChannel* ts2 = clip2.MakeTimeScale(&time2);
    voAGChannel* tree = ts1->MakeBlend(ts2, &blend2, 0);
    ASSERT_NE(voMatrixBlend::ConvertNoRef(tree), nullptr);
    ts2->Ref(); // watch it go
    tree->Ref();

    // The blend loses its B side, so it hands back its remaining side and releases itself. Without
    // the two extra references, both nodes would be gone before their counts could be read.
    voAGChannel* replaced = tree->Detach(ts2);
    EXPECT_EQ(replaced, ts1);     // the other clip's time scale is the whole tree
    EXPECT_EQ(ts2->RefCnt(), 1);  // the detached node let go of itself
    EXPECT_EQ(tree->RefCnt(), 1); // and so did the collapsed blend
    EXPECT_EQ(clip2.RefCnt(), 1); // leaves are never released by a detach
    ts2->UnRef();
    tree->UnRef();

    // A node that is not in the tree changes nothing.
    voMatrixConstant stranger("stranger", crAffineParts());
    EXPECT_EQ(replaced->Detach(&stranger), ts1);
    // ts1 is released by this call, so the test must not UnRef it again.
    EXPECT_EQ(replaced->Detach(ts1), nullptr); // gone, and released
}

TEST(voMatrixChannel, DetachLeavesNoStaleOptimisedLink) {
    voAnimTimeConvert atc;
    voATCChannel time(&atc);
    voMatrixConstant x("x", Translation(1, 0, 0));
    voMatrixConstant y("y", Translation(2, 0, 0));
    voMatrixConstant z("z", Translation(3, 0, 0));
    voScalarConstant one("one", 1.f);
    voScalarConstant zero("zero", 0.f);
    voAGChannel* ts = y.MakeTimeScale(&time);
    // With a bias of 1 this blend shows ts, and the bias of 0 in the next blend shows its side A.
    // Optimize can therefore link top straight to ts, two levels down.
    auto* low = voMatrixBlend::ConvertNoRef(x.MakeBlend(ts, &one, 0)); // shows ts
    auto* top = voMatrixBlend::ConvertNoRef(low->MakeBlend(&z, &zero, 0));
    top->Optimize(0.0);
    EXPECT_EQ(top->GetOptimizedA(), ts);
    // The removed node is not a direct input of top but is the target of its optimised link. Both
    // links must be renewed, or the next evaluation would read a released node.
    EXPECT_EQ(top->Detach(ts), top); // low collapses into x; ts is released
    EXPECT_EQ(top->GetChannelA(), &x);
    EXPECT_EQ(top->GetOptimizedA(), &x); // not the released node
    ExpectTriple(top->Value(0.0).GetTranslate(), 1, 0, 0);
    // low and ts were released by the detach, which leaves top as the one node to let go of.
    top->UnRef();
}

TEST(voMatrixChannel, ControllerChannelsCachesAndZeroState) {
    test::TestResMgrScope mgr;
    crRef<voLeafController> pos(new voLeafController, crStealRef);
    // The first key stays at frame 0 and the second is set to frame 30, which is one second. At
    // 0.5 s the x value is therefore halfway from 1 to 3, that is 2.
    pos->AllocKeys(2, crKeyFrame::kPoint3KeyFrame);
    (*pos->GetKeys<crPoint3Key>())[0].fValue = crPoint3(1, 1, 1);
    (*pos->GetKeys<crPoint3Key>())[1].fFrame = 30;
    (*pos->GetKeys<crPoint3Key>())[1].fValue = crPoint3(3, 1, 1);
    auto* comp = new voCompoundController;
    // Gives the compound controller a reference of its own, since pos drops its one at the end of
    // the test.
    pos->Ref();
    comp->SetPosController(pos.Get());

    crAffineParts rest;
    rest.fK = crVector3(2, 2, 2); // not animated: stays the rest value
    voMatrixControllerChannel channel(comp, rest);
    ExpectTriple(channel.AffineValue(0.5).fT, 2, 1, 1);
    ExpectTriple(channel.AffineValue(0.5).fK, 2, 2, 2);
    // There is no rotation, so the first diagonal element is the rest scale.
    EXPECT_NEAR(channel.Value(0.5).fMap[0][0], 2.f, 1e-6f);

    // The zero state freezes the pose at time 0: the position of the first key with the rest
    // scale. Asking at 5.0 shows that time no longer matters.
    auto zero = Adopt<voMatrixConstant>(channel.MakeZeroState());
    ASSERT_NE(voMatrixConstant::ConvertNoRef(zero.Get()), nullptr);
    ExpectTriple(zero->Value(5.0).GetTranslate(), 1, 1, 1);
    ExpectTriple(zero->AffineValue(5.0).fK, 2, 2, 2);

    voAnimTimeConvert atc;
    voAGChannel* cached = channel.MakeCacheChannel(&atc);
    auto* cacheChannel = voMatrixControllerCacheChannel::ConvertNoRef(cached);
    ASSERT_NE(cacheChannel, nullptr);
    EXPECT_EQ(cacheChannel->GetCache()->fAtc, &atc);
    // The converter is handed down to the caches of the sub-controllers, not just kept by the
    // outer cache.
    EXPECT_EQ(cacheChannel->GetCache()->fSubControllers[0]->fAtc, &atc);
    ExpectTriple(cacheChannel->Value(1.0).GetTranslate(), 3, 1, 1);
    // Detaching the cache node leaves its controller channel in its place.
    EXPECT_EQ(cacheChannel->Detach(cacheChannel), &channel);

    // Record: the controller and the rest parts come back.
    crRAMStream stream;
    mgr->WriteCreatable(&stream, &channel);
    stream.Rewind();
    auto back = Adopt<voMatrixControllerChannel>(mgr->ReadCreatable(&stream));
    ASSERT_TRUE(back);
    ExpectTriple(back->AffineValue(0.5).fT, 2, 1, 1);
    ExpectTriple(back->AffineValue(0.5).fK, 2, 2, 2);

    // A controller channel without a controller shows its rest values.
    voMatrixControllerChannel bare(nullptr, Translation(7, 0, 0));
    ExpectTriple(bare.Value(1.0).GetTranslate(), 7, 0, 0);
    // Without a controller there is nothing to cache, so the channel returns itself and no node is
    // made.
    EXPECT_EQ(bare.MakeCacheChannel(&atc), &bare);
}

TEST(voMatrixChannel, QuaternionAndPointCombineIntoATransform) {
    voQuatConstant rot("rot", AboutZ(kPi / 2));
    voPointConstant pos("pos", crPoint3(1, 2, 3));
    EXPECT_TRUE(rot.CanCombine(&pos));
    EXPECT_FALSE(rot.CanCombine(&rot));
    // A refused combine returns null, unlike a refused matrix blend, which returns the node it was
    // called on.
    EXPECT_EQ(rot.MakeCombine(&rot), nullptr);
    auto combine = Adopt<voQuatPointCombine>(rot.MakeCombine(&pos));
    ASSERT_NE(voQuatPointCombine::ConvertNoRef(combine.Get()), nullptr);
    const crMatrix44& m = combine->Value(0.0);
    // Rotation comes before translation: (1, 0, 0) turns to (0, 1, 0), and adding (1, 2, 3) gives
    // (1, 3, 3).
    ExpectTriple(m * crPoint3(1, 0, 0), 1, 3, 3);
    ExpectTriple(combine->AffineValue(0.0).fT, 1, 2, 3);
    // Losing one input does not collapse a combine. It stays in the tree with an empty slot, and
    // its translation falls back to zero.
    EXPECT_EQ(combine->Detach(&pos), combine.Get());
    EXPECT_EQ(combine->GetPointChannel(), nullptr);
    ExpectTriple(combine->Value(0.0).GetTranslate(), 0, 0, 0);
}

TEST(voScalarChannel, BlendTimeScaleAndCache) {
    CountingScalar a(2.f);
    voScalarConstant b("b", 6.f);
    voScalarConstant bias("bias", 0.25f);
    auto blend = Adopt<voScalarBlend>(a.MakeBlend(&b, &bias, 0));
    // 2 + 0.25 * (6 - 2) = 3.
    EXPECT_FLOAT_EQ(blend->Value(0.0), 3.f);
    bias.Set(1.f);
    // The evaluation above has already read A, so the check compares against this count instead of
    // zero.
    const int before = a.fCount;
    EXPECT_EQ(blend->Value(0.0), 6.f);
    EXPECT_EQ(a.fCount, before);
    voPointConstant point("p", crPoint3());
    EXPECT_EQ(b.MakeBlend(&point, &bias, 0), &b);

    // A time scale reads its input at the source's value.
    crRef<voLeafController> ramp(new voLeafController, crStealRef);
    // The first key stays at frame 0 and value 0; the second is at frame 60, two seconds in, with
    // value 20. The ramp rises by 10 a second.
    ramp->AllocKeys(2, crKeyFrame::kScalarKeyFrame);
    (*ramp->GetKeys<crScalarKey>())[1].fFrame = 60;
    (*ramp->GetKeys<crScalarKey>())[1].fValue = 20.f;
    ramp->Ref();
    voScalarControllerChannel controlled(ramp.Get());
    voScalarConstant source("source", 1.f);
    auto ts = Adopt<voScalarTimeScale>(controlled.MakeTimeScale(&source));
    // The constant source answers 1 whatever the world time, so the ramp is read at 1 s and 123
    // has no effect.
    EXPECT_FLOAT_EQ(ts->Value(123.0), 10.f);

    voAnimTimeConvert atc;
    voAGChannel* cache = controlled.MakeCacheChannel(&atc);
    ASSERT_NE(voScalarControllerCacheChannel::ConvertNoRef(cache), nullptr);
    EXPECT_FLOAT_EQ(voScalarChannel::ConvertNoRef(cache)->Value(1.5), 15.f);
    // The matrix cache gives back its controller channel here, while this one returns null. The
    // controller channel itself is still usable, as the zero state below shows.
    EXPECT_EQ(cache->Detach(cache), nullptr); // the scalar cache gives nothing back

    auto zero = Adopt<voScalarConstant>(controlled.MakeZeroState());
    EXPECT_EQ(zero->Get(), 0.f);
}

TEST(voPointChannel, BlendAndCache) {
    voPointConstant a("a", crPoint3(0, 0, 0));
    voPointConstant b("b", crPoint3(4, 8, 12));
    voScalarConstant bias("bias", 0.5f);
    auto blend = Adopt<voPointBlend>(a.MakeBlend(&b, &bias, 99));
    ExpectTriple(blend->Value(0.0), 2, 4, 6);
    // A node of another family leaves a blend with one side.
    voScalarConstant scalar("s", 1.f);
    // Points differ from the other families here: the scalar is refused as side B, but a blend is
    // still made. With B empty it shows A, even at a bias of 0.5.
    auto oneSided = Adopt<voPointBlend>(a.MakeBlend(&scalar, &bias, 0));
    EXPECT_EQ(oneSided->GetPointB(), nullptr);
    ExpectTriple(oneSided->Value(0.0), 0, 0, 0);

    crRef<voLeafController> track(new voLeafController, crStealRef);
    track->AllocKeys(1, crKeyFrame::kPoint3KeyFrame);
    (*track->GetKeys<crPoint3Key>())[0].fValue = crPoint3(5, 6, 7);
    track->Ref();
    voPointControllerChannel controlled(track.Get());
    voAnimTimeConvert atc;
    voAGChannel* cache = controlled.MakeCacheChannel(&atc);
    ASSERT_NE(voPointControllerCacheChannel::ConvertNoRef(cache), nullptr);
    ExpectTriple(voPointChannel::ConvertNoRef(cache)->Value(0.0), 5, 6, 7);
    voMatrixConstant stranger("m", crAffineParts());
    // Detaching a node that is not in the tree returns the cache unchanged; detaching the cache
    // itself releases it and returns null.
    EXPECT_EQ(cache->Detach(&stranger), cache);
    EXPECT_EQ(cache->Detach(cache), nullptr);
}

TEST(voQuatChannel, BlendEvaluatesBothSidesWhateverTheBias) {
    // The braces matter: with parentheses, C++ would read this line as the declaration of a
    // function.
    CountingQuat a{crQuat()};
    CountingQuat b(AboutZ(kPi / 2));
    voScalarConstant bias("bias", 0.f);
    auto blend = Adopt<voQuatBlend>(a.MakeBlend(&b, &bias, 0));
    ASSERT_TRUE(blend);
    const crQuat& q = blend->Value(0.0);
    EXPECT_NEAR(std::fabs(q.Dot(crQuat())), 1.f, 1e-6f);
    // Matrix and scalar blends skip a side at the extremes of the bias; a quaternion blend reads
    // both even at 0.
    EXPECT_EQ(a.fCount, 1);
    EXPECT_EQ(b.fCount, 1);
    // No blend without a bias, or with another family.
    EXPECT_EQ(a.MakeBlend(&b, nullptr, 0), &a);
    voPointConstant point("p", crPoint3());
    EXPECT_EQ(a.MakeBlend(&point, &bias, 0), &a);
}

TEST(voATCChannel, ReadsTheConverterAndPeeksWithoutSideEffects) {
    test::TestResMgrScope mgr;
    test::GameClock clock;
    const double t0 = clock.Now();
    voAnimTimeConvert atc;
    atc.SetFlags(voAnimTimeConvert::kStopped);
    atc.SetBegin(0);
    atc.SetEnd(10);
    atc.SetInitialEnd(10);
    atc.SetCurrentAnimTime(0, true);
    // Play starts one second after t0, so the clip time at t0 + 3 is 2.
    atc.Start(t0 + 1);

    voATCChannel channel(&atc);
    EXPECT_EQ(channel.Value(t0 - 5, true), 0.f); // before every recorded state
    EXPECT_FLOAT_EQ(channel.Value(t0 + 3, true), 2.f);
    EXPECT_EQ(atc.LastEvalWorldTime(), 0.0); // peeking changed nothing
    EXPECT_FALSE(channel.IsStoppedAt(t0 + 3));
    EXPECT_FLOAT_EQ(channel.Value(t0 + 3), 2.f);
    EXPECT_EQ(atc.LastEvalWorldTime(), t0 + 3);
    // 19 seconds have passed since the start, beyond the end at 10, so the time is held at the
    // end.
    EXPECT_EQ(channel.Value(t0 + 20), 10.f);
    // The direct set at the start still counts as a move until an
    // evaluation finds the converter stopped.
    EXPECT_FALSE(channel.IsStoppedAt(t0 + 21));
    // This evaluation finds the converter stopped. The same question about t0 + 21 is then
    // answered with true, so the order of these calls matters.
    EXPECT_EQ(channel.Value(t0 + 20.5), 10.f);
    EXPECT_TRUE(channel.IsStoppedAt(t0 + 21));

    // Time scales and blends answer from their time sources.
    voScalarConstant leaf("leaf", 1.f);
    auto ts = Adopt<voScalarTimeScale>(leaf.MakeTimeScale(&channel));
    EXPECT_TRUE(ts->IsStoppedAt(t0 + 21));
    // The converter still answers for the past: it was playing at t0 + 3 even though it has
    // stopped since.
    EXPECT_FALSE(ts->IsStoppedAt(t0 + 3));
}

TEST(voAGChannel, RecordsOfConstantsAndControllerChannels) {
    test::TestResMgrScope mgr;
    voMatrixConstant m("mat", Translation(1, 2, 3));
    voPointConstant p("point", crPoint3(4, 5, 6));
    voQuatConstant q("quat", AboutZ(1.f));
    voScalarConstant s("scalar", 7.f);
    crRAMStream stream;
    // The element type is spelled out because the four pointers have different types and no common
    // one could be deduced. Reading below must follow this same order.
    for (voAGChannel* c : std::initializer_list<voAGChannel*>{&m, &p, &q, &s})
        mgr->WriteCreatable(&stream, c);
    stream.Rewind();

    auto m2 = Adopt<voMatrixConstant>(mgr->ReadCreatable(&stream));
    auto p2 = Adopt<voPointConstant>(mgr->ReadCreatable(&stream));
    auto q2 = Adopt<voQuatConstant>(mgr->ReadCreatable(&stream));
    auto s2 = Adopt<voScalarConstant>(mgr->ReadCreatable(&stream));
    EXPECT_EQ(m2->GetName(), ST::string("mat"));
    ExpectTriple(m2->Value(0.0).GetTranslate(), 1, 2, 3);
    // Compared exactly, without a tolerance: floats must come back from a record unchanged.
    EXPECT_EQ(p2->Get(), crPoint3(4, 5, 6));
    EXPECT_EQ(q2->Get(), AboutZ(1.f));
    EXPECT_EQ(s2->Get(), 7.f);
    EXPECT_EQ(s2->GetName(), ST::string("scalar"));

    // A controller slot holding something else keeps no controller.
    crRAMStream wrong;
    // Builds the record by hand in the order Read takes it: the name, then the controller slot,
    // here filled with a scalar constant.
    wrong.WriteSafeString("ctl");
    mgr->WriteCreatable(&wrong, &s);
    wrong.Rewind();
    voScalarControllerChannel channel;
    channel.Read(&wrong, mgr.Get());
    EXPECT_EQ(channel.GetController(), nullptr);
    EXPECT_EQ(channel.GetName(), ST::string("ctl"));
}

} // namespace

namespace {

TEST(voScalarSDLChannel, ScalesTheVariableByTheClipLength) {
    voScalarSDLChannel channel(10.f);
    EXPECT_EQ(channel.Value(5.0), 0.f); // unbound: the clip shows time 0
    EXPECT_FALSE(channel.IsStoppedAt(5.0));

    voSimpleVarDescriptor desc;
    desc.SetName("doorPos");
    ASSERT_TRUE(desc.SetType("float"));
    voSimpleStateVariable var(&desc);
    ASSERT_TRUE(var.Set(0.3f));
    // Binding switches the channel from its fixed 0 to the variable: 0.3 of a clip 10 long is 3.
    // The world time passed in plays no part.
    channel.SetVar(&var);
    EXPECT_FLOAT_EQ(channel.Value(5.0), 3.f);
    // A bound channel does not count as stopped, since the variable may be set to another value
    // later.
    EXPECT_FALSE(channel.IsStoppedAt(5.0));
}

} // namespace
