// The group Keyboard: resetting, clearing and setting the key bindings of
// the input layers. A program names the file with
// VF_CONSOLE_USE_FILE(Keyboard).
//
// Key texts are key names with "_S" (Shift) and "_C" (Ctrl) in either
// order; a name that names no key binds no key, which clears the slot it is
// bound to. Action texts are control names ("Jump Key"), quoted on a line
// because they hold blanks. Without an input interface manager the binding
// commands change nothing.
#include "vfConsoleCore/vfConsoleCmd.h"

#include "vnInputCore/voInputMap.h"
#include "voInputCore/voInputInterfaceMgr.h"
#include "voInputCore/voKeyMap.h"

VF_CONSOLE_FILE(Keyboard, kConsoleOrderKeyboard)

namespace {

// The control an action text names, or END_CONTROLS after printing why not.
ControlEventCode IActionCode(const ST::string& action, vfConsolePrintFunc PrintString) {
    const ControlEventCode code = voInputMap::ConvertCharToControlCode(action);
    if (code == END_CONTROLS)
        PrintString("ERROR: Invalid command name");
    return code;
}

} // namespace

VF_CONSOLE_GROUP(Keyboard)

VF_CONSOLE_CMD(Keyboard, ResetBindings, "", "Resets the keyboard bindings to their defaults") {
    if (voInputInterfaceMgr* mgr = voInputInterfaceMgr::GetInstance())
        mgr->InitDefaultKeyMap();
    PrintString("Keyboard bindings reset");
}

VF_CONSOLE_CMD(Keyboard, ClearBindings, "", "Resets the keyboard bindings to empty") {
    if (voInputInterfaceMgr* mgr = voInputInterfaceMgr::GetInstance())
        mgr->ClearAllKeyMaps();
    PrintString("Keyboard bindings destroyed");
}

VF_CONSOLE_CMD(Keyboard, BindKey, "string key1, string action",
               "Binds the given single key combo to the given action") {
    const ControlEventCode code = IActionCode(params[1].AsString(), PrintString);
    if (code == END_CONTROLS)
        return;
    voInputInterfaceMgr* mgr = voInputInterfaceMgr::GetInstance();
    if (!mgr)
        return;
    mgr->BindAction(voKeyMap::StringToKeyCombo(params[0].AsString()), code);
}

VF_CONSOLE_CMD(Keyboard, BindAction, "string key1, string key2, string action",
               "Binds the given two keys to the given action (you can specify 'UNDEFINED' for "
               "either key if you wish)") {
    const ControlEventCode code = IActionCode(params[2].AsString(), PrintString);
    if (code == END_CONTROLS)
        return;
    voInputInterfaceMgr* mgr = voInputInterfaceMgr::GetInstance();
    if (!mgr)
        return;
    const voKeyCombo key1 = voKeyMap::StringToKeyCombo(params[0].AsString());
    const voKeyCombo key2 = voKeyMap::StringToKeyCombo(params[1].AsString());
    mgr->BindAction(key1, key2, code);
}

VF_CONSOLE_CMD(Keyboard, BindConsoleCmd, "string key, string command",
               "Bind console command to key") {
    const voKeyCombo key = voKeyMap::StringToKeyCombo(params[0].AsString());
    if (voInputInterfaceMgr* mgr = voInputInterfaceMgr::GetInstance())
        mgr->BindConsoleCmd(key, params[1].AsString());
}
