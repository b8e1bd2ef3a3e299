// Filling the camera-facing quads of 5,000 particles, as PrepForRender does
// for a particle span every frame (explicit orientation, view-facing
// normals, one UVW channel: 176 bytes a particle).
//
// The floor (BM_PlainVertexWrite) is the plainest fast form of the same
// vertices: for each particle, the direction from the camera, the quad's
// axes from its orientation through the view, the view-facing normal, and
// the four corners stored as plain vertex structures with normal, colour,
// specular and UVW. The ratio of the fill to its floor is what the drawable
// adds to that.
#include "../support/MedianTimeReporter.h"

#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voGBufferGroup.h"
#include "voGImage/voMipmap.h"
#include "voParticleSystem/voParticleEmitter.h"
#include "voParticleSystem/voParticleSystem.h"
#include "voPipeline/crG3DDeviceSelector.h"
#include "voPipeline/voEmptyDevicePipeline.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <xmmintrin.h>

namespace {

constexpr uint32_t kParticles = 5000;

struct NoDevice {
    void SetWorldToCameraMatrix(const crMatrix44&, const crMatrix44&) {}
    void SetProjectionMatrix(const crMatrix44&) {}
    void SetRenderTarget(voRenderTarget*) {}
    ST::string GetErrorString() const { return {}; }
};

class BenchPipeline : public voEmptyDevicePipeline<NoDevice> {
public:
    explicit BenchPipeline(const crG3DDeviceModeRecord* mode) : voEmptyDevicePipeline(mode) {}
};

struct Scene {
    Scene() : fPipe(&fMode) {
        fImage = new voMipmap(2, 2, voMipmap::kARGB32Config, 1);
        fLayer = new voLayer;
        fLayer->SetTexture(fImage);
        fMat.SetLayer(fLayer, 0, true);
        fSys.Init(1, 1, kParticles, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
        auto* em = new voParticleEmitter;
        em->Init(&fSys, kParticles, 0, voParticleEmitter::kNormalViewFacing,
                 crColorRGBA(1.f, 0.5f, 0.25f, 1.f), nullptr);
        for (uint32_t i = 0; i < kParticles; ++i) {
            const float f = float(i);
            em->AddParticle(crPoint3(f, -f, 10.f + 0.5f * f), crVector3(0.f, 0.f, 0.f), 0, 1.f, 1.f,
                            1.f, 1.f, -1.f, crPoint3(0.f, 1.f, 0.f), 0, 0.f);
        }
        fSys.AddEmitter(em);
        fDrawable = new voDrawableSpans;
        const uint32_t entry = fDrawable->CreateParticleSystem(1, kParticles, &fMat);
        fDrawable->ResetParticleSystem(entry);
        fDrawable->AssignEmitterToParticleSystem(entry, em);
        fEmitter = em;
    }
    ~Scene() {
        delete fDrawable;
        fMat.SetLayer(nullptr, 0);
        delete fLayer;
        fImage->UnRef();
    }
    crG3DDeviceModeRecord fMode;
    BenchPipeline fPipe;
    voMipmap* fImage;
    voLayer* fLayer;
    crGMaterial fMat;
    voParticleSystem fSys;
    voParticleEmitter* fEmitter = nullptr;
    voDrawableSpans* fDrawable = nullptr;
};

void BM_FillParticleQuads(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        scene.fDrawable->PrepForRender(&scene.fPipe);
        benchmark::DoNotOptimize(scene.fDrawable->GetBufferGroup(0)->GetVertBufferData(0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}
BENCHMARK(BM_FillParticleQuads)->Unit(benchmark::kMicrosecond);

// One vertex of the span's layout: position, normal, diffuse, specular and
// one UVW channel (44 bytes).
struct PlainVertex {
    float pos[3], normal[3];
    uint32_t diffuse, specular;
    float uvw[3];
};
static_assert(sizeof(PlainVertex) == 44);

// The processor's own approximate inverse square root (relative error
// within 0.04%, finer than the fill's 0.33%); zero for zero.
inline float InvSqrt(float x) {
    return x > 0.f ? _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x))) : 0.f;
}

// The floor. Why it is the bound: every vertex must be computed and stored,
// and this is that work with nothing around it: one pass over the
// particles, three-float arithmetic the compiler keeps in registers, unit
// vectors through the processor's one-instruction inverse square root, and
// each vertex stored as one plain structure.
void PlainFill(Scene& scene, std::vector<PlainVertex>& out) {
    const voParticleCore* parts = scene.fEmitter->GetParticleArray();
    const crMatrix44& v = scene.fPipe.GetCameraToWorld();
    const float camX = v.fMap[0][3], camY = v.fMap[1][3], camZ = v.fMap[2][3];
    PlainVertex* q = out.data();
    for (uint32_t i = 0; i < kParticles; ++i, q += 4) {
        const voParticleCore& pc = parts[i];
        const float px = pc.fPos.fX, py = pc.fPos.fY, pz = pc.fPos.fZ;
        const float ox = pc.fOrientation.fX, oy = pc.fOrientation.fY, oz = pc.fOrientation.fZ;
        // Towards the particle, as a unit vector.
        float zx = px - camX, zy = py - camY, zz = pz - camZ;
        const float d2 = zx * zx + zy * zy + zz * zz;
        const float invD = InvSqrt(d2);
        zx *= invD;
        zy *= invD;
        zz *= invD;
        // Up: the orientation through the view; across: up x towards.
        float yx = v.fMap[0][0] * ox + v.fMap[0][1] * oy + v.fMap[0][2] * oz;
        float yy = v.fMap[1][0] * ox + v.fMap[1][1] * oy + v.fMap[1][2] * oz;
        float yz = v.fMap[2][0] * ox + v.fMap[2][1] * oy + v.fMap[2][2] * oz;
        float xx = yy * zz - yz * zy, xy = yz * zx - yx * zz, xz = yx * zy - yy * zx;
        const float x2 = xx * xx + xy * xy + xz * xz, y2 = yx * yx + yy * yy + yz * yz;
        const float sx = InvSqrt(x2) * pc.fHSize; // a zero vector stays zero
        const float sy = InvSqrt(y2) * pc.fVSize;
        xx *= sx;
        xy *= sx;
        xz *= sx;
        yx *= sy;
        yy *= sy;
        yz *= sy;
        // Corners: +x-y, -x-y, -x+y, +x+y.
        const float cx[4] = {px + xx - yx, px - xx - yx, px - xx + yx, px + xx + yx};
        const float cy[4] = {py + xy - yy, py - xy - yy, py - xy + yy, py + xy + yy};
        const float cz[4] = {pz + xz - yz, pz - xz - yz, pz - xz + yz, pz + xz + yz};
        for (int k = 0; k < 4; ++k) {
            q[k] = {{cx[k], cy[k], cz[k]},
                    {-zx, -zy, -zz},
                    pc.fColor,
                    0u,
                    {pc.fUVCoords[k].fX, pc.fUVCoords[k].fY, pc.fUVCoords[k].fZ}};
        }
    }
}

void BM_PlainVertexWrite(benchmark::State& state) {
    Scene scene;
    std::vector<PlainVertex> out(size_t(kParticles) * 4);
    for (auto _ : state) {
        PlainFill(scene, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}
BENCHMARK(BM_PlainVertexWrite)->Unit(benchmark::kMicrosecond);

// The drawable's vertices against the floor's: the same corners, normals,
// colours and UVWs, the unit vectors within the approximations' error
// (the fill's 0.33%, the floor's 0.04%). Prints the first that differs.
bool FloorMatchesFill() {
    Scene scene;
    scene.fDrawable->PrepForRender(&scene.fPipe);
    const voGBufferGroup* group = scene.fDrawable->GetBufferGroup(0);
    std::vector<PlainVertex> plain(size_t(kParticles) * 4);
    PlainFill(scene, plain);
    if (!group || group->GetVertexSize() != sizeof(PlainVertex) ||
        group->GetVertBufferCount(0) < plain.size()) {
        std::fprintf(stderr, "the drawable's vertices are not the floor's layout\n");
        return false;
    }
    const uint8_t* data = group->GetVertBufferData(0);
    const auto close = [](float a, float b) {
        return std::fabs(a - b) <= 0.005f * std::max(1.f, std::max(std::fabs(a), std::fabs(b)));
    };
    for (size_t k = 0; k < plain.size(); ++k) {
        PlainVertex engine;
        std::memcpy(&engine, data + k * sizeof(PlainVertex), sizeof engine);
        bool same = engine.diffuse == plain[k].diffuse && engine.specular == plain[k].specular;
        for (int c = 0; c < 3; ++c)
            same = same && close(engine.pos[c], plain[k].pos[c]) &&
                   close(engine.normal[c], plain[k].normal[c]) && engine.uvw[c] == plain[k].uvw[c];
        if (!same) {
            std::fprintf(stderr, "vertex %zu differs between the floor and the drawable\n", k);
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (!FloorMatchesFill())
        return 1;
    FloorRatioReporter reporter({{"quads of 5,000 particles", "plain vertex structures",
                                  "BM_FillParticleQuads", "BM_PlainVertexWrite"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
