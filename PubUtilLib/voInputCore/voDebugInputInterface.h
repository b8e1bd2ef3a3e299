// voDebugInputInterface: the debug input layer (priority 60).
//
// Made with the rest of the input system and left without bindings; the
// virtual camera enables it while its drive camera is in use and disables it
// again. Having no rows it never consumes an event, so enabling it changes no
// routing. It owns a mouse map that nothing fills.
//
// One instance (GetInstance), held by the input-interface manager's stack;
// the virtual camera keeps a reference too. Main thread only.
#pragma once

#include "voInputCore/voInputInterface.h"
#include "voInputCore/voMouseMap.h"

#include <memory>

class voDebugInputInterface : public voInputInterface {
public:
    // Disabled; becomes the instance.
    voDebugInputInterface();
    ~voDebugInputInterface() override;

    static voDebugInputInterface* GetInstance() { return fInstance; }

    bool IEval(double secs, float del, uint32_t dirty) override;
    uint32_t GetPriorityLevel() const override { return kDebugCmdPrioity; }
    bool InterpretInputEvent(voInputEventMsg* msg) override;
    uint32_t GetCurrentCursorID() const override { return kNullCursor; }
    float GetCurrentCursorOpacity() const override { return 1.f; }
    bool HasInterestingCursorID() const override { return false; }
    bool MsgReceive(voMessage* msg) override;
    void Init(voInputInterfaceMgr* manager) override;
    void Shutdown() override {}
    void RefreshKeyMap() override {}
    // Frees both slots of every row.
    void RestoreDefaultKeyMappings() override;
    void MissedInputEvent(voInputEventMsg* msg) override;
    void ResetClickableState() override {}

    voMouseMap* GetMouseMap() const { return fMouseMap.get(); }

private:
    std::unique_ptr<voMouseMap> fMouseMap;

    inline static voDebugInputInterface* fInstance = nullptr;
};
