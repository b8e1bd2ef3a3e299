// vfGameGUIMsg and vfGUINotifyMsg: the messages between the game and its GUI
// dialogs.
//
// vfGameGUIMsg asks the GUI manager to show, hide or load a dialog; it is
// broadcast by exact type, and the manager is the one receiver registered
// for it. vfGUINotifyMsg reports an event of a GUI control to the receiver
// its dialog notifies.
#pragma once

#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"
#include "vnMessage/voMessage.h"

#include <cstdint>

class vfGameGUIMsg : public voMessage {
    VO_CREATABLE(vfGameGUIMsg, voMessage)
public:
    enum Commands : uint8_t {
        kShowDialog = 0,
        kHideDialog = 1,
        kLoadDialog = 2,
    };

    // The dialog name travels in a fixed field of this many bytes, the last
    // of which is always a terminating zero.
    static constexpr uint32_t kNameFieldSize = 128;

    vfGameGUIMsg();

    uint8_t fCommand = kShowDialog; // Commands
    ST::string fString;             // the dialog's name
    ST::string fAge;                // the level whose page holds the dialog

    // Record: base record, u8 command, the name in a zero-padded field of
    // kNameFieldSize bytes, safe string level. The writer keeps as much of
    // the name as fits before the terminator without splitting a character,
    // so a name arrives cut to at most 127 bytes.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};

class vfGUINotifyMsg : public voMessage {
    VO_CREATABLE(vfGUINotifyMsg, voMessage)
public:
    // Control events, in fEvent.
    enum GUIEventType : uint32_t {
        kShowHide = 1,
        kAction = 2,
        kValueChanged = 3,
        kDialogLoaded = 4,
        kFocusChange = 5,
        kExitMode = 6,
        kInterestingEvent = 7,
        kSpecialAction = 8,
        kMessageHistoryUp = 9,
        kMessageHistoryDown = 10,
        kEndEventList = 11, // ends the list; never sent
    };

    vfGUINotifyMsg() = default;

    voKey fControlKey;   // the control the event happened to
    uint32_t fEvent = 0; // GUIEventType

    // Record: base record, key of the control, u32 event.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};
