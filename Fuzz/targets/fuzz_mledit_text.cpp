// The multi-line edit control's coded text as scripts hand it over
// (setEncodedBuffer): 32-bit little-endian units, stored through the
// control's coded-text reader, then walked the ways scripts and the user
// walk it. What is stored must come back unchanged through the encoding
// getEncodedBuffer gives scripts.
#include "FuzzSupport.h"

#include "vfGameGUIMgr/vfGUIMultiLineEditCtrl.h"
#include "vfPython/pyGUIControl.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    crRef<vfGUIMultiLineEditCtrl> edit(new vfGUIMultiLineEditCtrl, crStealRef);
    edit->SetBuffer(pyGUIControlMultiLineEdit::DecodeUnits(data, size));
    const std::wstring coded = edit->GetCodedBuffer();
    std::u32string chars;
    if (pyGUIControlMultiLineEdit::EncodeUnits(coded, &chars)) {
        std::string bytes;
        for (char32_t c : chars)
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(static_cast<char>((static_cast<uint32_t>(c) >> shift) & 0xFF));
        edit->SetBuffer(pyGUIControlMultiLineEdit::DecodeUnits(
            reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        if (edit->GetCodedBuffer() != coded)
            std::abort();
    }
    (void)edit->GetNonCodedBuffer();
    // The cursor walks forward over every unit and code, then back.
    const int32_t steps = edit->GetBufferSize() + 1;
    for (int32_t i = 0; i < steps; ++i)
        edit->MoveCursor(vfGUIMultiLineEditCtrl::kOneForward);
    for (int32_t i = 0; i < steps; ++i)
        edit->MoveCursor(vfGUIMultiLineEditCtrl::kOneWordBack);
    edit->MoveCursor(vfGUIMultiLineEditCtrl::kOneForward);
    edit->DeleteChar();
    edit->InsertStyle(0);
    edit->DeleteLinesFromTop(2);
    return 0;
}
