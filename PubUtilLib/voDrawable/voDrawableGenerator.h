// voDrawableGenerator: builds simple geometry at run time (raw vertex and
// index arrays, spheres, boxes, cones) as one geometry span and adds it to a
// drawable, making a new drawable when none is given.
//
// Its users are the debug proxies (lights, occluders, physicals, audibles),
// the pop-up menu geometry, the water's helper geometry and the debug view
// of the cull tree. Generated spans are flat-shaded with a fixed fake light
// ("faux shading") unless the caller gives colours.
//
// A set of static functions; the only state is the process-wide counter that
// numbers the drawables it makes ("GenDrawable_0", "GenDrawable_1", ...). A
// drawable it makes is keyed in the global fixed page and belongs to the
// caller, who attaches it to a scene node or lets its key go; spans added to
// a given drawable belong to that drawable. Main thread only.
#pragma once

#include "CoreLib/crColor.h"
#include "CoreLib/crGeometry3.h"
#include "CoreLib/crMatrix44.h"

#include <cstdint>
#include <vector>

class crGMaterial;
class voDrawableSpans;

class voDrawableGenerator {
public:
    // Every function gives the drawable that received the geometry (toAddTo,
    // or a new one), or null when a new one was needed and no resource
    // manager can key it. When retIndex is given, the display-interface entry
    // of the new spans is appended to it.

    // ---- General form ----
    // normals, uvws, origColors, multColor, retIndex and toAddTo may be null.
    // uvwsPerVtx is 0 or 1. Without normals they are computed from the
    // triangles (larger triangles weigh more). With fauxShade the vertices
    // are shaded by the fake light, then tinted by origColors and multColor;
    // without it origColors are taken as they are (multColor unused); with
    // neither the vertices stay white. A span of more than 32000 indices or
    // vertices is diced into pieces first.
    static voDrawableSpans*
    GenerateDrawable(uint32_t vertCount, const crPoint3* positions, const crVector3* normals,
                     const crPoint3* uvws, uint32_t uvwsPerVtx, const crColorRGBA* origColors,
                     bool fauxShade, const crColorRGBA* multColor, uint32_t numIndices,
                     const uint16_t* indices, crGMaterial* material, const crMatrix44& localToWorld,
                     bool blended = false, std::vector<uint32_t>* retIndex = nullptr,
                     voDrawableSpans* toAddTo = nullptr);

    // ---- Shapes (all faux-shaded) ----
    // A sphere of n rings of n vertices plus the closing ring, n = radius / 10
    // within [5, 30]: (n + 1) x n vertices, 2n^2 triangles.
    static voDrawableSpans* GenerateSphericalDrawable(
        const crPoint3& pos, float radius, crGMaterial* material, const crMatrix44& localToWorld,
        bool blended = false, const crColorRGBA* multColor = nullptr,
        std::vector<uint32_t>* retIndex = nullptr, voDrawableSpans* toAddTo = nullptr);
    // A box spanned by three edge vectors from a corner, with one UVW
    // channel: 8 vertices, 12 triangles.
    static voDrawableSpans* GenerateBoxDrawable(
        const crPoint3& corner, const crVector3& xVec, const crVector3& yVec, const crVector3& zVec,
        crGMaterial* material, const crMatrix44& localToWorld, bool blended = false,
        const crColorRGBA* multColor = nullptr, std::vector<uint32_t>* retIndex = nullptr,
        voDrawableSpans* toAddTo = nullptr);
    // A closed cone: the apex and a ring of n = radius / 4 vertices (6 when
    // that is 5 or less, at most 20). The ring lies around (0, 0, z of
    // direction); every caller puts the apex at the origin and the direction
    // along z.
    static voDrawableSpans*
    GenerateConicalDrawable(const crPoint3& apex, const crVector3& direction, float radius,
                            crGMaterial* material, const crMatrix44& localToWorld,
                            bool blended = false, const crColorRGBA* multColor = nullptr,
                            std::vector<uint32_t>* retIndex = nullptr,
                            voDrawableSpans* toAddTo = nullptr);

    // The fake light direction (the unit diagonal).
    static constexpr float kLightComponent = 0.57735026f;

private:
    static uint32_t fNameIdx; // numbers the drawables made here
};
