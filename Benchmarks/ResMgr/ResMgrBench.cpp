// A room of 10,000 or 100,000 small objects paged in through the resource
// manager as the client pages one in (PageInRoom: the key index, a handle
// on every key, the room's node, the scene library's own, then every object
// the node asks for, with key references and their reference messages, each
// object joining the node's pool as it arrives) and paged out again as the
// client pages it out (the client's key lets the node go, and each object's
// destroy notice takes it out of the node's pool), against two
// floors in the same run: reading the same file's bytes with the same
// buffered stream, and constructing the same objects straight from those
// bytes (the node's list and every object's fields read, the key
// references as plain unique ids: no keys, no reference messages, no
// dispatcher), whose result is checked equal to the manager's before
// anything is measured. The ratio of the manager to the second floor is
// what keys and references cost; the ratio of the per-object cost at
// 100,000 to that at 10,000 shows whether the cost stays linear. Each page
// is written once, by the engine's page writer, into a temporary folder.
#include "CoreLib/crBufferedStream.h"
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnDispatch/vnDispatchCreatable.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voKeyedObjectCreatable.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voRefMsgCreatable.h"
#include "voMessage/voClientMsg.h"
#include "voResMgr/voPageInfo.h"
#include "voResMgr/voPageWriter.h"
#include "voResMgr/voResManager.h"
#include "voResMgr/voResMgrCreatable.h"
#include "voResMgr/voResMgrSettings.h"

#include "Benchmarks/support/BenchFolder.h"
#include "Benchmarks/support/MedianTimeReporter.h"
#include "Tests/support/RoomHolder.h"
#include "Tests/support/SceneChainPage.h"
#include "vnMessage/vnMessageSceneCreatable.h"
#include "vnModifier/vnModifierCreatable.h"
#include "vnNetCommon/vnNetCommonCreatable.h"
#include "vnSceneObject/vnSceneObjectCreatable.h"
#include "voScene/voSceneCreatable.h"
#include "voScene/voSceneNode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr uint16_t BenchObjectIDX = UNUSED_voRandomTMModifierIDX;

// Objects alive, the manager's and the floor's: a page-out must end them all.
int gLiveObjects = 0;

// A small object: its key, a value, and a reference to the previous object
// of the page (none for the first).
class BenchObject : public crKeyedObject {
    VO_CREATABLE(BenchObject, crKeyedObject)

public:
    BenchObject() { ++gLiveObjects; }
    ~BenchObject() override { --gLiveObjects; }

    void Read(crStream* stream, crResMgr* mgr) override {
        crKeyedObject::Read(stream, mgr);
        fValue = stream->ReadLE32();
        auto* msg = new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, 0);
        fPrevious = mgr->ReadKeyNotifyMe(stream, msg, voRefFlags::kPassiveRef);
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        crKeyedObject::Write(stream, mgr);
        stream->WriteLE32(fValue);
        mgr->WriteKey(stream, fPrevious);
    }
    // The floor's reader: the same record, the key references kept as the
    // unique ids they are written as.
    bool ReadWithoutKeys(crStream* stream) {
        crCheckedReader reader(stream);
        uint8_t present = 0;
        if (!reader.Byte(&present) || (present && !fSelf.Read(&reader)))
            return false;
        if (!reader.LE32(&fValue))
            return false;
        if (!reader.Byte(&present) || (present && !fPreviousUoid.Read(&reader)))
            return false;
        return true;
    }
    bool MsgReceive(voMessage* msg) override {
        if (voRefMsg::ConvertNoRef(msg))
            ++fRefsHeard;
        return crKeyedObject::MsgReceive(msg);
    }

    uint32_t fValue = 0;
    voKey fPrevious;
    int fRefsHeard = 0;
    voUoid fSelf;         // floor only
    voUoid fPreviousUoid; // floor only
};
VO_REGISTER_CREATABLE(BenchObject);

const voLocation kLoc(0x100);

// Object names: the digits of i, last first, then a common tail.
ST::string IObjectName(int i) {
    std::string digits = std::to_string(i);
    return ST::string(std::string(digits.rbegin(), digits.rend()) + "_Object");
}

// One row of what a read gives: an object's name, its value and the name of
// the object it refers to (empty for none). Both sides' rows are sorted.
using ObjectRow = std::tuple<std::string, uint32_t, std::string>;

// A manager with the page registered, as the client's pages are at
// start-up, and a client under the client's fixed key.
class RoomSession {
public:
    RoomSession(const std::filesystem::path& folder, const std::string& pagePath) {
        fMgr = new voResManager(folder.c_str());
        crgResMgr::Init(fMgr);
        fMgr->UnRef();
        fRegistered = fMgr->AddSinglePage(pagePath.c_str()) != nullptr;
        fClient = new test::RoomHolder;
        fClient->RegisterAs(kClient_KEY); // the key holds the client
    }
    ~RoomSession() {
        fClient->UnRegisterAs(kClient_KEY);
        crgResMgr::Shutdown();
    }
    RoomSession(const RoomSession&) = delete;
    RoomSession& operator=(const RoomSession&) = delete;

    // The client's page-in: the room's node and everything it holds, the
    // node handed to the client with the client's own reference request.
    voSceneNode* PageIn() {
        if (!fRegistered)
            return nullptr;
        auto* ref = new voClientRefMsg(fClient->GetKey(), voRefMsg::kOnCreate,
                                       voClientRefMsg::kLoadRoom, -1);
        if (!fMgr->PageInRoom(kLoc, voSceneNodeIDX, ref))
            return nullptr;
        return fClient->fRoom;
    }
    // The client's page-out: its key lets the node go, and with it
    // everything the node holds.
    void PageOut(voSceneNode* room) { fClient->GetKey()->Release(room->GetKey()); }
    bool RoomGone() const { return fClient->fRoom == nullptr; }

private:
    voResManager* fMgr = nullptr;
    test::RoomHolder* fClient = nullptr;
    bool fRegistered = false;
};

std::vector<ObjectRow> RowsOf(const voSceneNode& room) {
    std::vector<ObjectRow> rows;
    for (crKeyedObject* arrived : room.GetGenericPool()) {
        const auto* obj = BenchObject::ConvertNoRef(arrived);
        if (!obj)
            return {};
        rows.emplace_back(obj->GetKey()->GetName().c_str(), obj->fValue,
                          obj->fPrevious ? obj->fPrevious->GetName().c_str() : "");
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The floor's room: the node's list of objects as unique ids, and every
// object made and read from its record, released with the room.
struct PlainRoom {
    PlainRoom() = default;
    PlainRoom(const PlainRoom&) = delete;
    PlainRoom& operator=(const PlainRoom&) = delete;
    ~PlainRoom() { Release(); }
    void Release() {
        for (BenchObject* obj : fMade)
            obj->UnRef();
        fMade.clear();
        fListed.clear();
    }
    std::vector<voUoid> fListed;
    std::vector<BenchObject*> fMade;
};

// The floor: the file's bytes with the same buffered stream; the header read
// up to the data start; the node's record, its keys kept as the unique ids
// they are; then every object it lists made and read from the records that
// follow it. No keys, no reference messages, no dispatcher.
bool ReadRoomFromBytes(const std::string& path, std::vector<uint8_t>& bytes, PlainRoom* room) {
    crBufferedStream file;
    if (!file.Open(path.c_str(), "rb"))
        return false;
    bytes.resize(file.GetEOF());
    if (file.Read(static_cast<uint32_t>(bytes.size()), bytes.data()) != bytes.size())
        return false;

    crReadOnlyStream stream(static_cast<int>(bytes.size()), bytes.data());
    crCheckedReader reader(&stream);
    uint32_t version = 0, sequence = 0, checksum = 0, dataStart = 0;
    uint16_t flags = 0, major = 0;
    ST::string age, page;
    if (!reader.LE32(&version) || version != 6 || !reader.LE32(&sequence) || !reader.LE16(&flags) ||
        !reader.SafeString(&age, ST::check_validity) ||
        !reader.SafeString(&page, ST::check_validity) || !reader.LE16(&major) ||
        !reader.LE32(&checksum) || !reader.LE32(&dataStart) || dataStart > bytes.size())
        return false;
    stream.SetPosition(dataStart);

    uint16_t classIndex = 0;
    uint8_t present = 0;
    voUoid self;
    if (!reader.LE16(&classIndex) || classIndex != voSceneNodeIDX || !reader.Byte(&present) ||
        !present || !self.Read(&reader))
        return false;
    for (int list = 0; list < 2; ++list) {
        uint32_t count = 0;
        if (!reader.LE32(&count) || !reader.Fits(count, 1))
            return false;
        room->fListed.reserve(room->fListed.size() + count);
        for (uint32_t i = 0; i < count; ++i) {
            if (!reader.Byte(&present))
                return false;
            if (present && !room->fListed.emplace_back().Read(&reader))
                return false;
        }
    }
    room->fMade.reserve(room->fListed.size());
    for (size_t i = 0; i < room->fListed.size(); ++i) {
        if (!reader.LE16(&classIndex) || classIndex != BenchObjectIDX)
            return false;
        auto* obj = new BenchObject;
        room->fMade.push_back(obj);
        if (!obj->ReadWithoutKeys(&stream))
            return false;
    }
    return true;
}

std::vector<ObjectRow> RowsOf(const PlainRoom& room) {
    std::vector<ObjectRow> rows;
    for (const BenchObject* obj : room.fMade)
        rows.emplace_back(obj->fSelf.GetObjectName().c_str(), obj->fValue,
                          obj->fPreviousUoid.GetObjectName().c_str());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The benchmark's folder: the page and the user data (logs) live there. The
// page is a room: its node, listing every object, then the objects.
struct PageFolder {
    explicit PageFolder(int numObjects)
        : fFolder("zelbench-resmgr-", "-" + std::to_string(numObjects)), fNumObjects(numObjects),
          fPath(fFolder.Path()) {
        voResMgrSettings::Get().SetLoadPagesOnInit(false);
        WritePage();
        fSameResult = ICompareResults();
    }

    std::string PagePath() const { return (fPath / "Bench_District_Page.vrp").string(); }

    void WritePage() {
        auto* mgr = new voResManager(fPath.c_str());
        crgResMgr::Init(mgr);
        mgr->UnRef();
        mgr->CreatePage(kLoc, "Bench", "Page");
        {
            // The writer and the keys go before the manager: a handle left
            // after it would keep its record for good. The node's generic
            // pool lists every object, each handed to it as a reference that
            // arrives would be.
            voPageWriter writer(mgr, voPageInfo(kLoc, "Bench", "Page"));
            auto* node = new voSceneNode;
            const voKey nodeKey = mgr->NewKey("Bench_Node", node, kLoc);
            writer.AddObject(nodeKey);
            std::vector<voKey> keys;
            keys.reserve(static_cast<size_t>(fNumObjects));
            for (int i = 0; i < fNumObjects; ++i) {
                auto* obj = new BenchObject;
                obj->fValue = static_cast<uint32_t>(i);
                if (!keys.empty())
                    obj->fPrevious = keys.back();
                keys.push_back(mgr->NewKey(IObjectName(i), obj, kLoc));
                writer.AddObject(keys.back());
                auto* ref =
                    new voNodeRefMsg(nodeKey, voRefMsg::kOnCreate, -1, voNodeRefMsg::kGeneric);
                ref->SetRef(obj);
                node->MsgReceive(ref);
                ref->UnRef();
            }
            writer.WriteFile(PagePath().c_str());
            // The node first: its pool names the objects.
            mgr->Unload(nodeKey);
            for (const voKey& key : keys)
                mgr->Unload(key);
        }
        crgResMgr::Shutdown();
    }

    // The manager's room and the floor's, read once before anything is
    // measured: the same objects with the same values and references.
    bool ICompareResults() {
        std::vector<ObjectRow> engine;
        {
            RoomSession session(fPath, PagePath());
            voSceneNode* room = session.PageIn();
            if (!room)
                return false;
            engine = RowsOf(*room);
            session.PageOut(room);
            if (!session.RoomGone() || gLiveObjects != 0)
                return false;
        }
        PlainRoom plain;
        std::vector<uint8_t> bytes;
        if (!ReadRoomFromBytes(PagePath(), bytes, &plain))
            return false;
        return engine.size() == size_t(fNumObjects) && engine == RowsOf(plain);
    }

    BenchFolder fFolder;
    int fNumObjects;
    std::filesystem::path fPath;
    bool fSameResult = false;
};

PageFolder& Folder(int numObjects) {
    static std::map<int, std::unique_ptr<PageFolder>> folders;
    std::unique_ptr<PageFolder>& folder = folders[numObjects];
    if (!folder)
        folder = std::make_unique<PageFolder>(numObjects);
    return *folder;
}

// Where the manager stays far above twice its second floor. The room's node is
// the scene library's own since its pools add and remove an object in a step:
// until then each arrival searched the whole pool and each departure moved
// every entry behind it, quadratic in the room's objects, and a stand-in node
// with a plain list of what arrived was measured here instead. On a busy shared
// machine the medians of three runs are 12.0 to 12.9 (10,000 objects) and 11.7
// to 12.0 (100,000), growth 0.98 to 1.05, against 11.4 to 12.0, 11.4 to 12.0
// and growth 1.05 to 1.07 with the stand-in in the same quarter of an hour. By
// callgrind's count on the room of 10,000 the real node adds about 800
// instructions an object to the stand-in's 13,550 below: 430 in the page-in
// (its record's keys checked against the load mask, each arrival's message
// handled and the object entered in the pool and its map) and 370 in the
// page-out (each destroy notice handled and the object taken out of the map,
// and about two entries looked at an object as the gaps close). The counts that
// follow were taken with the stand-in node. Before that: on a busy machine the
// medians of three runs were 12.1 to 13.6 (10,000 objects) and 11.8 to 12.7
// (100,000), within the machine's noise of what they were before the changes
// below at 10,000 (7.8 to 11.8) and a little below it at 100,000 (12.9 to
// 19.6). By callgrind's count the manager runs 6.7 times the floor's
// instructions; 7.5 before the page-in took the key-count lock once for the
// handles on the page's keys instead of once a key, found the page of each key
// reference and the state of a record's first and last handle without a lock,
// reserved its handles from the page's key count, kept the cascade's attempted
// keys in a hash set on one buffer instead of a tree of allocations, and before
// keys made room for a few requests at once; and it was quadratic (growth 4.7)
// before a node's release of its many objects stopped moving and searching its
// whole list of references for each. The time's ratio is about twice the
// count's: the floor's plain reads run about twice as many instructions a cycle
// as the manager's steps, which are mostly atomic counts (key handles,
// references on messages and objects), locks and small allocations. Counted on
// the room of 10,000, the manager runs about 13,550 instructions an object
// (15,150 before) and the floor 2,030 (three unique ids with their names read:
// the node's entry, the object's own, its reference; the object made and
// released). The page-in (8,800): the key index (990: a unique id with its
// name, a key record made and placed at its id); a handle on every key of the
// page while the room comes in (280); the node's record (1,720 an object it
// lists: the key reference read and found by id, a reference message made and
// recorded on the key, the load queued); the object's record (4,150: its own
// key checked and read, the object made, the key reference to the previous
// object read, found and kept with its reference message, which goes through
// the dispatcher at once, that object being there); the cascade's steps (510);
// and the node's reference delivered through the dispatcher as the object
// arrives (1,020). The page-out (4,750): the node's release of each object ends
// it: its destroyed notices to the node and to the next object through the
// dispatcher (1,340), its requests dropped (1,000), its self-destruct message
// and the object deleted (1,100), its key's last handle counted (340). What
// keeps the manager above twice is what it must do that the floor does not:
// five messages an object, each made with its receiver list and handed through
// the dispatcher (about 4,500 instructions together), the unique ids read five
// times an object instead of three (the key index, the record's own key checked
// and then read, the node's entry, the reference), and a key record made, found
// and counted for each object. Per object the count is the same at 100,000
// (within 1%), and so is the time (growth 1.03 to 1.10 against 1.2; with the
// real node, as above).
//
// The client's page-in of the room, then its page-out: both timed. Making
// the manager (its page registered, the client's key) and shutting it down
// are not.
void BM_ReadPageThroughResManager(benchmark::State& state) {
    PageFolder& folder = Folder(static_cast<int>(state.range(0)));
    if (!folder.fSameResult) {
        state.SkipWithError("the manager's room differs from the floor's");
        return;
    }
    const std::string path = folder.PagePath();
    int64_t objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<RoomSession>(folder.fPath, path);
        state.ResumeTiming();

        voSceneNode* room = session->PageIn();
        if (!room) {
            state.SkipWithError("the room was not paged in");
            break;
        }
        objects += static_cast<int64_t>(room->GetGenericPool().size());
        session->PageOut(room);

        state.PauseTiming();
        const bool gone = session->RoomGone() && gLiveObjects == 0;
        session.reset();
        state.ResumeTiming();
        if (!gone) {
            state.SkipWithError("the page-out left objects behind");
            break;
        }
    }
    state.SetItemsProcessed(objects);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_ReadPageThroughResManager)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Floor: the room read from its bytes (ReadRoomFromBytes), then every
// object released.
void BM_ConstructObjectsFromBytes(benchmark::State& state) {
    PageFolder& folder = Folder(static_cast<int>(state.range(0)));
    if (!folder.fSameResult) {
        state.SkipWithError("the manager's room differs from the floor's");
        return;
    }
    const std::string path = folder.PagePath();
    int64_t objects = 0;
    std::vector<uint8_t> bytes;
    PlainRoom room;
    for (auto _ : state) {
        if (!ReadRoomFromBytes(path, bytes, &room)) {
            state.SkipWithError("the room's records");
            return;
        }
        objects += static_cast<int64_t>(room.fMade.size());
        room.Release();
    }
    state.SetItemsProcessed(objects);
}
BENCHMARK(BM_ConstructObjectsFromBytes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ReadPageBytes(benchmark::State& state) {
    const std::string path = Folder(static_cast<int>(state.range(0))).PagePath();
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        crBufferedStream stream;
        stream.Open(path.c_str(), "rb");
        bytes.resize(stream.GetEOF());
        benchmark::DoNotOptimize(stream.Read(static_cast<uint32_t>(bytes.size()), bytes.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadPageBytes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A page whose scene objects hang one below the other, each object's
// coordinate interface naming the next object as its child, read through
// the manager in file order: the top first (each object joins the bottom of
// a deep hierarchy), or the bottom first (each joins above one). Per object
// the cost must not grow with the chain: an attach costs what it adds, and
// past the hierarchy's depth bound the chain is cut with a line, so no walk
// up or down it is deeper than that. Writing the page, making and shutting
// down the manager are not timed.
const voLocation kChainLoc(0x300);

struct ChainFolder {
    ChainFolder(int count, bool deepestFirst)
        : fFolder("zelbench-chain-", "-" + std::to_string(count) + (deepestFirst ? "b" : "t")),
          fPath((fFolder.Path() / "ChainAge_District_Chain.vrp").string()) {
        voResMgrSettings::Get().SetLoadPagesOnInit(false);
        auto* mgr = new voResManager(fFolder.Path().c_str());
        crgResMgr::Init(mgr);
        mgr->UnRef();
        fWritten = test::WriteSceneChain(mgr, kChainLoc, fPath, count, deepestFirst);
        crgResMgr::Shutdown();
    }
    BenchFolder fFolder;
    std::string fPath;
    bool fWritten = false;
};

void BM_ReadSceneChain(benchmark::State& state) {
    const int count = int(state.range(0));
    const bool deepestFirst = state.range(1) != 0;
    ChainFolder folder(count, deepestFirst);
    if (!folder.fWritten) {
        state.SkipWithError("the chain's page was not written");
        return;
    }
    int64_t objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* mgr = new voResManager(folder.fFolder.Path().c_str());
        crgResMgr::Init(mgr);
        mgr->UnRef();
        state.ResumeTiming();

        std::vector<voKey> keys =
            test::ReadSceneChain(mgr, kChainLoc, folder.fPath, count, deepestFirst);
        for (const voKey& key : keys)
            objects += key ? 1 : 0;

        state.PauseTiming();
        keys.clear();
        test::UnloadSceneChain(mgr, kChainLoc, count);
        crgResMgr::Shutdown();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(objects);
}
BENCHMARK(BM_ReadSceneChain)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    FloorRatioReporter reporter(
        {{"page of 10,000 objects through the manager", "objects made from its bytes",
          "BM_ReadPageThroughResManager/10000", "BM_ConstructObjectsFromBytes/10000"},
         {"page of 100,000 objects through the manager", "objects made from its bytes",
          "BM_ReadPageThroughResManager/100000", "BM_ConstructObjectsFromBytes/100000"}},
        // Linear: ten times the objects, at most a little over ten times the time.
        {{"page read through the manager", 10000, "BM_ReadPageThroughResManager/10000", 100000,
          "BM_ReadPageThroughResManager/100000", 1.2},
         // An attach costs what it adds, however deep the chain it joins.
         {"deep scene chain read top first", 1000, "BM_ReadSceneChain/1000/0", 10000,
          "BM_ReadSceneChain/10000/0", 2},
         {"deep scene chain read bottom first", 1000, "BM_ReadSceneChain/1000/1", 10000,
          "BM_ReadSceneChain/10000/1", 2}});
    return RunBenchmarksWith(argc, argv, reporter);
}
