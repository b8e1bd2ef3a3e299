/*
 * Loads, saves and links the clothing an avatar can wear, and answers which items go together.
 * Read takes the plain fields straight from the stream but only requests the objects named by
 * keys; they arrive as reference messages, and MsgReceive puts each in its slot or empties the
 * slot again. The index and layer that Read packs into a message are what MsgReceive later uses to
 * find the slot, so the two must agree. Write mirrors the byte order of Read, and a change to one
 * needs the same change in the other.
 */
#include "voAvatar/voClothingItem.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "voAvatar/voClothingMgr.h"
#include "voDrawable/voSharedMesh.h"
#include "voGImage/voMipmap.h"
#include "voMessage/voClothingMsg.h"
#include "voResMgr/voKeyFinder.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>

namespace {

// Contexts are tested with a bitwise and, so one of these bits is enough to fill a slot.
constexpr uint8_t kAttach = voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace;
// Tested after kAttach wherever both apply; a context with bits from neither mask leaves the slots
// as they are.
constexpr uint8_t kDetach = voRefMsg::kOnDestroy | voRefMsg::kOnRemove;

// Faces first, accessories last, the rest between.
int WearRank(uint8_t type) {
    // Lower ranks are put on first: a face gives 0, an accessory 2, and a type not named here 1.
    if (type == voClothingMgr::kTypeFace)
        return 0;
    if (type == voClothingMgr::kTypeAccessory)
        return 2;
    return 1;
}

} // namespace

// Compares the two tints exactly, alpha included, with no tolerance for rounding.
bool voClothingItemOptions::IsMatch(const voClothingItemOptions& other) const {
    return fTint1.r == other.fTint1.r && fTint1.g == other.fTint1.g && fTint1.b == other.fTint1.b &&
           fTint1.a == other.fTint1.a && fTint2.r == other.fTint2.r && fTint2.g == other.fTint2.g &&
           fTint2.b == other.fTint2.b && fTint2.a == other.fTint2.a;
}

// ---------------------------------------------------------------------------
// voClothingItem

voClothingItem::voClothingItem() = default;
// The layer arrays are owned and go with the item. The mipmaps and meshes are plain pointers
// filled in by reference messages and are not deleted here.
voClothingItem::~voClothingItem() = default;

// Two items of one type exclude each other, except accessories, which can be worn together in any
// number. The argument must not be null.
bool voClothingItem::CanWearWith(const voClothingItem* other) const {
    return fType != other->fType || (fType == voClothingMgr::kTypeAccessory &&
                                     other->fType == voClothingMgr::kTypeAccessory);
}

// A strict order: two items of equal rank are not before each other in either direction, so their
// relative order is left to the caller.
bool voClothingItem::WearBefore(const voClothingItem* other) const {
    return WearRank(fType) < WearRank(other->fType);
}

// One element whose base layer has an alpha channel is enough. Elements without a layer array and
// empty base slots are passed over, so an item whose textures have not arrived gives false.
bool voClothingItem::HasBaseAlpha() const {
    for (const auto& layers : fTextures) {
        if (!layers)
            continue;
        const voMipmap* base = (*layers)[voClothingLayers::kLayerBase];
        if (base && (base->GetFlags() & voBitmap::kAlphaChannelFlag))
            return true;
    }
    return false;
}

// Compares the mesh pointers level by level, not the geometry. Two items with no meshes at all
// count as the same.
bool voClothingItem::HasSameMeshes(const voClothingItem* other) const {
    return fMeshes == other->fMeshes;
}

// Reports the reason but undoes nothing: the caller returns at once, and the fields and references
// read up to then stay.
void voClothingItem::IRefuse(const char* why) {
    voStatusLog::RefuseRecord(ClassName(), why);
}

void voClothingItem::Read(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Read(stream, mgr);
    // The checked reader and the resource manager take turns on the same stream, so the order of
    // the calls below is the record's layout.
    crCheckedReader in(stream);

    // The chain stops at the first read that fails. Invalid text in a name is substituted rather
    // than making the record fail.
    if (!in.SafeString(&fName, ST::substitute_invalid) || !in.Byte(&fGroup) || !in.Byte(&fType) ||
        !in.Byte(&fTileset) || !in.Byte(&fSortOrder) ||
        !in.SafeString(&fCustomText, ST::substitute_invalid) ||
        !in.SafeString(&fDescription, ST::substitute_invalid))
        return IRefuse("header cut short");

    uint8_t hasThumb = 0;
    if (!in.Byte(&hasThumb))
        return IRefuse("thumbnail flag cut short");
    // The key is present only when the flag is nonzero. Index -1 marks nothing: MsgReceive knows
    // the thumbnail by its being a mipmap.
    if (hasThumb)
        mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, -1),
                             voRefFlags::kActiveRef);

    // Each element takes at least its name's length word and a layer count.
    uint32_t numElements = 0;
    // Checked before the arrays grow, so a false count cannot force a huge allocation: 1000
    // elements need at least 3000 bytes and are refused when 50 are left.
    if (!in.LE32(&numElements) || !in.Fits(numElements, 3))
        return IRefuse("element count exceeds the bytes left");
    for (uint32_t i = 0; i < numElements; ++i) {
        ST::string elementName;
        uint8_t numLayers = 0;
        if (!in.SafeString(&elementName, ST::substitute_invalid) || !in.Byte(&numLayers))
            return IRefuse("element cut short");
        // Extend by hand so that the names read stay when no texture comes.
        if (fElementNames.size() <= i) {
            fElementNames.resize(i + 1);
            fTextures.resize(i + 1);
        }
        fElementNames[i] = elementName;
        // A layer entry is its number and at least the key's presence byte.
        if (!in.Fits(numLayers, 2))
            return IRefuse("layer count exceeds the bytes left");
        for (uint8_t j = 0; j < numLayers; ++j) {
            uint8_t layer = 0;
            if (!in.Byte(&layer))
                return IRefuse("layer cut short");
            // A slot the item does not have: read past the key, keep nothing.
            if (layer >= voClothingLayers::kLayerMax) {
                // Without this read, the next layer number would be taken from the middle of the
                // key.
                mgr->ReadKey(stream);
                continue;
            }
            // The element index travels as the message's index and the layer in its own field. The
            // name is left empty because fElementNames already has it, and ISetTexture keeps a
            // name that is set.
            mgr->ReadKeyNotifyMe(stream,
                                 new voElementRefMsg(GetKey(), voRefMsg::kOnCreate,
                                                     static_cast<int32_t>(i), -1, ST::string(),
                                                     layer),
                                 voRefFlags::kActiveRef);
        }
    }
    // Reached only when every element was read, so a refusal in the loop leaves fElements as it
    // was.
    fElements.assign(numElements, nullptr);

    // One flag per level of detail, with a key after it when set. The level becomes the message's
    // index, which MsgReceive uses as the slot in fMeshes.
    for (int lod = 0; lod < kMaxNumLODLevels; ++lod) {
        uint8_t hasMesh = 0;
        if (!in.Byte(&hasMesh))
            return IRefuse("mesh flag cut short");
        if (hasMesh)
            mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, lod, -1),
                                 voRefFlags::kActiveRef);
    }

    // Every loaded item registers with the manager here.
    if (voClothingMgr* clothingMgr = voClothingMgr::GetClothingMgr())
        mgr->SendRef(GetKey(), new voGenRefMsg(clothingMgr->GetKey(), voRefMsg::kOnCreate, -1, -1),
                     voRefFlags::kActiveRef);

    // The accessory. Its key has no flag in front, and MsgReceive tells it from the thumbnail by
    // its type, since both carry index -1.
    mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, -1),
                         voRefFlags::kActiveRef);

    // All six bytes are read before either tint changes, so a short record leaves both as they
    // were. Bytes 10, 20, 30, 40, 50, 60 give tint 1 as 10, 30, 50 and tint 2 as 20, 40, 60.
    uint8_t tints[6] = {};
    if (!in.Bytes(sizeof(tints), tints))
        return IRefuse("default tints cut short");
    // Stored interleaved: red 1, red 2, green 1, green 2, blue 1, blue 2.
    for (int c = 0; c < 3; ++c) {
        fDefaultTint1[c] = tints[c * 2];
        fDefaultTint2[c] = tints[c * 2 + 1];
    }
}

void voClothingItem::Write(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Write(stream, mgr);

    stream->WriteSafeString(fName);
    stream->WriteByte(fGroup);
    stream->WriteByte(fType);
    stream->WriteByte(fTileset);
    stream->WriteByte(fSortOrder);
    stream->WriteSafeString(fCustomText);
    stream->WriteSafeString(fDescription);

    stream->WriteByte(fThumbnail ? 1 : 0);
    if (fThumbnail)
        mgr->WriteKey(stream, fThumbnail);

    // Elements that never received a texture have no layer array and are
    // not written; the count follows.
    const auto filled = static_cast<uint32_t>(
        std::count_if(fTextures.begin(), fTextures.end(), [](const auto& l) { return !!l; }));
    // Must equal the number of elements the loop below writes, or Read loses its place. With
    // textures in elements 0 and 2 only, the count is 2 and they read back as elements 0 and 1.
    stream->WriteLE32(filled);
    for (size_t i = 0; i < fTextures.size(); ++i) {
        const LayerArray* layers = fTextures[i].get();
        if (!layers)
            continue;
        stream->WriteSafeString(i < fElementNames.size() ? fElementNames[i] : ST::string());
        // Counts the filled slots, since each layer is stored with its own number. Layers 0 and 3
        // give a count of 2, then 0 and its key, then 3 and its key.
        const auto numLayers = static_cast<uint8_t>(
            std::count_if(layers->begin(), layers->end(), [](voMipmap* m) { return !!m; }));
        stream->WriteByte(numLayers);
        for (uint8_t j = 0; j < voClothingLayers::kLayerMax; ++j) {
            if ((*layers)[j]) {
                stream->WriteByte(j);
                mgr->WriteKey(stream, (*layers)[j]);
            }
        }
    }

    // Empty levels still write their zero byte, because Read expects a flag for every level.
    for (voSharedMesh* mesh : fMeshes) {
        stream->WriteByte(mesh ? 1 : 0);
        if (mesh)
            mgr->WriteKey(stream, mesh);
    }

    // The accessory is found by name when an item tool set one; otherwise
    // the attached accessory is written, so that an item read from a page
    // and written again keeps its link.
    voKey accessoryKey;
    if (!fAccessoryName.empty())
        accessoryKey = voKeyFinder::Instance().StupidSearch(
            "GlobalClothing", "", voClothingItem::Index(), ST::string("CItm_") + fAccessoryName);
    else if (fAccessory)
        accessoryKey = fAccessory->GetKey();
    // Written even when no accessory was found, because Read always takes a key at this point.
    mgr->WriteKey(stream, accessoryKey);

    const uint8_t tints[6] = {fDefaultTint1[0], fDefaultTint2[0], fDefaultTint1[1],
                              fDefaultTint2[1], fDefaultTint1[2], fDefaultTint2[2]};
    stream->Write(sizeof(tints), tints);
}

// Grows the arrays as needed, so textures may arrive in any order. The caller must have checked
// layer, which is used as an index unchecked.
void voClothingItem::ISetTexture(size_t index, const ST::string& name, uint32_t layer,
                                 voMipmap* mip) {
    if (fTextures.size() <= index)
        fTextures.resize(index + 1);
    if (fElementNames.size() <= index)
        fElementNames.resize(index + 1);
    // The first name given wins; a later texture for the same element does not rename it.
    if (fElementNames[index].empty())
        fElementNames[index] = name;
    if (!fTextures[index]) {
        fTextures[index] = std::make_unique<LayerArray>();
        fTextures[index]->fill(nullptr);
    }
    (*fTextures[index])[layer] = mip;
}

// Sorts an arriving or leaving reference by message type and then by the kind of object it
// carries. What matches no slot here goes on to the base class.
bool voClothingItem::MsgReceive(voMessage* msg) {
    if (auto* eRef = voElementRefMsg::ConvertNoRef(msg)) {
        if (voMipmap* mip = voMipmap::ConvertNoRef(eRef->GetRef())) {
            const int32_t index = eRef->GetWhich();
            // A slot outside the element's ten layers or a negative index
            // names nothing the item holds.
            if (index < 0 || eRef->fLayer >= voClothingLayers::kLayerMax)
                return true;
            const auto i = static_cast<size_t>(index);
            if (eRef->GetContext() & kAttach) {
                // Detaching never grows the arrays: an element that holds no layers has nothing to
                // clear.
                ISetTexture(i, eRef->fElementName, eRef->fLayer, mip);
            } else if ((eRef->GetContext() & kDetach) && i < fTextures.size() && fTextures[i]) {
                (*fTextures[i])[eRef->fLayer] = nullptr;
            }
            return true;
        }
    }
    if (auto* ref = voGenRefMsg::ConvertNoRef(msg)) {
        const bool attach = (ref->GetContext() & kAttach) != 0;
        const bool detach = (ref->GetContext() & kDetach) != 0;
        if (auto* mesh = voSharedMesh::ConvertNoRef(ref->GetRef())) {
            const int32_t lod = ref->GetWhich();
            // The index comes from the message, so it is checked before it reaches fMeshes; one
            // out of range is consumed without effect.
            if (lod >= 0 && lod < kMaxNumLODLevels) {
                if (attach)
                    fMeshes[lod] = mesh;
                else if (detach)
                    fMeshes[lod] = nullptr;
            }
            return true;
        }
        if (auto* mip = voMipmap::ConvertNoRef(ref->GetRef())) {
            if (attach)
                fThumbnail = mip;
            else if (detach)
                fThumbnail = nullptr;
            return true;
        }
        if (auto* item = voClothingItem::ConvertNoRef(ref->GetRef())) {
            if (attach)
                fAccessory = item;
            else if (detach)
                fAccessory = nullptr;
            return true;
        }
    }
    return crKeyedObject::MsgReceive(msg);
}

// ---------------------------------------------------------------------------
// voClothingBase

void voClothingBase::Read(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Read(stream, mgr);
    crCheckedReader in(stream);
    uint8_t hasTexture = 0;
    // A failure here returns before the texture is requested, as the flag cannot be relied on.
    if (!in.SafeString(&fName, ST::substitute_invalid) || !in.Byte(&hasTexture)) {
        voStatusLog::RefuseRecord(ClassName(), "header cut short");
        return;
    }
    if (hasTexture)
        mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, -1),
                             voRefFlags::kActiveRef);
    // Follows the optional key, so a failure at this point leaves the name and the texture request
    // in force.
    if (!in.SafeString(&fLayoutName, ST::substitute_invalid))
        voStatusLog::RefuseRecord(ClassName(), "layout name cut short");
}

void voClothingBase::Write(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Write(stream, mgr);
    stream->WriteSafeString(fName);
    // Reflects the texture held at this moment; with none attached, Read finds a zero flag and
    // goes straight to the layout name.
    stream->WriteByte(fBaseTexture ? 1 : 0);
    if (fBaseTexture)
        mgr->WriteKey(stream, fBaseTexture);
    stream->WriteSafeString(fLayoutName);
}

bool voClothingBase::MsgReceive(voMessage* msg) {
    // There is a single texture slot, so the message's index is not looked at. Generic references
    // end here, and other messages go to the base class.
    if (auto* ref = voGenRefMsg::ConvertNoRef(msg)) {
        if (ref->GetContext() & kAttach)
            fBaseTexture = voMipmap::ConvertNoRef(ref->GetRef());
        else if (ref->GetContext() & kDetach)
            fBaseTexture = nullptr;
        return true;
    }
    return crKeyedObject::MsgReceive(msg);
}
