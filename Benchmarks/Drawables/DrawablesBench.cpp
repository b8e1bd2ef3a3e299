// Two costs of a page's drawable: reading a drawable of 1,000 icicles from
// its record, and moving 1,000 display-interface entries with SetTransform
// (what the scene does every frame for the objects that move). Each is
// timed side by side with its floor in the same iterations; "ratio" is the
// drawable's time over the floor's.
//
// The floor of the read decodes every field of the same record in plain
// loops into fresh plain arrays (PlainDrawableRecord.h), its coded vertices
// included. The floor of a move does for each span what the transform
// asks, over plain arrays: the two matrices into the span and its source
// span, its local box taken through the matrix (corner and axes) to its
// world box, the range check, the box into its tree leaf with the leaf's
// dirty mark, and the root box back as the drawable's bounds.
#include "Benchmarks/Drawables/PlainDrawableRecord.h"
#include "Benchmarks/support/MedianTimeReporter.h"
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
    std::vector<crMatrix44> l2w;
    std::vector<crMatrix44> w2l;
};

Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

void BM_ReadDrawable(benchmark::State& state) {
    Fixture& f = Get();
    plain::Drawable check;
    if (!plain::ReadDrawable(f.record.GetData(), f.record.GetData() + f.record.GetEOF(), check) ||
        check.spans.size() != kSpans) {
        state.SkipWithError("the plain reader does not read the record");
        return;
    }
    double reading = 0.0, floor = 0.0;
    for (auto _ : state) {
        auto* d = new voDrawableSpans;
        const auto t0 = Clock::now();
        f.record.Rewind();
        d->Read(&f.record, f.mgr);
        benchmark::DoNotOptimize(d->GetNumSpans());
        const double t = Seconds(t0, Clock::now());

        // The floor: the same record decoded in plain loops.
        const auto t1 = Clock::now();
        plain::Drawable p;
        const bool read =
            plain::ReadDrawable(f.record.GetData(), f.record.GetData() + f.record.GetEOF(), p);
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(p.spans.data());
        benchmark::ClobberMemory();
        floor += Seconds(t1, Clock::now());

        reading += t;
        state.SetIterationTime(t);
        d->UnRef();
    }
    state.counters["ratio"] = reading / floor;
    state.counters["record_bytes"] = static_cast<double>(f.record.GetEOF());
    state.SetItemsProcessed(int64_t(state.iterations()) * kSpans);
}

// The plain form of what a move changes.
struct PlainBox {
    float mins[3], maxs[3];
    float corner[3], axes[3][3];
};
struct PlainSpan {
    crMatrix44 l2w, w2l;
    PlainBox local, world;
    crMatrix44 sourceL2W, sourceW2L;
    uint32_t props = 0;
    int32_t leaf = 0;
};

// The local box through the matrix: its corner and three edge vectors, and
// the world box that holds them.
void TransformBox(const PlainBox& local, const crMatrix44& m, PlainBox& world) {
    const float(*a)[4] = m.fMap;
    for (int r = 0; r < 3; ++r)
        world.corner[r] =
            a[r][0] * local.mins[0] + a[r][1] * local.mins[1] + a[r][2] * local.mins[2] + a[r][3];
    for (int i = 0; i < 3; ++i) {
        float extent = local.maxs[i] - local.mins[i];
        if (extent < 1e-5f)
            extent = 1.f;
        for (int r = 0; r < 3; ++r)
            world.axes[i][r] = a[r][i] * extent;
    }
    for (int r = 0; r < 3; ++r) {
        world.mins[r] = world.maxs[r] = world.corner[r];
        for (int i = 0; i < 3; ++i) {
            if (world.axes[i][r] < 0.f)
                world.mins[r] += world.axes[i][r];
            else
                world.maxs[r] += world.axes[i][r];
        }
    }
}

void BM_SetTransform(benchmark::State& state) {
    Fixture& f = Get();
    // The floor's spans start as the drawable's, each on a leaf of a tree
    // of the same size (a leaf's parent is half its number, past the leaves).
    std::vector<PlainSpan> spans(kSpans);
    for (uint32_t i = 0; i < kSpans; ++i) {
        const crBounds3Ext& b = f.drawable->GetSpan(i)->fLocalBounds;
        for (int c = 0; c < 3; ++c) {
            spans[i].local.mins[c] = b.GetMins()[c];
            spans[i].local.maxs[c] = b.GetMaxs()[c];
        }
        spans[i].leaf = int32_t(i);
    }
    std::vector<PlainBox> nodes(2 * kSpans);
    std::vector<int32_t> parents(2 * kSpans);
    std::vector<uint8_t> dirty(2 * kSpans, 0);
    for (uint32_t n = 0; n < 2 * kSpans; ++n)
        parents[n] = n + 1 < 2 * kSpans ? int32_t(kSpans + n / 2) : -1;
    PlainBox drawableBounds{};

    double moving = 0.0, floor = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (uint32_t i = 0; i < kSpans; ++i)
            f.drawable->SetTransform(f.entries[i], f.l2w[i], f.w2l[i]);
        benchmark::ClobberMemory();
        const double t = Seconds(t0, Clock::now());

        // The floor: the same changes to the plain spans.
        const auto t1 = Clock::now();
        for (uint32_t i = 0; i < kSpans; ++i) {
            PlainSpan& s = spans[i];
            s.l2w = f.l2w[i];
            s.w2l = f.w2l[i];
            TransformBox(s.local, s.l2w, s.world);
            s.sourceL2W = f.l2w[i];
            s.sourceW2L = f.w2l[i];
            bool valid = true;
            for (int c = 0; c < 3; ++c)
                valid = valid && s.world.mins[c] >= -1e5f && s.world.maxs[c] <= 1e5f;
            if (!valid) {
                s.props |= 1;
            } else {
                nodes[size_t(s.leaf)] = s.world;
                for (int32_t n = s.leaf; n >= 0 && !dirty[size_t(n)]; n = parents[size_t(n)])
                    dirty[size_t(n)] = 1;
            }
            drawableBounds = nodes.back();
        }
        benchmark::DoNotOptimize(spans.data());
        benchmark::DoNotOptimize(nodes.data());
        benchmark::DoNotOptimize(drawableBounds);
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
    FloorRatioReporter reporter(
        {{"BM_ReadDrawable", "plain decode of the record", "BM_ReadDrawable", ""},
         {"BM_SetTransform", "plain span moves", "BM_SetTransform", ""}});
    return RunBenchmarksWith(argc, argv, reporter);
}
