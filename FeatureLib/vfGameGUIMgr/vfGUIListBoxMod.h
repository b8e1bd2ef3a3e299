// vfGUIListBoxMod: a scrollable list of elements drawn into the control's
// dynamic text map: a column of rows, or a grid of as many elements per row
// as fit, or columns that scroll from left to right, optionally a tree
// whose branches open and close. The mouse selects (single, or ranges with
// shift and additions with ctrl), the keys move the selection, an attached
// value control is its scroll bar (its maximum shows the first row), and a
// multiple selection can be dragged to another control through the
// dialog's drag list.
//
// The list box owns its elements and deletes them when they are removed,
// cleared or when it goes (taking them out of its dialog's drag list
// first). The scroll control is borrowed from its key: its reference
// message sets and clears the pointer. The scroll handler installed on it
// is counted; the list box holds one reference and lets the handler forget
// it when it goes, so a scroll control that outlives the list calls a
// handler that does nothing. Rows and the element rectangles of the last
// redraw persist, so a hit test needs no measuring. Main thread only.
#pragma once

#include "vfGameGUIMgr/vfGUIControlMod.h"
#include "vfGameGUIMgr/vfGUICtrlProcObject.h"

#include <cstdint>
#include <vector>

class vfGUIListBoxMod;
class vfGUIListElement;
class vfGUISkin;
class vfGUIValueCtrl;

// The handler the list box installs on its scroll control: a change of
// the control's value redraws the list at the new top row.
class vfScrollProc : public vfGUICtrlProcObject {
public:
    explicit vfScrollProc(vfGUIListBoxMod* parent) : fParent(parent) {}
    void DoSomething(vfGUIControlMod* ctrl) override;
    // The list box lets go of the handler.
    void ForgetParent() { fParent = nullptr; }

private:
    vfGUIListBoxMod* fParent; // the list box; null once it has gone
};

class vfGUIListBoxMod : public vfGUIControlMod {
    VO_CREATABLE(vfGUIListBoxMod, vfGUIControlMod)
public:
    enum OurFlags {
        kSingleSelect = kDerivedFlagsStart,
        kDragAndDropCapable,
        kDisableSelection,
        kDisableKeyActions,
        kAllowMultipleElementsPerRow,
        kScrollLeftToRight,
        kAllowMousePassThrough,
        kGrowLeavesAndProcessOxygen,
        kHandsOffMultiSelect,
        kForbidNoSelection,
    };
    enum ExtendedEvents : uint32_t {
        kScrollPosChanged = 0,
        kItemAdded = 1,
        kItemRemoved = 2,
        kListCleared = 3,
    };
    enum RefTypes : int8_t { kRefScrollCtrl = kRefDerivedStart };

    // A rectangle in text-map pixels, right and bottom inclusive; all 0 for
    // an element the last redraw did not draw.
    struct voSmallRect {
        int16_t fLeft = 0;
        int16_t fTop = 0;
        int16_t fRight = 0;
        int16_t fBottom = 0;

        bool IsEmpty() const { return fLeft == 0 && fTop == 0 && fRight == 0 && fBottom == 0; }
        bool Contains(int16_t x, int16_t y) const {
            return x >= fLeft && x <= fRight && y >= fTop && y <= fBottom;
        }
    };

    vfGUIListBoxMod();
    // Deletes every element (kListCleared to an enabled control's handler).
    ~vfGUIListBoxMod() override;

    // ---- Records and messages ----
    // Record: the control record, u8 has-scroll-control and, when set, the
    // scroll control's key. A key that cannot be read refuses the record.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    bool MsgReceive(voMessage* msg) override;
    bool IEval(double, float, uint32_t) override { return false; }

    // ---- Drawing and set-up ----
    void IPostSetUpDynTextMap() override;
    // The redraw: nothing until the text map is set up.
    void IUpdate() override;
    uint32_t IGetDesiredCursor() const override;
    void Refresh() override { IUpdate(); }
    // Every element gets the new scheme and the skin; no redraw.
    void SetColorScheme(const crRef<vfGUIColorScheme>& scheme) override;
    void PurgeDynaTextMapImage() override;

    // ---- Mouse and keys ----
    bool FilterMousePosition(crPoint3& pt) override;
    void HandleMouseDown(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseUp(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseDrag(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseHover(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseDblClick(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseWheel(const crPoint3& pt, uint8_t modifiers) override;
    bool HandleKeyPress(wchar_t, uint8_t) override { return false; }
    bool HandleKeyEvent(uint32_t event, uint32_t key, uint8_t modifiers) override;

    // ---- Scrolling (values of the scroll control; its maximum shows the
    // first row) ----
    virtual void ScrollToBegin();
    virtual void ScrollToEnd();
    virtual void SetScrollPos(int32_t value);
    virtual int32_t GetScrollPos();
    virtual int32_t GetScrollRange();

    // ---- Elements ----
    // Takes ownership; answers the element's index.
    uint16_t AddElement(vfGUIListElement* element);
    void RemoveElement(uint16_t index);
    void ClearAllElements();
    uint16_t GetNumElements() const { return static_cast<uint16_t>(fElements.size()); }
    vfGUIListElement* GetElement(uint16_t index) const {
        return index < fElements.size() ? fElements[index] : nullptr;
    }
    // The first text element whose text equals text, or -1.
    int16_t FindString(const ST::string& text);
    // Additions and removals between the two neither lay out, redraw nor
    // notify (a clear still notifies).
    void LockList() { fLocked = true; }
    void UnlockList();

    // ---- Selection (none of these notifies the handler) ----
    int32_t GetSelection() const { return fSingleSelElement; }
    void SetSelection(int32_t index);
    void AddSelection(int32_t index);
    void RemoveSelection(int32_t index);

    // ---- Inspection ----
    vfGUIValueCtrl* GetScrollControl() const { return fScrollControl; }
    const std::vector<voSmallRect>& GetElementBounds() const { return fElementBounds; }
    const std::vector<uint32_t>& GetWrapStarts() const { return fWrapStartIdxs; }
    int32_t GetTopRow() const { return fScrollPos; }
    int32_t GetCurrClick() const { return fCurrClick; }
    bool IsLocked() const { return fLocked; }

private:
    friend class vfScrollProc;

    bool ITreeMode() const { return HasFlag(kGrowLeavesAndProcessOxygen); }
    bool IAlongX() const { return HasFlag(kScrollLeftToRight); }
    bool IValid(int32_t index) const {
        return index >= 0 && static_cast<size_t>(index) < fElements.size();
    }
    void ISelect(int32_t index, bool selected);
    void ISelectRange(int32_t from, int32_t to, bool selected);
    void IDeselectAll() { ISelectRange(0, static_cast<int32_t>(fElements.size()) - 1, false); }
    // The shift range of a press at c, with fMinSel and fMaxSel taken.
    void IApplyShiftRange(int32_t c);
    // Element index range [begin, end) of a row.
    void IRowRange(size_t row, size_t* begin, size_t* end) const;
    // Whether a row holds a selected element.
    bool IRowHasSelection(size_t row) const;
    // The element under a screen point, or -1.
    int32_t IGetItemFromPoint(const crPoint3& pt);
    // Makes the row the top row (fScrollPos and the control's value).
    void ISetTopRow(int32_t row);
    // Deletes the element and takes it out of the dialog's drag list.
    void IDeleteElement(vfGUIListElement* element);
    // The layout after a change: rows, scroll range and redraw.
    void IRelayout();
    void ICalcWrapStarts();
    void ICalcScrollRange();
    // A tree node's open state flips (double click, enter).
    bool IToggleTreeNode(int32_t index);
    vfGUISkin* ISkin() const;
    void IAttachScrollControl(vfGUIValueCtrl* ctrl);

    vfGUIValueCtrl* fScrollControl = nullptr; // borrowed from its key
    vfScrollProc* fScrollProc = nullptr;      // one reference held
    std::vector<vfGUIListElement*> fElements; // owned, in display order
    int32_t fCurrClick = -1;
    int32_t fScrollPos = 0; // the top row
    int32_t fCurrHover = -1;
    uint8_t fModsAtDragTime = 0;
    int32_t fMinSel = 0;
    int32_t fMaxSel = 0;
    bool fCheckScroll = false;
    bool fClicking = false;
    int32_t fSingleSelElement = -1;
    bool fScrollRangeUpdateDeferred = false;
    bool fLocked = false;
    bool fReadyToRoll = false;
    std::vector<voSmallRect> fElementBounds; // per element, as last drawn
    std::vector<uint32_t> fWrapStartIdxs;    // first element of each row
    // The key the record named, written back whether or not it has loaded.
    voKey fScrollCtrlKey;
    bool fHasScrollCtrl = false; // the record named a scroll control
};
