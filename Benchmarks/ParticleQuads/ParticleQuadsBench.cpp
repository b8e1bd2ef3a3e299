// Filling the camera-facing quads of 5,000 particles, as PrepForRender does
// for a particle span every frame (explicit orientation, view-facing
// normals, one UVW channel: 176 bytes a particle).
//
// The floor (BM_PlainVertexWrite) does what the fill must for each particle
// in a plain loop: the direction from the camera, the quad's axes from the
// particle's orientation through the view (the same approximate inverse
// square roots), the view-facing normal, and the four corners written with
// normal, colour, specular and UVW. The ratio of the fill to its floor is
// what the drawable adds to that.
#include "../support/MedianTimeReporter.h"

#include "CoreLib/crFastMath.h"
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

#include <cstdio>
#include <cstring>
#include <vector>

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

struct P3 {
    float x, y, z;
};
inline P3 Sub(P3 a, P3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline P3 Scale(P3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline float Dot(P3 a, P3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline P3 Unit(P3 a) {
    const float sq = Dot(a, a);
    return sq > 0.f ? Scale(a, crFastMath::InvSqrtAppr(sq)) : a;
}
inline uint8_t* Put(uint8_t* p, const void* v, size_t n) {
    std::memcpy(p, v, n);
    return p + n;
}

void BM_PlainVertexWrite(benchmark::State& state) {
    Scene scene;
    const voParticleCore* parts = scene.fEmitter->GetParticleArray();
    const crMatrix44& v = scene.fPipe.GetCameraToWorld();
    const P3 cam = {v.fMap[0][3], v.fMap[1][3], v.fMap[2][3]};
    std::vector<uint8_t> out(size_t(kParticles) * 4 * 44);
    for (auto _ : state) {
        uint8_t* p = out.data();
        for (uint32_t i = 0; i < kParticles; ++i) {
            const voParticleCore& pc = parts[i];
            const P3 pos = {pc.fPos.fX, pc.fPos.fY, pc.fPos.fZ};
            const P3 o = {pc.fOrientation.fX, pc.fOrientation.fY, pc.fOrientation.fZ};
            const P3 toP = Sub(pos, cam);
            const float d2 = Dot(toP, toP);
            const P3 z = Scale(toP, d2 > 0.f ? crFastMath::InvSqrtAppr(d2) : 0.f);
            P3 y = {v.fMap[0][0] * o.x + v.fMap[0][1] * o.y + v.fMap[0][2] * o.z,
                    v.fMap[1][0] * o.x + v.fMap[1][1] * o.y + v.fMap[1][2] * o.z,
                    v.fMap[2][0] * o.x + v.fMap[2][1] * o.y + v.fMap[2][2] * o.z};
            const P3 x =
                Scale(Unit({y.y * z.z - y.z * z.y, y.z * z.x - y.x * z.z, y.x * z.y - y.y * z.x}),
                      pc.fHSize);
            y = Scale(Unit(y), pc.fVSize);
            const float n[3] = {-z.x, -z.y, -z.z};
            const float sx[4] = {1.f, -1.f, -1.f, 1.f}, sy[4] = {-1.f, -1.f, 1.f, 1.f};
            for (int k = 0; k < 4; ++k) {
                const float c[3] = {pos.x + sx[k] * x.x + sy[k] * y.x,
                                    pos.y + sx[k] * x.y + sy[k] * y.y,
                                    pos.z + sx[k] * x.z + sy[k] * y.z};
                const uint32_t specular = 0;
                p = Put(p, c, 12);
                p = Put(p, n, 12);
                p = Put(p, &pc.fColor, 4);
                p = Put(p, &specular, 4);
                p = Put(p, &pc.fUVCoords[k], 12);
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}
BENCHMARK(BM_PlainVertexWrite)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter({{"quads of 5,000 particles", "plain quad arithmetic and writes",
                                  "BM_FillParticleQuads", "BM_PlainVertexWrite"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
