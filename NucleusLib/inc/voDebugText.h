// voDebugText: the on-screen debug-text writer, as the layers below the
// renderer see it.
//
// Lower layers (the profile display among them) write lines of debug text
// through this interface without linking the renderer. The renderer provides
// the one implementation and installs it with SetInstance for as long as it
// lives; with none installed, Instance gives null and callers draw nothing.
// The implementation queues text only while it is enabled and has a text
// manager, and measures text with its manager's font.
#pragma once

#include "CoreLib/stString.h"

#include <cstdint>

class voDebugText {
public:
    enum Style : uint8_t {
        kStylePlain = 0,
        kStyleItalic = 1,
        kStyleBold = 2,
    };
    static constexpr uint32_t kColorWhite = 0xFFFFFFFF;

    virtual ~voDebugText() = default;

    // The installed writer, or null. Installing and clearing it is the
    // renderer's job; it must clear it before the writer goes away.
    static voDebugText* Instance() { return fInstance; }
    static void SetInstance(voDebugText* writer) { fInstance = writer; }

    // Writing. Queues a non-empty text at a pixel position for this frame
    // when the writer is enabled and has a manager; otherwise does nothing.
    virtual void DrawString(uint16_t x, uint16_t y, const ST::string& text, uint32_t color,
                            uint8_t style) = 0;

    // Measuring. Whether a text manager is set, whether that manager has a
    // font, the font's height in pixels (0 without a font) and the width of a
    // text in it (0 without a manager or font).
    virtual bool HasManager() const = 0;
    virtual bool HasFont() const = 0;
    virtual uint16_t GetFontHeight() const = 0;
    virtual uint32_t CalcStringWidth(const ST::string& text) const = 0;

private:
    static inline voDebugText* fInstance = nullptr;
};
