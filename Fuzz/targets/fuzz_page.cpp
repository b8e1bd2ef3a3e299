// A resource page from outside: header, key index and the record of every
// object in it, read through the real resource manager as the client reads
// an age's pages, with every class the engine registers known to the
// factory. Every key is looked up and loaded, then everything is unloaded
// and the manager shut down, so each input starts from nothing.
#include "FuzzSupport.h"

#include "vnKeyedObject/voKeyImp.h"
#include "voResMgr/voRegistryNode.h"
#include "voResMgr/voResManager.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteScratchFile("Fuzz_District_Page.vrp", data, size);
    voResManager* mgr = fuzz::StartResManager();
    if (voRegistryPageNode* page = mgr->AddSinglePage(path.c_str())) {
        mgr->LoadPageKeys(page);
        struct Collect : voRegistryKeyIterator {
            bool EatKey(const voKey& key) override {
                fKeys.push_back(key);
                return true;
            }
            std::vector<voKey> fKeys;
        } collect;
        page->IterateKeys(&collect);
        for (const voKey& key : collect.fKeys) {
            (void)mgr->FindKey(key->GetUoid());
            (void)key->VerifyLoaded();
        }
    }
    fuzz::StopResManager();
    return 0;
}
