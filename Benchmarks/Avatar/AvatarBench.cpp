// One frame of 200 avatars: each scene object has a coordinate interface, a
// channel modifier, three mesh levels and an armature with one brain,
// playing a looping clip of a 16-key position track. One evaluation message
// reaches every armature, which works out its relevance (the relevance
// manager is on and the first avatar is the local one), applies its brain
// (the brain's task pass, then the master's animations), chooses its level
// of detail from the camera distance and broadcasts its update message. The
// objects get their keys from the engine's own resource manager, in a page
// made in memory.
//
// The floor (BM_MastersOnlyFloor) applies the same armatures' animations
// through their masters alone, in a plain loop at the same times. The ratio
// of a frame to its floor is what the armature's evaluation adds around the
// animation work: the dispatcher, the brain stack, relevance, level of
// detail and the update broadcast.
//
// What the frame still does beyond its floor, in callgrind's instructions per
// avatar: 4,545 against the floor's 3,563 (of which the master's channel
// applicator spends 2,558 inverting the new transform, on both sides). The
// 980 more are the evaluation's own steps: relevance, whose two region sets
// are cleared and filled again every frame (270); the update broadcast,
// which reaches nobody here and so leaves no delivery entry and takes no
// lock (173); the level of detail from the camera distance (132); the
// dispatcher offering the evaluation to each armature, the brain's look at
// it and the modifier's evaluation (150); the brain's task pass (53); and
// the remaining small steps (drawing and physics reasons, retired lists,
// the follower particle system) about 200.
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
#include "voAvatar/voArmatureBrain.h"
#include "voAvatar/voAvatarCreatable.h"
#include "voInterp/crKeys.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voInterp/voController.h"
#include "voInterp/voInterpCreatable.h"
#include "voMessage/voAvatarMsgCreatable.h"
#include "voModifier/voModifierCreatable.h"
#include "voResMgr/voResMgrCreatable.h"
#include "voScene/voRelevanceMgr.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kAvatars = 200;
constexpr int kMeshes = 3;
constexpr int kKeys = 16;
constexpr float kLoopLength = (kKeys - 1) / crKeyFrame::kFramesPerSecond;
constexpr double kFrameStep = 1.0 / 60.0;
const voLocation kLoc(0x100);

FrameClock gClock(1.0e6, kFrameStep);

double NextFrame() {
    return gClock.Next();
}

// Tracks along x from 0 to 126 units, so that the avatars cross the level
// of detail steps at 50 and 100 units as they move.
crPoint3 Along(float v) {
    return crPoint3(2.f * v, 0.5f * v, 0.f);
}

// The camera stands at the origin.
bool CameraAtOrigin(crPoint3& position) {
    position = crPoint3(0, 0, 0);
    return true;
}

// The avatar manager of the run: the first avatar is the local one.
class BenchAvatarMgr : public voAvatarMgr {
public:
    voArmatureMod* GetLocalAvatar() const override { return fLocal; }
    voArmatureMod* FindAvatar(const voKey&) const override { return nullptr; }
    voArmatureMod* fLocal = nullptr;
};

// The brain of every avatar: the base brain's task pass and animations.
class BenchBrain : public voArmatureBrain {};

class Scene {
public:
    Scene() : fPage("zelbench-avatar-", kLoc, "Bench", "Avatars") {
        voRelevanceMgr::Init();
        voArmatureModBase::SetCameraPositionSource(&CameraAtOrigin);
        fAvatars = new BenchAvatarMgr;
        voAvatarMgr::SetInstance(fAvatars);

        fStart = gClock.Restart();
        for (int i = 0; i < kAvatars; ++i) {
            const ST::string n = ST::format("{}", i);
            auto* so = new voSceneObject;
            fPage.KeepObject(ST::format("Avatar{}", n), so);
            auto* ci = new voCoordinateInterface;
            fPage.Keep(ST::format("Coord{}", n), ci);
            so->ISetInterface(ci);
            auto* mod = new voAGModifier(ST::string("Body"));
            fPage.Keep(ST::format("Mod{}", n), mod);
            so->AddModifier(mod);

            auto* arm = new voArmatureMod;
            fPage.Keep(ST::format("Armature{}", n), arm);
            for (int m = 0; m < kMeshes; ++m) {
                auto* mesh = new voSceneObject;
                fPage.KeepObject(ST::format("Mesh{}_{}", n, m), mesh);
                arm->AddMesh(mesh->GetKey());
            }
            so->AddModifier(arm);
            arm->ClearWaitFlags(0xFFFF);
            arm->PushBrain(new BenchBrain); // the stack holds its reference

            auto* clip = new voATCAnim;
            fPage.Keep(ST::format("Clip{}", n), clip);
            voController* track = PositionTrack(kKeys, i, &Along);
            LoopBodyClip(clip, ST::format("Clip{}", n), track, kLoopLength);
            arm->AttachAnimationBlended(clip, 1.f);

            fArmatures.push_back(arm);
            fCoords.push_back(ci);
            fTracks.push_back(track);
        }
        fAvatars->fLocal = fArmatures.front();
    }
    ~Scene() {
        std::vector<voSynchedObject::StateDefn> none;
        voSynchedObject::ClearDirtyState(none);
        fPage.UnloadAll();
        voAvatarMgr::SetInstance(nullptr);
        fAvatars->UnRef();
        voArmatureModBase::SetCameraPositionSource(nullptr);
        voRelevanceMgr::DeInit();
    }

    std::vector<voArmatureMod*> fArmatures;
    std::vector<voCoordinateInterface*> fCoords;
    std::vector<voController*> fTracks; // owned by the clips' channels
    double fStart = 0.0;

private:
    BenchPage fPage;
    BenchAvatarMgr* fAvatars = nullptr;
};

// The last avatar stands on its track near where the clock puts it at secs.
// The animation's own time is a float sum of the frame steps: after the
// tens of thousands of frames a fast run takes, it is some tens of
// milliseconds off the clock (40 ms after 16,600 frames), and may be on the
// other side of the loop's end. So the place is looked for within a tenth
// of a second of the clock's, across the wrap, in steps fine enough for the
// track's speed (350 units a second at most).
bool OnTrack(const Scene& scene, double secs) {
    const double loop = static_cast<double>(kLoopLength);
    const double t = std::fmod(secs - scene.fStart, loop);
    const crVector3 got = scene.fCoords.back()->GetLocalToParent().GetTranslate();
    for (int step = -1000; step <= 1000; ++step) {
        const double at = std::fmod(t + step * 1.0e-4 + loop, loop);
        crPoint3 expected;
        scene.fTracks.back()->Interp(static_cast<float>(at), &expected);
        if (std::fabs(got.fX - expected.fX) <= 0.2f)
            return true;
    }
    return false;
}

void BM_AvatarFrame(benchmark::State& state) {
    Scene scene;
    double secs = scene.fStart;
    for (auto _ : state) {
        secs = NextFrame();
        const float delta = crTimer::GetDelSysSeconds();
        (new voEvalMsg(voKey(), voKey(), &secs, &delta))->Send();
    }
    if (!OnTrack(scene, secs))
        state.SkipWithError("the frame did not move the avatars along their tracks");
    if (scene.fArmatures.back()->GetCurrentLOD() < 0)
        state.SkipWithError("the frame chose no level of detail");
    state.SetItemsProcessed(int64_t(state.iterations()) * kAvatars);
}
BENCHMARK(BM_AvatarFrame)->Unit(benchmark::kMicrosecond);

void BM_MastersOnlyFloor(benchmark::State& state) {
    Scene scene;
    double secs = scene.fStart;
    for (auto _ : state) {
        secs = NextFrame();
        const float delta = crTimer::GetDelSysSeconds();
        for (voArmatureMod* arm : scene.fArmatures)
            arm->ApplyAnimations(secs, delta);
    }
    if (!OnTrack(scene, secs))
        state.SkipWithError("the floor did not move the avatars along their tracks");
    state.SetItemsProcessed(int64_t(state.iterations()) * kAvatars);
}
BENCHMARK(BM_MastersOnlyFloor)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter(
        {{"frame of 200 avatars", "their masters alone", "BM_AvatarFrame", "BM_MastersOnlyFloor"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
