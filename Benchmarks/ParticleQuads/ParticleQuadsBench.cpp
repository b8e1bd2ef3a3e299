// Filling the camera-facing quads of 5,000 particles, as PrepForRender does
// for a particle span every frame (explicit orientation, view-facing
// normals, one UVW channel: 176 bytes a particle).
//
// The floor (BM_PlainVertexWrite) writes the same number of vertex bytes in a
// plain loop: position, normal, colour, specular and UVW of four corners
// copied from each particle, with no orientation work. The ratio of the fill
// to its floor is what the quad axes and normalisations cost.
#include "../support/LeastTimeReporter.h"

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

void BM_PlainVertexWrite(benchmark::State& state) {
    Scene scene;
    const voParticleCore* parts = scene.fEmitter->GetParticleArray();
    std::vector<uint8_t> out(size_t(kParticles) * 4 * 44);
    for (auto _ : state) {
        uint8_t* p = out.data();
        for (uint32_t i = 0; i < kParticles; ++i) {
            const voParticleCore& pc = parts[i];
            for (int k = 0; k < 4; ++k) {
                std::memcpy(p, &pc.fPos, 12);
                std::memcpy(p + 12, &pc.fNormal, 12);
                std::memcpy(p + 24, &pc.fColor, 4);
                std::memset(p + 28, 0, 4);
                std::memcpy(p + 32, &pc.fUVCoords[k], 12);
                p += 44;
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
    FloorRatioReporter reporter({{"quads of 5,000 particles", "plain vertex writes",
                                  "BM_FillParticleQuads", "BM_PlainVertexWrite"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
