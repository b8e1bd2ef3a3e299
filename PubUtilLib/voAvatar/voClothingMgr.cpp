/*
 * Keeps the list of loaded clothing items and answers lookups on it, stores the player's closet,
 * and swaps the player's body. Init builds the element table before any layout or item looks names
 * up in it. An item's reference message then reaches MsgReceive, which ties its element names to
 * the table and inserts it by sort order; a later destroy or remove message takes it out. The
 * lookups walk that one list from the front, so where several items fit, the lowest sort order
 * wins. The closet methods turn entries into state records held by vault nodes, and back again.
 */
#include "voAvatar/voClothingMgr.h"

#include "CoreLib/crStream.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voClothingOutfit.h"
#include "voAvatar/voClothingSDLModifier.h"
#include "voSDL/voSDL.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voSDL/voStateDataRecord.h"
#include "voSDL/voStateDescriptor.h"
#include "voVault/voVaultInterface.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// voClothingElement

void voClothingElement::GetElements(std::vector<std::unique_ptr<voClothingElement>>& out) {
    struct Row {
        const char* name;
        uint32_t x, y, w, h;
    };
    // Each row is a name, the left and top edge, then width and height in texels. No two
    // rectangles overlap and none leaves the 1024 by 1024 square: Legs starts at 512, 512 and ends
    // at 1024, 1024. Keep both true when adding a row. Items find their element by the exact name,
    // so renaming a row keeps items that use the old name out of the list.
    static constexpr Row kRows[] = {
        {"Chest", 768, 0, 256, 512},      {"Arm", 512, 192, 256, 128},
        {"Face", 0, 256, 512, 256},       {"Eye", 64, 704, 64, 64},
        {"Extra Hair", 256, 0, 256, 256}, {"Hat", 0, 0, 256, 256},
        {"Foot", 0, 768, 256, 256},       {"Legs", 512, 512, 512, 512},
        {"LOD", 64, 640, 64, 64},         {"Finger", 128, 640, 128, 128},
        {"Palm", 0, 512, 256, 128},       {"Player Book", 256, 512, 256, 128},
        {"Glasses", 384, 640, 128, 128},  {"Tak", 256, 640, 128, 128},
    };
    for (const Row& row : kRows)
        out.push_back(std::make_unique<voClothingElement>(row.name, row.x, row.y, row.w, row.h));
}

// ---------------------------------------------------------------------------
// voClothingMgr

const char* const voClothingMgr::GroupStrings[kMaxGroup] = {"Male Clothing", "Female Clothing",
                                                            "(No Clothing Options)"};
// The order must follow the Type enum, since the type is the index: kTypeLeftFoot is 6 and picks
// "LeftFoot".
const char* const voClothingMgr::TypeStrings[kMaxType] = {"Pants",     "Shirt",     "LeftHand",
                                                          "RightHand", "Face",      "Hair",
                                                          "LeftFoot",  "RightFoot", "Accessory"};

voClothingMgr* voClothingMgr::fInstance = nullptr;

voClothingMgr::voClothingMgr() = default;

// The items belong to their pages; only the list goes.
voClothingMgr::~voClothingMgr() {
    // DeInit has already cleared the pointer by this time; the test covers a manager deleted in
    // another way, which must not leave fInstance dangling.
    if (fInstance == this)
        fInstance = nullptr;
}

void voClothingMgr::Init() {
    // A second call keeps the existing manager and its list.
    if (fInstance)
        return;
    fInstance = new voClothingMgr;
    fInstance->RegisterAs(kClothingMgr_KEY);
    fInstance->IInit();
}

void voClothingMgr::DeInit() {
    if (!fInstance)
        return;
    // The fixed key holds the manager's reference: letting it go deletes it.
    voClothingMgr* mgr = fInstance;
    // Cleared before the key is released, so GetClothingMgr returns null while the manager is
    // being destroyed. After UnRegisterAs the local pointer must not be used either.
    fInstance = nullptr;
    mgr->UnRegisterAs(kClothingMgr_KEY);
}

void voClothingMgr::IInit() {
    // The elements come first because the layout below is filled by looking names up among them.
    voClothingElement::GetElements(fElements);
    // None of these names is in the element table, so the layout holds ten
    // empty entries; nothing reads them, but the layout stays as it is made.
    auto layout = std::make_unique<voClothingLayout>("BasicHuman", 1024);
    for (const char* name : {"shirt-chest", "shirt-sleeve", "face", "eyeball", "shoe-top",
                             "shoe-bottom", "pants", "hand-LOD", "hand-square", "hand-wide"})
        layout->fElements.push_back(FindElementByName(name));
    fLayouts.push_back(std::move(layout));
}

// Exact, case-sensitive match. The pointer stays good for the manager's life, since the table
// holds each element through its own unique_ptr.
voClothingElement* voClothingMgr::FindElementByName(const ST::string& name) const {
    for (const auto& element : fElements) {
        if (element->fName == name)
            return element.get();
    }
    return nullptr;
}

// Names are not checked for uniqueness when items register, so the first match in sort order is
// returned.
voClothingItem* voClothingMgr::FindItemByName(const ST::string& name) const {
    if (name.empty())
        return nullptr;
    for (voClothingItem* item : fItems) {
        if (item->fName == name)
            return item;
    }
    return nullptr;
}

// Appends in sort order and leaves what the caller already had in the vector.
void voClothingMgr::GetItemsByGroup(uint8_t group, std::vector<voClothingItem*>& out) const {
    for (voClothingItem* item : fItems) {
        if (item->fGroup == group)
            out.push_back(item);
    }
}

void voClothingMgr::GetAllWithSameMesh(voClothingItem* item,
                                       std::vector<voClothingItem*>& out) const {
    for (voClothingItem* listed : fItems) {
        if (item->HasSameMeshes(listed))
            out.push_back(listed);
    }
}

void voClothingMgr::FilterUniqueMeshes(std::vector<voClothingItem*>& items) {
    // Each pass keeps item i and drops later items with the same meshes. With meshes A, B, A, C
    // the first pass removes the third item and leaves A, B, C. The size is read again on every
    // pass because the vector shrinks.
    for (size_t i = 0; i < items.size(); ++i) {
        voClothingItem* kept = items[i];
        auto last = std::remove_if(items.begin() + static_cast<std::ptrdiff_t>(i) + 1, items.end(),
                                   [kept](voClothingItem* x) { return kept->HasSameMeshes(x); });
        items.erase(last, items.end());
    }
}

bool voClothingMgr::IsLRMatch(const voClothingItem* first, const voClothingItem* second) {
    // Only hands and feet have an opposite; for other types the switch returns false at once.
    uint8_t opposite = kMaxType;
    switch (first->fType) {
    case kTypeLeftHand:
        opposite = kTypeRightHand;
        break;
    case kTypeRightHand:
        opposite = kTypeLeftHand;
        break;
    case kTypeLeftFoot:
        opposite = kTypeRightFoot;
        break;
    case kTypeRightFoot:
        opposite = kTypeLeftFoot;
        break;
    default:
        return false;
    }
    // The sizes must agree before the loop, which indexes both lists by the first item's count.
    if (second->fType != opposite || first->fTextures.size() != second->fTextures.size())
        return false;
    for (size_t i = 0; i < first->fTextures.size(); ++i) {
        const voClothingItem::LayerArray* a = first->fTextures[i].get();
        const voClothingItem::LayerArray* b = second->fTextures[i].get();
        // An element without textures equals an all-empty one.
        for (size_t layer = 0; layer < voClothingLayers::kLayerMax; ++layer) {
            // Compares mipmap pointers, not pixels: two textures that look alike but are separate
            // objects do not match.
            if ((a ? (*a)[layer] : nullptr) != (b ? (*b)[layer] : nullptr))
                return false;
        }
    }
    return true;
}

voClothingItem* voClothingMgr::GetLRMatch(const voClothingItem* item) const {
    for (voClothingItem* listed : fItems) {
        if (IsLRMatch(item, listed))
            return listed;
    }
    return nullptr;
}

// Messages that carry no clothing item go to the base class. An item's message is used up here,
// whether or not the list changes.
bool voClothingMgr::MsgReceive(voMessage* msg) {
    auto* ref = voGenRefMsg::ConvertNoRef(msg);
    voClothingItem* item = ref ? voClothingItem::ConvertNoRef(ref->GetRef()) : nullptr;
    if (!item)
        return crKeyedObject::MsgReceive(msg);

    const uint8_t context = ref->GetContext();
    if (context & voRefMsg::kOnCreate) {
        // An item naming an element the table lacks is never listed.
        item->fElements.resize(item->fElementNames.size());
        // Pointers go in at the same index as their names, so fElements and fElementNames stay
        // parallel.
        for (size_t i = 0; i < item->fElementNames.size(); ++i) {
            item->fElements[i] = FindElementByName(item->fElementNames[i]);
            if (!item->fElements[i])
                return true;
        }
        // The creation notice can come twice (once when the request is made
        // and once when the item's own load completes); list it once.
        if (std::find(fItems.begin(), fItems.end(), item) != fItems.end())
            return true;
        // Stops at the first listed item whose order is not lower, so a newcomer goes in front of
        // its equals: adding 3 to 1, 3, 5 puts it at index 1.
        auto at = std::find_if(fItems.begin(), fItems.end(), [item](voClothingItem* listed) {
            return listed->fSortOrder >= item->fSortOrder;
        });
        fItems.insert(at, item);
    } else if (context & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) {
        // An item that was never listed, for example because of an unknown element name, is simply
        // not found here.
        auto it = std::find(fItems.begin(), fItems.end(), item);
        if (it != fItems.end())
            fItems.erase(it);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Closet

namespace {

// A "clothingItem" record: the item's key and its two tints (alpha 1).
bool DecodeClosetItem(const voVaultSDLNode& node, voClosetItem* out) {
    // A true result only means that the record could be decoded. The item may still be null, which
    // is why GetClosetItems filters once more.
    std::unique_ptr<voStateDataRecord> rec = voClothingOutfit::DecodeRecord(node.fBlob);
    if (!rec)
        return false;
    voClothingSDLModifier::HandleSingleSDR(rec.get(), nullptr, out);
    return true;
}

// The blob of a new "clothingItem" node, or empty when the description is
// not known.
std::vector<uint8_t> EncodeClosetItem(const voClosetItem& entry) {
    voSDLMgr* sdl = voSDLMgr::GetInstance();
    const voStateDescriptor* desc =
        sdl ? sdl->FindDescriptor(voClothingSDLModifier::GetClothingItemSDRName(),
                                  voSDL::kLatestVersion)
            : nullptr;
    // The descriptor is needed to lay out the record, and an entry without an item has nothing to
    // store.
    if (!desc || !entry.fItem)
        return {};
    voStateDataRecord rec(desc);
    voClothingSDLModifier::PutSingleItemIntoSDR(entry, &rec);
    crRAMStream stream;
    // The header goes in front of the record's data, so both end up in the one blob.
    rec.WriteStreamHeader(&stream);
    if (!rec.Write(&stream))
        return {};
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetEOF());
}

} // namespace

// Without a vault or a closet folder the vector is left untouched; otherwise its old contents are
// replaced.
void voClothingMgr::GetClosetItems(std::vector<voClosetItem>& out) const {
    voVaultInterface* vault = voVaultInterface::Get();
    const uint32_t folder = vault ? vault->GetAvatarClosetFolder() : 0;
    if (!folder)
        return;
    const std::vector<voVaultSDLNode> nodes = vault->GetChildSDLNodes(folder);
    out.assign(nodes.size(), voClosetItem());
    for (size_t i = 0; i < nodes.size(); ++i) {
        // Resetting the entry keeps a failed decode from leaving it half filled; the pass below
        // then drops it.
        if (!DecodeClosetItem(nodes[i], &out[i]))
            out[i] = voClosetItem();
    }
    out.erase(std::remove_if(out.begin(), out.end(),
                             [](const voClosetItem& entry) { return !entry.fItem; }),
              out.end());
}

void voClothingMgr::AddItemsToCloset(const std::vector<voClosetItem>& items) {
    voVaultInterface* vault = voVaultInterface::Get();
    const uint32_t folder = vault ? vault->GetAvatarClosetFolder() : 0;
    if (!folder)
        return;
    std::vector<voClosetItem> closet;
    GetClosetItems(closet);
    std::vector<uint32_t> created;
    for (const voClosetItem& entry : items) {
        // Ownership covers the tints as well as the item, so one shirt in red and in blue makes
        // two closet entries.
        const bool owned =
            std::any_of(closet.begin(), closet.end(),
                        [&entry](const voClosetItem& c) { return c.IsMatch(entry); });
        if (owned)
            continue;
        const std::vector<uint8_t> blob = EncodeClosetItem(entry);
        if (blob.empty())
            continue;
        // A node that cannot be created is skipped.
        if (const uint32_t node = vault->CreateSDLNodeAndWait(blob))
            created.push_back(node);
    }
    // Nodes are linked into the folder only after all of them have been made; until then a new
    // node is not part of the closet.
    for (uint32_t node : created)
        vault->AddChildNodeAndWait(folder, node, vault->GetLocalPlayerId());
}

// ---------------------------------------------------------------------------
// Body change

void voClothingMgr::ChangeAvatar(const ST::string& avatarName, const voFileName& clothingFile) {
    voAvatarMgr* avatars = voAvatarMgr::GetInstance();
    if (!avatars)
        return;
    voArmatureMod* local = avatars->GetLocalAvatar();
    // Without a local avatar, or one whose scene object has no key, there is nothing to unload and
    // the new body is loaded directly.
    voSceneObject* so = local ? local->GetTarget(0) : nullptr;
    if (so && so->GetKey())
        avatars->UnLoadAvatar(so->GetKey(), true);
    avatars->LoadAvatar(avatarName, true, voKey(), "", clothingFile.AsString());
}
