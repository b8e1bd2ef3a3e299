// The multi-line edit control's coded text as scripts hand it over
// (setEncodedBuffer): 32-bit little-endian units, stored through the
// control's coded-text reader, laid out into text maps and walked the ways
// scripts and the user walk it. What is stored must come back unchanged
// through the encoding getEncodedBuffer gives scripts, and the lines an
// edit lays out again must be those a fresh layout of the new text gives.
//
// The text is laid out in a control of a usual width and in one narrower
// than most glyphs, where nearly every unit is a line of its own; libFuzzer's
// time limit (scripts/fuzz) turns a layout that grows faster than the text
// into a finding.
#include "FuzzSupport.h"

#include "vfGameGUIMgr/vfGUIMultiLineEditCtrl.h"
#include "vfPython/pyGUIControl.h"
#include "voGImage/voDynamicTextMap.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

void CheckRoundTrip(vfGUIMultiLineEditCtrl* edit) {
    const std::wstring coded = edit->GetCodedBuffer();
    std::u32string chars;
    if (!pyGUIControlMultiLineEdit::EncodeUnits(coded, &chars))
        return;
    std::string bytes;
    for (char32_t c : chars)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>((static_cast<uint32_t>(c) >> shift) & 0xFF));
    edit->SetBuffer(pyGUIControlMultiLineEdit::DecodeUnits(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    if (edit->GetCodedBuffer() != coded)
        std::abort();
}

// The line starts an edit left must be those of the same text laid out
// afresh. Two kinds of text are not compared: one whose codes an edit broke
// (an edit inside a code leaves its code characters as plain text, which a
// text handed in again does not keep), and one holding a 0 outside its
// codes: a measure stops at a 0 as the font's does, so the text after it in
// the same run measures nothing, and a word's fitting then depends on text
// further on than the line before the edited one, where an edit lays out
// again from.
void CheckLaidOutAfresh(vfGUIMultiLineEditCtrl* edit) {
    const std::vector<int32_t> edited = edit->GetLineStarts();
    const std::wstring text = edit->GetCodedBuffer();
    const bool zero = edit->GetNonCodedBuffer().find(L'\0') != std::wstring::npos;
    const int32_t cursor = edit->GetCursor();
    edit->SetBuffer(text);
    if (!zero && edit->GetCodedBuffer() == text && edit->GetLineStarts() != edited)
        std::abort();
    edit->ISetCursor(cursor);
}

// The cursor walks forward over units and codes, then back word by word,
// at most `steps` of each.
void Walk(vfGUIMultiLineEditCtrl* edit, int32_t steps) {
    for (int32_t i = 0; i < steps; ++i)
        edit->MoveCursor(vfGUIMultiLineEditCtrl::kOneForward);
    for (int32_t i = 0; i < steps; ++i)
        edit->MoveCursor(vfGUIMultiLineEditCtrl::kOneWordBack);
}

} // namespace

void fuzz::InitTarget() {
    fuzz::InstallTextFont();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring text = pyGUIControlMultiLineEdit::DecodeUnits(data, size);
    crRef<vfGUIMultiLineEditCtrl> edit(new vfGUIMultiLineEditCtrl, crStealRef);
    edit->SetBuffer(text);
    CheckRoundTrip(edit.Get());
    (void)edit->GetNonCodedBuffer();
    // Over every unit before there is a map; with one, every step also
    // draws the lines the cursor leaves and reaches, so fewer are taken.
    Walk(edit.Get(), edit->GetBufferSize() + 1);
    edit->SetFocused(true);
    for (uint32_t width : {256u, 3u}) {
        crRef<voDynamicTextMap> map = fuzz::GiveTextMap(edit.Get(), width, 64);
        edit->SetBuffer(text);
        Walk(edit.Get(), 16);
        for (int i = 0; i < 8; ++i)
            edit->MoveCursor(vfGUIMultiLineEditCtrl::kOneLineDown);
        edit->MoveCursor(vfGUIMultiLineEditCtrl::kPageDown);
        edit->MoveCursor(vfGUIMultiLineEditCtrl::kOneLineUp);
        edit->MoveCursor(vfGUIMultiLineEditCtrl::kPageUp);
        (void)edit->IPointToPosition(40, 20, true);
        // Edits in the middle of the text.
        edit->ISetCursor(edit->GetBufferSize() / 2);
        edit->InsertChar(L'x');
        CheckLaidOutAfresh(edit.Get());
        edit->InsertChar(L' ');
        CheckLaidOutAfresh(edit.Get());
        edit->InsertChar(L'\n');
        CheckLaidOutAfresh(edit.Get());
        edit->MoveCursor(vfGUIMultiLineEditCtrl::kOneForward);
        edit->DeleteChar();
        CheckLaidOutAfresh(edit.Get());
        edit->InsertStyle(0);
        edit->DeleteLinesFromTop(2);
        edit->SetDynTextMap(nullptr, nullptr);
    }
    return 0;
}
