#include "voDrawable/voDrawableGenerator.h"

#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voGeoSpanDice.h"
#include "voDrawable/voGeometrySpan.h"

#include <memory>

uint32_t voDrawableGenerator::fNameIdx = 0;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kThreeHalvesPi = 4.712389f;

// Spans above these sizes are diced so that the pieces fit one buffer; a
// piece of 10666 triangles has at most 31998 indices.
constexpr uint32_t kMaxGenIndices = 32000;
constexpr uint32_t kMaxGenVerts = 32000;
constexpr uint32_t kDiceMaxFaces = 10666;

// The shapes only need a few digits: the angle is brought near 0 and a
// short Taylor series does the rest.
float IReduce(float& a) {
    if (a >= kThreeHalvesPi) {
        a -= kTwoPi;
        return 1.f;
    }
    if (a >= kHalfPi) {
        a -= kPi;
        return -1.f;
    }
    return 1.f;
}

float ApproxSin(float a) {
    const float sign = IReduce(a);
    const float a2 = a * a;
    return sign * (a - a2 * a * 0.16666667f + a2 * a2 * a / 120.f);
}

float ApproxCos(float a) {
    const float sign = IReduce(a);
    const float a2 = a * a;
    return sign * (1.f - a2 * 0.5f + a2 * a2 / 24.f);
}

// 255 at 1 or more, 0 at 0 or less (and for NaN, which no cast may see),
// otherwise the truncation of channel x 255.
uint32_t IChannel(float c) {
    if (c >= 1.f)
        return 255;
    if (!(c > 0.f))
        return 0;
    return static_cast<uint32_t>(c * 255.f);
}

uint32_t IToARGB(const crColorRGBA& c) {
    return IChannel(c.a) << 24 | IChannel(c.r) << 16 | IChannel(c.g) << 8 | IChannel(c.b);
}

// The grey that the fake light gives a normal; back faces get a dimmer
// share of their own so that they do not go black.
float IFauxShade(const crVector3& normal) {
    const float l = voDrawableGenerator::kLightComponent;
    float s = normal.InnerProduct(crVector3(l, l, l));
    if (s < 0.f)
        s *= -0.8f;
    return s;
}

// A count from a size, truncated, for the shapes' divisions. Kept in float
// until it is known to fit, so no cast ever sees an out-of-range value.
int IDivisions(float q, int low, int high) {
    if (!(q >= static_cast<float>(low)))
        return low;
    if (q >= static_cast<float>(high))
        return high;
    return static_cast<int>(q);
}

voDrawableSpans* IMakeDrawable(bool blended, uint32_t nameIdx) {
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr)
        return nullptr;                   // only a key can own it
    auto* drawable = new voDrawableSpans; // its one reference goes to the key
    if (blended) {
        drawable->SetNativeProperty(voDrawable::kPropSortSpans, true);
        drawable->SetNativeProperty(voDrawable::kPropSortFaces, true);
        drawable->SetRenderLevel(voRenderLevel(voRenderLevel::kBlendRendMajorLevel, 0));
    }
    const voKey key = mgr->NewKey(ST::format("GenDrawable_{}", nameIdx), drawable,
                                  voLocation::kGlobalFixedLoc, voLoadMask::kAlways);
    if (!key) {
        drawable->UnRef();
        return nullptr;
    }
    return drawable; // the key holds it; our handle goes here
}

} // namespace

voDrawableSpans* voDrawableGenerator::GenerateDrawable(
    uint32_t vertCount, const crPoint3* positions, const crVector3* normals, const crPoint3* uvws,
    uint32_t uvwsPerVtx, const crColorRGBA* origColors, bool fauxShade,
    const crColorRGBA* multColor, uint32_t numIndices, const uint16_t* indices,
    crGMaterial* material, const crMatrix44& localToWorld, bool blended,
    std::vector<uint32_t>* retIndex, voDrawableSpans* toAddTo) {
    voDrawableSpans* drawable = toAddTo;
    if (!drawable) {
        drawable = IMakeDrawable(blended, fNameIdx++);
        if (!drawable)
            return nullptr;
    }

    auto span = std::make_unique<voGeometrySpan>();

    std::vector<crVector3> madeNormals;
    if (!normals) {
        // Each triangle adds its unscaled face normal, so larger triangles
        // weigh more in the vertex normal.
        madeNormals.assign(vertCount, crVector3());
        for (uint32_t t = 0; t + 2 < numIndices; t += 3) {
            const uint16_t i = indices[t], j = indices[t + 1], k = indices[t + 2];
            const crVector3 n = (positions[j] - positions[i]) % (positions[k] - positions[i]);
            madeNormals[i] += n;
            madeNormals[j] += n;
            madeNormals[k] += n;
        }
        for (crVector3& n : madeNormals)
            n.Normalize();
        normals = madeNormals.data();
    }

    const bool oneUVW = uvws && uvwsPerVtx == 1;
    span->BeginCreate(material, localToWorld, static_cast<uint8_t>(oneUVW ? 1 : 0));

    std::vector<uint32_t> colors;
    if (origColors || fauxShade) {
        colors.resize(vertCount);
        for (uint32_t i = 0; i < vertCount; ++i) {
            crColorRGBA c;
            if (fauxShade) {
                // Lit colour white times s plus dark colour black times
                // 1 - s: a grey of s, alpha 1.
                const float s = IFauxShade(normals[i]);
                c = crColorRGBA(s, s, s, 1.f);
                if (origColors)
                    c = crColorRGBA(c.r * origColors[i].r, c.g * origColors[i].g,
                                    c.b * origColors[i].b, c.a * origColors[i].a);
                if (multColor)
                    c = crColorRGBA(c.r * multColor->r, c.g * multColor->g, c.b * multColor->b,
                                    c.a * multColor->a);
            } else {
                c = origColors[i];
            }
            colors[i] = IToARGB(c);
        }
    }

    span->AddVertexArray(vertCount, positions, normals, colors.empty() ? nullptr : colors.data(),
                         oneUVW ? uvws : nullptr, oneUVW ? 1 : 0);
    for (uint32_t i = 0; i < numIndices; ++i)
        span->AddIndex(indices[i]);
    span->EndCreate();

    std::vector<voGeometrySpan*> spans{span.release()};
    if (numIndices > kMaxGenIndices || vertCount > kMaxGenVerts) {
        voGeoSpanDice dice;
        dice.SetMinFaces(0);
        dice.SetMaxFaces(kDiceMaxFaces);
        dice.SetMaxSize(crPoint3(0.f, 0.f, 0.f));
        dice.Dice(spans);
    }

    const uint32_t entry =
        drawable->AppendDISpans(spans, voDrawable::kAllIndices, false, false, false, 0);
    // The drawable keeps the spans it took as source spans; a piece it
    // refused as too large for a buffer is still ours.
    for (voGeometrySpan* geo : spans) {
        if (geo && geo->fSpanRefIndex == 0xFFFFFFFF)
            delete geo;
    }
    if (retIndex)
        retIndex->push_back(entry);
    return drawable;
}

voDrawableSpans* voDrawableGenerator::GenerateSphericalDrawable(
    const crPoint3& pos, float radius, crGMaterial* material, const crMatrix44& localToWorld,
    bool blended, const crColorRGBA* multColor, std::vector<uint32_t>* retIndex,
    voDrawableSpans* toAddTo) {
    // Truncated, at most 30, then at least 5.
    const int n = IDivisions(radius / 10.f, 5, 30);
    const uint32_t un = static_cast<uint32_t>(n);

    std::vector<crPoint3> positions;
    std::vector<crVector3> normals;
    positions.reserve((un + 1) * un);
    normals.reserve((un + 1) * un);
    // Rings from pole to pole; the first and last collapse onto the poles,
    // and no ring repeats its first vertex.
    for (int i = 0; i <= n; ++i) {
        const float theta = static_cast<float>(i) * kPi / static_cast<float>(n);
        const float h = radius * ApproxCos(theta);
        const float r = radius * ApproxSin(theta);
        for (int j = 0; j < n; ++j) {
            const float phi = static_cast<float>(j) * kTwoPi / static_cast<float>(n);
            crVector3 offset(r * ApproxSin(phi), r * ApproxCos(phi), h);
            positions.push_back(pos + offset);
            normals.push_back(offset.Normalize());
        }
    }

    std::vector<uint16_t> indices;
    indices.reserve(6 * un * un);
    auto tri = [&indices](uint32_t a, uint32_t b, uint32_t c) {
        indices.push_back(static_cast<uint16_t>(a));
        indices.push_back(static_cast<uint16_t>(b));
        indices.push_back(static_cast<uint16_t>(c));
    };
    for (uint32_t k = 0; k < un; ++k) {
        const uint32_t b = k * un;
        const uint32_t c = b + un;
        for (uint32_t j = 0; j + 1 < un; ++j) {
            tri(b + j, b + j + 1, c + j + 1);
            tri(b + j, c + j + 1, c + j);
        }
        tri(b + un - 1, b, c);
        tri(b + un - 1, c, c + un - 1);
    }

    return GenerateDrawable(static_cast<uint32_t>(positions.size()), positions.data(),
                            normals.data(), nullptr, 0, nullptr, true, multColor,
                            static_cast<uint32_t>(indices.size()), indices.data(), material,
                            localToWorld, blended, retIndex, toAddTo);
}

voDrawableSpans* voDrawableGenerator::GenerateBoxDrawable(
    const crPoint3& corner, const crVector3& xVec, const crVector3& yVec, const crVector3& zVec,
    crGMaterial* material, const crMatrix44& localToWorld, bool blended,
    const crColorRGBA* multColor, std::vector<uint32_t>* retIndex, voDrawableSpans* toAddTo) {
    const crPoint3 positions[8] = {
        corner,        corner + xVec,        corner + xVec + yVec,        corner + yVec,
        corner + zVec, corner + zVec + xVec, corner + zVec + xVec + yVec, corner + zVec + yVec,
    };
    // Corner normals point out along the diagonal of the three faces.
    crVector3 normals[8] = {
        -(xVec + yVec + zVec), xVec - yVec - zVec, xVec + yVec - zVec, -xVec + yVec - zVec,
        -xVec - yVec + zVec,   xVec - yVec + zVec, xVec + yVec + zVec, -xVec + yVec + zVec,
    };
    for (crVector3& n : normals)
        n.Normalize();
    const crPoint3 uvws[8] = {
        crPoint3(0, 1, 0), crPoint3(1, 1, 0), crPoint3(1, 0, 0), crPoint3(0, 0, 0),
        crPoint3(1, 1, 0), crPoint3(1, 0, 0), crPoint3(0, 0, 0), crPoint3(0, 1, 0),
    };
    static constexpr uint16_t kIndices[36] = {
        0, 1, 2, 0, 2, 3, 1, 0, 4, 1, 4, 5, 2, 1, 5, 2, 5, 6,
        3, 2, 6, 3, 6, 7, 0, 3, 7, 0, 7, 4, 7, 6, 5, 7, 5, 4,
    };
    return GenerateDrawable(8, positions, normals, uvws, 1, nullptr, true, multColor, 36, kIndices,
                            material, localToWorld, blended, retIndex, toAddTo);
}

voDrawableSpans* voDrawableGenerator::GenerateConicalDrawable(
    const crPoint3& apex, const crVector3& direction, float radius, crGMaterial* material,
    const crMatrix44& localToWorld, bool blended, const crColorRGBA* multColor,
    std::vector<uint32_t>* retIndex, voDrawableSpans* toAddTo) {
    // Truncated; 5 or less becomes 6, above 20 becomes 20.
    const int n = IDivisions(radius * 0.25f, 6, 20);
    const uint32_t un = static_cast<uint32_t>(n);

    // A basis of the ring's plane; x crossed with a direction along x is
    // zero, so y takes over.
    crVector3 a = crVector3(1, 0, 0) % direction;
    if (a.Magnitude() == 0.f)
        a = crVector3(0, 1, 0) % direction;
    crVector3 b = a % direction;
    b.Normalize();
    a.Normalize();

    std::vector<crPoint3> positions;
    std::vector<crVector3> normals;
    positions.reserve(un + 1);
    normals.reserve(un + 1);
    positions.push_back(apex);
    normals.push_back(-direction);
    const crPoint3 ringCentre(0.f, 0.f, direction.fZ);
    for (int i = 0; i < n; ++i) {
        const float phi = static_cast<float>(i) * kTwoPi / static_cast<float>(n);
        const crVector3 out = a * ApproxCos(phi) + b * ApproxSin(phi);
        positions.push_back(ringCentre + out * radius);
        normals.push_back(out);
    }

    std::vector<uint16_t> indices;
    indices.reserve(3 * (2 * un - 2));
    auto tri = [&indices](uint32_t p, uint32_t q, uint32_t r) {
        indices.push_back(static_cast<uint16_t>(p));
        indices.push_back(static_cast<uint16_t>(q));
        indices.push_back(static_cast<uint16_t>(r));
    };
    // The side fan from the apex, closed by its last triangle, then the
    // base as a fan from the first ring vertex.
    for (uint32_t j = 0; j + 1 < un; ++j)
        tri(0, j + 2, j + 1);
    tri(0, 1, un);
    for (uint32_t m = 3; m <= un; ++m)
        tri(m - 1, m, 1);

    return GenerateDrawable(static_cast<uint32_t>(positions.size()), positions.data(),
                            normals.data(), nullptr, 0, nullptr, true, multColor,
                            static_cast<uint32_t>(indices.size()), indices.data(), material,
                            localToWorld, blended, retIndex, toAddTo);
}
