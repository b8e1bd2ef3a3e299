/*
 * Checks how the pipeline keeps its view, render target, override, debug flag and fog state, and
 * what part of it reaches the device. Calls go to a TestPipeline, whose Device() collects the
 * cameras, projections and targets it is given, so a test can count and compare them. The fixture
 * builds a 1024 x 768 x 32 pipeline for each test. Most tests set a value through one method and
 * read it back through another, often in a sequence where the later steps depend on state left by
 * the earlier ones.
 */
#include "voPipeline/vo3DPipeline.h"

#include "TestPipeline.h"
#include "vnFactory/voFactory.h"
#include "voNucleusCreatable.h"
#include "voPipeline/crG3DDeviceSelector.h"
#include "voPipeline/voFogEnvironment.h"
#include "voPipeline/voRenderTarget.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using test::TestPipeline;

// An 800 x 600 x 32 mode on an OpenGL record, as device selection gives it.
crG3DDeviceModeRecord Mode(uint32_t width = 800, uint32_t height = 600, uint32_t depth = 32) {
    crG3DDeviceModeRecord rec;
    rec.fDevice.SetG3DDeviceType(crG3DDeviceSelector::kDevTypeOpenGL);
    rec.fMode.SetWidth(width);
    rec.fMode.SetHeight(height);
    rec.fMode.SetColorDepth(depth);
    return rec;
}

// Gives each test a fresh pipeline and shields it from changes to voPipeline::fInitialPipeParams.
// Those parameters are static and shared by all pipelines, so a test may alter them freely only
// because TearDown() puts the saved copy back.
class PipelineTest : public testing::Test {
protected:
    void SetUp() override {
        fSavedParams = voPipeline::fInitialPipeParams;
        fMode = Mode(1024, 768, 32);
        // The pipeline is handed the address of fMode, so the record is a member that lives as
        // long as the fixture and is filled in beforehand.
        fPipe = std::make_unique<TestPipeline>(&fMode);
    }
    void TearDown() override {
        fPipe.reset();
        voPipeline::fInitialPipeParams = fSavedParams;
    }

    voPipeline::PipelineParams fSavedParams;
    crG3DDeviceModeRecord fMode;
    std::unique_ptr<TestPipeline> fPipe;
};

TEST_F(PipelineTest, ConstructionTakesTheModeAndTheViewDefaults) {
    EXPECT_EQ(fPipe->GetOrigWidth(), 1024u);
    EXPECT_EQ(fPipe->GetOrigHeight(), 768u);
    EXPECT_EQ(fPipe->ColorDepth(), 32u);
    EXPECT_EQ(fPipe->Width(), 1024u);
    EXPECT_EQ(fPipe->Height(), 768u);
    EXPECT_EQ(fPipe->GetBackingScale(), 1.f);
    EXPECT_EQ(fPipe->GetDesktopWidth(), 0);
    EXPECT_EQ(fPipe->GetMaxLayersAtOnce(), 0xFFFFFFFFu);
    EXPECT_EQ(fPipe->GetDrawableTypeMask(), voDrawable::kNormal);
    EXPECT_EQ(fPipe->GetSubDrawableTypeMask(), voDrawable::kSubNormal);
    EXPECT_EQ(fPipe->GetViewSettings().GetRenderState(), 0x30u);
    EXPECT_EQ(fPipe->GetClearColor(), crColorRGBA(0, 0, 0, 0));
    EXPECT_EQ(fPipe->GetClearDepth(), 1.f);
    EXPECT_EQ(fPipe->GetMaxCullNodes(), 250);
    EXPECT_EQ(fPipe->GetDefaultFogEnviron().GetType(), voFogEnvironment::kNoFog);
    EXPECT_EQ(fPipe->GetViewStackSize(), 0u);
    EXPECT_EQ(fPipe->GetTweaks().fDefaultLODBias, -0.25f);
    EXPECT_TRUE(fPipe->GetViewTransform().GetViewPortRelative());
    EXPECT_EQ(fPipe->GetErrorString(), ST::string());

    // A windowed start takes its size from the initial parameters.
    voPipeline::fInitialPipeParams.Windowed = true;
    // These numbers differ from the 1024 x 768 of fMode on purpose: a windowed pipeline built from
    // the same record must report 640 x 480, which shows that the parameters win over the mode.
    voPipeline::fInitialPipeParams.Width = 640;
    voPipeline::fInitialPipeParams.Height = 480;
    voPipeline::fInitialPipeParams.VSync = true;
    TestPipeline windowed(&fMode);
    EXPECT_EQ(windowed.GetOrigWidth(), 640u);
    EXPECT_EQ(windowed.Height(), 480u);
    EXPECT_EQ(windowed.ColorDepth(), 32u);
}

TEST_F(PipelineTest, FieldOfViewIsSymmetricAndReadsBack) {
    fPipe->SetSize(10, 10); // orthogonal first: SetFOV must make it perspective
    fPipe->SetFOV(90, 60);
    const voViewTransform& v = fPipe->GetViewTransform();
    EXPECT_FALSE(v.GetOrthogonal());
    // The bounds are the tangents of the half angles, taken at distance 1: 90 degrees across gives
    // tan(45) = 1, and 60 degrees down gives tan(30) = 0.57735.
    EXPECT_NEAR(v.fMax.fX, 1.0f, 1e-6);
    EXPECT_NEAR(v.fMin.fX, -1.0f, 1e-6);
    EXPECT_NEAR(v.fMax.fY, 0.57735f, 1e-5);
    EXPECT_NEAR(v.fMin.fY, -0.57735f, 1e-5);
    float x = 0, y = 0;
    fPipe->GetFOV(x, y);
    EXPECT_NEAR(x, 90.f, 1e-4);
    EXPECT_NEAR(y, 60.f, 1e-4);
}

TEST_F(PipelineTest, SizeIsSetInViewUnitsAndReadInPixels) {
    fPipe->SetSize(200, 100);
    const voViewTransform& v = fPipe->GetViewTransform();
    EXPECT_TRUE(v.GetOrthogonal());
    // The size is split evenly about the axis: a width of 200 runs from -100 to 100 and a height
    // of 100 from -50 to 50.
    EXPECT_EQ(v.fMax.fX, 100.f);
    EXPECT_EQ(v.fMin.fY, -50.f);
    float w = 0, h = 0;
    fPipe->GetSize(w, h);
    // SetSize() and GetSize() are not a pair. The 200 x 100 given above went into the view bounds,
    // while GetSize() still answers with the screen's 1024 x 768.
    EXPECT_EQ(w, 1024.f);
    EXPECT_EQ(h, 768.f);

    fPipe->SetDepth(0.3f, 500.f);
    float hither = 0, yon = 0;
    fPipe->GetDepth(hither, yon);
    EXPECT_EQ(hither, 0.3f);
    EXPECT_EQ(yon, 500.f);
}

TEST_F(PipelineTest, ZBiasScaleScalesTheLayerOffsets) {
    const struct {
        // Both offsets grow with 1 + scale, from bases of 1e-5 and 2e-5. For -0.5 that is 0.5 *
        // 1e-5 = 0.5e-5 and 0.5 * 2e-5 = 1e-5; a scale of 0 therefore means the plain defaults,
        // not no bias.
        float scale, layerScale, layerTrans;
    } cases[] = {{1.f, 2e-5f, 4e-5f}, {0.f, 1e-5f, 2e-5f}, {-0.5f, 0.5e-5f, 1e-5f}};
    // The cases run on one pipeline, so the result must come from the defaults and not from the
    // last value set: after scale 1 has doubled the offsets, scale 0 has to bring back 1e-5 and
    // 2e-5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        fPipe->SetZBiasScale(c.scale);
        EXPECT_FLOAT_EQ(fPipe->GetTweaks().fPerspLayerScale, c.layerScale);
        EXPECT_FLOAT_EQ(fPipe->GetTweaks().fPerspLayerTrans, c.layerTrans);
        EXPECT_NEAR(fPipe->GetZBiasScale(), c.scale, 1e-6);
    }
    EXPECT_EQ(fPipe->GetTweaks().fDefaultPerspLayerScale, 1e-5f);
}

TEST_F(PipelineTest, ViewTransformWithoutScreenSizeKeepsThePipelineSize) {
    voViewTransform given;
    // One zero is enough to make the screen size count as not given. The height of 300 is dropped
    // along with the width, and both 1024 and 768 are kept.
    given.SetScreenSize(0, 300);
    given.SetFovDeg(60, 45);
    given.SetDepth(1, 100);
    const uint32_t frame = fPipe->GetFrame();
    fPipe->SetViewTransform(given);
    EXPECT_EQ(fPipe->GetViewTransform().GetScreenWidth(), 1024);
    EXPECT_EQ(fPipe->GetViewTransform().GetScreenHeight(), 768);
    EXPECT_EQ(fPipe->GetViewTransform().GetYon(), 100.f);
    EXPECT_EQ(fPipe->GetFrame(), frame + 1);
    EXPECT_EQ(fPipe->Device().fCameras.size(), 1u);

    EXPECT_FALSE(fPipe->GetWorldToCamLeftHanded());

    // A mirroring camera is recorded as left-handed; a full screen size is
    // taken as given.
    crMatrix44 mirror;
    mirror.Reset();
    mirror.fMap[2][2] = -1.f;
    // The element was written straight into fMap, so the matrix has to be told that it is no
    // longer the identity Reset() made.
    mirror.NotIdentity();
    // A mirror is its own inverse, so the same matrix serves for both directions. Negating one
    // axis makes the determinant -1, which is what marks the camera as left-handed.
    given.SetCameraTransform(mirror, mirror);
    given.SetScreenSize(320, 200);
    fPipe->SetViewTransform(given);
    EXPECT_TRUE(fPipe->GetWorldToCamLeftHanded());
    EXPECT_EQ(fPipe->GetViewTransform().GetScreenWidth(), 320);
    EXPECT_EQ(fPipe->Width(), 320u);
    EXPECT_EQ(fPipe->Height(), 200u);
}

TEST_F(PipelineTest, WorldToCameraRecordsHandednessAndCountsFrames) {
    crMatrix44 mirror;
    mirror.Reset();
    mirror.fMap[0][0] = -1.f;
    mirror.NotIdentity();
    crMatrix44 moved;
    moved.Reset();
    moved.SetTranslate(crVector3(1, 2, 3));
    crMatrix44 back;
    moved.GetInverse(&back);

    fPipe->SetWorldToCamera(mirror, mirror);
    EXPECT_TRUE(fPipe->GetWorldToCamLeftHanded());
    // The argument order is world-to-camera, then camera-to-world. Coming after the mirror, this
    // call also shows that the handedness is worked out anew each time and does not stick.
    fPipe->SetWorldToCamera(back, moved);
    EXPECT_FALSE(fPipe->GetWorldToCamLeftHanded());
    EXPECT_EQ(fPipe->GetFrame(), 2u);
    EXPECT_TRUE(fPipe->GetViewSettings().IsCullTreeDirty());

    const crPoint3 pos = fPipe->GetViewPositionWorld();
    // The position is the translation of the camera-to-world matrix. Had the two matrices been
    // swapped, it would read (-1, -2, -3).
    EXPECT_EQ(pos, crPoint3(1, 2, 3));
    crVector3 axes[3];
    fPipe->GetViewAxesWorld(axes);
    EXPECT_EQ(axes[0], crVector3(1, 0, 0));
    EXPECT_EQ(axes[1], crVector3(0, 1, 0));
    EXPECT_EQ(axes[2], crVector3(0, 0, 1));
}

TEST_F(PipelineTest, LayerZeroProjectionIsTheViewsOwnAndLaterLayersPullIn) {
    fPipe->SetFOV(60, 45);
    fPipe->SetDepth(0.3f, 500.f);
    // Kept by value, as the view transform is changed further down and the comparisons need the
    // matrix as it was.
    const crMatrix44 own = fPipe->GetViewTransform().GetCameraToNDC();

    fPipe->RefreshMatrices();
    ASSERT_EQ(fPipe->Device().fProjections.size(), 1u);
    const crMatrix44& layer0 = fPipe->Device().fProjections.back();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(layer0.fMap[r][c], own.fMap[r][c]) << r << "," << c;

    fPipe->SetCurrRenderLayer(2);
    const crMatrix44 layer2 = fPipe->IGetProjection();
    // Layer 2 has s = 1 - 2 * 1e-5 = 0.99998. Elements [0][0] and [3][2] are scaled alike, so s
    // cancels in the divide by w and the picture keeps its place. The extra term in [2][2]
    // remains, and moves the depth after the divide by -2 * 2e-5 = -4e-5.
    const float s = 1.f - 2 * 1e-5f;
    EXPECT_FLOAT_EQ(layer2.fMap[0][0], own.fMap[0][0] * s);
    EXPECT_FLOAT_EQ(layer2.fMap[3][2], own.fMap[3][2] * s);
    EXPECT_FLOAT_EQ(layer2.fMap[2][2], s * own.fMap[2][2] + own.fMap[3][2] * (-s * 2 * 2e-5f));

    fPipe->SetSize(100, 100); // orthogonal: shifted, not scaled
    const crMatrix44 ortho = fPipe->GetViewTransform().GetCameraToNDC();
    // The current layer is still 2, and IGetProjection() works from the view as it is now, so no
    // refresh is needed in between.
    const crMatrix44 orthoLayer2 = fPipe->IGetProjection();
    EXPECT_FLOAT_EQ(orthoLayer2.fMap[2][3], ortho.fMap[2][3] - 2e-4f);
    EXPECT_EQ(orthoLayer2.fMap[0][0], ortho.fMap[0][0]);
}

TEST_F(PipelineTest, RenderTargetStack) {
    crRef<voRenderTarget> cube(new voRenderTarget(0, 64, 64, 32), crStealRef);
    crRef<voRenderTarget> a(new voRenderTarget(0, 64, 64, 32), crStealRef);
    // With a parent set, the base render target is the parent and not the pushed target itself.
    a->SetParent(cube.Get());
    crRef<crGDeviceRef> handle(new crGDeviceRef, crStealRef);
    a->SetDeviceRef(handle.Get());
    // Counted after the target has been given the handle, so that the later differences show only
    // what the pipeline itself holds.
    const int32_t baseRefs = handle->RefCnt();

    fPipe->PushRenderTarget(a.Get());
    EXPECT_EQ(fPipe->GetRenderTarget(), a.Get());
    EXPECT_EQ(fPipe->GetBaseRenderTarget(), cube.Get());
    EXPECT_EQ(fPipe->GetRenderTargetRef(), handle.Get());
    // The pipeline holds one reference to the handle of the current target. It is released when
    // another target takes over and taken again when a pop brings this one back.
    EXPECT_EQ(handle->RefCnt(), baseRefs + 1);

    fPipe->PushRenderTarget(nullptr);
    EXPECT_EQ(fPipe->GetRenderTarget(), nullptr);
    EXPECT_EQ(fPipe->GetRenderTargetRef(), nullptr);
    EXPECT_EQ(fPipe->GetBaseRenderTarget(), cube.Get()); // kept for the screen
    EXPECT_EQ(handle->RefCnt(), baseRefs);

    // Here nullptr is the entry that was pushed for the screen, not a sign of an empty stack; the
    // target below it becomes current again.
    EXPECT_EQ(fPipe->PopRenderTarget(), nullptr);
    EXPECT_EQ(fPipe->GetRenderTarget(), a.Get());
    EXPECT_EQ(fPipe->GetRenderTargetRef(), handle.Get());
    EXPECT_EQ(handle->RefCnt(), baseRefs + 1);

    EXPECT_EQ(fPipe->PopRenderTarget(), a.Get());
    EXPECT_EQ(fPipe->GetRenderTarget(), nullptr);
    // Popping the last entry clears the base target too, unlike pushing nullptr, which left it in
    // place.
    EXPECT_EQ(fPipe->GetBaseRenderTarget(), nullptr);
    EXPECT_EQ(fPipe->GetRenderTargetRef(), nullptr);
    EXPECT_EQ(handle->RefCnt(), baseRefs);

    // Popping an empty stack gives none and changes nothing.
    const size_t deviceCalls = fPipe->Device().fTargets.size();
    EXPECT_EQ(fPipe->PopRenderTarget(), nullptr);
    EXPECT_EQ(fPipe->GetRenderTargetStackSize(), 0u);
    EXPECT_EQ(fPipe->Device().fTargets.size(), deviceCalls);
    // Detaches the handle while both objects are still alive; locals are destroyed in reverse
    // order, so handle would otherwise go out of scope before a.
    a->SetDeviceRef(nullptr);
}

TEST_F(PipelineTest, ScreenToWorldPointFollowsTheViewRay) {
    // The angles fit the 4:3 screen: tan(45) = 1 and tan(36.87) = 0.75 = 768 / 1024.
    fPipe->SetFOV(90, 73.74f);
    fPipe->SetDepth(0.3f, 500.f);
    crMatrix44 c2w;
    c2w.Reset();
    c2w.SetTranslate(crVector3(5, 0, 0));
    crMatrix44 w2c;
    c2w.GetInverse(&w2c);
    fPipe->SetWorldToCamera(w2c, c2w);

    const crPoint3 sentinel(-7, -7, -7);
    crPoint3 out[3] = {sentinel, sentinel, sentinel};
    const int32_t xs[] = {512, 100, 900};
    const int32_t ys[] = {384, 50, 700};
    // A count of 0 must leave the output untouched, which the sentinel values reveal.
    fPipe->ScreenToWorldPoint(0, 12, xs, ys, 10.f, 12, out);
    for (const crPoint3& p : out)
        EXPECT_EQ(p, sentinel);

    fPipe->ScreenToWorldPoint(3, 12, xs, ys, 10.f, 12, out);
    const voViewTransform& v = fPipe->GetViewTransform();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The distance is depth along the view axis, not length along the ray. Pixel (100, 50)
        // lands near (-8.05, 6.52, 10) before the sign of y is considered, about 14.4 from the
        // camera, yet its depth is 10.
        EXPECT_NEAR(v.WorldToCamera(out[i]).fZ, 10.f, 1e-4);
        const crPoint3 screen = v.WorldToScreen(out[i]);
        EXPECT_NEAR(screen.fX, xs[i], 1e-2);
        EXPECT_NEAR(screen.fY, ys[i], 1e-2);
    }
    EXPECT_NEAR(out[0].fX, 5.f, 1e-4); // the centre lies on the axis
}

TEST_F(PipelineTest, DebugFlagsGrowOnlyWhenSet) {
    EXPECT_FALSE(fPipe->IsDebugFlagSet(70));
    // Asking about a flag beyond the stored words answers false without making room for it.
    EXPECT_EQ(fPipe->DebugFlags().GetNumBitVectors(), 0u);
    fPipe->SetDebugFlag(70, true);
    // Flags are packed 32 to a word: 70 / 32 = 2, so words 0 to 2 are needed, three in all. Flag
    // 200 would need seven, but the query below leaves the count at three.
    EXPECT_EQ(fPipe->DebugFlags().GetNumBitVectors(), 3u);
    EXPECT_TRUE(fPipe->IsDebugFlagSet(70));
    EXPECT_FALSE(fPipe->IsDebugFlagSet(200));
    EXPECT_EQ(fPipe->DebugFlags().GetNumBitVectors(), 3u);
    fPipe->SetDebugFlag(70, false);
    EXPECT_FALSE(fPipe->IsDebugFlagSet(70));
}

TEST_F(PipelineTest, PropertiesMasksClearValuesAndFog) {
    fPipe->SetProperty(0x5, true);
    EXPECT_TRUE(fPipe->GetProperty(0x4));
    EXPECT_FALSE(fPipe->GetProperty(0x2));
    fPipe->SetProperty(0x1, false);
    EXPECT_FALSE(fPipe->GetProperty(0x1));
    // A mask of several bits is true if at least one of them is set: of 0x7 only 0x4 is still on
    // here.
    EXPECT_TRUE(fPipe->GetProperty(0x3 | 0x4));

    fPipe->SetDrawableTypeMask(0x10001);
    fPipe->SetSubDrawableTypeMask(0x4);
    // Zero is kept as given and not replaced by the default of 250.
    fPipe->SetMaxCullNodes(0);
    EXPECT_EQ(fPipe->GetDrawableTypeMask(), 0x10001u);
    EXPECT_EQ(fPipe->GetSubDrawableTypeMask(), 0x4u);
    EXPECT_EQ(fPipe->GetMaxCullNodes(), 0);

    fPipe->SetClear(); // neither: nothing changes
    EXPECT_EQ(fPipe->GetClearColor(), crColorRGBA(0, 0, 0, 0));
    const crColorRGBA black(0, 0, 0, 1);
    fPipe->SetClear(&black);
    EXPECT_EQ(fPipe->GetClearColor(), black);
    EXPECT_EQ(fPipe->GetClearDepth(), 1.f);
    const float depth = 0.5f;
    fPipe->SetClear(nullptr, &depth);
    EXPECT_EQ(fPipe->GetClearColor(), black);
    EXPECT_EQ(fPipe->GetClearDepth(), 0.5f);

    voFogEnvironment fog(10.f, 100.f, 0.f, crColorRGBA(1, 0, 0, 1));
    fPipe->SetDefaultFogEnviron(&fog);
    fog.Clear(); // the pipeline keeps its own copy
    const voFogEnvironment& kept = fPipe->GetDefaultFogEnviron();
    EXPECT_EQ(kept.GetType(), voFogEnvironment::kLinearFog);
    EXPECT_EQ(kept.GetColor(), crColorRGBA(1, 0, 0, 1));
}

TEST_F(PipelineTest, MaterialOverridesForceBitsOnOrOff) {
    crGMatState prevOn = fPipe->PushMaterialOverride(crGMatState::kBlend, 0x1, true);
    EXPECT_EQ(prevOn, crGMatState());
    EXPECT_EQ(fPipe->GetMaterialOverrideOn(crGMatState::kBlend), 0x1u);
    // A bit cannot be forced both ways, so forcing it off takes it out of the on side. Each push
    // returns the former state of the side it names, which the caller must keep for the pop.
    crGMatState prevOff = fPipe->PushMaterialOverride(crGMatState::kBlend, 0x1, false);
    EXPECT_EQ(fPipe->GetMaterialOverrideOff(crGMatState::kBlend), 0x1u);
    EXPECT_EQ(fPipe->GetMaterialOverrideOn(crGMatState::kBlend), 0u);

    // Pops go in the reverse order of the pushes, each with the state and the on/off flag of its
    // own push.
    fPipe->PopMaterialOverride(prevOff, false);
    EXPECT_EQ(fPipe->GetMaterialOverride(false), crGMatState());
    fPipe->PopMaterialOverride(prevOn, true);
    EXPECT_EQ(fPipe->GetMaterialOverride(true), crGMatState());

    crGMatState z;
    z.fZFlags = 0x10;
    z.fMiscFlags = 0x4;
    // This overload takes a whole state, so one call covers several categories at once.
    fPipe->PushMaterialOverride(z, true);
    EXPECT_EQ(fPipe->GetMaterialOverrideOn(crGMatState::kZ), 0x10u);
    EXPECT_EQ(fPipe->GetMaterialOverrideOn(crGMatState::kMisc), 0x4u);
}

TEST_F(PipelineTest, GammaHelpersAndFactory) {
    const uint16_t ramp[1024] = {};
    EXPECT_FALSE(fPipe->SetGamma10(ramp));
    EXPECT_FALSE(fPipe->Supports10BitGamma());

    EXPECT_TRUE(voFactory::DerivesFrom(voPipelineIDX, voPipelineIDX));
    EXPECT_STREQ(voFactory::GetNameOfClass(0x0277), "voPipeline");
    // The class is known to the factory by id and name, yet it cannot be created from there, so a
    // caller must expect nullptr.
    EXPECT_EQ(voFactory::Create(0x0277), nullptr);
    EXPECT_EQ(fPipe->GetInterface(0x0277), fPipe.get());
    EXPECT_EQ(fPipe->GetInterface(voFogEnvironmentIDX), nullptr);
}

} // namespace
