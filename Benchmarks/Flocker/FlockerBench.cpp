// One step of a flock of 255 boids (the most a flocker's record holds),
// against its floor in the same run: the same neighbour search and steering
// sums in a plain loop over arrays of positions and headings.
//
// The flock's step scans the whole token list for every boid, as the plain
// loop does, so the ratio shows what the vehicle objects, the token list and
// the per-boid neighbour lists cost over the bare arithmetic.
#include "vfAnimation/vfObjectFlocker.h"

#include "Benchmarks/support/MedianTimeReporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kBoids = 255;
constexpr float kStep = 1.f / 60.f;

// A repeatable fraction source, so both sides draw the same amount.
struct Lcg {
    uint32_t fSeed = 1;
    float operator()() {
        fSeed = fSeed * 1664525u + 1013904223u;
        return static_cast<float>(fSeed >> 8) / 16777215.f;
    }
};

void BM_FlockStep(benchmark::State& state) {
    vfFlock flock;
    Lcg lcg;
    std::function<float()> random = [&lcg] { return lcg(); };
    for (int i = 0; i < kBoids; ++i) {
        const crPoint3 pos(20.f * lcg() - 10.f, 20.f * lcg() - 10.f, 20.f * lcg() - 10.f);
        flock.fBoids.push_back(std::make_unique<vfBoid>(nullptr, *flock.fDatabase, pos));
    }
    float t = 0.f;
    for (auto _ : state) {
        t += kStep;
        flock.Update(crPoint3(5.f * std::cos(t), 5.f * std::sin(t), 0.f), kStep, random);
        benchmark::DoNotOptimize(flock.fBoids.front()->fPos);
    }
}
BENCHMARK(BM_FlockStep)->Repetitions(5)->ReportAggregatesOnly(false);

// The floor: positions and headings in flat arrays; for each boid a scan of
// every other position within the separation radius, the separation and
// cohesion sums, a pursuit term and an integration step under the flock's
// default speed limit, so that both sides stay as densely packed.
void BM_PlainLoop(benchmark::State& state) {
    Lcg lcg;
    std::vector<float> px(kBoids), py(kBoids), pz(kBoids);
    std::vector<float> fx(kBoids, 0.f), fy(kBoids, 1.f), fz(kBoids, 0.f), speed(kBoids, 0.f);
    for (int i = 0; i < kBoids; ++i) {
        px[i] = 20.f * lcg() - 10.f;
        py[i] = 20.f * lcg() - 10.f;
        pz[i] = 20.f * lcg() - 10.f;
    }
    const float r2 = 25.f;
    float t = 0.f;
    for (auto _ : state) {
        t += kStep;
        const float gx = 5.f * std::cos(t), gy = 5.f * std::sin(t);
        for (int i = 0; i < kBoids; ++i) {
            float ex = 0, ey = 0, ez = 0, cx = 0, cy = 0, cz = 0;
            int ne = 0, nc = 0;
            for (int j = 0; j < kBoids; ++j) {
                const float ox = px[j] - px[i], oy = py[j] - py[i], oz = pz[j] - pz[i];
                const float q = ox * ox + oy * oy + oz * oz;
                if (q >= r2 || j == i)
                    continue;
                const float inv = 1.f / std::sqrt(q);
                const float facing = (fx[i] * ox + fy[i] * oy + fz[i] * oz) * inv;
                if (q < 2.25f || facing > -0.707f) {
                    ex -= ox / q;
                    ey -= oy / q;
                    ez -= oz / q;
                    ++ne;
                }
                if (q < 2.25f || facing > -0.15f) {
                    cx += px[j];
                    cy += py[j];
                    cz += pz[j];
                    ++nc;
                }
            }
            (void)lcg();
            (void)lcg();
            float ax = gx - px[i] + (ne ? ex / ne : 0.f) + (nc ? cx / nc - px[i] : 0.f);
            float ay = gy - py[i] + (ne ? ey / ne : 0.f) + (nc ? cy / nc - py[i] : 0.f);
            float az = -pz[i] + (ne ? ez / ne : 0.f) + (nc ? cz / nc - pz[i] : 0.f);
            const float len = std::sqrt(ax * ax + ay * ay + az * az);
            if (len > 10.f) {
                ax *= 10.f / len;
                ay *= 10.f / len;
                az *= 10.f / len;
            }
            float vx = fx[i] * speed[i] + ax * kStep, vy = fy[i] * speed[i] + ay * kStep,
                  vz = fz[i] * speed[i] + az * kStep;
            // The flock's speed limit: without it these boids scatter and the
            // floor would time empty neighbourhoods while the flock, which
            // stays packed around its goal, tests every pair.
            const float v2 = vx * vx + vy * vy + vz * vz;
            if (v2 > 25.f) {
                const float scale = 5.f / std::sqrt(v2);
                vx *= scale;
                vy *= scale;
                vz *= scale;
            }
            speed[i] = std::sqrt(vx * vx + vy * vy + vz * vz);
            if (speed[i] > 0.f) {
                fx[i] = vx / speed[i];
                fy[i] = vy / speed[i];
                fz[i] = vz / speed[i];
            }
            px[i] += vx * kStep;
            py[i] += vy * kStep;
            pz[i] += vz * kStep;
        }
        benchmark::DoNotOptimize(px.data());
    }
}
BENCHMARK(BM_PlainLoop)->Repetitions(5)->ReportAggregatesOnly(false);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter(
        {{"flock step of 255 boids", "plain loop", "BM_FlockStep", "BM_PlainLoop"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
