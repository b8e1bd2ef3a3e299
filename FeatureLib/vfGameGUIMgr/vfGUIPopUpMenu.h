// vfGUIPopUpMenu: a GUI dialog whose controls are not authored in a page
// but generated when it is first shown: one menu item per entry, stacked
// downwards, each with its own quad, material, text map, scene object and
// interfaces. A menu is read from a page (its record lists the entries) or
// made at run time by Build, which also makes its scene object, scene node
// and post-effect render modifier. Entries run a handler when clicked and
// may open a sub-menu, on hover or click; a click on a plain entry closes
// the chain of menus up to the first one that stays open.
//
// Building is lazy: adding entries, reading the record or losing the skin
// marks the controls as stale, and enabling the menu (showing it through
// the GUI manager) tears them down and builds them again. Everything the
// menu makes is keyed: by its own key generator ("{name}-{n}") or by the
// control generator, and held through reference requests. The skin, the
// origin anchor and context and the record's sub-menus are borrowed from
// their keys and cleared by their reference notices; the parent menu and
// the sub-menus given to AddItem are plain pointers that each side clears
// on the other when it goes. Main thread only.
#pragma once

#include "vfGameGUIMgr/vfGUICtrlProcObject.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vnKeyedObject/voUoid.h"

#include <cstdint>
#include <memory>
#include <vector>

class vfGUIPopUpMenu;
class vfGUISkin;
class voSceneNode;
class voSceneObject;

// Names the objects one menu makes: "{prefix}-{count}" at one location.
class vfPopUpKeyGenerator {
public:
    vfPopUpKeyGenerator(const ST::string& prefix, const voLocation& loc)
        : fPrefix(prefix), fLoc(loc) {}

    // A new key for object (its first reference goes to the key) with the
    // load mask that always loads; the count then goes up by one. Null
    // without a resource manager.
    voKey CreateKey(crKeyedObject* object);
    uint32_t GetKeyCount() const { return fKeyCount; }

private:
    ST::string fPrefix;
    uint32_t fKeyCount = 0;
    voLocation fLoc;
};

// The handler of one generated item: tells its menu which entry was used.
class vfGUIMenuItemProc : public vfGUICtrlProcObject {
public:
    vfGUIMenuItemProc(vfGUIPopUpMenu* parent, uint32_t index) : fParent(parent), fIndex(index) {}

    void DoSomething(vfGUIControlMod* ctrl) override;
    void HandleExtendedEvent(vfGUIControlMod* ctrl, uint32_t event) override;

    vfGUIPopUpMenu* GetParent() const { return fParent; }
    // The menu lets go of its items (tear-down, destruction).
    void ClearParent() { fParent = nullptr; }
    uint32_t GetIndex() const { return fIndex; }

private:
    vfGUIPopUpMenu* fParent; // the menu; it clears this before it goes
    uint32_t fIndex;
};

class vfGUIPopUpMenu : public vfGUIDialogMod {
    VO_CREATABLE(vfGUIPopUpMenu, vfGUIDialogMod)
public:
    enum MenuFlags {
        kStayOpenAfterClick = kDerivedFlagsStart,
        kModalOutsideMenus,
        kOpenSubMenusOnHover, // not consulted: sub-menus always open on hover
        kScaleWithResolution,
    };
    enum Alignment : uint8_t {
        kAlignUpLeft = 0,
        kAlignUpRight = 1,
        kAlignDownLeft = 2,
        kAlignDownRight = 3,
    };
    enum RefTypes : int8_t {
        kRefSkin = kRefDerviedStart,
        kRefSubMenu,
        kRefOriginAnchor,
        kRefOriginContext,
        kRefParentNode,
    };
    // Bytes of an entry's name in the record.
    static constexpr uint32_t kNameBytes = 256;
    // The screen laid out for until a pipeline has told its size.
    static constexpr uint32_t kDefaultScreenWidth = 800;
    static constexpr uint32_t kDefaultScreenHeight = 600;

    // One entry, in display order.
    struct vfMenuItem {
        ST::string fName;
        vfGUICtrlProcObject* fHandler = nullptr; // one count held
        vfGUIPopUpMenu* fSubMenu = nullptr;      // see the class comment
        voKey fSubMenuKey;                       // the key the record named
        float fYOffsetToNext = 0.f;              // normalised height of the slot
    };

    vfGUIPopUpMenu();
    ~vfGUIPopUpMenu() override;

    // ---- Making a menu at run time ----
    // A new menu named name whose objects are keyed "{name}-{n}" at loc,
    // aligned at the screen point (x, y), with its scene object, scene
    // node and render modifier, announced to the GUI manager. A parent's
    // skin is shared. Null without a resource manager.
    static vfGUIPopUpMenu* Build(const ST::string& name, vfGUIPopUpMenu* parent, float x, float y,
                                 const voLocation& loc);
    // Appends an entry; the handler is counted. A sub-menu becomes this
    // menu's child, unless it is this menu or opens it already (the entry
    // is then a plain one).
    void AddItem(const ST::string& name, vfGUICtrlProcObject* handler,
                 vfGUIPopUpMenu* subMenu = nullptr);
    // Drops every entry's handler and empties the list.
    void ClearItems();

    // ---- Records and messages ----
    // Record: the dialog's record, u16 margin, u32 entry count, each entry
    // (256 bytes of Latin-1 name, the stored handler, the sub-menu's key),
    // the skin's key, the origin anchor's and context's keys, u8 alignment.
    // A count past the bytes left, a record cut short or a key that cannot
    // be read is refused (one line in "resources.log").
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    bool MsgReceive(voMessage* msg) override;

    // ---- Showing and the mouse ----
    // On: builds the items when they are stale. Off: hides an open
    // sub-menu and tells the parent that none is open.
    void SetEnabled(bool enable) override;
    bool HandleMouseEvent(uint32_t event, float mouseX, float mouseY, float mouseWheel,
                          uint8_t modifiers) override;

    // What a generated item reports: event -1 for a click, else the item's
    // kMouseHover or kMouseExit.
    void IHandleMenuSomething(uint32_t index, vfGUIControlMod* ctrl, int32_t event);

    // ---- State ----
    size_t GetNumItems() const { return fMenuItems.size(); }
    const vfMenuItem* GetItem(size_t i) const {
        return i < fMenuItems.size() ? &fMenuItems[i] : nullptr;
    }
    vfGUIPopUpMenu* GetParentMenu() const { return fParent; }
    voSceneNode* GetParentNode() const { return fParentNode; }
    vfGUISkin* GetSkin() const { return fSkin; }
    void SetSkinKey(const voKey& key) { fSkinKey = key; }
    const vfPopUpKeyGenerator* GetKeyGen() const { return fKeyGen.get(); }
    bool NeedsRebuilding() const { return fNeedsRebuilding; }
    bool IsWaitingForSkin() const { return fWaitingForSkin; }
    int32_t GetSubMenuOpen() const { return fSubMenuOpen; }
    float GetOriginX() const { return fOriginX; }
    float GetOriginY() const { return fOriginY; }
    void SetOriginPt(float x, float y) {
        fOriginX = x;
        fOriginY = y;
        fNeedsRebuilding = true;
    }
    uint16_t GetMargin() const { return fMargin; }
    void SetMargin(uint16_t margin) { fMargin = margin; }
    Alignment GetAlignment() const { return fAlignment; }
    void SetAlignment(Alignment a) { fAlignment = a; }
    voSceneObject* GetOriginAnchor() const { return fOriginAnchor; }
    void SetOriginAnchorKeys(const voKey& anchor, const voKey& context) {
        fOriginAnchorKey = anchor;
        fOriginContextKey = context;
    }

    // ---- Building (the lazy steps, run by SetEnabled) ----
    // Builds the items; false when the menu waits for its skin or nothing
    // can be keyed.
    bool IBuildMenu();
    // Takes every item off its scene node and lets it go.
    void ITearDownMenu();

private:
    class IMenuBuilder; // one build of the items and its steps (the .cpp)

    bool IReadMenuRecord(crStream* stream, crResMgr* mgr);
    // Opens the sub-menu of entry index next to ctrl.
    void IOpenSubMenu(uint32_t index, vfGUIControlMod* ctrl);
    // Hides the open sub-menu, if any.
    void IHideOpenSubMenu();
    static void IHideThroughMgr(vfGUIDialogMod* dlg);
    // Whether menu is this one or one of the menus that open it.
    bool IIsSelfOrAncestor(const vfGUIPopUpMenu* menu) const;
    // The screen size the layout uses.
    static void IGetScreenSize(uint32_t* width, uint32_t* height);
    vfPopUpKeyGenerator* IKeyGen();
    // The entry lets go of its sub-menu (the pointer itself is left).
    void IForgetSubMenu(const vfMenuItem& entry);

    vfGUIPopUpMenu* fParent = nullptr; // the menu that opens this one
    // The menus whose entries AddItem gave this one (once per entry): they
    // forget it when it goes.
    std::vector<vfGUIPopUpMenu*> fOpeners;
    voSceneNode* fParentNode = nullptr; // borrowed from its key (kRefParentNode)
    std::unique_ptr<vfPopUpKeyGenerator> fKeyGen;
    bool fNeedsRebuilding = false;
    bool fWaitingForSkin = false;
    float fOriginX = 0.f; // -1: the origin anchor gives it
    float fOriginY = 0.f;
    uint16_t fMargin = 4; // pixels around an item without a skin
    std::vector<vfMenuItem> fMenuItems;
    int32_t fSubMenuOpen = -1;
    vfGUISkin* fSkin = nullptr;               // borrowed from its key
    voSceneObject* fOriginAnchor = nullptr;   // borrowed from its key
    vfGUIDialogMod* fOriginContext = nullptr; // borrowed from its key
    Alignment fAlignment = kAlignDownRight;

    // The keys the record named, written back whether or not they loaded.
    voKey fSkinKey;
    voKey fOriginAnchorKey;
    voKey fOriginContextKey;
};
