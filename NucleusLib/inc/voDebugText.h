// voDebugText: the immediate-mode overlay through which any part of the
// engine writes lines of text, filled rectangles and bevelled frames onto
// the screen for one frame.
//
// Callers talk to the installed writer (Instance); it queues items in a text
// manager (voDebugTextManager) that the renderer owns and draws once a frame
// with its font. The renderer installs the writer with SetInstance for as
// long as it lives; with none installed, Instance gives null and callers
// draw nothing. A writer without a manager, or disabled, accepts every call
// and queues nothing. Items queued in draw-on-top mode are drawn after all
// others, each list in call order.
//
// The bodies live in the pipeline library (voPipeline/voDebugText.cpp);
// this header is all that lower layers see. Main thread only.
#pragma once

#include "CoreLib/stString.h"

#include <cstdint>

struct crColorRGBA;
class voDebugTextManager;

class voDebugText {
public:
    enum Style : uint8_t {
        kStylePlain = 0,
        kStyleItalic = 1,
        kStyleBold = 2,
    };
    static constexpr uint32_t kColorWhite = 0xFFFFFFFF;

    voDebugText() = default;
    virtual ~voDebugText();
    voDebugText(const voDebugText&) = delete;
    voDebugText& operator=(const voDebugText&) = delete;

    // The installed writer, or null. Installing and clearing it is the
    // renderer's job; it must clear it before the writer goes away (a writer
    // that is still installed clears it when it is destroyed).
    static voDebugText* Instance() { return fInstance; }
    static void SetInstance(voDebugText* writer) { fInstance = writer; }

    // ---- Writing ----
    // Queues a non-empty text at a pixel position for this frame. Colours
    // are ARGB; the short form is opaque white and plain.
    virtual void DrawString(uint16_t x, uint16_t y, const ST::string& text, uint32_t color,
                            uint8_t style);
    void DrawString(uint16_t x, uint16_t y, const ST::string& text) {
        DrawString(x, y, text, kColorWhite, kStylePlain);
    }
    void DrawString(uint16_t x, uint16_t y, const ST::string& text, const crColorRGBA& color,
                    uint8_t style = kStylePlain);
    void DrawString(uint16_t x, uint16_t y, const ST::string& text, uint8_t r, uint8_t g, uint8_t b,
                    uint8_t a, uint8_t style = kStylePlain) {
        DrawString(x, y, text, IPack(r, g, b, a), style);
    }
    // A filled rectangle from (left, top) to (right, bottom).
    void DrawRect(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom, uint32_t color);
    void DrawRect(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom, uint8_t r,
                  uint8_t g, uint8_t b, uint8_t a = 255) {
        DrawRect(left, top, right, bottom, IPack(r, g, b, a));
    }
    // A bevelled frame: top and left edges in color, bottom and right in
    // darkColor.
    void Draw3DBorder(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom, uint32_t color,
                      uint32_t darkColor);
    // While on, new items go to the list drawn on top.
    void SetDrawOnTopMode(bool enable) { fDrawOnTopMode = enable; }
    bool GetDrawOnTopMode() const { return fDrawOnTopMode; }

    // ---- Setup ----
    void SetManager(voDebugTextManager* manager) { fManager = manager; }
    voDebugTextManager* GetManager() const { return fManager; }
    // The face and size the renderer makes its font with.
    void SetFont(const ST::string& face, uint16_t size) {
        fFontFace = face;
        fFontSize = size;
    }
    const ST::string& GetFontFace() const { return fFontFace; }
    uint16_t GetFontSize() const { return fFontSize; }
    // Ignored once disabled permanently.
    void SetEnable(bool enable) {
        if (!fLockEnable)
            fEnabled = enable;
    }
    void DisablePermanently() {
        fEnabled = false;
        fLockEnable = true;
    }
    bool IsEnabled() const { return fEnabled; }

    // ---- Measuring ----
    // Whether a text manager is set, whether that manager has a font, the
    // font's height in pixels (0 without a font) and the width of a text in
    // it (0 without a manager or font).
    virtual bool HasManager() const { return fManager != nullptr; }
    virtual bool HasFont() const;
    virtual uint16_t GetFontHeight() const;
    virtual uint32_t CalcStringWidth(const ST::string& text) const;
    // The manager's screen size; 0 x 0 without a manager.
    void GetScreenSize(uint32_t* width, uint32_t* height) const;

private:
    static uint32_t IPack(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
    }
    bool IQueues() const { return fEnabled && fManager; }

    voDebugTextManager* fManager = nullptr; // borrowed from the renderer; null queues nothing
    ST::string fFontFace = "Trebuchet MS Bold";
    uint16_t fFontSize = 8;
    bool fEnabled = true;
    bool fLockEnable = false; // set by DisablePermanently
    bool fDrawOnTopMode = false;

    static inline voDebugText* fInstance = nullptr;
};
