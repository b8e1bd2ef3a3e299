// One frame of animated materials: 1,000 materials, each with two layer
// chains of an animated layer (opacity and runtime colour tracks, looping
// time converter) over a plain layer, evaluated at the next frame's time.
//
// The floor (BM_InterpolateFloor) interpolates the same tracks' keys, held
// in plain arrays track by track, in a plain loop: each layer at the time
// of a looping clock of its own, each track from the key found in its own
// key frames. That is the least any evaluation of those tracks can cost:
// nothing tells an evaluation that the tracks happen to share their key
// frames, or the layers their clocks. Before the measurements every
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
// layer, each track with key frames of its own, interpolated at the layer's
// own looped time: each track's key before the time, found from the key the
// track found last frame (from its first key again once the loop began
// again), and the next, mixed by the time's place between their frames.
struct PlainTracks {
    struct OpacityKey {
        uint16_t frame;
        float value;
    };
    struct ColourKey {
        uint16_t frame;
        float value[3];
    };
    struct Layer {
        double lastSecs = 0.0; // started at 0
        float time = 0.f;      // along the loop at lastSecs
        float loopEnd = kLoopLength;
        std::vector<OpacityKey> opacity;
        std::vector<ColourKey> colour;
        size_t opacityAt = 0; // the key found last frame
        size_t colourAt = 0;
    };

    PlainTracks() {
        for (int m = 0; m < kMaterials; ++m) {
            for (int l = 0; l < kLayersPerMaterial; ++l) {
                Layer& layer = layers.emplace_back();
                for (int k = 0; k < kKeys; ++k) {
                    const auto frame = static_cast<uint16_t>(k);
                    layer.opacity.push_back({frame, static_cast<float>((k * 37 + m + l) % 100)});
                    const float v = static_cast<float>((k * 13 + m * 3 + l) % 64) / 64.f;
                    layer.colour.push_back({frame, {v, 1.f - v, 0.5f * v}});
                }
            }
        }
        opacities.resize(layers.size());
        colours.resize(layers.size());
    }

    // The index of the last key at or before frame (the first key when
    // frame is before it), searched on from at.
    template <class Key>
    static size_t KeyAt(const std::vector<Key>& keys, float frame, size_t& at) {
        if (frame < keys[at].frame)
            at = 0;
        while (at + 1 < keys.size() && keys[at + 1].frame <= frame)
            ++at;
        return at;
    }

    // Where frame lies from key k to the next, 0 past either end.
    template <class Key>
    static float Mix(const std::vector<Key>& keys, size_t k, float frame) {
        if (k + 1 == keys.size() || frame <= keys[k].frame)
            return 0.f;
        return (frame - keys[k].frame) / static_cast<float>(keys[k + 1].frame - keys[k].frame);
    }

    void Eval(double secs) {
        for (size_t i = 0; i < layers.size(); ++i) {
            Layer& layer = layers[i];
            // The layer's clock runs on by the time since its last frame and
            // goes round when it passes the loop's end.
            layer.time += static_cast<float>(secs - layer.lastSecs);
            layer.lastSecs = secs;
            if (layer.time > layer.loopEnd)
                layer.time = std::fmod(layer.time, layer.loopEnd);
            const float frame = layer.time * crKeyFrame::kFramesPerSecond;

            const size_t k = KeyAt(layer.opacity, frame, layer.opacityAt);
            const float f = Mix(layer.opacity, k, frame);
            const OpacityKey& a = layer.opacity[k];
            const OpacityKey& b = layer.opacity[std::min(k + 1, layer.opacity.size() - 1)];
            opacities[i] = (a.value + (b.value - a.value) * f) * 0.01f;

            const size_t j = KeyAt(layer.colour, frame, layer.colourAt);
            const float g = Mix(layer.colour, j, frame);
            const ColourKey& c = layer.colour[j];
            const ColourKey& d = layer.colour[std::min(j + 1, layer.colour.size() - 1)];
            for (int n = 0; n < 3; ++n)
                colours[i][n] = c.value[n] + (d.value[n] - c.value[n]) * g;
        }
    }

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
    // Where the materials stay above twice their floor: on a busy machine
    // the medians of three runs are 4.9 to 5.1 (a frame 73 to 75 us, the
    // floor 15), 5.5 to 5.6 (82 us) before the leaf controller was final,
    // its scalar and triple blends inline, the converter skipped its
    // time-callback check when it has no callbacks and kept the members a
    // frame reads together. (Against a floor that took one key index and
    // one time for every layer, as if the tracks could be known to share
    // their key frames and the layers their clocks, it read 26 to 31.) By
    // callgrind's count a layer costs the materials 472 instructions (506
    // before) and the floor 160: the opacity track 106 and the colour
    // track 134 (each its key search from the last key, the fraction by
    // three divisions as the key times are defined, the blend, behind a
    // virtual call of the channel's controller), the channel step that
    // computes the owned channels and passes the others through 68, the
    // converter 66, the layer's own step with the virtual evaluation of
    // its plain underlay 56 and the material's walk 26. The time's ratio
    // is above the count's (2.9) because a layer's objects lie apart: a
    // cache the size of a core's second level misses 18 lines a layer (19
    // before the converter's members moved), the floor 2: the layer and
    // its converter, the newest recorded play state, the underlay, two
    // controllers, their key arrays and the channels' own storage, each
    // its own allocation, against the floor's one array of layers and a
    // key array a track. What is left is that shape of the layers, the
    // controllers and the converter, not work an evaluation could skip.
    FloorRatioReporter reporter(
        {{"1,000 materials of two animated layers", "plain interpolation of their tracks",
          "BM_EvalMaterials", "BM_InterpolateFloor"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
