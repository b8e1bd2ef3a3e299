// Harvest speed of a space tree over 100,000 leaves: the per-frame cost of
// finding what a light's sphere or a view volume touches, and of walking the
// tree through a visibility cache. Building the tree is timed too, since
// scene nodes rebuild theirs whenever their draw pool changes.
//
// Each measurement has a floor done the plainest way in the same run: a
// harvest against a loop testing every leaf's box with the same volume, a
// build against sorting the leaves' centres. The ratios are printed after
// the table; the goals are a tree no slower than the loop at any radius or
// for the cone, at least 100 times faster at radius 20, and a build within
// 10 times the sort. The build and a harvest of radius 100 also run over
// 10,000 leaves, for their growth.
#include "CoreLib/crBitVector.h"
#include "CoreLib/crBounds.h"
#include "CoreLib/crMatrix44.h"
#include "CoreLib/voRandom.h"
#include "voDrawable/voSpaceTree.h"
#include "voDrawable/voSpaceTreeMaker.h"
#include "voIntersect/voVolumeIsect.h"

#include "Benchmarks/support/MedianTimeReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLeaves = 100000;

// Small boxes scattered through a cube 1000 units wide, with an occasional
// large one, as the spans of a big page would be.
std::vector<crBounds3Ext> MakeLeaves(int count = kLeaves) {
    voRandom rand;
    rand.SetSeed(1);
    std::vector<crBounds3Ext> boxes(static_cast<size_t>(count));
    for (crBounds3Ext& box : boxes) {
        const crPoint3 c(rand.RandMinusOneToOne() * 500.f, rand.RandMinusOneToOne() * 500.f,
                         rand.RandMinusOneToOne() * 500.f);
        const float half = rand.RandZeroToOne() < 0.01f ? 50.f : 0.5f + rand.RandZeroToOne() * 2.f;
        crPoint3 pts[2] = {c - crVector3(half, half, half), c + crVector3(half, half, half)};
        box.Reset(2, pts);
    }
    return boxes;
}

const std::vector<crBounds3Ext>& Leaves(int count = kLeaves) {
    static std::map<int, std::vector<crBounds3Ext>> leaves;
    std::vector<crBounds3Ext>& boxes = leaves[count];
    if (boxes.empty())
        boxes = MakeLeaves(count);
    return boxes;
}

std::unique_ptr<voSpaceTree> MakeTree(const std::vector<crBounds3Ext>& boxes) {
    voSpaceTreeMaker maker;
    for (const crBounds3Ext& box : boxes)
        maker.AddLeaf(box);
    return std::unique_ptr<voSpaceTree>(maker.MakeTree());
}

const std::unique_ptr<voSpaceTree>& Tree(int count = kLeaves) {
    static std::map<int, std::unique_ptr<voSpaceTree>> trees;
    std::unique_ptr<voSpaceTree>& tree = trees[count];
    if (!tree)
        tree = MakeTree(Leaves(count));
    return tree;
}

std::unique_ptr<voSphereIsect> Sphere(float radius) {
    auto sphere = std::make_unique<voSphereIsect>();
    sphere->SetRadius(radius);
    sphere->SetTransform(crMatrix44::IdentityMatrix(), crMatrix44::IdentityMatrix());
    return sphere;
}

// A cone like a spot light's, aimed from outside the scene into it.
std::unique_ptr<voConeIsect> Cone() {
    auto cone = std::make_unique<voConeIsect>();
    cone->SetAngle(0.4f);
    cone->SetLength(1200.f);
    crMatrix44 l2w, w2l;
    l2w.MakeTranslateMat(crVector3(0.f, 0.f, 700.f));
    w2l.MakeTranslateMat(crVector3(0.f, 0.f, -700.f));
    cone->SetTransform(l2w, w2l);
    return cone;
}

size_t CountBits(const crBitVector& list) {
    size_t found = 0;
    for (uint32_t i = 0; i < list.GetSize(); i++)
        found += list.IsBitSet(i) ? 1 : 0;
    return found;
}

void HarvestWithTree(benchmark::State& state, voVolumeIsect& volume, int leaves = kLeaves) {
    voSpaceTree& tree = *Tree(leaves);
    crBitVector list;
    for (auto _ : state) {
        list.Clear();
        tree.HarvestLeaves(&volume, list);
        benchmark::ClobberMemory();
    }
    state.counters["leaves"] = static_cast<double>(CountBits(list));
}

// The floor: every leaf's box against the same volume, in leaf order.
void HarvestWithLoop(benchmark::State& state, const voVolumeIsect& volume) {
    const std::vector<crBounds3Ext>& boxes = Leaves();
    crBitVector list;
    for (auto _ : state) {
        list.Clear();
        for (size_t i = 0; i < boxes.size(); i++) {
            if (volume.Test(boxes[i]) != kVolumeCulled)
                list.SetBit(static_cast<uint32_t>(i));
        }
        benchmark::ClobberMemory();
    }
    state.counters["leaves"] = static_cast<double>(CountBits(list));
}

void BM_MakeTree(benchmark::State& state) {
    const std::vector<crBounds3Ext>& boxes = Leaves(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto tree = MakeTree(boxes);
        benchmark::DoNotOptimize(tree.get());
    }
}
BENCHMARK(BM_MakeTree)->Arg(kLeaves / 10)->Arg(kLeaves)->Unit(benchmark::kMillisecond);

// The build's floor: one sort of the leaves' centres along x.
void BM_SortCentres(benchmark::State& state) {
    const std::vector<crBounds3Ext>& boxes = Leaves();
    std::vector<crPoint3> centres(boxes.size());
    for (auto _ : state) {
        for (size_t i = 0; i < boxes.size(); i++)
            centres[i] = boxes[i].GetCenter();
        std::sort(centres.begin(), centres.end(),
                  [](const crPoint3& a, const crPoint3& b) { return a.fX < b.fX; });
        benchmark::DoNotOptimize(centres.data());
    }
}
BENCHMARK(BM_SortCentres)->Unit(benchmark::kMillisecond)->Repetitions(3);

// A sphere of the given radius at the centre; the leaf count it collects is
// reported alongside.
void BM_HarvestSphere(benchmark::State& state) {
    auto sphere = Sphere(static_cast<float>(state.range(0)));
    HarvestWithTree(state, *sphere);
}
BENCHMARK(BM_HarvestSphere)
    ->Arg(20)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3);

void BM_LoopSphere(benchmark::State& state) {
    auto sphere = Sphere(static_cast<float>(state.range(0)));
    HarvestWithLoop(state, *sphere);
}
BENCHMARK(BM_LoopSphere)
    ->Arg(20)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3);

// A sphere of radius 100 over a tree of the given number of leaves.
void BM_HarvestRadius100(benchmark::State& state) {
    auto sphere = Sphere(100.f);
    HarvestWithTree(state, *sphere, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_HarvestRadius100)->Arg(kLeaves / 10)->Arg(kLeaves)->Unit(benchmark::kMicrosecond);

void BM_HarvestCone(benchmark::State& state) {
    auto cone = Cone();
    HarvestWithTree(state, *cone);
}
BENCHMARK(BM_HarvestCone)->Unit(benchmark::kMicrosecond)->Repetitions(3);

void BM_LoopCone(benchmark::State& state) {
    auto cone = Cone();
    HarvestWithLoop(state, *cone);
}
BENCHMARK(BM_LoopCone)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// Through a visibility cache that admits every other leaf and all interior
// nodes.
void BM_HarvestCache(benchmark::State& state) {
    voSpaceTree& tree = *Tree();
    crBitVector cache;
    for (int32_t i = 0; i < tree.GetNumNodes(); i++) {
        if (i >= kLeaves || (i & 1) == 0)
            cache.SetBit(static_cast<uint32_t>(i));
    }
    tree.SetCache(&cache);
    crBitVector tot, list;
    for (auto _ : state) {
        tot.Clear();
        list.Clear();
        tree.HarvestLeaves(tree.GetRoot(), tot, list);
        benchmark::ClobberMemory();
    }
    tree.SetCache(nullptr);
}
BENCHMARK(BM_HarvestCache)->Unit(benchmark::kMicrosecond);

// The console table, then each measurement over its floor. Every
// measurement is repeated and the ratios take the median of the
// repetitions.
class FloorReporter : public MedianTimeReporter {
protected:
    void PrintRatios() override {
        // The tree must beat the loop; at 20 a sphere that holds almost
        // nothing must cost almost nothing.
        for (const std::string radius : {"20", "100", "300", "1000"})
            PrintTimeRatio("tree harvest of a sphere of radius " + radius, "loop",
                           "BM_HarvestSphere/" + radius, "BM_LoopSphere/" + radius,
                           radius == "20" ? 0.01 : 1.0);
        PrintTimeRatio("tree harvest of a cone", "loop", "BM_HarvestCone", "BM_LoopCone", 1.0);
        PrintTimeRatio("tree build", "sort of the centres", "BM_MakeTree/100000", "BM_SortCentres",
                       10.0);
        PrintGrowth("tree build", kLeaves / 10, "BM_MakeTree/10000", kLeaves, "BM_MakeTree/100000");
        PrintGrowth("tree harvest of a sphere of radius 100", kLeaves / 10,
                    "BM_HarvestRadius100/10000", kLeaves, "BM_HarvestRadius100/100000");
    }
};

} // namespace

int main(int argc, char** argv) {
    FloorReporter reporter;
    return RunBenchmarksWith(argc, argv, reporter);
}
