/*
 * Paints a menu item into its dynamic text map and reports when the mouse starts and stops
 * hovering over it. With a skin the map is used as three stacked bands of the visible height H:
 * the shown rows on top, the normal background from row H and the selected one from row 2H.
 * IUpdate copies one of the prepared bands to the top and draws the name and arrow over it.
 * SetSkin only marks the bands as out of date, and the next IUpdate paints them again. The input
 * handlers call the base class first, so that IUpdate sees the new state.
 */
#include "vfGameGUIMgr/vfGUIMenuItem.h"

#include "crResMgr.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfGameGUIMgr/vfGUISkin.h"
#include "vnMessage/voRefMsg.h"
#include "voGImage/voDynamicTextMap.h"

#include <algorithm>
#include <cstring>

namespace {

// Tiles one skin element over [x0, x1) x [y0, y1), stepping by the
// element's size and cutting the last tiles to what is left. Returns where
// the tiling stopped along x (x0 when nothing was drawn).
int TileElement(voDynamicTextMap* map, voMipmap* texture, const vfSRect& e, int x0, int y0, int x1,
                int y1) {
    // An empty element must be turned away here, since a step of 0 would keep the loops from ever
    // ending. Returning x0 lets the caller put the next corner right where the span would have
    // begun.
    if (e.fWidth == 0 || e.fHeight == 0 || x0 >= x1 || y0 >= y1)
        return x0;
    for (int y = y0; y < y1; y += e.fHeight) {
        const int h = std::min<int>(e.fHeight, y1 - y);
        for (int x = x0; x < x1; x += e.fWidth) {
            // The last tile is cut to fit: from 10 to 50 with a 16 pixel element, tiles start at
            // 10, 26 and 42, and the last is 8 wide.
            const int w = std::min<int>(e.fWidth, x1 - x);
            // Positions are checked before the cast to 16 bits, which would otherwise wrap a
            // negative one to the far side of the map.
            if (x >= 0 && y >= 0 && x <= 0xFFFF && y <= 0xFFFF)
                map->DrawClippedImage(static_cast<uint16_t>(x), static_cast<uint16_t>(y), texture,
                                      e.fX, e.fY, static_cast<uint16_t>(w),
                                      static_cast<uint16_t>(h), voDynamicTextMap::kImgSprite);
        }
    }
    return x1;
}

void DrawElement(voDynamicTextMap* map, voMipmap* texture, const vfSRect& e, int x, int y,
                 voDynamicTextMap::DrawMethods method = voDynamicTextMap::kImgSprite) {
    if (e.fWidth == 0 || e.fHeight == 0 || x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF)
        return;
    map->DrawClippedImage(static_cast<uint16_t>(x), static_cast<uint16_t>(y), texture, e.fX, e.fY,
                          e.fWidth, e.fHeight, method);
}

// Copies the pre-drawn rows from..from+H-1 onto the shown rows, pixels and
// alpha as they stand. The image compositor refuses a map as its own
// source, and the rows never overlap, so they are copied directly.
void ICopyBackground(voDynamicTextMap* map, int from, int W, int H) {
    if (!map->IsValid() || W <= 0 || H <= 0)
        return;
    uint32_t width = 0, height = 0, rowBytes = 0;
    uint8_t* pixels = map->GetLevelPtr(0, &width, &height, &rowBytes);
    // The sum is done in 64 bits so that it cannot overflow. With H = 32 the selected band starts
    // at row 64 and needs a map of at least 96 rows; on a shorter map the shown rows stay as they
    // were.
    if (!pixels || uint32_t(W) > width || uint64_t(from) + uint64_t(H) > height)
        return;
    // Rows are stepped by rowBytes and not by W * 4, because the map may be wider than its visible
    // part. Each pixel takes 4 bytes.
    for (int row = 0; row < H; ++row)
        std::memcpy(pixels + uint64_t(row) * rowBytes, pixels + uint64_t(from + row) * rowBytes,
                    uint64_t(W) * 4);
}

} // namespace

vfGUIMenuItem::~vfGUIMenuItem() {
    // Gives back the reference to the skin through the item's key. The kTop argument has no effect
    // here, as SetSkin does not draw.
    SetSkin(nullptr, kTop);
}

vfGUISkin* vfGUIMenuItem::ISkin() const {
    return vfGUISkin::ConvertNoRef(GetSkin());
}

void vfGUIMenuItem::IGrowDTMDimsToDesiredSize(uint16_t& width, uint16_t& height) {
    (void)width;
    // Makes room for the three bands: a height of 32 becomes 96. The product is formed in 32 bits
    // and capped at 65535 so that it does not wrap.
    height = static_cast<uint16_t>(std::min<uint32_t>(uint32_t(height) * 3, 0xFFFF));
}

void vfGUIMenuItem::SetSkin(vfGUISkin* skin, HowToSkin how) {
    // Setting the skin already held keeps its reference: dropping it first
    // could destroy a skin that only this item holds.
    crKeyedObject* held = GetSkin();
    const bool same = skin && held == skin;
    if (held && !same && GetKey())
        GetKey()->Release(held->GetKey());
    // The reference is requested on behalf of this item's key, with a message marked kRefSkin, so
    // an item that has no key yet takes no skin.
    if (skin && !same && GetKey()) {
        if (crResMgr* mgr = crgResMgr::ResMgr())
            mgr->AddViaNotify(skin->GetKey(),
                              new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kRefSkin),
                              voRefFlags::kActiveRef);
    }
    // Done even when the skin is the same, because a new HowToSkin changes which edges belong in
    // the prepared bands. Nothing is redrawn until the next IUpdate.
    fHowToSkin = how;
    fSkinBuffersUpdated = false;
}

void vfGUIMenuItem::SetInteresting(bool i) {
    vfGUIButtonMod::SetInteresting(i);
    // Cleared without sending kMouseExit, so the next hover inside the item reports kMouseHover
    // again.
    if (!i)
        fReportingHover = false;
    IUpdate();
}

void vfGUIMenuItem::HandleMouseDown(const crPoint3& pt, uint8_t modifiers) {
    vfGUIButtonMod::HandleMouseDown(pt, modifiers);
    // Redrawn after the base class has handled the press, because IUpdate shifts the text
    // according to IsButtonDown.
    IUpdate();
}

void vfGUIMenuItem::HandleMouseUp(const crPoint3& pt, uint8_t modifiers) {
    vfGUIButtonMod::HandleMouseUp(pt, modifiers);
    IUpdate();
}

void vfGUIMenuItem::HandleMouseDrag(const crPoint3& pt, uint8_t modifiers) {
    vfGUIButtonMod::HandleMouseDrag(pt, modifiers);
}

// Turns a stream of hover calls into one kMouseHover on entry and one kMouseExit on leaving, with
// fReportingHover as the memory between calls. An item without an owner dialog still sends both
// events and only skips the dialog's control of interest.
void vfGUIMenuItem::HandleMouseHover(const crPoint3& pt, uint8_t) {
    if (!HasFlag(kReportHovers))
        return;
    vfGUIDialogMod* dlg = GetOwnerDlg();
    if (PointInBounds(pt)) {
        if (fReportingHover)
            return;
        // The item left last must report its exit first.
        if (dlg && dlg->GetControlOfInterest() && dlg->GetControlOfInterest() != this)
            return;
        fReportingHover = true;
        HandleExtendedEvent(kMouseHover);
        if (dlg)
            dlg->SetControlOfInterest(this);
    } else if (fReportingHover) {
        // Giving up the dialog's control of interest is what lets a neighbour in: an item under
        // the mouse that was held back by the test above reports its entry on its next hover call.
        fReportingHover = false;
        HandleExtendedEvent(kMouseExit);
        if (dlg)
            dlg->SetControlOfInterest(nullptr);
    }
}

void vfGUIMenuItem::PurgeDynaTextMapImage() {
    if (voDynamicTextMap* map = GetDynTextMap())
        map->PurgeImage();
}

void vfGUIMenuItem::IUpdate() {
    voDynamicTextMap* map = GetDynTextMap();
    if (!map)
        return;
    // The visible size is that of one band, not of the whole map, so all placing below is relative
    // to the top band.
    const int W = static_cast<int>(map->GetVisibleWidth());
    const int H = static_cast<int>(map->GetVisibleHeight());
    vfGUISkin* skin = ISkin();
    vfGUIColorScheme* scheme = GetColorScheme();
    const bool lit = IsInteresting();

    if (skin) {
        if (!fSkinBuffersUpdated) {
            // Leaves the map untouched and the flag clear while the skin has no texture, so a
            // later IUpdate tries again.
            if (!skin->GetTexture())
                return;
            IUpdateSkinBuffers();
        }
        // Replaces the whole visible band, which also wipes the text of the previous state. With H
        // = 32 the normal look comes from row 32 and the lit one from row 64.
        ICopyBackground(map, lit ? 2 * H : H, W, H);
    } else if (scheme) {
        map->ClearToColor(lit ? scheme->fSelBackColor : scheme->fBackColor);
    }

    if (scheme)
        map->SetTextColor(lit ? scheme->fSelForeColor : scheme->fForeColor, false);
    map->SetJustify(voDynamicTextMap::kLeftJustify);

    if (!fName.empty()) {
        uint16_t h = 0;
        map->CalcStringWidth(fName, &h);
        // Centres the name: H = 32 and a text height of 12 give y = 10. Signed arithmetic lets a
        // text taller than the item start above 0, as with height 40, where y is -4.
        int y = (H - int(h)) / 2;
        int x = 0;
        if (skin) {
            // Half the height of the top span moves the text down for kTop and up for kBottom; a
            // span of 8 turns y = 10 into 14 or 6.
            const int topH = skin->GetElement(vfGUISkin::kTopSpan).fHeight;
            if (fHowToSkin == kTop)
                y += topH / 2;
            else if (fHowToSkin == kBottom)
                y -= topH / 2;
            x = skin->GetBorderMargin();
        }
        // The pressed look is a shift of 2 pixels right and down. It is applied before the arrow
        // is placed, so name and arrow move together.
        if (IsButtonDown()) {
            x += 2;
            y += 2;
        }
        map->DrawClippedString(static_cast<int16_t>(x), static_cast<int16_t>(y), fName,
                               static_cast<uint16_t>(W), static_cast<uint16_t>(H));

        if (HasFlag(kDrawSubMenuArrow)) {
            if (skin) {
                const vfSRect& arrow = skin->GetElement(lit ? vfGUISkin::kSelectedSubMenuArrow
                                                            : vfGUISkin::kSubMenuArrow);
                // Lines the middle of the arrow up with the middle of the text: y = 10, text
                // height 12 and an 8 pixel arrow give 12. If it would start above the map or reach
                // its last row, it goes to row 0 instead.
                int ay = y + int(h) / 2 - int(arrow.fHeight) / 2;
                if (ay < 0 || ay + int(arrow.fHeight) >= int(map->GetHeight()))
                    ay = 0;
                const int ax =
                    x + W - int(skin->GetElement(vfGUISkin::kRightSpan).fWidth) - 2 - arrow.fWidth;
                if (voMipmap* texture = skin->GetTexture())
                    DrawElement(map, texture, arrow, ax, ay, voDynamicTextMap::kImgBlend);
            } else {
                // Right-aligned so that it ends two pixels before the
                // item's right edge; measured and drawn from its left end,
                // as the font's own right justification starts its text at
                // the right edge of its box.
                const std::wstring arrow = L">>";
                const int left = x + W - 2 - int(map->CalcStringWidth(arrow));
                map->DrawClippedString(static_cast<int16_t>(left), static_cast<int16_t>(y), arrow,
                                       0, static_cast<uint16_t>(std::max(y, 0)),
                                       static_cast<uint16_t>(W), static_cast<uint16_t>(H));
            }
        }
    }
    // Comes last so that the background, the name and the arrow are passed on together.
    map->FlushToHost();
}

void vfGUIMenuItem::IUpdateSkinBuffers() {
    voDynamicTextMap* map = GetDynTextMap();
    vfGUISkin* skin = ISkin();
    // Returning before the flag is set keeps the bands marked as out of date, so they are painted
    // once map, skin and texture are all there.
    if (!map || !skin || !skin->GetTexture())
        return;
    const uint32_t H = map->GetVisibleHeight();
    IUpdateSingleSkinBuffer(static_cast<uint16_t>(std::min<uint32_t>(H, 0xFFFF)), false);
    IUpdateSingleSkinBuffer(static_cast<uint16_t>(std::min<uint32_t>(2 * H, 0xFFFF)), true);
    fSkinBuffersUpdated = true;
}

void vfGUIMenuItem::IUpdateSingleSkinBuffer(uint16_t y0, bool selected) {
    voDynamicTextMap* map = GetDynTextMap();
    vfGUISkin* skin = ISkin();
    voMipmap* texture = skin ? skin->GetTexture() : nullptr;
    if (!map || !texture)
        return;
    const int W = static_cast<int>(map->GetVisibleWidth());
    const int H = static_cast<int>(map->GetVisibleHeight());
    const auto& el = [skin](vfGUISkin::Elements which) -> const vfSRect& {
        return skin->GetElement(which);
    };
    // R is the column where the right edge begins: with W = 200 and a right span of 6 it is 194.
    // Both y and bottom are rows of the whole map, and bottom is the first row after the band.
    const int R = W - el(vfGUISkin::kRightSpan).fWidth;
    int bottom = y0 + H;
    int y = y0;

    if (fHowToSkin == kTop) {
        DrawElement(map, texture, el(vfGUISkin::kUpLeftCorner), 0, y0);
        const int left = el(vfGUISkin::kUpLeftCorner).fWidth;
        // The right corner goes where the tiling stopped, so it follows the left corner directly
        // when the top span is empty.
        const int stop = TileElement(map, texture, el(vfGUISkin::kTopSpan), left, y0, R,
                                     y0 + el(vfGUISkin::kTopSpan).fHeight);
        DrawElement(map, texture, el(vfGUISkin::kUpRightCorner), stop, y0);
        y = y0 + el(vfGUISkin::kUpRightCorner).fHeight;
    }
    // Leaves room for the bottom edge. With y0 = 32, H = 32 and corners 8 high, the middle part
    // covers rows 40 to 63 for kTop and 32 to 55 for kBottom; for other values of fHowToSkin it
    // fills the whole band.
    if (fHowToSkin == kBottom)
        bottom -= el(vfGUISkin::kLowerLeftCorner).fHeight;

    const bool middle = y < bottom;
    if (middle) {
        const int leftW = el(vfGUISkin::kLeftSpan).fWidth;
        TileElement(map, texture, el(vfGUISkin::kLeftSpan), 0, y, leftW, bottom);
        // The fill is the one element that differs between the normal and the selected band; edges
        // and corners are the same in both.
        TileElement(map, texture, el(selected ? vfGUISkin::kSelectedFill : vfGUISkin::kMiddleFill),
                    leftW, y, R, bottom);
        TileElement(map, texture, el(vfGUISkin::kRightSpan), R, y,
                    R + el(vfGUISkin::kRightSpan).fWidth, bottom);
    }

    if (fHowToSkin == kBottom) {
        // In a band no taller than its corner there is no middle part, and bottom may lie above
        // the band: y0 = 6, H = 6 and a corner of 8 give 4, which belongs to the shown rows. The
        // edge then starts at y0 instead.
        const int row = middle ? bottom : y0;
        DrawElement(map, texture, el(vfGUISkin::kLowerLeftCorner), 0, row);
        const int left = el(vfGUISkin::kLowerLeftCorner).fWidth;
        const int stop = TileElement(map, texture, el(vfGUISkin::kBottomSpan), left, row, R,
                                     row + el(vfGUISkin::kBottomSpan).fHeight);
        DrawElement(map, texture, el(vfGUISkin::kLowerRightCorner), stop, row);
    }
}
