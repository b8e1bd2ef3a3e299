// One frame of the marker manager with 500 spawned markers, against its
// floor in the same run: every fifth marker is captured in respawn mode
// (it freezes, bounces and changes colour) after the evaluation message has
// thawed the ones frozen a frame earlier, stopping their bounce.
//
// The floor does the same state changes over a plain array of markers and
// notes each animation command in a vector, so the ratio shows what the
// marker table, the keys and the dispatcher's messages cost.
#include "vfCharacter/vfCharacterCreatable.h"
#include "vfCharacter/vfMarkerMgr.h"

#include "Benchmarks/support/BenchPage.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/vnSceneObjectCreatable.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voMessage/voMessageCreatable.h"
#include "voModifier/voGameMarkerModifier.h"
#include "voModifier/voModifierCreatable.h"
#include "voResMgr/voPageWriter.h"
#include "voResMgr/voResMgrCreatable.h"

#include <benchmark/benchmark.h>

#include <cstdio>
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

void BM_MarkerFrame(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("MarkersBenchPage" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::create_directories(dir);
    BenchPage page("MarkersBench", voLocation(0x1A9), "MarkersBench", "Scratch");
    auto* mgr = static_cast<voResManager*>(crgResMgr::ResMgr());
    WriteTemplate(mgr, dir);

    vfMarkerMgr* markers = vfMarkerMgr::Instance();
    markers->SetMarkersRespawn(true);
    std::vector<voKey> clones;
    for (uint32_t id = 0; id < kMarkers; ++id) {
        markers->AddMarker(crPoint3(float(id), 0.f, 0.f), id, false);
        const voKey key = markers->GetMarker(id)->GetKey();
        auto* so = key ? voSceneObject::ConvertNoRef(key->VerifyLoaded()) : nullptr;
        if (!so) {
            state.SkipWithError("the marker clone did not load");
            vfMarkerMgr::Shutdown();
            return;
        }
        clones.push_back(key);
        auto* load = new voLoadCloneMsg(key, markers->GetKey(), 0, true);
        load->ClearReceivers();
        load->Send(markers->GetKey());
    }

    FrameClock clock(2.0e6, kFrameSeconds);
    clock.Restart();
    bool green = false;
    for (auto _ : state) {
        clock.Next();
        green = !green;
        auto* eval = new voEvalMsg;
        eval->SetBCastFlag(voMessage::kBCastByExactType);
        eval->Send();
        for (uint32_t id = 0; id < kMarkers; id += kCaptureEvery)
            markers->CaptureMarker(id, green);
    }

    vfMarkerMgr::Shutdown();
    // The clones' parts after the clones.
    std::vector<voKey> parts;
    for (const voKey& key : clones) {
        auto* so = voSceneObject::ConvertNoRef(key->ObjectIsLoaded());
        if (!so)
            continue;
        for (size_t i = 0; i < so->GetNumModifiers(); ++i)
            parts.push_back(so->GetModifier(i)->GetKey());
        if (so->GetCoordinateInterface())
            parts.push_back(so->GetCoordinateInterface()->GetKey());
        mgr->Unload(key);
    }
    for (const voKey& key : parts)
        mgr->Unload(key);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_MarkerFrame)->Repetitions(5)->ReportAggregatesOnly(false);

// The floor: the same markers as plain structs, the same freeze, colour and
// bounce changes, each command noted as an entry of a vector.
struct PlainMarker {
    float x, y, z;
    uint32_t type = 0;
    double lastChange = 0.0;
};
struct PlainCmd {
    uint32_t marker;
    uint8_t anim; // 0 green, 1 red, 2 open, 3 bounce
    bool play;
};

void BM_PlainLoop(benchmark::State& state) {
    std::vector<PlainMarker> markers(kMarkers);
    for (uint32_t id = 0; id < kMarkers; ++id)
        markers[id] = {float(id), 0.f, 0.f};
    std::vector<PlainCmd> sent;
    auto colour = [](uint32_t type) { return uint8_t(type == 1 ? 0 : type == 2 ? 1 : 2); };
    double now = 0.0;
    bool green = false;
    for (auto _ : state) {
        now += kFrameSeconds;
        green = !green;
        sent.clear();
        for (uint32_t id = 0; id < kMarkers; ++id) {
            PlainMarker& m = markers[id];
            if (m.lastChange != 0.0 && now - m.lastChange > 10.0) {
                m.lastChange = 0.0;
                sent.push_back({id, 3, false});
            }
        }
        for (uint32_t id = 0; id < kMarkers; id += kCaptureEvery) {
            PlainMarker& m = markers[id];
            m.lastChange = now;
            sent.push_back({id, 3, true});
            sent.push_back({id, colour(m.type), false});
            m.type = green ? 1 : 0;
            sent.push_back({id, colour(m.type), true});
        }
        benchmark::DoNotOptimize(sent.data());
        benchmark::DoNotOptimize(markers.data());
    }
}
BENCHMARK(BM_PlainLoop)->Repetitions(5)->ReportAggregatesOnly(false);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter(
        {{"marker frame of 500 markers", "plain loop", "BM_MarkerFrame", "BM_PlainLoop"}});
    return RunBenchmarksWith(argc, argv, reporter);
}
