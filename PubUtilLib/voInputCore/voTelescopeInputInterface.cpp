#include "voInputCore/voTelescopeInputInterface.h"

voTelescopeInputInterface::voTelescopeInputInterface() {
    SetEnabled(true);
    fControlMap->AddCode(B_CONTROL_EXIT_MODE, kControlFlagNormal | kControlFlagNoRepeat);
    fControlMap->AddCode(B_CAMERA_PAN_LEFT, kControlFlagNormal);
    fControlMap->AddCode(B_CAMERA_PAN_RIGHT, kControlFlagNormal);
    fControlMap->AddCode(B_CAMERA_PAN_UP, kControlFlagNormal);
    fControlMap->AddCode(B_CAMERA_PAN_DOWN, kControlFlagNormal);
    fControlMap->AddCode(B_CAMERA_RECENTER, kControlFlagNormal | kControlFlagNoRepeat);
    fControlMap->AddCode(B_CAMERA_ZOOM_IN, kControlFlagNormal);
    fControlMap->AddCode(B_CAMERA_ZOOM_OUT, kControlFlagNormal);
}

bool voTelescopeInputInterface::IEval(double secs, float del, uint32_t dirty) {
    (void)secs;
    (void)del;
    (void)dirty;
    return true;
}

bool voTelescopeInputInterface::InterpretInputEvent(voInputEventMsg* msg) {
    (void)msg;
    return false;
}

bool voTelescopeInputInterface::MsgReceive(voMessage* msg) {
    (void)msg;
    return false;
}

void voTelescopeInputInterface::Init(voInputInterfaceMgr* manager) {
    voInputInterface::Init(manager);
}

void voTelescopeInputInterface::RestoreDefaultKeyMappings() {
    for (size_t i = 0; i < fControlMap->GetNumBindings(); ++i)
        fControlMap->GetBinding(i)->ClearKeys();

    // With no preference a second key for a control lands in its free
    // second slot (C after number-pad 5).
    struct Default {
        voKeyDef fKey;
        ControlEventCode fCode;
    };
    static constexpr Default kDefaults[] = {
        {KEY_BACKSPACE, B_CONTROL_EXIT_MODE},
        {KEY_NUMPAD5, B_CAMERA_RECENTER},
        {KEY_C, B_CAMERA_RECENTER},
        {KEY_NUMPAD_ADD, B_CAMERA_ZOOM_IN},
        {KEY_NUMPAD_SUBTRACT, B_CAMERA_ZOOM_OUT},
        {KEY_NUMPAD4, B_CAMERA_PAN_LEFT},
        {KEY_NUMPAD6, B_CAMERA_PAN_RIGHT},
        {KEY_NUMPAD8, B_CAMERA_PAN_UP},
        {KEY_NUMPAD2, B_CAMERA_PAN_DOWN},
    };
    for (const Default& binding : kDefaults)
        fControlMap->BindKey(voKeyCombo(binding.fKey, 0), binding.fCode, voKeyMap::kNoPreference);
}

void voTelescopeInputInterface::MissedInputEvent(voInputEventMsg* msg) {
    (void)msg;
}
