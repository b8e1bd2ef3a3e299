// voOccluderProxy: the debug proxy of an occluder, which shows its polygons
// in the scene when proxies of the occluder kind are switched on.
//
// The occluder makes and owns it (and deletes it with itself); the proxy
// only points back at the occluder. The mesh comes from the occluder's
// CreateProxy, the scene node from the occluder's GetSceneNode. Main thread
// only.
#pragma once

#include "voDrawable/voProxyGen.h"

class voOccluder;

class voOccluderProxy : public voProxyGen {
public:
    // A half-transparent blue-ambient, pink material.
    voOccluderProxy();

    // Keys the proxy after the occluder and makes it answer proxy-draw
    // messages of the occluder kind.
    void Init(voOccluder* owner);
    using voProxyGen::Init;

    voOccluder* GetOwner() const { return fOwner; }

    // The occluder's polygons (none without an owner).
    voDrawableSpans* ICreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                  voDrawableSpans* addTo) override;
    // The occluder's scene node (nil without an owner).
    voKey IGetNode() const override;

private:
    voOccluder* fOwner = nullptr; // not owned: it owns us
};
