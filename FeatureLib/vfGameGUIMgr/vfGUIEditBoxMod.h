// vfGUIEditBoxMod: the one-line text entry of GUI dialogs.
//
// The player types into a buffer of a fixed number of wide characters (128
// unless a script sets another size), moves a cursor with the arrow, Home
// and End keys, deletes with Backspace and Delete and finishes with Enter
// (fired at the key's release, so that the key-up does not reach whatever
// the handler opens next) or Escape (fired at once, told apart by
// WasEscaped). Tab and the up and down arrows are passed to the handler as
// requests for completion and message history. In key-capture mode each key
// pressed is recorded with its modifiers and its name is shown instead.
//
// The text is drawn into the control's text map in a window that scrolls
// sideways so that the cursor stays 10 pixels inside the right edge. The
// buffer always holds S characters plus a terminating zero, and every
// character after the text is zero. The record is the control base's.
// Main thread only.
#pragma once

#include "vfGameGUIMgr/vfGUIControlMod.h"
#include "vnInputCore/voKeyDef.h"

#include <cstdint>
#include <string>
#include <vector>

class vfGUIEditBoxMod : public vfGUIControlMod {
    VO_CREATABLE(vfGUIEditBoxMod, vfGUIControlMod)
public:
    enum ExtendedEvents : uint32_t {
        kValueChanging = 0,          // the text changed by typing or pasting
        kWantAutocomplete = 1,       // Tab
        kWantMessageHistoryUp = 2,   // the up arrow
        kWantMessageHistoryDown = 3, // the down arrow
    };
    // The modifier bits of a captured key.
    enum CaptureModifiers : uint8_t { kShift = 0x1, kCtrl = 0x2 };
    static constexpr uint32_t kDefaultBufferSize = 128;

    vfGUIEditBoxMod();

    // ---- Records ----
    // Exactly the control record: the edit box stores nothing of its own.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // ---- Drawing ----
    void IPostSetUpDynTextMap() override;
    void IUpdate() override;
    void PurgeDynaTextMapImage() override;

    // ---- Mouse and keys ----
    // A click puts the cursor before the first character that reaches
    // beyond the clicked column.
    void HandleMouseDown(const crPoint3& pt, uint8_t modifiers) override;
    void HandleMouseUp(const crPoint3&, uint8_t) override {}
    void HandleMouseDrag(const crPoint3&, uint8_t) override {}
    bool HandleKeyPress(wchar_t key, uint8_t modifiers) override;
    bool HandleKeyEvent(uint32_t event, uint32_t key, uint8_t modifiers) override;

    // ---- Text ----
    // An empty buffer of n characters; the text is lost. No redraw.
    void SetBufferSize(uint32_t size);
    uint32_t GetBufferSize() const { return fBufferSize; }
    ST::string GetBuffer() const;
    // The text as it is held (without the trailing zeros).
    std::wstring GetWBuffer() const { return std::wstring(fBuffer.data(), ITextLength()); }
    void ClearBuffer();
    // At most S characters of the text; cursor and scroll to 0; redraw.
    void SetText(const ST::string& text);
    void SetCursorToHome() { fCursorPos = 0; }
    void SetCursorToEnd() { fCursorPos = ITextLength(); }
    uint32_t GetCursorPos() const { return fCursorPos; }
    int32_t GetScrollPos() const { return fScrollPos; }
    // Whether Escape ended the entry; reading clears it.
    bool WasEscaped();
    // Scripts switch chat mode on the box; it changes nothing here.
    void SetChatMode(bool) {}

    // ---- Key capture ----
    void SetSpecialCaptureKeyMode(bool on) { fSpecialCaptureKeyEventMode = on; }
    bool IsSpecialCaptureKeyMode() const { return fSpecialCaptureKeyEventMode; }
    voKeyDef GetLastKeyCaptured() const { return fSavedKey; }
    uint8_t GetLastModifiersCaptured() const { return fSavedModifiers; }
    // Stores the key and shows its name after the modifiers' names.
    void SetLastKeyCapture(uint32_t key, uint8_t modifiers);

private:
    uint32_t ITextLength() const;
    // Copies at most S characters of text in, zero-filling the rest.
    void IPutText(const std::wstring& text);

    std::vector<wchar_t> fBuffer; // S characters and a terminating zero
    uint32_t fBufferSize = kDefaultBufferSize;
    uint32_t fCursorPos = 0;
    int32_t fScrollPos = 0; // pixels
    bool fEscapedFlag = false;
    bool fFirstHalfExitKeyPushed = false; // Enter went down, not yet up
    bool fSpecialCaptureKeyEventMode = false;
    voKeyDef fSavedKey = KEY_UNMAPPED;
    uint8_t fSavedModifiers = 0;
};
