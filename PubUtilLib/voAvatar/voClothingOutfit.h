// voClothingOutfit: what one avatar wears.
//
// The outfit lists the worn clothing items in wear order (faces first,
// accessories last) with the two tints of each, and keeps the skin tint,
// six skin-blend weights and the texture tile sets that need composing.
// Every change travels as a voClothingMsg that the outfit sends to itself,
// so local changes, deferred retries and changes from other players' clients
// take one path. Worn items' meshes are instanced on the avatar's mesh
// object of each level of detail. The renderer composes the body texture
// into the target layer; each frame the outfit hands itself to the pipeline
// while its avatar is visible. The local player's outfit is kept in the
// player's store, one state record a node, and can be exported to and
// imported from outfit files (voClothingOutfitStore.cpp). Items, base, layer, material and avatar
// are borrowed (the resource manager and the armature own them); the options records are the
// outfit's own. Main thread only, inside the dispatcher's delivery.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crColor.h"
#include "CoreLib/voFileName.h"
#include "vnNetCommon/voSynchedObject.h"
#include "voAvatar/voClothingItem.h"
#include "voPipeline.h"

#include <cstdint>
#include <memory>
#include <vector>

class crGMaterial;
class crStream;
class voArmatureMod;
class voClothingBase;
class voClothingMsg;
class voLayer;
class voStateDataRecord;

class voClothingOutfit : public voSynchedObject, public voComposedOutfit {
    VO_CREATABLE(voClothingOutfit, voSynchedObject)
public:
    voClothingOutfit();
    ~voClothingOutfit() override;

    // The layer whose texture receives the composed outfit.
    voLayer* GetTargetLayer() const override { return fTargetLayer; }
    const voKey& GetComposedKey() const override { return GetKey(); }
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

    // Standard outfits
    // Accessories off, then the group's first item of each type but
    // accessories, with its default tints; with broadcast, published.
    void WearDefaultClothing(bool broadcast = false);
    // The same for one type, accessories left on.
    void WearDefaultClothingType(uint8_t type, bool broadcast = false);
    // The default clothing and the maintainer's suit; nothing is saved to
    // the store until RemoveMaintainerOutfit.
    void WearMaintainerOutfit();
    // The player's own outfit again, and saving allowed again.
    void RemoveMaintainerOutfit();
    bool IsVaultSaveEnabled() const { return fVaultSaveEnabled; }

    // Foot-sound surfaces (0..19) that wearing a left foot gives the
    // avatar's footsteps: true when they replace the current ones, false
    // when they are added to them.
    static bool GetFootSurfaces(const voClothingItem* leftFoot, crBitVector* surfaces);

    // Persistence: the player's outfit folder in the store, and outfit
    // files, plain names in the folder kOutfitFolder of the user data folder.
    // Reads the clothing file when one is set, else the store.
    bool ReadClothing();
    // Default clothing, then the store's records; false without an outfit
    // folder.
    bool IReadFromVault();
    // Stores the worn outfit (and the local player's face morphs).
    void WriteToVault();
    // Reads an outfit file; false for a name that is empty or no plain name,
    // or a file that cannot be opened. A file of the other body's group
    // switches the local player to that body.
    bool IReadFromFile(const voFileName& fileName);
    // Writes what the store holds (not unsaved changes) to an outfit file.
    bool WriteToFile(const voFileName& fileName);
    // Applies one "MorphSequence" record to the level of detail it names.
    void IHandleMorphSDR(const voStateDataRecord* rec);
    static constexpr const char* kOutfitFolder = "Avatars";
    // The full path of an outfit file; empty for a name that is not a plain
    // file name (a separator, "." or "..") or without a user data folder.
    static voFileName OutfitFilePath(const voFileName& fileName);
    // Outfit file reading, shared by the outfit and its fuzz target: the
    // group byte and each entry's bytes, in order. False, with the entries
    // read so far, when the file is cut short or an entry is longer than
    // the bytes left.
    static bool ReadFileEntries(crStream* stream, uint8_t* group,
                                std::vector<std::vector<uint8_t>>& entries);
    // Writes an outfit file: the group byte, the count and each blob with
    // its length.
    static void WriteFileEntries(crStream* stream, uint8_t group,
                                 const std::vector<std::vector<uint8_t>>& entries);
    // The state record an entry or node blob holds (stream header naming a
    // known description, then the record); null when it cannot be read.
    static std::unique_ptr<voStateDataRecord> DecodeRecord(const std::vector<uint8_t>& blob);

    // State
    const std::vector<voClothingItem*>& GetItemList() const { return fItems; }
    const std::vector<std::unique_ptr<voClothingItemOptions>>& GetOptionList() const {
        return fOptions;
    }
    // White for an item not worn; the second tint for tint number 2.
    crColorRGBA GetItemTint(const voClothingItem* item, int tint = 1) const;
    // The weight of a skin blend layer (2..7); 0 for any other layer.
    float GetSkinBlend(uint8_t layer) const;
    // Stores weight i (0..5) directly, without a message (state records).
    void SetSkinBlendWeight(int index, float weight);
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
    // Instances the item's meshes on the avatar's mesh objects, or takes
    // them off.
    void IInstanceMeshes(voClothingItem* item);
    void IRemoveMeshes(voClothingItem* item);
    void IMorphItem(voClothingItem* item, uint8_t layer, uint8_t delta, float weight);
    // The foot-sound surfaces a left foot allows.
    void ISetFootSurfaces(voClothingItem* item);
    // A "MorphSequence" or clothing record, as read from the store or a file.
    void IApplyRecord(const voStateDataRecord* rec);
    bool IIsLocalOutfit() const;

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
