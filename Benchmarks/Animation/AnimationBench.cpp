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
#include "../support/LeastTimeReporter.h"

#include "crResMgr.h"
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
#include "voResMgr/voResManager.h"
#include "voResMgr/voResMgrCreatable.h"
#include "voResMgr/voResMgrSettings.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kObjects = 1000;
constexpr int kKeys = 16;
constexpr float kLoopLength = (kKeys - 1) / crKeyFrame::kFramesPerSecond;
constexpr double kFrameStep = 1.0 / 60.0;
const voLocation kLoc(0x100);

// The next frame's time, moving the process timer on as the frame loop does:
// time messages are stamped with it, and a stamp ahead of the timer would
// wait in the dispatcher.
double gRaw = 1.0e6; // the raw clock last handed to the timer

double NextFrame() {
    gRaw += kFrameStep;
    crTimer::GetTheTimer().IIncSysSeconds(gRaw);
    return crTimer::GetSysSeconds();
}

voController* PositionTrack(int seed) {
    auto* ctl = new voLeafController;
    ctl->AllocKeys(kKeys, crKeyFrame::kPoint3KeyFrame);
    auto& keys = *ctl->GetKeys<crPoint3Key>();
    for (int i = 0; i < kKeys; ++i) {
        const float v = static_cast<float>((i * 13 + seed) % 64);
        keys[i].fFrame = static_cast<uint16_t>(i);
        keys[i].fValue = crPoint3(v, 0.5f * v, -v);
    }
    return ctl;
}

// The animated objects in a page in memory; the keys own the objects. Logs
// go to a folder of the run's own, removed afterwards.
class Scene {
public:
    Scene() {
        fPath = std::filesystem::temp_directory_path() /
                ("zelbench-animation-" + std::to_string(static_cast<long>(getpid())));
        std::filesystem::create_directories(fPath);
        setenv("XDG_CONFIG_HOME", fPath.c_str(), 1);
        voResMgrSettings::Get().SetLoadPagesOnInit(false);
        fMgr = new voResManager(fPath.c_str());
        crgResMgr::Init(fMgr);
        fMgr->UnRef(); // the facade holds the manager now
        fMgr->CreatePage(kLoc, "Bench", "Animated");

        // A jump this large restarts the timer's smoothing, so that every
        // frame after it is taken whole.
        gRaw += 1.0e4;
        crTimer::GetTheTimer().IIncSysSeconds(gRaw);
        fStart = crTimer::GetSysSeconds();
        for (int i = 0; i < kObjects; ++i) {
            const ST::string n = ST::format("{}", i);
            auto* so = new voSceneObject;
            fObjectKeys.push_back(fMgr->NewKey(ST::format("Object{}", n), so, kLoc));
            auto* ci = new voCoordinateInterface;
            Keep(ST::format("Coord{}", n), ci);
            so->ISetInterface(ci);
            auto* mod = new voAGModifier(ST::string("Body"));
            Keep(ST::format("Mod{}", n), mod);
            so->AddModifier(mod);
            auto* master = new voAGMasterMod;
            Keep(ST::format("Master{}", n), master);
            so->AddModifier(master);

            auto* clip = new voATCAnim;
            Keep(ST::format("Clip{}", n), clip);
            voController* track = PositionTrack(i);
            auto* leaf = new voPointControllerChannel(track);
            leaf->SetName("Body");
            clip->AddApplicator(new voPointChannelApplicator(leaf, "Body"));
            clip->SetName(ST::format("Clip{}", n));
            clip->SetEnd(kLoopLength);
            clip->SetLoopEnd(kLoopLength);
            clip->SetLoop(true);
            master->AttachAnimationBlended(clip, 1.f);

            fCoords.push_back(ci);
            fTracks.push_back(track);
        }
    }
    // Scene objects go first, as a page unloads: they unlink their parts.
    ~Scene() {
        // The starts queued the masters' state, as the network client
        // manager would have sent it by now.
        std::vector<voSynchedObject::StateDefn> none;
        voSynchedObject::ClearDirtyState(none);
        for (const voKey& key : fObjectKeys)
            fMgr->Unload(key);
        fObjectKeys.clear();
        for (size_t i = fKeys.size(); i-- > 0;)
            fMgr->Unload(fKeys[i]);
        fKeys.clear();
        crgResMgr::Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(fPath, ec);
    }

    std::vector<voCoordinateInterface*> fCoords;
    std::vector<voController*> fTracks; // owned by the clips' channels
    double fStart = 0.0;

private:
    void Keep(const ST::string& name, crKeyedObject* obj) {
        fKeys.push_back(fMgr->NewKey(name, obj, kLoc));
    }

    std::filesystem::path fPath;
    voResManager* fMgr = nullptr;
    std::vector<voKey> fObjectKeys;
    std::vector<voKey> fKeys;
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

class AnimationReporter : public LeastTimeReporter {
protected:
    void PrintRatios() override {
        const double frame = Least("BM_AnimationFrame");
        const double floor = Least("BM_PlainLoopFloor");
        if (frame > 0. && floor > 0.)
            std::printf("1,000 animated objects, one frame through masters, channel modifiers "
                        "and applicators: %.2fx the plain loop over their tracks\n",
                        frame / floor);
    }
};

} // namespace

int main(int argc, char** argv) {
    AnimationReporter reporter;
    return RunBenchmarksWith(argc, argv, reporter);
}
