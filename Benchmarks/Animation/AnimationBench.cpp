// One frame of 1,000 animated objects: each scene object has a coordinate
// interface, a channel modifier and an animation master playing a looping
// clip of a 16-key position track; one evaluation message drives every
// master, which has its channel modifier's applicator evaluate the channel
// tree (time scale over the converter, key-frame channel) and write the
// object's local-to-parent transform. The objects get their keys from the
// engine's own resource manager, in a page made in memory.
//
// The floor (BM_PlainLoopFloor) evaluates the same tracks at the same
// animation times and writes the same matrices into the same coordinate
// interfaces in a plain loop. The ratio of a frame to its floor is what the
// masters, channel modifiers, channel trees, converters and the dispatcher
// add.
#include "../support/BenchPage.h"
#include "../support/PositionClip.h"

#include "vnDispatch/vnDispatchCreatable.h"
#include "vnKeyedObject/voKeyedObjectCreatable.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/vnSceneObjectCreatable.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAnimation/voAGAnimInstance.h"
#include "voAnimation/voAnimationCreatable.h"
#include "voInterp/crKeys.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voInterp/voController.h"
#include "voInterp/voInterpCreatable.h"
#include "voMessage/voAvatarMsgCreatable.h"
#include "voModifier/voModifierCreatable.h"
#include "voResMgr/voResMgrCreatable.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kObjects = 1000;
constexpr int kKeys = 16;
constexpr float kLoopLength = (kKeys - 1) / crKeyFrame::kFramesPerSecond;
constexpr double kFrameStep = 1.0 / 60.0;
const voLocation kLoc(0x100);

FrameClock gClock(1.0e6, kFrameStep);

double NextFrame() {
    return gClock.Next();
}

crPoint3 Along(float v) {
    return crPoint3(v, 0.5f * v, -v);
}

class Scene {
public:
    Scene() : fPage("zelbench-animation-", kLoc, "Bench", "Animated") {
        fStart = gClock.Restart();
        for (int i = 0; i < kObjects; ++i) {
            const ST::string n = ST::format("{}", i);
            auto* so = new voSceneObject;
            fPage.KeepObject(ST::format("Object{}", n), so);
            auto* ci = new voCoordinateInterface;
            fPage.Keep(ST::format("Coord{}", n), ci);
            so->ISetInterface(ci);
            auto* mod = new voAGModifier(ST::string("Body"));
            fPage.Keep(ST::format("Mod{}", n), mod);
            so->AddModifier(mod);
            auto* master = new voAGMasterMod;
            fPage.Keep(ST::format("Master{}", n), master);
            so->AddModifier(master);

            auto* clip = new voATCAnim;
            fPage.Keep(ST::format("Clip{}", n), clip);
            voController* track = PositionTrack(kKeys, i, &Along);
            LoopBodyClip(clip, ST::format("Clip{}", n), track, kLoopLength);
            master->AttachAnimationBlended(clip, 1.f);

            fCoords.push_back(ci);
            fTracks.push_back(track);
        }
    }
    ~Scene() {
        // The starts queued the masters' state, as the network client
        // manager would have sent it by now.
        std::vector<voSynchedObject::StateDefn> none;
        voSynchedObject::ClearDirtyState(none);
        fPage.UnloadAll();
    }

    std::vector<voCoordinateInterface*> fCoords;
    std::vector<voController*> fTracks; // owned by the clips' channels
    double fStart = 0.0;

private:
    BenchPage fPage;
};

void BM_AnimationFrame(benchmark::State& state) {
    Scene scene;
    double secs = scene.fStart;
    for (auto _ : state) {
        secs = NextFrame();
        const float delta = crTimer::GetDelSysSeconds();
        (new voEvalMsg(voKey(), voKey(), &secs, &delta))->Send();
    }
    // The frame must have done the work the floor does. The converter keeps
    // animation time in single precision from a clock a million seconds
    // on, so the two may differ in the third decimal.
    const float t =
        static_cast<float>(std::fmod(secs - scene.fStart, static_cast<double>(kLoopLength)));
    crPoint3 expected;
    scene.fTracks.back()->Interp(t, &expected);
    const crVector3 got = scene.fCoords.back()->GetLocalToParent().GetTranslate();
    if (std::fabs(got.fX - expected.fX) > 0.1f)
        state.SkipWithError("the frame did not move the objects along their tracks");
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}
BENCHMARK(BM_AnimationFrame)->Unit(benchmark::kMicrosecond);

void BM_PlainLoopFloor(benchmark::State& state) {
    Scene scene;
    double secs = scene.fStart;
    for (auto _ : state) {
        secs = NextFrame();
        const float t =
            static_cast<float>(std::fmod(secs - scene.fStart, static_cast<double>(kLoopLength)));
        for (size_t i = 0; i < scene.fCoords.size(); ++i) {
            crPoint3 p;
            scene.fTracks[i]->Interp(t, &p);
            crMatrix44 l2p = scene.fCoords[i]->GetLocalToParent(), p2l;
            l2p.SetTranslate(p);
            l2p.NotIdentity();
            l2p.GetInverse(&p2l);
            scene.fCoords[i]->SetLocalToParent(l2p, p2l);
        }
    }
    benchmark::DoNotOptimize(scene.fCoords.back()->GetLocalToParent());
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}
BENCHMARK(BM_PlainLoopFloor)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter(
        {{"animation frame of 1,000 objects", "plain loop over their tracks", "BM_AnimationFrame",
          "BM_PlainLoopFloor"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
