// vfGUIMultiLineEditCtrl: placing and moving the cursor (across the
// controls of a chain), the mouse with its links, and keys.
#include "vfGameGUIMgr/vfGUIMultiLineEditCtrl.h"

#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfGameGUIMgr/vfGUIEvents.h"
#include "vfGameGUIMgr/vfGUIMultiLineEditCodes.h"
#include "vnInputCore/voKeyDef.h"
#include "voClipboard/voClipboard.h"
#include "voGImage/voDynamicTextMap.h"
#include "voInputCore/voInputInterface.h"

#include <algorithm>
#include <cmath>

using vfMLEdit::IsBreakChar;

// ---- Cursor ------------------------------------------------------------------------

void vfGUIMultiLineEditCtrl::IFocus(vfGUIMultiLineEditCtrl* ctrl) {
    if (vfGUIDialogMod* dlg = GetOwnerDlg())
        dlg->SetFocus(ctrl);
}

// Places the cursor and keeps its line in view. An unchained control scrolls; a control of a chain
// passes the position on to its neighbour, which runs the same checks, until a control shows the
// line or the chain ends.
void vfGUIMultiLineEditCtrl::ISetCursor(int32_t position) {
    fCursorPos = std::clamp(position, 0, ISize());
    if (fPrevCtrl)
        fScrollPos = fPrevCtrl->GetLastVisibleLine();
    const int32_t line = ILineOf(fCursorPos);
    const int32_t old = fLastCursorLine;
    // A move within the same line skips the view checks and only redraws that line.
    if (line != old) {
        const int32_t visible = ICalcNumVisibleLines();
        if (line < fScrollPos) {
            if (fPrevCtrl) {
                // The position needs no conversion, since positions count through the text of the
                // whole chain.
                fPrevCtrl->ISetCursor(fCursorPos);
                IFocus(fPrevCtrl);
            } else if (fNextCtrl) {
                if (fEventProc)
                    fEventProc->OnBeginningOfControlList(fCursorPos);
            } else {
                SetScrollPosition(line);
            }
        } else if (line > fScrollPos + visible - 2) {
            if (fNextCtrl) {
                fNextCtrl->ISetCursor(fCursorPos);
                IFocus(fNextCtrl);
            } else if (fPrevCtrl) {
                // The end of the chain is reported to the event proc of the first control, not to
                // that of this one.
                vfGUIMultiLineEditCtrl* first = IFirst();
                if (first->fEventProc)
                    first->fEventProc->OnEndOfControlList(fCursorPos);
            } else {
                SetScrollPosition(fScrollPos + line - (fScrollPos + visible - 2));
            }
        }
    }
    // Spans the old and the new line, so that the old cursor mark is painted over as well.
    IUpdate(std::min(old, line), std::max(old, line));
    fLastCursorLine = line;
}

// Only works out where a move would lead; MoveCursor hands the result to ISetCursor. Codes are
// stepped over as whole units, so that a character inside a code is not taken for a newline or a
// break.
int32_t vfGUIMultiLineEditCtrl::IMoveCursorTarget(Direction dir) {
    const int32_t n = ISize();
    int32_t p = std::clamp(fCursorPos, 0, n);
    const int32_t lines = static_cast<int32_t>(fLineStarts.size());
    switch (dir) {
    case kLineStart:
        // Goes back to just after the previous newline, or to 0, so on a wrapped paragraph it
        // leaves the display line. kLineEnd likewise runs to the next newline.
        while (p > 0) {
            const int32_t unit = IUnitBefore(p);
            if (unit == 1 && IAt(p - 1) == L'\n')
                break;
            p -= unit;
        }
        return std::max(p, 0);
    case kLineEnd:
        while (p < n && !(ICodeAt(p) == 0 && IAt(p) == L'\n'))
            p += IUnitAt(p);
        return std::min(p, n);
    case kBufferStart:
        return 0;
    case kBufferEnd:
        return n;
    case kOneBack:
        // With a code of three characters at 4 to 6 and the cursor at 7, p first becomes 6, the
        // code's last character, and then 3, the character before the code.
        if (p > 0) {
            --p;
            // Standing on a code's closing character: step over the code.
            while (p > 0 && ICodeBefore(p + 1) != 0)
                p -= ICodeBefore(p + 1);
        }
        return std::max(p, 0);
    case kOneForward:
        if (p < n)
            p = ISkipCodes(p + 1);
        return std::min(p, n);
    case kOneWordBack:
        // Passes the break characters first and then the word before them, ending on that word's
        // start. With breaks at 2 and 5, a cursor at 6 goes to 5 and then to 3.
        while (p > 0 && IsBreakChar(IAt(p - 1)) && ICodeBefore(p) == 0)
            --p;
        while (p > 0 && !(IsBreakChar(IAt(p - 1)) && ICodeBefore(p) == 0))
            p -= IUnitBefore(p);
        return std::max(p, 0);
    case kOneWordForward:
        // The other way round: the rest of the word first, then the breaks after it. From a break,
        // only the breaks are passed.
        while (p < n && !(IsBreakChar(IAt(p)) && ICodeAt(p) == 0))
            p += IUnitAt(p);
        while (p < n && IsBreakChar(IAt(p)) && ICodeAt(p) == 0)
            ++p;
        return std::min(p, n);
    case kOneLineUp:
    case kOneLineDown: {
        const int32_t line = ILineOf(p);
        if (dir == kOneLineUp ? line == 0 : line >= lines - 1)
            return p;
        // Aims one line above or below the last drawn cursor. IPointToPosition takes the first
        // unit whose right edge passes x, so the shift of a quarter line height skips a unit that
        // ends only just right of the cursor. It searches lines out of view too, and ISetCursor
        // brings the one found into view.
        const int32_t y = fCurrCursorY + (dir == kOneLineUp ? -fLineHeight : fLineHeight);
        return IPointToPosition(static_cast<int16_t>(fCurrCursorX + fLineHeight / 4),
                                static_cast<int16_t>(y), true);
    }
    case kPageUp:
    case kPageDown: {
        if (lines == 0)
            return p;
        const int32_t line = ILineOf(p);
        const int32_t visible = ICalcNumVisibleLines();
        const int32_t target = dir == kPageUp ? std::max(0, line - (visible - 1))
                                              : std::min(lines - 1, line + visible - 1);
        // Keeps the same distance in characters from the line start, codes counted. On a shorter
        // line it stops at the last position: offset 15 on a line from 40 to 49 gives 55, cut to
        // 49.
        const int32_t offset = p - fLineStarts[static_cast<size_t>(line)];
        int32_t q = fLineStarts[static_cast<size_t>(target)] + offset;
        const int32_t end = ILineEnd(target);
        if (q >= end)
            q = end - 1;
        return std::clamp(q, 0, n);
    }
    }
    return p;
}

void vfGUIMultiLineEditCtrl::MoveCursor(Direction dir) {
    ISetCursor(IMoveCursorTarget(dir));
}

// ---- Mouse -------------------------------------------------------------------------

bool vfGUIMultiLineEditCtrl::IUsablePoint(const crPoint3& pt, int16_t* x, int16_t* y) {
    voDynamicTextMap* map = GetDynTextMap();
    if (!map || !PointInBounds(pt))
        return false;
    crPoint3 local = pt;
    IScreenToLocalPt(local);
    // Converting a float outside the range of int16_t is undefined, so the value is clamped first.
    const auto toI16 = [](float v) {
        return static_cast<int16_t>(std::clamp(v, -32768.f, 32767.f));
    };
    *x = toI16(local.fX * static_cast<float>(map->GetVisibleWidth()));
    *y = toI16(local.fY * static_cast<float>(map->GetVisibleHeight()));
    return true;
}

// Returns the id of the nearest link code at or before the position, or -1 for none. A focused
// control answers only while Ctrl is held, so that plain clicks can place the cursor.
int16_t vfGUIMultiLineEditCtrl::IFindLink(int32_t position, uint8_t modifiers) const {
    if ((IsFocused() && !(modifiers & vfGUIEvents::kCtrlDown)) || position <= 0)
        return -1;
    for (int32_t p = std::min(position, ISize() - 1); p >= 1; --p) {
        // Reads backwards, so it meets the closing character first. With a code at 4 to 6 and
        // position 10, p stops at 6, finds the opening character at 4 and returns the id at 5. An
        // id of 0xFFFF turns into -1 and so reads as no link.
        if (IAt(p) == kLinkCodeChar && p >= 2 && IAt(p - 2) == kLinkCodeChar)
            return static_cast<int16_t>(static_cast<uint16_t>(IAt(p - 1) & 0xFFFF));
    }
    return -1;
}

bool vfGUIMultiLineEditCtrl::FocusOnMouseDown(const crPoint3&, uint8_t) {
    // Goes by the link id HandleMouseDown stored last, so it has to be asked after that for the
    // same press.
    return fClickedLinkId == -1;
}

uint32_t vfGUIMultiLineEditCtrl::IGetDesiredCursor() const {
    if (fCurrLinkId == -1)
        return voInputInterface::kNullCursor;
    return fCurrLinkId == fClickedLinkId ? voInputInterface::kCursorClicked
                                         : voInputInterface::kCursorPoised;
}

void vfGUIMultiLineEditCtrl::HandleMouseDown(const crPoint3& pt, uint8_t modifiers) {
    int16_t x = 0, y = 0;
    if (!IUsablePoint(pt, &x, &y)) {
        fClickedLinkId = fCurrLinkId = -1;
        return;
    }
    const int32_t pos = IPointToPosition(x, y);
    fClickedLinkId = fCurrLinkId = IFindLink(pos, modifiers);
    if (fClickedLinkId == -1)
        ISetCursor(pos);
}

// A link counts as clicked only when the button is released on the link it was pressed on.
void vfGUIMultiLineEditCtrl::HandleMouseUp(const crPoint3& pt, uint8_t modifiers) {
    int16_t x = 0, y = 0;
    if (!IUsablePoint(pt, &x, &y)) {
        fClickedLinkId = fCurrLinkId = -1;
        return;
    }
    const int32_t pos = IPointToPosition(x, y);
    fCurrLinkId = IFindLink(pos, modifiers);
    if (fCurrLinkId != -1 && fCurrLinkId == fClickedLinkId) {
        // The event goes out before the id is cleared, so its receiver can still read
        // fClickedLinkId.
        HandleExtendedEvent(kLinkClicked);
        fClickedLinkId = -1;
    } else {
        ISetCursor(pos);
    }
}

void vfGUIMultiLineEditCtrl::HandleMouseDrag(const crPoint3& pt, uint8_t modifiers) {
    int16_t x = 0, y = 0;
    if (!IUsablePoint(pt, &x, &y)) {
        // fClickedLinkId is left alone, so dragging off a link and back before the release still
        // makes a click.
        fCurrLinkId = -1;
        return;
    }
    const int32_t pos = IPointToPosition(x, y);
    fCurrLinkId = IFindLink(pos, modifiers);
    if (fCurrLinkId == -1)
        ISetCursor(pos);
}

void vfGUIMultiLineEditCtrl::HandleMouseHover(const crPoint3& pt, uint8_t modifiers) {
    int16_t x = 0, y = 0;
    fCurrLinkId = IUsablePoint(pt, &x, &y) ? IFindLink(IPointToPosition(x, y), modifiers) : -1;
}

void vfGUIMultiLineEditCtrl::HandleMouseWheel(const crPoint3& pt, uint8_t) {
    crPoint3 at = pt;
    const float delta = at.fZ;
    // The z of the point carries the wheel movement, so it is taken out before the point is tested
    // against the bounds.
    at.fZ = 0.f;
    if (!PointInBounds(at))
        return;
    // Rounds toward zero: a delta of 240 moves the top up two lines, -180 moves it down one, and
    // less than 120 either way does nothing.
    SetScrollPosition(fScrollPos - static_cast<int32_t>(std::trunc(delta / 120.f)));
}

// ---- Keys --------------------------------------------------------------------------

bool vfGUIMultiLineEditCtrl::IShowsNoText() const {
    // True only in a chain, for a control whose top line lies past the last line of the text. Key
    // handlers then swallow the key without acting on it.
    const int32_t lines = static_cast<int32_t>(fLineStarts.size());
    if (fPrevCtrl)
        return fPrevCtrl->GetLastVisibleLine() >= lines;
    return fNextCtrl && fScrollPos >= lines;
}

bool vfGUIMultiLineEditCtrl::HandleKeyPress(wchar_t key, uint8_t modifiers) {
    if (IShowsNoText())
        return true;
    // Stored before the event, so that its receiver can read the key. The event is sent for a
    // locked control too; only the insertion is held back.
    fLastKeyPressed = key;
    fLastKeyModifiers = modifiers;
    HandleExtendedEvent(kKeyPressedEvent);
    if (fLockCount < 1)
        InsertChar(key);
    return true;
}

// Caps lock alone is reported as not handled; key releases and keys without a case below still
// return true.
bool vfGUIMultiLineEditCtrl::HandleKeyEvent(uint32_t event, uint32_t key, uint8_t modifiers) {
    if (key == KEY_CAPSLOCK)
        return false;
    if (IShowsNoText())
        return true;
    if (event != vfGUIEvents::kKeyDown && event != vfGUIEvents::kKeyRepeat)
        return true;
    const bool ctrl = (modifiers & vfGUIEvents::kCtrlDown) != 0;
    const bool editable = fLockCount < 1;
    switch (key) {
    case KEY_UP:
        MoveCursor(kOneLineUp);
        break;
    case KEY_DOWN:
        MoveCursor(kOneLineDown);
        break;
    case KEY_LEFT:
        MoveCursor(ctrl ? kOneWordBack : kOneBack);
        break;
    case KEY_RIGHT:
        MoveCursor(ctrl ? kOneWordForward : kOneForward);
        break;
    case KEY_HOME:
        MoveCursor(ctrl ? kBufferStart : kLineStart);
        break;
    case KEY_END:
        MoveCursor(ctrl ? kBufferEnd : kLineEnd);
        break;
    case KEY_PAGEUP:
        MoveCursor(kPageUp);
        break;
    case KEY_PAGEDOWN:
        MoveCursor(kPageDown);
        break;
    case KEY_DELETE:
        if (editable)
            DeleteChar();
        break;
    case KEY_BACKSPACE:
        // At position 0 the step back would not move, yet DeleteChar would still run, hence the
        // test.
        if (editable && fCursorPos > 0) {
            MoveCursor(kOneBack);
            DeleteChar();
        }
        break;
    case KEY_ENTER:
        if (editable)
            InsertChar(L'\n');
        break;
    case KEY_C:
        // Copying changes nothing, so unlike pasting it also works while the control is locked.
        if (ctrl)
            voClipboard::GetInstance().SetClipboardText(
                ST::string::from_wchar(GetCodedBuffer(), ST::substitute_invalid));
        break;
    case KEY_V:
        if (ctrl && editable)
            InsertString(voClipboard::GetInstance().GetClipboardText());
        break;
    case KEY_ESCAPE:
        if (!ctrl)
            DoSomething();
        break;
    default:
        break;
    }
    return true;
}
