#include "voSDL/voSDLMgr.h"

#include "voNetApp.h"
#include "voSDL/voSDLParser.h"

voSDLMgr* voSDLMgr::GetInstance() {
    static voSDLMgr instance;
    return &instance;
}

voSDLMgr::~voSDLMgr() = default;

void voSDLMgr::Init(uint32_t behaviorFlags) {
    fBehaviorFlags = behaviorFlags;
    voSDLParser parser;
    parser.Parse();
}

void voSDLMgr::DeInit() {
    fByName.clear();
    fDescriptors.clear();
}

voStateDescriptor* voSDLMgr::FindDescriptor(const ST::string& name, int version) const {
    if (name.empty())
        return nullptr;
    const auto named = fByName.find(name);
    if (named == fByName.end())
        return nullptr;
    const Versions& versions = named->second;
    if (const auto exact = versions.find(version); exact != versions.end())
        return exact->second;
    // The newest is the highest version above -1; among descriptions of one
    // version the index holds the first.
    if (version == voSDL::kLatestVersion && !versions.empty() && versions.rbegin()->first > -1)
        return versions.rbegin()->second;
    return nullptr;
}

voStateDescriptor* voSDLMgr::AddDescriptor(std::unique_ptr<voStateDescriptor> desc) {
    fDescriptors.push_back(std::move(desc));
    IIndex(fDescriptors.back().get());
    return fDescriptors.back().get();
}

void voSDLMgr::IIndex(voStateDescriptor* desc) {
    // An earlier description of the same name and version stays the one
    // found.
    fByName[desc->GetName()].emplace(desc->GetVersion(), desc);
}

void voSDLMgr::ErrorMsg(const ST::string& text) const {
    if (fNetApp)
        fNetApp->ErrorMsg(text);
}

void voSDLMgr::WarningMsg(const ST::string& text) const {
    if (fNetApp)
        fNetApp->WarningMsg(text);
}

void voSDLMgr::DebugMsg(const ST::string& text) const {
    if (fNetApp)
        fNetApp->DebugMsg(text);
}

void voSDLMgr::RemoveDescriptor(const voStateDescriptor* desc) {
    if (!desc)
        return;
    const ST::string name = desc->GetName();
    const int version = desc->GetVersion();
    const auto named = fByName.find(name);
    if (named != fByName.end()) {
        Versions& versions = named->second;
        if (const auto at = versions.find(version); at != versions.end() && at->second == desc)
            versions.erase(at);
    }
    // The parser removes the description it added last: nothing was added
    // after it, so no other of its name and version waits for its place.
    if (!fDescriptors.empty() && fDescriptors.back().get() == desc) {
        fDescriptors.pop_back();
        if (named != fByName.end() && named->second.empty())
            fByName.erase(named);
        return;
    }
    std::erase_if(fDescriptors, [desc](const auto& held) { return held.get() == desc; });
    if (named == fByName.end())
        return;
    // Another description of the same name and version, added later, takes
    // its place in the index.
    Versions& versions = named->second;
    if (!versions.contains(version)) {
        for (const auto& held : fDescriptors) {
            if (held->GetVersion() == version && held->GetName().compare_i(name) == 0) {
                versions.emplace(version, held.get());
                break;
            }
        }
    }
    if (versions.empty())
        fByName.erase(named);
}
