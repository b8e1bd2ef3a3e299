// voDebugText: the immediate-mode overlay through which any part of the
// engine writes lines of text, filled rectangles and bevelled frames onto
// the screen for one frame.
//
// Callers talk to the installed writer (Instance); it queues items in a text
// manager (voPipeline/voDebugTextManager.h) that the renderer owns and draws
// once a frame with its font. The renderer installs the writer with
// SetInstance for as long as it lives; with none installed, Instance gives
// null and callers draw nothing. A writer without a manager, or disabled,
// accepts every call and queues nothing. Items queued in draw-on-top mode
// are drawn after all others, each list in call order.
//
// The writer reaches the manager only through voDebugTextQueue, and its
// bodies are all in this header: the folders below the pipeline that write
// debug text (profiling, sounds, input devices) then need nothing of the
// pipeline's library. Main thread only.
#pragma once

#include "CoreLib/crColor.h"
#include "CoreLib/stString.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// What a writer queues into and measures with; the renderer's text manager
// implements it. The writer never owns it, so it is not deleted through
// this class.
class voDebugTextQueue {
public:
    // Appends to the list drawn on top when drawOnTop is set, else to the
    // normal list, in call order.
    virtual void AddString(uint16_t x, uint16_t y, const ST::string& text, uint32_t color,
                           uint8_t style, bool drawOnTop) = 0;
    virtual void DrawRect(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                          uint32_t color, bool drawOnTop) = 0;
    virtual void Draw3DBorder(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                              uint32_t color, uint32_t darkColor, bool drawOnTop) = 0;
    // The font's presence, height and text widths (0 without a font), and
    // the screen size.
    virtual bool HasFont() const = 0;
    virtual uint16_t GetFontHeight() const = 0;
    virtual uint32_t CalcStringWidth(const ST::string& text) = 0;
    virtual void GetScreenSize(uint32_t* width, uint32_t* height) const = 0;

protected:
    ~voDebugTextQueue() = default;
};

class voDebugText {
public:
    enum Style : uint8_t {
        kStylePlain = 0,
        kStyleItalic = 1,
        kStyleBold = 2,
    };
    static constexpr uint32_t kColorWhite = 0xFFFFFFFF;

    voDebugText() = default;
    virtual ~voDebugText() {
        if (fInstance == this)
            fInstance = nullptr;
    }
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
                            uint8_t style) {
        if (IQueues() && !text.empty())
            fManager->AddString(x, y, text, color, style, fDrawOnTopMode);
    }
    void DrawString(uint16_t x, uint16_t y, const ST::string& text) {
        DrawString(x, y, text, kColorWhite, kStylePlain);
    }
    void DrawString(uint16_t x, uint16_t y, const ST::string& text, const crColorRGBA& color,
                    uint8_t style = kStylePlain) {
        DrawString(x, y, text,
                   IPack(IToByte(color.r), IToByte(color.g), IToByte(color.b), IToByte(color.a)),
                   style);
    }
    void DrawString(uint16_t x, uint16_t y, const ST::string& text, uint8_t r, uint8_t g, uint8_t b,
                    uint8_t a, uint8_t style = kStylePlain) {
        DrawString(x, y, text, IPack(r, g, b, a), style);
    }
    // A filled rectangle from (left, top) to (right, bottom).
    void DrawRect(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom, uint32_t color) {
        if (IQueues())
            fManager->DrawRect(left, top, right, bottom, color, fDrawOnTopMode);
    }
    void DrawRect(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom, uint8_t r,
                  uint8_t g, uint8_t b, uint8_t a = 255) {
        DrawRect(left, top, right, bottom, IPack(r, g, b, a));
    }
    // A bevelled frame: top and left edges in color, bottom and right in
    // darkColor.
    void Draw3DBorder(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom, uint32_t color,
                      uint32_t darkColor) {
        if (IQueues())
            fManager->Draw3DBorder(left, top, right, bottom, color, darkColor, fDrawOnTopMode);
    }
    // While on, new items go to the list drawn on top.
    void SetDrawOnTopMode(bool enable) { fDrawOnTopMode = enable; }
    bool GetDrawOnTopMode() const { return fDrawOnTopMode; }

    // ---- Setup ----
    void SetManager(voDebugTextQueue* manager) { fManager = manager; }
    voDebugTextQueue* GetManager() const { return fManager; }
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
    virtual bool HasFont() const { return fManager && fManager->HasFont(); }
    virtual uint16_t GetFontHeight() const { return fManager ? fManager->GetFontHeight() : 0; }
    virtual uint32_t CalcStringWidth(const ST::string& text) const {
        return fManager ? fManager->CalcStringWidth(text) : 0;
    }
    // The manager's screen size; 0 x 0 without a manager.
    void GetScreenSize(uint32_t* width, uint32_t* height) const {
        if (fManager) {
            fManager->GetScreenSize(width, height);
            return;
        }
        if (width)
            *width = 0;
        if (height)
            *height = 0;
    }

private:
    static uint32_t IPack(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
    }
    static uint8_t IToByte(float channel) {
        return static_cast<uint8_t>(std::lround(std::clamp(channel, 0.f, 1.f) * 255.f));
    }
    bool IQueues() const { return fEnabled && fManager; }

    voDebugTextQueue* fManager = nullptr; // borrowed from the renderer; null queues nothing
    ST::string fFontFace = "Trebuchet MS Bold";
    uint16_t fFontSize = 8;
    bool fEnabled = true;
    bool fLockEnable = false; // set by DisablePermanently
    bool fDrawOnTopMode = false;

    static inline voDebugText* fInstance = nullptr;
};
