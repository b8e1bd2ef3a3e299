// vfGUIDynDisplayCtrl: holds dynamic text maps, layers and materials that
// other code draws into or changes (scripts draw into its maps, the journal
// book takes its layers and materials). It takes no input. The entries are
// borrowed from their keys: each arrives by a reference message after
// loading and is cleared when its reference goes. Main thread only.
#pragma once

#include "vfGameGUIMgr/vfGUIControlMod.h"

#include <vector>

class crGMaterial;

class vfGUIDynDisplayCtrl : public vfGUIControlMod {
    VO_CREATABLE(vfGUIDynDisplayCtrl, vfGUIControlMod)
public:
    enum RefTypes : int8_t { kRefTextMap = kRefDerivedStart, kRefLayer, kRefMaterial };

    vfGUIDynDisplayCtrl() { SetFlag(kIntangible); }

    // Record: the control record, then for text maps, layers and materials
    // in turn a u32 count and that many keys, each asked for by a reference
    // request. A count past the bytes left refuses the record.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    bool MsgReceive(voMessage* msg) override;

    size_t GetNumMaps() const { return fTextMaps.size(); }
    voDynamicTextMap* GetMap(size_t i) const {
        return i < fTextMaps.size() ? fTextMaps[i] : nullptr;
    }
    // The text maps a record made in code names; each arrives by its
    // reference once loaded.
    void SetTextMapKeys(const std::vector<voKey>& keys) {
        fTextMapKeys = keys;
        fTextMaps.assign(keys.size(), nullptr);
    }
    size_t GetNumLayers() const { return fLayers.size(); }
    voLayerInterface* GetLayer(size_t i) const { return i < fLayers.size() ? fLayers[i] : nullptr; }
    size_t GetNumMaterials() const { return fMaterials.size(); }
    crGMaterial* GetMaterial(size_t i) const {
        return i < fMaterials.size() ? fMaterials[i] : nullptr;
    }

private:
    std::vector<voDynamicTextMap*> fTextMaps; // borrowed; null until loaded
    std::vector<voLayerInterface*> fLayers;
    std::vector<crGMaterial*> fMaterials;
    // The keys the record named, written back whether or not loaded.
    std::vector<voKey> fTextMapKeys;
    std::vector<voKey> fLayerKeys;
    std::vector<voKey> fMaterialKeys;
};
