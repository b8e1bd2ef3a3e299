// Animation paths: evaluation (transform, velocity, acceleration), the point
// search in its nearest, farthest and wrapping forms, and the record.
#include "voInterp/voAnimPath.h"
#include "CoreLib/crStream.h"
#include "voInterp/voController.h"
#include "voInterp/voInterpCreatable.h"

#include "PubUtilLib/voInterp/InterpTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A path through the points, one a second (linear between them).
crRef<voAnimPath> PathThrough(const std::vector<crPoint3>& points) {
    // The key type given to AllocKeys must match the type asked of GetKeys below, because the keys
    // are filled in through that typed array.
    auto* leaf = new voLeafController;
    leaf->AllocKeys(static_cast<uint32_t>(points.size()), crKeyFrame::kPoint3KeyFrame);
    auto& keys = *leaf->GetKeys<crPoint3Key>();
    for (size_t i = 0; i < points.size(); ++i) {
        // Key times are frame numbers at 30 a second, so point i lies at i seconds and three
        // points make a path of length 2. The 16-bit frame limits a path to 2185 points.
        keys[i].fFrame = static_cast<uint16_t>(i * 30);
        keys[i].fValue = points[i];
    }
    auto* comp = new voCompoundController;
    comp->SetPosController(leaf);
    crRef<voAnimPath> path(new voAnimPath, crStealRef);
    path->SetController(comp);
    return path;
}

void ExpectNear(const crScalarTriple& v, const crScalarTriple& want, float tol) {
    EXPECT_NEAR(v.fX, want.fX, tol);
    EXPECT_NEAR(v.fY, want.fY, tol);
    EXPECT_NEAR(v.fZ, want.fZ, tol);
}

// Callers pass SetTransform a pair of these with opposite signs, because it takes the matrix and
// its inverse separately.
crMatrix44 Shift(float x, float y, float z) {
    crMatrix44 m;
    m.MakeTranslateMat(crVector3(x, y, z));
    return m;
}

TEST(voAnimPath, AStraightPathHasOneVelocityAndNoAcceleration) {
    crRef<voAnimPath> path = PathThrough({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    ASSERT_EQ(path->GetLength(), 2.f);
    // Placed 100 up: positions move, velocities do not.
    path->SetTransform(Shift(0, 0, 100), Shift(0, 0, -100));
    // The times include both ends and the middle key, where a velocity taken from neighbouring
    // times could easily go wrong. The loose tolerances for velocity and acceleration allow for
    // rounding.
    for (float t : {0.f, 0.5f, 1.f, 2.f}) {
        SCOPED_TRACE(t);
        path->SetCurTime(t);
        ExpectNear(path->GetPosition(), crPoint3(10 * t, 0, 100), 1e-3f);
        ExpectNear(path->GetVelocity(), crVector3(10, 0, 0), 1e-2f);
        ExpectNear(path->GetAcceleration(), crVector3(0, 0, 0), 0.1f);
        EXPECT_NEAR(path->GetMatrix44().GetTranslate().fX, 10 * t, 1e-3f);
    }
    // Position only: velocity stays as it was.
    path->SetCurTime(1.f);
    crRef<voAnimPath> turn = PathThrough({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    turn->SetCurTime(0.5f);
    // At 1.5 s the path runs along y, so a full evaluation would give the velocity (0, 10, 0). The
    // old (10, 0, 0) from 0.5 s proves that only the position was computed.
    turn->SetCurTime(1.5f, voAnimPath::kCalcPosOnly);
    ExpectNear(turn->GetPosition(), crPoint3(10, 5, 0), 1e-3f);
    ExpectNear(turn->GetVelocity(), crVector3(10, 0, 0), 1e-2f);
    // At the corner the velocity turns: a large acceleration.
    turn->SetCurTime(1.f);
    EXPECT_GT(turn->GetAcceleration().Magnitude(), 100.f);
}

TEST(voAnimPath, ThePointSearchFindsNearestFarthestAndWraps) {
    struct Case {
        const char* what;
        std::vector<crPoint3> points;
        uint32_t flags;
        crPoint3 target;
        float want;
    };
    const std::vector<crPoint3> line = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
    // The square returns to its first point, so times 0 and 4 are the same place; wrapping only
    // makes sense on such a closed path.
    const std::vector<crPoint3> square = {
        {0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
    const std::vector<Case> cases = {
        {"perpendicular foot", line, 0, {7, 5, 0}, 0.7f},
        {"foot in the second half", line, 0, {13.5f, -2, 0}, 1.35f},
        {"beyond the end", line, 0, {30, 3, 0}, 2.f},
        {"farthest", line, voAnimPath::kFarthest, {3, 5, 0}, 2.f},
        {"farthest from the end", line, voAnimPath::kFarthest, {18, 1, 0}, 0.f},
        {"wrapping back over the start", square, voAnimPath::kWrap, {-1, 1, 0}, 3.9f},
        {"without wrapping the start holds", square, 0, {-1, 1, 0}, 0.f},
    };
    // A new path for each case starts the search from a fresh state at time 0. On the line x =
    // 10t, so the foot at x = 7 is time 0.7. On the square the target (-1, 1) is nearest to the
    // last side, which falls from y = 10 at 3 s to y = 0 at 4 s and reaches y = 1 at 3.9. Without
    // wrapping the search stays at the start, since moving forwards along the first side only
    // leads away.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        crRef<voAnimPath> path = PathThrough(c.points);
        path->SetAnimPathFlags(c.flags);
        EXPECT_NEAR(path->GetExtremePoint(c.target), c.want, 0.01f);
    }

    // The point is taken into the path's own space first.
    crRef<voAnimPath> placed = PathThrough(line);
    // The world point (7, 55) becomes (7, 5) in the path's space, the same foot as in the first
    // case. Leaving out the inverse would not show in the time here, but using the wrong matrix
    // direction must not change the answer.
    placed->SetTransform(Shift(0, 50, 0), Shift(0, -50, 0));
    EXPECT_NEAR(placed->GetExtremePoint(crPoint3(7, 55, 0)), 0.7f, 0.01f);

    // A set distance: the time 5 units from the point along the line.
    crRef<voAnimPath> ring = PathThrough(line);
    // The distance is given squared: 25 stands for 5 units, which the line reaches at x = 5, time
    // 0.5. Searching forwards picks the point ahead of the start.
    ring->SetMinDistance(25.f);
    ring->SetAnimPathFlags(voAnimPath::kFavorFwdSearch);
    const float t = ring->GetExtremePoint(crPoint3(0, 0, 0));
    EXPECT_NEAR(t, 0.5f, 0.02f);
}

TEST(voAnimPath, APathWithoutControllerIsTheIdentity) {
    voAnimPath path;
    // The time is stored even though there is nothing to evaluate, while the position and velocity
    // stay zero.
    path.SetCurTime(3.f);
    EXPECT_EQ(path.GetCurTime(), 3.f);
    crMatrix44 identity;
    identity.Reset();
    EXPECT_TRUE(path.GetMatrix44().Compare(identity, 1e-6f));
    ExpectNear(path.GetPosition(), crPoint3(), 0.f);
    ExpectNear(path.GetVelocity(), crVector3(), 0.f);
    EXPECT_EQ(path.GetExtremePoint(crPoint3(5, 5, 5)), 0.f);
    // The two setters must add their bits without clearing each other's, and the search must still
    // answer 0 in the farthest and wrapping modes.
    path.SetFarthest(true);
    path.SetWrap(true);
    EXPECT_EQ(path.GetAnimPathFlags(), voAnimPath::kFarthest | voAnimPath::kWrap);
    EXPECT_EQ(path.GetExtremePoint(crPoint3(5, 5, 5)), 0.f);
}

TEST(voAnimPath, TheRecordRoundTripsAndEvaluatesAtTimeZero) {
    test::TestResMgrScope mgr;
    crRef<voAnimPath> path = PathThrough({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    path->SetTransform(Shift(1, 2, 3), Shift(-1, -2, -3));
    path->SetAnimPathFlags(voAnimPath::kWrap | voAnimPath::kFavorBwdSearch);
    path->SetMinDistance(4.f);
    // Leaves the path at a time other than 0, in the middle of its second leg, so that a current
    // time carried by the record would show up below.
    path->SetCurTime(1.5f);
    crRAMStream stream;
    mgr->WriteCreatable(&stream, path.Get());

    stream.Rewind();
    crRef<voAnimPath> back(voAnimPath::ConvertNoRef(mgr->ReadCreatable(&stream)), crStealRef);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetAnimPathFlags(), path->GetAnimPathFlags());
    EXPECT_EQ(back->GetLength(), 2.f);
    EXPECT_EQ(back->GetMinDistance(), 4.f);
    EXPECT_TRUE(back->GetLocalToWorld().Compare(path->GetLocalToWorld(), 1e-6f));
    EXPECT_TRUE(back->GetWorldToLocal().Compare(path->GetWorldToLocal(), 1e-6f));
    // Reading evaluates at time 0: the first key moved by (1, 2, 3), with the velocity of the
    // first leg and not that of the second leg, where the path was written.
    EXPECT_EQ(back->GetCurTime(), 0.f);
    ExpectNear(back->GetPosition(), crPoint3(1, 2, 3), 1e-4f);
    ExpectNear(back->GetVelocity(), crVector3(10, 0, 0), 1e-2f);
    // Bounds of the key positions: their mean and the farthest of them.
    ExpectNear(back->GetCenter(), crPoint3(20.f / 3, 10.f / 3, 0), 1e-4f);
    // The bounds are in the path's own space, without the shift. The keys (0, 0) and (10, 10) are
    // equally far from the mean, about 7.45, and (10, 0) is nearer.
    EXPECT_NEAR(back->GetRadius(), (crPoint3(0, 0, 0) - back->GetCenter()).Magnitude(), 1e-4f);
    back->SetCurTime(1.5f);
    ExpectNear(back->GetPosition(), path->GetPosition(), 1e-4f);

    // Cut short anywhere, the record reads without harm.
    const std::vector<uint8_t> bytes(stream.GetData(), stream.GetData() + stream.GetEOF());
    // Steps of 7 bytes, beginning with an empty stream, make cuts land inside fields as well as
    // between them. A read may give null or a partly filled object, and the object's reference is
    // given back.
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        crRAMStream part;
        part.Write(static_cast<uint32_t>(cut), bytes.data());
        part.Rewind();
        if (voCreatable* cre = mgr->ReadCreatable(&part))
            cre->UnRef();
    }
}

} // namespace
