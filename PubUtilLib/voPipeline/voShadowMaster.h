// voShadowMaster: the object interface on a light's scene object that turns
// each frame's shadow casters into shadow slaves.
//
// Declared here with what the casters read of it: the process-wide shadow
// quality, which the console and the scripts set. Main thread only.
#pragma once

#include "vnSceneObject/voObjInterface.h"

class voShadowMaster : public voObjInterface {
    VO_CREATABLE(voShadowMaster, voObjInterface)
public:
    // Shadow quality, 0 to 1: picks the load-mask bit that a caster or a
    // master must have to cast at all.
    static float GetGlobalShadowQuality() { return fGlobalVisParm; }
    static void SetGlobalShadowQuality(float quality) { fGlobalVisParm = quality; }

protected:
    static inline float fGlobalVisParm = 1.0f;
};
