// voClothingSDLModifier: the state glue between an avatar's outfit and its
// "Clothing" record.
//
// Sending, it writes the worn items with their tints ("wardrobe"), the skin
// tint and face blends ("appearance") and the avatar's link-in animation
// into the record; receiving, it dresses the outfit from the record that
// the owning player's client sent. The two single-record operations are
// shared with the closet and the outfit's persistence, which keep the same
// "clothingItem" and "appearanceOptions" records in the player's store.
// Colours and weights travel as bytes: 255 times the value, cut toward
// zero, and read back as byte / 255.
//
// Sits on the avatar's scene object; the outfit is borrowed (found through
// the target's armature on first use and kept). Main thread only.
#pragma once

#include "voSDL/voSDLModifier.h"

#include <cstdint>

class voClosetItem;
class voClothingOutfit;
class voStateDataRecord;

class voClothingSDLModifier : public voSDLModifier {
    VO_CREATABLE(voClothingSDLModifier, voSDLModifier)
public:
    // Variable and description names of the records.
    static constexpr const char* kStrWardrobe = "wardrobe";
    static constexpr const char* kStrAppearance = "appearance";
    static constexpr const char* kStrLinkInAnim = "linkInAnim";
    static constexpr const char* kStrClothingDescName = "clothingItem";
    static constexpr const char* kStrAppearanceDescName = "appearanceOptions";
    static constexpr const char* kStrItem = "item";
    static constexpr const char* kStrTint = "tint";
    static constexpr const char* kStrTint2 = "tint2";
    static constexpr const char* kStrSkinTint = "skinTint";
    static constexpr const char* kStrFaceBlends = "faceBlends";

    voClothingSDLModifier() = default;

    const char* GetSDLName() const override { return "Clothing"; }
    static const char* GetClothingItemSDRName() { return kStrClothingDescName; }

    // The outfit served: the kept one, else that of the first armature on
    // the target (then kept); null without either.
    voClothingOutfit* GetClothingOutfit();
    void SetClothingOutfit(voClothingOutfit* outfit) { fClothingOutfit = outfit; }

    // Fills a "clothingItem" record with the entry's item and two tints.
    static void PutSingleItemIntoSDR(const voClosetItem& entry, voStateDataRecord* rec);
    // Applies one "clothingItem" or "appearanceOptions" record to the
    // outfit and/or the closet entry (either may be null); other records,
    // and items that are not loaded, change nothing.
    static void HandleSingleSDR(const voStateDataRecord* rec, voClothingOutfit* outfit,
                                voClosetItem* entry = nullptr);

    // Fills a "Clothing" record from the outfit (the state send and the
    // outfit's saving share it).
    static void PutOutfitIn(voClothingOutfit* outfit, voStateDataRecord* dst);

    // The byte a colour component or weight travels as.
    static uint8_t ToByte(float value);

    // Public for the outfit, which stores the same records in the player's
    // persistent store.
    void IPutCurrentStateIn(voStateDataRecord* dst) override;
    void ISetCurrentStateFrom(const voStateDataRecord* src) override;

protected:
    // Avatar state, never kept by the server.
    uint32_t IApplyModFlags(uint32_t sendFlags) override;

private:
    voClothingOutfit* fClothingOutfit = nullptr; // borrowed
};
