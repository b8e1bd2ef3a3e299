// vfGUIMultiLineEditCtrl: the coded text (codes recognised walking either
// way, the buffer limit), setting and reading the text, and the editing
// operations.
#include "vfGameGUIMgr/vfGUIMultiLineEditCtrl.h"

#include "vfGameGUIMgr/vfGUIMultiLineEditCodes.h"

#include <algorithm>
#include <cmath>

using vfMLEdit::CodeSize;
using vfMLEdit::IsCodeChar;

namespace {

// trunc(c * 255), low 8 bits; a colour beyond any sensible range still
// converts without overflow.
wchar_t ColorComponent(float c) {
    float v = c * 255.f;
    if (!std::isfinite(v))
        v = 0.f;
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

// A script's coded text with every code character that is not part of a
// complete code dropped, and every complete link whose id is not one of
// made shown as text: its code characters as U+2403, its id unit as the
// character it is (unless it is a code character or 0, which is dropped, so
// that no code forms out of what shows).
std::wstring WithForeignLinksInert(const std::wstring& text, const std::set<int16_t>& made) {
    constexpr wchar_t kShownLinkChar = 0x2403;
    const std::wstring clean = WithCompleteCodesOnly(text);
    std::wstring out;
    out.reserve(clean.size());
    for (size_t i = 0; i < clean.size();) {
        const wchar_t c = clean[i];
        if (!IsCodeChar(c)) {
            out.push_back(c);
            ++i;
            continue;
        }
        const size_t size = static_cast<size_t>(CodeSize(c));
        const wchar_t id = clean[i + 1];
        if (c != vfGUIMultiLineEditCtrl::kLinkCodeChar ||
            made.count(static_cast<int16_t>(static_cast<uint16_t>(id)))) {
            out.append(clean, i, size);
        } else {
            out.push_back(kShownLinkChar);
            if (id != L'\0' && !IsCodeChar(id))
                out.push_back(id);
            out.push_back(kShownLinkChar);
        }
        i += size;
    }
    return out;
}

} // namespace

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

bool vfGUIMultiLineEditCtrl::IFits(int32_t k) const {
    return fBufferLimit < 0 || int64_t(ISize()) + k < int64_t(fBufferLimit) - 2;
}

void vfGUIMultiLineEditCtrl::IChanged(int32_t at) {
    // A walk from a position looks at the code that starts there, whose
    // closing character lies up to a colour code's length further on.
    fWalkStates.erase(fWalkStates.lower_bound(at - (kColorCodeSize - 1)), fWalkStates.end());
}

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

crColorRGBA vfGUIMultiLineEditCtrl::IColorOfCode(int32_t at) const {
    return crColorRGBA(static_cast<float>(IAt(at + 1) & 0xFF) / 255.f,
                       static_cast<float>(IAt(at + 2) & 0xFF) / 255.f,
                       static_cast<float>(IAt(at + 3) & 0xFF) / 255.f, fFontColor.a);
}

// ---- Text --------------------------------------------------------------------------

void vfGUIMultiLineEditCtrl::SetBuffer(const std::wstring& text) {
    const std::wstring clean = WithCompleteCodesOnly(text);
    // Its links are the control's own from now on.
    std::set<int16_t>& made = IFirst()->fMadeLinkIds;
    for (size_t i = 0; i < clean.size();) {
        if (!IsCodeChar(clean[i])) {
            ++i;
            continue;
        }
        if (clean[i] == kLinkCodeChar)
            made.insert(static_cast<int16_t>(static_cast<uint16_t>(clean[i + 1])));
        i += static_cast<size_t>(CodeSize(clean[i]));
    }
    ISetCleanBuffer(clean);
}

void vfGUIMultiLineEditCtrl::SetScriptCodedBuffer(const std::wstring& text) {
    ISetCleanBuffer(WithForeignLinksInert(text, IFirst()->fMadeLinkIds));
}

void vfGUIMultiLineEditCtrl::ISetCleanBuffer(const std::wstring& clean) {
    if (fPrevCtrl) {
        fPrevCtrl->ISetCleanBuffer(clean);
        IUpdateBuffer();
    } else {
        fBuffer.assign(clean.begin(), clean.end());
        fBuffer.push_back(L'\0');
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
    if (c == L'\0' || IsCodeChar(c) || !IFits(1))
        return;
    RedrawBatch batch(*this);
    const int32_t at = std::clamp(fCursorPos, 0, ISize());
    IInsert(at, std::wstring(1, c));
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
    if (k == 0 || !IFits(k))
        return;
    RedrawBatch batch(*this);
    const int32_t at = std::clamp(fCursorPos, 0, ISize());
    IInsert(at, chars);
    ISetGlobalBuffer();
    IOffsetLineStarts(at, k);
    IRecalcLineStarts(ILineOf(at), false);
    ISetCursor(at + k);
}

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

void vfGUIMultiLineEditCtrl::InsertLink(int16_t id) {
    const wchar_t code[] = {kLinkCodeChar, static_cast<wchar_t>(static_cast<uint16_t>(id)),
                            kLinkCodeChar};
    const int32_t before = ISize();
    IInsertCode(std::wstring(code, kLinkCodeSize), false);
    if (ISize() != before)
        IFirst()->fMadeLinkIds.insert(id);
}

void vfGUIMultiLineEditCtrl::DeleteChar() {
    const int32_t at = fCursorPos;
    if (at < 0 || at >= ISize())
        return;
    RedrawBatch batch(*this);
    const int32_t unit = IUnitAt(at);
    IErase(at, unit);
    ISetGlobalBuffer();
    IOffsetLineStarts(at, -unit);
    IRecalcFromCursor(unit > 1);
    // Joined lines move the cursor's line: placing it again keeps it in
    // view and the drawn cursor where the next placement erases it.
    ISetCursor(fCursorPos);
}

void vfGUIMultiLineEditCtrl::DeleteLinesFromTop(int count) {
    if (fPrevCtrl || fNextCtrl)
        return;
    std::wstring text = GetCodedBuffer();
    for (int i = 0; i < count && !text.empty(); ++i) {
        size_t p = 0;
        bool found = false;
        while (p < text.size()) {
            const wchar_t c = text[p];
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
