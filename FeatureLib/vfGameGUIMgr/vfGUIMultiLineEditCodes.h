// Helpers shared by the multi-line edit control's source files: which
// characters open or close a code, how long a code is, and where words break.
// Private to vfGUIMultiLineEditCtrl's own files.
#pragma once

#include "vfGameGUIMgr/vfGUIMultiLineEditCtrl.h"

#include <cstdint>

namespace vfMLEdit {

inline bool IsCodeChar(wchar_t c) {
    return c == vfGUIMultiLineEditCtrl::kColorCodeChar ||
           c == vfGUIMultiLineEditCtrl::kStyleCodeChar ||
           c == vfGUIMultiLineEditCtrl::kLinkCodeChar;
}

inline int32_t CodeSize(wchar_t c) {
    return c == vfGUIMultiLineEditCtrl::kColorCodeChar ? vfGUIMultiLineEditCtrl::kColorCodeSize
                                                       : vfGUIMultiLineEditCtrl::kStyleCodeSize;
}

// Word breaks of the layout and of word-wise cursor movement.
inline bool IsBreakChar(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L',' || c == L'.' || c == L';' || c == L'\n';
}

} // namespace vfMLEdit
