// One frame of animated materials: 1,000 materials, each with two layer
// chains of an animated layer (opacity and runtime colour tracks, looping
// time converter) over a plain layer, evaluated at the next frame's time.
//
// The floor (BM_InterpolateFloor) interpolates the same controllers at the
// same animation times in a plain loop, the least any evaluation of those
// tracks can cost. The ratio of a frame to its floor is what the materials,
// layer chains and time converters add.
#include "../support/MedianTimeReporter.h"

#include "voInterp/crKeys.h"
#include "voInterp/voController.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"
#include "voSurface/voLayerAnimation.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kMaterials = 1000;
constexpr int kLayersPerMaterial = 2;
constexpr int kKeys = 16;
constexpr float kLoopLength = (kKeys - 1) / crKeyFrame::kFramesPerSecond;
constexpr double kFrameStep = 1.0 / 60.0;

// A looping track of kKeys keys; seed varies the values between layers.
voController* OpacityTrack(int seed) {
    auto* ctl = new voLeafController;
    ctl->AllocKeys(kKeys, crKeyFrame::kScalarKeyFrame);
    auto& keys = *ctl->GetKeys<crScalarKey>();
    for (int i = 0; i < kKeys; ++i) {
        keys[i].fFrame = static_cast<uint16_t>(i);
        keys[i].fValue = static_cast<float>((i * 37 + seed) % 100);
    }
    return ctl;
}

voController* ColourTrack(int seed) {
    auto* ctl = new voLeafController;
    ctl->AllocKeys(kKeys, crKeyFrame::kPoint3KeyFrame);
    auto& keys = *ctl->GetKeys<crPoint3Key>();
    for (int i = 0; i < kKeys; ++i) {
        const float v = static_cast<float>((i * 13 + seed) % 64) / 64.f;
        keys[i].fFrame = static_cast<uint16_t>(i);
        keys[i].fValue = crPoint3(v, 1.f - v, 0.5f * v);
    }
    return ctl;
}

// The materials and their layers; the scene holds the only references.
struct Scene {
    Scene() {
        for (int m = 0; m < kMaterials; ++m) {
            crRef<crGMaterial> mat(new crGMaterial, crStealRef);
            for (int l = 0; l < kLayersPerMaterial; ++l) {
                crRef<voLayer> base(new voLayer, crStealRef);
                base->InitToDefault();
                crRef<voLayerAnimation> anim(new voLayerAnimation, crStealRef);
                anim->SetOpacityCtl(OpacityTrack(m + l));
                anim->SetRuntimeColorCtl(ColourTrack(m * 3 + l));
                voAnimTimeConvert& atc = anim->GetTimeConvert();
                atc.SetEnd(kLoopLength);
                atc.SetLoopPoints(0.f, kLoopLength);
                atc.Loop(true);
                atc.Start(0.0);
                anim->Attach(base.Get());
                mat->SetLayer(anim.Get(), -1);
                fAnims.push_back(anim);
                fBases.push_back(base);
            }
            fMaterials.push_back(mat);
        }
    }

    std::vector<crRef<crGMaterial>> fMaterials;
    std::vector<crRef<voLayerAnimation>> fAnims;
    std::vector<crRef<voLayer>> fBases;
};

void BM_EvalMaterials(benchmark::State& state) {
    Scene scene;
    double secs = 0.0;
    uint32_t frame = 0;
    for (auto _ : state) {
        secs += kFrameStep;
        ++frame;
        for (const crRef<crGMaterial>& mat : scene.fMaterials)
            mat->Eval(secs, frame);
    }
    benchmark::DoNotOptimize(scene.fAnims.front()->GetOpacity());
    state.SetItemsProcessed(int64_t(state.iterations()) * kMaterials);
}
BENCHMARK(BM_EvalMaterials)->Unit(benchmark::kMicrosecond);

void BM_InterpolateFloor(benchmark::State& state) {
    Scene scene;
    std::vector<crColorRGBA> colours(scene.fAnims.size());
    std::vector<float> opacities(scene.fAnims.size());
    double secs = 0.0;
    for (auto _ : state) {
        secs += kFrameStep;
        const float t = static_cast<float>(std::fmod(secs, static_cast<double>(kLoopLength)));
        for (size_t i = 0; i < scene.fAnims.size(); ++i) {
            const voLayerAnimation* anim = scene.fAnims[i].Get();
            anim->GetRuntimeColorCtl()->Interp(t, &colours[i]);
            anim->GetOpacityCtl()->Interp(t, &opacities[i]);
            opacities[i] *= 0.01f;
        }
        benchmark::DoNotOptimize(colours.data());
        benchmark::DoNotOptimize(opacities.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMaterials);
}
BENCHMARK(BM_InterpolateFloor)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter(
        {{"1,000 materials of two animated layers", "plain interpolation of their tracks",
          "BM_EvalMaterials", "BM_InterpolateFloor"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
