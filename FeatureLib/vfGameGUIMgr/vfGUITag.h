// The named GUI tag ids: the tag ids of the personal device's dialogs and
// controls, the player book and the black bar dialog, and a display name
// for each. Dialogs and controls carry a tag id in their records; code
// finds a dialog by tag through the GUI manager and a control through its
// dialog (vfGUIDialogMod::GetControlFromTag).
//
// gGUITags is a constant table in static storage, so it is complete before
// any code runs; its last entry has id 0 and an empty name and ends it.
// The ids are not contiguous (25 to 29 are not used).
#pragma once

#include <cstdint>

struct vfGUITag {
    uint32_t fID;
    const char* fName;
};

enum vfGUITagID : uint32_t {
    kTakMainDialog = 1,
    kTakTestEditBox = 2,
    kTakEntryDlg = 3,
    kTakCloseButton = 4,
    kTakTestControl2 = 5,
    kTakAddButton = 6,
    kTakEditButton = 7,
    kTakRemoveButton = 8,
    kTakYesNoDlg = 9,
    kTakYesBtn = 10,
    kTakNoBtn = 11,
    kTakStaticText = 12,
    kTakTestControl3 = 13,
    kTakMiniDialog = 14,
    kPlayerBook = 15,
    kPBLinkToBtn = 16,
    kPBSaveLinkBtn = 17,
    kPBSaveSlotRadio = 18,
    kPBSaveSlotPrev1 = 19,
    kPBSaveSlotPrev2 = 20,
    kPBSaveSlotPrev3 = 21,
    kPBSaveSlotPrev4 = 22,
    kPBSaveSlotPrev5 = 23,
    kPBSaveSlotPrev6 = 24,
    kTakCurrPlayerText = 30,
    kTakPlayerList = 31,
    kTakChatModeBtn = 32,
    kBlackBarDlg = 33,
    kBlackBarTakButtons = 34,
    kTakLogoutButton = 35,
};

// 30 named tags, then the end entry.
inline constexpr int kNumGUITagEntries = 31;
extern const vfGUITag gGUITags[kNumGUITagEntries];
