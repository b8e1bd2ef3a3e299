// voPhysicalProxy: the debug proxy of a physical, its collision shape drawn
// in a colour that tells its collision group.
//
// The physical makes one at the end of Read and again whenever its group
// changes (the colour follows the group), and deletes it when it goes; the
// owner pointer is therefore valid for the proxy's whole life. The geometry
// is the physical's own (voPXPhysical::CreateProxy). The capsule of an
// avatar controller is built by MakeCapsule, for the controller's proxy.
//
// Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "voDrawable/voProxyGen.h"

class voPhysical;

class voPhysicalProxy : public voProxyGen {
public:
    // The colour and ambient alpha of a physical's proxy.
    struct Look {
        crColorRGBA fColor;
        float fAlpha;
    };
    static Look LookFor(uint32_t group, bool physAnim, bool inSubworld);

    voPhysicalProxy(const crColorRGBA& color, float alpha);

    // Keys the proxy after the physical and makes it answer the physical
    // proxy-draw messages.
    void Init(voPhysical* owner);
    voPhysical* GetOwner() const { return fOwner; }

    voDrawableSpans* ICreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                  voDrawableSpans* addTo) override;
    voKey IGetNode() const override;

    // An upright capsule standing on the origin, as the avatar controllers
    // show it: radius r, straight side h + 1 long, centre at r + h / 2;
    // 61 rings of n = 2 pi r / 10 vertices (5 to 30), the last vertex of a
    // ring repeating its first.
    static void MakeCapsule(float radius, float height, std::vector<crPoint3>& verts,
                            std::vector<uint16_t>& indices);

private:
    using voProxyGen::Init;
    voPhysical* fOwner = nullptr; // not owned; owns this proxy
};
