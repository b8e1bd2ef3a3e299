// One frame of the marker manager with 500 spawned markers, against its
// floor in the same run: every fifth marker is captured in respawn mode
// (it freezes, bounces and changes colour) after the evaluation message has
// thawed the ones frozen a frame earlier, stopping their bounce. Each frame
// moves the game clock and the core timer (which the freeze runs on) by
// 10.5 s.
//
// The floor does the same state changes over a plain array of markers,
// reading the core timer once a frame (the timer stands still within a
// frame but for the nanoseconds it takes), and makes the same 400 animation
// command messages a frame (the manager must send them), each handed
// straight to the clone's animation object by a direct call through a
// std::deque, then released. Before the measurements both sides run the
// same frames from the same start and must leave every marker with the same
// colour and freeze. The ratio shows what the marker table, the keys, the
// dispatcher and the manager's reads of the timer (one an evaluation, one a
// capture, as a capture may come at any time in a frame) add.
#include "vfCharacter/vfCharacterCreatable.h"
#include "vfCharacter/vfMarkerMgr.h"

#include "Benchmarks/support/BenchPage.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/vnSceneObjectCreatable.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voMessage/voMessageCreatable.h"
#include "voModifier/voGameMarkerModifier.h"
#include "voModifier/voModifierCreatable.h"
#include "voResMgr/voPageWriter.h"
#include "voResMgr/voResMgrCreatable.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <vector>

namespace {

constexpr uint32_t kMarkers = 500;
constexpr uint32_t kCaptureEvery = 5;
// Longer than the freeze, so each frame thaws what the last one froze.
constexpr double kFrameSeconds = 10.5;
const voLocation kLoc(0x1A0);

// The template page written to a file and read back, so that clones read
// their records from it.
void WriteTemplate(voResManager* mgr, const std::filesystem::path& dir) {
    mgr->CreatePage(kLoc, "GlobalMarkers", "Markers");
    auto* root = new voSceneObject;
    const voKey rootKey = mgr->NewKey("MarkerRoot", root, kLoc);
    auto* ci = new voCoordinateInterface;
    const voKey ciKey = mgr->NewKey("MarkerRootCoord", ci, kLoc);
    mgr->AddViaNotify(ciKey,
                      new voObjRefMsg(rootKey, voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
                      voRefFlags::kActiveRef);
    auto* mod = new voGameMarkerModifier;
    const voKey modKey = mgr->NewKey("MarkerMod", mod, kLoc);
    std::vector<voKey> keys = {rootKey, ciKey, modKey};
    for (const char* name : {"GreenAnim", "RedAnim", "OpenAnim", "BounceAnim"})
        keys.push_back(mgr->NewKey(name, new voSceneObject, kLoc));
    mod->fGreenAnimKey = keys[3];
    mod->fRedAnimKey = keys[4];
    mod->fOpenAnimKey = keys[5];
    mod->fBounceAnimKey = keys[6];
    root->AddModifier(mod);

    voPageInfo info;
    info.SetLocation(kLoc);
    info.SetAge("GlobalMarkers");
    info.SetPage("Markers");
    voPageWriter writer(mgr, info);
    for (const voKey& key : keys)
        writer.AddObject(key);
    const std::string path = (dir / "GlobalMarkers_District_Markers.vrp").string();
    writer.WriteFile(path.c_str());
    for (const voKey& key : keys)
        mgr->Unload(key);
    mgr->AddSinglePage(path.c_str());
}

// The template page, the manager and its 500 markers with their clones,
// made for each measurement and taken down after it.
class MarkerWorld {
public:
    MarkerWorld()
        : fDir(std::filesystem::temp_directory_path() /
               ("MarkersBenchPage" + std::to_string(static_cast<long>(getpid())))),
          fPage("MarkersBench", voLocation(0x1A9), "MarkersBench", "Scratch") {
        std::filesystem::create_directories(fDir);
        fMgr = static_cast<voResManager*>(crgResMgr::ResMgr());
        WriteTemplate(fMgr, fDir);

        fMarkers = vfMarkerMgr::Instance();
        fMarkers->SetMarkersRespawn(true);
        for (uint32_t id = 0; id < kMarkers; ++id) {
            fMarkers->AddMarker(crPoint3(float(id), 0.f, 0.f), id, false);
            const voKey key = fMarkers->GetMarker(id)->GetKey();
            auto* so = key ? voSceneObject::ConvertNoRef(key->VerifyLoaded()) : nullptr;
            if (!so)
                return;
            fClones.push_back(key);
            auto* load = new voLoadCloneMsg(key, fMarkers->GetKey(), 0, true);
            load->ClearReceivers();
            load->Send(fMarkers->GetKey());
        }
    }
    ~MarkerWorld() {
        vfMarkerMgr::Shutdown();
        // The clones' parts after the clones.
        std::vector<voKey> parts;
        for (const voKey& key : fClones) {
            auto* so = voSceneObject::ConvertNoRef(key->ObjectIsLoaded());
            if (!so)
                continue;
            for (size_t i = 0; i < so->GetNumModifiers(); ++i)
                parts.push_back(so->GetModifier(i)->GetKey());
            if (so->GetCoordinateInterface())
                parts.push_back(so->GetCoordinateInterface()->GetKey());
            fMgr->Unload(key);
        }
        for (const voKey& key : parts)
            fMgr->Unload(key);
        std::error_code ec;
        std::filesystem::remove_all(fDir, ec);
    }
    MarkerWorld(const MarkerWorld&) = delete;
    MarkerWorld& operator=(const MarkerWorld&) = delete;

    bool Ok() const { return fClones.size() == kMarkers; }

    std::filesystem::path fDir;
    BenchPage fPage;
    voResManager* fMgr = nullptr;
    vfMarkerMgr* fMarkers = nullptr;
    std::vector<voKey> fClones; // by marker id
};

// One clock for every measurement of the process, so that the game clock
// never runs back; each measurement restarts its smoothing.
FrameClock& TheClock() {
    static FrameClock clock(2.0e6, kFrameSeconds);
    return clock;
}

// The game clock and the core timer, a frame further.
void NextFrame() {
    TheClock().Next();
    crTimer::GetTheTimer().IAdvanceRawSeconds(kFrameSeconds);
}

// One frame of the manager: the evaluation message thaws, then every fifth
// marker is captured.
void EngineFrame(vfMarkerMgr* markers, bool green) {
    auto* eval = new voEvalMsg;
    eval->SetBCastFlag(voMessage::kBCastByExactType);
    eval->Send();
    for (uint32_t id = 0; id < kMarkers; id += kCaptureEvery)
        markers->CaptureMarker(id, green);
}

void BM_MarkerFrame(benchmark::State& state) {
    MarkerWorld world;
    if (!world.Ok()) {
        state.SkipWithError("the marker clone did not load");
        return;
    }
    vfMarkerMgr* markers = world.fMarkers;
    TheClock().Restart();
    bool green = false;
    for (auto _ : state) {
        NextFrame();
        green = !green;
        EngineFrame(markers, green);
    }
}
BENCHMARK(BM_MarkerFrame)->Repetitions(5)->ReportAggregatesOnly(false);

// The floor: the same markers as plain structs holding the animation
// objects of their clones, the same freeze, colour and bounce changes, and
// each command the same message, delivered by a direct call.
class PlainMarkers {
public:
    enum Colour : uint32_t { kOpen = 0, kGreen = 1 };

    // False when a clone has no modifier.
    bool Init(const MarkerWorld& world) {
        fMarkers.assign(kMarkers, PlainMarker());
        for (uint32_t id = 0; id < kMarkers; ++id) {
            auto* mod = world.fMarkers->GetMarker(id)->GetMod();
            if (!mod)
                return false;
            const voKey keys[4] = {mod->fGreenAnimKey, mod->fRedAnimKey, mod->fOpenAnimKey,
                                   mod->fBounceAnimKey};
            for (int a = 0; a < 4; ++a) {
                fMarkers[id].animKeys[a] = keys[a];
                fMarkers[id].anims[a] = keys[a] ? keys[a]->ObjectIsLoaded() : nullptr;
            }
        }
        fSender = world.fMarkers->GetKey();
        return true;
    }

    void Frame(bool green) {
        const double now = crTimer::GetSeconds<double>();
        for (PlainMarker& m : fMarkers) {
            if (m.lastChange != 0.0 && now - m.lastChange > 10.0) {
                m.lastChange = 0.0;
                ICommand(m, 3, false);
            }
        }
        for (uint32_t id = 0; id < kMarkers; id += kCaptureEvery) {
            PlainMarker& m = fMarkers[id];
            m.lastChange = now;
            ICommand(m, 3, true);
            ICommand(m, IAnimOf(m.colour), false);
            m.colour = green ? kGreen : kOpen;
            ICommand(m, IAnimOf(m.colour), true);
        }
        benchmark::DoNotOptimize(fMarkers.data());
    }

    bool IsGreen(uint32_t id) const { return fMarkers[id].colour == kGreen; }
    bool IsFrozen(uint32_t id) const { return fMarkers[id].lastChange != 0.0; }

private:
    struct PlainMarker {
        voReceiver* anims[4] = {}; // green, red, open, bounce
        voKey animKeys[4];
        uint32_t colour = kOpen;
        double lastChange = 0.0;
    };

    static int IAnimOf(uint32_t colour) { return colour == kGreen ? 0 : 2; }
    void ICommand(PlainMarker& m, int anim, bool play) {
        auto* msg = new voAnimCmdMsg(fSender, m.animKeys[anim]);
        msg->SetCmd(play ? voAnimCmdMsg::kContinue : voAnimCmdMsg::kStop);
        msg->SetCmd(voAnimCmdMsg::kSetLooping);
        msg->SetCmd(voAnimCmdMsg::kGoToBegin);
        fQueue.push_back(msg);
        voMessage* next = fQueue.front();
        fQueue.pop_front();
        if (m.anims[anim])
            m.anims[anim]->MsgReceive(next);
        next->UnRef();
    }

    std::vector<PlainMarker> fMarkers;
    voKey fSender;
    std::deque<voMessage*> fQueue;
};

void BM_PlainLoop(benchmark::State& state) {
    MarkerWorld world;
    PlainMarkers markers;
    if (!world.Ok() || !markers.Init(world)) {
        state.SkipWithError("the marker clone did not load");
        return;
    }
    TheClock().Restart();
    bool green = false;
    for (auto _ : state) {
        NextFrame();
        green = !green;
        markers.Frame(green);
    }
}
BENCHMARK(BM_PlainLoop)->Repetitions(5)->ReportAggregatesOnly(false);

// Both sides from the same start, frame by frame: a frame that freezes,
// one that thaws and freezes again, and one more; every marker must then
// have the same colour and freeze on both. Prints what differs.
bool FloorMatchesManager() {
    MarkerWorld world;
    PlainMarkers plain;
    if (!world.Ok() || !plain.Init(world)) {
        std::fprintf(stderr, "the marker clone did not load\n");
        return false;
    }
    bool green = false;
    for (int frame = 0; frame < 3; ++frame) {
        NextFrame();
        green = !green;
        EngineFrame(world.fMarkers, green);
        plain.Frame(green);
        for (uint32_t id = 0; id < kMarkers; ++id) {
            const vfMarkerInfo* marker = world.fMarkers->GetMarker(id);
            const bool engineGreen = marker->GetType() == vfMarkerInfo::kMarkerGreen;
            if (engineGreen != plain.IsGreen(id) || marker->IsFrozen() != plain.IsFrozen(id)) {
                std::fprintf(stderr,
                             "frame %d: marker %u differs between the floor and the manager\n",
                             frame, id);
                return false;
            }
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (!FloorMatchesManager())
        return 1;
    FloorRatioReporter reporter(
        {{"marker frame of 500 markers", "plain loop", "BM_MarkerFrame", "BM_PlainLoop"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
