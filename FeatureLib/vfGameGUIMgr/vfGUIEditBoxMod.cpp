/*
 * Edits one line of wide text held in fBuffer and redraws it into the control's text map. Typed
 * characters arrive in HandleKeyPress, editing and cursor keys in HandleKeyEvent; both change the
 * buffer in place and then call IUpdate, which also scrolls to keep the cursor in view.
 * ITextLength finds the text's end at the first zero, so code that edits the buffer must keep the
 * terminator. In key-capture mode HandleKeyEvent hands a pressed key to SetLastKeyCapture, which
 * replaces the text with the key's name.
 */
#include "vfGameGUIMgr/vfGUIEditBoxMod.h"

#include "vfGameGUIMgr/vfGUIEvents.h"
#include "voClipboard/voClipboard.h"
#include "voGImage/voDynamicTextMap.h"
#include "voInputCore/voKeyMap.h"
#include "voResMgr/voLocalization.h"

#include <algorithm>

namespace {

// Pixels between the map's edge and the text, and between the cursor and
// the right edge once the text scrolls.
constexpr int kMargin = 4;

// The texts of a captured key, in the current language.
const char* UnmappedText() {
    switch (voLocalization::GetLanguage()) {
    case voLocalization::kFrench:
        // The literal is split because a hex escape takes in every hex digit that follows: joined,
        // the f of "fini" would become part of the escape.
        return "(NonD\xC3\xA9"
               "fini)";
    case voLocalization::kGerman:
        return "(NichtZugewiesen)";
    case voLocalization::kSpanish:
        return "(SinMapear)";
    case voLocalization::kItalian:
        return "(NonAssegnato)";
    default:
        return "(unmapped)";
    }
}

const char* ShiftText() {
    switch (voLocalization::GetLanguage()) {
    case voLocalization::kFrench:
        return "Maj+";
    case voLocalization::kGerman:
        return "Umschalt+";
    case voLocalization::kSpanish:
        return "May\xC3\xBAsculas+";
    default:
        return "Shift+";
    }
}

const char* CtrlText() {
    return voLocalization::GetLanguage() == voLocalization::kGerman ? "Strg+" : "Ctrl+";
}

// The letter or digit printed on a HID letter or digit key. Key codes are
// HID usages, not characters: KEY_A is 4, so the code itself read as a
// character would show a control character.
char HIDKeyCharacter(uint32_t key) {
    if (key >= KEY_A && key <= KEY_Z)
        return static_cast<char>('A' + (key - KEY_A));
    if (key >= KEY_1 && key <= KEY_9)
        return static_cast<char>('1' + (key - KEY_1));
    // HID places 0 after 9, so it falls outside the run from KEY_1 to KEY_9 and needs its own
    // test.
    if (key == KEY_0)
        return '0';
    return 0;
}

} // namespace

vfGUIEditBoxMod::vfGUIEditBoxMod() : fBuffer(kDefaultBufferSize + 1, 0) {
    SetFlag(kWantsInterest);
    SetFlag(kTakesSpecialKeys);
}

// ---- Records ---------------------------------------------------------------

void vfGUIEditBoxMod::Read(crStream* stream, crResMgr* mgr) {
    IReadControlRecord(stream, mgr);
}

void vfGUIEditBoxMod::Write(crStream* stream, crResMgr* mgr) {
    vfGUIControlMod::Write(stream, mgr);
}

// ---- Text ------------------------------------------------------------------

uint32_t vfGUIEditBoxMod::ITextLength() const {
    // The search covers only the S text slots: a full buffer has no zero there and gives S.
    const auto end = std::find(fBuffer.begin(), fBuffer.begin() + fBufferSize, L'\0');
    return static_cast<uint32_t>(end - fBuffer.begin());
}

void vfGUIEditBoxMod::IPutText(const std::wstring& text) {
    std::fill(fBuffer.begin(), fBuffer.end(), L'\0');
    // Longer text is cut to S characters, which leaves the last slot zero as the terminator.
    const size_t n = std::min<size_t>(text.size(), fBufferSize);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), fBuffer.begin());
}

void vfGUIEditBoxMod::SetBufferSize(uint32_t size) {
    // Made before anything changes: when it cannot be allocated, the box
    // keeps its buffer and size.
    std::vector<wchar_t> buffer(size_t(size) + 1, L'\0');
    fBuffer.swap(buffer);
    fBufferSize = size;
    fCursorPos = 0;
    fScrollPos = 0;
}

ST::string vfGUIEditBoxMod::GetBuffer() const {
    return ST::string::from_wchar(fBuffer.data(), ITextLength(), ST::substitute_invalid);
}

void vfGUIEditBoxMod::ClearBuffer() {
    std::fill(fBuffer.begin(), fBuffer.end(), L'\0');
    fCursorPos = 0;
    fScrollPos = 0;
    IUpdate();
}

void vfGUIEditBoxMod::SetText(const ST::string& text) {
    IPutText(text.to_wchar());
    fCursorPos = 0;
    fScrollPos = 0;
    IUpdate();
}

bool vfGUIEditBoxMod::WasEscaped() {
    const bool was = fEscapedFlag;
    fEscapedFlag = false;
    return was;
}

void vfGUIEditBoxMod::SetLastKeyCapture(uint32_t key, uint8_t modifiers) {
    fSavedKey = static_cast<voKeyDef>(key);
    fSavedModifiers = modifiers;
    ST::string name = voKeyMap::ConvertVKeyToChar(key);
    if (name == "ForewardSlash")
        name = "ForwardSlash";
    // Keys the map has no name for fall back to the printed letter or digit, and then to the
    // unmapped text.
    if (name.empty()) {
        const char c = HIDKeyCharacter(key);
        name = c ? ST::string(std::string(1, c)) : ST::string(UnmappedText());
    }
    std::string shown;
    // kShift and kCtrl have the same values as kShiftDown and kCtrlDown in vfGUIEvents, so event
    // modifiers can be passed in unchanged. Modifiers 3 with a key named A show Shift+Ctrl+A in
    // English.
    if (modifiers & kShift)
        shown += ShiftText();
    if (modifiers & kCtrl)
        shown += CtrlText();
    shown += name.to_std_string();
    IPutText(ST::string(shown).to_wchar());
    fCursorPos = ITextLength();
    IUpdate();
}

// ---- Keys --------------------------------------------------------------------

bool vfGUIEditBoxMod::HandleKeyPress(wchar_t key, uint8_t) {
    const uint32_t length = ITextLength();
    // Typing c into "abd" with the cursor at 2 moves d to slot 3, writes c to slot 2 and leaves
    // the cursor at 3. When the buffer is full the character is dropped, but the key still counts
    // as handled.
    if (length < fBufferSize && key != L'\0') {
        const uint32_t at = std::min(fCursorPos, length);
        // The last slot is the terminating zero: moving up to length
        // characters one place right stays inside the S characters.
        std::copy_backward(fBuffer.begin() + at, fBuffer.begin() + length,
                           fBuffer.begin() + length + 1);
        fBuffer[at] = key;
        fCursorPos = at + 1;
        HandleExtendedEvent(kValueChanging);
    }
    IUpdate();
    return true;
}

bool vfGUIEditBoxMod::HandleKeyEvent(uint32_t event, uint32_t key, uint8_t modifiers) {
    // Tested before anything else, so Escape, Enter, Tab and Caps Lock are captured like other
    // keys instead of doing their usual work. Releases and repeats are swallowed.
    if (fSpecialCaptureKeyEventMode) {
        if (event == vfGUIEvents::kKeyDown) {
            SetLastKeyCapture(key, modifiers);
            DoSomething();
        }
        fFirstHalfExitKeyPushed = false;
        return true;
    }
    if (key == KEY_CAPSLOCK)
        return false;

    if (event == vfGUIEvents::kKeyDown || event == vfGUIEvents::kKeyRepeat) {
        // A press or repeat forgets a pending Enter, and the Enter case sets it again. Enter down,
        // another key down, Enter up therefore does not fire.
        fFirstHalfExitKeyPushed = false;
        const uint32_t length = ITextLength();
        fCursorPos = std::min(fCursorPos, length);
        const bool ctrl = (modifiers & vfGUIEvents::kCtrlDown) != 0;
        switch (key) {
        case KEY_ESCAPE:
            // Set before the handler runs, so that the handler can call WasEscaped.
            fEscapedFlag = true;
            DoSomething();
            return true;
        case KEY_BACKSPACE:
            if (fCursorPos > 0) {
                // Copies the tail with its terminator one place left, which also keeps the slots
                // after the text zero: "abc" with the cursor at 2 becomes "ac" with the cursor at
                // 1.
                std::copy(fBuffer.begin() + fCursorPos, fBuffer.begin() + length + 1,
                          fBuffer.begin() + fCursorPos - 1);
                --fCursorPos;
            }
            break;
        case KEY_DELETE:
            // The copy overwrites the character at the cursor, which stays put; at the end of the
            // text there is nothing to remove.
            if (fCursorPos < length)
                std::copy(fBuffer.begin() + fCursorPos + 1, fBuffer.begin() + length + 1,
                          fBuffer.begin() + fCursorPos);
            break;
        case KEY_HOME:
            fCursorPos = 0;
            break;
        case KEY_END:
            fCursorPos = length;
            break;
        case KEY_LEFT:
            if (fCursorPos > 0)
                --fCursorPos;
            break;
        case KEY_RIGHT:
            if (fCursorPos < length)
                ++fCursorPos;
            break;
        case KEY_TAB:
            HandleExtendedEvent(kWantAutocomplete);
            break;
        case KEY_UP:
            HandleExtendedEvent(kWantMessageHistoryUp);
            break;
        case KEY_DOWN:
            HandleExtendedEvent(kWantMessageHistoryDown);
            break;
        case KEY_ENTER:
            fFirstHalfExitKeyPushed = true;
            break;
        case KEY_C:
            if (ctrl)
                voClipboard::GetInstance().SetClipboardText(GetBuffer());
            break;
        case KEY_V:
            if (ctrl) {
                const std::wstring paste = voClipboard::GetInstance().GetClipboardText().to_wchar();
                const size_t after = length - fCursorPos;
                // A paste goes in whole or not at all: with S at 128 and 120 characters held, 8
                // more fit and 9 are refused. The sum is the new length, so the moved tail cannot
                // reach the terminator's slot.
                if (!paste.empty() && fCursorPos + paste.size() + after <= fBufferSize) {
                    // Copied from the back, because the ranges can overlap and the destination
                    // lies to the right.
                    std::copy_backward(fBuffer.begin() + fCursorPos, fBuffer.begin() + length,
                                       fBuffer.begin() + length + paste.size());
                    std::copy(paste.begin(), paste.end(), fBuffer.begin() + fCursorPos);
                    fCursorPos += static_cast<uint32_t>(paste.size());
                    HandleExtendedEvent(kValueChanging);
                }
            }
            break;
        default:
            break;
        }
        IUpdate();
        return true;
    }
    if (event == vfGUIEvents::kKeyUp) {
        // Fires only for an Enter that went down in this box, so a release left over from a press
        // elsewhere does nothing.
        if (key == KEY_ENTER && fFirstHalfExitKeyPushed)
            DoSomething();
        fFirstHalfExitKeyPushed = false;
        return true;
    }
    return true;
}

// ---- Mouse -------------------------------------------------------------------

void vfGUIEditBoxMod::HandleMouseDown(const crPoint3& pt, uint8_t) {
    voDynamicTextMap* map = GetDynTextMap();
    if (!map || !PointInBounds(pt))
        return;
    crPoint3 local = pt;
    IScreenToLocalPt(local);
    // local.fX is a fraction of the control's width. Adding the scroll and taking off the margin
    // gives a column in the text: width 200, fX 0.25 and scroll 30 give 50 + 30 - 4 = 76.
    const int x =
        static_cast<int>(static_cast<float>(uint16_t(map->GetVisibleWidth())) * local.fX) +
        fScrollPos - kMargin;
    const uint32_t length = ITextLength();
    uint32_t cursor = 0;
    // Measures ever longer prefixes until one passes that column; a click beyond the text leaves
    // the cursor at its end.
    while (cursor < length) {
        const std::wstring upTo(fBuffer.data(), cursor + 1);
        if (static_cast<int>(map->CalcStringWidth(upTo)) > x)
            break;
        ++cursor;
    }
    fCursorPos = cursor;
    IUpdate();
}

// ---- Drawing -----------------------------------------------------------------

void vfGUIEditBoxMod::IPostSetUpDynTextMap() {
    voDynamicTextMap* map = GetDynTextMap();
    vfGUIColorScheme* scheme = GetColorScheme();
    if (!map || !scheme)
        return;
    map->SetFont(scheme->fFontFace, scheme->fFontSize, scheme->fFontFlags, !HasFlag(kXparentBgnd));
}

void vfGUIEditBoxMod::IUpdate() {
    voDynamicTextMap* map = GetDynTextMap();
    if (!map || !map->IsValid())
        return;
    const vfGUIColorScheme* scheme = &GetDrawingScheme();
    const int V = uint16_t(map->GetVisibleWidth());
    const int H = uint16_t(map->GetVisibleHeight());
    const bool focused = IsFocused();
    const bool capturing = focused && fSpecialCaptureKeyEventMode;
    map->ClearToColor(capturing ? scheme->fSelBackColor : scheme->fBackColor);

    const uint32_t length = ITextLength();
    fCursorPos = std::min(fCursorPos, length);
    int c = 0;
    if (focused && !fSpecialCaptureKeyEventMode) {
        const int w = map->CalcStringWidth(std::wstring(fBuffer.data(), fCursorPos));
        c = w - fScrollPos;
        // Scrolling right puts c at V - 10: with V 200, w 250 and no scroll, 253 reaches 194, so
        // the scroll becomes 60 and c 190. Scrolling left puts the cursor at the window's left
        // edge: w 40 with scroll 60 gives c -20, then scroll 40 and c 0.
        if (c + 3 >= V - 6) {
            fScrollPos = fScrollPos + c - V + 10;
            c = w - fScrollPos;
        } else if (c < 0) {
            fScrollPos = std::max(0, fScrollPos + c);
            c = w - fScrollPos;
        }
    }

    if (capturing)
        map->SetTextColor(scheme->fSelForeColor,
                          scheme->fTransparent && scheme->fSelBackColor.a == 0.f);
    else
        map->SetTextColor(scheme->fForeColor, scheme->fTransparent && scheme->fBackColor.a == 0.f);
    // Negative values become 0, since the cast alone would wrap them: on a map 5 pixels wide, V -
    // 8 is -3 and would turn into 65533.
    const auto span = [](int v) { return static_cast<uint16_t>(std::max(0, v)); };
    // The start moves left with the scroll, while the clip rectangle stays 4 pixels inside each
    // edge.
    map->DrawClippedString(static_cast<int16_t>(kMargin - fScrollPos), kMargin,
                           std::wstring(fBuffer.data(), length), kMargin, kMargin, span(V - 8),
                           span(H - 8));
    // Drawn after the text so that the cursor bar lies on top; key-capture mode shows no cursor.
    if (focused && !fSpecialCaptureKeyEventMode)
        map->FrameRect(span(c + kMargin), kMargin, 2, span(H - 8), scheme->fSelForeColor);
    map->FlushToHost();
}

void vfGUIEditBoxMod::PurgeDynaTextMapImage() {
    if (voDynamicTextMap* map = GetDynTextMap())
        map->PurgeImage();
}
