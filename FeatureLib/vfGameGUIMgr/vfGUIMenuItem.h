// vfGUIMenuItem: one entry of a pop-up menu. A push button whose face is
// drawn into its own text map: the entry's text over a background tiled
// from the menu's skin, or filled with a colour of its scheme when there is
// no skin, with an optional arrow marking an entry that opens a sub-menu.
// It reports the mouse entering and leaving it, which is how a menu opens
// its sub-menus on hover.
//
// The text map is three times as tall as what is shown: rows 0..H-1 are
// shown, rows H..2H-1 hold the pre-drawn normal background and rows
// 2H..3H-1 the pre-drawn highlighted one, so highlighting only copies a
// block instead of tiling the skin again. The skin is the control base's,
// borrowed from its key. Main thread only.
#pragma once

#include "vfGameGUIMgr/vfGUIButtonMod.h"

class vfGUISkin;

class vfGUIMenuItem : public vfGUIButtonMod {
    VO_CREATABLE(vfGUIMenuItem, vfGUIButtonMod)
public:
    enum HowToSkin : uint8_t { kTop = 0, kMiddle = 1, kBottom = 2 };
    enum ItemFlags { kDrawSubMenuArrow = kDerivedFlagsStart, kReportHovers };
    enum ExtendedEvents : uint32_t { kMouseHover = 0, kMouseExit = 1 };

    vfGUIMenuItem() = default;
    ~vfGUIMenuItem() override;

    // The record is exactly the button's.
    void IPostSetUpDynTextMap() override {}
    // Room for the two pre-drawn backgrounds below the shown rows.
    void IGrowDTMDimsToDesiredSize(uint16_t& width, uint16_t& height) override;
    void IUpdate() override;
    void SetInteresting(bool i) override;
    void HandleMouseDown(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseUp(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseDrag(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseHover(const crPoint3& pt, uint8_t modifiers) override;
    void PurgeDynaTextMapImage() override;

    void SetName(const ST::string& name) { fName = name; }
    const ST::string& GetName() const { return fName; }
    // Drops the reference to the skin held and asks for the new one (none
    // to only drop); the backgrounds are redrawn at the next IUpdate that
    // finds the skin's texture.
    void SetSkin(vfGUISkin* skin, HowToSkin how);
    HowToSkin GetHowToSkin() const { return fHowToSkin; }
    bool IsReportingHover() const { return fReportingHover; }
    bool AreSkinBuffersUpdated() const { return fSkinBuffersUpdated; }

private:
    void IUpdateSkinBuffers();
    void IUpdateSingleSkinBuffer(uint16_t y0, bool selected);
    vfGUISkin* ISkin() const;

    ST::string fName;
    bool fReportingHover = false;
    HowToSkin fHowToSkin = kTop;
    bool fSkinBuffersUpdated = true;
};
