// voSDLMgr: the process-wide list of state descriptions.
//
// Init parses every ".sdl" file that the updater put into the in-memory file
// table (never files on disk); afterwards whoever builds, reads or converts a
// state record finds its description here by name and version. The manager
// owns the descriptions: nothing is removed while the client runs, because
// records and variables hold plain pointers into the list. Errors of all the
// state-description code go to the log of the network application set here,
// and are dropped while none is set.
//
// Made on first use, destroyed at process exit; main thread only, no lock.
#pragma once

#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"
#include "voSDL/voSDL.h"
#include "voSDL/voStateDescriptor.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class voNetApp;

class voSDLMgr {
public:
    using DescriptorList = std::vector<std::unique_ptr<voStateDescriptor>>;

    static voSDLMgr* GetInstance();

    ~voSDLMgr();
    voSDLMgr(const voSDLMgr&) = delete;
    voSDLMgr& operator=(const voSDLMgr&) = delete;

    // Stores the behaviour flags, then parses every file of the SDL folder
    // once; descriptions already in the list stay.
    void Init(uint32_t behaviorFlags = 0);
    // Drops every description, for a fresh start; no record or variable of
    // the old descriptions may be left.
    void DeInit();

    // The description of that name (ASCII case ignored) and version, or the
    // newest one for voSDL::kLatestVersion; null when there is none. Found
    // through an index of the names, whatever the number of descriptions.
    voStateDescriptor* FindDescriptor(const ST::string& name, int version) const;
    const DescriptorList& GetDescriptors() const { return fDescriptors; }
    // Appends a parsed description and takes ownership (the parser's step).
    voStateDescriptor* AddDescriptor(std::unique_ptr<voStateDescriptor> desc);
    // Deletes a description the parser refused before anything could point
    // at it (the parser's step only).
    void RemoveDescriptor(const voStateDescriptor* desc);

    // Settings
    const voFileName& GetSDLDir() const { return fSDLDir; }
    void SetSDLDir(const voFileName& dir) { fSDLDir = dir; }
    voNetApp* GetNetApp() const { return fNetApp; }
    void SetNetApp(voNetApp* netApp) { fNetApp = netApp; }
    uint32_t GetBehaviorFlags() const { return fBehaviorFlags; }
    void SetBehaviorFlags(uint32_t flags) { fBehaviorFlags = flags; }
    bool AllowTimeStamping() const { return (fBehaviorFlags & voSDL::kDisallowTimeStamping) == 0; }

    // Lines for the network application's log; dropped without one.
    void ErrorMsg(const ST::string& text) const;
    void WarningMsg(const ST::string& text) const;
    void DebugMsg(const ST::string& text) const;

private:
    voSDLMgr() = default;

    // The versions of one name: each version's first description in parse
    // order.
    using Versions = std::map<int, voStateDescriptor*>;
    void IIndex(voStateDescriptor* desc);

    voFileName fSDLDir = "SDL";  // folder whose ".sdl" files are parsed
    DescriptorList fDescriptors; // in parse order; versions of one name may coexist
    std::unordered_map<ST::string, Versions, ST::hash_i, ST::equal_i> fByName; // of fDescriptors
    voNetApp* fNetApp = nullptr; // not owned; receives error and debug lines
    uint32_t fBehaviorFlags = 0; // voSDL::BehaviorFlags
};
