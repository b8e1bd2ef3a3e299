// One frame of a particle system: 4 emitters of 1,000 live particles each,
// stepped with gravity and drag and their bounds rebuilt, as the render
// message does for a visible system.
//
// The floor (BM_IntegrateFloor) integrates the same number of particles in a
// plain loop over flat arrays of positions and velocities, the least any
// step of them can cost. The ratio of a frame to its floor is what the
// emitters' records, ageing, colour packing and bounds add.
#include "../support/LeastTimeReporter.h"

#include "voParticleSystem/voParticleEmitter.h"
#include "voParticleSystem/voParticleSystem.h"

#include <benchmark/benchmark.h>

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

void BM_IntegrateFloor(benchmark::State& state) {
    const size_t n = size_t(kEmitters) * kParticles;
    std::vector<crPoint3> pos(n);
    std::vector<crVector3> vel(n, crVector3(1.f, 2.f, 30.f));
    const crVector3 accel(0.f, 0.f, -32.f);
    const float k = 1.f - 0.1f * kStep;
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) {
            pos[i] += vel[i] * kStep;
            vel[i] = vel[i] * k + accel * kStep;
        }
        benchmark::DoNotOptimize(pos.data());
        benchmark::DoNotOptimize(vel.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_IntegrateFloor)->Unit(benchmark::kMicrosecond);

class ParticlesReporter : public LeastTimeReporter {
protected:
    void PrintRatios() override {
        const double frame = Least("BM_SystemFrame");
        const double floor = Least("BM_IntegrateFloor");
        if (frame > 0. && floor > 0.)
            std::printf("4 emitters of 1,000 particles, one frame: %.2fx the plain integration "
                        "of the same particles\n",
                        frame / floor);
    }
};

} // namespace

int main(int argc, char** argv) {
    ParticlesReporter reporter;
    return RunBenchmarksWith(argc, argv, reporter);
}
