// Cost of one frame's draw traversal: 100 scene nodes (rooms) of 100
// drawables each, drawn through the page tree manager with a pipeline that
// accepts every drawable and draws nothing. The view is a real one (90
// degrees, depth 1 to 2000) placed so that the frustum leaves out part of
// the rooms and parts of others: culling is part of what is measured.
//
// The floor, in the same run, is the plainest form of the same question: a
// loop over the same 10,000 drawables testing each one's world bounds
// against the same view (the pipeline's TestVisibleWorld). The ratio is
// printed after the table; the traversal does more than the loop (it
// refreshes the trees, harvests each drawable's spans, hands each to
// PreRender and sorts by render level), so the ratio is a cost, not a goal.
#include "vnMessage/voRefMsg.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voGeometrySpan.h"
#include "voScene/voPageTreeMgr.h"
#include "voScene/voSceneNode.h"

#include "Benchmarks/support/LeastTimeReporter.h"
#include "Tests/support/RecordingPipeline.h"

#include <benchmark/benchmark.h>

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

// The floor: every drawable's world bounds against the same view.
void BM_LoopBounds(benchmark::State& state) {
    Scene& scene = TheScene();
    QuietPipeline pipe;
    PlaceView(pipe);
    int32_t seen = 0;
    for (auto _ : state) {
        seen = 0;
        for (voDrawableSpans* d : scene.drawables)
            seen += pipe.TestVisibleWorld(d->GetWorldBounds()) ? 1 : 0;
        benchmark::DoNotOptimize(seen);
    }
    state.counters["drawables"] = seen;
}
BENCHMARK(BM_LoopBounds)->Unit(benchmark::kMicrosecond)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter({{"traversal", "loop", "BM_Traversal", "BM_LoopBounds"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
