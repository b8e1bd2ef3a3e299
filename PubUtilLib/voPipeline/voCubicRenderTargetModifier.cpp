/*
 * Turns evaluation ticks into render requests that redraw the faces of a cube map around a scene
 * object. Reference messages deliver the object and the cube to MsgReceive, in either order; the
 * object's arrival registers for ticks and the cube's arrival prepares one request per face. Each
 * tick then runs IEval, which does nothing until both are present, moves the cube's cameras to the
 * object and sends the requests. Read and Write keep the two keys in the same order.
 */
#include "voPipeline/voCubicRenderTargetModifier.h"

#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDispatchBase.h"
#include "voMessage/voRenderRequestMsg.h"
#include "voPipeline.h"
#include "voPipeline/voRenderRequest.h"

namespace {
// A reference message whose context has none of these bits counts as the loss of the object.
constexpr uint8_t kAttach = voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace;
} // namespace

voCubicRenderTargetModifier::voCubicRenderTargetModifier() = default;

voCubicRenderTargetModifier::~voCubicRenderTargetModifier() {
    // Drops only this modifier's own references; a request that someone else still holds lives on.
    IReleaseRequests();
    if (fRegistered && GetKey()) {
        if (voDispatchBase* dispatch = crgResMgr::Dispatch())
            dispatch->UnRegisterForType(voEvalMsg::Index(), GetKey());
    }
}

void voCubicRenderTargetModifier::AddTarget(voSceneObject* so) {
    if (fTarget)
        RemoveTarget(fTarget);
    fTarget = so;
    // Registration needs both a key and a dispatcher. If either is absent the flag stays false, so
    // the next AddTarget tries again; once it is set, a change of target does not register twice.
    if (!fRegistered && GetKey()) {
        if (voDispatchBase* dispatch = crgResMgr::Dispatch()) {
            dispatch->RegisterForType(voEvalMsg::Index(), GetKey());
            fRegistered = true;
        }
    }
}

void voCubicRenderTargetModifier::RemoveTarget(voSceneObject*) {
    // The registration stays: IEval does nothing without a target.
    fTarget = nullptr;
}

bool voCubicRenderTargetModifier::MsgReceive(voMessage* msg) {
    if (voEvalMsg* eval = voEvalMsg::ConvertNoRef(msg)) {
        // The result is ignored: the tick counts as handled even when no face was refreshed.
        IEval(eval->DSeconds(), eval->DelSeconds(), 0);
        return true;
    }
    if (voRefMsg* ref = voRefMsg::ConvertNoRef(msg)) {
        crKeyedObject* obj = ref->GetRef();
        if (!obj)
            return true;
        const bool attach = (ref->GetContext() & kAttach) != 0;
        // Both references come in with the same message data, so the object's type alone tells
        // target from cube.
        if (voSceneObject* so = voSceneObject::ConvertNoRef(obj)) {
            if (attach)
                AddTarget(so);
            else
                RemoveTarget(so);
        }
        if (voCubicRenderTarget* cubic = voCubicRenderTarget::ConvertNoRef(obj)) {
            if (attach) {
                ISetCubic(cubic);
            } else {
                fCubic = nullptr;
                IReleaseRequests();
            }
        }
        return true;
    }
    return voModifier::MsgReceive(msg);
}

void voCubicRenderTargetModifier::IReleaseRequests() {
    // Taken by reference so that the slot itself becomes null; ISetCubic fills only null slots,
    // and IEval skips them.
    for (voRenderRequest*& req : fRequests) {
        if (req)
            req->UnRef();
        req = nullptr;
    }
}

void voCubicRenderTargetModifier::ISetCubic(voCubicRenderTarget* cubic) {
    fCubic = cubic;
    for (int i = 0; i < voCubicRenderTarget::kNumFaces; ++i) {
        // A second cube reuses the requests already made; the settings below are written again
        // each time.
        if (!fRequests[i])
            fRequests[i] = new voRenderRequest;
        voRenderRequest* req = fRequests[i];
        req->SetDrawableMask(1);             // kNormal
        req->SetSubDrawableMask(0xFFFFFFFF); // kSubAllTypes
        req->SetRenderState(voPipeline::kRenderClearColor | voPipeline::kRenderClearDepth);
        req->SetClearColor(crColorRGBA(0.f, 0.f, 0.f, 1.f));
        req->SetClearDepth(1.f);
        req->SetClearDrawable(nullptr);
        // A 90-degree view both ways, from 0.3 to 1000; the projection is
        // recomputed from these.
        req->GetViewTransform().SetView(crPoint3(-1.f, -1.f, 0.3f), crPoint3(1.f, 1.f, 1000.f));
        voRenderTarget* face = cubic->GetFace(i);
        if (face && req->GetRenderTarget() != face) {
            req->SetRenderTarget(face);
            req->GetViewTransform().SetScreenSize(face->GetWidth(), face->GetHeight());
        }
    }
}

// Expects fTarget to be set, which IEval checks first. The coordinate interface wins, giving the
// object's origin; without one, the centre of the drawn bounds stands in.
bool voCubicRenderTargetModifier::IGetTargetPosition(crPoint3& pos) const {
    if (const voCoordinateInterface* ci = fTarget->GetCoordinateInterface()) {
        pos = crPoint3(ci->GetLocalToWorld().GetTranslate());
        return true;
    }
    if (const voDrawInterface* di = fTarget->GetDrawInterface()) {
        const crBounds3Ext bounds = di->GetWorldBounds();
        // Bounds of another kind, such as empty ones, have no usable centre.
        if (bounds.GetType() != kBoundsNormal)
            return false;
        pos = bounds.GetCenter();
        return true;
    }
    return false;
}

bool voCubicRenderTargetModifier::IEval(double, float, uint32_t) {
    if (!fCubic || !fTarget)
        return false;
    crPoint3 pos;
    if (!IGetTargetPosition(pos))
        return false; // nothing to look out of this frame
    // Must come before the loop, which reads the per-face matrices back from the cube.
    fCubic->SetCameraMatrix(pos);
    for (int i = 0; i < voCubicRenderTarget::kNumFaces; ++i) {
        voRenderRequest* req = fRequests[i];
        if (!req)
            continue;
        req->SetCameraTransform(fCubic->GetWorldToCamera(i), fCubic->GetCameraToWorld(i));
        (new voRenderRequestMsg(voKey(), req))->Send();
    }
    return true;
}

void voCubicRenderTargetModifier::Read(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Read(stream, mgr);
    // The target's key comes first, then the cube's, matching Write; a swap on one side only would
    // break the record.
    mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, 0),
                         voRefFlags::kActiveRef);
    mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, 0),
                         voRefFlags::kActiveRef);
}

void voCubicRenderTargetModifier::Write(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Write(stream, mgr);
    mgr->WriteKey(stream, fTarget);
    mgr->WriteKey(stream, fCubic);
}
