/*
 * Provides a layer that sits in the stack without taking part: input events and messages are both
 * answered with false, and missed events are dropped.
 */
#include "voInputCore/voDebugInputInterface.h"

voDebugInputInterface::voDebugInputInterface() : fMouseMap(std::make_unique<voMouseMap>()) {
    SetEnabled(false);
    fInstance = this;
}

voDebugInputInterface::~voDebugInputInterface() {
    // A layer made later takes over the pointer, so only its current holder may clear it.
    if (fInstance == this)
        fInstance = nullptr;
}

bool voDebugInputInterface::IEval(double secs, float del, uint32_t dirty) {
    (void)secs;
    (void)del;
    (void)dirty;
    return true;
}

bool voDebugInputInterface::InterpretInputEvent(voInputEventMsg* msg) {
    (void)msg;
    return false;
}

bool voDebugInputInterface::MsgReceive(voMessage* msg) {
    (void)msg;
    return false;
}

void voDebugInputInterface::Init(voInputInterfaceMgr* manager) {
    voInputInterface::Init(manager);
}

void voDebugInputInterface::RestoreDefaultKeyMappings() {
    // The rows stay in the map without keys; with no rows the loop does nothing.
    for (size_t i = 0; i < fControlMap->GetNumBindings(); ++i)
        fControlMap->GetBinding(i)->ClearKeys();
}

void voDebugInputInterface::MissedInputEvent(voInputEventMsg* msg) {
    (void)msg;
}
