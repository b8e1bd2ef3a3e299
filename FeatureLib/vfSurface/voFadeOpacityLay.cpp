/*
 * Lets the layer below evaluate first and then builds what this layer shows from the result, so a
 * scale set between evaluations takes effect at the next Eval.
 */
#include "vfSurface/voFadeOpacityLay.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "voStatusLog/voStatusLog.h"

voFadeOpacityLay::voFadeOpacityLay() {
    IOwnChannels(kOpacity);
}

uint32_t voFadeOpacityLay::Eval(double secs, uint32_t frame, uint32_t ignore) {
    if (!fUnderLay)
        return 0;
    const uint32_t dirty = fUnderLay->Eval(secs, frame, ignore);
    if (GetBlendFlags() & crGMatState::kBlendAdd) {
        fScaledRuntimeColor = fUnderLay->GetRuntimeColor() * fOpScale;
        fRuntimeColor = &fScaledRuntimeColor;
        *fOpacity = fUnderLay->GetOpacity();
    } else {
        // The pointer still aims at the private colour only when an earlier evaluation met an
        // additive layer. Without this reset the old scaled colour would stay on show after the
        // blending changes.
        if (fRuntimeColor == &fScaledRuntimeColor)
            ICopyUnownedChannels(fUnderLay); // show the colour below again
        *fOpacity = fOpScale * fUnderLay->GetOpacity();
    }
    return dirty;
}

void voFadeOpacityLay::Read(crStream* stream, crResMgr* mgr) {
    if (!IReadLayerRecord(stream, mgr))
        return;
    float scale = 1.f;
    if (!crCheckedReader(stream).Float(&scale)) {
        voStatusLog::RefuseRecord(ClassName(), "opacity scale is cut short");
        return;
    }
    fOpScale = scale;
}

void voFadeOpacityLay::Write(crStream* stream, crResMgr* mgr) {
    voLayerInterface::Write(stream, mgr);
    stream->WriteLEFloat(fOpScale);
}
