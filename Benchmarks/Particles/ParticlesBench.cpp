// One frame of a particle system: 4 emitters of 1,000 live particles each,
// stepped with gravity and drag and their bounds rebuilt, as the render
// message does for a visible system.
//
// The floor (BM_FrameFloor) does the same work for the same particles in
// plain loops over flat arrays: ageing, integration with drag and gravity,
// the box of the positions and the normals from its centre, which the
// emitters' kNormalFromCenter asks for after every step. The ratio of a frame
// to its floor is what the emitters' records and calls add.
#include "../support/MedianTimeReporter.h"

#include "voParticleSystem/voParticleEmitter.h"
#include "voParticleSystem/voParticleSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kEmitters = 4;
constexpr int kParticles = 1000;
constexpr float kStep = 1.f / 60.f;

struct Scene {
    Scene() {
        fSys.Init(4, 4, kEmitters * kParticles, kEmitters, nullptr, nullptr, nullptr, nullptr,
                  nullptr);
        fSys.SetDrag(-0.1f);
        for (int e = 0; e < kEmitters; ++e) {
            auto* em = new voParticleEmitter;
            em->Init(&fSys, kParticles, uint32_t(e),
                     voParticleEmitter::kNeedsUpdate | voParticleEmitter::kNormalFromCenter,
                     crColorRGBA(1.f, 0.5f, 0.25f, 1.f), nullptr);
            for (int i = 0; i < kParticles; ++i) {
                const float f = float(i);
                // Immortal, so the count stays the same frame after frame.
                em->AddParticle(crPoint3(f, -f, 0.5f * f), crVector3(1.f, 2.f, 30.f), uint32_t(i),
                                1.f, 1.f, 1.f, 1.f, -1.f, crPoint3(0.f, 0.f, 0.f), 0, 0.f);
            }
            fSys.AddEmitter(em);
        }
    }
    voParticleSystem fSys;
};

void BM_SystemFrame(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        for (uint32_t e = 0; e < scene.fSys.GetNumValidEmitters(); ++e)
            scene.fSys.GetEmitter(e)->IUpdate(kStep);
    }
    benchmark::DoNotOptimize(scene.fSys.GetEmitter(0)->GetParticleArray());
    state.SetItemsProcessed(int64_t(state.iterations()) * kEmitters * kParticles);
}
BENCHMARK(BM_SystemFrame)->Unit(benchmark::kMicrosecond);

// The frame's own work done the plainest way: for each emitter's particles,
// kept in flat arrays, age them, integrate with the same drag and gravity,
// take their box and point each normal away from the box's centre.
struct PlainParticles {
    static constexpr size_t kCount = size_t(kEmitters) * kParticles;

    PlainParticles() {
        for (size_t i = 0; i < kCount; ++i) {
            const float f = float(i % kParticles);
            pos[i] = crPoint3(f, -f, 0.5f * f);
        }
    }

    void Step() {
        const crVector3 accel(0.f, 0.f, -32.f);
        const float k = 1.f - 0.1f * kStep;
        for (size_t first = 0; first < kCount; first += kParticles) {
            const size_t last = first + kParticles;
            for (size_t i = first; i < last; ++i) {
                life[i] -= kStep;
                pos[i] += vel[i] * kStep;
                vel[i] = vel[i] * k + accel * kStep;
            }
            crPoint3 lo = pos[first], hi = pos[first];
            for (size_t i = first + 1; i < last; ++i) {
                lo = crPoint3(std::min(lo.fX, pos[i].fX), std::min(lo.fY, pos[i].fY),
                              std::min(lo.fZ, pos[i].fZ));
                hi = crPoint3(std::max(hi.fX, pos[i].fX), std::max(hi.fY, pos[i].fY),
                              std::max(hi.fZ, pos[i].fZ));
            }
            const crPoint3 centre((lo.fX + hi.fX) / 2.f, (lo.fY + hi.fY) / 2.f,
                                  (lo.fZ + hi.fZ) / 2.f);
            for (size_t i = first; i < last; ++i) {
                const crVector3 d = pos[i] - centre;
                if (d.fX != 0.f || d.fY != 0.f || d.fZ != 0.f)
                    normal[i] = d / d.Magnitude();
            }
        }
    }

    std::vector<crPoint3> pos = std::vector<crPoint3>(kCount);
    std::vector<crVector3> vel = std::vector<crVector3>(kCount, crVector3(1.f, 2.f, 30.f));
    std::vector<float> life = std::vector<float>(kCount, -1.f);
    std::vector<crVector3> normal = std::vector<crVector3>(kCount, crVector3(0.f, 0.f, 1.f));
};

void BM_FrameFloor(benchmark::State& state) {
    PlainParticles plain;
    for (auto _ : state) {
        plain.Step();
        benchmark::DoNotOptimize(plain.pos.data());
        benchmark::DoNotOptimize(plain.vel.data());
        benchmark::DoNotOptimize(plain.life.data());
        benchmark::DoNotOptimize(plain.normal.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(PlainParticles::kCount));
}
BENCHMARK(BM_FrameFloor)->Unit(benchmark::kMicrosecond);

// After the same frames both sides hold the same particles: positions and
// normals equal to a part in ten thousand. Prints the first that differs.
bool FloorMatchesSystem() {
    Scene scene;
    PlainParticles plain;
    for (int frame = 0; frame < 10; ++frame) {
        for (uint32_t e = 0; e < scene.fSys.GetNumValidEmitters(); ++e)
            scene.fSys.GetEmitter(e)->IUpdate(kStep);
        plain.Step();
    }
    const auto near = [](const crScalarTriple& a, const crScalarTriple& b) {
        const auto close = [](float x, float y) {
            return std::fabs(x - y) <= 1e-4f * std::max(1.f, std::max(std::fabs(x), std::fabs(y)));
        };
        return close(a.fX, b.fX) && close(a.fY, b.fY) && close(a.fZ, b.fZ);
    };
    if (scene.fSys.GetNumValidEmitters() != uint32_t(kEmitters))
        return false;
    for (uint32_t e = 0; e < uint32_t(kEmitters); ++e) {
        const voParticleEmitter* em = scene.fSys.GetEmitter(e);
        if (em->GetNumValidParticles() != uint32_t(kParticles))
            return false;
        const voParticleCore* cores = em->GetParticleArray();
        for (uint32_t i = 0; i < uint32_t(kParticles); ++i) {
            const size_t at = size_t(e) * kParticles + i;
            if (!near(cores[i].fPos, plain.pos[at]) || !near(cores[i].fNormal, plain.normal[at])) {
                std::fprintf(stderr,
                             "emitter %u particle %u differs between the floor and the system\n", e,
                             i);
                return false;
            }
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (!FloorMatchesSystem())
        return 1;
    FloorRatioReporter reporter(
        {{"4 emitters of 1,000 particles", "plain loops", "BM_SystemFrame", "BM_FrameFloor"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
