// Applying one morph target of 10,000 vertex deltas (position and normal
// offsets) at weight 0.5 to a span of 30,000 vertices opened through the
// geometry access view, the work a morph sequence does per target on a frame
// whose weights changed. Reported as a ratio to the same additions done in a
// plain loop straight over the vertex array, timed in the same iterations,
// so the figure holds on a busy machine: "ratio" is Apply time over loop time.
#include "CoreLib/crMatrix44.h"
#include "CoreLib/voRandom.h"
#include "voDrawable/voAccessGeometry.h"
#include "voDrawable/voAccessSpan.h"
#include "voDrawable/voGeometrySpan.h"
#include "voDrawable/voMorphDelta.h"

#include "Benchmarks/support/MedianTimeReporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kVerts = 30000;
constexpr uint32_t kDeltas = 10000;
constexpr float kWeight = 0.5f;

using Clock = std::chrono::steady_clock;

struct Fixture {
    Fixture() {
        voRandom rand;
        rand.SetSeed(11);
        geo = std::make_unique<voGeometrySpan>();
        geo->BeginCreate(nullptr, crMatrix44(), 1);
        std::vector<crPoint3> pos(kVerts), uvw(kVerts);
        std::vector<crVector3> norm(kVerts, crVector3(0.f, 0.f, 1.f));
        for (uint32_t i = 0; i < kVerts; ++i)
            pos[i].Set(rand.RandMinusOneToOne(), rand.RandMinusOneToOne(),
                       rand.RandMinusOneToOne());
        geo->AddVertexArray(kVerts, pos.data(), norm.data(), nullptr, uvw.data(), 1);
        for (uint16_t idx : {0, 1, 2})
            geo->AddIndex(idx);
        geo->EndCreate();

        // Every third vertex moves, as a clothing target touches a region.
        delta.SetWeight(kWeight);
        delta.SetNumSpans(1);
        delta.AllocDeltas(0, kDeltas, 0);
        voMorphSpan& span = delta.GetSpan(0);
        for (uint32_t i = 0; i < kDeltas; ++i) {
            span.fDeltas[i].fIdx = static_cast<uint16_t>(i * 3);
            span.fDeltas[i].fPos.Set(rand.RandMinusOneToOne(), rand.RandMinusOneToOne(), 0.f);
            span.fDeltas[i].fNorm.Set(0.f, rand.RandMinusOneToOne(), 0.f);
        }
        spans.resize(1);
        voAccessGeometry::IAccessSpanFromSourceSpan(spans[0], geo.get());
        stride = voGeometrySpan::GetVertexSize(geo->fFormat);
    }
    std::unique_ptr<voGeometrySpan> geo;
    voMorphDelta delta;
    std::vector<voAccessSpan> spans;
    uint32_t stride = 0;
};

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The floor: the same additions, written against the known interleaved
// layout (position at 0, normal at 12) with no access view in between.
double PlainLoop(Fixture& f) {
    const auto t0 = Clock::now();
    uint8_t* base = f.geo->fVertexData.get();
    for (const voVertDelta& d : f.delta.GetSpan(0).fDeltas) {
        float v[6];
        uint8_t* at = base + static_cast<size_t>(d.fIdx) * f.stride;
        std::memcpy(v, at, sizeof(v));
        v[0] += kWeight * d.fPos.fX;
        v[1] += kWeight * d.fPos.fY;
        v[2] += kWeight * d.fPos.fZ;
        v[3] += kWeight * d.fNorm.fX;
        v[4] += kWeight * d.fNorm.fY;
        v[5] += kWeight * d.fNorm.fZ;
        std::memcpy(at, v, sizeof(v));
    }
    benchmark::ClobberMemory();
    return Seconds(t0, Clock::now());
}

void BM_ApplyDelta(benchmark::State& state) {
    Fixture f;
    double apply = 0.0, floor = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        f.delta.Apply(f.spans, kWeight);
        benchmark::ClobberMemory();
        const double t = Seconds(t0, Clock::now());
        apply += t;
        floor += PlainLoop(f);
        state.SetIterationTime(t);
    }
    state.counters["ratio"] = apply / floor;
    state.SetItemsProcessed(int64_t(state.iterations()) * kDeltas);
}
BENCHMARK(BM_ApplyDelta)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter({{"morph delta apply", "plain loop", "BM_ApplyDelta", ""}});
    return RunBenchmarksWith(argc, argv, reporter);
}
