// One frame of animated materials: 1,000 materials, each with two layer
// chains of an animated layer (opacity and runtime colour tracks, looping
// time converter) over a plain layer, evaluated at the next frame's time.
//
// The floor (BM_InterpolateFloor) interpolates the same tracks' keys, held
// in plain arrays, at the same animation times in a plain loop, the least
// any evaluation of those tracks can cost; before the measurements every
// layer's opacity and colour is checked equal to the floor's, frame by
// frame. The ratio of a frame to its floor is what the materials,
// layer chains and time converters add.
#include "../support/MedianTimeReporter.h"

#include "voInterp/crKeys.h"
#include "voInterp/voController.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"
#include "voSurface/voLayerAnimation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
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

// The floor: the same tracks' keys in plain arrays, one pair of tracks a
// layer, interpolated at the frame's looped time: the key before the time
// and the next, mixed by the time's place between them.
struct PlainTracks {
    PlainTracks() {
        for (int m = 0; m < kMaterials; ++m) {
            for (int l = 0; l < kLayersPerMaterial; ++l) {
                Layer& layer = layers.emplace_back();
                for (int k = 0; k < kKeys; ++k) {
                    layer.opacity[k] = static_cast<float>((k * 37 + m + l) % 100);
                    const float v = static_cast<float>((k * 13 + m * 3 + l) % 64) / 64.f;
                    layer.colour[k][0] = v;
                    layer.colour[k][1] = 1.f - v;
                    layer.colour[k][2] = 0.5f * v;
                }
            }
        }
        opacities.resize(layers.size());
        colours.resize(layers.size());
    }

    void Eval(double secs) {
        const float t = static_cast<float>(std::fmod(secs, static_cast<double>(kLoopLength)));
        const float at = t * crKeyFrame::kFramesPerSecond;
        const int k = std::min(static_cast<int>(at), kKeys - 2);
        const float f = at - static_cast<float>(k);
        for (size_t i = 0; i < layers.size(); ++i) {
            const Layer& layer = layers[i];
            opacities[i] =
                (layer.opacity[k] + (layer.opacity[k + 1] - layer.opacity[k]) * f) * 0.01f;
            for (int c = 0; c < 3; ++c)
                colours[i][c] =
                    layer.colour[k][c] + (layer.colour[k + 1][c] - layer.colour[k][c]) * f;
        }
    }

    struct Layer {
        float opacity[kKeys];
        float colour[kKeys][3];
    };
    std::vector<Layer> layers;
    std::vector<float> opacities;
    std::vector<std::array<float, 3>> colours;
};

void BM_InterpolateFloor(benchmark::State& state) {
    PlainTracks tracks;
    double secs = 0.0;
    for (auto _ : state) {
        secs += kFrameStep;
        tracks.Eval(secs);
        benchmark::DoNotOptimize(tracks.colours.data());
        benchmark::DoNotOptimize(tracks.opacities.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMaterials);
}
BENCHMARK(BM_InterpolateFloor)->Unit(benchmark::kMicrosecond);

// Frame after frame, across the loop's end, every animated layer shows the
// floor's opacity and colour, to a part in ten thousand. Prints the first
// that differs.
bool FloorMatchesMaterials() {
    Scene scene;
    PlainTracks tracks;
    double secs = 0.0;
    for (uint32_t frame = 1; frame <= 40; ++frame) {
        secs += kFrameStep;
        for (const crRef<crGMaterial>& mat : scene.fMaterials)
            mat->Eval(secs, frame);
        tracks.Eval(secs);
        // At the loop's end the two sides may round the time to either side
        // of it, where the tracks jump from their last key to their first.
        const double t = std::fmod(secs, static_cast<double>(kLoopLength));
        if (t < 1e-4 || kLoopLength - t < 1e-4)
            continue;
        for (size_t i = 0; i < scene.fAnims.size(); ++i) {
            const voLayerAnimation* anim = scene.fAnims[i].Get();
            const crColorRGBA& colour = anim->GetRuntimeColor();
            const float engine[4] = {anim->GetOpacity(), colour.r, colour.g, colour.b};
            const float plain[4] = {tracks.opacities[i], tracks.colours[i][0], tracks.colours[i][1],
                                    tracks.colours[i][2]};
            for (int c = 0; c < 4; ++c) {
                if (std::fabs(engine[c] - plain[c]) > 1e-4f) {
                    std::fprintf(stderr,
                                 "frame %u layer %zu: %g from the materials, %g from the floor\n",
                                 frame, i, double(engine[c]), double(plain[c]));
                    return false;
                }
            }
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (!FloorMatchesMaterials())
        return 1;
    FloorRatioReporter reporter(
        {{"1,000 materials of two animated layers", "plain interpolation of their tracks",
          "BM_EvalMaterials", "BM_InterpolateFloor"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
