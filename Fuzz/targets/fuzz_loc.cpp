// A localization file (".loc", plain or enciphered when it carries the
// signature) read by a fresh data manager: reader, merge, check and the
// conversion of every translation into localized strings.
#include "FuzzSupport.h"

#include "CoreLib/stFormat.h"
#include "vfLocalizationMgr/vfLocalizationDataMgr.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path folder = std::filesystem::path(fuzz::ScratchDir()) / "loc";
    std::filesystem::create_directories(folder);
    const std::string file = fuzz::WriteScratchFile("loc/fuzz.loc", data, size);
    vfLocalizationDataMgr::Initialize(folder.c_str());
    if (vfLocalizationDataMgr* mgr = vfLocalizationDataMgr::Instance()) {
        for (const ST::string& age : mgr->GetLocalizedElements().getAgeList()) {
            for (const ST::string& set : mgr->GetLocalizedElements().getSetList(age)) {
                for (const ST::string& name : mgr->GetLocalizedElements().getNameList(age, set))
                    (void)(mgr->GetElement(ST::format("{}.{}.{}", age, set, name)) %
                           std::vector<ST::string>{"a", "b"});
            }
        }
    }
    vfLocalizationDataMgr::Shutdown();
    return 0;
}
