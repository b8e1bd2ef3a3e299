// Cost of one frame of shadow masters: 20 masters (half directional, half
// point lights), each told of the frame by a render message and then
// offered 200 casters by their shadow-cast messages; every cast runs the
// master's gates and, where the shadow is strong and near enough, sets up a
// slave (light space, bounds, map size, depth ramps, fade, receiver volume)
// and queues it on the null pipeline, whose EndRender empties the queue.
//
// The floor, in the same run, is the plainest form of the same work: the
// same power, map-size and distance tests and the same light-space set-up
// of each kept slave over the same 20 x 200 pairs in a plain loop, with the
// kept ones queued and sorted. The ratio is printed after the table.
#include "CoreLib/crFastMath.h"
#include "CoreLib/stFormat.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/vnSceneObjectCreatable.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDrawable/voSpan.h"
#include "voGLight/voGLightCreatable.h"
#include "voGLight/voLightInfo.h"
#include "voMessage/voRenderMsg.h"
#include "voPipeline/voNullPipeline.h"
#include "voPipeline/voPipelineCreatable.h"
#include "voPipeline/voShadowCaster.h"
#include "voPipeline/voShadowMaster.h"

#include "Benchmarks/support/MedianTimeReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kMasters = 20;
constexpr int kCasters = 200;

// A directional light of a fixed strength.
class FixedLight : public voDirectionalLightInfo {
public:
    void GetStrengthAndScale(const crBounds3Ext&, float& strength, float& scale) override {
        strength = fStrength;
        scale = 1.f;
    }
    float fStrength = 1.f;
};

// A caster of one span at a known place.
class BoxCaster : public voShadowCaster {
public:
    void SetBox(const crPoint3& lo, const crPoint3& hi, float opacity) {
        fSpan.fWorldBounds.Reset(&lo);
        fSpan.fWorldBounds.Union(&hi);
        fSpans = {DrawSpan{nullptr, &fSpan, 0}};
        fMaxOpacity = opacity;
    }
    voSpan fSpan;
};

// Sees every box: the frame's cost is the masters', not the frustum test's.
// A test pipeline: the shipped null pipeline tests each slave's bounds
// against its view, which the second line below measures.
class OpenPipeline : public voNullPipeline {
public:
    OpenPipeline() : voNullPipeline(nullptr, 0, nullptr) {}
    bool TestVisibleWorld(const crBounds3Ext&) override { return true; }
    using voNullPipeline::TestVisibleWorld;
};

// The scene, made once and kept to the end of the process.
struct Scene {
    Scene() {
        uint32_t seed = 2024;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / float(1u << 24);
        };
        for (int i = 0; i < kMasters; ++i) {
            auto* lamp = new voSceneObject;
            auto* light = new FixedLight;
            light->fStrength = 0.15f + 0.85f * next();
            voShadowMaster* master = i % 2 ? static_cast<voShadowMaster*>(new voPointShadowMaster)
                                           : new voDirectShadowMaster;
            master->SetAttenDist(5.f);
            fKeys.push_back(std::make_unique<voKeyImp>(
                voUoid(voLocation(0x100), master->ClassIndex(), ST::format("Master{}", i))));
            master->SetKey(voKey(fKeys.back().get()));
            fKeys.back()->RefObject(voRefFlags::kActiveRef);
            for (voObjInterface* iface :
                 {static_cast<voObjInterface*>(light), static_cast<voObjInterface*>(master)}) {
                crRef<voObjRefMsg> ref(
                    new voObjRefMsg(voKey(), voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
                    crStealRef);
                ref->SetRef(iface);
                lamp->MsgReceive(ref.Get());
            }
            fLights.push_back(light);
            fMasters.push_back(master);
        }
        for (int i = 0; i < kCasters; ++i) {
            auto* caster = new BoxCaster;
            fKeys.push_back(std::make_unique<voKeyImp>(
                voUoid(voLocation(0x100), voShadowCaster::Index(), ST::format("Caster{}", i))));
            caster->SetKey(voKey(fKeys.back().get()));
            fKeys.back()->RefObject(voRefFlags::kActiveRef);
            // Spread from the viewer out past the fade distance.
            const crPoint3 lo(next() * 40.f - 20.f, next() * 40.f - 20.f, next() * 200.f);
            caster->SetBox(lo, lo + crVector3(1.f, 1.f, 2.f), 0.5f + 0.5f * next());
            fCasters.push_back(caster);
        }
    }

    std::vector<std::unique_ptr<voKeyImp>> fKeys;
    std::vector<FixedLight*> fLights;
    std::vector<voShadowMaster*> fMasters;
    std::vector<BoxCaster*> fCasters;
};

Scene& TheScene() {
    static Scene* scene = new Scene; // lives to the end of the process
    return *scene;
}

// One frame of the masters through the given pipeline; the slaves queued.
size_t MastersFrame(Scene& scene, voNullPipeline& pipe) {
    crRef<voRenderMsg> render(new voRenderMsg(&pipe), crStealRef);
    for (voShadowMaster* m : scene.fMasters)
        m->MsgReceive(render.Get());
    for (BoxCaster* c : scene.fCasters) {
        crRef<voShadowCastMsg> cast(new voShadowCastMsg(voKey(), c, &pipe), crStealRef);
        for (voShadowMaster* m : scene.fMasters)
            m->MsgReceive(cast.Get());
    }
    const size_t slaves = pipe.GetShadowQueue().size();
    pipe.EndRender();
    return slaves;
}

// The shipped null pipeline with a view at the origin along +z, as the
// floor's, wide and deep enough to hold every slave: its own visibility
// test runs for each slave and keeps them all.
void BM_ShadowMastersFrameViewed(benchmark::State& state) {
    Scene& scene = TheScene();
    voNullPipeline pipe(nullptr, 0, nullptr);
    pipe.SetFOV(170.f, 170.f);
    pipe.SetDepth(0.01f, 5000.f);
    pipe.SetWorldToCamera(crMatrix44(), crMatrix44());
    pipe.RefreshMatrices();
    size_t slaves = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(slaves = MastersFrame(scene, pipe));
    state.counters["slaves"] = static_cast<double>(slaves);
    OpenPipeline open;
    if (slaves != MastersFrame(scene, open))
        state.SkipWithError("the view leaves out slaves the floor keeps");
}
BENCHMARK(BM_ShadowMastersFrameViewed)->Unit(benchmark::kMicrosecond)->Repetitions(3);

void BM_ShadowMastersFrame(benchmark::State& state) {
    Scene& scene = TheScene();
    OpenPipeline pipe;
    size_t slaves = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(slaves = MastersFrame(scene, pipe));
    state.counters["slaves"] = static_cast<double>(slaves);
}
BENCHMARK(BM_ShadowMastersFrame)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// The floor: the same decisions and the same slave set-up for every pair,
// written as plain arithmetic over floats. For each pair: the power test and
// remap; the light-space frame (the light's axes with z flipped and the box
// centre as origin for a directional light, a look-at from the light pushed
// clear of the box for a point light), kept as the slave's two matrices; the
// caster box taken into light space as a box does (a corner and three
// edges), stretched by the fade distance and taken back to world space the
// same way; the map size from the box's depth along the view; the depth
// ramps written as the slave's two ramp matrices; the box copied into the
// slave's intersection volume twice, as its local and world box; and the
// fade from the box's depth along the direction to its centre. Every kept
// slave is written to a reused record and queued, and the queue is sorted
// by priority at the end of the frame, as the pipeline's queue is.
struct PlainFrame {
    float r[3][3]; // world to light rotation, rows
    float t[3];    // world to light translation
};

// A box as the engine's bounds hold one after a transform: a corner and
// three edges (an edge of a flat side stands for length 1 and adds nothing)
// and the axis-aligned box around them.
struct PlainBox {
    float corner[3];
    float axes[3][3]; // axes[i] is edge i
    bool flat[3];
    float mins[3], maxs[3];
};

// The box lo..hi through the affine map (rotation rows, translation).
void BoxThrough(const float r[3][3], const float t[3], const float lo[3], const float hi[3],
                PlainBox& out) {
    for (int k = 0; k < 3; ++k)
        out.corner[k] = r[k][0] * lo[0] + r[k][1] * lo[1] + r[k][2] * lo[2] + t[k];
    for (int i = 0; i < 3; ++i) {
        float extent = hi[i] - lo[i];
        out.flat[i] = extent < 1e-5f;
        if (out.flat[i])
            extent = 1.f;
        for (int k = 0; k < 3; ++k)
            out.axes[i][k] = r[k][i] * extent;
    }
    for (int k = 0; k < 3; ++k) {
        out.mins[k] = out.maxs[k] = out.corner[k];
        for (int i = 0; i < 3; ++i) {
            if (out.flat[i])
                continue;
            if (out.axes[i][k] < 0.f)
                out.mins[k] += out.axes[i][k];
            else
                out.maxs[k] += out.axes[i][k];
        }
    }
}

// The lowest and highest n.p over the box.
void Along(const PlainBox& b, const float n[3], float& lo, float& hi) {
    lo = hi = n[0] * b.corner[0] + n[1] * b.corner[1] + n[2] * b.corner[2];
    for (int i = 0; i < 3; ++i) {
        if (b.flat[i])
            continue;
        const float d = n[0] * b.axes[i][0] + n[1] * b.axes[i][1] + n[2] * b.axes[i][2];
        if (d >= 0.f)
            hi += d;
        else
            lo += d;
    }
}

inline void Normalise(float v[3]) {
    const float len2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (len2 <= 0.f)
        return;
    const float inv = 1.f / std::sqrt(len2);
    v[0] *= inv, v[1] *= inv, v[2] *= inv;
}

// As the masters do where only a direction is wanted.
inline void FastNormalise(float v[3]) {
    const float len2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (len2 <= 0.f)
        return;
    const float inv = crFastMath::InvSqrtAppr(len2);
    v[0] *= inv, v[1] *= inv, v[2] *= inv;
}

struct PlainSlave {
    float priority = 0.f;
    uint32_t index = 0;
    uint32_t size = 0;
    float power = 0.f;
    float w2l[4][4] = {}, l2w[4][4] = {};
    float rcvLut[4][4] = {}, castLut[4][4] = {};
    PlainBox casterBox{}, world{};
    PlainBox isectLocal{}, isectWorld{};
    const BoxCaster* caster = nullptr;
};

void BM_PlainLoop(benchmark::State& state) {
    Scene& scene = TheScene();
    const float view[3] = {0.f, 0.f, 0.f};
    const float dir[3] = {0.f, 0.f, 1.f};
    const float atten = 5.f;
    std::vector<PlainSlave> pool(size_t(kMasters) * kCasters);
    std::vector<PlainSlave*> queue;
    queue.reserve(pool.size());
    size_t kept = 0;
    for (auto _ : state) {
        queue.clear();
        size_t used = 0;
        for (int li = 0; li < kMasters; ++li) {
            const FixedLight* light = scene.fLights[li];
            const bool point = li % 2 != 0;
            const crMatrix44& w2l = light->GetWorldToLight();
            const crMatrix44& l2w = light->GetLightToWorld();
            for (const BoxCaster* c : scene.fCasters) {
                float power = c->MaxOpacity() * light->fStrength;
                if (power < 0.2f)
                    continue;
                if (power < 0.3f)
                    power = 0.1f + (power - 0.2f) / 0.1f * 0.2f;
                const crBounds3Ext& b = c->fSpan.fWorldBounds;
                const float lo[3] = {b.GetMins().fX, b.GetMins().fY, b.GetMins().fZ};
                const float hi[3] = {b.GetMaxs().fX, b.GetMaxs().fY, b.GetMaxs().fZ};
                const float ctr[3] = {(lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f,
                                      (lo[2] + hi[2]) * 0.5f};

                PlainFrame f;
                if (!point) {
                    for (int i = 0; i < 3; ++i)
                        for (int j = 0; j < 3; ++j)
                            f.r[i][j] = (i == 2 ? -1.f : 1.f) * w2l.fMap[i][j];
                    for (int i = 0; i < 3; ++i)
                        f.t[i] = -(f.r[i][0] * ctr[0] + f.r[i][1] * ctr[1] + f.r[i][2] * ctr[2]);
                } else {
                    float p[3] = {l2w.fMap[0][3], l2w.fMap[1][3], l2w.fMap[2][3]};
                    float u[3] = {p[0] - ctr[0], p[1] - ctr[1], p[2] - ctr[2]};
                    FastNormalise(u);
                    float farSide = u[0] * ctr[0] + u[1] * ctr[1] + u[2] * ctr[2];
                    for (int j = 0; j < 3; ++j)
                        farSide += std::fabs(u[j]) * (hi[j] - lo[j]) * 0.5f;
                    const float gap = u[0] * p[0] + u[1] * p[1] + u[2] * p[2] - farSide;
                    if (gap < 3.f)
                        for (int i = 0; i < 3; ++i)
                            p[i] += u[i] * (3.f - gap);
                    float fw[3] = {ctr[0] - p[0], ctr[1] - p[1], ctr[2] - p[2]};
                    float up[3] = {0.f, 0.f, 1.f};
                    if (fw[0] * fw[0] + fw[1] * fw[1] < 0.5f)
                        up[1] = 1.f, up[2] = 0.f;
                    Normalise(fw);
                    float rt[3] = {fw[1] * up[2] - fw[2] * up[1], fw[2] * up[0] - fw[0] * up[2],
                                   fw[0] * up[1] - fw[1] * up[0]};
                    Normalise(rt);
                    const float dn[3] = {rt[1] * fw[2] - rt[2] * fw[1],
                                         rt[2] * fw[0] - rt[0] * fw[2],
                                         rt[0] * fw[1] - rt[1] * fw[0]};
                    for (int j = 0; j < 3; ++j)
                        f.r[0][j] = rt[j], f.r[1][j] = dn[j], f.r[2][j] = fw[j];
                    for (int i = 0; i < 3; ++i)
                        f.t[i] = -(f.r[i][0] * p[0] + f.r[i][1] * p[1] + f.r[i][2] * p[2]);
                }
                // Back to world space: the transposed rotation.
                float back[3][3], backT[3];
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        back[i][j] = f.r[j][i];
                for (int i = 0; i < 3; ++i)
                    backT[i] = -(back[i][0] * f.t[0] + back[i][1] * f.t[1] + back[i][2] * f.t[2]);

                PlainSlave& s = pool[used];
                // The slave's matrices.
                for (int i = 0; i < 3; ++i) {
                    for (int j = 0; j < 3; ++j) {
                        s.w2l[i][j] = f.r[i][j];
                        s.l2w[i][j] = back[i][j];
                    }
                    s.w2l[i][3] = f.t[i];
                    s.l2w[i][3] = backT[i];
                    s.w2l[3][i] = s.l2w[3][i] = 0.f;
                }
                s.w2l[3][3] = s.l2w[3][3] = 1.f;

                // The caster box in light space, stretched by the fade
                // distance, and back in world space.
                PlainBox light;
                BoxThrough(f.r, f.t, lo, hi, light);
                const float m = light.mins[2];
                const float cz = (light.mins[2] + light.maxs[2]) * 0.5f;
                float llo[3] = {light.mins[0], light.mins[1], std::min(light.mins[2], cz + atten)};
                float lhi[3] = {light.maxs[0], light.maxs[1], std::max(light.maxs[2], cz + atten)};
                BoxThrough(back, backT, llo, lhi, s.world);
                for (int k = 0; k < 3; ++k) {
                    s.casterBox.mins[k] = lo[k];
                    s.casterBox.maxs[k] = hi[k];
                }

                // Map size from the depth along the view.
                float dmin, dmax;
                Along(s.world, dir, dmin, dmax);
                const float d =
                    std::max(0.f, dmin - (dir[0] * view[0] + dir[1] * view[1] + dir[2] * view[2]));
                const float halvings = std::floor(d / 50.f);
                uint32_t size = halvings >= 32.f ? 0 : 256u >> uint32_t(halvings);
                size = std::max<uint32_t>(std::min<uint32_t>(size, 512), 32);

                // The depth ramps.
                float delta = cz + atten - m;
                if (delta <= 0.f)
                    delta = 1.f;
                const float a = 1.f / delta, bb = -m / delta, castB = bb + 1.f / 128.f;
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j)
                        s.rcvLut[i][j] = s.castLut[i][j] = 0.f;
                for (int j = 0; j < 4; ++j)
                    s.rcvLut[0][j] = a * s.w2l[2][j] + bb * s.w2l[3][j];
                s.castLut[0][2] = a;
                s.castLut[0][3] = castB;

                // The receiver volume.
                s.isectLocal = s.world;
                s.isectWorld = s.world;

                // Fade from the depth along the direction to the box's centre.
                float n[3] = {(s.world.mins[0] + s.world.maxs[0]) * 0.5f - view[0],
                              (s.world.mins[1] + s.world.maxs[1]) * 0.5f - view[1],
                              (s.world.mins[2] + s.world.maxs[2]) * 0.5f - view[2]};
                FastNormalise(n);
                float nmin, nmax;
                Along(s.world, n, nmin, nmax);
                const float near =
                    nmin - (n[0] * view[0] + n[1] * view[1] + n[2] * view[2]) - 120.f;
                const float fade = near < 0.f ? 1.f : 1.f - near / 40.f;
                if (fade <= 0.f)
                    continue;

                ++used;
                s.caster = c;
                s.priority = d;
                s.size = size;
                s.power = power * fade;
                s.index = uint32_t(queue.size());
                queue.push_back(&s);
            }
        }
        std::sort(queue.begin(), queue.end(), [](const PlainSlave* a, const PlainSlave* b) {
            return a->priority < b->priority ||
                   (!(b->priority < a->priority) && a->index > b->index);
        });
        kept = queue.size();
        benchmark::DoNotOptimize(queue.data());
        benchmark::ClobberMemory();
    }
    state.counters["slaves"] = static_cast<double>(kept);
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter({{"shadow masters frame, a test pipeline that sees every box",
                                  "plain loop", "BM_ShadowMastersFrame", "BM_PlainLoop"},
                                 {"shadow masters frame, the null pipeline's view test",
                                  "plain loop", "BM_ShadowMastersFrameViewed", "BM_PlainLoop"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
