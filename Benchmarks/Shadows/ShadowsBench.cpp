// Cost of one frame of shadow masters: 20 masters (half directional, half
// point lights), each told of the frame by a render message and then
// offered 200 casters by their shadow-cast messages; every cast runs the
// master's gates and, where the shadow is strong and near enough, sets up a
// slave (light space, bounds, map size, depth ramps, fade, receiver volume)
// and queues it on the null pipeline, whose EndRender empties the queue.
//
// The floor, in the same run, is the plainest form of the decisions the
// masters make: the same power, map-size and distance tests over the same
// 20 x 200 pairs in a plain loop. The ratio is printed after the table.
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

#include "Benchmarks/support/LeastTimeReporter.h"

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

void BM_ShadowMastersFrame(benchmark::State& state) {
    Scene& scene = TheScene();
    OpenPipeline pipe;
    size_t slaves = 0;
    for (auto _ : state) {
        crRef<voRenderMsg> render(new voRenderMsg(&pipe), crStealRef);
        for (voShadowMaster* m : scene.fMasters)
            m->MsgReceive(render.Get());
        for (BoxCaster* c : scene.fCasters) {
            crRef<voShadowCastMsg> cast(new voShadowCastMsg(voKey(), c, &pipe), crStealRef);
            for (voShadowMaster* m : scene.fMasters)
                m->MsgReceive(cast.Get());
        }
        slaves = pipe.GetShadowQueue().size();
        benchmark::DoNotOptimize(slaves);
        pipe.EndRender();
    }
    state.counters["slaves"] = static_cast<double>(slaves);
}
BENCHMARK(BM_ShadowMastersFrame)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// The floor: for every pair, the power test and remap, the map size from
// the distance along the view and the fade from the distance to the box.
void BM_PlainLoop(benchmark::State& state) {
    Scene& scene = TheScene();
    const crPoint3 view(0.f, 0.f, 0.f);
    const crVector3 dir(0.f, 0.f, 1.f);
    size_t kept = 0;
    for (auto _ : state) {
        kept = 0;
        for (const FixedLight* light : scene.fLights) {
            for (const BoxCaster* c : scene.fCasters) {
                float power = c->MaxOpacity() * light->fStrength;
                if (power < 0.2f)
                    continue;
                if (power < 0.3f)
                    power = 0.1f + (power - 0.2f) / 0.1f * 0.2f;
                const crBounds3Ext& b = c->fSpan.fWorldBounds;
                const float d = std::max(0.f, b.GetMins().InnerProduct(dir));
                uint32_t size =
                    std::max<uint32_t>(std::min<uint32_t>(256u >> int(d / 50.f), 512), 32);
                const crVector3 to = b.GetCenter() - view;
                const crVector3 n = to * (1.f / std::sqrt(to.MagnitudeSquared()));
                const float near = b.GetMins().InnerProduct(n) - 120.f;
                const float fade = near < 0.f ? 1.f : 1.f - near / 40.f;
                if (fade <= 0.f)
                    continue;
                benchmark::DoNotOptimize(size);
                benchmark::DoNotOptimize(power *= fade);
                ++kept;
            }
        }
        benchmark::DoNotOptimize(kept);
    }
    state.counters["slaves"] = static_cast<double>(kept);
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond)->Repetitions(3);

class FloorReporter : public LeastTimeReporter {
protected:
    void PrintRatios() override {
        const double m = Least("BM_ShadowMastersFrame"), f = Least("BM_PlainLoop");
        if (m <= 0. || f <= 0.)
            return;
        std::printf("\nRatio to the floor (same run):\n  shadow masters frame / plain loop %8.3f\n",
                    m / f);
    }
};

} // namespace

int main(int argc, char** argv) {
    FloorReporter reporter;
    return RunBenchmarksWith(argc, argv, reporter);
}
