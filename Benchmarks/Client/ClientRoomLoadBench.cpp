// Loading an age of 100 rooms of 100 objects each through the client: one
// load command for every room, the rooms paged in one at a time by the
// client's queue (one kLoadNextRoom message each), every object counted by
// the client's progress callbacks and every dispatched message by its
// per-message callback, each room added to the page tree and announced.
// Floor, in the same run, from the same files and without the engine: each
// room's page read whole, its index walked to find every object's record,
// each object kept as a plain record (class, name, its record's bytes) and
// the room's node given its objects, one step of a plain progress bar per
// object (its timing recomputed from the clock, reported to a callback),
// each room kept in a plain list and announced to a callback. Before
// the measurements the floor's rooms are checked against the client's: the
// same rooms, each node with the same objects by name. The ratio is what
// the resource manager, the objects' reading and linking, the client's
// queue, progress operation, notices and frames drawn while loading add.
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
#include "voScene/voSceneCreatable.h"
#include "voScene/voSceneNode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
};

BenchWorld& World() {
    static BenchWorld* world = new BenchWorld; // lives until the process ends
    return *world;
}

// Where the room load stays above twice its floor (6.8 on a quiet machine,
// 10.5 ms for the 10,000 objects). Counted by callgrind over the benchmark's
// repetitions, the client runs about 15,500 instructions an object, the
// unload between iterations included (17 % of them, untimed), against the
// floor's 1,100. Of the client's: the objects' own records read through the
// factory and the key reader, every key reference found through the page's
// key list (voSceneObject::Read 23 %, the node's record 12 %, ReadKey 10 %);
// allocation and release, a few small blocks for every object, key record,
// reference and notice message (malloc and free together about 32 %); and
// the atomic reference counts of keys, messages and objects (14 %). The
// floor copies each record's bytes and keeps a name; the engine must make
// each object, resolve each of its references to a key, and send the
// reference and loaded notices the objects and the client rely on.
// Bringing it down takes a redesign of those messages and key records
// (pooled messages, reference counts without atomics on the main thread),
// as it does for the resource manager's page read.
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
double gLastReport = 0.0;
void PlainReport(PlainProgress&) {
    gLastReport = crTimer::GetSeconds<double>();
}

// One object of a room as the floor keeps it, and a room: its node's name
// and its objects.
struct PlainObject {
    uint16_t classIndex = 0;
    std::string name;
    std::vector<uint8_t> record;
};
struct PlainRoom {
    std::string node;
    std::vector<PlainObject> objects;
};

// A little-endian reader over one page's bytes; a read past the end
// reports failure and reads zeros.
class PlainBytes {
public:
    explicit PlainBytes(const std::vector<uint8_t>& bytes) : fBytes(bytes) {}
    bool Ok() const { return fOk; }
    void Seek(size_t at) {
        fOk = fOk && at <= fBytes.size();
        fAt = at;
    }
    const uint8_t* Take(size_t n) {
        if (!fOk || fBytes.size() - fAt < n) {
            fOk = false;
            return nullptr;
        }
        fAt += n;
        return fBytes.data() + fAt - n;
    }
    void Skip(size_t n) { Take(n); }
    uint32_t U(size_t n) {
        const uint8_t* at = Take(n);
        uint32_t value = 0;
        for (size_t i = 0; at && i < n; ++i)
            value |= uint32_t(at[i]) << (8 * i);
        return value;
    }
    // A length word (its top four bits a mark) and the text's bytes,
    // stored inverted.
    std::string Text() {
        const size_t n = U(2) & 0x0FFF;
        const uint8_t* at = Take(n);
        std::string text(at ? n : 0, '\0');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char>(at[0] & 0x80 ? ~at[i] : at[i]);
        return text;
    }

private:
    const std::vector<uint8_t>& fBytes;
    size_t fAt = 0;
    bool fOk = true;
};

// A whole file's bytes, empty when it cannot be read.
std::vector<uint8_t> ReadWhole(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        uint8_t block[1 << 16];
        while (size_t got = std::fread(block, 1, sizeof(block), file))
            bytes.insert(bytes.end(), block, block + got);
        std::fclose(file);
    }
    return bytes;
}

// Reads one room's page: the header's index position, then each class of
// the index with its entries (a key's name and where its record lies), each
// record copied; the node is the object of the scene node's class. False
// when the page does not read.
bool ReadPlainRoom(const std::string& path, PlainRoom& room, PlainProgress& progress) {
    const std::vector<uint8_t> bytes = ReadWhole(path);
    PlainBytes in(bytes);
    in.Skip(4);     // version
    in.Skip(4 + 2); // location
    in.Text();      // age
    in.Text();      // page
    in.Skip(2);     // major version
    in.Skip(4);     // checksum
    in.Skip(4);     // data start
    const uint32_t indexStart = in.U(4);
    in.Seek(indexStart);
    const uint32_t classes = in.U(4);
    for (uint32_t c = 0; c < classes && in.Ok(); ++c) {
        const uint16_t classIndex = static_cast<uint16_t>(in.U(2));
        in.Skip(4 + 1); // length, flags
        const uint32_t entries = in.U(4);
        for (uint32_t e = 0; e < entries && in.Ok(); ++e) {
            const uint8_t contents = static_cast<uint8_t>(in.U(1));
            in.Skip(4 + 2); // location
            if (contents & 0x2)
                in.Skip(1); // load mask
            in.Skip(2 + 4); // class, object id
            std::string name = in.Text();
            if (contents & 0x1)
                in.Skip(2 + 2 + 4); // clone ids
            const uint32_t start = in.U(4);
            const uint32_t length = in.U(4);
            if (!in.Ok() || start > bytes.size() || bytes.size() - start < length)
                return false;
            if (classIndex == voSceneNodeIDX) {
                room.node = std::move(name);
            } else {
                PlainObject& object = room.objects.emplace_back();
                object.classIndex = classIndex;
                object.name = std::move(name);
                object.record.assign(bytes.begin() + start, bytes.begin() + start + length);
            }
            progress.Step(1.f);
        }
    }
    return in.Ok() && !room.node.empty();
}

// The floor's load of every room: the rooms, in the order asked.
bool PlainLoadRooms(std::vector<PlainRoom>& rooms, void (*announce)(const PlainRoom&)) {
    PlainProgress progress;
    progress.max = float(kRooms * kObjectsPerRoom);
    progress.start = crTimer::GetSeconds<double>();
    progress.report = PlainReport;
    rooms.clear();
    rooms.reserve(kRooms);
    for (int r = 0; r < kRooms; ++r) {
        PlainRoom& room = rooms.emplace_back();
        if (!ReadPlainRoom(ST::format("dat/Bench_District_Room{}.vrp", r).c_str(), room, progress))
            return false;
        announce(room);
    }
    return true;
}

size_t gAnnounced = 0;
void PlainAnnounce(const PlainRoom&) {
    ++gAnnounced;
}

void BM_PlainRoomLoad(benchmark::State& state) {
    World(); // the pages
    std::vector<PlainRoom> rooms;
    int64_t loaded = 0;
    for (auto _ : state) {
        if (!PlainLoadRooms(rooms, PlainAnnounce)) {
            state.SkipWithError("a page did not read");
            return;
        }
        loaded += static_cast<int64_t>(rooms.size());
        state.PauseTiming();
        rooms.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(loaded * kObjectsPerRoom);
}
BENCHMARK(BM_PlainRoomLoad)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The client's rooms against the floor's: the same rooms, each node with the
// same objects by name. Prints what differs.
bool FloorMatchesClient() {
    BenchWorld& world = World();
    voClient* client = world.fClient;
    const voKey clientKey = client->GetKey();
    client->IStartProgress("Bench...", float(kRooms * kObjectsPerRoom));
    auto* load = new voClientMsg(voClientMsg::kLoadRoom);
    for (const voLocation& loc : world.Rooms())
        load->AddRoomLoc(loc);
    load->Send(clientKey);
    std::vector<PlainRoom> rooms;
    bool same = PlainLoadRooms(rooms, PlainAnnounce) && client->GetRooms().size() == rooms.size();
    for (const voClient::voRoomRec& rec : client->GetRooms()) {
        if (!same || !rec.fNode)
            break;
        const std::string node = rec.fNode->GetKey()->GetName().c_str();
        auto room = std::find_if(rooms.begin(), rooms.end(),
                                 [&](const PlainRoom& r) { return r.node == node; });
        if (room == rooms.end()) {
            same = false;
            break;
        }
        std::vector<std::string> engine, plain;
        for (const crKeyedObject* object : rec.fNode->GetGenericPool())
            engine.push_back(object->GetKey()->GetName().c_str());
        for (const PlainObject& object : room->objects)
            plain.push_back(object.name);
        std::sort(engine.begin(), engine.end());
        std::sort(plain.begin(), plain.end());
        same = engine == plain;
    }
    auto* unload = new voClientMsg(voClientMsg::kUnloadRoom);
    for (const voLocation& loc : world.Rooms())
        unload->AddRoomLoc(loc);
    unload->Send(clientKey);
    if (!same)
        std::fprintf(stderr, "the floor's rooms differ from the client's\n");
    return same;
}

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter({{"client room load of 100 rooms of 100 objects",
                                  "pages read plainly, plain progress and notices",
                                  "BM_ClientLoadsAge", "BM_PlainRoomLoad"}});
    const int result = FloorMatchesClient() ? RunBenchmarksWith(argc, argv, reporter) : 1;
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(World().fPath, ec);
    // The world stays: the engine's process-wide state goes with the process.
    std::_Exit(result);
}
