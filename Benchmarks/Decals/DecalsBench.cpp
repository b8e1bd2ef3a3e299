// Dynamic decals: cutting one footprint out of a target of 10,082
// triangles (one span of a 71 x 71 grid), and ageing 1,000 live decals
// through the ramp, where every vertex is written on every call.
//
// The floors, in the same run. The cut, like any cut without an index of
// the target's triangles, must look at every triangle to find the few that
// matter; its floor is the plainest fast form of that search: every vertex
// carried once into the box's unit space and given the six-bit code of the
// faces it lies beyond, then each triangle kept unless its three codes share
// a bit. (It leaves out clipping the handful of triangles kept.) For the
// ageing, a plain loop that writes the same opacities into as many vertices
// held in one flat array. "ratio" is each measurement over its floor.
#include "../support/MedianTimeReporter.h"

#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDrawable/voAccessGeometry.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voDynaDecal.h"
#include "voDrawable/voDynaDecalMgr.h"
#include "voDrawable/voGeometrySpan.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kGrid = 71; // 2 x 71 x 71 = 10,082 triangles
constexpr float kSize = 71.f;
constexpr int kDecals = 1000;

class SplotMgr : public voDynaDecalMgr {
public:
    size_t INewDecal() override {
        fDecals.push_back(std::make_unique<voDynaSplot>());
        return fDecals.size() - 1;
    }
};

voGeometrySpan* Grid() {
    auto* geo = new voGeometrySpan;
    geo->BeginCreate(nullptr, crMatrix44(), 0);
    std::vector<crPoint3> pos;
    std::vector<crVector3> norms;
    std::vector<uint32_t> colors;
    for (int j = 0; j <= kGrid; ++j) {
        for (int i = 0; i <= kGrid; ++i) {
            pos.emplace_back(float(i) * kSize / kGrid, float(j) * kSize / kGrid,
                             0.05f * float((i * 7 + j * 3) % 5));
            norms.emplace_back(0.f, 0.f, 1.f);
            colors.push_back(0xFFFFFFFF);
        }
    }
    geo->AddVertexArray(uint32_t(pos.size()), pos.data(), norms.data(), colors.data(), nullptr, 0);
    for (int j = 0; j < kGrid; ++j) {
        for (int i = 0; i < kGrid; ++i) {
            const auto v = uint16_t(j * (kGrid + 1) + i);
            for (uint16_t idx : {v, uint16_t(v + 1), uint16_t(v + kGrid + 2), v,
                                 uint16_t(v + kGrid + 2), uint16_t(v + kGrid + 1)})
                geo->AddIndex(idx);
        }
    }
    geo->EndCreate();
    return geo;
}

struct Scene {
    Scene() {
        voAccessGeometry::Init(nullptr);
        fDrawable = new voDrawableSpans;
        std::vector<voGeometrySpan*> spans{Grid()};
        const uint32_t entry = fDrawable->AppendDISpans(spans);
        fDI = new voDrawInterface;
        fDI->ICheckDrawableIndex(0);
        fDI->ISetDrawableIndex(0, entry);
        fDI->ISetDrawable(0, fDrawable);
        fObject = new voSceneObject;
        fObject->ISetInterface(fDI);
        fMgr.AddTarget(fObject);
        fMgr.SetTiming(3.f, 15.f, 30.f);
    }
    ~Scene() {
        fMgr.RemoveTarget(fObject);
        fObject->UnRef();
        fDI->UnRef();
        fDrawable->UnRef();
        voAccessGeometry::DeInit();
    }
    // A footprint 0.5 wide, 1 long and 2 deep, centred at (x, y).
    void PlaceFoot(float x, float y) {
        fMgr.GetCutter()->SetLength(crVector3(0.5f, 1.f, 2.f));
        fMgr.GetCutter()->Set(crPoint3(x, y, 0.1f), crVector3(0.3f, 1.f, 0.f),
                              crVector3(0.f, 0.f, 1.f));
    }

    voDrawableSpans* fDrawable = nullptr;
    voDrawInterface* fDI = nullptr;
    voSceneObject* fObject = nullptr;
    SplotMgr fMgr;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_CutFootprint(benchmark::State& state) {
    Scene& s = TheScene();
    s.PlaceFoot(35.3f, 35.6f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.fMgr.ICutoutObject(s.fObject, 0.0));
        s.fMgr.IAgeDecals(1e9); // the print dies, its span is free for the next
    }
}
BENCHMARK(BM_CutFootprint)->Unit(benchmark::kMicrosecond);

// The floor of the cut. Why it is the bound: each vertex is read and carried
// into the box's space once (not once for each triangle that shares it), and
// a triangle costs one AND of three bytes.
void BM_CutFloor(benchmark::State& state) {
    Scene& s = TheScene();
    s.PlaceFoot(35.3f, 35.6f);
    const voCutter& cutter = *s.fMgr.GetCutter();
    voAccessSpan acc;
    voAccessGeometry::Instance()->IOpen(s.fDrawable, 0, acc, true, true, true);
    const voAccessTriSpan& tri = acc.AccessTri();
    std::vector<uint8_t> codes(tri.fNumVerts);
    std::vector<uint32_t> kept;
    for (auto _ : state) {
        for (uint32_t v = 0; v < tri.fNumVerts; ++v) {
            const crPoint3 uvw = cutter.UVW(tri.Position(v));
            uint8_t code = 0;
            for (int a = 0; a < 3; ++a)
                code |= uint8_t((uvw[a] <= 0.f ? 1 : 0) << a | (uvw[a] >= 1.f ? 8 : 0) << a);
            codes[v] = code;
        }
        kept.clear();
        for (uint32_t t = 0; t < tri.fNumTris; ++t) {
            const uint16_t* idx = tri.fTris + size_t(t) * 3;
            if ((codes[idx[0]] & codes[idx[1]] & codes[idx[2]]) == 0)
                kept.push_back(t);
        }
        benchmark::DoNotOptimize(kept.data());
    }
    state.counters["kept"] = double(kept.size());
    voAccessGeometry::Instance()->Close(acc);
}
BENCHMARK(BM_CutFloor)->Unit(benchmark::kMicrosecond);

// 1,000 live decals, all half way up their ramp.
size_t MakeDecals(Scene& s) {
    s.fMgr.IAgeDecals(1e9);
    for (int i = 0; i < kDecals; ++i) {
        s.PlaceFoot(2.f + float(i % 33) * 2.f, 2.f + float(i / 33) * 2.f);
        s.fMgr.ICutoutObject(s.fObject, 0.0);
    }
    size_t verts = 0;
    for (const auto& d : s.fMgr.GetDecals())
        verts += d->fNumVerts;
    return verts;
}

// What the ageing costs beside its floor. Both sides write the opacity of
// the same 22,000 vertices, a 56-byte stride apart, and miss the first-level
// cache on almost every store alike (callgrind's cache model, per call:
// 19,500 write misses against the floor's 19,250). Each live print sits in
// an auxiliary span sized for exactly that print, with its own buffer group,
// so the vertices are 1,000 scattered runs of 22 rather than one array. What
// the manager reads to know what to write is kept beside the prints: one
// table of what the ageing needs of each (its birth, attenuation, vertex run,
// how the attenuation is carried, its buffer group) and one array of their
// base opacities, so the walk no longer visits each print's record, span and
// original coordinates; only the device buffer of each live span is still
// looked up in its group after the walk. Per call that is 242,000
// instructions and 5,300 first-level read misses (before the table: 264,000
// and 12,500), against the floor's 154,000 and 1,400.
void BM_AgeDecals(benchmark::State& state) {
    Scene& s = TheScene();
    MakeDecals(s);
    for (auto _ : state) {
        s.fMgr.IAgeDecals(1.5);
        benchmark::ClobberMemory();
    }
    state.counters["decals"] = double(s.fMgr.GetDecals().size());
    s.fMgr.IAgeDecals(1e9);
}
BENCHMARK(BM_AgeDecals)->Unit(benchmark::kMicrosecond);

// The floor of the ageing: the same opacities into as many vertices.
void BM_AgeFloor(benchmark::State& state) {
    Scene& s = TheScene();
    const size_t n = MakeDecals(s);
    s.fMgr.IAgeDecals(1e9);
    std::vector<voDecalVtxFormat> verts(n);
    std::vector<float> base(n, 1.f);
    for (auto _ : state) {
        const float atten = 1.f * 1.5f / 3.f;
        for (size_t i = 0; i < n; ++i)
            verts[i].fUVW[1].fX = atten * base[i];
        benchmark::ClobberMemory();
    }
    state.counters["verts"] = double(n);
}
BENCHMARK(BM_AgeFloor)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter(
        {{"one footprint out of 10,082 triangles", "outcodes of every vertex", "BM_CutFootprint",
          "BM_CutFloor"},
         {"ageing 1,000 decals", "plain opacity writes", "BM_AgeDecals", "BM_AgeFloor"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
