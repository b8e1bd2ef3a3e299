// Cost of one frame's draw traversal: 100 scene nodes (rooms) of 100
// drawables each, drawn through the page tree manager with a pipeline that
// accepts every drawable and draws nothing. The view is a real one (90
// degrees, depth 1 to 2000) placed so that the frustum leaves out part of
// the rooms and parts of others: culling is part of what is measured.
//
// The floor, in the same run, is the plainest form of the same work: a loop
// over the same 10,000 drawables testing each one's world bounds against
// the same view (the pipeline's TestVisibleWorld), and for each one seen
// its spans' bounds, collecting the visible spans into its list; the
// drawables with spans to draw are sorted by render level (stable) and each
// is handed to the pipeline's PrepForRender and Render with its list, as
// the traversal hands them. The ratio is printed after the table.
#include "vnMessage/voRefMsg.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voGeometrySpan.h"
#include "voScene/voPageTreeMgr.h"
#include "voScene/voSceneNode.h"

#include "Benchmarks/support/MedianTimeReporter.h"
#include "Tests/support/RecordingPipeline.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kNodes = 100;
constexpr int kDrawablesPerNode = 100;

// The recording pipeline without its records: the traversal's own cost is
// what is measured.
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

// The rooms cover x and y from 0 to 1000 at z = 50. From (300, 500, -350)
// looking along +z the view reaches x -100 .. 700 and y 100 .. 900 there:
// 44 rooms lie wholly outside and others are cut, so 5751 of the 10,000
// drawables are seen.
void PlaceView(QuietPipeline& pipe) {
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
    Scene() {
        for (int n = 0; n < kNodes; ++n) {
            auto* node = new voSceneNode;
            nodes.push_back(node);
            for (int d = 0; d < kDrawablesPerNode; ++d) {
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

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_Traversal(benchmark::State& state) {
    Scene& scene = TheScene();
    QuietPipeline pipe;
    PlaceView(pipe);
    int32_t drawn = 0;
    for (auto _ : state) {
        drawn = scene.mgr.Render(&pipe);
        benchmark::DoNotOptimize(drawn);
    }
    state.counters["spans"] = drawn;
}
BENCHMARK(BM_Traversal)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// The floor: every drawable's world bounds against the same view, the spans
// of those seen, then the sorted draw list handed to the pipeline.
void BM_LoopBounds(benchmark::State& state) {
    Scene& scene = TheScene();
    QuietPipeline pipe;
    PlaceView(pipe);
    struct Entry {
        voDrawableSpans* drawable;
        uint32_t level;
        std::vector<int16_t>* spans;
    };
    std::vector<std::vector<int16_t>> lists(scene.drawables.size());
    std::vector<Entry> draw;
    draw.reserve(scene.drawables.size());
    int32_t drawn = 0;
    for (auto _ : state) {
        draw.clear();
        for (size_t k = 0; k < scene.drawables.size(); ++k) {
            voDrawableSpans* d = scene.drawables[k];
            if (!pipe.TestVisibleWorld(d->GetWorldBounds()))
                continue;
            std::vector<int16_t>& list = lists[k];
            list.clear();
            for (uint32_t i = 0; i < d->GetNumSpans(); ++i) {
                if (pipe.TestVisibleWorld(d->GetSpan(i)->fWorldBounds))
                    list.push_back(int16_t(i));
            }
            if (!list.empty())
                draw.push_back({d, d->GetRenderLevel().fLevel, &list});
        }
        std::stable_sort(draw.begin(), draw.end(),
                         [](const Entry& a, const Entry& b) { return a.level < b.level; });
        drawn = 0;
        for (const Entry& e : draw) {
            pipe.PrepForRender(e.drawable, *e.spans, nullptr);
            pipe.Render(e.drawable, *e.spans);
            drawn += int32_t(e.spans->size());
        }
        benchmark::DoNotOptimize(drawn);
    }
    state.counters["spans"] = drawn;
}
BENCHMARK(BM_LoopBounds)->Unit(benchmark::kMicrosecond)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter(
        {{"traversal", "plain cull, collect and draw loop", "BM_Traversal", "BM_LoopBounds"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
