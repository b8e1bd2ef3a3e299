// Reading a page of 10,000 or 100,000 small objects through the resource
// manager (key index, every object record, key references and their
// reference messages) and unloading them again, against two floors in the
// same run: reading the same file's bytes with the same buffered stream, and
// constructing the same objects straight from those bytes (the factory makes
// each one and reads the same fields, with the key references read as plain
// unique ids: no keys, no reference messages, no dispatcher). The ratio of
// the manager to the second floor is what keys and references cost; the
// ratio of the per-object cost at 100,000 to that at 10,000 shows whether
// the cost stays linear. Each page is written once, by the engine's page
// writer, into a temporary folder.
#include "CoreLib/crBufferedStream.h"
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnDispatch/vnDispatchCreatable.h"
#include "vnFactory/voFactory.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnKeyedObject/voKeyedObjectCreatable.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voRefMsgCreatable.h"
#include "voResMgr/voPageInfo.h"
#include "voResMgr/voPageWriter.h"
#include "voResMgr/voRegistryNode.h"
#include "voResMgr/voResManager.h"
#include "voResMgr/voResMgrCreatable.h"
#include "voResMgr/voResMgrSettings.h"

#include "Benchmarks/support/BenchFolder.h"
#include "Benchmarks/support/MedianTimeReporter.h"
#include "Tests/support/SceneChainPage.h"
#include "vnMessage/vnMessageSceneCreatable.h"
#include "vnModifier/vnModifierCreatable.h"
#include "vnNetCommon/vnNetCommonCreatable.h"
#include "vnSceneObject/vnSceneObjectCreatable.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint16_t BenchObjectIDX = UNUSED_voRandomTMModifierIDX;

// A small object: its key, a value, and a reference to the previous object
// of the page (none for the first).
class BenchObject : public crKeyedObject {
    VO_CREATABLE(BenchObject, crKeyedObject)

public:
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

// The benchmark's folder: the page and the user data (logs) live there.
struct PageFolder {
    explicit PageFolder(int numObjects)
        : fFolder("zelbench-resmgr-", "-" + std::to_string(numObjects)), fNumObjects(numObjects),
          fPath(fFolder.Path()) {
        voResMgrSettings::Get().SetLoadPagesOnInit(false);
        WritePage();
    }

    std::string PagePath() const { return (fPath / "Bench_District_Page.vrp").string(); }

    void WritePage() {
        auto* mgr = new voResManager(fPath.c_str());
        crgResMgr::Init(mgr);
        mgr->UnRef();
        mgr->CreatePage(kLoc, "Bench", "Page");
        voPageWriter writer(mgr, voPageInfo(kLoc, "Bench", "Page"));
        std::vector<voKey> keys;
        for (int i = 0; i < fNumObjects; ++i) {
            auto* obj = new BenchObject;
            obj->fValue = static_cast<uint32_t>(i);
            if (!keys.empty())
                obj->fPrevious = keys.back();
            keys.push_back(mgr->NewKey(IObjectName(i), obj, kLoc));
            writer.AddObject(keys.back());
        }
        writer.WriteFile(PagePath().c_str());
        for (const voKey& key : keys)
            mgr->Unload(key);
        keys.clear();
        crgResMgr::Shutdown();
    }

    BenchFolder fFolder;
    int fNumObjects;
    std::filesystem::path fPath;
};

PageFolder& Folder(int numObjects) {
    static std::map<int, std::unique_ptr<PageFolder>> folders;
    std::unique_ptr<PageFolder>& folder = folders[numObjects];
    if (!folder)
        folder = std::make_unique<PageFolder>(numObjects);
    return *folder;
}

// Where the manager stays above twice its second floor (about 5.3 to 5.7
// on a busy machine, from 6.9 to 7.2 before the read stopped formatting a
// detail line per object with the details off, making a set per read and
// reading the key index a field at a time through the file stream).
// Counted by callgrind on the page of 10,000, the timed part of the manager
// runs about 9,400 instructions an object (about 11,900 before) and the
// floor 1,550 (two unique ids with their names read, 820; the factory's
// object made and released). Per object the manager reads its key record
// from the index (960: the unique id with its name, a key record made and
// placed at its id), then the object's record (4,460): the record's own key
// checked (410), the object made (240), its key read and found by unique id
// (810) and the key reference to the previous object read, found and kept
// with its reference message (2,160, of which 1,390 keep the message on the
// key and, the object being loaded, send it through the dispatcher at
// once); then the created notice to those waiting on the key (460), the
// read's own steps (720), the caller's handle on the key, whose first and
// last handle tell the manager (820), and the unload through the key (about
// 1,600: the destroyed notice through the dispatcher, the key's requests
// cleared, the object released). What the manager must do that the floor
// does not: a key record for every object, found by unique id and kept with
// its name; every key reference resolved to a key and kept with its
// reference message, which goes through the dispatcher to the object when
// the referred object is loaded, and again when it goes; and the unload of
// every object through its key. The floor reads the same bytes into the
// same objects with the references left as plain ids, the question being
// what keys and references cost; its growth (below) shows that the cost
// stays linear.
//
// Read every object of the page, then unload every one: both timed. Making
// and shutting down the manager is not.
void BM_ReadPageThroughResManager(benchmark::State& state) {
    PageFolder& folder = Folder(static_cast<int>(state.range(0)));
    const std::string path = folder.PagePath();
    int64_t objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* mgr = new voResManager(folder.fPath.c_str());
        crgResMgr::Init(mgr);
        mgr->UnRef();
        state.ResumeTiming();

        voRegistryPageNode* page = mgr->AddSinglePage(path.c_str());
        page->OpenStream(); // one open file for the whole page, as a page-in holds it
        mgr->LoadPageKeys(page);
        voRegistryKeyList* list = page->IGetKeyList(BenchObjectIDX);
        std::vector<voKey> keys;
        keys.reserve(list->GetNumEntries());
        for (uint32_t id = 1; id <= list->GetNumEntries(); ++id)
            keys.emplace_back(list->GetKeyByID(id));
        for (const voKey& key : keys)
            objects += key->VerifyLoaded() ? 1 : 0;
        page->CloseStream();
        for (const voKey& key : keys)
            mgr->Unload(key);
        keys.clear();

        state.PauseTiming();
        crgResMgr::Shutdown();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(objects);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_ReadPageThroughResManager)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Floor: the file's bytes with the same buffered stream, then every object
// made by the factory and read from them, then every object released.
void BM_ConstructObjectsFromBytes(benchmark::State& state) {
    PageFolder& folder = Folder(static_cast<int>(state.range(0)));
    const std::string path = folder.PagePath();
    int64_t objects = 0;
    std::vector<uint8_t> bytes;
    std::vector<BenchObject*> made;
    for (auto _ : state) {
        crBufferedStream file;
        file.Open(path.c_str(), "rb");
        bytes.resize(file.GetEOF());
        file.Read(static_cast<uint32_t>(bytes.size()), bytes.data());

        crReadOnlyStream stream(static_cast<int>(bytes.size()), bytes.data());
        crCheckedReader reader(&stream);
        voPageInfo info;
        if (!info.Read(reader)) {
            state.SkipWithError("page header");
            return;
        }
        stream.SetPosition(info.GetDataStart());
        made.reserve(static_cast<size_t>(folder.fNumObjects));
        for (int i = 0; i < folder.fNumObjects; ++i) {
            const uint16_t classIndex = stream.ReadLE16();
            auto* obj = static_cast<BenchObject*>(voFactory::Create(classIndex));
            if (!obj || !obj->ReadWithoutKeys(&stream)) {
                state.SkipWithError("object record");
                return;
            }
            made.push_back(obj);
        }
        objects += static_cast<int64_t>(made.size());
        for (BenchObject* obj : made)
            obj->UnRef();
        made.clear();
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
