/*
 * Ties the lifetimes of one front object and the data manager together and forwards look-ups:
 * GetString hands the path to GetElement and applies the arguments to the result with the %
 * operator.
 */
#include "vfLocalizationMgr/vfLocalizationMgr.h"

#include "vfLocalizationMgr/vfLocalizationDataMgr.h"

vfLocalizationMgr* vfLocalizationMgr::fInstance = nullptr;

vfLocalizationMgr::~vfLocalizationMgr() {
    // Only the registered instance clears the pointer, so destroying another one would leave it
    // intact.
    if (fInstance == this)
        fInstance = nullptr;
}

void vfLocalizationMgr::Initialize(const voFileName& dataPath) {
    if (fInstance)
        return;
    fInstance = new vfLocalizationMgr;
    vfLocalizationDataMgr::Initialize(dataPath);
}

void vfLocalizationMgr::Shutdown() {
    if (!fInstance)
        return;
    vfLocalizationDataMgr::Shutdown();
    delete fInstance; // clears fInstance
    fInstance = nullptr;
}

ST::string vfLocalizationMgr::GetString(const ST::string& path,
                                        const std::vector<ST::string>& args) const {
    const vfLocalizationDataMgr* data = vfLocalizationDataMgr::Instance();
    if (!data)
        return ST::string();
    return data->GetElement(path) % args;
}

ST::string vfLocalizationMgr::GetString(const ST::string& path) const {
    return GetString(path, {});
}
