/*
 * Checks the ease curves that carry a speed from a start value to a goal over a length of time, in
 * the constant-acceleration form (type 1) and the spline form (type 2). The first tests pin exact
 * values for one form at a time. The later ones put the same questions to both types, because the
 * two agree on how speed, length and distance hang together: the distance over the whole curve is
 * the mean speed, (start + goal) / 2, times the length.
 */
#include "voInterp/voATCEaseCurves.h"
#include "CoreLib/crStream.h"
#include "voInterp/voInterpCreatable.h"

#include "PubUtilLib/voInterp/InterpTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using CurvePtr = crRef<voATCEaseCurve>;

// crStealRef takes over the reference that comes with the new curve, so the curve goes when the
// last CurvePtr does and the tests release nothing themselves.
CurvePtr Make(uint8_t type, float minL, float maxL, float normL, float start, float goal) {
    return CurvePtr(voATCEaseCurve::CreateEaseCurve(type, minL, maxL, normL, start, goal),
                    crStealRef);
}

TEST(voATCEaseCurves, ConstantAccelerationFromZeroToOneOverTwoSeconds) {
    // The velocity is t / 2, so half speed falls at 1 s, and the distance is the mean speed 0.5
    // times 2 s = 1.
    CurvePtr c = Make(1, 2.f, 2.f, 2.f, 0.f, 1.f);
    ASSERT_NE(voConstAccelEaseCurve::ConvertNoRef(c.Get()), nullptr);
    EXPECT_FLOAT_EQ(c->PositionGivenTime(2.f), 1.f);
    EXPECT_FLOAT_EQ(c->VelocityGivenTime(1.f), 0.5f);
    EXPECT_FLOAT_EQ(c->TimeGivenVelocity(0.5f), 1.f);
    EXPECT_EQ(c->fLength, 2.f);
    EXPECT_EQ(c->fBeginWorldTime, 0.0);
}

TEST(voATCEaseCurves, SplineFromZeroToOneOverTwoSeconds) {
    CurvePtr c = Make(2, 2.f, 2.f, 2.f, 0.f, 1.f);
    auto* spline = voSplineEaseCurve::ConvertNoRef(c.Get());
    ASSERT_NE(spline, nullptr);
    // With u = t / length the velocity is 3u^2 - 2u^3. Half way that is 0.75 - 0.25 = 0.5, and the
    // distance over the 2 s is again 1.
    EXPECT_FLOAT_EQ(spline->fCoef[0], 0.f);
    EXPECT_FLOAT_EQ(spline->fCoef[1], 0.f);
    EXPECT_FLOAT_EQ(spline->fCoef[2], 3.f);
    EXPECT_FLOAT_EQ(spline->fCoef[3], -2.f);
    EXPECT_FLOAT_EQ(c->VelocityGivenTime(1.f), 0.5f);
    EXPECT_FLOAT_EQ(c->PositionGivenTime(2.f), 1.f);
    EXPECT_NEAR(c->TimeGivenVelocity(0.5f), 1.f, 1e-5f);
    // Zero slope at both ends.
    EXPECT_NEAR(c->VelocityGivenTime(0.01f), 0.f, 1e-4f);
    EXPECT_NEAR(c->VelocityGivenTime(1.99f), 1.f, 1e-4f);
    // Out of reach: above the goal the whole length, below the start 0.
    EXPECT_FLOAT_EQ(c->TimeGivenVelocity(2.f), 2.f);
    EXPECT_FLOAT_EQ(c->TimeGivenVelocity(-1.f), 0.f);
    // A falling spline inverts too.
    CurvePtr down = Make(2, 4.f, 4.f, 4.f, 2.f, 0.f);
    // By symmetry the spline passes the middle speed 1 at half its length, 2 s. The speed 1.5 has
    // no such simple time, so the next check puts the answer back into the velocity instead.
    EXPECT_NEAR(down->TimeGivenVelocity(1.f), 2.f, 1e-4f);
    EXPECT_NEAR(down->VelocityGivenTime(down->TimeGivenVelocity(1.5f)), 1.5f, 1e-4f);
}

TEST(voATCEaseCurves, OnlyTheTwoKnownTypesAreMade) {
    EXPECT_EQ(voATCEaseCurve::CreateEaseCurve(0, 1.f, 1.f, 1.f, 0.f, 1.f), nullptr);
    EXPECT_EQ(voATCEaseCurve::CreateEaseCurve(3, 1.f, 1.f, 1.f, 0.f, 1.f), nullptr);
    EXPECT_EQ(voFactory::Create(voATCEaseCurveIDX), nullptr); // abstract
}

TEST(voATCEaseCurves, DistancesOverTheThreeLengths) {
    for (uint8_t type : {1, 2}) {
        SCOPED_TRACE(int(type));
        // Both forms are symmetric about their middle, so the mean speed is 0.5 for either type.
        // The lengths 1, 4 and 2 then give the distances 0.5, 2 and 1.
        CurvePtr c = Make(type, 1.f, 4.f, 2.f, 0.f, 1.f);
        EXPECT_FLOAT_EQ(c->GetMinDistance(), 0.5f * 1.f * 0.5f * 2.f);
        EXPECT_FLOAT_EQ(c->GetMaxDistance(), 2.f);
        EXPECT_FLOAT_EQ(c->GetNormDistance(), 1.f);
        EXPECT_EQ(c->fLength, 2.f); // borrowed length put back

        CurvePtr noNorm = Make(type, 1.f, 4.f, 0.f, 0.f, 1.f);
        EXPECT_EQ(noNorm->GetNormDistance(), 0.f);
    }
}

TEST(voATCEaseCurves, SetLengthOnDistanceCoversThatDistance) {
    for (uint8_t type : {1, 2}) {
        for (float d : {0.5f, 3.f, 10.f}) {
            SCOPED_TRACE(testing::Message() << int(type) << " " << d);
            // From 2 down to 0 the mean speed is 1, so the length in seconds equals the distance:
            // d = 3 needs 3 s. The distance 10 shows that the length is not held to the curve's
            // own maximum of 1.
            CurvePtr c = Make(type, 1.f, 1.f, 1.f, 2.f, 0.f);
            c->SetLengthOnDistance(d);
            EXPECT_NEAR(c->PositionGivenTime(c->fLength), d, 1e-5f * d);

            // A curve whose length fell to 0 (a stop with no distance left)
            // must take a length again at the next stop.
            c->SetLengthOnDistance(0.f);
            EXPECT_EQ(c->fLength, 0.f);
            c->SetLengthOnDistance(d);
            EXPECT_NEAR(c->fLength, 2.f * d / 2.f, 1e-5f * d);
            EXPECT_NEAR(c->PositionGivenTime(c->fLength), d, 1e-5f * d);
        }
    }
}

TEST(voATCEaseCurves, RecalcToSpeedKeepsTheRateWhenAsked) {
    for (uint8_t type : {1, 2}) {
        CurvePtr c = Make(type, 2.f, 2.f, 2.f, 0.f, 1.f); // rate 0.5 per second
        // Keeping the rate of 0.5 stretches the curve: a change of 3 takes 3 / 0.5 = 6 s.
        c->RecalcToSpeed(0.f, 3.f, true);
        EXPECT_FLOAT_EQ(c->fLength, 6.f);
        // Without the flag the length stays 6 s, although the speed now changes by only 1.
        c->RecalcToSpeed(1.f, 2.f);
        EXPECT_FLOAT_EQ(c->fLength, 6.f);
        EXPECT_EQ(c->fStartSpeed, 1.f);
        EXPECT_EQ(c->fSpeed, 2.f);
        EXPECT_FLOAT_EQ(c->VelocityGivenTime(0.f), 1.f);
        EXPECT_FLOAT_EQ(c->VelocityGivenTime(6.f), 2.f);
        // The length follows from the change over the rate: |2 - 1| / 0.25 = 4 s.
        c->SetLengthOnRate(0.25f);
        EXPECT_FLOAT_EQ(c->fLength, 4.f);
    }
}

// Zero speeds, unchanged speeds and zero lengths must never give NaN or an
// infinity, whatever the question.
TEST(voATCEaseCurves, DegenerateCurvesStayFinite) {
    struct Case {
        const char* name;
        float length, start, goal;
    } cases[] = {
        {"speed 0 both ends", 1.f, 0.f, 0.f},
        {"unchanged speed", 1.f, 1.f, 1.f},
        {"no length", 0.f, 0.f, 1.f},
        {"no length, speed 0", 0.f, 0.f, 0.f},
    };
    for (uint8_t type : {1, 2}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << int(type) << " " << k.name);
            CurvePtr c = Make(type, k.length, k.length, k.length, k.start, k.goal);
            // The times reach past the end of the curve (3 against a length of 1 or 0), since a
            // caller may ask late.
            for (float t : {0.f, 0.5f, 1.f, 3.f}) {
                EXPECT_TRUE(std::isfinite(c->PositionGivenTime(t)));
                EXPECT_TRUE(std::isfinite(c->VelocityGivenTime(t)));
            }
            for (float v : {0.f, 0.5f, 1.f, 2.f})
                EXPECT_TRUE(std::isfinite(c->TimeGivenVelocity(v)));
            // A curve with one speed throughout, or with no length, has no unique time for a
            // speed. The start speed must then answer exactly 0.
            EXPECT_EQ(c->TimeGivenVelocity(k.start), 0.f);
            EXPECT_TRUE(std::isfinite(c->GetNormDistance()));
            c->SetLengthOnDistance(2.f);
            EXPECT_TRUE(std::isfinite(c->fLength));
            // A rate of 0 gives the length 0 rather than a division by zero. The recalculation
            // below then has to keep the rate of a curve that has no length.
            c->SetLengthOnRate(0.f);
            EXPECT_EQ(c->fLength, 0.f);
            c->RecalcToSpeed(3.f, 1.f, true);
            EXPECT_TRUE(std::isfinite(c->fLength));
        }
    }
}

TEST(voATCEaseCurves, RecordsAndClonesKeepEveryMember) {
    test::TestResMgrScope mgr;
    for (uint8_t type : {1, 2}) {
        SCOPED_TRACE(int(type));
        CurvePtr c = Make(type, 0.5f, 3.f, 1.5f, 0.25f, 2.f);
        c->fBeginWorldTime = 1234.5;
        c->fLength = 2.5f; // not streamed: the normal length comes back

        crRAMStream stream;
        mgr->WriteCreatable(&stream, c.Get());
        // Two bytes of class index, then five floats and the double begin time (20 + 8 = 28). The
        // spline adds its four coefficients, 16 bytes.
        EXPECT_EQ(stream.GetEOF(), 2u + 28u + (type == 2 ? 16u : 0u));
        stream.Rewind();
        CurvePtr back(voATCEaseCurve::ConvertNoRef(mgr->ReadCreatable(&stream)), crStealRef);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->ClassIndex(), c->ClassIndex());
        EXPECT_EQ(back->fMinLength, 0.5f);
        EXPECT_EQ(back->fMaxLength, 3.f);
        EXPECT_EQ(back->fNormLength, 1.5f);
        EXPECT_EQ(back->fLength, 1.5f);
        EXPECT_EQ(back->fStartSpeed, 0.25f);
        EXPECT_EQ(back->fSpeed, 2.f);
        EXPECT_EQ(back->fBeginWorldTime, 1234.5);

        // A clone differs from the record in one point: it keeps the current length 2.5, where the
        // record falls back to the normal length 1.5.
        CurvePtr copy(c->Clone(), crStealRef);
        EXPECT_EQ(copy->ClassIndex(), c->ClassIndex());
        EXPECT_EQ(copy->fLength, 2.5f);
        EXPECT_EQ(copy->fBeginWorldTime, 1234.5);
        EXPECT_EQ(copy->PositionGivenTime(1.f), c->PositionGivenTime(1.f));
    }
}

} // namespace
