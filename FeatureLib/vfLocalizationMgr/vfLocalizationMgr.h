// vfLocalizationMgr: the front through which the game gets translated text.
//
// The client makes it once at start-up with its data folder ("dat") and
// destroys it at shutdown; the data manager lives exactly as long, so a
// caller that finds the front valid may call GetString. GetString looks the
// path "age.set.element" up in the current language (English when that is
// missing) and fills the text's parameters from the arguments; an unknown
// path gives an empty string. Called on the main thread after start-up.
#pragma once

#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"

#include <vector>

class vfLocalizationMgr {
public:
    virtual ~vfLocalizationMgr();

    // Lifetime: Initialize makes the front and reads the folder (nothing
    // happens when it exists); Shutdown ends the data manager, then the
    // front.
    static void Initialize(const voFileName& dataPath);
    static void Shutdown();
    static vfLocalizationMgr* Instance() { return fInstance; }
    static bool InstanceValid() { return fInstance != nullptr; }

    // Look-ups. Without a data manager (before Initialize, after Shutdown)
    // every path gives an empty string.
    ST::string GetString(const ST::string& path, const std::vector<ST::string>& args) const;
    ST::string GetString(const ST::string& path) const;

private:
    vfLocalizationMgr() = default;

    static vfLocalizationMgr* fInstance; // owned; deleted by Shutdown
};
