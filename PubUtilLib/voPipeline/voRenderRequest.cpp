/*
 * Streams the saved part of a request and draws the view it describes. Render first hands any
 * forced visibility to the global visibility manager, then pushes the request on the pipeline,
 * clears, draws one scene and pops the request again. The number drawn is returned and, when an
 * acknowledgement key is set, also sent to that key.
 */
#include "voPipeline/voRenderRequest.h"

#include "CoreLib/crStream.h"
#include "voPipeline.h"
#include "voScene/voPageTreeMgr.h"
#include "voScene/voVisMgr.h"

namespace {

// Bits 0 to last (none when last is negative) less the bits of minus.
void ISetAllBut(crBitVector& bits, int32_t last, const crBitVector& minus) {
    bits.Clear();
    if (last < 0)
        return;
    // With last 4 and only bit 2 in minus, bits 0, 1, 3 and 4 remain.
    bits.Set(last);
    bits -= minus;
}

} // namespace

voRenderRequest::voRenderRequest() = default;

voRenderRequest::~voRenderRequest() = default;

void voRenderRequest::Read(crStream* stream, crResMgr*) {
    fClearDrawable = nullptr;
    fRenderTarget = nullptr;
    fPageMgr = nullptr;
    // Write must keep this field order. Camera, clear colour and acknowledgement key are not in
    // the record and keep their values.
    fDrawableMask = stream->ReadLE32();
    fSubDrawableMask = stream->ReadLE32();
    fRenderState = stream->ReadLE32();
    fLocalToWorld.Read(stream);
    fWorldToLocal.Read(stream);
    fPriority = stream->ReadLEFloat();
}

void voRenderRequest::Write(crStream* stream, crResMgr*) {
    stream->WriteLE32(fDrawableMask);
    stream->WriteLE32(fSubDrawableMask);
    stream->WriteLE32(fRenderState);
    fLocalToWorld.Write(stream);
    fWorldToLocal.Write(stream);
    stream->WriteLEFloat(fPriority);
}

int32_t voRenderRequest::Render(voPipeline* pipe, voPageTreeMgr* pageMgr) {
    // A forced visibility holds for the next evaluation only: the one made
    // by this view's traversal. It gives exactly the forced sets.
    if (!fVisForce.Empty()) {
        if (voVisMgr* vis = voGlobalVisMgr::Instance()) {
            vis->GetOnBitSet() = fVisForce;
            ISetAllBut(vis->GetOffBitSet(), vis->GetMaxSet(), fVisForce);
            vis->GetOnBitNot().Clear();
            ISetAllBut(vis->GetOffBitNot(), vis->GetMaxNot(), crBitVector());
        }
    }

    // The push comes before the clear so that the clear works on this request's target.
    pipe->PushRenderRequest(this);
    pipe->ClearRenderTarget(fClearDrawable);

    voPageTreeMgr* scene = fPageMgr ? fPageMgr : pageMgr;
    // Without a scene the clear still happens and the acknowledgement reports 0.
    int32_t numDrawn = scene ? scene->Render(pipe) : 0;

    pipe->PopRenderRequest(this);

    if (fAck) {
        auto* ack = new voRenderRequestAck(fAck, fUserData);
        ack->SetNumDrawn(static_cast<uint32_t>(numDrawn));
        ack->Send();
    }
    return numDrawn;
}
