// The two variants of the general matrix product, on the kind of operands
// the transform updates multiply every frame (rotation, scale, translation).
//
// The floor is the faster of the two variants in the same run: the product
// chosen at start-up (what operator* calls) should be no slower than it.
// The ratios are printed after the table: side by side (the three timed in
// alternating short batches) and one benchmark after the other.
#include "CoreLib/crMatrix44.h"

#include "Benchmarks/support/MedianTimeReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

std::vector<crMatrix44> MakeOperands() {
    std::vector<crMatrix44> mats(64);
    for (size_t i = 0; i < mats.size(); i++) {
        crMatrix44 r, s, t;
        r.SetRotate(int(i % 3), 0.1f * float(i));
        s.MakeScaleMat(crVector3(1.f + 0.01f * float(i), 1.f, 0.5f));
        t.MakeTranslateMat(crVector3(float(i), -float(i), 2.f));
        mats[i] = crMatrix44::mult_fpu(t, crMatrix44::mult_fpu(r, s));
    }
    return mats;
}

template <crMatrix44 (*Multiply)(const crMatrix44&, const crMatrix44&)>
void BM_MatrixProduct(benchmark::State& state) {
    std::vector<crMatrix44> mats = MakeOperands();
    size_t i = 0;
    for (auto _ : state) {
        crMatrix44 out = Multiply(mats[i & 63], mats[(i + 7) & 63]);
        benchmark::DoNotOptimize(out);
        i++;
    }
}

void BM_MatrixProductFpu(benchmark::State& state) {
    BM_MatrixProduct<&crMatrix44::mult_fpu>(state);
}

void BM_MatrixProductSse3(benchmark::State& state) {
    if (!crCpuId::Instance().has_sse3) {
        state.SkipWithError("processor has no SSE3");
        return;
    }
    BM_MatrixProduct<&crMatrix44::mult_sse3>(state);
}

// The dispatched product that the engine's operator* uses.
void BM_MatrixProductDispatched(benchmark::State& state) {
    std::vector<crMatrix44> mats = MakeOperands();
    size_t i = 0;
    for (auto _ : state) {
        crMatrix44 out = mats[i & 63] * mats[(i + 7) & 63];
        benchmark::DoNotOptimize(out);
        i++;
    }
}

// The three side by side: short batches of each in turn, so that the
// changing speed of a shared machine falls on all three alike. The counter
// "ratio" is the dispatched product's time over the faster variant's.
constexpr size_t kBatch = 2048;

template <typename Multiply>
double TimeBatch(const std::vector<crMatrix44>& mats, Multiply multiply) {
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < kBatch; i++) {
        crMatrix44 out = multiply(mats[i & 63], mats[(i + 7) & 63]);
        benchmark::DoNotOptimize(out);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DispatchedOverFaster(benchmark::State& state) {
    if (!crCpuId::Instance().has_sse3) {
        state.SkipWithError("processor has no SSE3");
        return;
    }
    std::vector<crMatrix44> mats = MakeOperands();
    double fpu = 0., sse3 = 0., dispatched = 0.;
    for (auto _ : state) {
        fpu += TimeBatch(mats, [](const crMatrix44& a, const crMatrix44& b) {
            return crMatrix44::mult_fpu(a, b);
        });
        sse3 += TimeBatch(mats, [](const crMatrix44& a, const crMatrix44& b) {
            return crMatrix44::mult_sse3(a, b);
        });
        dispatched +=
            TimeBatch(mats, [](const crMatrix44& a, const crMatrix44& b) { return a * b; });
    }
    const double products = static_cast<double>(state.iterations()) * double(kBatch);
    state.counters["fpu_ns"] = fpu / products * 1e9;
    state.counters["sse3_ns"] = sse3 / products * 1e9;
    state.counters["dispatched_ns"] = dispatched / products * 1e9;
    state.counters["ratio"] = dispatched / std::min(fpu, sse3);
}

// The console table, then the dispatched product over the faster variant,
// side by side and one after the other.
class FloorReporter : public MedianTimeReporter {
protected:
    void PrintRatios() override {
        PrintCounterRatio("dispatched product side by side", "faster variant",
                          "BM_DispatchedOverFaster", 1.0);
        const char* floorName = nullptr;
        for (const char* name : {"BM_MatrixProductFpu", "BM_MatrixProductSse3"}) {
            if (Median(name) > 0. && (!floorName || Median(name) < Median(floorName)))
                floorName = name;
        }
        if (floorName)
            PrintTimeRatio("dispatched product one after the other", floorName,
                           "BM_MatrixProductDispatched", floorName, 1.0);
    }
};

} // namespace

// Each is repeated; the ratio takes the median of the repetitions.
BENCHMARK(BM_MatrixProductFpu)->Repetitions(5);
BENCHMARK(BM_MatrixProductSse3)->Repetitions(5);
BENCHMARK(BM_MatrixProductDispatched)->Repetitions(5);
BENCHMARK(BM_DispatchedOverFaster)->Repetitions(5);

int main(int argc, char** argv) {
    FloorReporter reporter;
    return RunBenchmarksWith(argc, argv, reporter);
}
