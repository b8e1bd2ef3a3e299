// voClothingItem, voClothingBase and the small types every clothing class
// shares.
//
// A clothing item is one wearable piece (shirt, pants, hand, face, hair,
// shoe, accessory). It paints textures into named regions of the avatar's
// body texture, one texture per layer of each region, and brings up to one
// shared mesh per level of detail that outfits instance onto the avatar.
// Items live in resource pages, which own them; the textures, meshes,
// thumbnail and accessory are borrowed and arrive as reference messages
// after Read. Only the per-element layer arrays are owned by the item.
//
// voClothingBase names the base texture and the texture layout an outfit
// composes its body texture on. voClothingItemOptions holds the two tints of
// a worn item; voClosetItem pairs an item with its options.
//
// Main thread only, like every keyed object.
#pragma once

#include "CoreLib/crColor.h"
#include "CoreLib/stString.h"
#include "vnKeyedObject/crKeyedObject.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class voClothingElement;
class voMipmap;
class voSharedMesh;

// The layers of a texture element, in the order an outfit composes them.
namespace voClothingLayers {
enum : uint8_t {
    kLayerBase = 0,
    kLayerSkin = 1,
    kLayerSkinBlend1 = 2,
    kLayerSkinBlend2,
    kLayerSkinBlend3,
    kLayerSkinBlend4,
    kLayerSkinBlend5,
    kLayerSkinBlend6,
    kLayerTint1 = 8,
    kLayerTint2 = 9,
    kLayerMax = 10, // slots per element
    kLayerSkinFirst = kLayerSkin,
    kLayerSkinLast = kLayerSkinBlend6,
};
} // namespace voClothingLayers

// The tints of one worn item; white until tinted.
class voClothingItemOptions {
public:
    crColorRGBA fTint1 = crColorRGBA(1.f, 1.f, 1.f, 1.f);
    crColorRGBA fTint2 = crColorRGBA(1.f, 1.f, 1.f, 1.f);

    // True when all eight channels are equal.
    bool IsMatch(const voClothingItemOptions& other) const;
};

// One entry of the closet or of an outfit listing; the item is borrowed.
class voClosetItem {
public:
    class voClothingItem* fItem = nullptr;
    voClothingItemOptions fOptions;

    bool IsMatch(const voClosetItem& other) const {
        return fItem == other.fItem && fOptions.IsMatch(other.fOptions);
    }
};

class voClothingItem : public crKeyedObject {
    VO_CREATABLE(voClothingItem, crKeyedObject)
public:
    enum { kLODHigh = 0, kLODMedium = 1, kLODLow = 2, kMaxNumLODLevels = 3 };

    // The mipmap of each layer of one texture element.
    using LayerArray = std::array<voMipmap*, voClothingLayers::kLayerMax>;

    voClothingItem();
    ~voClothingItem() override;

    // Name; the key of an item is "CItm_" followed by it.
    void SetName(const ST::string& name) { fName = name; }
    const ST::string& GetName() const { return fName; }

    // Wearing rules
    // True when the two can be worn at once: different types, or both
    // accessories. Items that cannot replace each other in an outfit.
    bool CanWearWith(const voClothingItem* other) const;
    // True when this item goes before the other in an outfit: faces first,
    // accessories last, everything else between.
    bool WearBefore(const voClothingItem* other) const;
    // True when the base-layer texture of any element carries alpha.
    bool HasBaseAlpha() const;
    // True when all three level-of-detail meshes are the same objects.
    bool HasSameMeshes(const voClothingItem* other) const;

    // Streaming and references
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    bool MsgReceive(voMessage* msg) override;

    ST::string fName;
    std::array<voSharedMesh*, kMaxNumLODLevels> fMeshes{}; // borrowed
    std::vector<std::unique_ptr<LayerArray>> fTextures;    // null: no texture yet
    std::vector<ST::string> fElementNames;
    std::vector<voClothingElement*> fElements; // the manager's, borrowed
    uint8_t fGroup = 0;
    uint8_t fType = 0;
    uint8_t fTileset = 0;   // tile set outfits recompose for this item
    uint8_t fSortOrder = 0; // ascending in the manager's list
    ST::string fDescription;
    ST::string fCustomText;               // "NeedsSort" asks for partial face sorting
    voMipmap* fThumbnail = nullptr;       // borrowed
    voClothingItem* fAccessory = nullptr; // borrowed; worn and removed with this item
    uint8_t fDefaultTint1[3] = {255, 255, 255};
    uint8_t fDefaultTint2[3] = {255, 255, 255};
    ST::string fAccessoryName; // set by item tools; preferred when writing

private:
    // Stores a texture for the element at index, growing both lists.
    void ISetTexture(size_t index, const ST::string& name, uint32_t layer, voMipmap* mip);
    void IRefuse(const char* why);
};

class voClothingBase : public crKeyedObject {
    VO_CREATABLE(voClothingBase, crKeyedObject)
public:
    voClothingBase() = default;

    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    bool MsgReceive(voMessage* msg) override;

    ST::string fName;
    voMipmap* fBaseTexture = nullptr; // borrowed
    ST::string fLayoutName;           // the texture layout the base is drawn in
};
