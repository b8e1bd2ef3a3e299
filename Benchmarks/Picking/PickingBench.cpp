// Cost of line-of-sight picking: 1,000 vertical segments cast into 100
// scene nodes (pages) of 10 drawables each, every drawable two quads, found
// through the page, node and drawable space trees.
//
// The reference, in the same iterations, is the brute-force answer to the
// same question: each segment tested against every one of the scene's 4,000
// triangles in a loop, keeping the nearest hit. "ratio" is picking time over
// loop time. A segment falls in one of the 100 pages and meets one or two
// of its drawables, so the trees leave about one triangle in a thousand to
// test; the goal asks them to win at least twenty times over the loop,
// which leaves room for the walk of three trees per segment.
#include "vnMessage/voRefMsg.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voGeometrySpan.h"
#include "voDrawable/voVisLOSMgr.h"
#include "voScene/voPageTreeMgr.h"
#include "voScene/voSceneNode.h"

#include "CoreLib/voRandom.h"

#include "Benchmarks/support/MedianTimeReporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kNodes = 100;
constexpr int kDrawablesPerNode = 10;
constexpr int kChecks = 1000;

using Clock = std::chrono::steady_clock;

struct Triangle {
    crPoint3 a, b, c;
};

// One quad span at (x, y, z), 4 units on a side, facing up.
voGeometrySpan* Quad(float x, float y, float z, std::vector<Triangle>& tris) {
    auto* geo = new voGeometrySpan;
    geo->BeginCreate(nullptr, crMatrix44(), 0);
    const crPoint3 pos[4] = {crPoint3(x, y, z), crPoint3(x + 4, y, z), crPoint3(x, y + 4, z),
                             crPoint3(x + 4, y + 4, z)};
    geo->AddVertexArray(4, pos, nullptr, nullptr, nullptr, 0);
    for (uint16_t i : {0, 1, 2, 1, 3, 2})
        geo->AddIndex(i);
    geo->EndCreate();
    tris.push_back({pos[0], pos[1], pos[2]});
    tris.push_back({pos[1], pos[3], pos[2]});
    return geo;
}

struct Scene {
    Scene() {
        for (int n = 0; n < kNodes; ++n) {
            auto* node = new voSceneNode;
            nodes.push_back(node);
            for (int d = 0; d < kDrawablesPerNode; ++d) {
                auto* drawable = new voDrawableSpans;
                drawable->SetRenderLevel(voRenderLevel(0, 0));
                const float x = float(n % 10) * 100.f + float(d % 5) * 20.f;
                const float y = float(n / 10) * 100.f + float(d / 5) * 50.f;
                std::vector<voGeometrySpan*> spans = {Quad(x, y, 50.f, tris),
                                                      Quad(x + 2, y + 1, 52.f, tris)};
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
        voRandom rand;
        rand.SetSeed(11);
        for (int i = 0; i < kChecks; ++i) {
            const float x = rand.RandZeroToOne() * 1000.f, y = rand.RandZeroToOne() * 1000.f;
            from.emplace_back(x, y, 100.f);
            to.emplace_back(x, y, 0.f);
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
    std::vector<Triangle> tris;
    std::vector<crPoint3> from, to;
    voPageTreeMgr mgr;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The floor: the nearest front-facing triangle of all, segment by segment;
// where each segment hits, when points is given.
int PlainLoop(const Scene& s, std::vector<std::optional<crPoint3>>* points = nullptr) {
    int hits = 0;
    for (int i = 0; i < kChecks; ++i) {
        const crPoint3& p0 = s.from[size_t(i)];
        crVector3 dir = s.to[size_t(i)] - p0;
        const float len = dir.Magnitude();
        dir = dir / len;
        float closest = len;
        bool found = false;
        for (const Triangle& t : s.tris) {
            const crVector3 n = (t.b - t.a) % (t.c - t.a);
            const float dn = n.InnerProduct(dir);
            if (!(dn < -0.001f))
                continue;
            const float d = n.InnerProduct(t.a - p0) / dn;
            if (d < 0.f || d > closest)
                continue;
            const crPoint3 p = p0 + dir * d;
            if (((t.b - t.a) % (p - t.a)).InnerProduct(dir) <= 0.f &&
                ((t.c - t.b) % (p - t.b)).InnerProduct(dir) <= 0.f &&
                ((t.a - t.c) % (p - t.c)).InnerProduct(dir) <= 0.f) {
                closest = d;
                found = true;
            }
        }
        hits += found;
        if (points)
            points->push_back(found ? std::optional<crPoint3>(p0 + dir * closest) : std::nullopt);
    }
    return hits;
}

// Every segment hits on both sides or on neither, at the same point to a
// thousandth of a unit. Prints the first that differs.
bool FloorMatchesPicking() {
    Scene& scene = TheScene();
    voVisLOSMgr* los = voVisLOSMgr::Instance();
    los->Init(nullptr, &scene.mgr);
    std::vector<std::optional<crPoint3>> plain;
    PlainLoop(scene, &plain);
    bool same = true;
    int hits = 0;
    for (int i = 0; same && i < kChecks; ++i) {
        voVisHit hit;
        const bool found = los->Check(scene.from[size_t(i)], scene.to[size_t(i)], hit);
        hits += found;
        same = found == plain[size_t(i)].has_value() &&
               (!found || (hit.fPos - *plain[size_t(i)]).Magnitude() < 1e-3f);
        if (!same)
            std::fprintf(stderr, "segment %d: the floor and the picking differ\n", i);
    }
    los->DeInit();
    return same && hits > 0;
}

void BM_Picking(benchmark::State& state) {
    Scene& scene = TheScene();
    voVisLOSMgr* los = voVisLOSMgr::Instance();
    los->Init(nullptr, &scene.mgr);
    double picking = 0.0, floor = 0.0;
    int hits = 0, loopHits = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        hits = 0;
        for (int i = 0; i < kChecks; ++i) {
            voVisHit hit;
            hits += los->Check(scene.from[size_t(i)], scene.to[size_t(i)], hit);
        }
        benchmark::DoNotOptimize(hits);
        const auto t1 = Clock::now();
        loopHits = PlainLoop(scene);
        benchmark::DoNotOptimize(loopHits);
        const auto t2 = Clock::now();
        picking += Seconds(t0, t1);
        floor += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t1));
    }
    los->DeInit();
    state.counters["ratio"] = picking / floor;
    state.counters["hits"] = hits;
    state.counters["loop_hits"] = loopHits;
    state.counters["triangles"] = static_cast<double>(scene.tris.size());
}
BENCHMARK(BM_Picking)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!FloorMatchesPicking())
        return 1;
    FloorRatioReporter reporter(
        {{"line-of-sight picking", "loop over every triangle", "BM_Picking", "", 0.05}});
    return RunBenchmarksWith(argc, argv, reporter);
}
