// Loading an age of 100 rooms of 100 objects each through the client: one
// load command for every room, the rooms paged in one at a time by the
// client's queue (one kLoadNextRoom message each), every object counted by
// the client's progress callbacks and every dispatched message by its
// per-message callback, each room added to the page tree and announced.
// Floor, in the same run: the same rooms paged in with PageInRoom directly,
// each to a plain receiver, with the work a load must do besides written
// plainly: the same progress steps (one per key read, two per dispatched
// message, each recomputing the bar's timing from the clock and reporting
// to a callback that reads the clock again), each room added to a page tree
// and announced by one message handed to a receiver by a direct call. The
// ratio is what the client's queue, progress operation, notices and frames
// drawn while loading add to that.
//
// The pages are written once by the engine's page writer into a folder of
// the run's own ("dat"); the client is made and started once over the null
// pipeline of a device offered by a fake enumerator. Unloading between
// iterations is not timed.
#include "../support/MedianTimeReporter.h"
#include "Apps/voClient/voClient.h"
#include "Apps/voClient/voClientCreatable.h"
#include "crResMgr.h"
#include "vfAudio/vfAudioCreatable.h"
#include "vfCamera/vfCameraCreatable.h"
#include "vnDispatch/voDispatch.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voRefMsgCreatable.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnSceneObject/vnSceneObjectCreatable.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAgeLoader/voAgeLoaderCreatable.h"
#include "voAudio/voAudioCreatable.h"
#include "voAvatar/voAvatarCreatable.h"
#include "voGImage/voGImageCreatable.h"
#include "voInputCore/voInputCoreCreatable.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voInputMsgCreatable.h"
#include "voMessage/voLinkNetMsgCreatable.h"
#include "voMessage/voMessageCreatable.h"
#include "voMessage/voRenderMsgCreatable.h"
#include "voMessage/voRoomLoadNotifyMsg.h"
#include "voNetClient/voNetClientCreatable.h"
#include "voNucleusCreatable.h"
#include "voPipeline.h"
#include "voPipeline/crG3DDeviceSelector.h"
#include "voPipeline/voPipelineCreatable.h"
#include "voResMgr/voPageWriter.h"
#include "voResMgr/voResManager.h"
#include "voResMgr/voResMgrSettings.h"
#include "voScene/voPageTreeMgr.h"
#include "voScene/voSceneCreatable.h"
#include "voScene/voSceneNode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRooms = 100;
constexpr int kObjectsPerRoom = 100;

voLocation RoomLoc(int i) {
    return voLocation(0x100 + static_cast<uint32_t>(i));
}

// Takes the rooms the floor pages in and holds them with its key. Only the
// notice of a room that arrives counts: giving a room back brings a notice
// of its going, which must not be taken for a room.
class RoomTaker : public crKeyedObject {
public:
    bool MsgReceive(voMessage* msg) override {
        if (auto* ref = voRefMsg::ConvertNoRef(msg)) {
            if (ref->GetRef() && (ref->GetContext() & voRefMsg::kOnCreate))
                fNodes.push_back(ref->GetRef()->GetKey());
            return true;
        }
        return crKeyedObject::MsgReceive(msg);
    }
    std::vector<voKey> fNodes;
};

// The run's folder, the resource manager and the started client.
struct BenchWorld {
    BenchWorld() {
        fPath = std::filesystem::temp_directory_path() /
                ("zelbench-client-" + std::to_string(static_cast<long>(getpid())));
        std::filesystem::create_directories(fPath / "dat");
        setenv("XDG_CONFIG_HOME", fPath.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        std::filesystem::current_path(fPath);
        voResMgrSettings::Get().SetLoadPagesOnInit(true);

        crG3DDeviceSelector::AddDeviceEnumerator(
            [](std::vector<crG3DDeviceRecord>& out, crDisplayHndl) {
                crG3DDeviceRecord rec;
                rec.SetG3DDeviceType(crG3DDeviceSelector::kDevTypeMetal3);
                rec.SetDriverName("bench");
                crG3DDeviceMode mode;
                mode.SetWidth(800);
                mode.SetHeight(600);
                mode.SetColorDepth(32);
                rec.GetModes().push_back(mode);
                out.push_back(rec);
            });

        WritePages();
        fMgr = new voResManager(voFileName("dat"));
        crgResMgr::Init(fMgr);
        fMgr->UnRef();

        std::thread loader([this] { fClient = new voClient; });
        loader.join();
        voPipeline::fInitialPipeParams.Windowed = true;
        voPipeline::fInitialPipeParams.Width = 800;
        voPipeline::fInitialPipeParams.Height = 600;
        fClient->InitPipeline(0);
        fClient->StartInit();

        fMgr->CreatePage(voLocation(0x7F00), "Bench", "Receivers");
        fTaker = new RoomTaker;
        fTakerKey = fMgr->NewKey("Taker", fTaker, voLocation(0x7F00));
    }

    void WritePages() {
        auto* mgr = new voResManager(voFileName("dat"));
        crgResMgr::Init(mgr);
        mgr->UnRef();
        for (int r = 0; r < kRooms; ++r) {
            const voLocation loc = RoomLoc(r);
            const ST::string page = ST::format("Room{}", r);
            mgr->CreatePage(loc, "Bench", page);
            auto* node = new voSceneNode;
            std::vector<voKey> keys{mgr->NewKey(page + "Node", node, loc)};
            for (int i = 0; i < kObjectsPerRoom; ++i) {
                auto* obj = new voSceneObject;
                keys.push_back(mgr->NewKey(ST::format("{}Obj{}", page, i), obj, loc));
                auto* ref =
                    new voNodeRefMsg(keys.front(), voRefMsg::kOnCreate, -1, voNodeRefMsg::kGeneric);
                ref->SetRef(obj);
                node->MsgReceive(ref);
                ref->UnRef();
            }
            voPageWriter writer(mgr, voPageInfo(loc, "Bench", page));
            for (const voKey& key : keys)
                writer.AddObject(key);
            writer.WriteFile(ST::format("dat/Bench_District_{}.vrp", page).c_str());
            for (const voKey& key : keys)
                mgr->Unload(key);
        }
        crgResMgr::Shutdown();
    }

    std::vector<voLocation> Rooms() const {
        std::vector<voLocation> locs;
        for (int r = 0; r < kRooms; ++r)
            locs.push_back(RoomLoc(r));
        return locs;
    }

    std::filesystem::path fPath;
    voResManager* fMgr = nullptr;
    voClient* fClient = nullptr;
    RoomTaker* fTaker = nullptr;
    voKey fTakerKey;
};

BenchWorld& World() {
    static BenchWorld* world = new BenchWorld; // lives until the process ends
    return *world;
}

void BM_ClientLoadsAge(benchmark::State& state) {
    BenchWorld& world = World();
    voClient* client = world.fClient;
    const voKey clientKey = client->GetKey();
    int64_t rooms = 0;
    for (auto _ : state) {
        client->IStartProgress("Bench...", float(kRooms * kObjectsPerRoom));
        auto* load = new voClientMsg(voClientMsg::kLoadRoom);
        for (const voLocation& loc : world.Rooms())
            load->AddRoomLoc(loc);
        load->Send(clientKey);
        rooms += static_cast<int64_t>(client->GetRooms().size());

        state.PauseTiming();
        if (client->GetRooms().size() != size_t(kRooms) || client->GetProgressBar()) {
            state.SkipWithError("the age did not load");
            return;
        }
        auto* unload = new voClientMsg(voClientMsg::kUnloadRoom);
        for (const voLocation& loc : world.Rooms())
            unload->AddRoomLoc(loc);
        unload->Send(clientKey);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(rooms * kObjectsPerRoom);
}
BENCHMARK(BM_ClientLoadsAge)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The floor's progress bar: a value, its maximum and the timing figures a
// step recomputes, reported to a callback through a pointer.
struct PlainProgress {
    float value = 0.f, max = 0.f;
    double start = 0.0;
    float perSecond = 0.f;
    double elapsed = 0.0, remaining = 0.0;
    void (*report)(PlainProgress&) = nullptr;

    void Step(float amount) {
        value = std::min(max, value + amount);
        elapsed = crTimer::GetSeconds<double>() - start;
        perSecond = elapsed > 0.0 ? float(value / elapsed) : 0.f;
        remaining = value < max && perSecond > 0.f ? (max - value) / perSecond : 0.0;
        report(*this);
    }
};
PlainProgress gPlainProgress;
double gLastReport = 0.0;

void PlainReport(PlainProgress&) {
    gLastReport = crTimer::GetSeconds<double>();
}
void PlainKeyRead(const voKey&) {
    gPlainProgress.Step(1.f);
}
void PlainMsgDelivered() {
    gPlainProgress.Step(1.f);
    gPlainProgress.Step(0.f);
}

void BM_PageInRoomsDirectly(benchmark::State& state) {
    BenchWorld& world = World();
    voPageTreeMgr pageTree;
    crKeyedObject* receiver = world.fTaker;
    int64_t rooms = 0;
    for (auto _ : state) {
        gPlainProgress.value = 0.f;
        gPlainProgress.max = float(kRooms * kObjectsPerRoom);
        gPlainProgress.start = crTimer::GetSeconds<double>();
        gPlainProgress.report = PlainReport;
        world.fMgr->SetProgressBarProc(PlainKeyRead);
        voDispatch::SetMsgRecieveCallback(PlainMsgDelivered);
        std::deque<voMessage*> notices;
        for (const voLocation& loc : world.Rooms()) {
            world.fMgr->PageInRoom(loc, voSceneNodeIDX,
                                   new voGenRefMsg(world.fTakerKey, voRefMsg::kOnCreate, -1, 0));
            const voKey& node = world.fTaker->fNodes.back();
            pageTree.AddNode(voSceneNode::ConvertNoRef(node->ObjectIsLoaded()));
            auto* notify = new voRoomLoadNotifyMsg;
            notify->SetRoom(node);
            notify->SetWhatHappen(voRoomLoadNotifyMsg::kLoaded);
            notices.push_back(notify);
            voMessage* next = notices.front();
            notices.pop_front();
            receiver->MsgReceive(next);
            next->UnRef();
        }
        voDispatch::SetMsgRecieveCallback(nullptr);
        world.fMgr->SetProgressBarProc(nullptr);
        rooms += static_cast<int64_t>(world.fTaker->fNodes.size());

        state.PauseTiming();
        if (world.fTaker->fNodes.size() != size_t(kRooms)) {
            state.SkipWithError("the rooms did not load");
            return;
        }
        pageTree.Reset();
        const std::vector<voKey> nodes = std::move(world.fTaker->fNodes);
        world.fTaker->fNodes.clear();
        for (const voKey& node : nodes)
            world.fTakerKey->Release(node);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(rooms * kObjectsPerRoom);
}
BENCHMARK(BM_PageInRoomsDirectly)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter({{"client room load of 100 rooms of 100 objects",
                                  "PageInRoom with plain progress and notices", "BM_ClientLoadsAge",
                                  "BM_PageInRoomsDirectly"}});
    const int result = RunBenchmarksWith(argc, argv, reporter);
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(World().fPath, ec);
    // The world stays: the engine's process-wide state goes with the process.
    std::_Exit(result);
}
