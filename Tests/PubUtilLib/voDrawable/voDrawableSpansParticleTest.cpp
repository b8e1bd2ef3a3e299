// Particle sets of a drawable and the quads PrepForRender builds from the
// emitters' particles, checked on a real drawable, real emitters and the
// shared pipeline.
#include "CoreLib/crFastMath.h"
#include "DrawableTestSupport.h"
#include "PubUtilLib/voPipeline/TestPipeline.h"
#include "support/GameClock.h"
#include "support/TestResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voGBufferGroup.h"
#include "voGImage/voMipmap.h"
#include "voGLight/voLightInfo.h"
#include "voMessage/voRenderMsg.h"
#include "voParticleSystem/voParticleEmitter.h"
#include "voParticleSystem/voParticleSystem.h"
#include "voPipeline/crG3DDeviceSelector.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"
#include "voTransform/voViewTransform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Checks how a drawable reserves one buffer range for a particle set, divides it among emitters in
// each frame, and turns their particles into quads that face the camera. CreateParticleSystem runs
// once; after that a frame is ResetParticleSystem, one AssignEmitterToParticleSystem per emitter,
// and PrepForRender, which writes the vertices. Emitters supplies real emitters held by a particle
// system, and QuadFill runs that whole path for one particle and reads the vertices back from the
// buffer group. The last fixture lets the particle system start the path itself and then removes
// it before the drawable.
struct Emitters {
    Emitters() { fSys.Init(1, 1, 1000, 16, nullptr, nullptr, nullptr, nullptr, nullptr); }
    // spanIndex chooses which span of the particle entry this emitter fills, so emitters of one
    // set need different numbers.
    voParticleEmitter* Make(uint32_t spanIndex, uint32_t count, uint32_t flags = 0,
                            uint32_t max = 16) {
        auto* em = new voParticleEmitter;
        em->Init(&fSys, max, spanIndex, flags, crColorRGBA(1, 1, 1, 1), nullptr);
        EXPECT_TRUE(fSys.AddEmitter(em)); // the system owns it
        // The particles are all alike and at one spot. Tests here either count them or, as
        // QuadFill does, overwrite the fields they check.
        for (uint32_t i = 0; i < count; ++i)
            em->AddParticle(crPoint3(0, 0, 10), crVector3(0, 0, 0), 0, 1, 1, 1, 1, -1,
                            crPoint3(0, 1, 0), 0, 0);
        return em;
    }
    voParticleSystem fSys;
};

// i counts within the entry, not over the whole drawable. The cast is unchecked, so entry must
// come from CreateParticleSystem.
const voParticleSpan& PSpan(const voDrawableSpans& d, uint32_t entry, uint32_t i) {
    return *static_cast<const voParticleSpan*>(d.GetSpan(entry, i));
}

TEST(DrawableParticleSet, ReservesOneRangeAndWritesItsTrianglesOnce) {
    voDrawableSpans d;
    // The set has two spans and room for 100 particles in total. At 4 vertices and 6 indices per
    // particle that makes 400 vertices and 600 indices, shared by both spans.
    const uint32_t entry = d.CreateParticleSystem(2, 100, nullptr);
    ASSERT_NE(entry, voDrawable::kAllIndices);
    ASSERT_EQ(d.GetDISpans(entry).GetCount(), 2u);
    EXPECT_TRUE(d.GetDISpans(entry).DontTransform());
    const voParticleSpan& s0 = PSpan(d, entry, 0);
    const voGBufferGroup* g = d.GetBufferGroup(s0.fGroupIdx);
    // Without a material the vertices carry no texture coordinates, hence format 0.
    EXPECT_EQ(g->GetVertexFormat(), 0);
    EXPECT_EQ(g->GetCell(s0.fVBufferIdx, s0.fCellIdx).fLength, 400u);
    EXPECT_EQ(s0.fParentSet->fVLength, 400u);
    EXPECT_EQ(s0.fParentSet->fILength, 600u);
    // Both spans point to one set object that counts its users, which is why the count is 2.
    EXPECT_EQ(PSpan(d, entry, 1).fParentSet, s0.fParentSet);
    EXPECT_EQ(s0.fParentSet->fRefCount, 2u);
    const uint16_t* idx = g->GetIndexBufferData(s0.fIBufferIdx) + s0.fParentSet->fIStartIdx;
    const uint32_t v0 = s0.fParentSet->fVStartIdx;
    // Each quad is two triangles, 0 1 2 and 0 2 3, and the next quad starts 4 vertices later. The
    // pattern never depends on the particles, so it is written at creation and frames only rewrite
    // vertices.
    const std::vector<uint32_t> want{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(idx[i], v0 + want[i]) << i;
    // The last index belongs to particle 99: its first vertex is 4 * 99 = 396, and corner 3 makes
    // it 399.
    EXPECT_EQ(idx[599], v0 + 399);
    for (uint32_t i = 0; i < 2; ++i) {
        const voParticleSpan& s = PSpan(d, entry, i);
        EXPECT_EQ(s.fTypeMask, 0x0B);
        // Until an emitter is assigned, a span is hidden and has zero length, although the buffer
        // range is already reserved.
        EXPECT_TRUE(s.fProps & voSpan::kPropNoDraw);
        EXPECT_EQ(s.fVLength, 0u);
        EXPECT_EQ(s.fILength, 0u);
    }
}

TEST(DrawableParticleSet, RefusesSetsTooLargeForABuffer) {
    voDrawableSpans d;
    // 5333 particles need 31998 indices and 21332 vertices and still fit. One more needs 32004
    // indices, which is refused.
    EXPECT_NE(d.CreateParticleSystem(1, 5333, nullptr), voDrawable::kAllIndices);
    // Counted after the set that fits, so the check below shows that a refused call adds no span.
    const uint32_t spans = d.GetNumSpans();
    EXPECT_EQ(d.CreateParticleSystem(1, 5334, nullptr), voDrawable::kAllIndices);
    EXPECT_EQ(d.GetNumSpans(), spans);
}

TEST(DrawableParticleSet, EmittersTakeConsecutiveStretchesAfterAReset) {
    voDrawableSpans d;
    const uint32_t entry = d.CreateParticleSystem(2, 100, nullptr);
    Emitters ems;
    voParticleEmitter* a = ems.Make(0, 10);
    voParticleEmitter* b = ems.Make(1, 5);
    // The second frame expects the same places as the first. Without the rewind done by the reset,
    // its first emitter would start behind the 15 particles of the frame before.
    for (int frame = 0; frame < 2; ++frame) {
        d.ResetParticleSystem(entry);
        EXPECT_TRUE(PSpan(d, entry, 0).fProps & voSpan::kPropNoDraw);
        EXPECT_EQ(PSpan(d, entry, 0).fSource, nullptr);
        d.AssignEmitterToParticleSystem(entry, a);
        d.AssignEmitterToParticleSystem(entry, b);
        const voParticleSpan& s0 = PSpan(d, entry, 0);
        const voParticleSpan& s1 = PSpan(d, entry, 1);
        const voParticleSet& set = *s0.fParentSet;
        // The 10 particles of a take 40 vertices and 60 indices from the start of the set. The 5
        // of b follow directly, 40 vertices and 60 indices further on, with 20 and 30 of their
        // own.
        struct Want {
            const voParticleSpan* s;
            uint32_t vStart, vLen, iStart, iLen, n;
        } wants[] = {{&s0, set.fVStartIdx, 40, set.fIStartIdx, 60, 10},
                     {&s1, set.fVStartIdx + 40, 20, set.fIStartIdx + 60, 30, 5}};
        for (const Want& w : wants) {
            EXPECT_EQ(w.s->fVStartIdx, w.vStart);
            // The offset in the cell must move along with the vertex start, so both are compared
            // as distances from the start of the set.
            EXPECT_EQ(w.s->fCellOffset, w.vStart - set.fVStartIdx + set.fCellOffset);
            EXPECT_EQ(w.s->fVLength, w.vLen);
            EXPECT_EQ(w.s->fIStartIdx, w.iStart);
            EXPECT_EQ(w.s->fIPackedIdx, w.iStart);
            EXPECT_EQ(w.s->fILength, w.iLen);
            EXPECT_EQ(w.s->fNumParticles, w.n);
            EXPECT_FALSE(w.s->fProps & voSpan::kPropNoDraw);
        }
        // The end of the used part is set behind the last assigned vertex, 40 + 20 = 60, and not
        // behind the 400 reserved.
        EXPECT_EQ(d.GetBufferGroup(set.fGroupIdx)->GetVertBufferEnd(set.fVBufferIdx),
                  int(set.fVStartIdx + 60));
    }
}

// The set has room for 8 particles. The first emitter takes 6 and the second gets the 2 that are
// left, though it has 6, so the order of assignment decides who is cut short.
TEST(DrawableParticleSet, AnEmitterGetsNoMoreThanTheRoomLeft) {
    voDrawableSpans d;
    const uint32_t entry = d.CreateParticleSystem(2, 8, nullptr);
    Emitters ems;
    voParticleEmitter* a = ems.Make(0, 6);
    voParticleEmitter* b = ems.Make(1, 6);
    d.ResetParticleSystem(entry);
    d.AssignEmitterToParticleSystem(entry, a);
    d.AssignEmitterToParticleSystem(entry, b);
    EXPECT_EQ(PSpan(d, entry, 0).fNumParticles, 6u);
    EXPECT_EQ(PSpan(d, entry, 1).fNumParticles, 2u);
    EXPECT_EQ(PSpan(d, entry, 1).fVLength, 8u);
}

// Records the buffers the drawable hands over.
class HandOverPipeline : public test::TestPipeline {
public:
    using TestPipeline::TestPipeline;
    // The overrides only count and create no device buffers, so the test sees how often
    // PrepForRender asks and nothing else happens.
    void CheckVertexBufferRef(voGBufferGroup*, uint32_t) override { ++fVertexChecks; }
    void CheckIndexBufferRef(voGBufferGroup*, uint32_t) override { ++fIndexChecks; }
    int fVertexChecks = 0;
    int fIndexChecks = 0;
};

TEST(DrawablePrepForRender, HandsBuffersOverOncePerDevice) {
    crG3DDeviceModeRecord mode;
    HandOverPipeline pipe(&mode);
    voDrawableSpans d;
    d.CreateParticleSystem(1, 4, nullptr);
    // The first call hands over one vertex and one index buffer and marks the drawable ready,
    // which makes the second call skip them.
    d.PrepForRender(&pipe);
    EXPECT_TRUE(d.IsReadyToRender());
    EXPECT_EQ(pipe.fVertexChecks, 1);
    EXPECT_EQ(pipe.fIndexChecks, 1);
    d.PrepForRender(&pipe);
    EXPECT_EQ(pipe.fVertexChecks, 1);
    // The message clears the ready mark, so the next call hands over both buffers again.
    voDeviceRecreateMsg recreate;
    d.MsgReceive(&recreate);
    d.PrepForRender(&pipe);
    EXPECT_EQ(pipe.fVertexChecks, 2);
    EXPECT_EQ(pipe.fIndexChecks, 2);
}

// The members follow the order in the vertex buffer: 12 bytes of position, 12 of normal and 4 for
// each colour make 32, and a texture coordinate of 12 makes 44.
struct Vtx {
    crPoint3 pos;
    crVector3 norm;
    uint32_t color, spec;
    crPoint3 uvw;
};

// uvw must match the format of the set, since it decides the distance between vertices. The check
// of the vertex size catches a wrong choice before the values mislead.
std::vector<Vtx> ReadQuads(const voDrawableSpans& d, const voParticleSpan& s, bool uvw) {
    const voGBufferGroup* g = d.GetBufferGroup(s.fGroupIdx);
    const size_t stride = uvw ? 44 : 32;
    EXPECT_EQ(g->GetVertexSize(), stride);
    // fVStartIdx counts vertices from the start of the buffer, so it is multiplied by the stride
    // to get bytes.
    const uint8_t* p = g->GetVertBufferData(s.fVBufferIdx) + stride * s.fVStartIdx;
    std::vector<Vtx> out(4 * s.fNumParticles);
    for (Vtx& v : out) {
        float f[6];
        // The fields are copied with memcpy because the buffer is plain bytes and need not be
        // aligned for float.
        std::memcpy(f, p, 24);
        v.pos = crPoint3(f[0], f[1], f[2]);
        v.norm = crVector3(f[3], f[4], f[5]);
        std::memcpy(&v.color, p + 24, 4);
        std::memcpy(&v.spec, p + 28, 4);
        if (uvw) {
            std::memcpy(f, p + 32, 12);
            v.uvw = crPoint3(f[0], f[1], f[2]);
        }
        p += stride;
    }
    return out;
}

// A failure inside a helper is reported with the helper's own line, so the caller passes its line
// to be printed too.
void ExpectNear(const crScalarTriple& got, const crScalarTriple& want, float tol, int line) {
    EXPECT_NEAR(got.fX, want.fX, tol) << "line " << line;
    EXPECT_NEAR(got.fY, want.fY, tol) << "line " << line;
    EXPECT_NEAR(got.fZ, want.fZ, tol) << "line " << line;
}

// A camera at the origin looking down +z, a particle 10 units ahead moving
// along +y at speed 3 (plus 4 towards the camera's view axis for the
// path-following mode), half width 1 and half height 2.
class QuadFill : public ::testing::Test {
protected:
    void SetUp() override {
        fClock = std::make_unique<test::GameClock>();
        // Advancing the clock with a scale of 0 gives a frame length of 0. The scale is global, so
        // it is put back at once for the tests that follow.
        crTimer::SetTimeScale(0.f); // a frame of no time
        fClock->Advance(1.0);
        crTimer::SetTimeScale(1.f);
        // This is a copy, so the changes reach the pipeline only through SetViewTransform at the
        // end.
        voViewTransform view = fPipe.GetViewTransform();
        view.SetScreenSize(100, 100);
        // The view is 2 units wide at distance 1 and 100 pixels across, the numbers behind the
        // minimum width test.
        view.SetView(crPoint3(-1, -1, 1), crPoint3(1, 1, 1000));
        fPipe.SetViewTransform(view);
    }

    // Builds a one-particle system, fills it and returns its quad.
    std::vector<Vtx> Fill(uint32_t flags, const crPoint3& orientation, crGMaterial* mat = nullptr,
                          voLightInfo* light = nullptr, const crPoint3& pos = crPoint3(0, 0, 10),
                          float hSize = 1.f) {
        // A new drawable for each call replaces the last one, so no case sees vertices of another.
        // The emitters do pile up in fEmitters, but just the new one is assigned.
        fDrawable = std::make_unique<voDrawableSpans>();
        const uint32_t entry = fDrawable->CreateParticleSystem(1, 4, mat);
        voParticleEmitter* em = fEmitters.Make(0, 1, flags);
        // The particle is overwritten in the emitter's own array, so every input of the quad is
        // known. This has to happen before PrepForRender, which reads it.
        voParticleCore& pc = em->GetParticleArray()[0];
        pc.fPos = pos;
        pc.fOrientation = orientation;
        pc.fNormal = crVector3(0, 0, 1);
        pc.fHSize = hSize;
        pc.fVSize = 2.f;
        pc.fColor = 0x80FF2010;
        // Each corner gets other values, (0, 0.5, 1) up to (3, 3.5, 1), so corners in the wrong
        // order would show.
        for (int k = 0; k < 4; ++k)
            pc.fUVCoords[k] = crPoint3(float(k), float(k) + 0.5f, 1.f);
        fDrawable->ResetParticleSystem(entry);
        fDrawable->AssignEmitterToParticleSystem(entry, em);
        voSpan* span = fDrawable->GetSpan(entry, 0);
        if (light)
            span->fLights.push_back(light);
        // The quad is computed here, so emitter, light and particle must all be in place by now.
        fDrawable->PrepForRender(&fPipe);
        // The vertex layout follows from the material: Fill takes any material it is given to be
        // textured.
        return ReadQuads(*fDrawable, PSpan(*fDrawable, entry, 0), mat != nullptr);
    }

    crG3DDeviceModeRecord fMode;
    test::TestPipeline fPipe{&fMode};
    std::unique_ptr<test::GameClock> fClock;
    Emitters fEmitters;
    std::unique_ptr<voDrawableSpans> fDrawable;
};

TEST_F(QuadFill, CornersFollowEachOrientationMode) {
    // The expected corners hold for a frame of zero length, so this is checked before anything is
    // compared.
    ASSERT_EQ(crTimer::GetDelSysSeconds(), 0.f);
    // The approximate inverse root of 1 is a little below 1. The flow mode's width is compared
    // with a value from the same function, and the tolerance below leaves room for such
    // approximations.
    const float flowW = crFastMath::InvSqrtAppr(1.f);
    EXPECT_EQ(flowW, 0.998046875f);
    // Corners run from lower +x to lower -x, upper -x and upper +x. Path follow gives the same
    // quad as the explicit direction, so the z part of (0, 3, 4) and its length do not matter. In
    // stretch mode the quad reaches from y = 0 back to -5, which equals the speed 3 plus the half
    // height 2.
    struct Case {
        const char* name;
        uint32_t flags;
        crPoint3 orientation;
        crPoint3 corners[4];
    } cases[] = {
        {"explicit", 0, {0, 1, 0}, {{1, -2, 10}, {-1, -2, 10}, {-1, 2, 10}, {1, 2, 10}}},
        {"path follow",
         voParticleEmitter::kOrientationVelocityBased,
         {0, 3, 4},
         {{1, -2, 10}, {-1, -2, 10}, {-1, 2, 10}, {1, 2, 10}}},
        {"stretch",
         voParticleEmitter::kOrientationVelocityStretch,
         {0, 3, 0},
         {{1, -5, 10}, {-1, -5, 10}, {-1, 0, 10}, {1, 0, 10}}},
        {"flow",
         voParticleEmitter::kOrientationVelocityFlow,
         {0, 3, 0},
         {{flowW, -10, 10}, {-flowW, -10, 10}, {-flowW, 0, 10}, {flowW, 0, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Vtx> q = Fill(c.flags, c.orientation);
        ASSERT_EQ(q.size(), 4u);
        for (int k = 0; k < 4; ++k) {
            ExpectNear(q[k].pos, c.corners[k], 0.04f, __LINE__);
            ExpectNear(q[k].norm, crVector3(0, 0, 1), 1e-6f, __LINE__);
            EXPECT_EQ(q[k].color, 0x80FF2010u);
            EXPECT_EQ(q[k].spec, 0u);
        }
    }
}

TEST_F(QuadFill, DistantStreaksKeepTheMinimumWidth) {
    // 2 units of view over 100 pixels, times 0.75: 0.015 per unit of distance.
    for (uint32_t mode : {voParticleEmitter::kOrientationVelocityStretch,
                          voParticleEmitter::kOrientationVelocityFlow}) {
        // The half width 0.01 is far too thin at distance 1000. The minimum there is 0.015 * 1000
        // = 15 to each side, so corners 3 and 2 lie at x = 15 and -15.
        const std::vector<Vtx> q =
            Fill(mode, crPoint3(0, 3, 0), nullptr, nullptr, crPoint3(0, 0, 1000), 0.01f);
        ASSERT_EQ(q.size(), 4u);
        EXPECT_NEAR(q[3].pos.fX, 15.f, 0.1f) << mode;
        EXPECT_NEAR(q[2].pos.fX, -15.f, 0.1f) << mode;
    }
}

TEST_F(QuadFill, NormalsFollowEachNormalMode) {
    drawtest::TestLight omni;
    crMatrix44 l2w;
    // Puts the light at (0, 10, 10), straight above the particle at (0, 0, 10), so the direction
    // to it is (0, 1, 0).
    l2w.fMap[1][3] = 10.f;
    l2w.fMap[2][3] = 10.f;
    // Writing fMap directly does not clear the matrix's identity mark. Without this call the
    // matrix could still be treated as the identity.
    l2w.NotIdentity();
    crMatrix44 w2l;
    omni.SetTransform(l2w, *l2w.GetInverse(&w2l));
    voDirectionalLightInfo dir;
    crMatrix44 tilt; // light z axis along world +x
    tilt.fMap[0][0] = 0;
    tilt.fMap[0][2] = 1;
    tilt.fMap[2][0] = -1;
    tilt.fMap[2][2] = 0;
    tilt.NotIdentity();
    dir.SetTransform(tilt, *tilt.GetInverse(&w2l));
    // The camera sits at the origin and the particle ahead on +z, so a normal towards the viewer
    // is (0, 0, -1). The nearest light mode falls back to that when the span has no light.
    struct Case {
        const char* name;
        uint32_t flags;
        voLightInfo* light;
        crVector3 normal;
    } cases[] = {
        {"own", 0, nullptr, {0, 0, 1}},
        {"view facing", voParticleEmitter::kNormalViewFacing, nullptr, {0, 0, -1}},
        {"nearest, no light", voParticleEmitter::kNormalNearestLight, nullptr, {0, 0, -1}},
        {"nearest omni", voParticleEmitter::kNormalNearestLight, &omni, {0, 1, 0}},
        {"nearest directional", voParticleEmitter::kNormalNearestLight, &dir, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Vtx> q = Fill(c.flags, crPoint3(0, 1, 0), nullptr, c.light);
        ASSERT_EQ(q.size(), 4u);
        for (const Vtx& v : q)
            ExpectNear(v.norm, c.normal, 0.01f, __LINE__);
    }
}

TEST_F(QuadFill, TexturedSetsCarryTheCornersUVW) {
    crRef<voMipmap> image(new voMipmap(2, 2, voMipmap::kARGB32Config, 1), crStealRef);
    // The layer and the material have no keys and belong to the test, so the test also has to take
    // them apart in the right order.
    auto* layer = new voLayer;
    layer->SetTexture(image.Get());
    crGMaterial mat;
    mat.SetLayer(layer, 0, true);
    const std::vector<Vtx> q = Fill(0, crPoint3(0, 1, 0), &mat);
    ASSERT_EQ(q.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        // The tolerance is 0 because the coordinates are copied unchanged from the particle.
        ExpectNear(q[k].uvw, crPoint3(float(k), float(k) + 0.5f, 1.f), 0.f, __LINE__);
        EXPECT_EQ(q[k].color, 0x80FF2010u);
    }
    ExpectNear(q[0].pos, crPoint3(1, -2, 10), 0.04f, __LINE__);
    fDrawable.reset(); // it holds the material
    // The layer is taken out of the material before it is deleted, so mat holds no dead pointer
    // when it is destroyed at the end of the test.
    mat.SetLayer(nullptr, 0);
    delete layer;
}

TEST_F(QuadFill, SpansWithoutEmitterOrParticlesAreLeftAsTheyWere) {
    voDrawableSpans d;
    // Span 0 gets no emitter at all, and span 1 gets one with no particles, so neither has
    // anything to write.
    const uint32_t entry = d.CreateParticleSystem(2, 4, nullptr);
    voParticleEmitter* empty = fEmitters.Make(1, 0);
    d.ResetParticleSystem(entry);
    d.AssignEmitterToParticleSystem(entry, empty);
    const voParticleSpan& s = PSpan(d, entry, 0);
    voGBufferGroup* g = d.GetBufferGroup(s.fGroupIdx);
    // Copies the whole vertex buffer, so a stray write anywhere in it is noticed, not just one in
    // the two spans.
    const std::vector<uint8_t> before(g->GetVertBufferData(0),
                                      g->GetVertBufferData(0) + g->GetVertBufferSize(0));
    d.PrepForRender(&fPipe);
    const std::vector<uint8_t> after(g->GetVertBufferData(0),
                                     g->GetVertBufferData(0) + g->GetVertBufferSize(0));
    EXPECT_EQ(before, after);
}

// A system drawn by a keyed drawable, as a page sets them up: the system's
// target shows the drawable through its draw interface.
class SystemGoesFirst : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        TestResMgrFixture::SetUp();
        fSO = fMgr->AddLoaded<voSceneObject>("so");
        fDI = fMgr->AddLoaded<voDrawInterface>("di");
        fDrawable = fMgr->AddLoaded<voDrawableSpans>("draw");
        // Makes slot 0 in the draw interface, which has to exist before a drawable can be put into
        // it.
        fDI->ICheckDrawableIndex(0);
        fDI->ISetDrawable(0, fDrawable);
        // Ties the draw interface to the scene object, which is how the system gets from its
        // target to the drawable.
        fMgr->AddViaNotify(
            fDI->GetKey(),
            new voObjRefMsg(fSO->GetKey(), voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
            voRefFlags::kActiveRef);
        fSys = fMgr->AddLoaded<voParticleSystem>("sys", &fSysKey);
        fSys->Init(1, 1, 16, 2, nullptr, nullptr, nullptr, nullptr, nullptr);
        auto* em = new voParticleEmitter;
        em->Init(fSys, 8, 0, voParticleEmitter::kNeedsUpdate, crColorRGBA(1, 1, 1, 1), nullptr);
        fSys->AddEmitter(em);
        em->AddParticle(crPoint3(0, 0, 10), crVector3(0, 0, 0), 0, 1, 1, 1, 1, -1,
                        crPoint3(0, 1, 0), 0, 0);
        fSys->AddTarget(fSO);
    }
    void TearDown() override {
        // The key handle is given up before the manager goes, since the base class tears down the
        // manager's records.
        fSysKey = nullptr;
        TestResMgrFixture::TearDown();
    }

    crG3DDeviceModeRecord fMode;
    test::TestPipeline fPipe{&fMode};
    voSceneObject* fSO = nullptr;
    voDrawInterface* fDI = nullptr;
    voDrawableSpans* fDrawable = nullptr;
    voParticleSystem* fSys = nullptr;
    voKey fSysKey;
};

TEST_F(SystemGoesFirst, TheDrawableNoLongerDrawsItsEmitters) {
    test::GameClock clock;
    crRef<voRenderMsg> render(new voRenderMsg(&fPipe), crStealRef);
    // On its first render message the system creates its entry in the drawable and assigns its
    // emitter. The entry's number is then found through the draw interface.
    ASSERT_TRUE(fSys->MsgReceive(render.Get()));
    const uint32_t entry = fDI->GetDrawableMeshIndex(0);
    ASSERT_NE(entry, voDrawable::kAllIndices);
    ASSERT_NE(PSpan(*fDrawable, entry, 0).fSource, nullptr);
    // One normal frame comes first, so the drawable has already drawn from the emitter when the
    // system goes.
    fDrawable->PrepForRender(&fPipe);

    // The system's page goes first; the drawable's next frame must not reach
    // the emitters that went with it.
    fSys->RemoveTarget(fSO);
    // Unregistering the key destroys the system and the emitters it owns, while the drawable and
    // its particle entry stay.
    test::Imp(fSysKey)->UnRegister();
    clock.Advance(0.1);
    fDrawable->PrepForRender(&fPipe);
    // Every span of the entry must have lost its source and be hidden, so that PrepForRender skips
    // it and nothing stale is drawn.
    for (uint32_t i = 0; i < fDrawable->GetDISpans(entry).GetCount(); ++i) {
        EXPECT_EQ(PSpan(*fDrawable, entry, i).fSource, nullptr) << i;
        EXPECT_TRUE(PSpan(*fDrawable, entry, i).fProps & voSpan::kPropNoDraw) << i;
    }
}

} // namespace
