// voLightProxy: the debug proxy of a light. Its mesh is the light's own
// shape (voLightInfo::CreateProxy: a sphere, cone or box around the light)
// and it is shown in the light's scene node, pale green and mostly clear.
//
// Every light makes one in its constructor, initialises it with itself as
// owner, and deletes it when it goes; the owner pointer is therefore valid
// for the proxy's whole life. A proxy without an owner shows nothing.
// Main thread only.
#pragma once

#include "voDrawable/voProxyGen.h"

class voLightInfo;

class voLightProxy : public voProxyGen {
public:
    voLightProxy();

    // Keys the proxy after the light and makes it answer light proxy-draw
    // messages.
    void Init(voLightInfo* light);
    voLightInfo* GetOwner() const { return fOwner; }

    // The light's shape, added to addTo (or to a new drawable); none
    // without an owner.
    voDrawableSpans* ICreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                  voDrawableSpans* addTo) override;
    // The light's scene node; nil without an owner.
    voKey IGetNode() const override;

private:
    using voProxyGen::Init;

    voLightInfo* fOwner = nullptr; // not owned; owns this proxy
};
