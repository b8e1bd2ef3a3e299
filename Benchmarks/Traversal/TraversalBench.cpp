// Cost of one frame's draw traversal: 100 scene nodes (rooms) of 100
// drawables each, drawn through the page tree manager with a pipeline that
// accepts every drawable and draws nothing. The view is a real one (90
// degrees, depth 1 to 2000) placed so that the frustum leaves out part of
// the rooms and parts of others: culling is part of what is measured. It
// runs with 10 drawables a room too (the first row of each), for its growth.
//
// The floor, in the same run, is the plainest fast form of the same result
// (which spans of which drawables are handed on, in render-level order): the
// six planes of the same view tested against a flat array of the drawables'
// world boxes and, for each one seen, against its spans' boxes, the visible
// spans collected per drawable, the list put in render-level order and each
// entry handed on through one call. The ratio is printed after the table.
#include "vnMessage/voRefMsg.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voGeometrySpan.h"
#include "voScene/voPageTreeMgr.h"
#include "voScene/voSceneNode.h"

#include "Benchmarks/support/MedianTimeReporter.h"
#include "Tests/support/RecordingPipeline.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kNodes = 100;
constexpr int kDrawablesPerNode = 100;

// The recording pipeline without its records: the traversal's own cost is
// what is measured. It stands in for a drawing pipeline: it accepts every
// drawable and harvests its span tree, which the shipped pipelines (GL and
// null) never do; the line through RefusingPipeline below is the path they
// take.
class QuietPipeline : public test::RecordingPipeline {
public:
    bool PreRender(voDrawable* drawable, std::vector<int16_t>& visList, voVisMgr*) override {
        visList.clear();
        if (voSpaceTree* tree = drawable->GetSpaceTree())
            HarvestVisible(tree, visList);
        return !visList.empty();
    }
    bool PrepForRender(voDrawable*, std::vector<int16_t>&, voVisMgr*) override { return true; }
    void Render(voDrawable* drawable, const std::vector<int16_t>& visList) override {
        vo3DPipelineBase::Render(drawable, visList);
    }
    void BeginVisMgr(voVisMgr* visMgr) override { vo3DPipelineBase::BeginVisMgr(visMgr); }
    void EndVisMgr(voVisMgr* visMgr) override { vo3DPipelineBase::EndVisMgr(visMgr); }
};

// As the shipped pipelines answer: every drawable offered is refused in
// PreRender, so no span tree is harvested and nothing reaches the
// render-level pass. Counts the drawables offered.
class RefusingPipeline : public QuietPipeline {
public:
    bool PreRender(voDrawable*, std::vector<int16_t>& visList, voVisMgr*) override {
        ++fOffered;
        visList.clear();
        return false;
    }
    bool PrepForRender(voDrawable*, std::vector<int16_t>&, voVisMgr*) override { return false; }
    int32_t fOffered = 0;
};

// The rooms cover x and y from 0 to 1000 at z = 50. From (300, 500, -350)
// looking along +z the view reaches x -100 .. 700 and y 100 .. 900 there:
// 44 rooms lie wholly outside and others are cut, so 5751 of the 10,000
// drawables are seen.
void PlaceView(test::RecordingPipeline& pipe) {
    const crVector3 eye(300.f, 500.f, -350.f);
    crMatrix44 w2c, c2w;
    w2c.MakeTranslateMat(crVector3(-eye.fX, -eye.fY, -eye.fZ));
    c2w.MakeTranslateMat(eye);
    pipe.SetFOV(90.f, 90.f);
    pipe.SetDepth(1.f, 2000.f);
    pipe.SetWorldToCamera(w2c, c2w);
    pipe.RefreshMatrices();
}

// One quad span at (x, y, z).
voGeometrySpan* Quad(float x, float y, float z) {
    auto* geo = new voGeometrySpan;
    geo->BeginCreate(nullptr, crMatrix44(), 0);
    const crPoint3 pos[4] = {crPoint3(x, y, z), crPoint3(x + 1, y, z), crPoint3(x, y + 1, z),
                             crPoint3(x + 1, y + 1, z)};
    geo->AddVertexArray(4, pos, nullptr, nullptr, nullptr, 0);
    for (uint16_t i : {0, 1, 2, 1, 3, 2})
        geo->AddIndex(i);
    geo->EndCreate();
    return geo;
}

struct Scene {
    explicit Scene(int drawablesPerNode) {
        for (int n = 0; n < kNodes; ++n) {
            auto* node = new voSceneNode;
            nodes.push_back(node);
            for (int d = 0; d < drawablesPerNode; ++d) {
                auto* drawable = new voDrawableSpans;
                const float x = float(n % 10) * 100.f + float(d % 10) * 10.f;
                const float y = float(n / 10) * 100.f + float(d / 10) * 10.f;
                std::vector<voGeometrySpan*> spans = {Quad(x, y, 50.f), Quad(x + 2, y, 52.f)};
                drawable->AppendDISpans(spans, voDrawable::kAllIndices, true, false, false);
                drawables.push_back(drawable);
                auto* msg = new voNodeRefMsg;
                msg->SetContext(voRefMsg::kOnCreate);
                msg->SetType(voNodeRefMsg::kDrawable);
                msg->SetRef(drawable);
                node->MsgReceive(msg);
                msg->UnRef();
            }
            mgr.AddNode(node);
        }
    }
    ~Scene() {
        mgr.Reset();
        for (voSceneNode* node : nodes)
            node->UnRef();
        for (voDrawableSpans* d : drawables)
            d->UnRef();
    }

    std::vector<voSceneNode*> nodes;
    std::vector<voDrawableSpans*> drawables;
    voPageTreeMgr mgr;
};

// The scene of that many drawables a room; each lives to the end of the run.
Scene& TheScene(int drawablesPerNode = kDrawablesPerNode) {
    static std::map<int, std::unique_ptr<Scene>> scenes;
    std::unique_ptr<Scene>& scene = scenes[drawablesPerNode];
    if (!scene)
        scene = std::make_unique<Scene>(drawablesPerNode);
    return *scene;
}

// Where the traversal stays above twice its floor (2.6 to 3 times on a busy
// machine, 0.41 to 0.5 ms for 10,000 drawables). Callgrind, per frame: the
// engine runs 5.56 million instructions against the floor's 3.72 million and
// misses the first-level data cache 121,000 times against the floor's 12,000
// (a simulated 1 MB second level misses 102,000 times, nearly all of them,
// against 315 with 1,000 drawables: the growth is these misses). Of the
// misses, each room's look at every one of its drawables for a tree that
// moved, which the room tree's leaves depend on (a virtual call to the
// drawable, its tree, the tree's root flags: once a frame for every room,
// 10,000 looks, 0.29 million instructions) makes 41,800, four lines a
// drawable; the pipeline's PreRender of each drawable seen, which harvests the
// drawable's own span tree through the view (view position, refresh, then the
// drawable's box down the six planes once more after the room tree already
// took it as a leaf, and its two spans; 3.45 million instructions, 62%) makes
// 36,700; the render-level pass (the level and the sort-spans property read
// through each drawable, PrepForRender and Render called through the
// pipeline, each span list its own allocation) 25,200, and recycling and
// handing over the span lists the rest. What the floor does not do: it reads
// every box in order from one flat array, once; the engine keeps a tree over
// each room's drawables and one over each drawable's spans, refreshed when a
// drawable moves, so it must visit each drawable object and its tree every
// frame to learn whether it moved, and reaches the span boxes through the
// drawable, its tree and the tree's nodes (152 bytes each, the flags past the
// box), heap objects of their own.
void BM_Traversal(benchmark::State& state) {
    Scene& scene = TheScene(int(state.range(0)));
    QuietPipeline pipe;
    PlaceView(pipe);
    int32_t drawn = 0;
    for (auto _ : state) {
        drawn = scene.mgr.Render(&pipe);
        benchmark::DoNotOptimize(drawn);
    }
    state.counters["spans"] = drawn;
}
BENCHMARK(BM_Traversal)
    ->Arg(kDrawablesPerNode / 10)
    ->Arg(kDrawablesPerNode)
    ->Unit(benchmark::kMicrosecond);

// The floor's view: the six planes of the frustum in world space, each
// n.p + d >= 0 inside.
struct Plane {
    float n[3], d;
};
struct Box {
    float lo[3], hi[3];
};

// The planes of a symmetric view of the given full angles (degrees) and
// depths, looking along the camera's +z, placed by its world-to-camera
// matrix: each camera-space plane carried back to world space.
std::array<Plane, 6> ViewPlanes(const crMatrix44& w2c, float fovX, float fovY, float hither,
                                float yon) {
    const float tx = std::tan(fovX * 0.5f * 3.14159265f / 180.f);
    const float ty = std::tan(fovY * 0.5f * 3.14159265f / 180.f);
    const Plane camera[6] = {{{-1.f, 0.f, tx}, 0.f},     {{1.f, 0.f, tx}, 0.f},
                             {{0.f, -1.f, ty}, 0.f},     {{0.f, 1.f, ty}, 0.f},
                             {{0.f, 0.f, 1.f}, -hither}, {{0.f, 0.f, -1.f}, yon}};
    std::array<Plane, 6> world;
    for (int k = 0; k < 6; ++k) {
        const Plane& c = camera[k];
        Plane& w = world[size_t(k)];
        for (int j = 0; j < 3; ++j)
            w.n[j] = c.n[0] * w2c.fMap[0][j] + c.n[1] * w2c.fMap[1][j] + c.n[2] * w2c.fMap[2][j];
        w.d = c.n[0] * w2c.fMap[0][3] + c.n[1] * w2c.fMap[1][3] + c.n[2] * w2c.fMap[2][3] + c.d;
    }
    return world;
}

// The planes of the pipeline's view.
std::array<Plane, 6> ViewPlanesOf(test::RecordingPipeline& pipe) {
    float fovX = 0.f, fovY = 0.f, hither = 0.f, yon = 0.f;
    pipe.GetFOV(fovX, fovY);
    pipe.GetDepth(hither, yon);
    return ViewPlanes(pipe.GetWorldToCamera(), fovX, fovY, hither, yon);
}

Box BoxOf(const crBounds3Ext& b) {
    return {{b.GetMins().fX, b.GetMins().fY, b.GetMins().fZ},
            {b.GetMaxs().fX, b.GetMaxs().fY, b.GetMaxs().fZ}};
}

// A box is outside when its corner furthest along some plane's normal is
// outside that plane: the usual conservative test, six dot products a box.
inline bool Visible(const std::array<Plane, 6>& planes, const Box& b) {
    for (const Plane& p : planes) {
        const float x = p.n[0] >= 0.f ? b.hi[0] : b.lo[0];
        const float y = p.n[1] >= 0.f ? b.hi[1] : b.lo[1];
        const float z = p.n[2] >= 0.f ? b.hi[2] : b.lo[2];
        if (p.n[0] * x + p.n[1] * y + p.n[2] * z + p.d < 0.f)
            return false;
    }
    return true;
}

// Where the floor hands each drawable's visible spans: out of the
// compiler's sight, as the pipeline is.
int32_t CountSpans(uint32_t, const int16_t*, size_t count) {
    return int32_t(count);
}

// The floor. Why it is the bound: the result is a list of spans per
// drawable, and no traversal can decide it with less than a box test per
// drawable (and per span of those seen); here each test is six dot products
// on a box read in order from a flat array, the lists are filled into one
// buffer, and the order by render level costs one pass when the levels are
// already in order, as here. The draws are one call each.
void BM_LoopBounds(benchmark::State& state) {
    Scene& scene = TheScene();
    QuietPipeline pipe;
    PlaceView(pipe);
    const std::array<Plane, 6> planes = ViewPlanesOf(pipe);
    std::vector<Box> drawableBoxes, spanBoxes;
    std::vector<uint32_t> firstSpan{0}, levels;
    for (voDrawableSpans* d : scene.drawables) {
        drawableBoxes.push_back(BoxOf(d->GetWorldBounds()));
        for (uint32_t i = 0; i < d->GetNumSpans(); ++i)
            spanBoxes.push_back(BoxOf(d->GetSpan(i)->fWorldBounds));
        firstSpan.push_back(uint32_t(spanBoxes.size()));
        levels.push_back(d->GetRenderLevel().Level());
    }
    struct Entry {
        uint32_t level, drawable, first, count; // the drawable's spans in visible[first..]
    };
    std::vector<Entry> draw;
    std::vector<int16_t> visible;
    draw.reserve(drawableBoxes.size());
    visible.reserve(spanBoxes.size());
    int32_t (*const sink)(uint32_t, const int16_t*, size_t) = CountSpans;
    benchmark::DoNotOptimize(sink);
    int32_t drawn = 0;
    for (auto _ : state) {
        draw.clear();
        visible.clear();
        for (uint32_t k = 0; k < drawableBoxes.size(); ++k) {
            if (!Visible(planes, drawableBoxes[k]))
                continue;
            const uint32_t first = uint32_t(visible.size());
            for (uint32_t i = firstSpan[k]; i < firstSpan[k + 1]; ++i) {
                if (Visible(planes, spanBoxes[i]))
                    visible.push_back(int16_t(i - firstSpan[k]));
            }
            if (visible.size() > first)
                draw.push_back({levels[k], k, first, uint32_t(visible.size()) - first});
        }
        auto byLevel = [](const Entry& a, const Entry& b) { return a.level < b.level; };
        if (!std::is_sorted(draw.begin(), draw.end(), byLevel))
            std::stable_sort(draw.begin(), draw.end(), byLevel);
        drawn = 0;
        for (const Entry& e : draw)
            drawn += sink(e.drawable, visible.data() + e.first, e.count);
        benchmark::DoNotOptimize(drawn);
    }
    state.counters["spans"] = drawn;
    // The same result as the traversal's, or the two are not comparable.
    if (drawn != scene.mgr.Render(&pipe))
        state.SkipWithError("the floor sees other spans than the traversal");
}
BENCHMARK(BM_LoopBounds)->Unit(benchmark::kMicrosecond);

// The traversal through a pipeline that refuses every drawable, as the
// shipped ones do: the room trees' culling and one offer per drawable seen.
void BM_TraversalRefused(benchmark::State& state) {
    Scene& scene = TheScene();
    RefusingPipeline pipe;
    PlaceView(pipe);
    for (auto _ : state) {
        pipe.fOffered = 0;
        benchmark::DoNotOptimize(scene.mgr.Render(&pipe));
    }
    state.counters["offered"] = pipe.fOffered;
}
BENCHMARK(BM_TraversalRefused)->Unit(benchmark::kMicrosecond);

// Its floor: the same planes against the drawables' boxes in a flat array,
// each drawable seen offered through one call. The same drawables must be
// offered as by the traversal.
int32_t OfferDrawable(uint32_t drawable) {
    return int32_t(drawable != UINT32_MAX);
}

void BM_LoopDrawableBounds(benchmark::State& state) {
    Scene& scene = TheScene();
    RefusingPipeline pipe;
    PlaceView(pipe);
    const std::array<Plane, 6> planes = ViewPlanesOf(pipe);
    std::vector<Box> boxes;
    for (voDrawableSpans* d : scene.drawables)
        boxes.push_back(BoxOf(d->GetWorldBounds()));
    int32_t (*const offer)(uint32_t) = OfferDrawable;
    benchmark::DoNotOptimize(offer);
    int32_t offered = 0;
    for (auto _ : state) {
        offered = 0;
        for (uint32_t k = 0; k < boxes.size(); ++k) {
            if (Visible(planes, boxes[k]))
                offered += offer(k);
        }
        benchmark::DoNotOptimize(offered);
    }
    state.counters["offered"] = offered;
    scene.mgr.Render(&pipe);
    if (offered != pipe.fOffered)
        state.SkipWithError("the floor offers other drawables than the traversal");
}
BENCHMARK(BM_LoopDrawableBounds)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter(
        {{"traversal, a test pipeline that draws every drawable", "frustum test over flat boxes",
          "BM_Traversal/100", "BM_LoopBounds"},
         {"traversal, refused as the shipped pipelines do", "frustum test over drawable boxes",
          "BM_TraversalRefused", "BM_LoopDrawableBounds"}},
        {{"traversal", kNodes * kDrawablesPerNode / 10, "BM_Traversal/10",
          kNodes * kDrawablesPerNode, "BM_Traversal/100"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
