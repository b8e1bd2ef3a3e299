// Two costs of a page's drawable: reading a drawable of 1,000 icicles from
// its record, and moving 1,000 display-interface entries with SetTransform
// (what the scene does every frame for the objects that move). Each is
// timed side by side with its floor in the same iterations: reading the
// same record's bytes out of a memory stream, and copying the same
// matrices in a plain loop. "ratio" is the drawable's time over the floor's.
#include "Benchmarks/support/LeastTimeReporter.h"
#include "CoreLib/crStream.h"
#include "voDrawable/voDrawableCreatable.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voGeometrySpan.h"
#include "voResMgr/voResManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t kSpans = 1000;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// A small mesh, as scattered scenery is: a strip of eight vertices.
voGeometrySpan* MakeGeo(uint32_t i) {
    auto* geo = new voGeometrySpan;
    crMatrix44 l2w;
    l2w.MakeTranslateMat(crVector3(float(i % 40) * 10.f, float(i / 40) * 10.f, 0.f));
    geo->BeginCreate(nullptr, l2w, 0);
    crPoint3 pos[8];
    for (uint32_t v = 0; v < 8; ++v)
        pos[v] = crPoint3(float(v), float(v % 2), float(v % 3));
    geo->AddVertexArray(8, pos, nullptr, nullptr, nullptr, 0);
    for (uint16_t t = 0; t + 2 < 8; ++t) {
        geo->AddIndex(t);
        geo->AddIndex(uint16_t(t + 1));
        geo->AddIndex(uint16_t(t + 2));
    }
    geo->EndCreate();
    return geo;
}

// A resource manager for the key and creatable forms of the record; the
// drawable has no key, so nothing is looked up.
struct Fixture {
    Fixture() {
        mgr = new voResManager("dat");
        crgResMgr::Init(mgr);
        mgr->UnRef();
        drawable = new voDrawableSpans;
        for (uint32_t i = 0; i < kSpans; ++i) {
            std::vector<voGeometrySpan*> spans{MakeGeo(i)};
            entries.push_back(drawable->AppendDISpans(spans));
        }
        drawable->Write(&record, mgr);
        raw.resize(record.GetEOF());
        for (uint32_t i = 0; i < kSpans; ++i) {
            crMatrix44 m;
            m.MakeTranslateMat(crVector3(float(i), 1.f, 2.f));
            l2w.push_back(m);
            m.MakeTranslateMat(crVector3(-float(i), -1.f, -2.f));
            w2l.push_back(m);
        }
    }
    voResManager* mgr = nullptr;
    voDrawableSpans* drawable = nullptr;
    std::vector<uint32_t> entries;
    crRAMStream record;
    std::vector<uint8_t> raw;
    std::vector<crMatrix44> l2w;
    std::vector<crMatrix44> w2l;
};

Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

void BM_ReadDrawable(benchmark::State& state) {
    Fixture& f = Get();
    double reading = 0.0, floor = 0.0;
    for (auto _ : state) {
        auto* d = new voDrawableSpans;
        const auto t0 = Clock::now();
        f.record.Rewind();
        d->Read(&f.record, f.mgr);
        benchmark::DoNotOptimize(d->GetNumSpans());
        const double t = Seconds(t0, Clock::now());

        // The floor: the same bytes out of the same stream.
        const auto t1 = Clock::now();
        f.record.Rewind();
        f.record.Read(static_cast<uint32_t>(f.raw.size()), f.raw.data());
        benchmark::DoNotOptimize(f.raw.data());
        benchmark::ClobberMemory();
        floor += Seconds(t1, Clock::now());

        reading += t;
        state.SetIterationTime(t);
        d->UnRef();
    }
    state.counters["ratio"] = reading / floor;
    state.counters["record_bytes"] = static_cast<double>(f.raw.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * kSpans);
}

void BM_SetTransform(benchmark::State& state) {
    Fixture& f = Get();
    std::vector<crMatrix44> toL2W(kSpans), toW2L(kSpans);
    double moving = 0.0, floor = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (uint32_t i = 0; i < kSpans; ++i)
            f.drawable->SetTransform(f.entries[i], f.l2w[i], f.w2l[i]);
        benchmark::ClobberMemory();
        const double t = Seconds(t0, Clock::now());

        // The floor: the same matrices copied in a plain loop.
        const auto t1 = Clock::now();
        for (uint32_t i = 0; i < kSpans; ++i) {
            toL2W[i] = f.l2w[i];
            toW2L[i] = f.w2l[i];
        }
        benchmark::DoNotOptimize(toL2W.data());
        benchmark::DoNotOptimize(toW2L.data());
        benchmark::ClobberMemory();
        floor += Seconds(t1, Clock::now());

        moving += t;
        state.SetIterationTime(t);
    }
    state.counters["ratio"] = moving / floor;
    state.SetItemsProcessed(int64_t(state.iterations()) * kSpans);
}

} // namespace

BENCHMARK(BM_ReadDrawable)->UseManualTime()->Repetitions(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetTransform)->UseManualTime()->Repetitions(3)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    FloorRatioReporter reporter({{"BM_ReadDrawable", "raw byte read", "BM_ReadDrawable", ""},
                                 {"BM_SetTransform", "matrix copy", "BM_SetTransform", ""}});
    return RunBenchmarksWith(argc, argv, reporter);
}
