#include "voPipeline/voCaptureRender.h"

#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnMessage/voSelfDestructMsg.h"
#include "voGImage/voMipmap.h"
#include "voMessage/voRenderMsg.h"
#include "voMessage/voRenderRequestMsg.h"
#include "voPipeline.h"
#include "voPipeline/voCaptureGUIView.h"
#include "voPipeline/voPostEffectMod.h"
#include "voPipeline/voRenderTarget.h"
#include "voScene/voPageTreeMgr.h"

namespace {

// The capture takes another view's camera but draws into its own target:
// the viewport is the whole target, in pixels.
void ITakeView(voRenderRequest* req, const voViewTransform& view, const voRenderTarget* target) {
    voViewTransform v = view;
    v.SetViewPort(0.f, 0.f, float(target->GetWidth()), float(target->GetHeight()), false);
    req->SetViewTransform(v);
}

} // namespace

bool voCaptureRender::Capture(const voKey& ack, uint16_t width, uint16_t height) {
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr)
        return false;
    auto* target = new voRenderTarget(voBitmap::kIsOffscreen, width, height, 32, 24, 0);
    const voLocation loc = ack ? ack->GetUoid().GetLocation() : voLocation::kGlobalFixedLoc;
    // The key takes the target's reference.
    mgr->NewKey(ST::format("tRT{}", fTargetCount++), target, loc, voLoadMask::kAlways);

    auto* req = new voCaptureRenderRequest;
    req->SetPriority(-100.f);
    req->SetRenderTarget(target);
    req->GetViewTransform().SetScreenSize(width, height);
    req->SetRenderState(voPipeline::kRenderClearColor | voPipeline::kRenderClearDepth);
    req->RequestAck(ack);
    (new voRenderRequestMsg(ack, req))->Send();
    req->UnRef(); // the message holds it now
    return true;
}

void voCaptureRender::Update() {
    // Sending may queue new captures; take the list first.
    std::vector<voCaptureRenderMsg*> ready;
    ready.swap(fProcessed);
    for (voCaptureRenderMsg* msg : ready)
        msg->Send();
}

voCaptureRenderRequest::~voCaptureRenderRequest() {
    // Never rendered: the target goes with the request.
    if (voRenderTarget* target = GetRenderTarget()) {
        if (target->GetKey())
            (new voSelfDestructMsg(target->GetKey()))->Send();
    }
}

int32_t voCaptureRenderRequest::Render(voPipeline* pipe, voPageTreeMgr* pageMgr) {
    voRenderTarget* target = GetRenderTarget();
    if (!target)
        return 0;

    // Scene pass, from the pipeline's own camera.
    ITakeView(this, pipe->GetViewTransform(), target);
    SetClearColor(pipe->GetClearColor());
    SetClearDepth(pipe->GetClearDepth());
    // The camera's field of view follows the capture's shape while it draws,
    // and the window's again afterwards.
    pipe->PushRenderRequest(this);
    if (voCaptureRender::fCameraRefresh)
        voCaptureRender::fCameraRefresh();
    pipe->ClearRenderTarget(GetClearDrawable());
    int32_t drawn = pageMgr ? pageMgr->Render(pipe) : 0;
    pipe->PopRenderRequest(this);
    if (voCaptureRender::fCameraRefresh)
        voCaptureRender::fCameraRefresh();

    // GUI pass: the dialogs over the scene, depth cleared but not colour.
    SetClearDepth(1.f);
    SetRenderState((GetRenderState() & ~uint32_t(voPipeline::kRenderClearColor)) |
                   voPipeline::kRenderClearDepth);
    if (voCaptureGUIView* gui = voCaptureGUIView::Instance()) {
        // A capture of no height has no shape to give the dialogs.
        if (target->GetHeight())
            gui->SetAspectRatio(float(target->GetWidth()) / float(target->GetHeight()));
        const std::vector<voPostEffectMod*> mods = gui->GetActivePostEffects();
        for (auto it = mods.rbegin(); it != mods.rend(); ++it) {
            voPostEffectMod* mod = *it;
            if (!mod || !mod->GetPageMgr())
                continue;
            mod->IUpdateRenderRequest();
            ITakeView(this, mod->GetRenderRequest()->GetViewTransform(), target);
            pipe->PushRenderRequest(this);
            pipe->ClearRenderTarget(GetClearDrawable());
            drawn += mod->GetPageMgr()->Render(pipe);
            pipe->PopRenderRequest(this);
        }
        if (pipe->Height())
            gui->SetAspectRatio(float(pipe->Width()) / float(pipe->Height()));
    }

    if (voMipmap* mip = pipe->ExtractMipMap(target)) {
        crgResMgr::ResMgr()->NewKey(
            ST::format("CaptureRender_{}", voCaptureRender::fCaptureCount++), mip,
            voLocation::kGlobalFixedLoc, voLoadMask::kAlways);
        auto* msg = new voCaptureRenderMsg;
        msg->AddReceiver(GetAck());
        msg->SetMipmap(mip);
        voCaptureRender::IProcess(msg);
    }

    // Done with the target: a second Render does nothing.
    if (target->GetKey())
        (new voSelfDestructMsg(target->GetKey()))->Send();
    SetRenderTarget(nullptr);
    return drawn;
}
