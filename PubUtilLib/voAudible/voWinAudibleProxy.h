// voWinAudibleProxy: the debug proxy of an audible, the ranges of its sounds
// (spheres or cones), shown in the audible's scene node in a pale blue,
// mostly clear material.
//
// The audible makes it in its constructor, initialises it with itself as
// owner and deletes it when it goes; the owner pointer is therefore valid
// for the proxy's whole life. Main thread only.
#pragma once

#include "voDrawable/voProxyGen.h"

class voWinAudible;

class voWinAudibleProxy : public voProxyGen {
public:
    voWinAudibleProxy();

    // Keys the proxy after the audible and makes it answer audible
    // proxy-draw messages.
    void Init(voWinAudible* audible);
    voWinAudible* GetOwner() const { return fOwner; }

    // The owner's sound ranges, added to addTo (or to a new drawable).
    voDrawableSpans* ICreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                  voDrawableSpans* addTo) override;
    voKey IGetNode() const override;

private:
    using voProxyGen::Init;

    voWinAudible* fOwner = nullptr; // not owned; owns this proxy
};
