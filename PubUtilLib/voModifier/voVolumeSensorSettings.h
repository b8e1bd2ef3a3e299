// voVolumeSensorSettings: what a logic modifier may set on the volume
// sensors among its conditions, so that the logic modifier reaches them
// without knowing the conditional objects of the layer above. The volume
// sensor condition implements it; the logic modifier finds it on each
// condition with a cast and leaves conditions without it alone.
//
// Never owns or deletes anything: the sensor is the condition itself.
#pragma once

class voVolumeSensorSettings {
public:
    // A second entry of an object already inside is not counted again.
    virtual void IgnoreExtraEnters(bool ignore = true) = 0;
    // Without arbitration the sensor triggers directly and hears about
    // players paging out.
    virtual void NoServerArbitration(bool noArbitration = true) = 0;

protected:
    // Conditions are deleted as creatables, never through this interface.
    ~voVolumeSensorSettings() = default;
};
