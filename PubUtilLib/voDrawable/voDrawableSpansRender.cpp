// Readying a drawable for drawing: handing the buffer groups' storage to the
// pipeline, and rewriting every particle span's quads from its emitter.
#include "voDrawable/voDrawableSpans.h"

#include "CoreLib/crFastMath.h"
#include "CoreLib/crMatrix44.h"
#include "crResMgr.h"
#include "vnTimer/crTimer.h"
#include "voDispatchBase.h"
#include "voDrawable/voGBufferGroup.h"
#include "voGLight/voLightInfo.h"
#include "voMessage/voRenderMsg.h"
#include "voParticleSystem/voParticle.h"
#include "voParticleSystem/voParticleEmitter.h"
#include "voPipeline.h"
#include "voTransform/voViewTransform.h"

#include <cstring>

namespace {

// Rewritten for every particle span; the flow mode's width shrinks with the
// particle's speed over the frame, and the stretch modes keep quads at least
// this wide per unit of distance so that far streaks stay visible.
float sInvDelSecs = 0.f;
// Set only before stretch and flow fills, the two modes that read it. It is shared by all
// drawables, so IFillParticles must set it and run its fill before another span's fill starts.
float sCurrMinWidth = 0.f;

struct V3 {
    float x, y, z;
};
inline V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 operator*(V3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline V3 operator-(V3 a) {
    return {-a.x, -a.y, -a.z};
}
inline float Dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 Cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector comes back unchanged instead of turning into NaN, so degenerate input collapses a
// quad to no area. The inverse root is approximate, so the length is only close to 1.
inline V3 Unit(V3 a) {
    const float sq = Dot(a, a);
    return sq > 0.f ? a * crFastMath::InvSqrtAppr(sq) : a;
}
inline V3 ToV3(const crScalarTriple& t) {
    return {t.fX, t.fY, t.fZ};
}

// The first two modes centre the quad on the particle; kStretch and kFlow put one edge at the
// particle and trail the rest behind it.
enum class Orient { kExplicit, kVelocity, kStretch, kFlow };
enum class Norm { kOwn, kViewFacing, kNearestLight };

// Copies bytes because dst is a plain byte pointer with no promised alignment; the returned
// pointer is where the next field goes.
inline uint8_t* PutF(uint8_t* p, float f) {
    std::memcpy(p, &f, 4); // the engine runs on little-endian machines only
    return p + 4;
}
inline uint8_t* PutU(uint8_t* p, uint32_t u) {
    std::memcpy(p, &u, 4);
    return p + 4;
}

// Writes 12 bytes of position, 12 of normal, 4 of colour and a zero word, 32 in all; kUVW adds
// three floats for 44. These sizes must agree with the stride in IFillParticles, or quads drift
// out of step with the buffer.
template <bool kUVW>
inline uint8_t* PutVertex(uint8_t* p, V3 pos, V3 n, uint32_t color, const crPoint3& uvw) {
    p = PutF(p, pos.x);
    p = PutF(p, pos.y);
    p = PutF(p, pos.z);
    p = PutF(p, n.x);
    p = PutF(p, n.y);
    p = PutF(p, n.z);
    p = PutU(p, color);
    p = PutU(p, 0);
    if constexpr (kUVW) {
        p = PutF(p, uvw.fX);
        p = PutF(p, uvw.fY);
        p = PutF(p, uvw.fZ);
    }
    return p;
}

// Borrowed pointers, good for one fill call. At most one of omni and dir is set, and both are null
// when the span has no usable light.
struct FillSetup {
    const crMatrix44* v2w;
    V3 cam;
    const voOmniLightInfo* omni;
    const voDirectionalLightInfo* dir;
};

// The modes are template parameters, so the per-particle loop carries no branches on them. The
// caller must have checked that dst has room for 4 * n vertices and parts for n entries.
template <bool kUVW, Orient kOrient, Norm kNorm>
void FillQuads(uint8_t* dst, const voParticleCore* parts, uint32_t n, const FillSetup& s) {
    const crMatrix44& v = *s.v2w;
    for (uint32_t i = 0; i < n; ++i) {
        const voParticleCore& pc = parts[i];
        const V3 p = ToV3(pc.fPos);
        const V3 o = ToV3(pc.fOrientation);
        const V3 toP = p - s.cam;
        const float distSq = Dot(toP, toP);
        // A particle exactly at the camera gets 0 here, which makes z zero and with it each cross
        // product below: its quad has no width, but its coordinates stay finite.
        const float invDist = distSq > 0.f ? crFastMath::InvSqrtAppr(distSq) : 0.f;
        const V3 z = toP * invDist;
        V3 x, y;
        float w = pc.fHSize;
        if constexpr (kOrient == Orient::kExplicit) {
            // The orientation is given in camera space; only the rotation part of camera-to-world
            // is applied, since a direction must not pick up the camera's position.
            y = {v.fMap[0][0] * o.x + v.fMap[0][1] * o.y + v.fMap[0][2] * o.z,
                 v.fMap[1][0] * o.x + v.fMap[1][1] * o.y + v.fMap[1][2] * o.z,
                 v.fMap[2][0] * o.x + v.fMap[2][1] * o.y + v.fMap[2][2] * o.z};
            // x is square to both y and the line of sight, so the quad turns about y towards the
            // camera. The sizes are half extents: an fHSize of 2 gives a quad 4 wide.
            x = Unit(Cross(y, z)) * pc.fHSize;
            y = Unit(y) * pc.fVSize;
        } else if constexpr (kOrient == Orient::kVelocity) {
            // Taking out the part of the orientation that lies along the line of sight leaves the
            // direction as seen on screen, so the quad faces the camera squarely.
            y = Unit(o - z * Dot(o, z));
            x = Unit(Cross(y, z)) * pc.fHSize;
            y = y * pc.fVSize;
        } else {
            // Here y keeps its depth part and x is not normalized, so the streak narrows as it
            // points at the viewer: at 30 degrees to the line of sight x has half its full length.
            y = Unit(o);
            x = Cross(y, z);
            const float speed = Dot(o, y);
            // With a time step of 0.1 the factor is 10, so a speed of 0.3 gives 1 / sqrt(1 + 3)
            // and halves the width. A factor of 0 leaves fHSize as it is.
            if constexpr (kOrient == Orient::kFlow)
                w = pc.fHSize * crFastMath::InvSqrtAppr(1.f + speed * sInvDelSecs);
            // w * invDist is the width per unit of distance. With a minimum of 0.001 and a
            // particle 100 away, w is raised to at least 0.1. The second test keeps the division
            // away from zero.
            if (sCurrMinWidth > w * invDist && invDist > 0.f)
                w = sCurrMinWidth / invDist;
            x = x * w;
            // The minus sign lays the streak behind the direction of travel. A speed of 3 with an
            // fVSize of 1 gives a tail of 8 here and 4 in the stretch mode.
            if constexpr (kOrient == Orient::kFlow)
                y = y * (-2.f * (speed + pc.fVSize));
            else
                y = y * -(speed + pc.fVSize);
        }

        V3 nrm;
        if constexpr (kNorm == Norm::kViewFacing) {
            nrm = -z;
        } else if constexpr (kNorm == Norm::kNearestLight) {
            if (s.omni) {
                nrm = Unit(ToV3(s.omni->GetLightToWorld().GetTranslate()) - p);
            } else if (s.dir) {
                // The third column is the light's local z axis in world space; it does not depend
                // on the particle, so all quads of the span share this normal.
                const crMatrix44& l2w = s.dir->GetLightToWorld();
                nrm = Unit(V3{l2w.fMap[0][2], l2w.fMap[1][2], l2w.fMap[2][2]});
            } else {
                nrm = Unit(-z);
            }
        } else {
            nrm = ToV3(pc.fNormal);
        }

        V3 c[4];
        if constexpr (kOrient == Orient::kExplicit || kOrient == Orient::kVelocity) {
            c[0] = p + x - y;
            c[1] = p - x - y;
            c[2] = p - x + y;
            c[3] = p + x + y;
        } else {
            // y already points backwards, so corners 0 and 1 are the tail and 2 and 3 sit at the
            // particle. This matches the corner order of the centred quads, so winding and
            // fUVCoords serve both.
            c[0] = p + y + x;
            c[1] = p + y - x;
            c[2] = p - x;
            c[3] = p + x;
        }
        for (int k = 0; k < 4; ++k)
            dst = PutVertex<kUVW>(dst, c[k], nrm, pc.fColor, pc.fUVCoords[k]);
    }
}

using FillFn = void (*)(uint8_t*, const voParticleCore*, uint32_t, const FillSetup&);

// With PickOrient this turns run-time choices into one of the compiled FillQuads variants; a new
// enum value needs a case here, or it falls to the default.
template <bool kUVW, Orient kOrient>
FillFn PickNorm(Norm norm) {
    switch (norm) {
    case Norm::kViewFacing:
        return &FillQuads<kUVW, kOrient, Norm::kViewFacing>;
    case Norm::kNearestLight:
        return &FillQuads<kUVW, kOrient, Norm::kNearestLight>;
    default:
        return &FillQuads<kUVW, kOrient, Norm::kOwn>;
    }
}

template <bool kUVW>
FillFn PickOrient(Orient orient, Norm norm) {
    switch (orient) {
    case Orient::kVelocity:
        return PickNorm<kUVW, Orient::kVelocity>(norm);
    case Orient::kStretch:
        return PickNorm<kUVW, Orient::kStretch>(norm);
    case Orient::kFlow:
        return PickNorm<kUVW, Orient::kFlow>(norm);
    default:
        return PickNorm<kUVW, Orient::kExplicit>(norm);
    }
}

} // namespace

void voDrawableSpans::PrepForRender(voPipeline* pipe) {
    if (GetKey() && !fRegisteredForRecreate) {
        fRegisteredForRecreate = true;
        if (voDispatchBase* dispatch = crgResMgr::Dispatch())
            dispatch->RegisterForExactType(voDeviceRecreateMsg::Index(), GetKey());
    }
    if (!pipe)
        return;
    if (!fReadyToRender) {
        // The storage goes out once and again only after MsgReceive clears fReadyToRender, on a
        // device recreate or a geometry make message.
        for (auto& group : fGroups)
            group->ISendStorageToBuffers(pipe, false);
        fReadyToRender = true;
    }
    // Done on each call whatever the flag says, because the quads depend on the current camera and
    // particle positions.
    for (const voParticleSpan& span : fParticleSpans) {
        if (span.fSource && span.fNumParticles > 0)
            IFillParticles(span, pipe);
    }
}

void voDrawableSpans::IFillParticles(const voParticleSpan& span, voPipeline* pipe) {
    const float del = crTimer::GetDelSysSeconds();
    sInvDelSecs = del > 0.f ? 1.f / del : del;

    // The quads must land inside the storage the span was given; a span
    // whose count outgrew its buffer is left as it is rather than written
    // past the end.
    if (span.fGroupIdx >= fGroups.size())
        return;
    voGBufferGroup* group = fGroups[span.fGroupIdx].get();
    if (span.fVBufferIdx >= group->GetNumVertexBuffers())
        return;
    const bool uvw = group->GetNumUVs() == 1;
    const uint64_t stride = uvw ? 44 : 32;
    if (group->GetVertexSize() != stride)
        return;
    // Computed in 64 bits so that large counts cannot wrap past the check. A start of 8 with 10
    // particles at stride 32 ends at 32 * (8 + 40) = 1536 bytes.
    const uint64_t end = stride * (uint64_t(span.fVStartIdx) + 4ull * span.fNumParticles);
    if (end > group->GetVertBufferSize(span.fVBufferIdx))
        return;
    const voParticleCore* parts = span.fSource->GetParticleArray();
    if (!parts || span.fNumParticles > span.fSource->GetMaxParticles())
        return;
    uint8_t* dst = group->GetVertBufferData(span.fVBufferIdx) + stride * span.fVStartIdx;

    FillSetup setup;
    setup.v2w = &pipe->GetCameraToWorld();
    setup.cam = ToV3(setup.v2w->GetTranslate());
    setup.omni = nullptr;
    setup.dir = nullptr;
    // Only the first light in the list is considered, so the list's order decides which one the
    // nearest-light normals use.
    if (!span.fLights.empty() && span.fLights[0]) {
        setup.omni = voOmniLightInfo::ConvertNoRef(span.fLights[0]);
        if (!setup.omni)
            setup.dir = voDirectionalLightInfo::ConvertNoRef(span.fLights[0]);
    }

    const uint32_t flags = span.fSource->GetMiscFlags();
    Orient orient = Orient::kExplicit;
    // When several orientation flags are set, velocity wins over stretch and stretch over flow; in
    // the same way a view-facing normal wins over the nearest light.
    if (flags & voParticleEmitter::kOrientationVelocityBased)
        orient = Orient::kVelocity;
    else if (flags & voParticleEmitter::kOrientationVelocityStretch)
        orient = Orient::kStretch;
    else if (flags & voParticleEmitter::kOrientationVelocityFlow)
        orient = Orient::kFlow;
    Norm norm = Norm::kOwn;
    if (flags & voParticleEmitter::kNormalViewFacing)
        norm = Norm::kViewFacing;
    else if (flags & voParticleEmitter::kNormalNearestLight)
        norm = Norm::kNearestLight;

    // A view from -0.5 to 0.5 on a screen 1000 wide gives 0.00075 per unit of distance. FillQuads
    // uses it as a half width, so a streak seen side on covers about one and a half pixels.
    if (orient == Orient::kStretch || orient == Orient::kFlow) {
        const voViewTransform& view = pipe->GetViewTransform();
        const float width = float(view.GetScreenWidth());
        // A view not yet given a size has no pixel to keep the quads wide for.
        sCurrMinWidth =
            width > 0.f ? (view.GetViewMax().fX - view.GetViewMin().fX) / width * 0.75f : 0.f;
    }

    const FillFn fill = uvw ? PickOrient<true>(orient, norm) : PickOrient<false>(orient, norm);
    fill(dst, parts, span.fNumParticles, setup);
}
