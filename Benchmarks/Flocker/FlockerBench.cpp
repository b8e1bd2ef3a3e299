// One step of a flock of 255 boids (the most a flocker's record holds),
// against its floor in the same run: the same neighbour search and steering
// in a plain loop over arrays of positions and headings, checked before the
// measurements to move every boid where the flock moves it.
//
// The flock's step scans the whole token list for every boid, as the plain
// loop does, so the ratio shows what the vehicle objects, the token list and
// the per-boid neighbour lists cost over the bare arithmetic. Within a few
// hundred steps every boid is within the separation radius of every other,
// and whether a neighbour lies in either neighbourhood follows no pattern:
// both sides weigh the sums by the tests' outcomes instead of branching on
// them, which would mispredict about once in four neighbours.
#include "vfAnimation/vfObjectFlocker.h"

#include "Benchmarks/support/MedianTimeReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

// The flock of the benchmark, its boids placed by lcg.
void MakeFlock(vfFlock& flock, Lcg& lcg) {
    for (int i = 0; i < kBoids; ++i) {
        // One draw a statement: the order of a call's arguments is the
        // compiler's.
        const float x = 20.f * lcg() - 10.f, y = 20.f * lcg() - 10.f, z = 20.f * lcg() - 10.f;
        flock.fBoids.push_back(
            std::make_unique<vfBoid>(nullptr, *flock.fDatabase, crPoint3(x, y, z)));
    }
}

crPoint3 GoalAt(float t) {
    return crPoint3(5.f * std::cos(t), 5.f * std::sin(t), 0.f);
}

void BM_FlockStep(benchmark::State& state) {
    vfFlock flock;
    Lcg lcg;
    std::function<float()> random = [&lcg] { return lcg(); };
    MakeFlock(flock, lcg);
    float t = 0.f;
    for (auto _ : state) {
        t += kStep;
        flock.Update(GoalAt(t), kStep, random);
        benchmark::DoNotOptimize(flock.fBoids.front()->fPos);
    }
}
BENCHMARK(BM_FlockStep)->Repetitions(5)->ReportAggregatesOnly(false);

// The floor: the boids' state in flat arrays, stepped in list order as the
// flock steps them (each boid sees the ones before it already moved): a
// pursuit of the goal's predicted place, a wander from two draws, the
// separation and cohesion sums over every other boid within the separation
// radius, the steering force bounded and smoothed, the speed limit, and the
// heading banked towards the smoothed acceleration. The flock's default
// parameters, written as numbers.
struct PlainFlock {
    explicit PlainFlock(Lcg& lcg) {
        for (int i = 0; i < kBoids; ++i) {
            const float x = 20.f * lcg() - 10.f, y = 20.f * lcg() - 10.f, z = 20.f * lcg() - 10.f;
            pos.emplace_back(x, y, z);
        }
        forward.assign(kBoids, crVector3(0.f, 1.f, 0.f));
        side.assign(kBoids, crVector3(1.f, 0.f, 0.f));
        up.assign(kBoids, crVector3(0.f, 0.f, 1.f));
        smoothed.assign(kBoids, crVector3());
        speed.assign(kBoids, 0.f);
        wanderSide.assign(kBoids, 0.f);
        wanderUp.assign(kBoids, 0.f);
    }

    // Pursuit's travel-time factor by how far ahead the goal lies and how
    // its heading compares with the boid's.
    static float Factor(float forwardness, float parallelness) {
        static constexpr float kTable[3][3] = {
            {4.f, 1.8f, 0.85f}, {1.f, 0.8f, 4.f}, {0.5f, 2.f, 2.f}};
        const int row = forwardness > 0.707f ? 0 : (forwardness < -0.707f ? 2 : 1);
        const int col = parallelness > 0.707f ? 0 : (parallelness < -0.707f ? 2 : 1);
        return kTable[row][col];
    }

    void Step(const crPoint3& goal, float dt, Lcg& lcg) {
        if (!hasGoal) {
            goalPos = goal;
            goalForward = crVector3(1.f, 0.f, 0.f);
            hasGoal = true;
        } else {
            const crVector3 moved = goal - goalPos;
            goalPos = goal;
            const float len = moved.Magnitude();
            goalSpeed = len / dt;
            if (len != 0.f)
                goalForward = moved / len;
        }
        for (int i = 0; i < kBoids; ++i) {
            // Pursuit.
            crVector3 s;
            const crVector3 offset = goalPos - pos[i];
            const float d = offset.Magnitude();
            if (d != 0.f) {
                const float sp = speed[i] == 0.f ? 0.00001f : speed[i];
                const float ahead = std::min(d / sp *
                                                 Factor(forward[i].InnerProduct(offset) / d,
                                                        forward[i].InnerProduct(goalForward)),
                                             20.f);
                s = ((goalPos + goalForward * (goalSpeed * ahead)) - pos[i]) -
                    forward[i] * speed[i];
            }
            // Wander.
            const float rate = 10.f * dt;
            wanderSide[i] = std::clamp(wanderSide[i] + (2.f * lcg() - 1.f) * rate, -1.f, 1.f);
            wanderUp[i] = std::clamp(wanderUp[i] + (2.f * lcg() - 1.f) * rate, -1.f, 1.f);
            const crVector3 w = side[i] * wanderSide[i] + up[i] * wanderUp[i];
            // Separation and cohesion over the boids within 5 units.
            crVector3 e, cohesion;
            int separating = 0, cohering = 0;
            for (int j = 0; j < kBoids; ++j) {
                const crVector3 o = pos[j] - pos[i];
                const float q = o.InnerProduct(o);
                if (j == i || !(q < 25.f))
                    continue;
                const float along = forward[i].InnerProduct(o);
                const float dist = std::sqrt(q);
                // Whether a neighbour lies in either neighbourhood follows no
                // pattern, so the tests are worked out whole (& and |, not &&
                // and ||) and weigh the sums by 0 or 1 rather than branch.
                // Coincident boids have no direction to part along.
                const bool close = q < 2.25f;
                const bool separates = (q > 0.f) & (close | (along > -0.707f * dist));
                const bool coheres = close | (!(q > 81.f) & (along > -0.15f * dist));
                e -= o * (separates ? 1.f / q : 0.f);
                separating += separates;
                cohesion += crVector3(pos[j].fX, pos[j].fY, pos[j].fZ) * float(coheres);
                cohering += coheres;
            }
            if (separating)
                (e = e / float(separating)).Normalize();
            crVector3 c;
            if (cohering)
                (c = cohesion / float(cohering) - crVector3(pos[i].fX, pos[i].fY, pos[i].fZ))
                    .Normalize();
            crVector3 f = s * 8.f + w * 12.f + e * 12.f + c * 8.f;
            // A slow boid steers only within a cone around its heading.
            const float slow = 0.2f * 5.f;
            const float flen = f.Magnitude();
            if (speed[i] <= slow && flen != 0.f) {
                const float cosine = 1.f - 2.f * std::pow(speed[i] / slow, 20.f);
                if ((f / flen).InnerProduct(forward[i]) < cosine) {
                    crVector3 p = f - forward[i] * f.InnerProduct(forward[i]);
                    p.Normalize();
                    f = (forward[i] * cosine +
                         p * std::sqrt(std::max(0.f, 1.f - cosine * cosine))) *
                        flen;
                }
            }
            if (f.MagnitudeSquared() > 100.f)
                f = f * (10.f / f.Magnitude());
            const float smoothing = std::min(std::max(9.f * dt, 0.15f), 0.4f);
            smoothed[i] += (f - smoothed[i]) * smoothing;
            crVector3 v = forward[i] * speed[i] + smoothed[i] * dt;
            if (v.MagnitudeSquared() > 25.f)
                v = v * (5.f / v.Magnitude());
            speed[i] = v.Magnitude();
            pos[i] += v * dt;
            // Banking.
            up[i] += (smoothed[i] * 0.05f + crVector3(0.f, 0.f, 0.2f) - up[i]) *
                     std::clamp(3.f * dt, 0.f, 1.f);
            up[i].Normalize();
            if (speed[i] > 0.f) {
                forward[i] = v / speed[i];
                side[i] = forward[i] % up[i];
                side[i].Normalize();
                up[i] = side[i] % forward[i];
            }
        }
    }

    std::vector<crPoint3> pos;
    std::vector<crVector3> forward, side, up, smoothed;
    std::vector<float> speed, wanderSide, wanderUp;
    crPoint3 goalPos;
    crVector3 goalForward;
    float goalSpeed = 0.f;
    bool hasGoal = false;
};

void BM_PlainLoop(benchmark::State& state) {
    Lcg lcg;
    PlainFlock flock(lcg);
    float t = 0.f;
    for (auto _ : state) {
        t += kStep;
        flock.Step(GoalAt(t), kStep, lcg);
        benchmark::DoNotOptimize(flock.pos.data());
    }
}
BENCHMARK(BM_PlainLoop)->Repetitions(5)->ReportAggregatesOnly(false);

// After the same steps from the same start every boid is where the flock's
// is, to a thousandth of a unit. Prints the first that is not.
bool FloorMatchesFlock() {
    vfFlock flock;
    Lcg engineDraws, plainDraws;
    std::function<float()> random = [&engineDraws] { return engineDraws(); };
    MakeFlock(flock, engineDraws);
    PlainFlock plain(plainDraws);
    float t = 0.f;
    for (int step = 0; step < 5; ++step) {
        t += kStep;
        flock.Update(GoalAt(t), kStep, random);
        plain.Step(GoalAt(t), kStep, plainDraws);
    }
    for (int i = 0; i < kBoids; ++i) {
        if ((flock.fBoids[size_t(i)]->fPos - plain.pos[size_t(i)]).Magnitude() > 1e-3f) {
            std::fprintf(
                stderr, "boid %d differs between the floor and the flock by %g\n", i,
                double((flock.fBoids[size_t(i)]->fPos - plain.pos[size_t(i)]).Magnitude()));
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (!FloorMatchesFlock())
        return 1;
    FloorRatioReporter reporter(
        {{"flock step of 255 boids", "plain loop", "BM_FlockStep", "BM_PlainLoop"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
