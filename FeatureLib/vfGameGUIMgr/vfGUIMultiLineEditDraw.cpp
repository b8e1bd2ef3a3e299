// vfGUIMultiLineEditCtrl: fonts and margins, drawing the visible lines and
// the cursor into the text map, and scrolling with the attached value
// control.
#include "vfGameGUIMgr/vfGUIMultiLineEditCtrl.h"

#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfGameGUIMgr/vfGUIValueCtrl.h"
#include "voGImage/voDynamicTextMap.h"

#include <algorithm>

namespace {

// The sentence whose measured height is the line height.
constexpr wchar_t kMeasureText[] = L"The quick brown fox jumped over the lazy dog.";

} // namespace

// ---- Drawing -----------------------------------------------------------------------

void vfGUIMultiLineEditCtrl::IMeasureLineHeight() {
    // Leaves fLineHeight as it was when there is no text map. Otherwise the height the font
    // reports for the sample sentence becomes the height of every line, which layout, drawing and
    // hit testing all multiply or divide by.
    voDynamicTextMap* map = GetDynTextMap();
    if (!map)
        return;
    map->SetFont(fFontFace, fFontSize, fFontStyle, !HasFlag(kXparentBgnd));
    uint16_t height = 0;
    map->CalcStringWidth(std::wstring(kMeasureText), &height);
    fLineHeight = height;
}

// Fills in from the colour scheme only those font values whose flag is unset, then sets all four
// flags, so a later call does not overwrite them until UpdateColorScheme clears the flags.
void vfGUIMultiLineEditCtrl::IPostSetUpDynTextMap() {
    if (vfGUIColorScheme* scheme = GetColorScheme()) {
        if (!(fFontFlagsSet & kFontFaceSet))
            fFontFace = scheme->fFontFace;
        if (!(fFontFlagsSet & kFontColorSet))
            fFontColor = scheme->fForeColor;
        if (!(fFontFlagsSet & kFontSizeSet))
            fFontSize = scheme->fFontSize;
        if (!(fFontFlagsSet & kFontStyleSet))
            fFontStyle = scheme->fFontFlags;
        fFontFlagsSet |= kFontFaceSet | kFontColorSet | kFontSizeSet | kFontStyleSet;
    }
    // Without a map fReadyToRender is not set here, and while it is false both IUpdate overloads
    // return at once.
    if (!GetDynTextMap())
        return;
    IForgetWalks(); // the default colour and style may have changed
    IMeasureLineHeight();
    // Must come before IRecalcLineStarts, which redraws the lines it lays out only when this flag
    // is set.
    fReadyToRender = true;
    fCalcedFontSize = fFontSize;
    IRecalcLineStarts(0, true);
}

void vfGUIMultiLineEditCtrl::UpdateColorScheme() {
    // With no flag set, the scheme replaces even a face, size, colour or style given through the
    // SetFont methods.
    fFontFlagsSet = 0;
    IPostSetUpDynTextMap();
    IUpdate();
}

// May be called before the text map exists: the face and its flag are kept, and
// IPostSetUpDynTextMap measures and lays out later. A new face changes both line height and
// widths, so every line is wrapped again.
void vfGUIMultiLineEditCtrl::SetFontFace(const ST::string& face) {
    fFontFace = face;
    fFontFlagsSet |= kFontFaceSet;
    if (!GetDynTextMap())
        return;
    IMeasureLineHeight();
    IRecalcLineStarts(0, true);
}

void vfGUIMultiLineEditCtrl::SetFontSize(uint8_t size) {
    fFontSize = size;
    fFontFlagsSet |= kFontSizeSet;
    fCalcedFontSize = size;
    if (!GetDynTextMap())
        return;
    IMeasureLineHeight();
    IRecalcLineStarts(0, true);
}

// Colour does not affect any width, so the line starts stay valid and a redraw is enough.
void vfGUIMultiLineEditCtrl::SetFontColor(const crColorRGBA& color) {
    fFontColor = color;
    fFontFlagsSet |= kFontColorSet;
    if (!GetDynTextMap())
        return;
    IForgetWalks(); // the colour in force before any code changed
    IUpdate();
}

void vfGUIMultiLineEditCtrl::SetFontStyle(uint8_t style) {
    fFontStyle = style;
    fFontFlagsSet |= kFontStyleSet;
    if (!GetDynTextMap())
        return;
    IForgetWalks();
    IMeasureLineHeight();
    IRecalcLineStarts(0, true);
}

void vfGUIMultiLineEditCtrl::SetMargins(int top, int left, int bottom, int right) {
    fTopMargin = top;
    fLeftMargin = left;
    fBottomMargin = bottom;
    fRightMargin = right;
    IRecalcLineStarts(0, false);
    // Lines whose starts stayed still move with the left and top margins.
    IUpdate();
}

void vfGUIMultiLineEditCtrl::PurgeDynaTextMapImage() {
    if (voDynamicTextMap* map = GetDynTextMap())
        map->PurgeImage();
}

// Draws every visible line at once, even inside an open RedrawBatch: gathering is switched off for
// the call, as the ranged IUpdate would otherwise only note the range, and is restored afterwards.
void vfGUIMultiLineEditCtrl::IUpdate() {
    if (!fReadyToRender || !fCanUpdate)
        return;
    const bool gathering = fGathering;
    fGathering = false;
    fGatherLast = fGatherFirst - 1; // covered by this redraw
    IUpdate(0, static_cast<int32_t>(fLineStarts.size()) - 1);
    fGathering = gathering;
}

// Only the outermost batch on an unchained control opens. A nested batch, or one on a control of a
// chain, leaves fOpened false and its destructor does nothing.
vfGUIMultiLineEditCtrl::RedrawBatch::RedrawBatch(vfGUIMultiLineEditCtrl& ctrl)
    : fCtrl(ctrl), fOpened(!ctrl.fGathering && !ctrl.fPrevCtrl && !ctrl.fNextCtrl) {
    if (!fOpened)
        return;
    fCtrl.fGathering = true;
    // A last line below the first one stands for an empty range.
    fCtrl.fGatherLast = fCtrl.fGatherFirst - 1;
}

vfGUIMultiLineEditCtrl::RedrawBatch::~RedrawBatch() {
    if (!fOpened)
        return;
    fCtrl.fGathering = false;
    if (fCtrl.fGatherLast >= fCtrl.fGatherFirst)
        fCtrl.IUpdate(fCtrl.fGatherFirst, fCtrl.fGatherLast);
}

void vfGUIMultiLineEditCtrl::ForceUpdate() {
    IUpdateLineStarts();
    IUpdate();
}

// Redraw requests made while fCanUpdate is false are dropped, not remembered, so the redraw here
// has to cover all visible lines.
void vfGUIMultiLineEditCtrl::EndUpdate(bool redraw) {
    fCanUpdate = true;
    if (redraw)
        IUpdate();
}

// Redraws the lines first to last, both included, cut down to those on show. In an open batch it
// only widens the gathered range.
void vfGUIMultiLineEditCtrl::IUpdate(int32_t first, int32_t last) {
    if (!fReadyToRender || !fCanUpdate)
        return;
    if (fGathering) {
        if (fGatherLast < fGatherFirst) {
            fGatherFirst = first;
            fGatherLast = last;
        } else {
            fGatherFirst = std::min(fGatherFirst, first);
            fGatherLast = std::max(fGatherLast, last);
        }
        return;
    }
    voDynamicTextMap* map = GetDynTextMap();
    if (!map || !map->IsValid())
        return;
    const vfGUIColorScheme* scheme = &GetDrawingScheme();
    // Clamps instead of casting, so that a negative coordinate becomes 0 and does not wrap round
    // to a large one.
    const auto u16 = [](int32_t v) { return static_cast<uint16_t>(std::clamp(v, 0, 0xFFFF)); };
    const int32_t visW = static_cast<int32_t>(map->GetVisibleWidth());
    const int32_t visH = static_cast<int32_t>(map->GetVisibleHeight());
    const bool showCursor = IsFocused() && fLockCount < 1;

    if (fLineStarts.empty()) {
        map->ClearToColor(scheme->fBackColor);
        if (IsFocused())
            map->FrameRect(u16(fLeftMargin), u16(fTopMargin), 2, fLineHeight,
                           scheme->fSelForeColor);
        map->FlushToHost();
        return;
    }
    // A later control of a chain does not scroll by itself: its top line is the last visible line
    // of the control before it.
    if (fPrevCtrl) {
        IUpdateBuffer();
        fScrollPos = fPrevCtrl->GetLastVisibleLine();
    }
    const int32_t lines = static_cast<int32_t>(fLineStarts.size());
    int32_t count = ICalcNumVisibleLines();
    if (fPrevCtrl || fNextCtrl)
        --count;
    const int32_t lastDrawable = std::min(lines - 1, fScrollPos + count - 1);
    // When the range covers every drawable line the map is cleared once. Otherwise each line
    // clears its own strip and the rest of the image stays.
    const bool full = first <= fScrollPos && last >= lastDrawable;
    const int32_t s = std::max(first, fScrollPos);
    const int32_t e = std::min(last, lastDrawable);
    if (full)
        map->ClearToColor(scheme->fBackColor);

    int32_t y = fTopMargin;
    for (int32_t i = s; i <= e; ++i) {
        y = (i - fScrollPos) * fLineHeight + fTopMargin;
        if (!full)
            map->FillRect(0, u16(y), u16(visW), fLineHeight, scheme->fBackColor);
        const int32_t start = fLineStarts[static_cast<size_t>(i)];
        // The end is the next line's start, or one past the text size on the last line. With 10
        // characters it is 11, so a cursor at position 10, behind the last character, still passes
        // the test below.
        const int32_t end = ILineEnd(i);
        IRenderLine(u16(fLeftMargin), u16(y), start, end, false);
        if (showCursor && start <= fCursorPos && fCursorPos < end) {
            int32_t cx = fLeftMargin;
            // Measures without drawing, from the line start up to the cursor, to find the cursor's
            // x.
            if (fCursorPos > start)
                cx = IRenderLine(u16(fLeftMargin), u16(y), start, fCursorPos, true);
            map->FrameRect(u16(cx), u16(y), 2, fLineHeight, scheme->fSelForeColor);
            // IMoveCursorTarget starts from this point when the cursor goes a line up or down.
            fCurrCursorX = u16(cx);
            fCurrCursorY = u16(y);
        }
    }
    // A partial redraw that reaches the last line also clears the space below it, where lines of a
    // formerly longer text may still be in the image.
    if (!full && e == lines - 1 && s <= e) {
        y = (e + 1 - fScrollPos) * fLineHeight + fTopMargin;
        if (y < visH - fBottomMargin && y < visH)
            map->FillRect(0, u16(y), u16(visW), u16(visH - y), scheme->fBackColor);
    }
    map->FlushToHost();
}

// ---- Scrolling ---------------------------------------------------------------------

void vfGUIMultiLineEditCtrl::IUpdateScrollRange() {
    if (!fScrollControl)
        return;
    const int32_t visible = ICalcNumVisibleLines();
    const int32_t lines = static_cast<int32_t>(fLineStarts.size());
    if (lines < visible) {
        // Acts only when the control still has a range or is enabled, so repeated layouts of a
        // short text do not redraw each time.
        if (fScrollControl->GetMax() > 0 || fScrollControl->IsEnabled()) {
            fScrollControl->SetRange(0.f, 0.f);
            fScrollControl->SetEnabled(false);
            fScrollPos = 0;
            IUpdate();
        }
        return;
    }
    // With 20 lines and 6 rows the maximum is 15, one more than 20 - 6, so the last line can also
    // be moved up out of a row that is cut off.
    const int32_t newMax = lines - visible + 1;
    if (static_cast<float>(newMax) == fScrollControl->GetMax())
        return;
    fScrollControl->SetRange(0.f, static_cast<float>(newMax));
    fScrollControl->SetEnabled(true);
    if (fScrollPos > newMax)
        fScrollPos = newMax;
    // The value always shows the top line, also when the range grew under
    // it.
    fScrollControl->SetCurrValue(static_cast<float>(newMax - fScrollPos));
    IUpdate();
}

void vfGUIMultiLineEditCtrl::SetScrollPosition(int32_t topLine) {
    const int32_t lines = static_cast<int32_t>(fLineStarts.size());
    const int32_t b = GetDynTextMap() && fLineHeight != 0 ? lines - ICalcNumVisibleLines() : lines;
    // The upper limit b + 1 equals the maximum that IUpdateScrollRange sets.
    const int32_t pos = std::min(std::max(topLine, 0), b + 1);
    if (pos == fScrollPos)
        return;
    // With fewer lines than rows the limit is negative: 3 lines and 6 rows give b = -3 and pos =
    // -2, which becomes 0 here.
    fScrollPos = std::max(pos, 0);
    IUpdate();
    if (fScrollControl)
        fScrollControl->SetCurrValue(fScrollControl->GetMax() - static_cast<float>(fScrollPos));
    HandleExtendedEvent(kScrollPosChanged);
    if (vfGUIDialogMod* dlg = GetOwnerDlg()) {
        if (vfGUIDialogProc* handler = dlg->GetHandler())
            handler->DoSomething(this);
    }
}

void vfGUIMultiLineEditCtrl::SetScrollEnable(bool on) {
    if (!fScrollControl)
        return;
    if (on) {
        // Enabling works through the range: the maximum was set to 0 when scrolling was turned
        // off, and a text that fills the rows needs at least 1, so IUpdateScrollRange sees a
        // change and enables the control.
        IUpdateScrollRange();
        return;
    }
    fScrollControl->SetRange(0.f, 0.f);
    fScrollControl->SetEnabled(false);
    fScrollPos = 0;
    IUpdate();
}
