// Cost of one frame's shadow queue: 1,000 shadow slaves of one caster, with
// priorities in no order (new each frame), submitted to the null pipeline
// and emptied by its EndRender (each submission takes a reference on the
// caster, the frame's end releases them all).
//
// The floor, in the same run, is the plainest form of the same work:
// appending the same slaves to a plain vector, each taking a reference on
// its caster as a submission must, sorting it once by priority, and giving
// every reference back at the end of the frame. The ratio is printed after
// the table.
//
// Growth: the same frame with 1,000 and 10,000 slaves, and a frame in which
// every slave is submitted twice (a master that answers two casts), so that
// each second submission takes the slave's first one out of the queue.
#include "vnKeyedObject/voKeyImp.h"
#include "voPipeline/voNullPipeline.h"
#include "voPipeline/voShadowCaster.h"
#include "voPipeline/voShadowSlave.h"

#include "Benchmarks/support/MedianTimeReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kSlaves = 1000;

// One caster on a key of its own, held by the benchmark for the whole run,
// and the slaves it casts.
struct Frame {
    explicit Frame(int count)
        : fKey(voUoid(voLocation(0x100), voShadowCaster::Index(), "Caster")), fCount(count) {
        fCaster = new voShadowCaster; // the key's object; kept to the end
        fCaster->SetKey(voKey(&fKey));
        fKey.RefObject(voRefFlags::kActiveRef);
        fSlaves = std::make_unique<voDirectShadowSlave[]>(size_t(count));
        for (voDirectShadowSlave& s : Slaves())
            s.fCaster = fCaster;
        NewPriorities();
    }

    // Priorities in no order, new for each frame as a moving view gives
    // them. Every side draws them at the start of each iteration: sorting
    // the same keys iteration after iteration lets the processor's branch
    // predictor learn the order of 1,000 of them (a sort of 1,000 such keys
    // took 5.8 ns an item, of fresh keys 43 ns, of 10,000 either way 41-57
    // ns), which made the smaller frame look seven times cheaper per slave
    // than a real frame's and its growth quadratic.
    void NewPriorities() {
        for (voDirectShadowSlave& s : Slaves()) {
            fSeed = fSeed * 1664525u + 1013904223u;
            s.fPriority = static_cast<float>(fSeed >> 8) / float(1u << 24) * 200.f;
        }
    }

    struct Range {
        voDirectShadowSlave* b;
        voDirectShadowSlave* e;
        voDirectShadowSlave* begin() const { return b; }
        voDirectShadowSlave* end() const { return e; }
    };
    Range Slaves() { return {fSlaves.get(), fSlaves.get() + fCount}; }

    voKeyImp fKey;
    int fCount;
    uint32_t fSeed = 12345;
    voShadowCaster* fCaster = nullptr;
    std::unique_ptr<voDirectShadowSlave[]> fSlaves; // slaves cannot move
};

// The frame of count slaves; each lives to the end of the process.
Frame& TheFrame(int count = kSlaves) {
    static std::map<int, Frame*> frames;
    Frame*& frame = frames[count];
    if (!frame)
        frame = new Frame(count);
    return *frame;
}

void BM_ShadowQueue(benchmark::State& state) {
    Frame& frame = TheFrame(int(state.range(0)));
    voNullPipeline pipe(nullptr, 0, nullptr);
    for (auto _ : state) {
        frame.NewPriorities();
        for (voDirectShadowSlave& s : frame.Slaves())
            pipe.SubmitShadowSlave(&s);
        benchmark::DoNotOptimize(pipe.GetShadowQueue().data());
        pipe.EndRender();
    }
    state.counters["slaves"] = frame.fCount;
}
BENCHMARK(BM_ShadowQueue)->Arg(kSlaves)->Arg(10 * kSlaves)->Unit(benchmark::kMicrosecond);

// Every slave submitted, then every slave again, the queue read in order and
// emptied.
void BM_ShadowQueueResubmit(benchmark::State& state) {
    Frame& frame = TheFrame(int(state.range(0)));
    voNullPipeline pipe(nullptr, 0, nullptr);
    for (auto _ : state) {
        frame.NewPriorities();
        for (voDirectShadowSlave& s : frame.Slaves())
            pipe.SubmitShadowSlave(&s);
        for (voDirectShadowSlave& s : frame.Slaves())
            pipe.SubmitShadowSlave(&s);
        benchmark::DoNotOptimize(pipe.GetShadowQueue().data());
        pipe.EndRender();
    }
    state.counters["slaves"] = frame.fCount;
}
BENCHMARK(BM_ShadowQueueResubmit)->Arg(kSlaves)->Arg(10 * kSlaves)->Unit(benchmark::kMicrosecond);

// The floor: the same slaves into a plain vector, each referencing its
// caster, sorted once, the references given back. Why it is the bound: each
// slave's priority is read once, beside it, so the sort compares plain
// numbers in one array rather than reaching into a slave on each comparison,
// and it is the library's plain sort (the order of equal priorities left to
// it, where the queue must put the later submission first).
void BM_VectorSortOnce(benchmark::State& state) {
    Frame& frame = TheFrame();
    std::vector<std::pair<float, voShadowSlave*>> queue;
    queue.reserve(kSlaves);
    for (auto _ : state) {
        frame.NewPriorities();
        queue.clear();
        for (voDirectShadowSlave& s : frame.Slaves()) {
            s.fCaster->GetKey()->RefObject(voRefFlags::kActiveRef);
            queue.emplace_back(s.fPriority, &s);
        }
        std::sort(queue.begin(), queue.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        benchmark::DoNotOptimize(queue.data());
        for (const auto& [priority, s] : queue)
            s->fCaster->GetKey()->UnRefObject(voRefFlags::kActiveRef);
    }
    state.counters["slaves"] = kSlaves;
}
BENCHMARK(BM_VectorSortOnce)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter(
        {{"shadow queue", "vector sort with caster references", "BM_ShadowQueue/1000",
          "BM_VectorSortOnce"}},
        {{"shadow queue", kSlaves, "BM_ShadowQueue/1000", 10 * kSlaves, "BM_ShadowQueue/10000"},
         {"shadow queue, every slave submitted twice", kSlaves, "BM_ShadowQueueResubmit/1000",
          10 * kSlaves, "BM_ShadowQueueResubmit/10000"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
