/*
 * Keeps a scrollable list in step across three layers: the elements, the rows that group them, and
 * the rectangles they were last drawn in. A change to the elements normally runs through the row
 * starts, then the scroll range, then a redraw, and each stage reads what the one before it
 * stored. The scroll control counts backwards, so the top row is its maximum minus its value, and
 * the redraw takes the row from there. Mouse input is matched against the rectangles of the last
 * redraw, sets selection flags on the elements and redraws. Selection changes made by key or by
 * call also set fCheckScroll, which lets the next redraw scroll a selected row into view.
 */
#include "vfGameGUIMgr/vfGUIListBoxMod.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfGameGUIMgr/vfGUIEvents.h"
#include "vfGameGUIMgr/vfGUIListElement.h"
#include "vfGameGUIMgr/vfGUIRecord.h"
#include "vfGameGUIMgr/vfGUISkin.h"
#include "vfGameGUIMgr/vfGUIValueCtrl.h"
#include "vnInputCore/voKeyDef.h"
#include "vnMessage/voRefMsg.h"
#include "voGImage/voDynamicTextMap.h"
#include "voInputCore/voInputInterface.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// The scroll control's values as whole numbers, truncated toward zero; a
// value no int can hold (a damaged record) is kept inside the int range.
int32_t Trunc(float value) {
    // NaN fails both range comparisons below and would reach the cast, where converting it to an
    // int is undefined.
    if (std::isnan(value))
        return 0;
    // 2147483520 is the largest float below 2^31. Anything from there up saturates, because
    // casting a float outside the int range is undefined.
    if (value >= 2147483520.f)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483520.f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t MaxOf(const vfGUIValueCtrl* ctrl) {
    return Trunc(ctrl->GetMax());
}
int32_t MinOf(const vfGUIValueCtrl* ctrl) {
    return Trunc(ctrl->GetMin());
}
int32_t ValueOf(const vfGUIValueCtrl* ctrl) {
    return Trunc(ctrl->GetCurrValue());
}
// max - value without overflow, kept in the int range.
int32_t PosOf(const vfGUIValueCtrl* ctrl) {
    // With maximum 10 and value 7 the top row is 3; at the maximum itself it is row 0.
    const int64_t pos = int64_t(MaxOf(ctrl)) - ValueOf(ctrl);
    return static_cast<int32_t>(std::clamp<int64_t>(pos, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536.
int16_t ToI16(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}
// Negative coordinates and sizes become 0, so they cannot wrap into huge unsigned ones.
uint16_t ToU16(int32_t v) {
    return static_cast<uint16_t>(std::clamp<int32_t>(v, 0, UINT16_MAX));
}

// Rows start 4 pixels in and keep 8 pixels clear at the far end.
constexpr int32_t kRowStart = 4;
constexpr int32_t kFarMargin = 8;
// Tree mode indents each level by this many pixels.
constexpr int32_t kIndentPerLevel = 16;
// One notch of the wheel.
constexpr float kWheelNotch = 120.f;

} // namespace

// ---- The scroll handler ---------------------------------------------------------

void vfScrollProc::DoSomething(vfGUIControlMod* ctrl) {
    vfGUIValueCtrl* value = vfGUIValueCtrl::ConvertNoRef(ctrl);
    // fParent is null once the list box has been destroyed, while the scroll control may still
    // hold this handler.
    if (!fParent || !value)
        return;
    // ISetTopRow and ICalcScrollRange store fScrollPos before they set the control's value, so a
    // call arriving from their own change finds the same row and does not redraw again.
    if (PosOf(value) != fParent->fScrollPos) {
        // The redraw comes first because it copies the control's row into fScrollPos; the event's
        // receiver then sees the new top row.
        fParent->IUpdate();
        fParent->HandleExtendedEvent(vfGUIListBoxMod::kScrollPosChanged);
    }
}

// ---- Life -----------------------------------------------------------------------

vfGUIListBoxMod::vfGUIListBoxMod() {
    SetFlag(kWantsInterest);
}

vfGUIListBoxMod::~vfGUIListBoxMod() {
    // Nothing is laid out or drawn any more: the borrowed text map may have
    // gone before the list.
    SetDynTextMap(nullptr, nullptr);
    // While this is false, the relayout inside ClearAllElements only marks the scroll range as
    // deferred, and IUpdate returns at once.
    fReadyToRoll = false;
    ClearAllElements();
    if (fScrollProc) {
        // DecRef gives up only the list's own reference. The handler can live on in the scroll
        // control, so its back pointer has to be cleared first.
        fScrollProc->ForgetParent();
        fScrollProc->DecRef();
        fScrollProc = nullptr;
    }
}

// ---- Records --------------------------------------------------------------------

void vfGUIListBoxMod::Read(crStream* stream, crResMgr* mgr) {
    if (!IReadControlRecord(stream, mgr))
        return;
    // Earlier scroll control state is dropped first, so a record without one, or one that is cut
    // short here, does not keep the old control.
    fScrollControl = nullptr;
    fHasScrollCtrl = false;
    fScrollCtrlKey = voKey();
    crCheckedReader in(stream);
    uint8_t hasScroll = 0;
    if (!in.Byte(&hasScroll)) {
        voStatusLog::RefuseRecord(ClassName(), "scroll control flag cut short");
        return;
    }
    if (hasScroll != 0) {
        if (!fScrollProc) {
            fScrollProc = new vfScrollProc(this);
            fScrollProc->IncRef();
        }
        fHasScrollCtrl = true;
        // The control need not exist yet. The reference message asked for here comes back to
        // MsgReceive, which attaches the control when it is a load and clears the pointer
        // otherwise.
        fScrollCtrlKey = mgr->ReadKeyNotifyMe(
            stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kRefScrollCtrl),
            voRefFlags::kActiveRef);
        if (!vfGUIKeyRefFits(stream)) {
            voStatusLog::RefuseRecord(ClassName(), "scroll control key cut short");
            return;
        }
    }
    if (HasFlag(kDisableSelection))
        ClearFlag(kWantsInterest);
}

void vfGUIListBoxMod::Write(crStream* stream, crResMgr* mgr) {
    vfGUIControlMod::Write(stream, mgr);
    // A live control's key wins. Otherwise the key from the record is written, so saving before
    // the control has loaded keeps the reference.
    const voKey key = fScrollControl ? fScrollControl->GetKey() : fScrollCtrlKey;
    if (fScrollControl || fHasScrollCtrl) {
        stream->WriteByte(1);
        mgr->WriteKey(stream, key);
    } else {
        stream->WriteByte(0);
    }
}

bool vfGUIListBoxMod::MsgReceive(voMessage* msg) {
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        // The scroll control's reference is handled entirely here and is not passed to the base
        // class.
        if (ref->GetType() == kRefScrollCtrl) {
            if (voRefMsg::IsLoadContext(ref->GetContext()))
                IAttachScrollControl(vfGUIValueCtrl::ConvertNoRef(ref->GetRef()));
            else
                fScrollControl = nullptr;
            return true;
        }
        // Losing the text map stops range calculation and drawing until IPostSetUpDynTextMap runs
        // again.
        if (ref->GetType() == kRefDynTextMap && !voRefMsg::IsLoadContext(ref->GetContext()))
            fReadyToRoll = false;
        // The base class handles the message first, so that ISkin below answers with the skin as
        // it stands afterwards.
        const bool handled = vfGUIControlMod::MsgReceive(msg);
        if (ref->GetType() == kRefSkin) {
            // The elements borrow the skin: they follow it, also when it goes.
            vfGUISkin* skin = ISkin();
            for (vfGUIListElement* element : fElements)
                element->SetSkin(skin);
        }
        return handled;
    }
    return vfGUIControlMod::MsgReceive(msg);
}

void vfGUIListBoxMod::IAttachScrollControl(vfGUIValueCtrl* ctrl) {
    // The pointer is stored even when null, which happens if the reference is not a value control;
    // the list then works as one without a scroll bar.
    fScrollControl = ctrl;
    if (!ctrl)
        return;
    fScrollCtrlKey = ctrl->GetKey();
    fHasScrollCtrl = true;
    if (!fScrollProc) {
        fScrollProc = new vfScrollProc(this);
        fScrollProc->IncRef();
    }
    ctrl->ISetHandler(fScrollProc, true);
    // One step of the control is one row, since its values count rows.
    ctrl->SetStep(1.f);
    // Gives the new control its range from the current rows, or defers that to the first redraw if
    // the text map is not set up.
    ICalcScrollRange();
}

vfGUISkin* vfGUIListBoxMod::ISkin() const {
    return vfGUISkin::ConvertNoRef(GetSkin());
}

// ---- Set-up ---------------------------------------------------------------------

void vfGUIListBoxMod::IPostSetUpDynTextMap() {
    voDynamicTextMap* map = GetDynTextMap();
    vfGUIColorScheme* scheme = GetColorScheme();
    if (map && scheme)
        map->SetFont(scheme->fFontFace, scheme->fFontSize, scheme->fFontFlags,
                     !HasFlag(kXparentBgnd));
    // The row starts must exist before the range, which is computed by walking them.
    ICalcWrapStarts();
    // On the first set-up the range is only marked as due and the next IUpdate computes it; a
    // later set-up computes it at once.
    if (fReadyToRoll)
        ICalcScrollRange();
    else
        fScrollRangeUpdateDeferred = true;
    fReadyToRoll = true;
}

void vfGUIListBoxMod::SetColorScheme(const crRef<vfGUIColorScheme>& scheme) {
    // The base class stores the scheme first; the elements then get the pointer read back from it.
    vfGUIControlMod::SetColorScheme(scheme);
    vfGUIColorScheme* now = GetColorScheme();
    vfGUISkin* skin = ISkin();
    for (vfGUIListElement* element : fElements) {
        element->SetColorScheme(now);
        element->SetSkin(skin);
    }
}

void vfGUIListBoxMod::PurgeDynaTextMapImage() {
    if (voDynamicTextMap* map = GetDynTextMap())
        map->PurgeImage();
}

// ---- Rows and range -------------------------------------------------------------

void vfGUIListBoxMod::IRowRange(size_t row, size_t* begin, size_t* end) const {
    *begin = fWrapStartIdxs[row];
    *end = row + 1 < fWrapStartIdxs.size() ? fWrapStartIdxs[row + 1] : fElements.size();
    *begin = std::min(*begin, fElements.size());
    *end = std::clamp(*end, *begin, fElements.size());
}

bool vfGUIListBoxMod::IRowHasSelection(size_t row) const {
    size_t begin = 0, end = 0;
    IRowRange(row, &begin, &end);
    // In tree mode a row's range also covers the hidden elements that follow it, so a selected
    // element inside a closed branch counts for the row of the visible element before it.
    for (size_t i = begin; i < end; ++i) {
        if (fElements[i]->IsSelected())
            return true;
    }
    return false;
}

void vfGUIListBoxMod::ICalcWrapStarts() {
    fWrapStartIdxs.clear();
    voDynamicTextMap* map = GetDynTextMap();
    if (!HasFlag(kAllowMultipleElementsPerRow)) {
        const bool tree = ITreeMode();
        // One row per visible element. If elements 1 and 2 of four are collapsed, the starts are 0
        // and 3, and row 0 spans elements 0 to 2.
        for (size_t i = 0; i < fElements.size(); ++i) {
            if (!(tree && fElements[i]->IsCollapsed()))
                fWrapStartIdxs.push_back(static_cast<uint32_t>(i));
        }
        return;
    }
    const bool alongX = IAlongX();
    // Measures across the scroll direction: the width for rows, the height for columns. Without a
    // map it is 0, so each element gets a row of its own.
    const uint32_t visible = map ? (alongX ? map->GetVisibleHeight() : map->GetVisibleWidth()) : 0;
    // The first element always starts a row.
    uint16_t running = 0xFFFF;
    for (size_t i = 0; i < fElements.size(); ++i) {
        uint16_t w = 0, h = 0;
        fElements[i]->GetSize(map, &w, &h);
        const uint16_t extent = alongX ? h : w;
        // The sum must stay strictly below the visible size. With 100 visible, extents 40, 40 and
        // 30 put two elements in the first row, since 110 does not fit; 50 and 50 would split as
        // well. An element too large for any row still gets one.
        if (uint32_t(running) + extent < visible) {
            running = static_cast<uint16_t>(running + extent);
        } else {
            fWrapStartIdxs.push_back(static_cast<uint32_t>(i));
            running = extent;
        }
    }
}

// Finds the largest top row worth scrolling to by adding up row extents from the last row
// backwards until they exceed the usable length. With ten rows of 20 and 108 visible, 100 is
// usable: rows 9 to 5 add up to 100, row 4 brings 120, so deepest is 4 and the maximum becomes 5.
void vfGUIListBoxMod::ICalcScrollRange() {
    if (!fReadyToRoll) {
        fScrollRangeUpdateDeferred = true;
        return;
    }
    voDynamicTextMap* map = GetDynTextMap();
    const bool alongX = IAlongX();
    const bool tree = ITreeMode();
    // Without a map this is negative, so even an empty total exceeds it and the walk stops at the
    // last row.
    const int32_t usable =
        map ? int32_t(alongX ? map->GetVisibleWidth() : map->GetVisibleHeight()) - kFarMargin
            : -kFarMargin;
    const int32_t rows = static_cast<int32_t>(fWrapStartIdxs.size());
    int32_t deepest = -1;
    uint16_t total = 0;
    for (int32_t r = rows - 1; r >= 0; --r) {
        size_t begin = 0, end = 0;
        IRowRange(static_cast<size_t>(r), &begin, &end);
        uint16_t extent = 0;
        for (size_t i = begin; i < end; ++i) {
            // Hidden elements take no room in the rows that are drawn (a
            // closed node's branch lies between its row and the next).
            if (tree && !alongX && fElements[i]->IsCollapsed())
                continue;
            uint16_t w = 0, h = 0;
            fElements[i]->GetSize(map, &w, &h);
            extent = std::max(extent, alongX ? w : h);
        }
        total = static_cast<uint16_t>(total + extent);
        if (usable < int32_t(total)) {
            deepest = r;
            break;
        }
    }
    if (!fScrollControl)
        return;
    // The row is read before the range changes, because the same value means another row under a
    // new maximum. With maximum 5 and value 3 the row is 2; if the maximum grows to 7 the value is
    // set to 5, which is still row 2.
    int32_t pos = PosOf(fScrollControl);
    if (pos >= rows)
        pos = rows - 1;
    // With no rows pos is -1 here, and the top row becomes 0.
    fScrollPos = std::max(pos, 0);
    // If all rows fit, the range is 0 to 0 and there is nothing to scroll.
    const int32_t newMax = deepest == -1 ? 0 : deepest + 1;
    fScrollControl->SetRange(0.f, static_cast<float>(newMax));
    fScrollControl->SetCurrValue(static_cast<float>(newMax - fScrollPos));
}

void vfGUIListBoxMod::IRelayout() {
    // The order matters: the range walks the row starts, and the redraw reads its top row from the
    // control that the range calculation has just set.
    ICalcWrapStarts();
    ICalcScrollRange();
    IUpdate();
}

// ---- Drawing --------------------------------------------------------------------

void vfGUIListBoxMod::ISetTopRow(int32_t row) {
    fScrollPos = row;
    if (fScrollControl)
        fScrollControl->SetCurrValue(static_cast<float>(MaxOf(fScrollControl) - row));
}

void vfGUIListBoxMod::IUpdate() {
    voDynamicTextMap* map = GetDynTextMap();
    if (!fReadyToRoll || !map)
        return;
    // A second pass runs only when the first scrolled a selection into view,
    // and it no longer asks to.
    for (int pass = 0; pass < 2; ++pass) {
        // Picks up a range that was asked for before the text map was ready. It has to precede
        // reading the top row, which depends on the control's maximum.
        if (fScrollRangeUpdateDeferred) {
            fScrollRangeUpdateDeferred = false;
            ICalcScrollRange();
        }
        vfGUIColorScheme* scheme = GetColorScheme();
        map->ClearToColor(scheme ? scheme->fBackColor : crColorRGBA(0.f, 0.f, 0.f, 1.f));
        // The cleared map is still flushed below, so emptying the list also wipes its old picture.
        if (fElements.empty()) {
            fElementBounds.clear();
            break;
        }
        // A redraw of a list that has elements ends a lock. Rows were not recalculated while it
        // lasted, so they are rebuilt here before anything is drawn from them.
        if (fLocked) {
            fLocked = false;
            ICalcWrapStarts();
            ICalcScrollRange();
        }

        const int32_t rows = static_cast<int32_t>(fWrapStartIdxs.size());
        // The control decides the top row; a list without one starts at row 0.
        fScrollPos = fScrollControl ? PosOf(fScrollControl) : 0;
        // Looks for a selection above the view and makes the first row holding one the top row.
        // Clearing fCheckScroll then skips the search below the view.
        if (fCheckScroll && fScrollPos > 0) {
            for (int32_t r = 0; r < fScrollPos && r < rows; ++r) {
                if (IRowHasSelection(static_cast<size_t>(r))) {
                    ISetTopRow(r);
                    fCheckScroll = false;
                    break;
                }
            }
        }

        // Every rectangle starts as all 0, so elements that are scrolled off or not reached cannot
        // be hit by the mouse.
        fElementBounds.assign(fElements.size(), voSmallRect{});
        const bool alongX = IAlongX();
        const bool multi = HasFlag(kAllowMultipleElementsPerRow);
        const bool tree = ITreeMode();
        const int32_t visW = static_cast<int32_t>(map->GetVisibleWidth());
        const int32_t visH = static_cast<int32_t>(map->GetVisibleHeight());
        const int32_t along = alongX ? visW : visH;

        int32_t row = std::max(fScrollPos, 0);
        int32_t pen = kRowStart; // y of the row (x of the column)
        int32_t firstCut = -1;   // the first row not completely drawn
        bool stopped = false;
        // Starts a row only while the pen is short of the far margin; the last row started may
        // still be cut.
        while (row < rows && pen < along - kFarMargin && !stopped) {
            size_t begin = 0, end = 0;
            IRowRange(static_cast<size_t>(row), &begin, &end);
            int32_t across = 0; // x in the row (y in the column)
            int32_t rowExtent = 0;
            bool cut = false;
            for (size_t i = begin; i < end; ++i) {
                vfGUIListElement* element = fElements[i];
                if (!alongX && tree && element->IsCollapsed())
                    continue;
                uint16_t mw = 0, mh = 0;
                element->GetSize(map, &mw, &mh);
                int32_t x, y, width, height;
                if (!alongX) {
                    x = across;
                    y = pen;
                    // A single-column row takes the full visible width, so a click beside the text
                    // still hits the element.
                    width = multi ? mw : visW;
                    height = mh;
                    // With 100 visible the limit is 92: an element at 84 with height 20 would end
                    // at 104, so it is drawn 8 high and its row counts as cut.
                    if (y + height >= visH - kFarMargin) {
                        height = visH - kFarMargin - y;
                        cut = true;
                    }
                    if (tree) {
                        // An element at level 2 starts 32 pixels further right, and its width is
                        // trimmed to end at the map's edge.
                        x = across + kIndentPerLevel * element->GetIndentLevel();
                        if (x + width > visW)
                            width = visW - x;
                    }
                } else {
                    // When scrolling left to right the axes swap: the pen moves along x, and a row
                    // is a column filled from top to bottom.
                    x = pen;
                    y = across;
                    height = multi ? mh : visH;
                    width = mw;
                    if (x + width >= visW - kFarMargin) {
                        width = visW - kFarMargin - x;
                        cut = true;
                    }
                }
                // Clipping can push a size below 0, for instance when the indent alone exceeds the
                // visible width.
                width = std::max(width, 0);
                height = std::max(height, 0);
                // A failed draw ends the whole pass. The element keeps its empty rectangle and its
                // row counts as cut, so the search below includes it.
                if (!element->Draw(map, ToU16(x), ToU16(y), ToU16(width), ToU16(height))) {
                    stopped = true;
                    cut = true;
                    break;
                }
                // Right and bottom are inclusive, hence the -1: x 0 with width 100 ends at 99. A
                // zero width ends left of its start and contains no point.
                fElementBounds[i] =
                    voSmallRect{ToI16(x), ToI16(y), ToI16(x + width - 1), ToI16(y + height - 1)};
                if (!alongX) {
                    rowExtent = std::max(rowExtent, height);
                    across = x + width;
                } else {
                    rowExtent = std::max(rowExtent, width);
                    across = y + height;
                }
            }
            if (cut && firstCut == -1)
                firstCut = row;
            if (stopped)
                break;
            // The next row starts after the largest element of this one, using the sizes as
            // clipped.
            pen += rowExtent;
            ++row;
        }
        // Nothing was cut, so the first row not completely drawn is the one after the last row
        // drawn.
        if (firstCut == -1)
            firstCut = row;

        // Looks for a selection from the first incomplete row down, so a selected row that is only
        // partly visible is also brought to the top. The flag is cleared first so that the second
        // pass does not search again.
        if (fCheckScroll && fScrollControl) {
            fCheckScroll = false;
            bool moved = false;
            for (int32_t r = firstCut; r < rows; ++r) {
                if (IRowHasSelection(static_cast<size_t>(r))) {
                    ISetTopRow(r);
                    moved = true;
                    break;
                }
            }
            if (moved && pass == 0)
                continue;
        }
        break;
    }
    // The map is sent once, after the final pass, so the picture from before the scroll is not
    // shown.
    map->FlushToHost();
}

uint32_t vfGUIListBoxMod::IGetDesiredCursor() const {
    if (fCurrHover == -1)
        return voInputInterface::kNullCursor;
    return fClicking ? voInputInterface::kCursorClicked : voInputInterface::kCursorPoised;
}

// ---- Elements -------------------------------------------------------------------

uint16_t vfGUIListBoxMod::AddElement(vfGUIListElement* element) {
    // Null adds nothing, and the answer is then simply the current element count.
    const uint16_t index = static_cast<uint16_t>(fElements.size());
    if (!element)
        return index;
    fElements.push_back(element);
    // Elements use the list's scheme and skin, so a new one gets both before it is measured or
    // drawn.
    element->SetColorScheme(GetColorScheme());
    element->SetSkin(ISkin());
    if (!fLocked) {
        IRelayout();
        HandleExtendedEvent(kItemAdded);
    }
    return index;
}

void vfGUIListBoxMod::IDeleteElement(vfGUIListElement* element) {
    // The dialog's drag list points at elements it does not own.
    if (vfGUIDialogMod* dlg = GetOwnerDlg())
        dlg->ForgetDragElement(element);
    delete element;
}

void vfGUIListBoxMod::RemoveElement(uint16_t index) {
    if (index >= fElements.size())
        return;
    vfGUIListElement* element = fElements[index];
    // Tree roots keep pointers to their children. The element is taken out of every root before it
    // is deleted, or those pointers would dangle.
    for (vfGUIListElement* other : fElements) {
        if (other->GetType() != vfGUIListElement::kTreeRoot)
            continue;
        auto* node = static_cast<vfGUIListTreeRoot*>(other);
        // Counting down keeps the indices still to be visited valid when a child is removed.
        for (size_t c = node->GetNumChildren(); c-- > 0;) {
            if (node->GetChild(c) == element)
                node->RemoveChild(c);
        }
    }
    fElements.erase(fElements.begin() + index);
    // Keeps rectangles and elements matched by index, which matters most under a lock, where no
    // redraw follows. Elements added since the last redraw have no rectangle yet, hence the check.
    if (index < fElementBounds.size())
        fElementBounds.erase(fElementBounds.begin() + index);
    IDeleteElement(element);
    // The selection follows its element: with 5 selected, removing 2 leaves 4, and removing 5
    // itself leaves -1.
    if (fSingleSelElement == index)
        fSingleSelElement = -1;
    else if (fSingleSelElement > index)
        --fSingleSelElement;
    // The click and hover indices are dropped instead of shifted; the next mouse event sets them
    // again.
    fCurrClick = -1;
    fCurrHover = -1;
    if (!fLocked) {
        IRelayout();
        HandleExtendedEvent(kItemRemoved);
    }
}

void vfGUIListBoxMod::ClearAllElements() {
    std::vector<vfGUIListElement*> gone;
    // The list is emptied before anything is deleted, so code reached during the deletions finds
    // no dying elements in it.
    gone.swap(fElements);
    fElementBounds.clear();
    for (vfGUIListElement* element : gone)
        IDeleteElement(element);
    fSingleSelElement = -1;
    if (!fLocked)
        IRelayout();
    HandleExtendedEvent(kListCleared);
}

int16_t vfGUIListBoxMod::FindString(const ST::string& text) {
    // A temporary text element stands in for the text, so each element's own CompareTo decides
    // what counts as equal.
    vfGUIListText probe(text);
    for (size_t i = 0; i < fElements.size(); ++i) {
        if (fElements[i]->CompareTo(&probe) == 0)
            return static_cast<int16_t>(i);
    }
    return -1;
}

void vfGUIListBoxMod::UnlockList() {
    fLocked = false;
    // One relayout covers all changes made under the lock; no item events are sent for them
    // afterwards.
    IRelayout();
}

// ---- Selection ------------------------------------------------------------------

void vfGUIListBoxMod::ISelect(int32_t index, bool selected) {
    // An index outside the list is ignored, so callers can pass -1 for no element.
    if (IValid(index))
        fElements[static_cast<size_t>(index)]->SetSelected(selected);
}

void vfGUIListBoxMod::ISelectRange(int32_t from, int32_t to, bool selected) {
    // Both ends are clamped and a reversed range does nothing, so a shift range can pass 0 to c -
    // 1 even when c is 0.
    from = std::max(from, 0);
    to = std::min(to, static_cast<int32_t>(fElements.size()) - 1);
    for (int32_t i = from; i <= to; ++i)
        fElements[static_cast<size_t>(i)]->SetSelected(selected);
}

void vfGUIListBoxMod::SetSelection(int32_t index) {
    // Single selection clears just the previous element and records the new one. Otherwise all
    // elements are cleared and fSingleSelElement, which GetSelection answers, stays as it was. An
    // index of -1 leaves nothing selected in either mode.
    if (HasFlag(kSingleSelect)) {
        ISelect(fSingleSelElement, false);
        fSingleSelElement = index;
    } else {
        IDeselectAll();
    }
    ISelect(index, true);
    fCheckScroll = true;
    IUpdate();
}

void vfGUIListBoxMod::AddSelection(int32_t index) {
    if (IValid(index)) {
        if (HasFlag(kSingleSelect))
            SetSelection(index);
        else
            ISelect(index, true);
    }
    fCheckScroll = true;
    IUpdate();
}

void vfGUIListBoxMod::RemoveSelection(int32_t index) {
    ISelect(index, false);
    fCheckScroll = true;
    IUpdate();
}

// ---- Scrolling ------------------------------------------------------------------

int32_t vfGUIListBoxMod::GetScrollPos() {
    return fScrollControl ? ValueOf(fScrollControl) : 0;
}

void vfGUIListBoxMod::SetScrollPos(int32_t value) {
    if (!fScrollControl)
        return;
    // A value outside the range is ignored, not clamped: at maximum 5, asking for 6 leaves the
    // position alone and only redraws.
    if (value >= MinOf(fScrollControl) && value <= MaxOf(fScrollControl)) {
        fScrollControl->SetCurrValue(static_cast<float>(value));
        fScrollPos = MaxOf(fScrollControl) - value;
    }
    IUpdate();
}

int32_t vfGUIListBoxMod::GetScrollRange() {
    if (!fScrollControl)
        return 0;
    return static_cast<int32_t>(std::clamp<int64_t>(
        int64_t(MaxOf(fScrollControl)) - MinOf(fScrollControl), INT32_MIN, INT32_MAX));
}

void vfGUIListBoxMod::ScrollToBegin() {
    if (fScrollControl) {
        // Begin refers to the control's value, not to the rows: its minimum shows the last rows.
        // With a range of 0 to 5 the top row becomes 5.
        fScrollPos = MaxOf(fScrollControl);
        fScrollControl->SetCurrValue(fScrollControl->GetMin());
    }
    IUpdate();
}

void vfGUIListBoxMod::ScrollToEnd() {
    if (fScrollControl) {
        // The counterpart: the maximum value shows the first row, so with a minimum of 0 the top
        // row is 0.
        fScrollPos = MinOf(fScrollControl);
        fScrollControl->SetCurrValue(fScrollControl->GetMax());
    }
    IUpdate();
}

// ---- Mouse ----------------------------------------------------------------------

int32_t vfGUIListBoxMod::IGetItemFromPoint(const crPoint3& pt) {
    if (!PointInBounds(pt))
        return -1;
    UpdateBounds(nullptr, false);
    voDynamicTextMap* map = GetDynTextMap();
    const crBounds3& bounds = GetBounds();
    const float w = bounds.GetMaxs().fX - bounds.GetMins().fX;
    const float h = bounds.GetMaxs().fY - bounds.GetMins().fY;
    // An empty bounding box would make the scaling below divide by zero.
    if (!map || w <= 0.f || h <= 0.f)
        return -1;
    const int32_t visW = static_cast<int32_t>(map->GetVisibleWidth());
    const int32_t visH = static_cast<int32_t>(map->GetVisibleHeight());
    // Scales the position within the bounds to map pixels 0 to visW - 1: halfway across a map 201
    // wide is pixel 100.
    const int16_t px = ToI16(Trunc((pt.fX - bounds.GetMins().fX) / w * float(visW - 1)));
    const int16_t py = ToI16(Trunc((pt.fY - bounds.GetMins().fY) / h * float(visH - 1)));
    // Elements before the top row were not drawn, so the search can start at that row's first
    // element.
    size_t start = 0;
    if (fScrollPos >= 0 && static_cast<size_t>(fScrollPos) < fWrapStartIdxs.size())
        start = fWrapStartIdxs[static_cast<size_t>(fScrollPos)];
    // Only what the last redraw drew has a rectangle: elements added since
    // (under LockList) are not looked up.
    const size_t end = std::min(fElementBounds.size(), fElements.size());
    for (size_t i = start; i < end; ++i) {
        const voSmallRect& r = fElementBounds[i];
        // An undrawn element's all-0 rectangle would otherwise contain pixel (0, 0) and win a
        // click in the corner.
        if (!r.IsEmpty() && r.Contains(px, py))
            return static_cast<int32_t>(i);
    }
    return -1;
}

void vfGUIListBoxMod::IApplyShiftRange(int32_t c) {
    if (!IValid(c))
        return;
    // The range extends from the old selection to c. With 3 to 6 selected, c = 1 gives 1 to 6, c =
    // 5 gives 5 to 6 and c = 9 gives 3 to 9.
    const int32_t last = static_cast<int32_t>(fElements.size()) - 1;
    if (fMinSel == -1) {
        // Nothing was selected: the range has no anchor, and the press
        // selects the pressed element alone.
        IDeselectAll();
    } else if (c <= fMaxSel) {
        ISelectRange(0, c - 1, false);
        ISelectRange(c, fMaxSel, true);
        ISelectRange(fMaxSel + 1, last, false);
    } else if (c >= fMinSel) {
        ISelectRange(0, fMinSel - 1, false);
        ISelectRange(fMinSel, c, true);
        ISelectRange(c + 1, last, false);
    }
    ISelect(c, true);
}

void vfGUIListBoxMod::HandleMouseDown(const crPoint3& pt, uint8_t modifiers) {
    const bool shift = (modifiers & vfGUIEvents::kShiftDown) != 0;
    const bool ctrl = (modifiers & vfGUIEvents::kCtrlDown) != 0;
    int32_t selectedBefore = -1;
    // The first selected element is noted before the press changes anything, so it can be restored
    // if the press hits no element.
    if (HasFlag(kForbidNoSelection)) {
        for (size_t i = 0; i < fElements.size(); ++i) {
            if (fElements[i]->IsSelected()) {
                selectedBefore = static_cast<int32_t>(i);
                break;
            }
        }
    }
    const int32_t item = IGetItemFromPoint(pt);
    // A plain press, or any press with single selection, replaces the whole selection. With
    // kHandsOffMultiSelect a plain press goes to the last branch and adds instead.
    if (HasFlag(kSingleSelect) || (!shift && !ctrl && !HasFlag(kHandsOffMultiSelect))) {
        IDeselectAll();
        fSingleSelElement = -1;
        fCurrClick = fCurrHover = item;
        if (item != -1) {
            ISelect(item, true);
            fSingleSelElement = item;
        }
    } else if (shift) {
        // The span is taken from the selection at the press and kept, so a following drag applies
        // the same range.
        fMinSel = fMaxSel = -1;
        for (size_t i = 0; i < fElements.size(); ++i) {
            if (fElements[i]->IsSelected()) {
                if (fMinSel == -1)
                    fMinSel = static_cast<int32_t>(i);
                fMaxSel = static_cast<int32_t>(i);
            }
        }
        fCurrClick = fCurrHover = item;
        IApplyShiftRange(item);
    } else {
        // A ctrl press only adds; pressing an element that is already selected leaves it selected.
        fCurrClick = fCurrHover = item;
        if (item != -1) {
            ISelect(item, true);
            fSingleSelElement = item;
        }
    }
    if (item == -1 && HasFlag(kForbidNoSelection) && selectedBefore != -1) {
        ISelect(selectedBefore, true);
        fSingleSelElement = selectedBefore;
    }
    // Drag and release go by the modifiers held at the press, so letting go of shift midway does
    // not change how they act.
    fModsAtDragTime = modifiers;
    fClicking = true;
    IUpdate();
}

void vfGUIListBoxMod::HandleMouseDrag(const crPoint3& pt, uint8_t modifiers) {
    (void)modifiers;
    const bool shift = (fModsAtDragTime & vfGUIEvents::kShiftDown) != 0;
    const bool ctrl = (fModsAtDragTime & vfGUIEvents::kCtrlDown) != 0;
    if (shift) {
        if (HasFlag(kSingleSelect))
            return;
        IApplyShiftRange(fCurrClick);
        IUpdate();
        return;
    }
    // A ctrl drag does nothing, which keeps the selection the press built up.
    if (ctrl)
        return;
    if (HasFlag(kDragAndDropCapable)) {
        vfGUIDialogMod* dlg = GetOwnerDlg();
        if (!dlg)
            return;
        // The dialog's drag list is rebuilt from the current selection on each drag event, and
        // drag mode starts only if something is selected.
        dlg->ClearDragList();
        bool any = false;
        for (vfGUIListElement* element : fElements) {
            if (element->IsSelected()) {
                dlg->AddToDragList(element);
                any = true;
            }
        }
        if (any)
            dlg->EnterDragMode(this);
        return;
    }
    const int32_t item = IGetItemFromPoint(pt);
    // In an ordinary drag the selection follows the pointer: the element left behind is deselected
    // and the one underneath selected, or none outside the elements.
    if (item != fCurrClick) {
        ISelect(fCurrClick, false);
        fCurrClick = fCurrHover = fSingleSelElement = item;
        ISelect(item, true);
        fCheckScroll = true;
        IUpdate();
    }
}

void vfGUIListBoxMod::HandleMouseUp(const crPoint3& pt, uint8_t modifiers) {
    (void)modifiers;
    fClicking = false;
    const bool plain = (fModsAtDragTime & (vfGUIEvents::kShiftDown | vfGUIEvents::kCtrlDown)) == 0;
    if (plain && !HasFlag(kHandsOffMultiSelect)) {
        const int32_t item = IGetItemFromPoint(pt);
        // The pointer can reach another element between the last drag event and the release, so
        // the selection is moved once more.
        if (item != fCurrClick) {
            ISelect(fCurrClick, false);
            fCurrClick = fCurrHover = item;
            // A release over no element falls back to the last recorded selection when the list
            // may not be left without one.
            if (item == -1 && HasFlag(kForbidNoSelection)) {
                if (IValid(fSingleSelElement)) {
                    ISelect(fSingleSelElement, true);
                    fCurrClick = fSingleSelElement;
                }
            } else {
                ISelect(item, true);
            }
            fSingleSelElement = fCurrClick;
            fCheckScroll = true;
            IUpdate();
        } else if (item != -1) {
            voDynamicTextMap* map = GetDynTextMap();
            // The conversion changes the point in place, so it works on a copy.
            crPoint3 local = pt;
            IScreenToLocalPt(local);
            const voSmallRect r = static_cast<size_t>(item) < fElementBounds.size()
                                      ? fElementBounds[static_cast<size_t>(item)]
                                      : voSmallRect{};
            const float visW = map ? float(map->GetVisibleWidth()) - 1.f : 0.f;
            const float visH = map ? float(map->GetVisibleHeight()) - 1.f : 0.f;
            // Turns the point into an offset within the element: local x 0.5 on a map 201 wide is
            // pixel 100, and with the element's left edge at 90 it gets 10.
            const int32_t lx = Trunc(local.fX * visW - float(r.fLeft));
            const int32_t ly = Trunc(local.fY * visH - float(r.fTop));
            // A true answer from the element triggers a new layout, which measures all elements
            // again.
            if (fElements[static_cast<size_t>(item)]->MouseClicked(lx, ly))
                IRelayout();
        }
    }
    // The handler is notified on every release, whether or not the selection changed.
    DoSomething();
}

void vfGUIListBoxMod::HandleMouseHover(const crPoint3& pt, uint8_t modifiers) {
    (void)modifiers;
    // Only remembered for IGetDesiredCursor; hovering redraws nothing.
    fCurrHover = IGetItemFromPoint(pt);
}

bool vfGUIListBoxMod::IToggleTreeNode(int32_t index) {
    if (!IValid(index))
        return false;
    vfGUIListElement* element = fElements[static_cast<size_t>(index)];
    // The type check is what makes the static_cast below valid.
    if (element->GetType() != vfGUIListElement::kTreeRoot)
        return false;
    auto* node = static_cast<vfGUIListTreeRoot*>(element);
    node->ShowChildren(!node->IsShowingChildren());
    return true;
}

void vfGUIListBoxMod::HandleMouseDblClick(const crPoint3& pt, uint8_t modifiers) {
    (void)modifiers;
    if (!ITreeMode())
        return;
    // The node is toggled even under a lock; only the layout then waits.
    if (IToggleTreeNode(IGetItemFromPoint(pt)) && !fLocked)
        IRelayout();
}

void vfGUIListBoxMod::HandleMouseWheel(const crPoint3& pt, uint8_t modifiers) {
    (void)modifiers;
    // A notch of 120 adds 1 to the control's value, which moves the view up one row. Less than a
    // notch truncates to 0 and does not scroll.
    const int64_t target = int64_t(GetScrollPos()) + Trunc(pt.fZ / kWheelNotch);
    SetScrollPos(static_cast<int32_t>(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX)));
}

bool vfGUIListBoxMod::FilterMousePosition(crPoint3& pt) {
    if (!HasFlag(kAllowMousePassThrough))
        return true;
    // Also updates fCurrClick, so merely filtering a position changes the element the keys start
    // from.
    fCurrClick = IGetItemFromPoint(pt);
    return fCurrClick != -1;
}

// ---- Keys -----------------------------------------------------------------------

bool vfGUIListBoxMod::HandleKeyEvent(uint32_t event, uint32_t key, uint8_t modifiers) {
    (void)modifiers;
    if (key == KEY_CAPSLOCK || HasFlag(kDisableKeyActions))
        return false;
    if (event != vfGUIEvents::kKeyDown && event != vfGUIEvents::kKeyRepeat)
        return false;
    const int32_t count = static_cast<int32_t>(fElements.size());
    const bool tree = ITreeMode();
    switch (key) {
    case KEY_UP:
        // With no current element, up starts at the first element and down at the last.
        if (fCurrClick == -1 && count > 0) {
            fCurrClick = 0;
        } else if (fCurrClick >= 1) {
            --fCurrClick;
            // Steps over elements hidden in closed branches, so the selection lands on a row that
            // is drawn.
            while (tree && fCurrClick > 0 && IValid(fCurrClick) &&
                   fElements[static_cast<size_t>(fCurrClick)]->IsCollapsed())
                --fCurrClick;
        }
        break;
    case KEY_DOWN:
        if (fCurrClick == -1 && count > 0) {
            fCurrClick = count - 1;
        } else if (fCurrClick >= 0 && fCurrClick < count - 1) {
            ++fCurrClick;
            while (tree && fCurrClick < count - 1 &&
                   fElements[static_cast<size_t>(fCurrClick)]->IsCollapsed())
                ++fCurrClick;
        }
        break;
    case KEY_HOME:
        if (count > 0)
            fCurrClick = 0;
        break;
    case KEY_END:
        if (count > 0)
            fCurrClick = count - 1;
        break;
    case KEY_ENTER:
        // Outside tree mode enter is reported as not handled.
        if (!tree)
            return false;
        // No redraw here, because the common ending below does one.
        if (IToggleTreeNode(fCurrClick) && !fLocked) {
            ICalcWrapStarts();
            ICalcScrollRange();
        }
        break;
    default:
        return false;
    }
    // Each handled key ends here and leaves just the current element selected, even where several
    // were before. The index is recorded before DoSomething, so a handler asking for the selection
    // gets the new one.
    IDeselectAll();
    ISelect(fCurrClick, true);
    fSingleSelElement = fCurrClick;
    DoSomething();
    // Lets the redraw scroll to the element if the key moved out of view.
    fCheckScroll = true;
    IUpdate();
    return true;
}
