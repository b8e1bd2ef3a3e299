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
    fDescriptors.clear();
}

voStateDescriptor* voSDLMgr::FindDescriptor(const ST::string& name, int version) const {
    if (name.empty())
        return nullptr;
    voStateDescriptor* newest = nullptr;
    for (const auto& desc : fDescriptors) {
        if (desc->GetName().compare_i(name) != 0)
            continue;
        if (desc->GetVersion() == version)
            return desc.get();
        if (version == voSDL::kLatestVersion && desc->GetVersion() > -1 &&
            (!newest || desc->GetVersion() > newest->GetVersion()))
            newest = desc.get();
    }
    return newest;
}

voStateDescriptor* voSDLMgr::AddDescriptor(std::unique_ptr<voStateDescriptor> desc) {
    fDescriptors.push_back(std::move(desc));
    return fDescriptors.back().get();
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
    std::erase_if(fDescriptors, [desc](const auto& held) { return held.get() == desc; });
}
