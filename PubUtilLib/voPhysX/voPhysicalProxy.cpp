/*
 * Draws a physical for debugging: picks a colour and alpha from its collision group, and passes
 * requests for geometry and scene node on to the owner. Both requests need Init to have set the
 * owner; before that they answer with null and an empty key. The capsule builder stands apart,
 * uses no proxy state and fills the caller's arrays.
 */
#include "voPhysX/voPhysicalProxy.h"

#include "vnMessage/voProxyDrawMsg.h"
#include "voPhysX/voSimDefs.h"
#include "voPhysical.h"

#include <algorithm>
#include <cmath>
#include <numbers>

voPhysicalProxy::Look voPhysicalProxy::LookFor(uint32_t group, bool physAnim, bool inSubworld) {
    using namespace voSimDefs;
    // The two flags matter for some groups only: physAnim shifts the static colour, while
    // inSubworld lowers the static alpha from 1 to 0.6 and turns a detector from blue to green.
    switch (group) {
    case kGroupStatic:
        return {physAnim ? crColorRGBA(1.f, 0.6f, 0.2f, 1.f) : crColorRGBA(1.f, 0.8f, 0.2f, 1.f),
                inSubworld ? 0.6f : 1.f};
    case kGroupAvatar:
        return {crColorRGBA(0.2f, 0.1f, 0.2f, 1.f), 0.4f};
    case kGroupDynamic:
        return {crColorRGBA(1.f, 0.f, 0.f, 1.f), 1.f};
    case kGroupDetector:
        return {inSubworld ? crColorRGBA(0.f, 1.f, 0.f, 1.f) : crColorRGBA(0.f, 0.f, 1.f, 1.f),
                0.3f};
    case kGroupExcludeRegion:
        return {crColorRGBA(0.96f, 0.02f, 0.99f, 1.f), 0.6f};
    default:
        return {crColorRGBA(0.6f, 0.6f, 0.6f, 1.f), 1.f};
    }
}

voPhysicalProxy::voPhysicalProxy(const crColorRGBA& color, float alpha)
    : voProxyGen(crColorRGBA(0.f, 0.f, 0.f, alpha), color, alpha) {}

void voPhysicalProxy::Init(voPhysical* owner) {
    voProxyGen::Init(owner);
    fOwner = owner;
    fProxyMsgType = voProxyDrawMsg::kPhysical;
}

voDrawableSpans* voPhysicalProxy::ICreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                               voDrawableSpans* addTo) {
    return fOwner ? fOwner->CreateProxy(mat, idx, addTo) : nullptr;
}

voKey voPhysicalProxy::IGetNode() const {
    return fOwner ? fOwner->GetSceneNode() : voKey();
}

void voPhysicalProxy::MakeCapsule(float radius, float height, std::vector<crPoint3>& verts,
                                  std::vector<uint16_t>& indices) {
    constexpr float kPi = std::numbers::pi_v<float>;
    const float r = radius, len = height + 1.f, c = r + height / 2.f;
    // Radius 10 gives int(6.28) = 6 vertices a ring; radius 1 gives 0, raised to 5. The cap of 30
    // keeps the total at 61 * 30 = 1830 vertices, well within 16-bit indices.
    const int n = std::clamp(int(2.f * kPi * r * 0.1f), 5, 30);
    verts.clear();
    indices.clear();
    auto ring = [&](float rho, float z) {
        for (int j = 0; j < n; ++j) {
            // Dividing by n - 1 puts the last vertex at a full turn, on top of the first, so 6
            // vertices make 5 sides and the index loop needs no wrap-around.
            const float a = float(j) * 2.f * kPi / float(n - 1);
            verts.emplace_back(rho * std::cos(a), rho * std::sin(a), z);
        }
    };
    // The lower cap rises from a ring of radius zero at the pole, z = -0.5, to just short of full
    // radius at k = 14; the last loop continues the same angles for the upper cap.
    for (int k = 0; k < 15; ++k)
        ring(r * std::sin(k * kPi / 29.f), c - len / 2.f + r * std::sin((k / 29.f - 0.5f) * kPi));
    for (int m = 0; m <= 30; ++m)
        ring(r, c + (m / 30.f - 0.5f) * len);
    for (int k = 15; k < 30; ++k)
        ring(r * std::sin(k * kPi / 29.f), c + len / 2.f + r * std::sin((k / 29.f - 0.5f) * kPi));
    // 15 cap rings, 31 side rings and 15 cap rings; this must change together with the loops
    // above.
    constexpr int kRings = 61;
    for (int R = 0; R + 1 < kRings; ++R) {
        for (int j = 1; j < n; ++j) {
            const int a = R * n + j, b = (R + 1) * n + j;
            // Two triangles join each side of ring R to the ring above. Starting j at 1 keeps a -
            // 1 and b - 1 within their own rings.
            for (int v : {a, a - 1, b, b - 1, b, a - 1})
                indices.push_back(uint16_t(v));
        }
    }
}
