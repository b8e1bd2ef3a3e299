/*
 * Resolves an object name in up to two searches of the key finder, the current age and then the
 * caller's age name, and accepts the result only if its object is loaded and converts to a scene
 * object. The status text is overwritten as the search proceeds, so its last value matches the
 * returned key.
 */
#include "vfConsole/vfConsoleSceneObjects.h"

#include "vnSceneObject/voSceneObject.h"
#include "voAgeLoader/voAgeLoader.h"
#include "voNetClient/voNetClientMgr.h"
#include "voResMgr/voKeyFinder.h"

namespace {

// The age the player is in, when a session runs and an age has loaded.
ST::string ICurrentAgeName() {
    if (!voNetClientMgr::GetInstance())
        return {};
    const voAgeLoader* loader = voAgeLoader::GetInstance();
    return loader ? loader->GetCurrAgeDesc().GetAgeName() : ST::string();
}

} // namespace

voKey vfConsoleSceneObjects::FindSceneObjectByName(const ST::string& name,
                                                   const ST::string& ageName, ST::string& statusStr,
                                                   bool subString) {
    voKey key;
    if (!name.empty()) {
        voKeyFinder& finder = voKeyFinder::Instance();
        if (ageName.empty()) {
            const ST::string currentAge = ICurrentAgeName();
            if (!currentAge.empty()) {
                key = finder.StupidSearch(currentAge, {}, voSceneObject::Index(), name, subString);
                if (key)
                    statusStr = "Found Object";
            }
        }
        // Reached without a key when the caller named an age, no age is current, or the current
        // age had no match. A key found above skips this search, even if its object then fails the
        // loaded check.
        if (!key) {
            key = finder.StupidSearch(ageName, {}, voSceneObject::Index(), name, subString);
            statusStr = key ? "Found Object" : "Can't find object";
        }
        if (key && voSceneObject::ConvertNoRef(key->ObjectIsLoaded()))
            return key;
    }
    // Replaces an earlier "Found Object" when the key's object is not loaded or is of another
    // type. An empty name also ends here.
    statusStr = "Can't find SceneObject";
    return voKey();
}
