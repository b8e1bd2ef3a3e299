// The two variants of the general matrix product, on the kind of operands
// the transform updates multiply every frame (rotation, scale, translation).
#include "CoreLib/crMatrix44.h"

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK(BM_MatrixProductFpu);
BENCHMARK(BM_MatrixProductSse3);
BENCHMARK(BM_MatrixProductDispatched);
