// vfGUISkin: how pop-up menus and tree nodes are drawn from one texture.
//
// A skin names fourteen pixel rectangles ("elements") inside its texture
// (frame corners and spans, fills, sub-menu arrows, tree buttons) and two
// margins. It is a keyed resource read from pages; the menus and list boxes
// that use it borrow it from its key. The texture is held through an active
// reference whose message sets and clears fTexture, so the pointer is never
// left on an image that has gone. Main thread only.
#pragma once

#include "vnKeyedObject/crKeyedObject.h"

#include <array>
#include <cstdint>

class voMipmap;

// A pixel rectangle inside a skin's texture; stored as four u16 values.
struct vfSRect {
    uint16_t fX = 0;
    uint16_t fY = 0;
    uint16_t fWidth = 0;
    uint16_t fHeight = 0;

    void Empty() { fX = fY = fWidth = fHeight = 0; }
};

class vfGUISkin : public crKeyedObject {
    VO_CREATABLE(vfGUISkin, crKeyedObject)
public:
    enum Elements {
        kUpLeftCorner = 0,
        kTopSpan,
        kUpRightCorner,
        kRightSpan,
        kLowerRightCorner,
        kBottomSpan,
        kLowerLeftCorner,
        kLeftSpan,
        kMiddleFill,
        kSelectedFill,
        kSubMenuArrow,
        kSelectedSubMenuArrow,
        kTreeButtonClosed,
        kTreeButtonOpen,
        kNumElements
    };
    enum RefTypes : int8_t { kRefMipmap = 0 };

    vfGUISkin() = default;
    ~vfGUISkin() override;

    // ---- Records and messages ----
    // Record: the keyed-object part, u16 item margin, u16 border margin,
    // u32 element count, that many rectangles (u16 x, y, width, height),
    // the texture's key. Elements past the count are emptied; rectangles
    // past the fourteenth are skipped, so the texture key after them still
    // reads right. A count past the bytes left or a record cut short is
    // refused (one line in "resources.log"). Write always writes fourteen.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    // The texture's reference message sets or clears fTexture.
    bool MsgReceive(voMessage* msg) override;

    // ---- Texture ----
    voMipmap* GetTexture() const { return fTexture; }
    void SetTexture(voMipmap* texture);

    // ---- Elements and margins ----
    // An index past the table gives an empty rectangle / changes nothing.
    const vfSRect& GetElement(uint32_t which) const;
    void SetElement(uint32_t which, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
    void SetMargins(uint16_t itemMargin, uint16_t borderMargin) {
        fItemMargin = itemMargin;
        fBorderMargin = borderMargin;
    }
    uint16_t GetItemMargin() const { return fItemMargin; }
    uint16_t GetBorderMargin() const { return fBorderMargin; }

private:
    voMipmap* fTexture = nullptr; // borrowed from its key
    std::array<vfSRect, kNumElements> fElements{};
    uint16_t fItemMargin = 0;   // added twice to a menu item's height
    uint16_t fBorderMargin = 0; // width of a menu's frame
    // The key the record named, written back whether or not it has loaded.
    voKey fTextureKey;
};
