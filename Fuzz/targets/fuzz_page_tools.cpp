// A resource page from outside as the page tools read it. The resource
// browser: the page registered from a file in memory-backed storage, its key
// index read, and the stored record of every key exported to a file, each
// through the browser's own record reader, which never loads or decodes an
// object. The page optimizer: the page registered again with a fresh
// manager, its scene node loaded and the page rewritten in load order in
// place.
#include "FuzzSupport.h"

#include "Tools/voPageOptimizer/voPageOptimizer.h"
#include "Tools/voResBrowser/voResExport.h"
#include "voResMgr/voRegistryNode.h"
#include "voResMgr/voResManager.h"

#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteScratchFile("Tools_District_Page.vrp", data, size);
    const std::string target = fuzz::ScratchDir() + "/export.bin";
    voResManager* mgr = fuzz::StartResManager();
    if (voRegistryPageNode* page = mgr->AddSinglePage(path.c_str())) {
        if (!page->IsFullyLoaded())
            page->LoadKeys();
        struct Collect : voRegistryKeyIterator {
            bool EatKey(const voKey& key) override {
                fKeys.push_back(key);
                return true;
            }
            std::vector<voKey> fKeys;
        } collect;
        page->IterateKeys(&collect);
        for (const voKey& key : collect.fKeys) {
            (void)voResExport::SaveRecord(mgr, key, target.c_str());
            std::remove(target.c_str());
        }
    }
    fuzz::StopResManager();

    fuzz::StartResManager();
    {
        voPageOptimizer optimizer(path.c_str(), nullptr);
        (void)optimizer.Optimize();
    }
    fuzz::StopResManager();
    return 0;
}
