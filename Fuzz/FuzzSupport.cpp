#include "FuzzSupport.h"

#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "support/StateDescFuzzText.h"
#include "vnKeyedObject/voKeyImp.h"
#include "voFile/voStreamSource.h"
#include "voResMgr/voOwnerlessKeys.h"
#include "voResMgr/voRegistryNode.h"
#include "voResMgr/voResManager.h"
#include "voResMgr/voResMgrSettings.h"
#include "voSDL/voSDLMgr.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace fuzz {
namespace {

std::string gRoot;    // the temporary user data folder
std::string gScratch; // folder for readers that take file names
voResManager* gMgr = nullptr;

void RemoveRoot() {
    std::error_code ec;
    if (!gRoot.empty())
        std::filesystem::remove_all(gRoot, ec);
}

} // namespace

void InitProcess() {
    if (!gRoot.empty())
        return;
    // Targets rewrite their scratch file for every input, thousands of times
    // a second; on a disk file system each truncate-and-rewrite can start a
    // writeback, and on a busy disk one input then waits seconds and shows
    // up as a timeout. Memory-backed storage keeps the run about the reader.
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    const std::filesystem::path base =
        std::filesystem::is_directory(shm, ec) && access(shm.c_str(), W_OK | X_OK) == 0
            ? shm
            : std::filesystem::temp_directory_path();
    std::string pattern = (base / "zel-fuzz-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    gRoot = buffer.data();
    gScratch = gRoot + "/scratch";
    std::filesystem::create_directories(gScratch);
    setenv("XDG_CONFIG_HOME", gRoot.c_str(), 1);
    std::atexit(RemoveRoot);
}

const std::string& ScratchDir() {
    InitProcess();
    return gScratch;
}

std::string WriteScratchFile(const char* name, const uint8_t* data, size_t size) {
    const std::string path = ScratchDir() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

std::unique_ptr<crRAMStream> StreamOf(const uint8_t* data, size_t size) {
    auto stream = std::make_unique<crRAMStream>();
    if (size > 0)
        stream->Write(static_cast<uint32_t>(size), data);
    stream->Rewind();
    return stream;
}

voResManager* StartResManager() {
    InitProcess();
    voResMgrSettings::Get().SetLoadPagesOnInit(false);
    gMgr = new voResManager(voFileName(gScratch.c_str()));
    crgResMgr::Init(gMgr);
    gMgr->UnRef(); // the global holds it now
    return gMgr;
}

void CheckNoKeyLeftAdopted() {
    if (const size_t left = voOwnerlessKeys::GetNumAdopted()) {
        std::fprintf(
            stderr, "%zu key record(s) still adopted after the resource manager shut down\n", left);
        std::abort();
    }
}

void StopResManager() {
    if (!gMgr)
        return;
    // Clones first, then their originals, as a page leaving for good would.
    struct Collect : voRegistryKeyIterator, voRegistryPageIterator {
        bool EatKey(const voKey& key) override {
            auto* imp = static_cast<voKeyImp*>(key.GetKeyData());
            for (size_t i = 0; i < imp->GetNumClones(); ++i)
                fKeys.push_back(voKey(imp->GetCloneByIdx(i)));
            fKeys.push_back(key);
            return true;
        }
        bool EatPage(voRegistryPageNode* page) override { return page->IterateKeys(this); }
        std::vector<voKey> fKeys;
    } collect;
    gMgr->IterateAllPages(&collect);
    for (const voKey& key : collect.fKeys) {
        if (key->ObjectIsLoaded())
            gMgr->Unload(key);
    }
    collect.fKeys.clear();
    // States the objects queued as they were read and unloaded are left to
    // the manager's shutdown, as in the client.
    crgResMgr::Shutdown();
    gMgr = nullptr;
}

// Types the shared descriptions leave out, and a second version of a
// nested description.
const char* const kStateDescExtraText = R"(
STATEDESC FuzzLeaf { VERSION 2 VAR int n[2] VAR byte b[1] }
STATEDESC FuzzExtra
{
    VERSION 1
    VAR rgb     rgb[1]
    VAR rgba    rgba[2]
    VAR rgb8    rgb8[1]
    VAR point3  p[1]
    VAR vector3 v[]
}
)";

void LoadStateDescriptions() {
    InitProcess();
    if (!crgResMgr::ResMgr())
        StartResManager();
    voSDLMgr* mgr = voSDLMgr::GetInstance();
    mgr->SetSDLDir("FuzzRecordSDL");
    int n = 0;
    for (const std::string text : {test::kStateDescFuzzText, kStateDescExtraText}) {
        voStreamSource::GetInstance()->InsertFile(
            voFileName::Join("FuzzRecordSDL", ST::format("fuzz{}.sdl", n++)),
            StreamOf(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }
    mgr->Init();
}

} // namespace fuzz
