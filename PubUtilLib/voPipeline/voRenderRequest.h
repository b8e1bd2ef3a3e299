// voRenderRequest: one extra view to draw besides the main one - into which
// target, from which camera, which kinds of drawables, cleared to what, and
// which scene.
//
// Dynamic maps, shadows, post effects and the client's own screen requests
// build requests and hand them to the client in render-request messages;
// the client renders each queued request once, before or after the main
// view by its priority. Reference counted: the requester and every queue or
// message that holds the request keep a reference, so a request released by
// its owner while the client still has it queued stays valid until drawn.
// The target, page tree manager, clear drawable and materials are not
// owned. Main thread only.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crColor.h"
#include "CoreLib/crMatrix44.h"
#include "vnKeyedObject/voKey.h"
#include "voMessage/voRenderRequestMsg.h"
#include "voTransform/voViewTransform.h"

#include <cstdint>

class crGMaterial;
class crResMgr;
class crStream;
class voDrawable;
class voPageTreeMgr;
class voPipeline;
class voRenderTarget;

class voRenderRequest : public voRenderRequestBase {
public:
    voRenderRequest();
    ~voRenderRequest() override;

    // Records: masks, render state, local transform, priority. Reading
    // forgets the clear drawable, the target and the page tree manager.
    virtual void Read(crStream* stream, crResMgr* mgr);
    virtual void Write(crStream* stream, crResMgr* mgr);

    // Drawing: pushes the request on the pipeline, clears its target, draws
    // its page tree (or the given one when it has none), pops it, and
    // answers fAck with the number of spans drawn. Returns that number.
    virtual int32_t Render(voPipeline* pipe, voPageTreeMgr* pageMgr);

    // What to draw and where.
    voRenderTarget* GetRenderTarget() const { return fRenderTarget; }
    void SetRenderTarget(voRenderTarget* target) { fRenderTarget = target; }
    voPageTreeMgr* GetPageTreeMgr() const { return fPageMgr; }
    void SetPageTreeMgr(voPageTreeMgr* mgr) { fPageMgr = mgr; }
    uint32_t GetDrawableMask() const { return fDrawableMask; }
    void SetDrawableMask(uint32_t mask) { fDrawableMask = mask; }
    uint32_t GetSubDrawableMask() const { return fSubDrawableMask; }
    void SetSubDrawableMask(uint32_t mask) { fSubDrawableMask = mask; }
    uint32_t GetRenderState() const { return fRenderState; }
    void SetRenderState(uint32_t state) { fRenderState = state; }
    const crBitVector& GetVisForce() const { return fVisForce; }
    void SetVisForce(const crBitVector& bits) { fVisForce = bits; }
    bool GetIgnoreOccluders() const { return fIgnoreOccluders; }
    void SetIgnoreOccluders(bool on) { fIgnoreOccluders = on; }

    // Clearing and materials.
    voDrawable* GetClearDrawable() const { return fClearDrawable; }
    void SetClearDrawable(voDrawable* drawable) { fClearDrawable = drawable; }
    const crColorRGBA& GetClearColor() const { return fClearColor; }
    void SetClearColor(const crColorRGBA& color) { fClearColor = color; }
    float GetClearDepth() const { return fClearDepth; }
    void SetClearDepth(float depth) { fClearDepth = depth; }
    float GetFogStart() const { return fFogStart; }
    void SetFogStart(float start) { fFogStart = start; }
    crGMaterial* GetOverrideMat() const { return fOverrideMat; }
    void SetOverrideMat(crGMaterial* mat) { fOverrideMat = mat; }
    crGMaterial* GetEraseMat() const { return fEraseMat; }
    void SetEraseMat(crGMaterial* mat) { fEraseMat = mat; }

    // Order and answer.
    float GetPriority() const { return fPriority; }
    void SetPriority(float priority) { fPriority = priority; }
    const voKey& GetAck() const { return fAck; }
    void RequestAck(const voKey& receiver) { fAck = receiver; }
    uint32_t GetUserData() const { return fUserData; }
    void SetUserData(uint32_t data) { fUserData = data; }

    // Placement of the request's local frame.
    void SetLocalTransform(const crMatrix44& localToWorld, const crMatrix44& worldToLocal) {
        fLocalToWorld = localToWorld;
        fWorldToLocal = worldToLocal;
    }
    const crMatrix44& GetLocalToWorld() const { return fLocalToWorld; }
    const crMatrix44& GetWorldToLocal() const { return fWorldToLocal; }

    // Camera, through the view transform.
    void SetViewTransform(const voViewTransform& view) { fViewTransform = view; }
    const voViewTransform& GetViewTransform() const { return fViewTransform; }
    voViewTransform& GetViewTransform() { return fViewTransform; }
    void SetCameraTransform(const crMatrix44& worldToCamera, const crMatrix44& cameraToWorld) {
        fViewTransform.SetCameraTransform(worldToCamera, cameraToWorld);
    }
    const crMatrix44& GetWorldToCamera() const { return fViewTransform.GetWorldToCamera(); }
    const crMatrix44& GetCameraToWorld() const { return fViewTransform.GetCameraToWorld(); }
    void SetHither(float hither) { fViewTransform.SetHither(hither); }
    float GetHither() const { return fViewTransform.GetHither(); }
    void SetYon(float yon) { fViewTransform.SetYon(yon); }
    float GetYon() const { return fViewTransform.GetYon(); }
    void SetFovX(float deg) { fViewTransform.SetFovXDeg(deg); }
    float GetFovX() const { return fViewTransform.GetFovXDeg(); }
    void SetFovY(float deg) { fViewTransform.SetFovYDeg(deg); }
    float GetFovY() const { return fViewTransform.GetFovYDeg(); }
    void SetSizeX(float width) { fViewTransform.SetWidth(width); }
    void SetSizeY(float height) { fViewTransform.SetHeight(height); }
    void SetPerspective(bool on = true) { fViewTransform.SetPerspective(on); }
    void SetOrthogonal(bool on = true) { fViewTransform.SetOrthogonal(on); }
    uint16_t GetScreenWidth() const { return fViewTransform.GetScreenWidth(); }
    uint16_t GetScreenHeight() const { return fViewTransform.GetScreenHeight(); }

protected:
    uint32_t fRenderState = 0;               // voPipeline render-state bits
    voDrawable* fClearDrawable = nullptr;    // not owned
    voRenderTarget* fRenderTarget = nullptr; // not owned; null is the screen
    voPageTreeMgr* fPageMgr = nullptr;       // not owned; null: the caller's
    crGMaterial* fOverrideMat = nullptr;     // not owned
    crGMaterial* fEraseMat = nullptr;        // not owned
    voKey fAck;                              // null: no acknowledgement
    float fPriority = -1.e6f;
    uint32_t fDrawableMask = 0xFFFFFFFF;
    uint32_t fSubDrawableMask = 0xFFFFFFFF;
    crColorRGBA fClearColor{0.f, 0.f, 0.f, 1.f};
    float fClearDepth = 1.f;
    float fFogStart = -1.f; // negative: none set
    crMatrix44 fLocalToWorld;
    crMatrix44 fWorldToLocal;
    voViewTransform fViewTransform;
    crBitVector fVisForce;
    uint32_t fUserData = 0;
    bool fIgnoreOccluders = false;
};
