// The set-ups of the three shadow slave kinds: the shadow map's projection
// and the view the caster is rendered from.
#include "voPipeline/voShadowSlave.h"

#include "voPipeline/voNullPipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// A light at (10, 20, 30) whose axes are the world's.
crMatrix44 LightToWorld() {
    crMatrix44 m;
    m.SetTranslate(crVector3(10.f, 20.f, 30.f));
    return m;
}
// The exact inverse of LightToWorld: a pure shift is undone by its negation, so a test can
// multiply the two together to cancel the light's place out of a matrix.
crMatrix44 WorldToLight() {
    crMatrix44 m;
    m.SetTranslate(crVector3(-10.f, -20.f, -30.f));
    return m;
}

// A slave of the given size whose caster box, in light space, runs from lo
// to hi.
template <class Slave>
void Fill(Slave& s, const crPoint3& lo, const crPoint3& hi, uint32_t size = 256) {
    // Init runs before the fields are filled, so nothing it resets can wipe the values set below.
    s.Init();
    s.fWorldToLight = WorldToLight();
    s.fLightToWorld = LightToWorld();
    // The slave keeps its caster bounds in world space, so the light's position is added to the
    // corners: (-2, -1, 0.25) in light space becomes (8, 19, 30.25).
    const crPoint3 corners[2] = {crPoint3(lo.fX + 10.f, lo.fY + 20.f, lo.fZ + 30.f),
                                 crPoint3(hi.fX + 10.f, hi.fY + 20.f, hi.fZ + 30.f)};
    s.fCasterWorldBounds.Reset(2, corners);
    s.fWidth = size;
    s.fHeight = size;
    s.fAttenDist = 3.f;
}

// Where a light-space point lands in the map, after the divide.
crPoint3 ToMap(const voShadowSlave& s, const crPoint3& light) {
    // fWorldToTexture starts from world space, so the light-space point is shifted there first, as
    // in Fill.
    const crPoint3 world(light.fX + 10.f, light.fY + 20.f, light.fZ + 30.f);
    const crMatrix44& m = s.fWorldToTexture;
    float out[4];
    for (int r = 0; r < 4; ++r)
        out[r] = m.fMap[r][0] * world.fX + m.fMap[r][1] * world.fY + m.fMap[r][2] * world.fZ +
                 m.fMap[r][3];
    // For the perspective map the fourth component is the light-space depth, so a point at depth 0
    // cannot be put through this divide.
    return crPoint3(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
}

TEST(ShadowSlave, ANewSlaveIsUnqueuedAndZero) {
    voPointShadowSlave s;
    EXPECT_EQ(s.fIndex, 0xFFFFFFFFu);
    // A default matrix is the identity and would hold 1 here, so 0 shows that the slave clears it.
    EXPECT_EQ(s.fWorldToTexture.fMap[0][0], 0.f);
    EXPECT_EQ(s.fCasterWorldBounds.GetType(), kBoundsUninitialized);
    EXPECT_FALSE(s.IsQueued());
    voPerspDirSlave p;
    p.Init();
    // The whole flag word is compared, so Init may set no other flag on this kind.
    EXPECT_EQ(p.fFlags, uint32_t(voShadowSlave::kCastInCameraSpace));
}

TEST(ShadowSlave, PerspectiveMapKeepsABorderAndStartsAtOneUnit) {
    voPointShadowSlave s;
    // Minimum depth 0.25: the map starts at depth 1.
    Fill(s, crPoint3(-2.f, -1.f, 0.25f), crPoint3(2.f, 1.f, 5.f));
    ASSERT_TRUE(s.SetupViewTransform(nullptr));

    // Depth 1 over the box's half width 2 and half height 1. With the box's own depth of 0.25
    // these would be 0.125 and 0.25.
    const float cotX = 1.f / 2.f, cotY = 1.f / 1.f;
    crMatrix44 t = s.fWorldToTexture * LightToWorld(); // the texture matrix alone
    // The fourth row copies depth into the divisor, so this depth term ends as a constant: the
    // light's axis lands at about 0.49902, half of 1/512 short of the middle.
    EXPECT_FLOAT_EQ(t.fMap[0][2], (1.f - 0.5f / 256.f) / 2.f);
    // The factor 254/256 leaves one texel free on either side of the 256-texel map.
    EXPECT_FLOAT_EQ(t.fMap[0][0], cotX / 2.f * 254.f / 256.f);
    EXPECT_FLOAT_EQ(t.fMap[1][1], -cotY / 2.f * 254.f / 256.f);
    EXPECT_FLOAT_EQ(t.fMap[3][2], 1.f);

    // The view is widened by the same border: 1 / (0.5 * 254/256) is about 2.0157, where the box
    // itself ends at 2.
    EXPECT_FLOAT_EQ(s.fView.GetViewMax().fX, 1.f / (cotX * (1.f - 2.f / 256.f)));
    EXPECT_FLOAT_EQ(s.fView.GetViewMin().fY, -1.f / (cotY * (1.f - 2.f / 256.f)));
    EXPECT_FLOAT_EQ(s.fView.GetHither(), 1.f);
    // The centre comes from the box as given, (0.25 + 5) / 2 = 2.625; the near limit of 1 does not
    // move it.
    EXPECT_FLOAT_EQ(s.fView.GetYon(), 2.625f + 3.f) << "box centre plus the fade distance";
    EXPECT_FALSE(s.fView.GetOrthogonal());
    EXPECT_FALSE(s.fView.GetViewPortRelative());
    EXPECT_EQ(s.fView.GetScreenWidth(), 256);
    EXPECT_TRUE(s.Positional());
    EXPECT_EQ(s.fLightPos, crPoint3(10.f, 20.f, 30.f));

    // The box's corner at depth 1 lands one texel in from the map's edge.
    const crPoint3 corner = ToMap(s, crPoint3(2.f, -1.f, 1.f));
    // Traced through: 2 * 0.248047 + 0.499023 = 0.995117, which is 1 less the one-texel border and
    // less the small shift of the centre.
    EXPECT_NEAR(corner.fX, 1.f - 1.f / 256.f - 0.5f / 512.f, 1e-5f);
}

TEST(ShadowSlave, OrthographicMapCoversTheBox) {
    voDirectShadowSlave s;
    Fill(s, crPoint3(-2.f, -1.f, 0.f), crPoint3(2.f, 1.f, 4.f), 128);
    ASSERT_TRUE(s.SetupViewTransform(nullptr));
    // The two opposite corners land exactly on 0 and 1, so unlike the perspective map this one has
    // no border.
    const crPoint3 lo = ToMap(s, crPoint3(-2.f, -1.f, 0.f));
    const crPoint3 hi = ToMap(s, crPoint3(2.f, 1.f, 0.f));
    EXPECT_FLOAT_EQ(lo.fX, 0.f);
    EXPECT_FLOAT_EQ(hi.fX, 1.f);
    EXPECT_FLOAT_EQ(lo.fY, 1.f) << "y runs from 1 down to 0";
    EXPECT_FLOAT_EQ(hi.fY, 0.f);
    EXPECT_TRUE(s.fView.GetOrthogonal());
    EXPECT_FLOAT_EQ(s.fView.GetYon(), 2.f + 3.f);
    EXPECT_EQ(s.fView.GetViewPortWidth(), 128.f);
    EXPECT_EQ(s.fLightDir, crVector3(0.f, 0.f, 1.f));
    EXPECT_TRUE(s.ReverseCull());
    EXPECT_FALSE(s.Positional());
}

TEST(ShadowSlave, NotANumberRefusesThePerspectiveSetUps) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    voPointShadowSlave s;
    // Fill adds 10 to this coordinate, and not-a-number plus 10 is still not-a-number, so the
    // shift into world space does not hide it.
    Fill(s, crPoint3(nan, -1.f, 1.f), crPoint3(2.f, 1.f, 5.f));
    EXPECT_FALSE(s.SetupViewTransform(nullptr));
}

TEST(ShadowSlave, PerspectiveDirectionReversesWhenLookingAlongTheLight) {
    voNullPipeline pipe(nullptr, 0, nullptr);
    pipe.SetFOV(60.f, 45.f);
    pipe.SetDepth(0.3f, 500.f);
    crMatrix44 c2w, w2c; // the camera at the origin looking down +z
    pipe.SetWorldToCamera(w2c, c2w);

    struct Case {
        float lightZ; // the light's z axis
        bool reversed;
    };
    for (const Case& c : {Case{1.f, true}, Case{-1.f, false}}) {
        SCOPED_TRACE(c.lightZ);
        voPerspDirSlave s;
        s.Init();
        crMatrix44 l2w;
        // Negating x along with z makes a half turn about y, which is its own inverse; that is why
        // the one matrix serves below as both light-to-world and world-to-light.
        l2w.fMap[0][0] = c.lightZ; // keeps the frame right-handed
        l2w.fMap[2][2] = c.lightZ;
        // The entries were written directly, so the matrix has to be told that it may no longer be
        // the identity.
        l2w.NotIdentity();
        s.fLightToWorld = l2w;
        s.fWorldToLight = l2w;
        // The box lies ahead of the camera, at depths 40 to 42, well inside the pipeline's range
        // of 0.3 to 500.
        const crPoint3 corners[2] = {crPoint3(-1.f, 4.f, 40.f), crPoint3(1.f, 6.f, 42.f)};
        s.fCasterWorldBounds.Reset(2, corners);
        s.fWidth = s.fHeight = 256;
        s.SetupViewTransform(&pipe);
        EXPECT_EQ(s.ReverseZ(), c.reversed);
        EXPECT_EQ(s.ReverseCull(), c.reversed);
        EXPECT_TRUE(s.CastInCameraSpace());
        EXPECT_FALSE(s.Positional());
        EXPECT_EQ(s.fView.GetWorldToCamera().fMap[2][2], 1.f) << "the real camera";
        EXPECT_TRUE(s.fView.fFlags & voViewTransform::kCameraToNDCSet) << "the warp is kept";
    }
}

} // namespace
