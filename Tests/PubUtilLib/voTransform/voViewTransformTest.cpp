/*
 * Drives a view transform through its conversions between world, camera, NDC, screen and map
 * space, and through the matrices it caches for them. A test sets the screen, the field of view or
 * size, the depth range and perhaps a camera frame, then asks for a conversion, which builds the
 * needed matrix and marks it in fFlags. Setters clear the marks of the matrices they affect, so
 * the next conversion builds them again. Many checks take a point out and back, which needs the
 * camera depth in z on the way back.
 */
#include "voTransform/voViewTransform.h"
#include "CoreLib/crBounds.h"
#include "CoreLib/crStream.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Takes the common base type so that points and vectors can both be checked; the tolerance applies
// to each coordinate separately.
void ExpectPoint(const crScalarTriple& p, float x, float y, float z, float tol = 1e-4f) {
    EXPECT_NEAR(p.fX, x, tol);
    EXPECT_NEAR(p.fY, y, tol);
    EXPECT_NEAR(p.fZ, z, tol);
}

// Camera-to-NDC applied with the division by w, as a drawing device would.
crPoint3 Project(const crMatrix44& m, const crPoint3& p) {
    // The product m * p gives back only x, y and z, so w is worked out here from the fourth row.
    // It must not be zero; the callers use camera depths of 1 and more.
    float w = m.fMap[3][0] * p.fX + m.fMap[3][1] * p.fY + m.fMap[3][2] * p.fZ + m.fMap[3][3];
    crPoint3 q = m * p;
    return crPoint3(q.fX / w, q.fY / w, q.fZ / w);
}

} // namespace

TEST(voViewTransformTest, NewViewTransform) {
    voViewTransform v;
    // The flags are compared as a whole, so a new transform also has no cached matrix marked as
    // built.
    EXPECT_EQ(v.fFlags, uint32_t(voViewTransform::kViewPortRelative));
    EXPECT_EQ(v.fCameraToWorld.fFlags, uint32_t(crMatrix44::kIsIdent));
    EXPECT_EQ(v.fWorldToCamera.fFlags, uint32_t(crMatrix44::kIsIdent));
    // The projection range is empty until a field of view, a size, a depth range or bounds are
    // set.
    EXPECT_EQ(v.fMin, crPoint3(0, 0, 0));
    EXPECT_EQ(v.fMax, crPoint3(0, 0, 0));
    EXPECT_EQ(v.fWidth, 0);
    EXPECT_EQ(v.fViewPortX, crPoint3(0, 1, 1));
    EXPECT_EQ(v.fViewPortY, crPoint3(0, 1, 1));
    EXPECT_EQ(v.fMapMax, crPoint3(1, 1, 1));
}

// Screen y grows downwards and NDC y upwards, while z passes through unchanged. In the last case
// the viewport spans x 100 to 300 and y 100 to 200: x = 150 lies a quarter along, giving -1 + 2 *
// 0.25 = -0.5, and y = 175 lies three quarters down, giving 1 - 2 * 0.75 = -0.5.
TEST(voViewTransformTest, ScreenAndNDC) {
    struct Case {
        // Viewport edges are fractions of the screen size when true and pixels when false: a left
        // edge of 0.5 on a screen 800 wide lies at pixel 400.
        bool relative;
        float loX, loY, hiX, hiY;
        crPoint3 screen;
        crPoint3 ndc;
    };
    const Case cases[] = {
        {true, 0, 0, 1, 1, crPoint3(0, 0, 7), crPoint3(-1, 1, 7)},
        {true, 0, 0, 1, 1, crPoint3(800, 600, 0), crPoint3(1, -1, 0)},
        {true, 0, 0, 1, 1, crPoint3(400, 300, 0), crPoint3(0, 0, 0)},
        {true, 0.5f, 0, 1, 0.5f, crPoint3(400, 0, 0), crPoint3(-1, 1, 0)},
        {false, 100, 100, 300, 200, crPoint3(300, 100, 2), crPoint3(1, 1, 2)},
        {false, 100, 100, 300, 200, crPoint3(150, 175, 0), crPoint3(-0.5f, -0.5f, 0)},
    };
    for (const Case& c : cases) {
        voViewTransform v;
        v.SetScreenSize(800, 600);
        v.SetViewPort(c.loX, c.loY, c.hiX, c.hiY, c.relative);
        crPoint3 ndc = v.ScreenToNDC(c.screen);
        ExpectPoint(ndc, c.ndc.fX, c.ndc.fY, c.ndc.fZ);
        crPoint3 back = v.NDCToScreen(ndc);
        ExpectPoint(back, c.screen.fX, c.screen.fY, c.screen.fZ);
    }
}

TEST(voViewTransformTest, FieldOfViewAndPerspective) {
    voViewTransform v;
    v.SetFovDeg(90.f, 60.f);
    v.SetDepth(1.f, 100.f);
    // Half of 90 degrees is 45, and its tangent is 1: the range holds the half extent at depth 1.
    EXPECT_NEAR(v.fMax.fX, 1.f, 1e-6f);
    EXPECT_EQ(v.fMin.fX, -v.fMax.fX);
    EXPECT_NEAR(v.GetFovXDeg(), 90.f, 1e-4f);
    EXPECT_NEAR(v.GetFovYDeg(), 60.f, 1e-4f);
    EXPECT_FALSE(v.GetOrthogonal());

    // At depth 1 this point lies 45 degrees to the side, exactly on the right edge of the view, so
    // its NDC x is 1.
    crPoint3 ndc = v.CameraToNDC(crPoint3(1, 0, 1));
    EXPECT_NEAR(ndc.fX, 1.f, 1e-6f);
    // The conversion built the matrix as a side effect and left it marked for later calls.
    EXPECT_TRUE(v.fFlags & voViewTransform::kCameraToNDCSet);

    // Depth 0 at the near plane and 1 at the far plane after the w division.
    const crMatrix44& m = v.GetCameraToNDC();
    EXPECT_NEAR(Project(m, crPoint3(0, 0, 1)).fZ, 0.f, 1e-6f);
    EXPECT_NEAR(Project(m, crPoint3(0, 0, 100)).fZ, 1.f, 1e-6f);

    // Camera to NDC and back at the same camera depth.
    crPoint3 cam(0.3f, -0.2f, 5.f);
    crPoint3 n = v.CameraToNDC(cam);
    // NDCToCamera expects the camera depth in z, not the NDC depth, so n.fZ is replaced with the
    // original depth.
    crPoint3 back = v.NDCToCamera(crPoint3(n.fX, n.fY, cam.fZ));
    ExpectPoint(back, cam.fX, cam.fY, cam.fZ);
}

TEST(voViewTransformTest, OrthogonalDepthRange) {
    voViewTransform v;
    // Setting a width or a height selects the orthogonal projection. The extents are full sizes
    // centred on the axis, so 20 by 10 becomes -10 to 10 and -5 to 5.
    v.SetWidth(20.f);
    v.SetHeight(10.f);
    v.SetDepth(2.f, 12.f);
    EXPECT_TRUE(v.GetOrthogonal());
    EXPECT_EQ(v.fMax.fX, 10.f);
    EXPECT_EQ(v.fMin.fY, -5.f);
    const crMatrix44& m = v.GetCameraToNDC();
    EXPECT_NEAR(Project(m, crPoint3(0, 0, 2)).fZ, 0.f, 1e-6f);
    EXPECT_NEAR(Project(m, crPoint3(0, 0, 12)).fZ, 1.f, 1e-6f);
    // Depth 7 is halfway through the range: (7 - 2) / (12 - 2) = 0.5. The x and y extents do not
    // depend on depth here, so (10, -5) is a corner of the view.
    ExpectPoint(v.CameraToNDC(crPoint3(10, -5, 7)), 1, -1, 0.5f);
    ExpectPoint(v.NDCToCamera(crPoint3(1, -1, 7)), 10, -5, 7);

    // A field of view switches back to perspective.
    v.SetFovXDeg(60.f);
    EXPECT_FALSE(v.GetOrthogonal());
}

TEST(voViewTransformTest, CachesRebuildAfterChanges) {
    voViewTransform v;
    v.SetFovDeg(90.f, 90.f);
    v.SetDepth(1.f, 100.f);
    // Called only to have the matrix built and marked; the converted point is not used.
    v.CameraToNDC(crPoint3(0, 0, 5));
    float before = v.fCameraToNDC.fMap[2][2];
    EXPECT_TRUE(v.fFlags & voViewTransform::kCameraToNDCSet);

    v.SetYon(50.f);
    // The setter just drops the mark; the old elements stay in place until the following
    // conversion rebuilds them.
    EXPECT_FALSE(v.fFlags & voViewTransform::kCameraToNDCSet);
    v.CameraToNDC(crPoint3(0, 0, 5));
    EXPECT_NE(v.fCameraToNDC.fMap[2][2], before);
    // The depth term is far / (far - near). With the near plane at 1 it was 100 / 99 and becomes
    // 50 / 49.
    EXPECT_NEAR(v.fCameraToNDC.fMap[2][2], 50.f / 49.f, 1e-6f);

    // A new camera frame rebuilds world-to-NDC but not camera-to-NDC.
    v.GetWorldToNDC();
    EXPECT_TRUE(v.fFlags & voViewTransform::kWorldToNDCSet);
    crMatrix44 w2c, c2w;
    // The camera stands at the origin and looks along world y with z up, so the world point (0, 5,
    // 0) has the camera coordinates (0, 0, 5).
    crMatrix44::MakeCameraMatrices(crPoint3(0, 0, 0), crPoint3(0, 1, 0), crVector3(0, 0, 1), w2c,
                                   c2w);
    v.SetCameraTransform(w2c, c2w);
    EXPECT_FALSE(v.fFlags & voViewTransform::kWorldToNDCSet);
    EXPECT_TRUE(v.fFlags & voViewTransform::kCameraToNDCSet);
    ExpectPoint(v.WorldToNDC(crPoint3(0, 5, 0)), 0, 0, v.CameraToNDC(crPoint3(0, 0, 5)).fZ);
    // The right-hand matrix acts first: world to camera, then camera to NDC.
    crMatrix44 expected = v.fCameraToNDC * w2c;
    EXPECT_TRUE(v.GetWorldToNDC().Compare(expected, 1e-6f));
}

// Picking: a world point taken to the screen and back at its camera depth.
TEST(voViewTransformTest, ScreenToWorldChain) {
    voViewTransform v;
    v.SetScreenSize(640, 480);
    v.SetFovDeg(70.f, 55.f);
    v.SetDepth(0.5f, 1000.f);
    crMatrix44 w2c, c2w;
    // The target one unit away, as the camera builders' callers place it.
    crMatrix44::MakeCameraMatrices(crPoint3(10, 20, 5), crPoint3(10.6f, 20.8f, 5),
                                   crVector3(0, 0, 1), w2c, c2w);
    v.SetCameraTransform(w2c, c2w);
    ExpectPoint(v.GetPosition(), 10, 20, 5);

    crPoint3 world(14, 25, 6);
    crPoint3 cam = v.WorldToCamera(world);
    crPoint3 screen = v.WorldToScreen(world);
    EXPECT_GT(screen.fX, 0.f);
    EXPECT_LT(screen.fX, 640.f);
    // WorldToScreen leaves a projected depth in z, while ScreenToWorld needs the camera depth to
    // undo the perspective. Without this line the point would come back at another distance along
    // the same ray.
    screen.fZ = cam.fZ;
    ExpectPoint(v.ScreenToWorld(screen), world.fX, world.fY, world.fZ, 1e-3f);

    // The view direction points at the look-at point.
    crVector3 dir = v.GetDirection();
    dir.Normalize();
    ExpectPoint(dir, 0.6f, 0.8f, 0);
}

TEST(voViewTransformTest, ProjectionFromBoundsAndCombining) {
    voViewTransform v;
    v.SetFovDeg(90.f, 90.f);
    crBounds3 box;
    crPoint3 pts[2] = {crPoint3(-1, -2, 2), crPoint3(1, 2, 4)};
    box.Reset(2, pts);
    ASSERT_TRUE(v.SetProjection(box));
    // The x and y extents are divided by the nearest depth, where the box looks largest: 1 / 2 =
    // 0.5 and 2 / 2 = 1. The z range is taken over as it is.
    ExpectPoint(v.fMin, -0.5f, -1.f, 2.f);
    ExpectPoint(v.fMax, 0.5f, 1.f, 4.f);

    crBounds3 behind;
    crPoint3 back[2] = {crPoint3(-1, -1, -1), crPoint3(1, 1, 1)};
    behind.Reset(2, back);
    // This box reaches to depth -1, behind the camera, so it is refused and the earlier projection
    // must survive unchanged.
    EXPECT_FALSE(v.SetProjection(behind));
    ExpectPoint(v.fMin, -0.5f, -1.f, 2.f);

    voViewTransform other;
    other.SetView(crPoint3(0, -5, 1), crPoint3(5, 0.5f, 3));
    voViewTransform both = v;
    // Takes the larger of the two minima and the smaller of the two maxima per axis: in x,
    // max(-0.5, 0) = 0 and min(0.5, 5) = 0.5.
    ASSERT_TRUE(both.Intersect(other));
    ExpectPoint(both.fMin, 0, -1, 2);
    ExpectPoint(both.fMax, 0.5f, 0.5f, 3);
    voViewTransform apart;
    apart.SetView(crPoint3(3, 3, 3), crPoint3(4, 4, 4));
    EXPECT_FALSE(both.Intersect(apart));
    // The union takes the larger maximum on each axis, which is 4 throughout.
    both.Union(apart);
    ExpectPoint(both.fMax, 4, 4, 4);
}

TEST(voViewTransformTest, StreamRecordAndMap) {
    voViewTransform v;
    v.SetScreenSize(1024, 768);
    v.SetFovDeg(60.f, 45.f);
    v.SetDepth(0.1f, 500.f);
    v.SetViewPort(10, 20, 300, 400, false);
    v.SetMapping(crPoint3(0, 0, 0), crPoint3(256, 256, 1));
    crMatrix44 w2c, c2w;
    crMatrix44::MakeCameraMatrices(crPoint3(1, 2, 3), crPoint3(1, 3, 3), crVector3(0, 0, 1), w2c,
                                   c2w);
    v.SetCameraTransform(w2c, c2w);
    // Marks the cached matrices as built before writing, so that the test can tell whether those
    // marks are left out on reading.
    v.GetWorldToNDC();

    crRAMStream s;
    v.Write(&s);
    s.Rewind();
    voViewTransform back;
    back.Read(&s);
    // Every flag survives except the cache marks. The reader has not built its matrices yet and
    // must do so from the fields it read.
    EXPECT_EQ(back.fFlags, v.fFlags & ~uint32_t(voViewTransform::kSetMask));
    EXPECT_TRUE(back.fWorldToCamera.Compare(v.fWorldToCamera, 1e-6f));
    EXPECT_EQ(back.fMax, v.fMax);
    EXPECT_EQ(back.fWidth, 1024);
    EXPECT_EQ(back.fViewPortY, v.fViewPortY);
    EXPECT_EQ(back.fMapMax, v.fMapMax);
    // Reading must consume the whole record; a leftover or missing field would put whatever
    // follows in a stream out of step.
    EXPECT_EQ(s.GetPosition(), s.GetEOF());
    ExpectPoint(back.WorldToScreen(crPoint3(1, 10, 3)), v.WorldToScreen(crPoint3(1, 10, 3)).fX,
                v.WorldToScreen(crPoint3(1, 10, 3)).fY, v.WorldToScreen(crPoint3(1, 10, 3)).fZ);

    // Unlike the screen, the map is not flipped in y: NDC x = -1 goes to the low edge 0 and y = 1
    // to the high edge 256.
    ExpectPoint(v.NDCToMap(crPoint3(-1, 1, 0.5f)), 0, 256, 0.5f);
}
