// voResponderSDLModifier: the state glue of a responder ("Responder").
//
// It carries the responder's run position (state, next command, callbacks
// already back), its enabled flag and who triggered it. On receipt it
// validates the position against the responder's states and either re-arms
// the callbacks the run still awaits or, for the first client of the age
// loading a run in progress for the first time, fast-forwards it.
//
// The glue is made and owned by its responder, which sets the back pointer
// and passes it its state-description messages; it has no scene object,
// and the responder's key owns the state. Main thread only.
#pragma once

#include "voSDL/voSDLModifier.h"

class voResponderModifier;

// Variable names of a "Responder" record.
struct ResponderSDLVarNames {
    static constexpr const char* kStrCurState = "curState";
    static constexpr const char* kStrEnabled = "enabled";
    static constexpr const char* kStrCurCommand = "curCommand";
    static constexpr const char* kStrNetRequest = "netRequest";
    static constexpr const char* kStrCompletedEvents = "completedEvents";
    static constexpr const char* kStrPlayerKey = "playerKey";
    static constexpr const char* kStrTriggerer = "triggerer";
};

class voResponderSDLModifier : public voSDLModifier {
    VO_CREATABLE(voResponderSDLModifier, voSDLModifier)
public:
    voResponderSDLModifier() = default;

    const char* GetSDLName() const override { return "Responder"; }
    // The responder's key; null without one.
    voKey GetStateOwnerKey() const override;

    voResponderModifier* GetResponder() const { return fResponder; }
    void SetResponder(voResponderModifier* responder) { fResponder = responder; }

protected:
    void IPutCurrentStateIn(voStateDataRecord* dst) override;
    void ISetCurrentStateFrom(const voStateDataRecord* src) override;

private:
    // Re-sends, for each callback the current state still awaits, a
    // callback-only copy of the command that owns it.
    void IResumeCallbacks();

    voResponderModifier* fResponder = nullptr; // not owned: it owns this glue
};
