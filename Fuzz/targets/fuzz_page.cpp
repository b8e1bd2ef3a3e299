// A resource page from outside: header, key index and the record of every
// object in it, read through the real resource manager as the client reads
// an age's pages, with every class the engine registers known to the
// factory. Every key and every clone the records made is looked up and
// loaded, then everything is unloaded and the manager shut down, so each
// input starts from nothing: no key record may then be left adopted.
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
        // And the clones the records made, as the clones' owners load them.
        std::vector<voKey> clones;
        for (const voKey& key : collect.fKeys) {
            auto* imp = static_cast<voKeyImp*>(key.GetKeyData());
            for (size_t i = 0; i < imp->GetNumClones(); ++i)
                clones.push_back(voKey(imp->GetCloneByIdx(i)));
        }
        for (const voKey& clone : clones)
            (void)clone->VerifyLoaded();
    }
    fuzz::StopResManager();
    fuzz::CheckNoKeyLeftAdopted();
    return 0;
}
