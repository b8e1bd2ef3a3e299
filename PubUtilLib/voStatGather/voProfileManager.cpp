#include "voStatGather/voProfileManager.h"

#include "voStatGather/voProfileManagerFull.h"

#include <algorithm>

// Defined here, beside the manager that times EFPS, so that every program
// linking the manager has both.
voProfileVar gProfileRFPS("RFPS", "General",
                          voProfileBase::kDisplayTime | voProfileBase::kDisplayFPS);
voProfileVar gProfileEFPS("EFPS", "General",
                          voProfileBase::kDisplayTime | voProfileBase::kDisplayFPS);

// Made by the first counter that registers, so it outlives every counter
// (statics are destroyed in the reverse order of their construction).
voProfileManager& voProfileManager::Instance() {
    static voProfileManager manager;
    return manager;
}

void voProfileManager::AddTimer(voProfileVar* var) {
    fVars.push_back(var);
}

void voProfileManager::RemoveTimer(voProfileVar* var) {
    std::erase(fVars, var);
    if (voProfileManagerFull* full = voProfileManagerFull::IPeekInstance())
        full->IVarRemoved(var);
}

void voProfileManager::BeginFrame(uint64_t now) {
    // A nested begin would reset the engine frame timer while the outer
    // frame times it, and the outer end would leave it holding the clock.
    if (fOpenFrames++ > 0)
        return;
    for (voProfileVar* var : fVars)
        var->BeginFrame();
    gProfileEFPS.BeginTiming(now);
}

void voProfileManager::EndFrame(uint64_t now) {
    if (fOpenFrames == 0 || --fOpenFrames > 0)
        return;
    gProfileEFPS.EndTiming(now);

    // Raw milliseconds since the timer's zero, the same clock as the ticks.
    const double nowMs = static_cast<double>(now) / 1000000.0;
    const bool updateAvgs = nowMs - fLastAvgTime > 1000.0;
    if (updateAvgs)
        fLastAvgTime = nowMs;

    for (voProfileVar* var : fVars) {
        if (updateAvgs && !(var->GetDisplayFlags() & voProfileBase::kDisplayResetEveryBegin))
            var->UpdateAvg();
        var->EndFrame();
    }
}
