// Cost of one frame's shadow queue: 1,000 shadow slaves of one caster, with
// priorities in no order (new each frame), submitted to the null pipeline
// and emptied by its EndRender (each submission takes a reference on the
// caster, the frame's end releases them all).
//
// The floor, in the same run, is the plainest form of the same work: each
// slave taking a reference on its caster as a submission must, one array of
// integers sorted once (a slave's priority, which is never negative here
// and so orders as its bits do, above its submission number reversed, so
// that among equal priorities the later submission comes first, as the
// queue must put it), the slaves read back in that order, and every
// reference given back at the end of the frame. Before the measurements
// the floor's order is checked equal to the queue's. The ratio is printed
// after the table.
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
#include <cstring>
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

// The floor's frame: the slaves in queue order in out.
void FloorFrame(Frame& frame, std::vector<uint64_t>& keys, std::vector<voShadowSlave*>& out) {
    voDirectShadowSlave* const slaves = frame.fSlaves.get();
    keys.clear();
    out.clear();
    for (int i = 0; i < frame.fCount; ++i) {
        slaves[i].fCaster->GetKey()->RefObject(voRefFlags::kActiveRef);
        uint32_t bits;
        std::memcpy(&bits, &slaves[i].fPriority, sizeof bits);
        keys.push_back(uint64_t(bits) << 32 | ~uint32_t(i));
    }
    std::sort(keys.begin(), keys.end());
    for (const uint64_t key : keys)
        out.push_back(&slaves[~uint32_t(key)]);
    benchmark::DoNotOptimize(out.data());
    for (int i = 0; i < frame.fCount; ++i)
        slaves[i].fCaster->GetKey()->UnRefObject(voRefFlags::kActiveRef);
}

void BM_SortedKeysFloor(benchmark::State& state) {
    Frame& frame = TheFrame();
    std::vector<uint64_t> keys;
    std::vector<voShadowSlave*> queue;
    keys.reserve(kSlaves);
    queue.reserve(kSlaves);
    for (auto _ : state) {
        frame.NewPriorities();
        FloorFrame(frame, keys, queue);
    }
    state.counters["slaves"] = kSlaves;
}
BENCHMARK(BM_SortedKeysFloor)->Unit(benchmark::kMicrosecond);

// One frame's queue from the pipeline and from the floor, with ties among
// the priorities: the same slaves in the same order. Prints what differs.
bool FloorMatchesQueue() {
    Frame& frame = TheFrame();
    frame.NewPriorities();
    for (int i = 0; i < frame.fCount; i += 7)
        frame.fSlaves[size_t(i)].fPriority = 50.f; // equal priorities, ordered by submission
    voNullPipeline pipe(nullptr, 0, nullptr);
    for (voDirectShadowSlave& s : frame.Slaves())
        pipe.SubmitShadowSlave(&s);
    const std::vector<voShadowSlave*> engine = pipe.GetShadowQueue();
    pipe.EndRender();
    std::vector<uint64_t> keys;
    std::vector<voShadowSlave*> plain;
    FloorFrame(frame, keys, plain);
    if (engine != plain || engine.size() != size_t(frame.fCount)) {
        std::fprintf(stderr, "the floor's order differs from the shadow queue's\n");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (!FloorMatchesQueue())
        return 1;
    FloorRatioReporter reporter(
        {{"shadow queue", "sorted keys with caster references", "BM_ShadowQueue/1000",
          "BM_SortedKeysFloor"}},
        {{"shadow queue", kSlaves, "BM_ShadowQueue/1000", 10 * kSlaves, "BM_ShadowQueue/10000"},
         {"shadow queue, every slave submitted twice", kSlaves, "BM_ShadowQueueResubmit/1000",
          10 * kSlaves, "BM_ShadowQueueResubmit/10000"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
