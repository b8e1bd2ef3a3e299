// voClothingOutfit: what one avatar wears.
//
// The outfit lists the worn clothing items in wear order (faces first,
// accessories last) with the two tints of each, and keeps the skin tint,
// six skin-blend weights and the texture tile sets that need composing.
// Every change travels as a voClothingMsg that the outfit sends to itself,
// so local changes, deferred retries and changes from other players' clients
// take one path. The renderer composes the body texture into the target
// layer; each frame the outfit hands itself to the pipeline while its avatar
// is visible. Items, base, layer, material and avatar are borrowed (the
// resource manager and the armature own them); the options records are the
// outfit's own. Main thread only, inside the dispatcher's delivery.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crColor.h"
#include "CoreLib/voFileName.h"
#include "vnNetCommon/voSynchedObject.h"
#include "voAvatar/voClothingItem.h"

#include <cstdint>
#include <memory>
#include <vector>

class crGMaterial;
class voArmatureMod;
class voClothingBase;
class voClothingMsg;
class voLayer;

class voClothingOutfit : public voSynchedObject {
    VO_CREATABLE(voClothingOutfit, voSynchedObject)
public:
    voClothingOutfit();
    ~voClothingOutfit() override;

    // The layer whose texture receives the composed outfit.
    voLayer* GetTargetLayer() const { return fTargetLayer; }
    void SetTargetLayer(voLayer* layer) { fTargetLayer = layer; }

    // The avatar wearing the outfit; set and cleared by its armature.
    void SetAvatar(voArmatureMod* avatar) { fAvatar = avatar; }
    voArmatureMod* GetAvatar() const { return fAvatar; }

    // Requested changes: each sends one clothing message to the outfit;
    // nothing changes before it is delivered.
    void AddItem(voClothingItem* item, bool update = true, bool broadcast = true,
                 bool netForce = false);
    void RemoveItem(voClothingItem* item, bool update = true, bool netForce = false);
    void TintItem(voClothingItem* item, float red, float green, float blue, bool update = true,
                  bool broadcast = true, bool netForce = false, bool retry = true,
                  uint8_t layer = voClothingLayers::kLayerTint1);
    void TintSkin(float red, float green, float blue, bool update = true, bool broadcast = true);
    void SetSkinBlend(float blend, uint8_t layer, bool update = true, bool broadcast = true);
    void MorphItem(voClothingItem* item, uint8_t layer, uint8_t delta, float weight,
                   bool retry = true);
    void ForceUpdate(bool retry = true);
    void SaveCustomizations(bool retry = true);

    // Direct changes
    // Takes every accessory off at once, last worn first.
    void StripAccessories();
    void DirtyTileset(uint32_t tileset) { fDirtyItems.SetBit(tileset); }

    // State
    const std::vector<voClothingItem*>& GetItemList() const { return fItems; }
    const std::vector<std::unique_ptr<voClothingItemOptions>>& GetOptionList() const {
        return fOptions;
    }
    // White for an item not worn; the second tint for tint number 2.
    crColorRGBA GetItemTint(const voClothingItem* item, int tint = 1) const;
    // The weight of a skin blend layer (2..7); 0 for any other layer.
    float GetSkinBlend(uint8_t layer) const;
    const crColorRGBA& GetSkinTint() const { return fSkinTint; }
    // The composer clears the tile sets it has composed.
    crBitVector& GetDirtyItems() { return fDirtyItems; }
    const crBitVector& GetDirtyItems() const { return fDirtyItems; }
    voClothingBase* GetBase() const { return fBase; }
    crGMaterial* GetMaterial() const { return fMaterial; }
    uint8_t GetGroup() const { return fGroup; }
    void SetSynchClients(bool on) { fSynchClients = on; }
    void SetClothingFile(const voFileName& file) { fClothingFile = file; }
    const voFileName& GetClothingFile() const { return fClothingFile; }

    // Streaming and messages
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    bool MsgReceive(voMessage* msg) override;
    // Always a full send, to the other clients too when asked; forwarded to
    // the avatar's scene object with synchronisation on for the call.
    bool DirtySynchState(const ST::string& sdlName, uint32_t sendFlags) override;

private:
    // A new clothing message with the outfit as its only receiver.
    voClothingMsg* INewMsg(uint32_t commands, bool broadcast, bool netForce) const;
    void IHandleClothingMsg(voClothingMsg* msg);
    void IPreResource(voMessage* msg);
    void IAddItem(voClothingItem* item);
    void IRemoveItem(voClothingItem* item);
    // Gives up the outfit's reference to the item (its detach follows).
    void IReleaseItem(voClothingItem* item);
    ptrdiff_t IFind(const voClothingItem* item) const;

    voArmatureMod* fAvatar = nullptr;    // borrowed
    voLayer* fTargetLayer = nullptr;     // borrowed
    crGMaterial* fMaterial = nullptr;    // borrowed; given to instanced item spans
    std::vector<voClothingItem*> fItems; // borrowed; wear order
    std::vector<std::unique_ptr<voClothingItemOptions>> fOptions; // one per item
    voClothingBase* fBase = nullptr;                              // borrowed
    uint8_t fGroup = 0;
    bool fSynchClients = false; // the next state send goes to the clients too
    crColorRGBA fSkinTint = crColorRGBA(1.f, 0.84f, 0.71f, 1.f);
    float fSkinBlends[6] = {};
    crBitVector fDirtyItems; // item tile sets that need composing
    bool fVaultSaveEnabled = true;
    bool fMorphsInitDone = false;
    voFileName fClothingFile;
};
