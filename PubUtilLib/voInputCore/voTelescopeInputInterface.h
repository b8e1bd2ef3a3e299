// voTelescopeInputInterface: the input layer of looking through a telescope
// (priority 26, just above the avatar layer).
//
// The scripts push one while the player looks through a telescope and pop it
// afterwards (through voInputIfaceMgrMsg). It binds the number pad and a few
// keys to panning, zooming, re-centring and leaving the telescope, and sends
// those controls out as control-event messages; keys it does not bind fall
// through to the avatar layer below.
//
// Reference counted: the manager's stack and the script object each hold
// one. Main thread only.
#pragma once

#include "voInputCore/voInputInterface.h"

class voTelescopeInputInterface : public voInputInterface {
public:
    // Enabled, with its rows (no keys bound until Init).
    voTelescopeInputInterface();

    bool IEval(double secs, float del, uint32_t dirty) override;
    uint32_t GetPriorityLevel() const override { return kTelescopeInputPriority; }
    bool InterpretInputEvent(voInputEventMsg* msg) override;
    uint32_t GetCurrentCursorID() const override { return kCursorUp; }
    float GetCurrentCursorOpacity() const override { return 1.f; }
    bool HasInterestingCursorID() const override { return false; }
    bool MsgReceive(voMessage* msg) override;
    void Init(voInputInterfaceMgr* manager) override;
    void Shutdown() override {}
    void RefreshKeyMap() override {}
    // Frees every slot, then binds the default keys.
    void RestoreDefaultKeyMappings() override;
    void MissedInputEvent(voInputEventMsg* msg) override;
    void ResetClickableState() override {}
};
