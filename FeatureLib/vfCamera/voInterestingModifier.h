// voInterestingModifier: marks its scene object as worth looking at.
//
// Each frame it announces the object's place and size in an
// interesting-object message, broadcast to whoever registered for that
// message class, so that a watcher can turn a view or a head toward it. The
// target is not owned. Main thread only.
#pragma once

#include "vnModifier/voModifier.h"

#include <cstdint>

class voInterestingModifier : public voSingleModifier {
    VO_CREATABLE(voInterestingModifier, voSingleModifier)
public:
    enum { kTypeInteresting = 0, kTypeLookAtMod = 1 };
    static constexpr float fInterestWeight = 1.f;
    static constexpr float fInterestRadius = 100.f;

    voInterestingModifier() = default;

    void AddTarget(voSceneObject* so) override;
    bool IEval(double secs, float delSecs, uint32_t dirty) override;

    uint8_t GetType() const { return fType; }
    void SetType(uint8_t type) { fType = type; }

private:
    uint8_t fType = kTypeInteresting; // not streamed
};
