/*
 * Checks values that move in a straight line from where they are to a goal over a given number of
 * seconds. A GameClock supplies the time: Set starts a move, Advance lets time pass, and Value
 * gives the blend for that moment. Past the end, the value stays exactly on its goal.
 */
#include "vnTimer/voTimedValue.h"
#include "CoreLib/crColor.h"
#include "CoreLib/crGeometry3.h"
#include "support/GameClock.h"

#include <gtest/gtest.h>

namespace {

// Each clock jumps the process's game clock far ahead first, so a test's
// steps do not depend on what moved the clock before it.
using test::GameClock;

} // namespace

TEST(voTimedValue, FloatMovesLinearlyToItsGoal) {
    GameClock clock;
    voTimedValue<float> value;
    EXPECT_EQ(value.Value(), 0.f);
    value.Set(10.f, 2.f);
    EXPECT_EQ(value.Value(), 0.f);
    clock.Advance(0.5);
    EXPECT_FLOAT_EQ(value.Value(), 2.5f);
    clock.Advance(0.5);
    EXPECT_FLOAT_EQ(value.Value(), 5.f);
    clock.Advance(1.0);
    EXPECT_EQ(value.Value(), 10.f);
    clock.Advance(3.0);
    EXPECT_EQ(value.Value(), 10.f);
}

// No clock is needed, since the goal must show without any time passing.
TEST(voTimedValue, ZeroOrNegativeDurationJumpsAtOnce) {
    voTimedValue<float> value;
    value.Set(10.f, 0.f);
    EXPECT_EQ(value.Value(), 10.f);
    value.Set(-4.f, -1.f);
    EXPECT_EQ(value.Value(), -4.f);
}

TEST(voTimedValue, NewGoalStartsFromWhereTheValueIs) {
    GameClock clock;
    voTimedValue<float> value(4.f);
    value.Set(8.f, 1.f);
    clock.Advance(0.5); // at 6, half way
    // Half of the way from 4 to 8 is 6, and the new move starts there: one of its two seconds
    // later the value is 3.
    value.Set(0.f, 2.f);
    EXPECT_FLOAT_EQ(value.Value(), 6.f);
    clock.Advance(1.0);
    EXPECT_FLOAT_EQ(value.Value(), 3.f);
}

TEST(voTimedValue, VectorsPointsAndColoursBlendPerComponent) {
    GameClock clock;
    voTimedValue<crVector3> vector(crVector3(0.f, 2.f, -4.f));
    voTimedValue<crPoint3> point(crPoint3(1.f, 1.f, 1.f));
    voTimedValue<crColorRGBA> colour(crColorRGBA(0.f, 0.f, 0.f, 1.f));
    vector.Set(crVector3(4.f, 2.f, 0.f), 1.f);
    point.Set(crPoint3(3.f, -1.f, 1.f), 1.f);
    colour.Set(crColorRGBA(1.f, 0.5f, 0.f, 0.f), 1.f);
    clock.Advance(0.25);
    const crVector3 v = vector.Value();
    // A quarter of the way: x is 0 + 4 * 0.25 = 1 and z is -4 + 4 * 0.25 = -3.
    EXPECT_FLOAT_EQ(v.fX, 1.f);
    EXPECT_FLOAT_EQ(v.fY, 2.f);
    EXPECT_FLOAT_EQ(v.fZ, -3.f);
    const crPoint3 p = point.Value();
    EXPECT_FLOAT_EQ(p.fX, 1.5f);
    EXPECT_FLOAT_EQ(p.fY, 0.5f);
    const crColorRGBA c = colour.Value();
    EXPECT_FLOAT_EQ(c.r, 0.25f);
    EXPECT_FLOAT_EQ(c.g, 0.125f);
    EXPECT_FLOAT_EQ(c.a, 0.75f);
    clock.Advance(1.0);
    EXPECT_EQ(colour.Value(), crColorRGBA(1.f, 0.5f, 0.f, 0.f));
}
