// voAGMasterSDLModifier: the state glue of an animation master ("AGMaster").
//
// It carries the blend weights of the master's instances and the play state
// of every instance's time converter, so that an animated object plays the
// same on every client. The master makes it when it gets a target, adds it
// to that object's modifiers and owns it; the glue finds the master among
// the object's modifiers itself. A received record whose times, speeds or
// blends are not finite is ignored with a debug line. Main thread only.
#pragma once

#include "voInterp/voAnimTimeConvertSDLModifier.h"

class voAGMasterMod;
class voSceneObject;

// Variable names of an "AGMaster" record.
struct AGMasterVarNames {
    static constexpr const char* kStrBlends = "blends";
    static constexpr const char* kStrAtcs = "atcs";
};

class voAGMasterSDLModifier : public voAnimTimeConvertSDLModifier {
    VO_CREATABLE(voAGMasterSDLModifier, voAnimTimeConvertSDLModifier)
public:
    voAGMasterSDLModifier() = default;

    const char* GetSDLName() const override { return "AGMaster"; }

    // The names of the objects whose master state is an avatar's and is not
    // kept by the server.
    static bool IsAvatarStateObject(const ST::string& name);

protected:
    void IPutCurrentStateIn(voStateDataRecord* dst) override;
    void ISetCurrentStateFrom(const voStateDataRecord* src) override;
    uint32_t IApplyModFlags(uint32_t sendFlags) override;

private:
    // The first modifier of the object that is an animation master.
    static voAGMasterMod* IGetObjectsAGMasterMod(voSceneObject* so);
    // The animation time the group's first converter gave at worldTime.
    static float IGroupAnimTime(voAGMasterMod* master, double worldTime);
};
