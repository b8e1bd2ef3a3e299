/*
 * Turns the value of a matrix channel into writes on an applicator target, always handing over the
 * transform together with its inverse. The plain applicator overwrites the target's transform, the
 * difference applicator adds the animation's motion to it, and the correction applicator
 * overwrites it with the animation plus a fading offset. The last two keep state between calls, so
 * their results depend on earlier applications, Reset or SetCorrection.
 */
#include "voAnimation/voMatrixChannelApplicator.h"

#include "vnTimer/crTimer.h"
#include "voAnimation/voMatrixChannel.h"
#include "voInterp/crInterp.h"
#include "voTransform/crDecompAffine.h"

namespace {

constexpr float kUnchangedTolerance = 0.0001f;

} // namespace

// ---------------------------------------------------------------------------
// voMatrixChannelApplicator

void voMatrixChannelApplicator::IApply(voAGApplicatorTarget* target, double time) {
    voMatrixChannel* channel = voMatrixChannel::ConvertNoRef(fChannel);
    if (!channel || !target)
        return;
    crMatrix44 l2p, p2l;
    // The values read are overwritten below; the call serves to stop when the target has no
    // transform to write.
    if (!target->GetLocalToParent(l2p, p2l))
        return;
    const crAffineParts& parts = channel->AffineValue(time, false);
    parts.ComposeMatrix(&l2p);
    parts.ComposeInverseMatrix(&p2l);
    target->SetLocalToParent(l2p, p2l);
}

// ---------------------------------------------------------------------------
// voMatrixDifferenceApp

bool voMatrixDifferenceApp::CanBlend(voAGApplicator* app) {
    return voMatrixChannelApplicator::ConvertNoRef(app) != nullptr;
}

void voMatrixDifferenceApp::IApply(voAGApplicatorTarget* target, double time) {
    voMatrixChannel* channel = voMatrixChannel::ConvertNoRef(fChannel);
    if (!channel || !target)
        return;
    const crAffineParts& parts = channel->AffineValue(time, false);
    crMatrix44 animL2A, animA2L;
    parts.ComposeMatrix(&animL2A);
    parts.ComposeInverseMatrix(&animA2L);

    if (fNew) {
        fLastL2A = animL2A;
        fLastA2L = animA2L;
        fNew = false;
        return;
    }
    // The last transforms are not updated on this exit, so slow motion adds up: at 0.00004 a step,
    // the third step differs by 0.00012 and is applied.
    if (fLastA2L.Compare(animA2L, kUnchangedTolerance) ||
        fLastL2A.Compare(animL2A, kUnchangedTolerance))
        return; // the animation has not moved

    crMatrix44 l2p, p2l;
    if (!target->GetLocalToParent(l2p, p2l))
        return;
    // Removes the animation's old transform and puts in the new one. For plain translations, an
    // object at 10 whose animation went from 2 to 5 ends at 13. The inverse multiplies the inverse
    // factors in the opposite order.
    const crMatrix44 newL2P = l2p * fLastA2L * animL2A;
    const crMatrix44 newP2L = animA2L * fLastL2A * p2l;
    target->SetLocalToParent(newL2P, newP2L);
    target->FlushTransform(true);
    fLastL2A = animL2A;
    fLastA2L = animA2L;
}

void voMatrixDifferenceApp::Reset(double time) {
    voMatrixChannel* channel = voMatrixChannel::ConvertNoRef(fChannel);
    if (!channel)
        return;
    fLastL2A = channel->Value(time, false);
    fLastL2A.GetInverse(&fLastA2L);
}

// ---------------------------------------------------------------------------
// voMatrixDelayedCorrectionApplicator

bool voMatrixDelayedCorrectionApplicator::CanBlend(voAGApplicator* app) {
    return voMatrixChannelApplicator::ConvertNoRef(app) != nullptr;
}

void voMatrixDelayedCorrectionApplicator::IApply(voAGApplicatorTarget* target, double time) {
    voMatrixChannel* channel = voMatrixChannel::ConvertNoRef(fChannel);
    if (!fEnabled || !channel || !target)
        return;
    crMatrix44 l2p, p2l;
    if (!target->GetLocalToParent(l2p, p2l))
        return;
    const crMatrix44 animated = channel->Value(time, false);
    // The time passed in must run on the system clock that SetCorrection stores. Since the fade
    // lasts 1.0 second, t serves directly as the weight: at 0.25 seconds a correction of 4 units
    // still adds 3.
    if (time < fDelayStart + fDelayLength) {
        const float t = static_cast<float>(time - fDelayStart);
        crAffineParts correction;
        crInterp::LinInterp(fCorAP, crAffineParts(), t, &correction);
        crMatrix44 cor;
        correction.ComposeMatrix(&cor);
        l2p = cor * animated;
    } else {
        l2p = animated;
    }
    l2p.GetInverse(&p2l);
    target->SetLocalToParent(l2p, p2l);
}

void voMatrixDelayedCorrectionApplicator::SetCorrection(const crMatrix44& correction) {
    if (fIgnoreNextCorrection) {
        fIgnoreNextCorrection = false;
        return;
    }
    gemAffineParts parts;
    decomp_affine(correction.fMap, &parts);
    // A new correction replaces one that is still fading and starts the fade again from now.
    fCorAP = crAffineParts(parts);
    fDelayStart = crTimer::GetSysSeconds();
}
