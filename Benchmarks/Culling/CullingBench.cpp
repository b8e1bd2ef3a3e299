// Cost of harvesting a space tree through a view's cull tree: 10,000 leaves
// (a 100 x 100 grid of boxes ahead of the eye) against the six frustum
// planes and 50 occluders in front of the grid.
//
// The reference, in the same run, is the brute-force answer to the same
// question: a loop that classifies every leaf's box against the same cull
// tree (BoundsVisible) and collects the visible ones. The harvest decides
// whole subtrees at once where they are clear, culled or split alike, so
// the ratio shows what that saves; the goal is that it saves something (the
// harvest no slower than the loop), as for the space tree's larger volumes.
#include "CoreLib/crBounds.h"
#include "CoreLib/crMatrix44.h"
#include "voDrawable/voSpaceTree.h"
#include "voDrawable/voSpaceTreeMaker.h"
#include "voPipeline/voCullTree.h"

#include "Benchmarks/support/MedianTimeReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kGrid = 100;     // leaves per side
constexpr int kOccluders = 50; // 10 x 5

crBounds3Ext BoxAt(const crPoint3& c, float h) {
    crBounds3Ext b;
    const crPoint3 corners[2] = {c - crVector3(h, h, h), c + crVector3(h, h, h)};
    b.Reset(2, corners);
    return b;
}

// A square of half size h about c in the plane z = c.z, facing the eye at
// the origin.
voCullPoly Square(const crPoint3& c, float h) {
    voCullPoly poly;
    poly.fVerts = {c + crVector3(-h, -h, 0), c + crVector3(-h, h, 0), c + crVector3(h, h, 0),
                   c + crVector3(h, -h, 0)};
    poly.fNorm = crVector3(0, 0, -1);
    poly.fDist = c.fZ;
    poly.fCenter = c;
    poly.fRadius = h * 1.4143f;
    return poly;
}

struct Scene {
    Scene() {
        // A 90 degree view from the origin along +z, depth 1 to 1000.
        crMatrix44 m;
        for (auto& row : m.fMap)
            for (float& e : row)
                e = 0.f;
        m.NotIdentity();
        m.fMap[0][0] = 1.f;
        m.fMap[1][1] = 1.f;
        m.fMap[2][2] = 1000.f / 999.f;
        m.fMap[2][3] = -1000.f / 999.f;
        m.fMap[3][2] = 1.f;
        tree.SetViewPos(crPoint3(0, 0, 0));
        tree.InitFrustum(m);
        for (int i = 0; i < kOccluders; ++i) {
            const float x = float(i % 10) * 18.f - 81.f;
            const float y = float(i / 10) * 30.f - 60.f;
            polys.push_back(Square(crPoint3(x, y, 100.f), 6.f));
        }
        for (const voCullPoly& poly : polys)
            tree.AddPoly(poly);

        // The grid reaches past the frustum's sides at its depth.
        voSpaceTreeMaker maker;
        for (int i = 0; i < kGrid * kGrid; ++i) {
            const float x = float(i % kGrid) * 5.f - 250.f;
            const float y = float(i / kGrid) * 5.f - 250.f;
            boxes.push_back(BoxAt(crPoint3(x, y, 200.f), 1.5f));
            maker.AddLeaf(boxes.back());
        }
        space = maker.MakeTree();
        space->Refresh();
    }
    ~Scene() { space->UnRef(); }

    std::vector<voCullPoly> polys;
    voCullTree tree;
    std::vector<crBounds3Ext> boxes;
    voSpaceTree* space = nullptr;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_Harvest(benchmark::State& state) {
    Scene& scene = TheScene();
    std::vector<int16_t> visible;
    for (auto _ : state) {
        scene.tree.Harvest(scene.space, visible);
        benchmark::DoNotOptimize(visible.data());
    }
    state.counters["visible"] = static_cast<double>(visible.size());
    state.counters["nodes"] = scene.tree.GetNumNodes();
}
BENCHMARK(BM_Harvest)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// The reference: every leaf's box against the same cull tree.
void BM_LoopBounds(benchmark::State& state) {
    Scene& scene = TheScene();
    std::vector<int16_t> visible;
    for (auto _ : state) {
        visible.clear();
        for (size_t i = 0; i < scene.boxes.size(); ++i) {
            if (scene.tree.BoundsVisible(scene.boxes[i]))
                visible.push_back(static_cast<int16_t>(i));
        }
        benchmark::DoNotOptimize(visible.data());
    }
    state.counters["visible"] = static_cast<double>(visible.size());
}
BENCHMARK(BM_LoopBounds)->Unit(benchmark::kMicrosecond)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter(
        {{"harvest", "loop over every leaf", "BM_Harvest", "BM_LoopBounds", 1.0}});
    return RunBenchmarksWith(argc, argv, reporter);
}
