// Light applicators: animation applicators that write their channel into a
// light of the animated object, so that a clip can drive a light's colours,
// a spot light's cones and an omni light's attenuations over time.
//
// An applicator finds its light as the target's generic interface of the
// light class it writes (GetGenericInterface); a target without that kind of
// light, or a channel of the wrong kind, writes nothing. Main thread only.
#pragma once

#include "voAnimation/voAGApplicator.h"

// Light colours from a point channel: red, green and blue, alpha 1.
class voLightDiffuseApplicator : public voAGApplicator {
    VO_CREATABLE(voLightDiffuseApplicator, voAGApplicator)
public:
    using voAGApplicator::voAGApplicator;
    void IApply(voAGApplicatorTarget* target, double time) override;
};

class voLightAmbientApplicator : public voAGApplicator {
    VO_CREATABLE(voLightAmbientApplicator, voAGApplicator)
public:
    using voAGApplicator::voAGApplicator;
    void IApply(voAGApplicatorTarget* target, double time) override;
};

class voLightSpecularApplicator : public voAGApplicator {
    VO_CREATABLE(voLightSpecularApplicator, voAGApplicator)
public:
    using voAGApplicator::voAGApplicator;
    void IApply(voAGApplicatorTarget* target, double time) override;
};

// Spot cones from a scalar channel holding the full cone angle in degrees;
// the light stores half the angle in radians.
class voSpotInnerApplicator : public voAGApplicator {
    VO_CREATABLE(voSpotInnerApplicator, voAGApplicator)
public:
    using voAGApplicator::voAGApplicator;
    void IApply(voAGApplicatorTarget* target, double time) override;
};

class voSpotOuterApplicator : public voAGApplicator {
    VO_CREATABLE(voSpotOuterApplicator, voAGApplicator)
public:
    using voAGApplicator::voAGApplicator;
    void IApply(voAGApplicatorTarget* target, double time) override;
};

// Omni attenuations from a scalar channel: linear, quadratic and cut-off.
class voOmniApplicator : public voAGApplicator {
    VO_CREATABLE(voOmniApplicator, voAGApplicator)
public:
    using voAGApplicator::voAGApplicator;
    void IApply(voAGApplicatorTarget* target, double time) override;
};

class voOmniSqApplicator : public voAGApplicator {
    VO_CREATABLE(voOmniSqApplicator, voAGApplicator)
public:
    using voAGApplicator::voAGApplicator;
    void IApply(voAGApplicatorTarget* target, double time) override;
};

class voOmniCutoffApplicator : public voAGApplicator {
    VO_CREATABLE(voOmniCutoffApplicator, voAGApplicator)
public:
    using voAGApplicator::voAGApplicator;
    void IApply(voAGApplicatorTarget* target, double time) override;
};
