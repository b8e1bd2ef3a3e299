/*
 * Lays out, draws and edits wrapped text in which colour, style and link codes sit in the same
 * buffer as the characters. An edit changes fBuffer, is copied up the chain by ISetGlobalBuffer,
 * shifts the stored line starts in IOffsetLineStarts, is wrapped again by IRecalcLineStarts and
 * ends with the cursor being placed. That order matters, because a later control of a chain
 * refills its buffer from the first one whenever line starts are handed down. Layout, cursor
 * drawing and mouse lookup share one measuring routine, IRenderLine, and the scroll control holds
 * the top line counted from its far end.
 */
#include "vfGameGUIMgr/vfGUIMultiLineEditCtrl.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfGameGUIMgr/vfGUIEvents.h"
#include "vfGameGUIMgr/vfGUIRecord.h"
#include "vfGameGUIMgr/vfGUIValueCtrl.h"
#include "vnInputCore/voKeyDef.h"
#include "vnMessage/voRefMsg.h"
#include "voClipboard/voClipboard.h"
#include "voGImage/voDynamicTextMap.h"
#include "voInputCore/voInputInterface.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <cmath>

namespace {

// The sentence whose measured height is the line height.
constexpr wchar_t kMeasureText[] = L"The quick brown fox jumped over the lazy dog.";

bool IsCodeChar(wchar_t c) {
    return c == vfGUIMultiLineEditCtrl::kColorCodeChar ||
           c == vfGUIMultiLineEditCtrl::kStyleCodeChar ||
           c == vfGUIMultiLineEditCtrl::kLinkCodeChar;
}

// Link codes take the style size, since both are an opening character, one payload character and
// the same character again. A colour code has three payload characters between its two ends. A new
// kind of code with another length needs its own case here, as walks in both directions rely on
// this size.
int32_t CodeSize(wchar_t c) {
    return c == vfGUIMultiLineEditCtrl::kColorCodeChar ? vfGUIMultiLineEditCtrl::kColorCodeSize
                                                       : vfGUIMultiLineEditCtrl::kStyleCodeSize;
}

// Word breaks of the layout and of word-wise cursor movement.
bool IsBreakChar(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L',' || c == L'.' || c == L';' || c == L'\n';
}

// trunc(c * 255), low 8 bits; a colour beyond any sensible range still
// converts without overflow.
wchar_t ColorComponent(float c) {
    // For example 1.0 gives 255 and 0.5 gives 127, while 2.0 gives 510, whose low 8 bits are 254.
    // Values are wrapped, not limited to 255.
    float v = c * 255.f;
    if (!std::isfinite(v))
        v = 0.f;
    // The upper bound is the largest float below 2 to the power 31. Converting a larger float to
    // int32_t would be undefined behaviour.
    v = std::clamp(v, -2147483648.f, 2147483520.f);
    return static_cast<wchar_t>(static_cast<int32_t>(v) & 0xFF);
}

// The text without code characters: text from outside (a script, the
// clipboard, the keyboard) never makes a code.
std::wstring WithoutCodeChars(std::wstring text) {
    text.erase(std::remove_if(text.begin(), text.end(), [](wchar_t c) { return IsCodeChar(c); }),
               text.end());
    return text;
}

// A plain text handed in whole may hold other players' words (a chat line,
// a note) that scripts pass on: its colours and styles act, but its links
// would let a click on that text run what the script gives the link id, so
// their code characters show as the visible symbol for the character.
std::wstring WithInertLinks(std::wstring text) {
    constexpr wchar_t kShownLinkChar = 0x2403; // the control picture of U+0003
    std::replace(text.begin(), text.end(), wchar_t(vfGUIMultiLineEditCtrl::kLinkCodeChar),
                 kShownLinkChar);
    return text;
}

// A coded text with every code character that is not part of a complete
// code dropped, so that codes stay recognisable walking either way.
std::wstring WithCompleteCodesOnly(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const wchar_t c = text[i];
        if (!IsCodeChar(c)) {
            out.push_back(c);
            ++i;
            continue;
        }
        // A complete code is copied as a block, so its payload is not examined and may hold any
        // value, even that of a code character. A stray opener loses just itself: the characters
        // after it are scanned again as ordinary text.
        const size_t size = static_cast<size_t>(CodeSize(c));
        if (i + size <= n && text[i + size - 1] == c) {
            out.append(text, i, size);
            i += size;
        } else {
            ++i; // a stray code character
        }
    }
    return out;
}

} // namespace

// ---- vfMLScrollProc ------------------------------------------------------------

void vfMLScrollProc::DoSomething(vfGUIControlMod* ctrl) {
    auto* scroll = vfGUIValueCtrl::ConvertNoRef(ctrl);
    if (!fParent || !scroll)
        return;
    fParent->SetScrollPosition(static_cast<int32_t>(scroll->GetMax()) -
                               static_cast<int32_t>(scroll->GetCurrValue()));
}

// ---- Construction ----------------------------------------------------------------

vfGUIMultiLineEditCtrl::vfGUIMultiLineEditCtrl() {
    SetFlag(kWantsInterest);
    SetFlag(kTakesSpecialKeys);
}

// Cuts the chain at this control without joining its neighbours. The following control becomes the
// first of its own chain and goes on with the copy of the text and line starts it already holds.
vfGUIMultiLineEditCtrl::~vfGUIMultiLineEditCtrl() {
    if (fPrevCtrl)
        fPrevCtrl->fNextCtrl = nullptr;
    if (fNextCtrl)
        fNextCtrl->fPrevCtrl = nullptr;
    fPrevCtrl = fNextCtrl = nullptr;
    if (fScrollProc) {
        // The scroll control may outlive this control with the handler.
        fScrollProc->SetParent(nullptr);
        fScrollProc->DecRef();
        fScrollProc = nullptr;
    }
}

// ---- Records and messages ----------------------------------------------------------

void vfGUIMultiLineEditCtrl::Read(crStream* stream, crResMgr* mgr) {
    // Nothing of this class is read when the base record is refused, so the earlier scroll control
    // settings then stay as they were.
    if (!IReadControlRecord(stream, mgr))
        return;
    fScrollControl = nullptr;
    fHasScrollControl = false;
    fScrollControlKey = voKey();
    crCheckedReader in(stream);
    uint8_t has = 0;
    if (!in.Byte(&has)) {
        voStatusLog::RefuseRecord(ClassName(), "scroll control flag cut short");
        return;
    }
    if (has == 0)
        return;
    if (!fScrollProc) {
        fScrollProc = new vfMLScrollProc(this);
        fScrollProc->IncRef();
    }
    fScrollControlKey = mgr->ReadKeyNotifyMe(
        stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kRefScrollCtrl),
        voRefFlags::kActiveRef);
    // The key is checked after it was read, and a record that ended inside it leaves no key and no
    // flag behind, so Write does not save a half-read reference.
    if (!vfGUIKeyRefFits(stream)) {
        fScrollControlKey = voKey();
        voStatusLog::RefuseRecord(ClassName(), "scroll control key cut short");
        return;
    }
    fHasScrollControl = true;
}

void vfGUIMultiLineEditCtrl::Write(crStream* stream, crResMgr* mgr) {
    vfGUIControlMod::Write(stream, mgr);
    // The key of the control in hand wins over the one from the record. The stored key covers the
    // time before the reference arrives, so writing a control whose scroll control is not there
    // yet keeps the reference.
    const voKey key = fScrollControl ? fScrollControl->GetKey() : fScrollControlKey;
    if (fScrollControl || fHasScrollControl || key) {
        stream->WriteByte(1);
        mgr->WriteKey(stream, key);
    } else {
        stream->WriteByte(0);
    }
}

// Handles the scroll control reference alone and leaves other messages to the base. A create,
// request or replace context stores the control and hooks the handler to it; other contexts clear
// the pointer, after which the scroll methods skip the control.
bool vfGUIMultiLineEditCtrl::MsgReceive(voMessage* msg) {
    voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg);
    if (!ref || ref->GetType() != kRefScrollCtrl)
        return vfGUIControlMod::MsgReceive(msg);
    const bool create = (ref->GetContext() &
                         (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace)) != 0;
    fScrollControl = create ? vfGUIValueCtrl::ConvertNoRef(ref->GetRef()) : nullptr;
    if (fScrollControl) {
        if (!fScrollProc) {
            fScrollProc = new vfMLScrollProc(this);
            fScrollProc->IncRef();
        }
        fScrollControlKey = fScrollControl->GetKey();
        fScrollControl->SetHandler(fScrollProc);
        // One step of the scroll control is one line of text.
        fScrollControl->SetStep(1.f);
        IUpdateScrollRange();
    }
    return true;
}

// ---- Coded text --------------------------------------------------------------------

int32_t vfGUIMultiLineEditCtrl::ICodeAt(int32_t i) const {
    const wchar_t c = IAt(i);
    if (!IsCodeChar(c))
        return 0;
    const int32_t size = CodeSize(c);
    return i + size <= ISize() && IAt(i + size - 1) == c ? size : 0;
}

int32_t vfGUIMultiLineEditCtrl::ICodeBefore(int32_t i) const {
    const wchar_t c = IAt(i - 1);
    if (!IsCodeChar(c))
        return 0;
    const int32_t size = CodeSize(c);
    return i - size >= 0 && IAt(i - size) == c ? size : 0;
}

// A unit is a whole code or a single character. It is at least 1, which is what keeps the loops
// that walk by units moving on.
int32_t vfGUIMultiLineEditCtrl::IUnitAt(int32_t i) const {
    const int32_t code = ICodeAt(i);
    return code ? code : 1;
}

int32_t vfGUIMultiLineEditCtrl::IUnitBefore(int32_t i) const {
    const int32_t code = ICodeBefore(i);
    return code ? code : 1;
}

int32_t vfGUIMultiLineEditCtrl::ISkipCodes(int32_t i) const {
    while (i < ISize()) {
        const int32_t code = ICodeAt(i);
        if (!code)
            break;
        i += code;
    }
    return i;
}

// A negative limit means no limit. Otherwise the new size must stay below the limit less 2: with a
// limit of 100 a text may grow to 97 characters. The sum is done in 64 bits so that it cannot
// overflow.
bool vfGUIMultiLineEditCtrl::IFits(int32_t k) const {
    return fBufferLimit < 0 || int64_t(ISize()) + k < int64_t(fBufferLimit) - 2;
}

// Forgets the remembered walks that end at or after the change. One ending exactly there goes too,
// because the state at a position includes a code that opens at that position.
void vfGUIMultiLineEditCtrl::IChanged(int32_t at) {
    for (WalkState& w : fWalkStates) {
        if (w.pos >= 0 && at <= w.pos)
            w.pos = -1;
    }
}

// Changes the buffer and the remembered walks, not the line starts. The caller must follow with
// ISetGlobalBuffer and then IOffsetLineStarts, or the layout keeps positions from before the edit.
void vfGUIMultiLineEditCtrl::IInsert(int32_t at, const std::wstring& chars) {
    at = std::clamp(at, 0, ISize());
    fBuffer.insert(fBuffer.begin() + at, chars.begin(), chars.end());
    IChanged(at);
}

void vfGUIMultiLineEditCtrl::IErase(int32_t at, int32_t count) {
    count = std::min(count, ISize() - at);
    if (at < 0 || count <= 0)
        return;
    fBuffer.erase(fBuffer.begin() + at, fBuffer.begin() + at + count);
    IChanged(at);
}

// A code carries red, green and blue but no alpha, so the alpha comes from the control's font
// colour.
crColorRGBA vfGUIMultiLineEditCtrl::IColorOfCode(int32_t at) const {
    return crColorRGBA(static_cast<float>(IAt(at + 1) & 0xFF) / 255.f,
                       static_cast<float>(IAt(at + 2) & 0xFF) / 255.f,
                       static_cast<float>(IAt(at + 3) & 0xFF) / 255.f, fFontColor.a);
}

// Finds the colour and style in force at start by walking back to the nearest code of either kind.
// With a colour code at 0, a style code at 5 and plain text from 8, a walk from 20 steps to 8,
// jumps to 5 and then to 0, and is remembered as {20, 0, 5}. Where no code is found the font's own
// colour or style applies.
void vfGUIMultiLineEditCtrl::IFindStateAt(int32_t start, crColorRGBA* color, uint8_t* style) {
    start = std::clamp(start, 0, ISize());
    // The nearest earlier walk to end at.
    const WalkState* known = nullptr;
    for (const WalkState& w : fWalkStates) {
        if (w.pos >= 0 && w.pos <= start && (!known || w.pos > known->pos))
            known = &w;
    }
    int32_t colorAt = -1, styleAt = -1;
    bool haveColor = false, haveStyle = false;
    for (int32_t p = start; !(haveColor && haveStyle);) {
        // Tested before the code at p is looked at, since the remembered state already counts a
        // code that opens there. It fills in just what this walk has not found itself, as a code
        // nearer to start wins.
        if (known && p == known->pos) {
            if (!haveColor)
                colorAt = known->colorAt;
            if (!haveStyle)
                styleAt = known->styleAt;
            break;
        }
        if (ICodeAt(p)) {
            if (IAt(p) == kColorCodeChar && !haveColor) {
                colorAt = p;
                haveColor = true;
            } else if (IAt(p) == kStyleCodeChar && !haveStyle) {
                styleAt = p;
                haveStyle = true;
            }
        }
        if (p <= 0)
            break;
        p = std::max(0, p - IUnitBefore(p));
    }
    // Remembered walks are replaced in turn. Layout and drawing ask for the starts of successive
    // lines, so the next walk usually has to go back just one line. Positions are kept rather than
    // colours, with -1 for no code found.
    if (!known || known->pos != start) {
        WalkState& w = fWalkStates[fNextWalkState];
        fNextWalkState = (fNextWalkState + 1) % kNumWalkStates;
        w = WalkState{start, colorAt, styleAt};
    }
    *color = colorAt >= 0 ? IColorOfCode(colorAt) : fFontColor;
    *style = styleAt >= 0 ? static_cast<uint8_t>(IAt(styleAt + 1) & 0xFF) : fFontStyle;
}

void vfGUIMultiLineEditCtrl::ISetMapFont(uint8_t style) {
    voDynamicTextMap* map = GetDynTextMap();
    if (!map)
        return;
    vfGUIColorScheme* scheme = GetColorScheme();
    // The scheme's flags are added to the style, so a style code of 0 still shows whatever flags
    // the scheme sets.
    const uint8_t flags = static_cast<uint8_t>(style | (scheme ? scheme->fFontFlags : 0));
    const bool antiAlias = !HasFlag(kXparentBgnd);
    // The cache lookup is skipped when nothing changes: layout sets the
    // font for every measured range.
    if (map->GetCurrFont() && map->GetFontFace() == fFontFace && map->GetFontSize() == fFontSize &&
        map->GetFontFlags() == flags && map->GetFontAntiAliasRGB() == antiAlias)
        return;
    map->SetFont(fFontFace, fFontSize, flags, antiAlias);
}

// Draws or measures the units from start to end and returns the x after the last one. Codes take
// no width, and a line feed ends the line. Measuring the text up to a position therefore gives the
// x of that position, which is how the cursor is placed and a click is resolved.
uint16_t vfGUIMultiLineEditCtrl::IRenderLine(uint16_t x, uint16_t y, int32_t start, int32_t end,
                                             bool measureOnly) {
    voDynamicTextMap* map = GetDynTextMap();
    if (!map)
        return x;
    const int32_t n = ISize();
    start = std::clamp(start, 0, n);
    end = std::clamp(end, start, n);
    crColorRGBA color;
    uint8_t style = 0;
    IFindStateAt(start, &color, &style);
    const bool block = HasFlag(kXparentBgnd);
    map->SetTextColor(color, block);
    ISetMapFont(style);

    // Kept in 32 bits so that a long line can run past the range of the map's coordinates; runs
    // that start outside 0..65535 are measured but not drawn.
    int32_t pen = x;
    for (int32_t p = start; p < end;) {
        const wchar_t c = fBuffer[static_cast<size_t>(p)];
        if (const int32_t code = ICodeAt(p)) {
            if (c == kColorCodeChar && !measureOnly)
                map->SetTextColor(IColorOfCode(p), block);
            else if (c == kStyleCodeChar && !measureOnly)
                ISetMapFont(static_cast<uint8_t>(IAt(p + 1) & 0xFF));
            p += code;
            continue;
        }
        if (c == L'\t') {
            // A tab is a fixed advance, not a jump to the next tab stop.
            pen += kTabWidth;
            ++p;
            continue;
        }
        if (c == L'\n')
            break;
        // The run starts with the character at p whatever it is, so a code character that opens no
        // complete code is drawn as text and the loop still moves on.
        int32_t q = p + 1;
        while (q < end) {
            const wchar_t d = fBuffer[static_cast<size_t>(q)];
            if (d == L'\t' || d == L'\n' || (IsCodeChar(d) && ICodeAt(q)))
                break;
            ++q;
        }
        const std::wstring run(fBuffer.data() + p, static_cast<size_t>(q - p));
        if (!measureOnly && pen >= 0 && pen <= 0xFFFF)
            map->DrawString(static_cast<uint16_t>(pen), y, run);
        pen += map->CalcStringWidth(run);
        p = q;
    }
    return static_cast<uint16_t>(pen);
}

// ---- Layout ------------------------------------------------------------------------

int32_t vfGUIMultiLineEditCtrl::IRecalcLineStarts(int32_t startLine, bool force) {
    if (fPrevCtrl) {
        // The chain's line starts live in its first control, which hands
        // them down to every later one.
        IUpdateBuffer();
        return IFirst()->IRecalcLineStarts(startLine, force);
    }
    voDynamicTextMap* map = GetDynTextMap();
    if (!map) {
        fLineStarts.clear();
        IUpdateScrollRange();
        return -1;
    }
    const int32_t n = ISize();
    const int32_t stored = static_cast<int32_t>(fLineStarts.size());
    int32_t line = 0, pos = 0;
    if (startLine >= stored) {
        force = true;
    } else if (startLine > 0) {
        // Begins one line early, because an edit that shortens the first word of startLine can let
        // it move up to the line before.
        line = startLine - 1;
        pos = fLineStarts[static_cast<size_t>(line)];
    }
    startLine = std::max(startLine, 0);
    int32_t firstRedraw = line;
    const int32_t usable = std::max(0, int32_t(uint16_t(map->GetVisibleWidth())) - fRightMargin);
    // The comparison is strict. With a visible width of 200 and margins of 4 on both sides, usable
    // is 196 and a range of 191 fits, while one of 192 does not.
    const auto fits = [&](int32_t from, int32_t to) {
        return fLeftMargin + int32_t(IRenderLine(0, 0, from, to, true)) < usable;
    };

    bool whole = true;
    // The test is <= so that a text that is empty or ends in a line feed still gets its last,
    // empty line. "ab" followed by a line feed has n = 3 and gives the starts 0 and 3.
    while (pos <= n) {
        if (line < static_cast<int32_t>(fLineStarts.size())) {
            if (fLineStarts[static_cast<size_t>(line)] == pos) {
                // The line before startLine still ends where it did, so it need not be redrawn.
                if (line == startLine)
                    firstRedraw = startLine;
                else if (line > startLine && !force) {
                    whole = false;
                    break;
                }
            }
            fLineStarts[static_cast<size_t>(line)] = pos;
        } else {
            fLineStarts.push_back(pos);
        }

        // Adds one word at a time while the line fits. p is the end of what has been accepted, and
        // next becomes the start of the following line.
        int32_t p = pos, next = pos;
        bool haveWord = false;
        for (;;) {
            const wchar_t c = IAt(p);
            if (p >= n || c == L'\n' || c == L'\0') {
                next = p + 1;
                break;
            }
            int32_t q = p;
            // Goes by units, so a code's payload that happens to equal a space or a comma does not
            // break the word.
            while (q < n && !IsBreakChar(IAt(q)) && IAt(q) != L'\0')
                q += IUnitAt(q);
            // The breaks after a word belong to it and stay on its line. A line feed is left for
            // the next pass, where it ends the line.
            while (q < n && (IsBreakChar(IAt(q)) || IAt(q) == L'\0') && IAt(q) != L'\n')
                ++q;
            q = std::min(q, n);
            if (fits(pos, q)) {
                haveWord = true;
                p = q;
                continue;
            }
            if (haveWord) {
                next = p;
                break;
            }
            // Not even the first word fits: cut it where it still does.
            int32_t r = q;
            while (r > pos) {
                r -= IUnitBefore(r);
                if (r <= pos || fits(pos, r))
                    break;
            }
            // Every line takes at least one unit, so a width of nothing or a
            // glyph wider than the control still ends the layout.
            next = r > pos ? r : pos + IUnitAt(pos);
            // A cut that leaves nothing after it ends the text on this line.
            if (next >= n)
                next = n + 1;
            break;
        }
        ++line;
        pos = next;
    }
    // The end of the text was reached, so starts beyond it are left over from a longer text. After
    // an early stop they are still valid and are kept.
    if (whole)
        fLineStarts.resize(static_cast<size_t>(line));
    const int32_t lastLaid = line - 1;

    // Comes before the drawing, because it may change fScrollPos, from which the drawn rows are
    // worked out.
    IUpdateScrollRange();
    if (fReadyToRender && fCanUpdate)
        IUpdate(firstRedraw,
                whole ? std::max(lastLaid, int32_t(fLineStarts.size()) - 1) : lastLaid);
    if (fNextCtrl)
        fNextCtrl->ISetLineStarts(fLineStarts);
    return line;
}

void vfGUIMultiLineEditCtrl::IRecalcFromCursor(bool force) {
    IRecalcLineStarts(ILineOf(fCursorPos), force);
}

// Moves the line starts after an edit at position, negative offsets being for erased text. With
// starts 0, 10 and 20, one character inserted at 12 gives 0, 10 and 21. A start equal to position
// stays, as the new text belongs to that line.
void vfGUIMultiLineEditCtrl::IOffsetLineStarts(int32_t position, int32_t offset) {
    if (fPrevCtrl) {
        IFirst()->IOffsetLineStarts(position, offset);
        return;
    }
    if (fLineStarts.empty())
        return;
    const int32_t line = ILineOf(position);
    // An erase can swallow the whole line: with starts 0, 5 and 6, erasing one character at 5
    // would leave two lines starting at 5. The starts must keep rising for ILineOf's binary
    // search, so the text is laid out again from that line instead.
    if (line + 1 < static_cast<int32_t>(fLineStarts.size()) &&
        fLineStarts[static_cast<size_t>(line)] >=
            fLineStarts[static_cast<size_t>(line) + 1] + offset) {
        IRecalcLineStarts(line, true);
        return;
    }
    for (int32_t& start : fLineStarts) {
        if (start > position)
            start += offset;
    }
    if (fNextCtrl)
        fNextCtrl->ISetLineStarts(fLineStarts);
}

int32_t vfGUIMultiLineEditCtrl::ILineOf(int32_t position) const {
    const auto it = std::upper_bound(fLineStarts.begin(), fLineStarts.end(), position);
    return it == fLineStarts.begin() ? 0 : static_cast<int32_t>(it - fLineStarts.begin()) - 1;
}

int32_t vfGUIMultiLineEditCtrl::ILineEnd(int32_t i) const {
    if (i + 1 < static_cast<int32_t>(fLineStarts.size()))
        return fLineStarts[static_cast<size_t>(i) + 1];
    // One past the end of the text, so that a cursor standing after the last character still
    // counts as inside the last line.
    return ISize() + 1;
}

// Rounds up, so a line cut off at the bottom is counted. A height of 100 without margins and a
// line height of 16 give 115 / 16 = 7, though just 6 lines show whole. Callers that need a whole
// line take one off.
int32_t vfGUIMultiLineEditCtrl::ICalcNumVisibleLines() const {
    voDynamicTextMap* map = GetDynTextMap();
    if (!map || fLineHeight == 0)
        return 0;
    const int32_t h = static_cast<int32_t>(map->GetVisibleHeight()) + fLineHeight - 1 -
                      fBottomMargin - fTopMargin;
    return h > 0 ? h / fLineHeight : 0;
}

int32_t vfGUIMultiLineEditCtrl::GetLastVisibleLine() const {
    const int32_t first = fPrevCtrl ? fPrevCtrl->GetLastVisibleLine() : fScrollPos;
    if (!GetDynTextMap() || fLineHeight == 0)
        return first - 1;
    return first + ICalcNumVisibleLines() - 1;
}

bool vfGUIMultiLineEditCtrl::ShowingEndOfBuffer() const {
    const int32_t first = fPrevCtrl ? fPrevCtrl->GetLastVisibleLine() : fScrollPos;
    return static_cast<int32_t>(fLineStarts.size()) < first + ICalcNumVisibleLines();
}

// ---- Drawing -----------------------------------------------------------------------

void vfGUIMultiLineEditCtrl::IMeasureLineHeight() {
    voDynamicTextMap* map = GetDynTextMap();
    if (!map)
        return;
    map->SetFont(fFontFace, fFontSize, fFontStyle, !HasFlag(kXparentBgnd));
    uint16_t height = 0;
    map->CalcStringWidth(std::wstring(kMeasureText), &height);
    fLineHeight = height;
}

void vfGUIMultiLineEditCtrl::IPostSetUpDynTextMap() {
    // The scheme fills in just the font settings not given explicitly, and then they are all
    // marked as set. A later call therefore leaves them alone until UpdateColorScheme clears the
    // marks, which also gives up the values set by hand.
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
    if (!GetDynTextMap())
        return;
    IForgetWalks(); // the default colour and style may have changed
    // Line height and the ready flag must be in place before the layout, which works out the
    // visible lines from the one and draws only with the other.
    IMeasureLineHeight();
    fReadyToRender = true;
    fCalcedFontSize = fFontSize;
    IRecalcLineStarts(0, true);
}

void vfGUIMultiLineEditCtrl::UpdateColorScheme() {
    fFontFlagsSet = 0;
    IPostSetUpDynTextMap();
    IUpdate();
}

// Without a text map the face is just stored; its mark keeps IPostSetUpDynTextMap from replacing
// it by the scheme's. With a map the line height is measured first, as the layout depends on it.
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

void vfGUIMultiLineEditCtrl::IUpdate() {
    if (fReadyToRender && fCanUpdate)
        IUpdate(0, static_cast<int32_t>(fLineStarts.size()) - 1);
}

// A later control first takes the line starts of the controls before it, so it shows the chain's
// current layout even if it was linked after that was made.
void vfGUIMultiLineEditCtrl::ForceUpdate() {
    IUpdateLineStarts();
    IUpdate();
}

void vfGUIMultiLineEditCtrl::EndUpdate(bool redraw) {
    fCanUpdate = true;
    if (redraw)
        IUpdate();
}

// Redraws the lines first..last as far as they are in view. If that covers the whole view, the map
// is cleared once; otherwise each line's strip is filled before its text is drawn, and the rest of
// the picture stays.
void vfGUIMultiLineEditCtrl::IUpdate(int32_t first, int32_t last) {
    if (!fReadyToRender || !fCanUpdate)
        return;
    voDynamicTextMap* map = GetDynTextMap();
    if (!map || !map->IsValid())
        return;
    vfGUIColorScheme fallback;
    vfGUIColorScheme* scheme = GetColorScheme();
    if (!scheme)
        scheme = &fallback;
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
    if (fPrevCtrl) {
        IUpdateBuffer();
        fScrollPos = fPrevCtrl->GetLastVisibleLine();
    }
    const int32_t lines = static_cast<int32_t>(fLineStarts.size());
    int32_t count = ICalcNumVisibleLines();
    // In a chain the line that may be cut off is left to the next control, which starts with it.
    // Without this the line would appear in both.
    if (fPrevCtrl || fNextCtrl)
        --count;
    const int32_t lastDrawable = std::min(lines - 1, fScrollPos + count - 1);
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
        const int32_t end = ILineEnd(i);
        IRenderLine(u16(fLeftMargin), u16(y), start, end, false);
        // The end is excluded, so a cursor at the point where a line wraps is drawn at the start
        // of the lower line and not twice.
        if (showCursor && start <= fCursorPos && fCursorPos < end) {
            int32_t cx = fLeftMargin;
            if (fCursorPos > start)
                cx = IRenderLine(u16(fLeftMargin), u16(y), start, fCursorPos, true);
            map->FrameRect(u16(cx), u16(y), 2, fLineHeight, scheme->fSelForeColor);
            // Kept for moving up and down a line, which starts from the drawn place of the cursor.
            fCurrCursorX = u16(cx);
            fCurrCursorY = u16(y);
        }
    }
    // After a partial redraw that reaches the last line, the area below may still show lines of a
    // longer text, so it is cleared to the bottom.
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
        if (fScrollControl->GetMax() > 0 || fScrollControl->IsEnabled()) {
            fScrollControl->SetRange(0.f, 0.f);
            fScrollControl->SetEnabled(false);
            fScrollPos = 0;
            IUpdate();
        }
        return;
    }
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
    const int32_t pos = std::min(std::max(topLine, 0), b + 1);
    if (pos == fScrollPos)
        return;
    // Stored before the scroll control is moved: if that calls back through vfMLScrollProc, the
    // same line comes in again and the call ends at the comparison above.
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
        IUpdateScrollRange();
        return;
    }
    fScrollControl->SetRange(0.f, 0.f);
    fScrollControl->SetEnabled(false);
    fScrollPos = 0;
    IUpdate();
}

// ---- Cursor ------------------------------------------------------------------------

void vfGUIMultiLineEditCtrl::IFocus(vfGUIMultiLineEditCtrl* ctrl) {
    if (vfGUIDialogMod* dlg = GetOwnerDlg())
        dlg->SetFocus(ctrl);
}

// Places the cursor and brings its line into view. A control on its own scrolls. In a chain the
// position and the focus pass to the control before or after, and at either end of the chain the
// event handler is told instead. This is looked at only when the cursor changes lines.
void vfGUIMultiLineEditCtrl::ISetCursor(int32_t position) {
    fCursorPos = std::clamp(position, 0, ISize());
    if (fPrevCtrl)
        fScrollPos = fPrevCtrl->GetLastVisibleLine();
    const int32_t line = ILineOf(fCursorPos);
    const int32_t old = fLastCursorLine;
    if (line != old) {
        const int32_t visible = ICalcNumVisibleLines();
        if (line < fScrollPos) {
            if (fPrevCtrl) {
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
                vfGUIMultiLineEditCtrl* first = IFirst();
                if (first->fEventProc)
                    first->fEventProc->OnEndOfControlList(fCursorPos);
            } else {
                SetScrollPosition(fScrollPos + line - (fScrollPos + visible - 2));
            }
        }
    }
    // Covers the line the cursor left as well as the new one, so that the old cursor is wiped.
    IUpdate(std::min(old, line), std::max(old, line));
    fLastCursorLine = line;
}

// Works out where a movement leads without moving the cursor. Codes are crossed as whole units,
// and the result stays within 0..n.
int32_t vfGUIMultiLineEditCtrl::IMoveCursorTarget(Direction dir) {
    const int32_t n = ISize();
    int32_t p = std::clamp(fCursorPos, 0, n);
    const int32_t lines = static_cast<int32_t>(fLineStarts.size());
    switch (dir) {
    // Goes back to the last line feed, not to the start of the wrapped line; kLineEnd likewise
    // runs on to the next line feed.
    case kLineStart:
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
    // Codes in the way are passed together with the character before them. With "a" at 0 and a
    // style code at 1..3, a cursor at 4 goes to 3, finds the code's end there and lands on 0. One
    // step forward goes from 0 to 4 again.
    case kOneBack:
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
    // Skips the breaks first and then the word: in "one, two" it goes from 5 over the space and
    // the comma to 3 and on to 0. The forward case skips the word first and stops at the start of
    // the next one, from 0 to 5.
    case kOneWordBack:
        while (p > 0 && IsBreakChar(IAt(p - 1)) && ICodeBefore(p) == 0)
            --p;
        while (p > 0 && !(IsBreakChar(IAt(p - 1)) && ICodeBefore(p) == 0))
            p -= IUnitBefore(p);
        return std::max(p, 0);
    case kOneWordForward:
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
        // The target is a point one line height above or below the drawn cursor, looked up among
        // all lines since it may be outside the view. The quarter of a line height added to x puts
        // the point inside the character right of the cursor rather than on its edge.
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

// Turns a point in map pixels into a text position. Without searchOutside just the lines in view
// are tried. A point on none of the tried lines gives the end of the text.
int32_t vfGUIMultiLineEditCtrl::IPointToPosition(int16_t x, int16_t y, bool searchOutside) {
    if (fPrevCtrl)
        fScrollPos = fPrevCtrl->GetLastVisibleLine();
    const int32_t n = ISize();
    const int32_t lines = static_cast<int32_t>(fLineStarts.size());
    if (lines == 0 || fLineHeight == 0)
        return n;
    int32_t from = 0, to = lines - 1;
    if (!searchOutside) {
        from = std::max(fScrollPos, 0);
        to = std::min(fScrollPos + ICalcNumVisibleLines(), lines - 1);
    }
    for (int32_t i = from; i <= to; ++i) {
        const int32_t lineY = fTopMargin + (i - fScrollPos) * fLineHeight;
        if (y < lineY || y >= lineY + fLineHeight)
            continue;
        const int32_t start = fLineStarts[static_cast<size_t>(i)];
        const int32_t end = ILineEnd(i);
        if (end <= start)
            return std::max(start - 1, 0);
        // The first unit whose right edge passes x holds the point; a point
        // left of the text stays on its own line.
        for (int32_t p = start; p < end - 1;) {
            // Measures from the line's start to the right edge of each unit in turn. With edges at
            // 10, 18 and 25, an x of 17 picks the second unit. A code adds no width, so past the
            // line's start a point does not resolve to it.
            const int32_t next = std::min(p + IUnitAt(p), end - 1);
            if (x < IRenderLine(static_cast<uint16_t>(fLeftMargin), 0, start, next, true))
                return std::clamp(p, 0, n);
            p = next;
        }
        return std::clamp(end - 1, 0, n);
    }
    return n;
}

// ---- Text --------------------------------------------------------------------------

void vfGUIMultiLineEditCtrl::SetBuffer(const std::wstring& text) {
    const std::wstring clean = WithCompleteCodesOnly(text);
    if (fPrevCtrl) {
        fPrevCtrl->SetBuffer(clean);
        IUpdateBuffer();
    } else {
        fBuffer.assign(clean.begin(), clean.end());
        // The buffer ends in a closing L'\0' that is not part of the text. GetCodedBuffer and
        // ClearBuffer count on it.
        fBuffer.push_back(L'\0');
        // Must come before the layout, which would otherwise look up colours and styles at
        // positions of the old text.
        IForgetWalks();
        IRecalcLineStarts(0, true);
    }
    if (fPrevCtrl)
        fScrollPos = fPrevCtrl->GetLastVisibleLine();
    fCursorPos = 0;
    fLastCursorLine = 0;
}

void vfGUIMultiLineEditCtrl::SetBuffer(const ST::string& text) {
    SetBuffer(WithInertLinks(text.to_wchar()));
}

std::wstring vfGUIMultiLineEditCtrl::GetCodedBuffer() const {
    const vfGUIMultiLineEditCtrl* first = IFirst();
    return std::wstring(first->fBuffer.data(), first->fBuffer.size() - 1);
}

std::wstring vfGUIMultiLineEditCtrl::GetNonCodedBuffer() const {
    const vfGUIMultiLineEditCtrl* first = IFirst();
    std::wstring out;
    for (int32_t p = 0; p < first->ISize();) {
        if (const int32_t code = first->ICodeAt(p)) {
            p += code;
            continue;
        }
        out.push_back(first->IAt(p));
        ++p;
    }
    return out;
}

int32_t vfGUIMultiLineEditCtrl::GetBufferSize() const {
    return IFirst()->ISize();
}

void vfGUIMultiLineEditCtrl::ClearBuffer() {
    if (fPrevCtrl) {
        IFirst()->ClearBuffer();
        IUpdateBuffer();
        fCursorPos = 0;
        fLastCursorLine = 0;
        return;
    }
    fBuffer.assign(1, L'\0');
    IForgetWalks();
    fCursorPos = 0;
    fLastCursorLine = 0;
    fScrollPos = 0;
    IRecalcLineStarts(0, true);
}

// ---- Editing -----------------------------------------------------------------------

void vfGUIMultiLineEditCtrl::InsertChar(wchar_t c) {
    // Code characters are refused because one typed next to existing text could form a code with
    // it.
    if (c == L'\0' || IsCodeChar(c) || !IFits(1))
        return;
    const int32_t at = std::clamp(fCursorPos, 0, ISize());
    IInsert(at, std::wstring(1, c));
    // Has to come before the line starts are shifted: in a chain that step makes the later
    // controls copy the first control's buffer, which must hold the new character by then.
    ISetGlobalBuffer();
    IOffsetLineStarts(at, 1);
    // Laid out before the cursor is placed, so that a character that opens
    // a new line below the view scrolls it.
    IRecalcLineStarts(ILineOf(at), false);
    ISetCursor(ISkipCodes(at + 1));
}

void vfGUIMultiLineEditCtrl::InsertString(const ST::string& text) {
    std::wstring chars = WithoutCodeChars(text.to_wchar());
    chars.erase(std::remove(chars.begin(), chars.end(), L'\0'), chars.end());
    const int32_t k = static_cast<int32_t>(chars.size());
    // A string goes in whole or not at all; one that would pass the limit is not shortened. The
    // length is checked after the code characters and zeros are gone.
    if (k == 0 || !IFits(k))
        return;
    const int32_t at = std::clamp(fCursorPos, 0, ISize());
    IInsert(at, chars);
    ISetGlobalBuffer();
    IOffsetLineStarts(at, k);
    IRecalcLineStarts(ILineOf(at), false);
    ISetCursor(at + k);
}

// Puts a complete code in at the cursor and sets the cursor after it. Force is for codes that
// change how the following text looks: the line starts may all stay the same, and an unforced
// layout would stop before redrawing the later lines. A link changes no drawing and goes without.
void vfGUIMultiLineEditCtrl::IInsertCode(const std::wstring& code, bool force) {
    const int32_t k = static_cast<int32_t>(code.size());
    if (!IFits(k))
        return;
    const int32_t at = std::clamp(fCursorPos, 0, ISize());
    IInsert(at, code);
    // Copied up the chain as well, so that a code typed into a later page
    // of a chain stays in the text.
    ISetGlobalBuffer();
    IOffsetLineStarts(at, k);
    fCursorPos = at + k;
    IRecalcFromCursor(force);
    // The layout drew the cursor's line; later placements redraw from it.
    fLastCursorLine = ILineOf(fCursorPos);
}

void vfGUIMultiLineEditCtrl::InsertColor(const crColorRGBA& color) {
    const wchar_t code[] = {kColorCodeChar, ColorComponent(color.r), ColorComponent(color.g),
                            ColorComponent(color.b), kColorCodeChar};
    IInsertCode(std::wstring(code, kColorCodeSize), true);
}

void vfGUIMultiLineEditCtrl::InsertStyle(uint8_t style) {
    const wchar_t code[] = {kStyleCodeChar, static_cast<wchar_t>(style), kStyleCodeChar};
    IInsertCode(std::wstring(code, kStyleCodeSize), true);
}

// The id is stored as its unsigned 16 bits and IFindLink turns it back, so -2 is kept as 65534 and
// read as -2. Since -1 means no link there, a code with that id ends the link before it.
void vfGUIMultiLineEditCtrl::InsertLink(int16_t id) {
    const wchar_t code[] = {kLinkCodeChar, static_cast<wchar_t>(static_cast<uint16_t>(id)),
                            kLinkCodeChar};
    IInsertCode(std::wstring(code, kLinkCodeSize), false);
}

// Erases the unit at the cursor, so a code goes as a whole and no half of it is left. Losing a
// code can recolour or restyle later lines whose starts do not change, hence the forced layout
// when the unit is longer than 1.
void vfGUIMultiLineEditCtrl::DeleteChar() {
    const int32_t at = fCursorPos;
    if (at < 0 || at >= ISize())
        return;
    const int32_t unit = IUnitAt(at);
    IErase(at, unit);
    ISetGlobalBuffer();
    IOffsetLineStarts(at, -unit);
    IRecalcFromCursor(unit > 1);
    // Joined lines move the cursor's line: placing it again keeps it in
    // view and the drawn cursor where the next placement erases it.
    ISetCursor(fCursorPos);
}

// Drops lines ended by a line feed or carriage return, not wrapped ones, and does nothing in a
// chain. If the text has fewer line ends than count, it becomes empty. SetBuffer then lays the
// rest out anew and puts the cursor at 0.
void vfGUIMultiLineEditCtrl::DeleteLinesFromTop(int count) {
    if (fPrevCtrl || fNextCtrl)
        return;
    std::wstring text = GetCodedBuffer();
    for (int i = 0; i < count && !text.empty(); ++i) {
        size_t p = 0;
        bool found = false;
        while (p < text.size()) {
            const wchar_t c = text[p];
            // Codes are stepped over whole, because a colour component of 10 has the same value as
            // a line feed and would otherwise cut the text inside the code.
            if (IsCodeChar(c)) {
                const size_t size = static_cast<size_t>(CodeSize(c));
                if (p + size <= text.size() && text[p + size - 1] == c) {
                    p += size;
                    continue;
                }
            }
            if (c == L'\n' || c == L'\r') {
                found = true;
                break;
            }
            ++p;
        }
        if (!found) {
            text.clear();
            break;
        }
        text.erase(0, p + 1);
    }
    SetBuffer(text);
}

// Locks are counted, so the text can be edited again only when the count is back at 0. The redraw
// removes the cursor, which is not drawn in locked text.
void vfGUIMultiLineEditCtrl::Lock() {
    if (fLockCount < INT8_MAX)
        ++fLockCount;
    IUpdate();
}

void vfGUIMultiLineEditCtrl::Unlock() {
    if (fLockCount > 0)
        --fLockCount;
    IUpdate();
}

// ---- Mouse -------------------------------------------------------------------------

bool vfGUIMultiLineEditCtrl::IUsablePoint(const crPoint3& pt, int16_t* x, int16_t* y) {
    voDynamicTextMap* map = GetDynTextMap();
    if (!map || !PointInBounds(pt))
        return false;
    crPoint3 local = pt;
    IScreenToLocalPt(local);
    // Limited before the conversion, as turning a float outside the range of int16_t into one is
    // undefined.
    const auto toI16 = [](float v) {
        return static_cast<int16_t>(std::clamp(v, -32768.f, 32767.f));
    };
    *x = toI16(local.fX * static_cast<float>(map->GetVisibleWidth()));
    *y = toI16(local.fY * static_cast<float>(map->GetVisibleHeight()));
    return true;
}

// Searches back from position for the nearest link code and returns its id, so a link reaches from
// its code to the next link code or the end of the text. With the focus, links answer only while
// Ctrl is down, which leaves plain clicks for placing the cursor.
int16_t vfGUIMultiLineEditCtrl::IFindLink(int32_t position, uint8_t modifiers) const {
    if ((IsFocused() && !(modifiers & vfGUIEvents::kCtrlDown)) || position <= 0)
        return -1;
    for (int32_t p = std::min(position, ISize() - 1); p >= 1; --p) {
        if (IAt(p) == kLinkCodeChar && p >= 2 && IAt(p - 2) == kLinkCodeChar)
            return static_cast<int16_t>(static_cast<uint16_t>(IAt(p - 1) & 0xFFFF));
    }
    return -1;
}

// A press on a link does not take the focus. With the focus, IFindLink would answer -1 at the
// release unless Ctrl was down, and the click would be lost.
bool vfGUIMultiLineEditCtrl::FocusOnMouseDown(const crPoint3&, uint8_t) {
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

// A link counts as clicked when press and release find the same id. Sliding off it before the
// release just places the cursor.
void vfGUIMultiLineEditCtrl::HandleMouseUp(const crPoint3& pt, uint8_t modifiers) {
    int16_t x = 0, y = 0;
    if (!IUsablePoint(pt, &x, &y)) {
        fClickedLinkId = fCurrLinkId = -1;
        return;
    }
    const int32_t pos = IPointToPosition(x, y);
    fCurrLinkId = IFindLink(pos, modifiers);
    if (fCurrLinkId != -1 && fCurrLinkId == fClickedLinkId) {
        // Sent before the clicked id is cleared, so that the receiver can still read which link it
        // was.
        HandleExtendedEvent(kLinkClicked);
        fClickedLinkId = -1;
    } else {
        ISetCursor(pos);
    }
}

void vfGUIMultiLineEditCtrl::HandleMouseDrag(const crPoint3& pt, uint8_t modifiers) {
    int16_t x = 0, y = 0;
    if (!IUsablePoint(pt, &x, &y)) {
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

// The wheel's movement arrives in fZ and is cleared before the bounds test, which is to see just
// the position. A delta of 240 scrolls up two lines; one of 100 is cut to 0 and does nothing.
void vfGUIMultiLineEditCtrl::HandleMouseWheel(const crPoint3& pt, uint8_t) {
    crPoint3 at = pt;
    const float delta = at.fZ;
    at.fZ = 0.f;
    if (!PointInBounds(at))
        return;
    SetScrollPosition(fScrollPos - static_cast<int32_t>(std::trunc(delta / 120.f)));
}

// ---- Keys --------------------------------------------------------------------------

bool vfGUIMultiLineEditCtrl::IShowsNoText() const {
    const int32_t lines = static_cast<int32_t>(fLineStarts.size());
    if (fPrevCtrl)
        return fPrevCtrl->GetLastVisibleLine() >= lines;
    return fNextCtrl && fScrollPos >= lines;
}

bool vfGUIMultiLineEditCtrl::HandleKeyPress(wchar_t key, uint8_t modifiers) {
    if (IShowsNoText())
        return true;
    // The key is recorded and reported even when the text is locked; the lock stops just the
    // insertion.
    fLastKeyPressed = key;
    fLastKeyModifiers = modifiers;
    HandleExtendedEvent(kKeyPressedEvent);
    if (fLockCount < 1)
        InsertChar(key);
    return true;
}

bool vfGUIMultiLineEditCtrl::HandleKeyEvent(uint32_t event, uint32_t key, uint8_t modifiers) {
    if (key == KEY_CAPSLOCK)
        return false;
    if (IShowsNoText())
        return true;
    // Key releases count as handled but do nothing, so each key acts on the press and its repeats.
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
        if (editable && fCursorPos > 0) {
            // Backspace is a step back and a delete. Because kOneBack also passes the codes before
            // the cursor, the character in front of them is erased and the codes stay.
            MoveCursor(kOneBack);
            DeleteChar();
        }
        break;
    case KEY_ENTER:
        if (editable)
            InsertChar(L'\n');
        break;
    case KEY_C:
        if (ctrl)
            voClipboard::GetInstance().SetClipboardText(
                ST::string::from_wchar(GetCodedBuffer(), ST::substitute_invalid));
        break;
    case KEY_V:
        // Pasted text goes through InsertString, which removes code characters and refuses a text
        // that does not fit.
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

// ---- Chain -------------------------------------------------------------------------

vfGUIMultiLineEditCtrl* vfGUIMultiLineEditCtrl::IFirst() {
    vfGUIMultiLineEditCtrl* c = this;
    while (c->fPrevCtrl)
        c = c->fPrevCtrl;
    return c;
}

const vfGUIMultiLineEditCtrl* vfGUIMultiLineEditCtrl::IFirst() const {
    const vfGUIMultiLineEditCtrl* c = this;
    while (c->fPrevCtrl)
        c = c->fPrevCtrl;
    return c;
}

// Links c after this control, taking both out of their former links on that side; null just
// unlinks. The former next control keeps its copy of the text as the first of its own chain, while
// c gives up its text for this chain's. Its line starts come with the next layout or with
// ForceUpdate.
void vfGUIMultiLineEditCtrl::SetNext(vfGUIMultiLineEditCtrl* c) {
    for (vfGUIMultiLineEditCtrl* p = this; p; p = p->fPrevCtrl) {
        if (p == c)
            return; // would close a loop
    }
    if (fNextCtrl) {
        fNextCtrl->fPrevCtrl = nullptr;
        fNextCtrl = nullptr;
    }
    if (!c)
        return;
    if (c->fPrevCtrl)
        c->fPrevCtrl->fNextCtrl = nullptr;
    fNextCtrl = c;
    c->fPrevCtrl = this;
    c->IUpdateBuffer();
    c->fScrollPos = GetLastVisibleLine();
}

void vfGUIMultiLineEditCtrl::SetEventProc(std::unique_ptr<vfGUIMultiLineEditProc> proc) {
    // Takes ownership and stores the handler in the chain's first control, which is where
    // ISetCursor looks for it. Set it after linking: a control later put in front becomes the
    // first and its own handler is used instead.
    IFirst()->fEventProc = std::move(proc);
}

void vfGUIMultiLineEditCtrl::SetGlobalStartLine(int32_t line) {
    vfGUIMultiLineEditCtrl* first = IFirst();
    // The line is set before the forced layout, whose drawing starts from it and whose hand-down
    // lets the later controls work out their top lines again.
    first->fScrollPos = line;
    first->IRecalcLineStarts(line, true);
}

void vfGUIMultiLineEditCtrl::IUpdateBuffer() {
    if (!fPrevCtrl)
        return;
    const vfGUIMultiLineEditCtrl* first = IFirst();
    // Compared first so that an unchanged text keeps its remembered walks, which are costly to
    // find again in a long text.
    if (first->fBuffer != fBuffer) {
        fBuffer = first->fBuffer;
        IForgetWalks();
    }
}

// Copies the text to the controls before this one. Those after it are not touched here; they fetch
// it from the first control when ISetLineStarts reaches them.
void vfGUIMultiLineEditCtrl::ISetGlobalBuffer() {
    for (vfGUIMultiLineEditCtrl* c = fPrevCtrl; c; c = c->fPrevCtrl) {
        c->fBuffer = fBuffer;
        c->IForgetWalks();
    }
}

void vfGUIMultiLineEditCtrl::IUpdateLineStarts() {
    if (!fPrevCtrl)
        return;
    fPrevCtrl->IUpdateLineStarts();
    fLineStarts = fPrevCtrl->fLineStarts;
}

// Gives the starts to the rest of the chain and then draws this control. The text is brought up to
// date first, since the starts are positions in the first control's buffer. The order along the
// chain does not matter, as top lines are worked out from the first control.
void vfGUIMultiLineEditCtrl::ISetLineStarts(const std::vector<int32_t>& starts) {
    if (fNextCtrl)
        fNextCtrl->ISetLineStarts(starts);
    IUpdateBuffer();
    fLineStarts = starts;
    IUpdate();
}
