/*
 * Builds keyframe tracks in memory, samples them at chosen times and compares the results with
 * values worked out by hand. A table of key kinds pairs a function that fills a two-key track with
 * one that checks it, and a single test runs each row through sampling, writing, reading back and
 * writing again. Later tests cover the packed quaternions, the cached key search, empty,
 * single-key and malformed tracks, and the detection of constant tracks. The last group hangs
 * scalar and other leaf tracks into compound controllers, whose setters take over a reference, and
 * checks sampling, purging and the stream record.
 */
#include "voInterp/voController.h"
#include "CoreLib/crStream.h"
#include "voInterp/crInterp.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voInterp/voInterpCreatable.h"

#include "PubUtilLib/voInterp/InterpTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A unit quaternion holds the half angle, so a quarter turn, kPi / 2, gives (0, 0, 0.7071,
// 0.7071).
crQuat AboutZ(float radians) {
    return crQuat(0.f, 0.f, std::sin(radians / 2), std::cos(radians / 2));
}

// Axis 0 is x, 1 is y and any other value is z. The conditional yields a reference to the member,
// so the assignment writes into q itself.
crQuat AboutAxis(int axis, float radians) {
    crQuat q(0.f, 0.f, 0.f, std::cos(radians / 2));
    (axis == 0 ? q.fX : axis == 1 ? q.fY : q.fZ) = std::sin(radians / 2);
    return q;
}

// The tolerance is absolute and applies to each component by itself, so larger expected values do
// not loosen it.
void ExpectTriple(const crScalarTriple& v, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(v.fX, x, tol);
    EXPECT_NEAR(v.fY, y, tol);
    EXPECT_NEAR(v.fZ, z, tol);
}

// Same rotation (q and -q alike).
void ExpectSameRotation(const crQuat& a, const crQuat& b, float tol = 1e-5f) {
    // For unit quaternions the absolute dot product is the cosine of half the angle between them.
    // The tolerance is therefore on a cosine: 1e-5 still admits about 0.009 radians of difference.
    // An input that is not of unit length can fail even when its direction is right.
    EXPECT_NEAR(std::fabs(a.Dot(b)), 1.f, tol) << a.fX << " " << a.fY << " " << a.fZ << " " << a.fW;
}

// The new object's own reference passes to the crRef. Callers set only what differs from a fresh
// key, so the checks depend on fresh keys standing at frame 0 with zero values, unit scale or
// identity matrices.
crRef<voLeafController> NewLeaf(uint8_t type, uint32_t count) {
    crRef<voLeafController> leaf(new voLeafController, crStealRef);
    leaf->AllocKeys(count, type);
    return leaf;
}

// One row per key kind: two keys at frames 0 and 30 (0 s and 1 s), the
// payload size of one key on streams, and the values the kind's Interp gives
// at 0 s, 0.5 s, past the end (2 s) and before the start (-1 s).
struct KeyKindCase {
    const char* name;
    uint8_t type;
    // Counts the two-byte frame as well as the value: a point key is 2 + 3 * 4 = 14 bytes, a
    // Bezier point with its two tangents 2 + 9 * 4 = 38.
    uint32_t keyBytes;
    // Receives a leaf that already has two fresh keys of the row's kind.
    std::function<void(voLeafController&)> fill;
    // Runs twice, on the leaf built in memory and on the one read back from the stream, so it may
    // test only what the record preserves.
    std::function<void(const voLeafController&)> check;
};

// KeyT has to be the key class that belongs to the type given to AllocKeys; the pointer is
// dereferenced without a check.
template <class KeyT>
std::vector<KeyT>& Keys(voLeafController& c) {
    return *c.GetKeys<KeyT>();
}

const KeyKindCase kKeyKinds[] = {
    {"point", crKeyFrame::kPoint3KeyFrame, 14,
     [](voLeafController& c) {
         auto& k = Keys<crPoint3Key>(c);
         k[1].fFrame = 30;
         k[1].fValue = crPoint3(2, 4, 6);
     },
     [](const voLeafController& c) {
         crScalarTriple v;
         c.Interp(0.5f, &v);
         // Time 0.5 s is frame 15, halfway between frames 0 and 30, so each component is the mean
         // of 0 and the second key's value.
         ExpectTriple(v, 1, 2, 3);
         // Times outside the track are clamped: 2 s gives the last key and -1 s the first, with no
         // extrapolation.
         c.Interp(2.f, &v);
         ExpectTriple(v, 2, 4, 6);
         c.Interp(-1.f, &v);
         ExpectTriple(v, 0, 0, 0);
         crColorRGBA color(9, 9, 9, 0.25f);
         c.Interp(0.5f, &color);
         EXPECT_EQ(color, crColorRGBA(1, 2, 3, 0.25f)); // alpha untouched
     }},
    {"Bezier point", crKeyFrame::kBezPoint3KeyFrame, 38,
     [](voLeafController& c) {
         auto& k = Keys<crBezPoint3Key>(c);
         k[0].fOutTan = crPoint3(0.0003f, 0, 0); // p1.x = 1600 * 0.0003 = 0.48
         k[1].fFrame = 30;
         k[1].fValue = crPoint3(1, 2, 3);
     },
     [](const voLeafController& c) {
         crScalarTriple v;
         c.Interp(0.5f, &v);
         // (p0 + 3 p1 + 3 p2 + p3) / 8; zero tangents give the mean.
         ExpectTriple(v, (3 * 0.48f + 3 + 1) / 8, 1, 1.5f);
         c.Interp(0.f, &v);
         ExpectTriple(v, 0, 0, 0);
         c.Interp(2.f, &v);
         ExpectTriple(v, 1, 2, 3);
     }},
    {"scalar", crKeyFrame::kScalarKeyFrame, 6,
     [](voLeafController& c) {
         auto& k = Keys<crScalarKey>(c);
         k[1].fFrame = 30;
         k[1].fValue = 1;
     },
     [](const voLeafController& c) {
         // Starts at a value no key holds, so an Interp that leaves its output alone fails the
         // first expectation.
         float v = 9;
         c.Interp(0.5f, &v);
         EXPECT_FLOAT_EQ(v, 0.5f);
         c.Interp(2.f, &v);
         EXPECT_FLOAT_EQ(v, 1.f);
         c.Interp(-1.f, &v);
         EXPECT_FLOAT_EQ(v, 0.f);
     }},
    {"Bezier scalar", crKeyFrame::kBezScalarKeyFrame, 14,
     [](voLeafController& c) {
         auto& k = Keys<crBezScalarKey>(c);
         k[1].fFrame = 30;
         k[1].fValue = 1;
     },
     [](const voLeafController& c) {
         float v = 9;
         c.Interp(0.5f, &v);
         EXPECT_FLOAT_EQ(v, 0.5f); // eases in and out through the mean
         c.Interp(0.25f, &v);
         // With zero tangents the curve is 3t² - 2t³: at t = 0.25 that is 0.1875 - 0.03125 =
         // 0.15625, where a straight line would give 0.25.
         EXPECT_FLOAT_EQ(v, 0.15625f);
         c.Interp(2.f, &v);
         EXPECT_FLOAT_EQ(v, 1.f);
     }},
    {"scale", crKeyFrame::kScaleKeyFrame, 30,
     [](voLeafController& c) {
         auto& k = Keys<crScaleKey>(c);
         k[1].fFrame = 30;
         k[1].fValue.fS = crVector3(3, 3, 3);
         k[1].fValue.fQ = AboutZ(kPi / 2);
     },
     [](const voLeafController& c) {
         crScaleValue v;
         c.Interp(0.5f, &v);
         // The first key keeps its fresh scale of 1, so halfway to 3 is 2.
         ExpectTriple(v.fS, 2, 2, 2);
         ExpectSameRotation(v.fQ, AboutZ(kPi / 4));
         c.Interp(2.f, &v);
         ExpectTriple(v.fS, 3, 3, 3);
     }},
    {"Bezier scale", crKeyFrame::kBezScaleKeyFrame, 54,
     [](voLeafController& c) {
         auto& k = Keys<crBezScaleKey>(c);
         k[1].fFrame = 30;
         k[1].fValue.fS = crVector3(3, 5, 7);
         k[1].fValue.fQ = AboutZ(kPi / 2);
     },
     [](const voLeafController& c) {
         crScaleValue v;
         c.Interp(0.5f, &v);
         // Halfway from unit scale: (1 + 3) / 2, (1 + 5) / 2 and (1 + 7) / 2.
         ExpectTriple(v.fS, 2, 3, 4);
         ExpectSameRotation(v.fQ, AboutZ(kPi / 4));
     }},
    {"quaternion", crKeyFrame::kQuatKeyFrame, 18,
     [](voLeafController& c) {
         auto& k = Keys<crQuatKey>(c);
         k[1].fFrame = 30;
         k[1].fValue = AboutZ(kPi / 2);
     },
     [](const voLeafController& c) {
         // This start value is not a unit quaternion, so an untouched output could not pass as the
         // expected rotation.
         crQuat q(1, 1, 1, 1);
         c.Interp(0.5f, &q);
         ExpectSameRotation(q, AboutZ(kPi / 4));
         c.Interp(1.f, &q);
         EXPECT_EQ(q, AboutZ(kPi / 2)); // the key itself at fraction 1
     }},
    {"32-bit compressed quaternion", crKeyFrame::kCompressedQuatKeyFrame32, 6,
     [](voLeafController& c) {
         auto& k = Keys<crCompressedQuatKey32>(c);
         k[0].SetQuat(crQuat());
         k[1].fFrame = 30;
         k[1].SetQuat(AboutZ(kPi / 2));
     },
     [](const voLeafController& c) {
         crQuat q;
         c.Interp(0.f, &q);
         // Ten bits over a range of about 1.414 make steps of roughly 0.0014 per component, hence
         // the looser tolerance than for the uncompressed kind.
         ExpectSameRotation(q, crQuat(), 1e-3f);
         c.Interp(0.5f, &q);
         ExpectSameRotation(q, AboutZ(kPi / 4), 2e-3f);
     }},
    {"64-bit compressed quaternion", crKeyFrame::kCompressedQuatKeyFrame64, 10,
     [](voLeafController& c) {
         auto& k = Keys<crCompressedQuatKey64>(c);
         k[0].SetQuat(AboutAxis(0, 0.3f));
         k[1].fFrame = 30;
         k[1].SetQuat(AboutZ(kPi / 2));
     },
     [](const voLeafController& c) {
         crQuat q;
         c.Interp(0.f, &q);
         // The 64-bit form has finer steps, so a much tighter bound holds here than for the 32-bit
         // one.
         ExpectSameRotation(q, AboutAxis(0, 0.3f), 1e-6f);
         c.Interp(1.f, &q);
         ExpectSameRotation(q, AboutZ(kPi / 2), 1e-6f);
     }},
    {"3ds Max parts", crKeyFrame::k3dsMaxKeyFrame, 62,
     [](voLeafController& c) {
         auto& k = Keys<crG3DSMaxKeyFrame>(c);
         k[0].fParts.fT = crVector3(1, 2, 3);
         k[1].fFrame = 30;
         // The check function does not look at this value; only the byte comparison of the two
         // written streams covers it.
         k[1].fParts.fF = -1;
     },
     [](const voLeafController& c) {
         // Not interpolated by a leaf: every overload leaves its output.
         crAffineParts parts;
         parts.fT = crVector3(7, 7, 7);
         c.Interp(0.5f, &parts);
         ExpectTriple(parts.fT, 7, 7, 7);
         // The length comes from the key frames alone, 30 / 30 = 1 s, so it is valid even for a
         // kind the leaf does not interpolate.
         EXPECT_FLOAT_EQ(c.GetLength(), 1.f);
         EXPECT_EQ(c.GetKeys<crG3DSMaxKeyFrame>()->at(0).fParts.fT, crVector3(1, 2, 3));
     }},
    {"3x3 matrix", crKeyFrame::kMatrix33KeyFrame, 38,
     [](voLeafController& c) {
         auto& k = Keys<crMatrix33Key>(c);
         k[1].fFrame = 30;
         k[1].fValue.fMap[0][0] = 3;
         // Streams hold the matrix column by column: column 1, row 2 is index 1 * 3 + 2 = 5,
         // counted from 0.
         k[1].fValue.fMap[2][1] = 4; // row 2, column 1: the 6th float on streams
     },
     [](const voLeafController& c) {
         crMatrix33 m;
         c.Interp(0.5f, &m);
         // The fresh key is the identity, so [0][0] goes from 1 to 3 and [2][1] from 0 to 4, both
         // 2 halfway, while [1][1] stays 1.
         EXPECT_FLOAT_EQ(m.fMap[0][0], 2.f);
         EXPECT_FLOAT_EQ(m.fMap[2][1], 2.f);
         EXPECT_FLOAT_EQ(m.fMap[1][1], 1.f);
     }},
    {"4x4 matrix", crKeyFrame::kMatrix44KeyFrame, 3 /* the first key is the identity */,
     [](voLeafController& c) {
         auto& k = Keys<crMatrix44Key>(c);
         k[1].fFrame = 30;
         k[1].fValue.MakeTranslateMat(crVector3(10, 0, 0));
     },
     [](const voLeafController& c) {
         crMatrix44 m;
         c.Interp(0.5f, &m);
         ExpectTriple(m.GetTranslate(), 5, 0, 0);
         c.Interp(0.f, &m);
         EXPECT_TRUE(m.IsIdentity());
         c.Interp(1.f, &m);
         ExpectTriple(m.GetTranslate(), 10, 0, 0);
     }},
};

// Writing the track that was read back and comparing bytes also catches fields that the row's
// check does not sample, such as tangents lost on reading.
TEST(voLeafController, EveryKeyKindReadsWritesAndInterpolates) {
    test::TestResMgrScope mgr;
    for (const KeyKindCase& k : kKeyKinds) {
        SCOPED_TRACE(k.name);
        crRef<voLeafController> leaf = NewLeaf(k.type, 2);
        k.fill(*leaf);
        k.check(*leaf);

        crRAMStream stream;
        leaf->Write(&stream, mgr.Get());
        // Only the 4x4 kind has keys of varying size. Its second key is a translation, so it
        // stores the frame, a flag byte and 16 floats: 2 + 1 + 64 = 67, against 3 for the
        // identity.
        const uint32_t extra = k.type == crKeyFrame::kMatrix44KeyFrame ? 67 : k.keyBytes;
        // One byte of kind and four of key count precede the keys; two point keys make 1 + 4 + 14
        // + 14 = 33 bytes.
        EXPECT_EQ(stream.GetEOF(), 1u + 4u + k.keyBytes + extra);

        // Writing leaves the position at the end, so reading has to start with a rewind.
        stream.Rewind();
        crRef<voLeafController> back(new voLeafController, crStealRef);
        back->Read(&stream, mgr.Get());
        EXPECT_EQ(back->GetType(), k.type);
        EXPECT_EQ(back->GetNumKeys(), 2u);
        EXPECT_FLOAT_EQ(back->GetLength(), 1.f);
        k.check(*back);

        crRAMStream again;
        back->Write(&again, mgr.Get());
        // Stops the test on a size mismatch, before the contents of the two buffers are compared.
        ASSERT_EQ(again.GetEOF(), stream.GetEOF());
        std::vector<uint8_t> a(stream.GetEOF()), b(again.GetEOF());
        stream.Rewind();
        again.Rewind();
        stream.Read(uint32_t(a.size()), a.data());
        again.Read(uint32_t(b.size()), b.data());
        EXPECT_EQ(a, b);
    }
}

TEST(voLeafController, CompressedQuaternionFieldsDecodeToTheStatedRange) {
    crCompressedQuatKey32 key;
    // Drop w; x field 0, y field 1023, z field 0.
    key.fData = (3u << 30) | (0u << 20) | (1023u << 10) | 0u;
    // The top two bits name the dropped component, 3 being w, and three ten-bit fields hold the
    // others. Field 0 decodes to -0.7071 and field 1023 to 0.7071.
    crQuat q = key.GetQuat();
    EXPECT_FLOAT_EQ(q.fX, -0.70710677f);
    EXPECT_FLOAT_EQ(q.fY, 0.70710677f);
    EXPECT_FLOAT_EQ(q.fZ, -0.70710677f);
    // The kept ones are longer than 1: the dropped one is 0, not NaN.
    EXPECT_EQ(q.fW, 0.f);

    key.fData = (0u << 30) | (511u << 20) | (511u << 10) | 511u; // x dropped, rest near 0
    q = key.GetQuat();
    // Field 511 decodes to about -0.0007, since 511 / 1023 * 1.41421 - 0.70711 falls just under
    // zero. Almost the whole unit length is left for x.
    EXPECT_GT(q.fX, 0.99f); // the non-negative root

    // Encoding round trips for rotations whose every component is the
    // largest in turn, and for a negative largest one.
    for (const crQuat& r : {AboutAxis(0, 2.5f), AboutAxis(1, 2.5f), AboutAxis(2, -2.5f),
                            crQuat(-0.1f, 0.2f, 0.3f, -0.9f)}) {
        // The last quaternion of the list has a squared length of 0.95. Only three components are
        // stored and the fourth follows from unit length, so it must be normalized before
        // encoding.
        crQuat unit = r;
        unit.Normalize();
        crCompressedQuatKey32 k32;
        k32.SetQuat(unit);
        // The decoder rebuilds the dropped component as a non-negative root, so a quaternion whose
        // largest component is negative can only come back as its negation. The comparison accepts
        // that as the same rotation.
        ExpectSameRotation(k32.GetQuat(), unit, 2e-5f);
        crCompressedQuatKey64 k64;
        k64.SetQuat(unit);
        ExpectSameRotation(k64.GetQuat(), unit, 1e-9f);
    }
}

// The only key stands at frame 15, or 0.5 s, and the times lie on it, just before it, just after
// it and far past it.
TEST(voLeafController, OneKeyNeverReadsASecondKey) {
    for (float time : {0.5f, 0.49f, 0.51f, 5.f}) {
        crRef<voLeafController> leaf = NewLeaf(crKeyFrame::kScalarKeyFrame, 1);
        auto& keys = *leaf->GetKeys<crScalarKey>();
        keys[0].fFrame = 15;
        keys[0].fValue = 4.f;
        auto cache = leaf->CreateCache();
        // Index 7 is outside a one-key track; the search must not use it to index the keys.
        cache->fKeyIndex = 7; // a stale search position
        float v = 0;
        leaf->Interp(time, &v, cache.get());
        EXPECT_EQ(v, 4.f);
        leaf->Interp(time, &v);
        EXPECT_EQ(v, 4.f);
    }
}

// Six keys one second apart rise by 10 each, so the right answer at any time inside the track is t
// * 10, whichever pair of keys the search starts from.
TEST(voLeafController, SearchFromTheCacheInBothDirections) {
    crRef<voLeafController> leaf = NewLeaf(crKeyFrame::kScalarKeyFrame, 6);
    auto& keys = *leaf->GetKeys<crScalarKey>();
    for (int i = 0; i < 6; ++i) {
        keys[i].fFrame = uint16_t(i * 30);
        keys[i].fValue = float(i * 10);
    }
    auto cache = leaf->CreateCache();
    float v = 0;
    // The times include a step that skips a whole key interval, 1.5 to 3.25, and a jump back to
    // the start, as when an animation loops.
    const float forward[] = {0.5f, 1.5f, 3.25f, 4.5f, 0.25f};
    for (float t : forward) {
        leaf->Interp(t, &v, cache.get());
        EXPECT_FLOAT_EQ(v, t * 10) << t;
    }

    voAnimTimeConvert atc;
    atc.SetFlags(voAnimTimeConvert::kBackwards);
    // The search takes its direction from the converter attached to the cache, so the same cache
    // now searches backwards from where the forward pass left it.
    cache->SetATC(&atc);
    const float backward[] = {4.75f, 3.5f, 1.25f, 0.1f, 4.9f, 2.5f};
    for (float t : backward) {
        leaf->Interp(t, &v, cache.get());
        EXPECT_FLOAT_EQ(v, t * 10) << t;
    }
    // The cache keeps the earlier key of the pair: 2.5 s lies between key 2 at 2 s and key 3 at 3
    // s.
    EXPECT_EQ(cache->fKeyIndex, 2u);
}

TEST(voLeafController, KeysOnOneFrameAndEmptyTracksStayFinite) {
    crRef<voLeafController> leaf = NewLeaf(crKeyFrame::kScalarKeyFrame, 2);
    auto& keys = *leaf->GetKeys<crScalarKey>();
    // The span between the keys is zero, so a fraction computed from it would divide by zero. The
    // first key's value is expected instead.
    keys[0].fFrame = keys[1].fFrame = 30;
    keys[0].fValue = 1;
    keys[1].fValue = 2;
    float v = 0;
    leaf->Interp(1.f, &v);
    EXPECT_EQ(v, 1.f);

    crRef<voLeafController> empty = NewLeaf(crKeyFrame::kScalarKeyFrame, 0);
    v = 7;
    empty->Interp(1.f, &v);
    // With no keys there is nothing to sample, and the caller's value stays as it was.
    EXPECT_EQ(v, 7.f);
    EXPECT_EQ(empty->GetLength(), 0.f);
    // An empty track of a known kind counts as constant, unlike one of an unknown kind, for which
    // AllKeysMatch is false.
    EXPECT_TRUE(empty->AllKeysMatch());
}

TEST(voLeafController, MalformedRecordsLeaveNoKeys) {
    test::TestResMgrScope mgr;
    {
        // A kind outside 1-12.
        crRAMStream stream;
        stream.WriteByte(13);
        stream.WriteLE32(2);
        stream.WriteLE32(0xdeadbeef);
        stream.Rewind();
        crRef<voLeafController> leaf(new voLeafController, crStealRef);
        leaf->Read(&stream, mgr.Get());
        // The kind byte is kept as read even though no keys are made from it, so GetType alone
        // does not tell whether a track is usable.
        EXPECT_EQ(leaf->GetType(), 13);
        EXPECT_EQ(leaf->GetNumKeys(), 0u);
        EXPECT_EQ(leaf->GetLength(), 0.f);
        EXPECT_FALSE(leaf->AllKeysMatch());
    }
    {
        // A count the bytes left cannot hold is refused before allocating.
        crRAMStream stream;
        stream.WriteByte(crKeyFrame::kMatrix44KeyFrame);
        // Even identity keys take 3 bytes each, and the 3 bytes written after this count could
        // hold just one.
        stream.WriteLE32(0xFFFFFFFF);
        stream.WriteLE16(0);
        stream.WriteByte(0);
        stream.Rewind();
        crRef<voLeafController> leaf(new voLeafController, crStealRef);
        leaf->Read(&stream, mgr.Get());
        EXPECT_EQ(leaf->GetNumKeys(), 0u);
        float v = 3;
        leaf->Interp(0.f, &v);
        EXPECT_EQ(v, 3.f);
    }
}

TEST(voLeafController, KeyTimesAreMergedOnce) {
    crRef<voLeafController> a = NewLeaf(crKeyFrame::kScalarKeyFrame, 2);
    (*a->GetKeys<crScalarKey>())[1].fFrame = 30;
    crRef<voLeafController> b = NewLeaf(crKeyFrame::kPoint3KeyFrame, 3);
    auto& bk = *b->GetKeys<crPoint3Key>();
    bk[0].fFrame = 15;
    bk[1].fFrame = 30;
    bk[2].fFrame = 60;
    // Both tracks add to the same vector. The second call puts 0.5 between the existing 0 and 1,
    // skips the 1 s that is already there and appends 2, so the result stays sorted.
    std::vector<float> times;
    a->GetKeyTimes(times);
    b->GetKeyTimes(times);
    EXPECT_EQ(times, (std::vector<float>{0.f, 0.5f, 1.f, 2.f}));
}

TEST(voLeafController, ConstantTracksByKind) {
    crRef<voLeafController> points = NewLeaf(crKeyFrame::kPoint3KeyFrame, 2);
    (*points->GetKeys<crPoint3Key>())[1].fValue = crPoint3(0.005f, 0, 0); // within 0.01
    EXPECT_TRUE(points->AllKeysMatch());
    (*points->GetKeys<crPoint3Key>())[1].fValue = crPoint3(0.02f, 0, 0);
    EXPECT_FALSE(points->AllKeysMatch());

    crRef<voLeafController> bez = NewLeaf(crKeyFrame::kBezScalarKeyFrame, 2);
    (*bez->GetKeys<crBezScalarKey>())[1].fInTan = 5; // tangents are ignored
    EXPECT_TRUE(bez->AllKeysMatch());
    // A true result tells the owner that this controller is itself redundant and can be dropped,
    // as the compound controllers do with their slots.
    EXPECT_TRUE(bez->PurgeRedundantSubcontrollers());

    crRef<voLeafController> mats = NewLeaf(crKeyFrame::kMatrix44KeyFrame, 2);
    EXPECT_TRUE(mats->AllKeysMatch());
    (*mats->GetKeys<crMatrix44Key>())[1].fValue.MakeTranslateMat(crVector3(1, 0, 0));
    EXPECT_FALSE(mats->AllKeysMatch());
}

// The keys stand at 0 s and 2 s, so sampling at 1 s gives the mean of v0 and v1. Equal values make
// a constant track.
crRef<voLeafController> ScalarTrack(float v0, float v1) {
    crRef<voLeafController> leaf = NewLeaf(crKeyFrame::kScalarKeyFrame, 2);
    auto& k = *leaf->GetKeys<crScalarKey>();
    k[0].fValue = v0;
    k[1].fFrame = 60;
    k[1].fValue = v1;
    return leaf;
}

// Hands a new reference to a compound setter.
voController* Give(const crRef<voLeafController>& c) {
    // The setter takes over one reference, while the crRef passed in, often a temporary, releases
    // its own at the end of the statement. Without this extra one the compound controller would be
    // left with a freed track.
    c->Ref();
    return c.Get();
}

TEST(voCompoundController, ScalarChannelsAndColours) {
    crRef<voCompoundController> comp(new voCompoundController, crStealRef);
    comp->SetXController(Give(ScalarTrack(0, 2)));
    comp->SetZController(Give(ScalarTrack(10, 20)));
    crScalarTriple v(5, 5, 5);
    comp->Interp(1.f, &v);
    ExpectTriple(v, 1, 5, 15); // no Y track: y unchanged
    crColorRGBA c(0, 7, 0, 0.5f);
    comp->Interp(2.f, &c);
    // At 2 s the X and Z tracks reach their last keys and fill red and blue; green has no track
    // and alpha is not a channel of the controller.
    EXPECT_EQ(c, crColorRGBA(2, 7, 20, 0.5f));
    EXPECT_FLOAT_EQ(comp->GetLength(), 2.f);
}

TEST(voCompoundController, EulerAnglesAboutStaticAxes) {
    const float ax = 0.7f, ay = -0.4f, az = 1.1f;
    crRef<voCompoundController> comp(new voCompoundController, crStealRef);
    comp->SetXController(Give(ScalarTrack(ax, ax)));
    comp->SetYController(Give(ScalarTrack(ay, ay)));
    comp->SetZController(Give(ScalarTrack(az, az)));
    crQuat q;
    comp->Interp(0.5f, &q);
    // X applied first, then Y, then Z, about the fixed axes.
    ExpectSameRotation(q, AboutAxis(2, az) * AboutAxis(1, ay) * AboutAxis(0, ax));

    // Emptied slots count as zero angles here. q still holds the previous rotation, so this also
    // shows that the result is built afresh and not merged into the old value, unlike the scalar
    // channels.
    comp->SetYController(nullptr);
    comp->SetZController(nullptr);
    comp->Interp(0.5f, &q);
    ExpectSameRotation(q, AboutAxis(0, ax));
}

TEST(voCompoundController, AffinePartsFromPositionRotationAndScale) {
    crRef<voLeafController> pos = NewLeaf(crKeyFrame::kPoint3KeyFrame, 2);
    (*pos->GetKeys<crPoint3Key>())[1].fFrame = 30;
    (*pos->GetKeys<crPoint3Key>())[1].fValue = crPoint3(4, 0, 0);
    crRef<voLeafController> rot = NewLeaf(crKeyFrame::kQuatKeyFrame, 2);
    (*rot->GetKeys<crQuatKey>())[1].fFrame = 30;
    (*rot->GetKeys<crQuatKey>())[1].fValue = AboutZ(kPi / 2);
    // A single key gives the same scale at all times, so the expected stretch stays 2 while
    // position and rotation move.
    crRef<voLeafController> scale = NewLeaf(crKeyFrame::kScaleKeyFrame, 1);
    (*scale->GetKeys<crScaleKey>())[0].fValue.fS = crVector3(2, 2, 2);

    crRef<voCompoundController> comp(new voCompoundController, crStealRef);
    comp->SetPosController(Give(pos));
    comp->SetRotController(Give(rot));
    comp->SetScaleController(Give(scale));
    auto cache = comp->CreateCache();
    // The compound cache has one child cache per slot, in the order position, rotation, scale, so
    // each track keeps its own search position.
    ASSERT_EQ(cache->fSubControllers.size(), 3u);
    crAffineParts parts;
    comp->Interp(0.5f, &parts, cache.get());
    // Halfway through the first second the position is the mean of 0 and 4, and the quarter turn
    // is half done.
    ExpectTriple(parts.fT, 2, 0, 0);
    ExpectSameRotation(parts.fQ, AboutZ(kPi / 4));
    ExpectTriple(parts.fK, 2, 2, 2);

    voAnimTimeConvert atc;
    // Setting the converter on the outer cache has to pass it to the children, since the leaf
    // search reads its direction from its own cache.
    cache->SetATC(&atc);
    EXPECT_EQ(cache->fSubControllers[0]->fAtc, &atc);
    EXPECT_EQ(cache->fSubControllers[2]->fAtc, &atc);
}

TEST(voCompoundController, ConstantTracksArePurged) {
    crRef<voCompoundController> comp(new voCompoundController, crStealRef);
    comp->SetXController(Give(ScalarTrack(1, 1)));
    comp->SetYController(Give(ScalarTrack(0, 3)));
    EXPECT_FALSE(comp->AllKeysMatch());
    // The constant X track is removed, but the result is false because Y still moves, which tells
    // the owner to keep the compound controller.
    EXPECT_FALSE(comp->PurgeRedundantSubcontrollers());
    EXPECT_EQ(comp->GetXController(), nullptr);
    EXPECT_NE(comp->GetYController(), nullptr);

    crRef<voCompoundController> flat(new voCompoundController, crStealRef);
    flat->SetXController(Give(ScalarTrack(1, 1)));
    flat->SetYController(Give(ScalarTrack(2, 2)));
    flat->SetZController(Give(ScalarTrack(3, 3)));
    EXPECT_TRUE(flat->AllKeysMatch());
    // The slots are emptied even when the whole controller is reported as redundant, so it holds
    // no tracks after a true result.
    EXPECT_TRUE(flat->PurgeRedundantSubcontrollers());
    EXPECT_EQ(flat->GetXController(), nullptr);
    EXPECT_EQ(flat->GetZController(), nullptr);
}

TEST(voCompoundController, RecordKeepsOnlyControllers) {
    test::TestResMgrScope mgr;
    crRef<voCompoundController> comp(new voCompoundController, crStealRef);
    comp->SetXController(Give(ScalarTrack(0, 2)));
    comp->SetZController(Give(ScalarTrack(10, 20)));
    crRAMStream stream;
    mgr->WriteCreatable(&stream, comp.Get());
    stream.Rewind();
    // The object read back comes with a reference that the crRef takes over; the conversion itself
    // adds none.
    crRef<voCompoundController> back(
        voCompoundController::ConvertNoRef(mgr->ReadCreatable(&stream)), crStealRef);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetYController(), nullptr);
    crScalarTriple v;
    back->Interp(1.f, &v);
    // v starts at zero and the empty Y slot leaves it there, so y = 0 shows that the null slot
    // came back as null.
    ExpectTriple(v, 1, 0, 15);

    // A creatable of another class in a controller slot is dropped.
    crRAMStream other;
    crRef<voAnimTimeConvert> atc(new voAnimTimeConvert, crStealRef);
    // These three writes stand for the X, Y and Z slots in that order. No class index of the
    // compound controller precedes them, because Read below is called directly on the object.
    mgr->WriteCreatable(&other, atc.Get());
    mgr->WriteCreatable(&other, nullptr);
    mgr->WriteCreatable(&other, nullptr);
    other.Rewind();
    crRef<voCompoundController> dropped(new voCompoundController, crStealRef);
    dropped->Read(&other, mgr.Get());
    EXPECT_EQ(dropped->GetXController(), nullptr);
    // The unwanted creatable must still be read in full: if its bytes were left in the stream, the
    // next two slots would be read from the wrong position.
    EXPECT_EQ(other.GetPosition(), other.GetEOF());
}

} // namespace
