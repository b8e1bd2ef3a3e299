// voAnimDebugList: the scene objects and materials whose animations the
// client reports on screen, for animators chasing a stuck door or a
// flickering texture.
//
// It is made disabled and empty and owned by the client. While enabled,
// ShowReport writes one line per listed material and per animated layer of
// it (its animation time), and one per listed object and per clip its
// animation master has attached (blend and animation time), through the
// installed debug-text writer. It lists keys, never objects: an entry whose
// object is not loaded is reported as such. Main thread only.
#pragma once

#include "vnKeyedObject/voKey.h"

#include <cstdint>
#include <vector>

class voDebugText;

class voAnimDebugList {
public:
    voAnimDebugList() = default;

    // Listing. A key is listed once, as a material when its object is a
    // material and as a scene object otherwise.
    void AddObject(const voKey& key, bool isMaterial);
    void RemoveObject(const voKey& key);
    size_t GetNumObjects() const { return fSOKeys.size(); }
    size_t GetNumMaterials() const { return fMaterialKeys.size(); }

    void SetEnabled(bool on) { fEnabled = on; }
    bool GetEnabled() const { return fEnabled; }

    // Writes the report through the installed writer while enabled.
    void ShowReport();
    // The same through a given writer (null: nothing).
    void ShowReport(voDebugText* writer);

private:
    std::vector<voKey> fMaterialKeys;
    std::vector<voKey> fSOKeys;
    bool fEnabled = false;
};
