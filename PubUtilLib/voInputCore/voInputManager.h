// voInputManager: owner of the input devices.
//
// The client makes one, registers it under the fixed key kInput_KEY and for
// the raw pointer messages, the evaluation message and the display-scale
// message, and adds the keyboard and mouse devices. The manager offers every
// message it receives to its devices in the order they were added and tells
// them when the client window becomes active or inactive. It points at the
// input-interface manager, which routes what the devices send, but does not
// own it: its destructor only shuts that manager down.
//
// The fixed key holds the manager's reference; unregistering the key at the
// client's shutdown destroys it, and with it the devices. Main thread only.
#pragma once

#include "vnKeyedObject/crKeyedObject.h"
#include "voInputCore/voInputDevice.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class voInputInterfaceMgr;

class voInputManager : public crKeyedObject {
    VO_CREATABLE(voInputManager, crKeyedObject)
public:
    voInputManager() = default;
    // Shuts the interface manager down and forgets it, then shuts down and
    // deletes every device.
    ~voInputManager() override;

    // Devices. The manager takes ownership; a device added after the first
    // activation is told the current activation at once.
    void AddInputDevice(std::unique_ptr<voInputDevice> device);
    size_t GetNumDevices() const { return fInputDevices.size(); }
    voInputDevice* GetDevice(size_t i) const { return fInputDevices[i].get(); }

    // Tells every device whether the client window is active.
    void Activate(bool active);
    bool IsActive() const { return fActive; }

    // The first device that handles the message ends the offer.
    bool MsgReceive(voMessage* msg) override;

    voInputInterfaceMgr* GetInterfaceMgr() const { return fInterfaceMgr; }
    void SetInterfaceMgr(voInputInterfaceMgr* mgr) { fInterfaceMgr = mgr; }

    // Mouse re-centring requests, counted (8 bits): the avatar's walk map,
    // the camera brains and the client's start-up each ask and release.
    static void SetRecenterMouse(bool on);
    static bool RecenterMouse() { return bRecenterMouse != 0; }

    // The client window's handle, handed to the devices on activation.
    static void SetWindowHandle(crWindowHndl hWnd) { fhWnd = hWnd; }
    static crWindowHndl GetWindowHandle() { return fhWnd; }

private:
    std::vector<std::unique_ptr<voInputDevice>> fInputDevices; // owned, in the order added
    voInputInterfaceMgr* fInterfaceMgr = nullptr;              // not owned
    bool fActive = false;
    bool fFirstActivated = false; // Activate has run at least once

    inline static uint8_t bRecenterMouse = 0;
    inline static crWindowHndl fhWnd = 0;
};
