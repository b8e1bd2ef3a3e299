// Cost of one frame's shadow queue: 1,000 shadow slaves of one caster, with
// priorities in no order, submitted to the null pipeline and emptied by its
// EndRender (each submission takes a reference on the caster, the frame's
// end releases them all).
//
// The floor, in the same run, is the plainest form of the same work:
// appending the same slaves to a plain vector, each taking a reference on
// its caster as a submission must, sorting it once by priority, and giving
// every reference back at the end of the frame. The ratio is printed after
// the table.
#include "vnKeyedObject/voKeyImp.h"
#include "voPipeline/voNullPipeline.h"
#include "voPipeline/voShadowCaster.h"
#include "voPipeline/voShadowSlave.h"

#include "Benchmarks/support/MedianTimeReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kSlaves = 1000;

// One caster on a key of its own, held by the benchmark for the whole run,
// and the slaves it casts.
struct Frame {
    Frame() : fKey(voUoid(voLocation(0x100), voShadowCaster::Index(), "Caster")) {
        fCaster = new voShadowCaster; // the key's object; kept to the end
        fCaster->SetKey(voKey(&fKey));
        fKey.RefObject(voRefFlags::kActiveRef);
        uint32_t seed = 12345;
        fSlaves = std::make_unique<voDirectShadowSlave[]>(kSlaves);
        for (voDirectShadowSlave& s : Slaves()) {
            seed = seed * 1664525u + 1013904223u;
            s.fCaster = fCaster;
            s.fPriority = static_cast<float>(seed >> 8) / float(1u << 24) * 200.f;
        }
    }

    struct Range {
        voDirectShadowSlave* b;
        voDirectShadowSlave* e;
        voDirectShadowSlave* begin() const { return b; }
        voDirectShadowSlave* end() const { return e; }
    };
    Range Slaves() { return {fSlaves.get(), fSlaves.get() + kSlaves}; }

    voKeyImp fKey;
    voShadowCaster* fCaster = nullptr;
    std::unique_ptr<voDirectShadowSlave[]> fSlaves; // slaves cannot move
};

Frame& TheFrame() {
    static Frame* frame = new Frame; // lives to the end of the process
    return *frame;
}

void BM_ShadowQueue(benchmark::State& state) {
    Frame& frame = TheFrame();
    voNullPipeline pipe(nullptr, 0, nullptr);
    for (auto _ : state) {
        for (voDirectShadowSlave& s : frame.Slaves())
            pipe.SubmitShadowSlave(&s);
        benchmark::DoNotOptimize(pipe.GetShadowQueue().data());
        pipe.EndRender();
    }
    state.counters["slaves"] = kSlaves;
}
BENCHMARK(BM_ShadowQueue)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// The floor: the same slaves into a plain vector, each referencing its
// caster, sorted once, the references given back.
void BM_VectorSortOnce(benchmark::State& state) {
    Frame& frame = TheFrame();
    std::vector<voShadowSlave*> queue;
    queue.reserve(kSlaves);
    for (auto _ : state) {
        queue.clear();
        for (voDirectShadowSlave& s : frame.Slaves()) {
            s.fCaster->GetKey()->RefObject(voRefFlags::kActiveRef);
            queue.push_back(&s);
        }
        std::stable_sort(queue.begin(), queue.end(),
                         [](const voShadowSlave* a, const voShadowSlave* b) {
                             return a->fPriority < b->fPriority;
                         });
        benchmark::DoNotOptimize(queue.data());
        for (voShadowSlave* s : queue)
            s->fCaster->GetKey()->UnRefObject(voRefFlags::kActiveRef);
    }
    state.counters["slaves"] = kSlaves;
}
BENCHMARK(BM_VectorSortOnce)->Unit(benchmark::kMicrosecond)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter({{"shadow queue", "vector sort with caster references",
                                  "BM_ShadowQueue", "BM_VectorSortOnce"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
