// The elements a list box shows: a text line (vfGUIListText), a picture
// (vfGUIListPicture) and a tree node that opens and closes a branch of other
// elements (vfGUIListTreeRoot), all behind one virtual interface that
// measures, draws into the list box's text map, compares and takes clicks.
//
// Elements are plain objects made by code (the scripts above all) and
// handed to one list box, which owns and deletes them. The list box sets
// each element's colour scheme (a counted handle, so an element never
// draws with a scheme that has gone) and its skin (borrowed: the list box
// hands every element the new skin, or none, whenever its own changes). A
// tree node's children are elements of the same list box; the node only
// points at them and never deletes them. A picture holds one active
// reference to its image for its whole life. Main thread only.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "vfGameGUIMgr/vfGUIColorScheme.h"
#include "vnKeyedObject/voKey.h"

#include <cstdint>
#include <vector>

class crResMgr;
class crStream;
class vfGUISkin;
class voDynamicTextMap;
class voMipmap;

class vfGUIListElement {
public:
    enum Types : uint8_t { kText = 0, kPicture = 1, kTreeRoot = 2 };

    explicit vfGUIListElement(uint8_t type) : fType(type) {}
    virtual ~vfGUIListElement() = default;
    vfGUIListElement(const vfGUIListElement&) = delete;
    vfGUIListElement& operator=(const vfGUIListElement&) = delete;

    // ---- Records ----
    // Each kind's record starts with u8 selected (any non-zero is true,
    // true writes 1). Read gives false, the element left as it was, when
    // the record is cut short or its text is not UTF-8 (logged once).
    virtual bool Read(crStream* stream, crResMgr* mgr) = 0;
    virtual void Write(crStream* stream, crResMgr* mgr) = 0;

    // ---- Drawing and measuring ----
    // Draws into the rectangle at (x, y) of maxWidth x maxHeight pixels;
    // false when the element does not fit (the list box stops there).
    virtual bool Draw(voDynamicTextMap* map, uint16_t x, uint16_t y, uint16_t maxWidth,
                      uint16_t maxHeight) = 0;
    // The size the element wants in the map's current font; height may be
    // null. A null map measures no text.
    virtual void GetSize(voDynamicTextMap* map, uint16_t* width, uint16_t* height = nullptr) = 0;
    // 0 when equal, -2 when the kinds cannot be compared, else the sign of
    // a string comparison.
    virtual int32_t CompareTo(vfGUIListElement* other) = 0;

    // ---- State ----
    virtual void SetSelected(bool selected) { fSelected = selected; }
    virtual bool IsSelected() { return fSelected; }
    virtual bool CanBeDragged() { return false; }
    // A click released at this pixel offset inside the element; true when
    // the list box must lay itself out again.
    virtual bool MouseClicked(int32_t localX, int32_t localY) {
        (void)localX;
        (void)localY;
        return false;
    }
    virtual void SetCollapsed(bool collapsed) { fCollapsed = collapsed; }

    uint8_t GetType() const { return fType; }
    void SetColorScheme(vfGUIColorScheme* scheme) { fColors = crRef<vfGUIColorScheme>(scheme); }
    vfGUIColorScheme* GetColorScheme() const { return fColors.Get(); }
    void SetSkin(vfGUISkin* skin) { fSkin = skin; }
    vfGUISkin* GetSkin() const { return fSkin; }
    bool IsCollapsed() const { return fCollapsed; }
    uint8_t GetIndentLevel() const { return fIndentLevel; }
    void SetIndentLevel(uint8_t level) { fIndentLevel = level; }

protected:
    // The selected byte that opens every record; false when cut short.
    bool IReadSelected(crStream* stream, const char* className);
    void IWriteSelected(crStream* stream) const { IWriteSelectedByte(stream, fSelected); }
    static void IWriteSelectedByte(crStream* stream, bool selected);
    // The fill and text colours of a text line or tree node (selected or
    // not) from the scheme; nothing without one.
    void ISetTextColors(voDynamicTextMap* map, uint16_t x, uint16_t y, uint16_t width,
                        uint16_t height);
    // The measured size of a line of text (height 0 becomes 10).
    static void IMeasureText(voDynamicTextMap* map, const ST::string& text, uint16_t* width,
                             uint16_t* height);
    // Byte-wise comparison of two texts (see CompareTo).
    static int32_t ICompareText(const ST::string& mine, const ST::string& theirs);

    bool fSelected = false;
    const uint8_t fType; // Types
    bool fCollapsed = false;
    uint8_t fIndentLevel = 0;
    crRef<vfGUIColorScheme> fColors; // from the list box
    vfGUISkin* fSkin = nullptr;      // the list box's; may be none
};

// One line of text.
class vfGUIListText : public vfGUIListElement {
public:
    enum JustifyTypes : uint8_t { kLeftJustify = 0, kCenter = 1, kRightJustify = 2 };

    vfGUIListText() : vfGUIListElement(kText) {}
    explicit vfGUIListText(const ST::string& text) : vfGUIListElement(kText), fText(text) {}

    // Record: u8 selected, the text as a safe string.
    bool Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    bool Draw(voDynamicTextMap* map, uint16_t x, uint16_t y, uint16_t maxWidth,
              uint16_t maxHeight) override;
    void GetSize(voDynamicTextMap* map, uint16_t* width, uint16_t* height = nullptr) override;
    int32_t CompareTo(vfGUIListElement* other) override;
    bool CanBeDragged() override { return true; }

    // Values other than the three kinds give left alignment.
    virtual void SetJustify(uint8_t justify);
    // Kinds derived elsewhere supply the text they draw here.
    virtual ST::string GetText() { return fText; }
    virtual void SetText(const ST::string& text) { fText = text; }

    uint8_t GetJustify() const { return fJustify; }

protected:
    ST::string fText;
    uint8_t fJustify = kLeftJustify;
};

// One image with an empty border around it.
class vfGUIListPicture : public vfGUIListElement {
public:
    // Takes the image's key and an active reference to its object. A
    // block-compressed image is replaced by an uncompressed 32-bit copy on
    // a key of its own ("<name>_uncomp", beside the image).
    vfGUIListPicture(const voKey& mipmapKey, bool respectAlpha);
    ~vfGUIListPicture() override;

    // Record: u8 selected.
    bool Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // An image that is not loaded draws nothing (and fits); one that does
    // not fit with its border answers false after the selection fill.
    bool Draw(voDynamicTextMap* map, uint16_t x, uint16_t y, uint16_t maxWidth,
              uint16_t maxHeight) override;
    // The image plus the border on each side; without an image, the
    // border alone.
    void GetSize(voDynamicTextMap* map, uint16_t* width, uint16_t* height = nullptr) override;
    int32_t CompareTo(vfGUIListElement*) override { return -2; }

    const voKey& GetMipmapKey() const { return fMipmapKey; }
    uint8_t GetBorderSize() const { return fBorderSize; }
    void SetBorderSize(uint8_t size) { fBorderSize = size; }
    bool GetRespectAlpha() const { return fRespectAlpha; }
    void SetRespectAlpha(bool respect) { fRespectAlpha = respect; }

private:
    // The image, when its key's object is loaded and is one.
    voMipmap* IImage() const;

    voKey fMipmapKey;
    uint8_t fBorderSize = 2;
    bool fRespectAlpha = false;
    bool fReferenced = false; // the active reference on fMipmapKey is held
};

// A node of a tree: a title, and a branch of elements shown while it is
// open.
class vfGUIListTreeRoot : public vfGUIListElement {
public:
    vfGUIListTreeRoot() : vfGUIListElement(kTreeRoot) {}
    explicit vfGUIListTreeRoot(const ST::string& title, bool showChildren = false)
        : vfGUIListElement(kTreeRoot), fText(title), fShowChildren(showChildren) {}

    // Record: u8 selected, the title as a safe string.
    bool Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    bool Draw(voDynamicTextMap* map, uint16_t x, uint16_t y, uint16_t maxWidth,
              uint16_t maxHeight) override;
    void GetSize(voDynamicTextMap* map, uint16_t* width, uint16_t* height = nullptr) override;
    int32_t CompareTo(vfGUIListElement* other) override;
    // A click on the skin's button opens or closes the branch.
    bool MouseClicked(int32_t localX, int32_t localY) override;
    // A closed or hidden node hides its whole branch; nested nodes keep
    // their own open state.
    void SetCollapsed(bool collapsed) override;

    // ---- Title and branch ----
    const ST::string& GetTitle() const { return fText; }
    void SetTitle(const ST::string& title) { fText = title; }
    size_t GetNumChildren() const { return fChildren.size(); }
    vfGUIListElement* GetChild(size_t index) const {
        return index < fChildren.size() ? fChildren[index] : nullptr;
    }
    // Appends the element one level deeper, hidden while this node is
    // closed. The node itself, or a node whose branch holds this one, is
    // refused: a branch never leads back to its node.
    void AddChild(vfGUIListElement* element);
    // Takes the pointer at index out of the branch; the element stays.
    void RemoveChild(size_t index);
    // Opens or closes the branch: the children are hidden when it closes
    // and shown when it opens.
    void ShowChildren(bool show);
    bool IsShowingChildren() const { return fShowChildren; }

private:
    // Whether element is in this node's branch, at any depth.
    bool IHolds(const vfGUIListElement* element) const;

    ST::string fText;
    bool fShowChildren = false;
    std::vector<vfGUIListElement*> fChildren; // not owned; the list box owns them
};
