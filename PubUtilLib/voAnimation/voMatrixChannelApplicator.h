// Transform applicators: write a matrix channel into the target's
// local-to-parent transform.
//
// voMatrixChannelApplicator sets the transform outright. The avatar's root
// uses the other two: voMatrixDifferenceApp moves the object by the
// animation's motion since the last application, relative to wherever it is
// now (physics may have moved it in between); voMatrixDelayedCorrectionApplicator
// spreads a correction (a position reported over the network) over one
// second. Both accept any transform applicator's channel, so a clip's plain
// transform applicator blends into either.
#pragma once

#include "CoreLib/crMatrix44.h"
#include "voAnimation/voAGApplicator.h"
#include "voTransform/crAffineParts.h"

class voMatrixChannelApplicator : public voAGApplicator {
    VO_CREATABLE(voMatrixChannelApplicator, voAGApplicator)
public:
    using voAGApplicator::voAGApplicator;

    voAGPinType GetPinType() override { return kAGPinTransform; }
    // The channel's parts at time, composed, and their inverse.
    void IApply(voAGApplicatorTarget* target, double time) override;
};

class voMatrixDifferenceApp : public voMatrixChannelApplicator {
    VO_CREATABLE(voMatrixDifferenceApp, voMatrixChannelApplicator)
public:
    using voMatrixChannelApplicator::voMatrixChannelApplicator;

    // Any transform applicator's channel blends in.
    bool CanBlend(voAGApplicator* app) override;
    bool AutoDelete() override { return false; }
    void IApply(voAGApplicatorTarget* target, double time) override;

    // Takes the channel's transform at time as the last one, so the next
    // application moves by the motion from that time on.
    void Reset(double time);

private:
    crMatrix44 fLastL2A; // the animation's last transform
    crMatrix44 fLastA2L; // its inverse
    bool fNew = false;   // the next application only records
};

class voMatrixDelayedCorrectionApplicator : public voMatrixChannelApplicator {
    VO_CREATABLE(voMatrixDelayedCorrectionApplicator, voMatrixChannelApplicator)
public:
    using voMatrixChannelApplicator::voMatrixChannelApplicator;

    // Seconds over which a correction fades out.
    static constexpr double fDelayLength = 1.0;

    bool CanBlend(voAGApplicator* app) override;
    bool AutoDelete() override { return false; }
    void IApply(voAGApplicatorTarget* target, double time) override;

    // Starts spreading a correction over the next second, from now. The
    // first correction after creation only places the object and is ignored.
    void SetCorrection(const crMatrix44& correction);

private:
    crAffineParts fCorAP;         // the correction (identity parts by default)
    double fDelayStart = -1000.0; // system seconds when it began
    bool fIgnoreNextCorrection = true;
};
