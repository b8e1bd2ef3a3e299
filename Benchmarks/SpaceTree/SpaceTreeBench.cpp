// Harvest speed of a space tree over 100,000 leaves: the per-frame cost of
// finding what a light's sphere or a view volume touches, and of walking the
// tree through a visibility cache. Building the tree is timed too, since
// scene nodes rebuild theirs whenever their draw pool changes.
#include "CoreLib/crBitVector.h"
#include "CoreLib/crBounds.h"
#include "CoreLib/crMatrix44.h"
#include "CoreLib/voRandom.h"
#include "voDrawable/voSpaceTree.h"
#include "voDrawable/voSpaceTreeMaker.h"
#include "voIntersect/voVolumeIsect.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kLeaves = 100000;

// Small boxes scattered through a cube 1000 units wide, with an occasional
// large one, as the spans of a big page would be.
std::vector<crBounds3Ext> MakeLeaves() {
    voRandom rand;
    rand.SetSeed(1);
    std::vector<crBounds3Ext> boxes(kLeaves);
    for (crBounds3Ext& box : boxes) {
        const crPoint3 c(rand.RandMinusOneToOne() * 500.f, rand.RandMinusOneToOne() * 500.f,
                         rand.RandMinusOneToOne() * 500.f);
        const float half = rand.RandZeroToOne() < 0.01f ? 50.f : 0.5f + rand.RandZeroToOne() * 2.f;
        crPoint3 pts[2] = {c - crVector3(half, half, half), c + crVector3(half, half, half)};
        box.Reset(2, pts);
    }
    return boxes;
}

std::unique_ptr<voSpaceTree> MakeTree(const std::vector<crBounds3Ext>& boxes) {
    voSpaceTreeMaker maker;
    for (const crBounds3Ext& box : boxes)
        maker.AddLeaf(box);
    return std::unique_ptr<voSpaceTree>(maker.MakeTree());
}

const std::unique_ptr<voSpaceTree>& Tree() {
    static const std::unique_ptr<voSpaceTree> tree = MakeTree(MakeLeaves());
    return tree;
}

void BM_MakeTree(benchmark::State& state) {
    const std::vector<crBounds3Ext> boxes = MakeLeaves();
    for (auto _ : state) {
        auto tree = MakeTree(boxes);
        benchmark::DoNotOptimize(tree.get());
    }
}
BENCHMARK(BM_MakeTree)->Unit(benchmark::kMillisecond);

// A sphere of the given radius at the centre; the leaf count it collects is
// reported alongside.
void BM_HarvestSphere(benchmark::State& state) {
    voSpaceTree& tree = *Tree();
    voSphereIsect sphere;
    sphere.SetRadius(static_cast<float>(state.range(0)));
    sphere.SetTransform(crMatrix44::IdentityMatrix(), crMatrix44::IdentityMatrix());
    crBitVector list;
    size_t found = 0;
    for (auto _ : state) {
        list.Clear();
        tree.HarvestLeaves(&sphere, list);
        benchmark::ClobberMemory();
    }
    for (uint32_t i = 0; i < list.GetSize(); i++)
        found += list.IsBitSet(i) ? 1 : 0;
    state.counters["leaves"] = static_cast<double>(found);
}
BENCHMARK(BM_HarvestSphere)->Arg(20)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A cone like a spot light's, aimed from outside the scene into it.
void BM_HarvestCone(benchmark::State& state) {
    voSpaceTree& tree = *Tree();
    voConeIsect cone;
    cone.SetAngle(0.4f);
    cone.SetLength(1200.f);
    crMatrix44 l2w, w2l;
    l2w.MakeTranslateMat(crVector3(0.f, 0.f, 700.f));
    w2l.MakeTranslateMat(crVector3(0.f, 0.f, -700.f));
    cone.SetTransform(l2w, w2l);
    crBitVector list;
    for (auto _ : state) {
        list.Clear();
        tree.HarvestLeaves(&cone, list);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HarvestCone)->Unit(benchmark::kMicrosecond);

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

} // namespace
