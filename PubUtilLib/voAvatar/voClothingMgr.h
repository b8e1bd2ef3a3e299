// voClothingMgr: the process-wide registry of clothing.
//
// The manager owns the table of texture elements (the named rectangles of
// the avatar's body texture that items paint into) and the texture layouts,
// and lists every loaded clothing item in ascending sort order. Items
// register themselves while they are read, by asking for a reference to be
// given to the manager, and leave the list when their pages unload. The
// items belong to their pages: the manager never deletes one, destroying it
// only empties its lists. Outfits and scripts look items up by name, group,
// mesh and left-right pairing. One manager exists between Init and DeInit,
// reachable by the fixed key "kClothingMgr_KEY". Main thread only.
#pragma once

#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "voAvatar/voClothingItem.h"

#include <cstdint>
#include <memory>
#include <vector>

// A named rectangle of a body texture 1024 texels wide.
class voClothingElement {
public:
    voClothingElement(const ST::string& name, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
        : fName(name), fXPos(x), fYPos(y), fWidth(w), fHeight(h) {}

    // Appends the body texture's element table, one new element per row.
    static void GetElements(std::vector<std::unique_ptr<voClothingElement>>& out);

    ST::string fName;
    uint32_t fXPos;
    uint32_t fYPos;
    uint32_t fWidth;
    uint32_t fHeight;
};

// A named texture layout; its elements are the manager's, borrowed.
class voClothingLayout {
public:
    voClothingLayout(const ST::string& name, uint32_t origWidth)
        : fName(name), fOrigWidth(origWidth) {}

    ST::string fName;
    uint32_t fOrigWidth;                       // texels the rectangles are measured in
    std::vector<voClothingElement*> fElements; // null where a name found nothing
};

class voClothingMgr : public crKeyedObject {
    VO_CREATABLE(voClothingMgr, crKeyedObject)
public:
    enum Group : uint8_t {
        kClothingBaseMale = 0,
        kClothingBaseFemale,
        kClothingBaseNoOptions,
        kMaxGroup
    };
    enum Type : uint8_t {
        kTypePants = 0,
        kTypeShirt,
        kTypeLeftHand,
        kTypeRightHand,
        kTypeFace,
        kTypeHair,
        kTypeLeftFoot,
        kTypeRightFoot,
        kTypeAccessory,
        kMaxType
    };
    // Display names, indexed by Group and Type.
    static const char* const GroupStrings[kMaxGroup];
    static const char* const TypeStrings[kMaxType];

    voClothingMgr();
    ~voClothingMgr() override;

    // Lifetime
    // Creates the one manager and registers it under its fixed key.
    static void Init();
    // Unregisters the manager; the fixed key's release deletes it.
    static void DeInit();
    static voClothingMgr* GetClothingMgr() { return fInstance; }

    // Lookups
    voClothingElement* FindElementByName(const ST::string& name) const;
    // None for an empty name.
    voClothingItem* FindItemByName(const ST::string& name) const;
    const std::vector<voClothingItem*>& GetItemList() const { return fItems; }
    void GetItemsByGroup(uint8_t group, std::vector<voClothingItem*>& out) const;
    // Every listed item wearing the same three meshes, the given one included.
    void GetAllWithSameMesh(voClothingItem* item, std::vector<voClothingItem*>& out) const;
    // Keeps the first item of each mesh set, in order.
    static void FilterUniqueMeshes(std::vector<voClothingItem*>& items);
    // True when second is the other side's hand or foot of first, with the
    // same textures in every slot of every element.
    static bool IsLRMatch(const voClothingItem* first, const voClothingItem* second);
    voClothingItem* GetLRMatch(const voClothingItem* item) const;

    const std::vector<std::unique_ptr<voClothingElement>>& GetElementList() const {
        return fElements;
    }
    const std::vector<std::unique_ptr<voClothingLayout>>& GetLayoutList() const { return fLayouts; }

    // Closet: the clothing the player owns, kept in the persistent store.
    // Appends nothing without a closet folder; entries whose node cannot be
    // read or whose item is not loaded are left out.
    void GetClosetItems(std::vector<voClosetItem>& out) const;
    // Stores every given entry that the closet lacks (same item and tints).
    void AddItemsToCloset(const std::vector<voClosetItem>& items);

    // Body change: unloads the local player's avatar and loads the avatar
    // of that name as the local player, wearing the outfit of that file.
    void ChangeAvatar(const ST::string& avatarName, const voFileName& clothingFile);

    // Item registration
    bool MsgReceive(voMessage* msg) override;

private:
    void IInit();

    std::vector<std::unique_ptr<voClothingElement>> fElements;
    std::vector<voClothingItem*> fItems; // borrowed; ascending fSortOrder
    std::vector<std::unique_ptr<voClothingLayout>> fLayouts;

    static voClothingMgr* fInstance;
};
