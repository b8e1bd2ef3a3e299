// voCubicRenderTargetModifier: re-renders a cubic render target from its
// target object's position every frame, through six render requests.
//
// The target scene object and the cube arrive through reference messages
// and are not owned. The six requests (one per face) exist from the cube's
// arrival until its reference goes or the modifier is destroyed; each is
// reference counted, so one still queued by the client when the modifier
// lets go stays valid until drawn. A target that gives no position (no
// coordinate and no draw interface) skips the frame's refresh. Main thread
// only.
#pragma once

#include "vnModifier/voModifier.h"
#include "voPipeline/voRenderTarget.h"

#include <array>

class voRenderRequest;

class voCubicRenderTargetModifier : public voModifier {
    VO_CREATABLE(voCubicRenderTargetModifier, voModifier)
public:
    voCubicRenderTargetModifier();
    ~voCubicRenderTargetModifier() override;

    // Targets: one at most; a second replaces the first.
    size_t GetNumTargets() const override { return fTarget ? 1 : 0; }
    voSceneObject* GetTarget(size_t) const override { return fTarget; }
    void AddTarget(voSceneObject* so) override;
    void RemoveTarget(voSceneObject* so) override;

    // Each evaluation tick refreshes the six faces.
    bool MsgReceive(voMessage* msg) override;
    bool IEval(double secs, float delSecs, uint32_t dirty) override;

    // Record: the key, the target's key, the cube's key; both keys arrive
    // as reference messages.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    voCubicRenderTarget* GetCubic() const { return fCubic; }
    voRenderRequest* GetRequest(int face) const { return fRequests[face]; }

protected:
    void ISetCubic(voCubicRenderTarget* cubic);
    void IReleaseRequests();
    // The target's position; false when it has none.
    bool IGetTargetPosition(crPoint3& pos) const;

    voSceneObject* fTarget = nullptr;                                         // not owned
    voCubicRenderTarget* fCubic = nullptr;                                    // not owned
    std::array<voRenderRequest*, voCubicRenderTarget::kNumFaces> fRequests{}; // one reference each
    bool fRegistered = false; // hears evaluation ticks
};
