/*
 * Owns the input devices and passes window activation and messages on to them; Activate records
 * the state that AddInputDevice hands to devices arriving later.
 */
#include "voInputCore/voInputManager.h"

#include "voInputCore/voInputInterfaceMgr.h"

voInputManager::~voInputManager() {
    if (fInterfaceMgr) {
        voInputInterfaceMgr* mgr = fInterfaceMgr;
        // The member is null before Shutdown runs, so GetInterfaceMgr returns null to code called
        // from it.
        fInterfaceMgr = nullptr;
        mgr->Shutdown(); // may release the interface manager's last reference
    }
    for (auto& device : fInputDevices)
        device->Shutdown();
    fInputDevices.clear();
}

void voInputManager::AddInputDevice(std::unique_ptr<voInputDevice> device) {
    if (!device)
        return;
    fInputDevices.push_back(std::move(device));
    if (fFirstActivated)
        fInputDevices.back()->HandleWindowActivate(fActive, fhWnd);
}

void voInputManager::Activate(bool active) {
    for (auto& device : fInputDevices)
        device->HandleWindowActivate(active, fhWnd);
    fActive = active;
    fFirstActivated = true;
}

bool voInputManager::MsgReceive(voMessage* msg) {
    for (auto& device : fInputDevices) {
        if (device->MsgReceive(msg))
            return true;
    }
    return false;
}

// Requests nest: after two requests and one release the count is 1 and re-centring stays on; a
// release at zero changes nothing.
void voInputManager::SetRecenterMouse(bool on) {
    if (on)
        ++bRecenterMouse; // an 8-bit count, as the callers pair their requests
    else if (bRecenterMouse > 0)
        --bRecenterMouse;
}
