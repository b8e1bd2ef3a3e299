// The two variants of the general matrix product, on the kind of operands
// the transform updates multiply every frame (rotation, scale, translation).
//
// The floor is the faster of the two variants in the same run: the product
// chosen at start-up (what operator* calls) should be no slower than it.
// The ratio is printed after the table.
#include "CoreLib/crMatrix44.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

// The console table, then the dispatched product over the faster variant.
class FloorReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration && run.iterations > 0)
                // Processor time: the machine is shared, and waiting for
                // a core is not the work being measured.
                fSeconds[run.benchmark_name()] =
                    run.cpu_accumulated_time / static_cast<double>(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto dispatched = fSeconds.find("BM_MatrixProductDispatched");
        if (dispatched == fSeconds.end())
            return;
        double floor = 0.;
        const char* floorName = nullptr;
        for (const char* name : {"BM_MatrixProductFpu", "BM_MatrixProductSse3"}) {
            const auto it = fSeconds.find(name);
            if (it != fSeconds.end() && (!floorName || it->second < floor)) {
                floor = it->second;
                floorName = name;
            }
        }
        if (floorName && floor > 0.)
            std::printf("\nRatio to the floor (same run):\n  BM_MatrixProductDispatched / %s "
                        "%8.4f  (goal <= 1)\n",
                        floorName, dispatched->second / floor);
    }

private:
    std::map<std::string, double> fSeconds;
};

} // namespace

BENCHMARK(BM_MatrixProductFpu);
BENCHMARK(BM_MatrixProductSse3);
BENCHMARK(BM_MatrixProductDispatched);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FloorReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
