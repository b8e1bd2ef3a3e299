// Reading a page of 10,000 small objects through the resource manager (key
// index, every object record, key references and their reference messages)
// against reading the same file's bytes with the same buffered stream. The
// page is written once, by the engine's page writer, into a temporary
// folder.
#include "CoreLib/crBufferedStream.h"
#include "crResMgr.h"
#include "vnDispatch/vnDispatchCreatable.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnKeyedObject/voKeyedObjectCreatable.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voRefMsgCreatable.h"
#include "voResMgr/voPageWriter.h"
#include "voResMgr/voRegistryNode.h"
#include "voResMgr/voResManager.h"
#include "voResMgr/voResMgrCreatable.h"
#include "voResMgr/voResMgrSettings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kObjects = 10000;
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
    bool MsgReceive(voMessage* msg) override {
        if (voRefMsg::ConvertNoRef(msg))
            ++fRefsHeard;
        return crKeyedObject::MsgReceive(msg);
    }

    uint32_t fValue = 0;
    voKey fPrevious;
    int fRefsHeard = 0;
};
VO_REGISTER_CREATABLE(BenchObject);

const voLocation kLoc(0x100);

// The benchmark's folder: the page and the user data (logs) live there.
struct BenchFolder {
    BenchFolder() {
        fPath = std::filesystem::temp_directory_path() /
                ("zelbench-resmgr-" + std::to_string(static_cast<long>(getpid())));
        std::filesystem::create_directories(fPath);
        setenv("XDG_CONFIG_HOME", fPath.c_str(), 1);
        voResMgrSettings::Get().SetLoadPagesOnInit(false);
        WritePage();
    }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(fPath, ec);
    }

    std::string PagePath() const { return (fPath / "Bench_District_Page.vrp").string(); }

    void WritePage() {
        auto* mgr = new voResManager(fPath.c_str());
        crgResMgr::Init(mgr);
        mgr->UnRef();
        mgr->CreatePage(kLoc, "Bench", "Page");
        voPageWriter writer(mgr, voPageInfo(kLoc, "Bench", "Page"));
        std::vector<voKey> keys;
        for (int i = 0; i < kObjects; ++i) {
            auto* obj = new BenchObject;
            obj->fValue = static_cast<uint32_t>(i);
            if (!keys.empty())
                obj->fPrevious = keys.back();
            keys.push_back(mgr->NewKey(ST::format("Object{}", i), obj, kLoc));
            writer.AddObject(keys.back());
        }
        writer.WriteFile(PagePath().c_str());
        for (const voKey& key : keys)
            mgr->Unload(key);
        keys.clear();
        crgResMgr::Shutdown();
    }

    std::filesystem::path fPath;
};

BenchFolder& Folder() {
    static BenchFolder folder;
    return folder;
}

void BM_ReadPageThroughResManager(benchmark::State& state) {
    const std::string path = Folder().PagePath();
    int64_t objects = 0;
    for (auto _ : state) {
        auto* mgr = new voResManager(Folder().fPath.c_str());
        crgResMgr::Init(mgr);
        mgr->UnRef();

        voRegistryPageNode* page = mgr->AddSinglePage(path.c_str());
        page->OpenStream(); // one open file for the whole page, as a page-in holds it
        mgr->LoadPageKeys(page);
        voRegistryKeyList* list = page->IGetKeyList(BenchObjectIDX);
        std::vector<voKey> keys;
        for (uint32_t id = 1; id <= list->GetNumEntries(); ++id)
            keys.emplace_back(list->GetKeyByID(id));
        for (const voKey& key : keys)
            objects += key->VerifyLoaded() ? 1 : 0;
        page->CloseStream();

        state.PauseTiming();
        for (const voKey& key : keys)
            mgr->Unload(key);
        keys.clear();
        crgResMgr::Shutdown();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(objects);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_ReadPageThroughResManager)->Unit(benchmark::kMillisecond);

void BM_ReadPageBytes(benchmark::State& state) {
    const std::string path = Folder().PagePath();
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
BENCHMARK(BM_ReadPageBytes)->Unit(benchmark::kMillisecond);

} // namespace
