/*
 * Moves an avatar's look between a voClothingOutfit and a state record, in both directions. Going
 * out, IPutCurrentStateIn finds the outfit and PutOutfitIn fills the record, one
 * PutSingleItemIntoSDR call per worn item. Coming in, ISetCurrentStateFrom strips the outfit and
 * hands the wardrobe and appearance records to HandleSingleSDR, which tells them apart by
 * descriptor name. Variables that a record lacks are skipped in both directions. The one piece of
 * state kept between calls is the borrowed outfit pointer.
 */
#include "voAvatar/voClothingSDLModifier.h"

#include "vnNetCommon/voSynchedObject.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voClothingItem.h"
#include "voAvatar/voClothingOutfit.h"
#include "voSDL/voSDStateVariable.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voSDL/voStateDataRecord.h"
#include "voSDL/voStateDescriptor.h"

#include <algorithm>
#include <array>

namespace {

// Bounds the face blends both ways: a sent list is allocated to this length, and a received one is
// read no further than this.
constexpr int kNumSkinBlends = 6;

// The three colour bytes of a variable that was set, as 0..1 values.
bool GetColor(const voStateDataRecord* rec, const char* name, float* rgb) {
    // The count check comes before Get because bytes has room for three values only. On a false
    // return rgb has not been written, so a caller must not use it.
    voSimpleStateVariable* var = rec->FindVar(name);
    uint8_t bytes[3] = {};
    if (!var || !var->IsUsed() || var->GetVarDescriptor()->GetAtomicCount() != 3 ||
        !var->Get(bytes))
        return false;
    for (int i = 0; i < 3; ++i)
        rgb[i] = bytes[i] / 255.f;
    return true;
}

// Does nothing when the record has no such variable or it does not hold three values. Alpha is not
// sent; HandleSingleSDR puts 1 in its place when it fills a closet entry.
void SetColor(voStateDataRecord* rec, const char* name, const crColorRGBA& color) {
    voSimpleStateVariable* var = rec->FindVar(name);
    if (!var || var->GetVarDescriptor()->GetAtomicCount() != 3)
        return;
    const uint8_t bytes[3] = {voClothingSDLModifier::ToByte(color.r),
                              voClothingSDLModifier::ToByte(color.g),
                              voClothingSDLModifier::ToByte(color.b)};
    var->Set(bytes);
}

} // namespace

// For example, 0.5 gives 127.5 and travels as 127, 1.7 is held to 1 and gives 255, and -0.2 gives
// 0. The negated test also sends NaN to 0, which a plain "value <= 0" would let through to the
// cast.
uint8_t voClothingSDLModifier::ToByte(float value) {
    // Cut toward zero, as the other clients read it; a value outside 0..1
    // (a tint from a script) is held to the byte's range first.
    if (!(value > 0.f))
        return 0;
    return static_cast<uint8_t>(std::min(value, 1.f) * 255.f);
}

// Adds to the caller's flags and clears none of them.
uint32_t voClothingSDLModifier::IApplyModFlags(uint32_t sendFlags) {
    return sendFlags | voSynchedObject::kDontPersistOnServer | voSynchedObject::kIsAvatarState;
}

voClothingOutfit* voClothingSDLModifier::GetClothingOutfit() {
    if (fClothingOutfit)
        return fClothingOutfit;
    voSceneObject* so = GetTarget();
    if (!so)
        return nullptr;
    // The search ends at the first armature even if that one has no outfit. In that case null is
    // stored, so the next call searches again rather than remembering the failure.
    for (size_t i = 0; i < so->GetNumModifiers(); ++i) {
        if (auto* avatar = voArmatureMod::ConvertNoRef(so->GetModifier(i))) {
            fClothingOutfit = avatar->GetClothingOutfit();
            return fClothingOutfit;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Single records

void voClothingSDLModifier::PutSingleItemIntoSDR(const voClosetItem& entry,
                                                 voStateDataRecord* rec) {
    if (!rec)
        return;
    // An entry without an item writes a null key, so a reused record does not keep the key of an
    // earlier item. HandleSingleSDR ignores a record whose key is null.
    if (voSimpleStateVariable* item = rec->FindVar(kStrItem))
        item->Set(entry.fItem ? entry.fItem->GetKey() : voKey());
    SetColor(rec, kStrTint, entry.fOptions.fTint1);
    SetColor(rec, kStrTint2, entry.fOptions.fTint2);
}

void voClothingSDLModifier::HandleSingleSDR(const voStateDataRecord* rec, voClothingOutfit* outfit,
                                            voClosetItem* entry) {
    if (!rec || !rec->GetDescriptor())
        return;
    const ST::string& kind = rec->GetDescriptor()->GetName();
    if (kind == kStrClothingDescName) {
        // The item must be known before the tints, since TintItem needs it. If the key is unset,
        // null or not loaded, the method returns here and the tints are left unread too.
        voSimpleStateVariable* var = rec->FindVar(kStrItem);
        voKey key;
        if (!var || !var->IsUsed() || !var->Get(&key) || !key)
            return;
        voClothingItem* item = voClothingItem::ConvertNoRef(key->ObjectIsLoaded());
        if (!item)
            return;
        if (outfit)
            outfit->AddItem(item, false, false, false);
        if (entry)
            entry->fItem = item;
        // The tints are retried: the item's reference, which wears it,
        // arrives after the add message.
        const std::array<std::pair<const char*, uint8_t>, 2> tints = {
            {{kStrTint, voClothingLayers::kLayerTint1},
             {kStrTint2, voClothingLayers::kLayerTint2}}};
        // A tint that the record does not carry is passed over, so the outfit and the entry keep
        // the colour they had for that layer.
        for (const auto& [name, layer] : tints) {
            float rgb[3];
            if (!GetColor(rec, name, rgb))
                continue;
            if (outfit)
                outfit->TintItem(item, rgb[0], rgb[1], rgb[2], false, false, false, true, layer);
            if (entry) {
                crColorRGBA& tint = layer == voClothingLayers::kLayerTint1 ? entry->fOptions.fTint1
                                                                           : entry->fOptions.fTint2;
                tint = crColorRGBA(rgb[0], rgb[1], rgb[2], 1.f);
            }
        }
    } else if (kind == kStrAppearanceDescName) {
        if (!outfit)
            return;
        float rgb[3];
        if (GetColor(rec, kStrSkinTint, rgb))
            outfit->TintSkin(rgb[0], rgb[1], rgb[2], false, false);
        voSimpleStateVariable* blends = rec->FindVar(kStrFaceBlends);
        if (blends && blends->IsUsed()) {
            // With 4 weights in the record, blends 0 to 3 are set and 4 and 5 stay as they were;
            // with 9, the last three are ignored. A byte of 51 becomes a weight of 0.2.
            const int n = std::min(blends->GetCount(), kNumSkinBlends);
            for (int i = 0; i < n; ++i) {
                uint8_t weight = 0;
                if (blends->Get(&weight, i))
                    outfit->SetSkinBlendWeight(i, weight / 255.f);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Whole state

void voClothingSDLModifier::IPutCurrentStateIn(voStateDataRecord* dst) {
    // Without an outfit the record is left as it was, because PutOutfitIn returns at once on null.
    PutOutfitIn(GetClothingOutfit(), dst);
}

void voClothingSDLModifier::PutOutfitIn(voClothingOutfit* outfit, voStateDataRecord* dst) {
    if (!outfit || !dst)
        return;

    if (voSDStateVariable* wardrobe = dst->FindSDVar(kStrWardrobe)) {
        // The two lists run in parallel: options[i] holds the tints of items[i]. They must be
        // equally long and hold no null option, since each one is dereferenced below.
        const auto& items = outfit->GetItemList();
        const auto& options = outfit->GetOptionList();
        const int count = static_cast<int>(items.size());
        // Matching the count exactly keeps records of items since taken off from staying in the
        // wardrobe.
        if (wardrobe->GetCount() != count)
            wardrobe->Alloc(count);
        for (int i = 0; i < count; ++i) {
            voClosetItem entry;
            entry.fItem = items[size_t(i)];
            entry.fOptions = *options[size_t(i)];
            PutSingleItemIntoSDR(entry, wardrobe->GetStateDataRecord(i));
        }
    }

    if (voSDStateVariable* appearance = dst->FindSDVar(kStrAppearance)) {
        // A list of open length has no first record until one is made.
        if (appearance->GetCount() == 0)
            appearance->Resize(1);
        if (voStateDataRecord* rec = appearance->GetStateDataRecord(0)) {
            SetColor(rec, kStrSkinTint, outfit->GetSkinTint());
            if (voSimpleStateVariable* blends = rec->FindVar(kStrFaceBlends)) {
                if (blends->GetCount() != kNumSkinBlends)
                    blends->Alloc(kNumSkinBlends);
                // Reading here goes by layer number, counted from kLayerSkinBlend1, while
                // SetSkinBlendWeight on the receiving side takes the plain index 0 to 5. Both
                // stand for the same position in the list.
                for (int i = 0; i < kNumSkinBlends; ++i)
                    blends->Set(ToByte(outfit->GetSkinBlend(
                                    uint8_t(voClothingLayers::kLayerSkinBlend1 + i))),
                                i);
            }
        }
    }

    if (voSimpleStateVariable* anim = dst->FindVar(kStrLinkInAnim)) {
        if (voArmatureMod* avatar = outfit->GetAvatar())
            anim->Set(avatar->GetLinkInAnimKey());
    }
}

void voClothingSDLModifier::ISetCurrentStateFrom(const voStateDataRecord* src) {
    voClothingOutfit* outfit = GetClothingOutfit();
    if (!outfit || !src)
        return;
    // Stripping comes first so that an accessory missing from the record does not stay on beside
    // the received items.
    outfit->StripAccessories();
    if (voSDStateVariable* wardrobe = src->FindSDVar(kStrWardrobe)) {
        for (int i = 0; i < wardrobe->GetCount(); ++i)
            HandleSingleSDR(wardrobe->GetStateDataRecord(i), outfit);
    }
    if (voSDStateVariable* appearance = src->FindSDVar(kStrAppearance))
        HandleSingleSDR(appearance->GetStateDataRecord(0), outfit);
    // Called once, after the items, tints and blends are all in, so the update covers the complete
    // new look.
    outfit->ForceUpdate(true);

    voSimpleStateVariable* anim = src->FindVar(kStrLinkInAnim);
    voArmatureMod* avatar = outfit->GetAvatar();
    voKey key;
    // Unlike an item key, a null key that Get delivers is passed on to the avatar.
    if (anim && anim->IsUsed() && avatar && anim->Get(&key))
        avatar->SetLinkInAnimKey(key);
}
