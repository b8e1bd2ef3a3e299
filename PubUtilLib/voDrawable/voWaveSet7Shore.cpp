// voWaveSet7: the materials that follow the waves besides the open water -
// shore meshes (three layers fed by three off-screen shore wave passes and
// the bubble and edge textures), decal meshes (shaders chosen from their
// layer setup) and the ripple decal materials of the decal managers.
#include "voDrawable/voWaveSet7.h"

#include "CoreLib/stFormat.h"
#include "crGMatState.h"
#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDrawable/voAccessGeometry.h"
#include "voDrawable/voDrawableGenerator.h"
#include "voDrawable/voDrawableSpans.h"
#include "voGImage/voMipmap.h"
#include "voMessage/voMatRefMsg.h"
#include "voPipeline/voRenderTarget.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"
#include "voSurface/voShader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr uint32_t kShadeWhiteNoFog = 0x20242;
constexpr uint32_t kShadeWhiteNoShade = 0x242; // White | NoShade | NoProjectors
constexpr uint32_t kZNoReadWrite = 0x18;
constexpr uint32_t kZIncNoWrite = 0x11; // IncLayer | NoZWrite
constexpr uint32_t kZNoWrite = 0x10;
constexpr uint32_t kMiscRestart = 0x8000;
constexpr uint32_t kMiscTwoSided = 4;
constexpr uint32_t kBlendAlpha = 2;
constexpr uint32_t kClampV = 2;
// The blend bits that choose a two-layer decal's pixel shader.
constexpr uint32_t kDecalBlendMask = 0xCF5E;

// A bubble count far beyond what darkens every texel of the texture many
// times over; the foam density comes from page records and takes any float.
constexpr int64_t kMaxBubbles = 1 << 16;

// Ties a shader id to the text that is used in its key name.
struct ShaderName {
    uint32_t fID;
    const char* fName;
};

// Indexed by the decal vertex type, as are the two tables below it, so the entries must stay in
// the order of that enumeration.
constexpr ShaderName kDecalV[voWaveSet7::kNumDecalVShaders] = {
    {voShaderID::vs_WaveDec1Lay_7, "vs_WaveDec1Lay_7"},
    {voShaderID::vs_WaveDec2Lay11_7, "vs_WaveDec2Lay11_7"},
    {voShaderID::vs_WaveDec2Lay12_7, "vs_WaveDec2Lay12_7"},
    {voShaderID::vs_WaveDecEnv_7, "vs_WaveDecEnv_7"},
};
// Input (UVW count) and layer transforms of each decal vertex kind.
constexpr uint8_t kDecalVInput[voWaveSet7::kNumDecalVShaders] = {1, 1, 2, 3};
// How many layer transforms ICreateDecalVShader asks the pipeline for. The environment kind takes
// three UVW sets as input but only one transform.
constexpr uint32_t kDecalVXforms[voWaveSet7::kNumDecalVShaders] = {1, 2, 2, 1};

// Indexed by the decal pixel type. The switch in IConvertDecalMaterial picks a type and this table
// turns it into the shader, so the order must match the enumeration.
constexpr ShaderName kDecalP[voWaveSet7::kNumDecalPShaders] = {
    {voShaderID::ps_CbaseAbase, "ps_CbaseAbase"},   {voShaderID::ps_CalphaAbase, "ps_CalphaAbase"},
    {voShaderID::ps_CalphaAMult, "ps_CalphaAMult"}, {voShaderID::ps_CalphaAadd, "ps_CalphaAadd"},
    {voShaderID::ps_CaddAbase, "ps_CaddAbase"},     {voShaderID::ps_CaddAMult, "ps_CaddAMult"},
    {voShaderID::ps_CaddAAdd, "ps_CaddAAdd"},       {voShaderID::ps_CmultAbase, "ps_CmultAbase"},
    {voShaderID::ps_CmultAMult, "ps_CmultAMult"},   {voShaderID::ps_CmultAAdd, "ps_CmultAAdd"},
    {voShaderID::ps_WaveDecEnv, "ps_WaveDecEnv"},
};

// Overwrites every flag word. Where the bits already on a layer must survive, as for decals and
// ripples, the code ORs into the current flags instead.
void ISetState(voLayer* lay, uint32_t blend, uint32_t clamp, uint32_t shade, uint32_t z,
               uint32_t misc) {
    lay->SetBlendFlags(blend);
    lay->SetClampFlags(clamp);
    lay->SetShadeFlags(shade);
    lay->SetZFlags(z);
    lay->SetMiscFlags(misc);
}

// The rows that the shore and ripple shaders both expect in registers 13 to 16: sine series,
// cosine series, multiples of pi and handy numbers. The decal shaders want the same rows from
// register 10 and set them on their own.
void ISetRows(voShader* sh) {
    sh->SetVector(13, 1.f, -1.f / 6.f, 1.f / 120.f, -1.f / 5040.f);       // S
    sh->SetVector(14, 1.f, -0.5f, 1.f / 24.f, -1.f / 720.f);              // C
    sh->SetVector(15, 0.0024867959f, 1.5707964f, 3.1415927f, 6.2831855f); // P
    sh->SetVector(16, 0.f, 0.5f, 1.f, 2.f);                               // K
}

// The bottom of a layer's chain as a plain layer, or null.
voLayer* IBottom(voLayerInterface* lay) {
    // Null when the bottom of the chain is some other kind of layer, so callers must test the
    // result. No reference is taken.
    return lay ? voLayer::ConvertNoRef(lay->BottomOfStack()) : nullptr;
}

// Heights, attenuation slopes and minimum attenuation of the state now.
void ISetDepthRows(voShader* sh, size_t reg, const voFixedWaterState7& st) {
    const float h = st.fWaterHeight.Value();
    const crVector3 off = st.fWaterOffset.Value();
    const crVector3 mx = st.fMaxAtten.Value();
    const crVector3 mn = st.fMinAtten.Value();
    const crVector3 fall = st.fDepthFalloff.Value();
    // A height of 10 with offsets (-1, 0, 2) gives 9, 10, 12 and, in the last place, the plain
    // height 10.
    sh->SetVector(reg, h + off.fX, h + off.fY, h + off.fZ, h);
    // The slope is the attenuation gained per unit of depth: from 0 to 1 over a falloff of 4 gives
    // 0.25. The falloffs are taken to be non-zero.
    sh->SetVector(reg + 1, (mx.fX - mn.fX) / fall.fX, (mx.fY - mn.fY) / fall.fY,
                  (mx.fZ - mn.fZ) / fall.fZ, 1.f);
    sh->SetVector(reg + 2, mn.fX, mn.fY, mn.fZ, 0.f);
}

// Hands onMaterial the material of every span of every object that draws,
// the spans open read-only meanwhile. Walks its own copy of the objects: a
// conversion may change the set's lists.
template <typename Fn>
void IForEachSpanMaterial(voAccessGeometry* access, std::vector<voSceneObject*> objects,
                          Fn onMaterial) {
    for (voSceneObject* so : objects) {
        // Null objects and objects without a draw interface are skipped.
        voDrawInterface* di = so ? so->GetVolatileDrawInterface() : nullptr;
        if (!di)
            continue;
        std::vector<voAccessSpan> spans;
        access->OpenRO(di, spans);
        for (voAccessSpan& acc : spans) {
            if (acc.fMaterial)
                onMaterial(acc.fMaterial);
        }
        // Every span is closed again, including those without a material.
        for (voAccessSpan& acc : spans)
            access->Close(acc);
    }
}

} // namespace

// ---- Shores ----

void voWaveSet7::ICheckShoreMaterials() {
    // The geometry access, the key and the resource manager are all needed before anything can be
    // built; without them the call does nothing.
    voAccessGeometry* access = voAccessGeometry::Instance();
    if (!access || !GetKey() || !crgResMgr::ResMgr())
        return;
    IForEachSpanMaterial(access, fShores, [this](crGMaterial* mat) {
        // All passes are made together when the first shore material turns up, so testing the
        // first target is enough. They must exist before the conversion, which puts their targets
        // on the layers as textures.
        if (!fGraphShoreRT[0]) {
            for (uint32_t p = 0; p < kGraphShorePasses; ++p)
                ICreateGraphShore(p);
        }
        IConvertShoreMaterial(mat);
    });
}

// Builds one off-screen shore pass: a material of graph, bubble and edge layers with a shader
// pair, a strip that carries it, a target and the request that draws the strip into the target.
// The three textures are made by the first pass and shared by the others.
void voWaveSet7::ICreateGraphShore(uint32_t p) {
    const ST::string name = GetKey()->GetName();
    auto* mat = new crGMaterial;
    INewKey(ST::format("{}_{}_{}", name, "GraphShoreMat", p), mat);
    // Later steps use the local pointer, so this reference only has to reach the member for other
    // code.
    IRef(mat, kRefGraphShoreMat, int32_t(p));

    auto plainColours = [](voLayer* lay, uint32_t uvw) {
        lay->SetAmbientColor(crColorRGBA(0.f, 0.f, 0.f, 1.f));
        lay->SetRuntimeColor(crColorRGBA(1.f, 1.f, 1.f, 1.f));
        lay->SetOpacity(1.f);
        lay->SetUVWSrc(uvw);
    };

    voLayer* graph = ICreateBlankLayer("Graph", int(p));
    // The graph layer starts the pass and overwrites the target. V is clamped because its texture
    // is a one-way ramp that must not wrap from the last row to the first.
    ISetState(graph, 0, kClampV, kShadeWhiteNoFog, kZNoReadWrite, kMiscRestart);
    plainColours(graph, 0);
    if (!fGraphShoreTex) {
        ICreateBlankTex("Graph", 1, 512, kRefGraphShoreTex);
        // The member is read back because the reference sent by ICreateBlankTex fills it. If it
        // stayed null, the fill is skipped.
        if (voMipmap* tex = fGraphShoreTex) {
            uint32_t rowBytes = 0;
            uint8_t* base = tex->GetLevelPtr(0, nullptr, nullptr, &rowBytes);
            for (uint32_t i = 0; i < 512 && base; ++i) {
                // White throughout, with the shape in alpha. Rows 0 to 4 are clear; rows 5 to 208
                // rise from 1 to 253, as 255 * 1 / 205 and 255 * 204 / 205 in whole numbers; rows
                // 209 to 409 are full; the rest are clear again.
                uint32_t texel = 0x00FFFFFF;
                if (i >= 5 && i <= 208)
                    texel = ((255 * (i - 4) / 205) << 24) | 0x00FFFFFF;
                else if (i >= 209 && i <= 409)
                    texel = 0xFFFFFFFF;
                *reinterpret_cast<uint32_t*>(base + i * rowBytes) = texel;
            }
            tex->MakeDirty();
        }
    }
    ISetAsTexture(graph, fGraphShoreTex);
    mat->AddLayerViaNotify(graph);

    voLayer* bubble = ICreateBlankLayer("Bubble", int(p));
    // Not clamped, since the bubble texture is drawn to tile in both directions.
    ISetState(bubble, kBlendAlpha, 0, kShadeWhiteNoFog, kZNoReadWrite, 0);
    plainColours(bubble, 0);
    if (!fBubbleShoreTex) {
        ICreateBlankTex("Bubble", 128, 128, kRefBubbleShoreTex);
        // Must follow the creation, as the refill works on the member.
        IRefillBubbleShoreTex();
    }
    ISetAsTexture(bubble, fBubbleShoreTex);
    mat->AddLayerViaNotify(bubble);

    voLayer* edge = ICreateBlankLayer("Edge", int(p));
    // Clamped in V like the graph layer, so the foam line shows once and does not repeat.
    ISetState(edge, kBlendAlpha, kClampV, kShadeWhiteNoFog, kZNoReadWrite, 0);
    plainColours(edge, 0);
    if (!fEdgeShoreTex) {
        ICreateBlankTex("Edge", 1, 512, kRefEdgeShoreTex);
        IRefillEdgeShoreTex();
    }
    ISetAsTexture(edge, fEdgeShoreTex);
    mat->AddLayerViaNotify(edge);

    // Comes after all three layers are in the material, because the shaders are handed out by
    // index 0 to 2.
    IAddShaderToLayers(mat, 0, 2, voLayRefMsg::kVertexShader, ICreateGraphVShader(p));
    IAddShaderToLayers(mat, 0, 2, voLayRefMsg::kPixelShader, ICreateGraphPShader(p));

    IInitGraph(p);

    // A strip across the pass: x from -1 to 1, the shore wave's profile
    // carried in the normals.
    auto* draw = new voDrawableSpans;
    INewKey(ST::format("{}_{}_{}", name, "GraphShore", p), draw);
    fGraphShoreDraw[p] = draw;
    IRef(draw, kRefGraphShoreDraw, int32_t(p));
    std::vector<crPoint3> pos(512);
    std::vector<crVector3> norm(512);
    // Makes 256 columns of two vertices. x runs from 2 * 0 / 255 - 1 = -1 to 2 * 255 / 255 - 1 =
    // 1. The normal's x is 0 on the lower edge and 1 on the upper, so a shader can tell the edges
    // apart.
    for (uint32_t i = 0; i < 256; ++i) {
        const float x = 2.f * float(i) / 255.f - 1.f;
        pos[2 * i] = crPoint3(x, -1.f, 0.5f);
        norm[2 * i] = crVector3(0.f, 0.f, 1.f);
        pos[2 * i + 1] = crPoint3(x, 1.f, 0.5f);
        norm[2 * i + 1] = crVector3(1.f, 0.f, 1.f);
    }
    std::vector<uint16_t> idx;
    // 256 columns make 255 quads, that is 510 triangles of three indices.
    idx.reserve(510 * 3);
    // For d = 0 the triangles are 0-2-1 and 1-2-3. The last step, d = 508, reaches vertex 511, the
    // end of the arrays.
    for (uint16_t d = 0; d <= 508; d += 2) {
        for (uint16_t v : {d, uint16_t(d + 2), uint16_t(d + 1), uint16_t(d + 1), uint16_t(d + 2),
                           uint16_t(d + 3)})
            idx.push_back(v);
    }
    // No UVWs are passed, which fits the graph vertex shader's input format of 0.
    voDrawableGenerator::GenerateDrawable(512, pos.data(), norm.data(), nullptr, 0, nullptr, false,
                                          nullptr, uint32_t(idx.size()), idx.data(), mat,
                                          crMatrix44(), false, nullptr, draw);

    voRenderTarget* rt = ICreateTransferRenderTarget(ST::format("Graph_{}", p));
    // This reference fills the slot that tells the passes exist and that the shore layers take as
    // their texture.
    IRef(rt, kRefGraphShoreRT, int32_t(p));
    // Last, because the request needs both the finished strip and the target.
    ISetSendingRequest(fGraphReq[p], fGraphReqMsg[p], rt, draw);
}

// Makes the shader on the first call and returns the member, not the local pointer, so the result
// is what the reference stored.
voShader* voWaveSet7::ICreateGraphVShader(uint32_t p) {
    if (!fGraphVShader[p]) {
        voShader* vs = INewShader(ST::format("{}_GraphVS_{}", GetKey()->GetName(), p), false,
                                  voShaderID::vs_WaveGraph2, 8, 0, kRefGraphVShader, int32_t(p));
        vs->SetVector(0, 0.f, 0.5f, 1.f, 2.f);
        // The values are 1/(2 pi), pi/2, pi and 2 pi, for folding an angle into one turn before
        // the cosine series of register 5 is applied.
        vs->SetVector(4, 0.15915494f, 1.5707964f, 3.1415927f, 6.2831855f);
        vs->SetVector(5, 1.f, -0.5f, 1.f / 24.f, -1.f / 720.f);
    }
    return fGraphVShader[p];
}

// This shader takes no constants, so it is the same for each pass apart from its name.
voShader* voWaveSet7::ICreateGraphPShader(uint32_t p) {
    if (!fGraphPShader[p])
        INewShader(ST::format("{}_GraphPS_{}", GetKey()->GetName(), p), true,
                   voShaderID::ps_WaveGraph, 0, 0, kRefGraphPShader, int32_t(p));
    return fGraphPShader[p];
}

// One shader serves every shore material. Its presence on a material's first layer is also the
// mark by which IConvertShoreMaterial knows finished ones.
voShader* voWaveSet7::ICreateShoreVShader() {
    if (!fShoreVShader) {
        voShader* vs = INewShader(ST::format("{}_ShoreVS", GetKey()->GetName()), false,
                                  voShaderID::vs_ShoreLeave7, 33, 1, kRefShoreVShader, 0);
        vs->SetVector(10, -0.22222222f, 0.5f, 0.f, 0.f);
        ISetRows(vs);
        // The pipeline fills these registers. They have to stay clear of register 10 and of 13 to
        // 16, which are written here.
        vs->SetNumPipeConsts(5);
        vs->SetPipeConst(0, voPipeConst::kWorldToNDC, 0);
        vs->SetPipeConst(1, voPipeConst::kTex3x4_0, 19);
        vs->SetPipeConst(2, voPipeConst::kLocalToWorld, 25);
        vs->SetPipeConst(3, voPipeConst::kLayRuntime, 4);
        vs->SetPipeConst(4, voPipeConst::kFogSet, 11);
    }
    return fShoreVShader;
}

voShader* voWaveSet7::ICreateShorePShader() {
    if (!fShorePShader)
        INewShader(ST::format("{}_ShorePS", GetKey()->GetName()), true, voShaderID::ps_ShoreLeave6,
                   0, 0, kRefShorePShader, 0);
    return fShorePShader;
}

// Gives a shore material at least three layers, points them at the three pass targets and attaches
// the shore shaders. The shaders go on last, so the test at the top passes only for a material
// that has been through all the steps.
void voWaveSet7::IConvertShoreMaterial(crGMaterial* mat) {
    voLayerInterface* first = mat->GetLayer(0);
    if (fShoreVShader && first && first->GetVertexShader() == fShoreVShader)
        return;

    // Layers that exist are kept and only the missing ones are appended: a one-layer material
    // gains positions 1 and 2.
    for (size_t pos = mat->GetNumLayers(); pos < 3; ++pos) {
        auto* lay = new voLayer;
        const ST::string matName = mat->GetKey() ? mat->GetKey()->GetName() : ST::string();
        INewKey(ST::format("{}_lay_{}", matName, pos), lay);
        lay->SetAmbientColor(crColorRGBA(0.f, 0.f, 0.f, 1.f));
        lay->SetRuntimeColor(crColorRGBA(1.f, 1.f, 1.f, 1.f));
        lay->SetOpacity(1.f);
        mat->AddLayerViaNotify(lay);
    }

    for (uint32_t k = 0; k < kGraphShorePasses; ++k) {
        voLayerInterface* top = mat->GetLayer(k);
        // On the first layer the bottom of the chain is changed, so whatever is stacked on it
        // stays. The others are taken only if they are plain layers themselves.
        voLayer* lay = k == 0 ? IBottom(top) : voLayer::ConvertNoRef(top);
        if (!lay)
            continue;
        // No layer writes depth, and the first also has the IncLayer bit set.
        ISetState(lay, kBlendAlpha, kClampV, kShadeWhiteNoShade, k == 0 ? kZIncNoWrite : kZNoWrite,
                  kMiscTwoSided);
        ISetAsTexture(lay, fGraphShoreRT[k]);
        // Layer k reads UVW set k, so each pass gets its own coordinates.
        lay->SetUVWSrc(k);
    }

    IAddShaderToLayers(mat, 0, -1, voLayRefMsg::kVertexShader, ICreateShoreVShader());
    IAddShaderToLayers(mat, 0, -1, voLayRefMsg::kPixelShader, ICreateShorePShader());
}

// Redraws the foam texture in two steps: bubbles first darken the alpha of a white image, then
// alpha is used to mix the two state colours. The remake flag is cleared on every way out, so a
// request does not stay pending when there is no texture.
void voWaveSet7::IRefillBubbleShoreTex() {
    voMipmap* tex = fBubbleShoreTex;
    if (!tex) {
        fTrialUpdate &= ~kRemakeBubble;
        return;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowBytes = 0;
    uint8_t* base = tex->GetLevelPtr(0, &width, &height, &rowBytes);
    if (base && width && height) {
        auto texel = [&](uint32_t x, uint32_t y) -> uint32_t& {
            return *(reinterpret_cast<uint32_t*>(base + y * rowBytes) + x);
        };
        // Full alpha means no bubble yet; the loop below only ever lowers it.
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x)
                texel(x, y) = 0xFFFFFFFF;
        }

        // A wispiness of 0 gives 1024 bubbles and 1 gives 6000. Negative results become 0, and
        // very large ones stop at the limit.
        const int64_t count = std::clamp<int64_t>(
            IWhole(fState.fWispiness.Value() * 4976.f + 1024.f), 0, kMaxBubbles);
        constexpr float kDark = 0.8f;
        constexpr float kRange = 1.f - kDark;
        for (int64_t n = 0; n < count; ++n) {
            const int32_t cx = int32_t(fRand.RandZeroToOne() * float(width));
            const int32_t cy = int32_t(fRand.RandZeroToOne() * float(height));
            // The radius is at least 2, so the division below cannot be by zero.
            const int32_t r = int32_t(fRand.RandZeroToOne() * 3.f + 2.f);
            const float invR2 = 1.f / float(r * r);
            for (int32_t dy = -r; dy < r; ++dy) {
                for (int32_t dx = -r; dx < r; ++dx) {
                    // The width is added before the remainder, because a negative operand would
                    // give a negative index. With width 128, centre 1 and offset -3 the texel is
                    // 126, so bubbles wrap round the edges and the texture tiles.
                    const uint32_t x = uint32_t((cx + dx + int32_t(width)) % int32_t(width));
                    const uint32_t y = uint32_t((cy + dy + int32_t(height)) % int32_t(height));
                    uint32_t& t = texel(x, y);
                    // The factor is 0.8 at the centre and rises with the squared distance to 1 at
                    // the rim. For radius 4, an offset of 2 gives 0.8 + 0.2 * 4/16 = 0.85. Corners
                    // of the square lie beyond the rim and stay at 1.
                    const float f =
                        kDark + kRange * std::min(1.f, float(dx * dx + dy * dy) * invR2);
                    // Overlapping bubbles multiply: two centres on one texel take it from 255 to
                    // 204 and then to 163.
                    const auto alpha = uint32_t(float(t >> 24) * f);
                    t = (t & 0x00FFFFFF) | (alpha << 24);
                }
            }
        }

        // Second step: untouched texels get the maximum colour, and the darker ones move towards
        // the minimum colour.
        const crColorRGBA lo = fState.fMinColor.Value();
        const crColorRGBA hi = fState.fMaxColor.Value();
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                uint32_t& t = texel(x, y);
                const float a = float(t >> 24) / 255.f;
                const crColorRGBA c = lo * (1.f - a) + hi * a;
                // The bubble alpha is used up here; the stored alpha comes from the mixed colour
                // like the other channels.
                t = (IChannel(c.a * 255.99f) << 24) | (IChannel(c.r * 255.99f) << 16) |
                    (IChannel(c.g * 255.99f) << 8) | IChannel(c.b * 255.99f);
            }
        }
        tex->MakeDirty();
    }
    fTrialUpdate &= ~kRemakeBubble;
}

// Draws one soft band across the texture, brightest in the middle. As in the bubble refill, the
// remake flag is cleared even when there is no texture.
void voWaveSet7::IRefillEdgeShoreTex() {
    voMipmap* tex = fEdgeShoreTex;
    if (!tex) {
        fTrialUpdate &= ~kRemakeEdge;
        return;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowBytes = 0;
    uint8_t* base = tex->GetLevelPtr(0, &width, &height, &rowBytes);
    if (base) {
        // Half the band's width: with 512 rows and a radius of 1 it is about 13 rows.
        const int32_t b = IWhole(float(height) * 0.025f * fState.fEdgeRadius.Value());
        // The band is centred four fifths of the way along, about row 410 of 512, close to where
        // the graph texture's full part ends.
        const int32_t c = IWhole(float(height) * 0.8f);
        const float opac = fState.fEdgeOpac.Value();
        for (uint32_t j = 0; j < height; ++j) {
            const int64_t dist = std::abs(int64_t(j) - c);
            uint32_t v = 0;
            // A radius that yields no rows leaves the whole texture at zero, and this test also
            // guards the division.
            if (b > 0 && dist < b) {
                // The fade is squared: halfway out f is 0.5, so with an opacity of 1 the value is
                // about 64 of 255.
                const float f = 1.f - float(dist) / float(b);
                v = IChannel(f * f * opac * 255.9f);
            }
            auto* row = reinterpret_cast<uint32_t*>(base + j * rowBytes);
            // The same value goes into all four channels, so the colour is already scaled by its
            // alpha.
            for (uint32_t x = 0; x < width; ++x)
                row[x] = (v << 24) | (v << 16) | (v << 8) | v;
        }
        tex->MakeDirty();
    }
    fTrialUpdate &= ~kRemakeEdge;
}

// ---- Decals ----

voShader* voWaveSet7::ICreateDecalVShader(DecalVType t) {
    // Types outside the table give null, which IConvertDecalMaterial tests for.
    if (t < 0 || t >= kNumDecalVShaders)
        return nullptr;
    // Returns the existing shader, or null when there is none and nothing can be keyed.
    if (fDecalVShaders[t] || !GetKey() || !crgResMgr::ResMgr())
        return fDecalVShaders[t];
    voShader* vs = INewShader(ST::format("{}_{}", GetKey()->GetName(), kDecalV[t].fName), false,
                              kDecalV[t].fID, 38, kDecalVInput[t], kRefDecVShader, t);
    vs->SetVector(10, 1.f, -1.f / 6.f, 1.f / 120.f, -1.f / 5040.f);
    vs->SetVector(11, 1.f, -0.5f, 1.f / 24.f, -1.f / 720.f);
    vs->SetVector(12, 0.0024867959f, 1.5707964f, 3.1415927f, 6.2831855f);
    vs->SetVector(13, 0.f, 0.5f, 1.f, 2.f);
    // Set to the water state at creation, as the shader is made only once for each type.
    ISetDepthRows(vs, 22, fState);
    vs->SetVector(25, 0.1f, 0.f, 0.f, 0.f);
    const uint32_t xforms = kDecalVXforms[t];
    // Five constants are common to every kind and one follows for each layer transform, so the
    // total is 6 or 7.
    vs->SetNumPipeConsts(5 + xforms);
    vs->SetPipeConst(0, voPipeConst::kWorldToNDC, 0);
    vs->SetPipeConst(1, voPipeConst::kLocalToWorld, 18);
    vs->SetPipeConst(2, voPipeConst::kLayRuntime, 26);
    vs->SetPipeConst(3, voPipeConst::kCamPosWorld, 27);
    vs->SetPipeConst(4, voPipeConst::kFogSet, 29);
    for (uint32_t j = 0; j < xforms; ++j) {
        vs->SetPipeConst(5 + j, static_cast<voPipeConst::Type>(voPipeConst::kTex2x4_0 + j),
                         uint16_t(14 + j));
    }
    return vs;
}

// Works like the vertex version, but the pixel shaders need neither constants nor pipe constants.
voShader* voWaveSet7::ICreateDecalPShader(DecalPType t) {
    if (t < 0 || t >= kNumDecalPShaders)
        return nullptr;
    if (fDecalPShaders[t] || !GetKey() || !crgResMgr::ResMgr())
        return fDecalPShaders[t];
    return INewShader(ST::format("{}_{}", GetKey()->GetName(), kDecalP[t].fName), true,
                      kDecalP[t].fID, 0, 0, kRefDecPShader, t);
}

void voWaveSet7::ICheckDecalMaterials() {
    voAccessGeometry* access = voAccessGeometry::Instance();
    if (!access || !GetKey() || !crgResMgr::ResMgr())
        return;
    IForEachSpanMaterial(access, fDecals, [this](crGMaterial* mat) { IConvertDecalMaterial(mat); });
}

// Follows every layer with three entries of one shared environment layer. Layers A and B first
// become A B E E E, then A E E E B E E E. Working from the last layer back keeps the indices of
// those still to do unchanged.
void voWaveSet7::ISetupDecalEnvLayers(crGMaterial* mat) {
    voLayer* env = nullptr;
    const size_t count = mat->GetNumLayers();
    for (size_t i = count; i-- > 0;) {
        if (voLayer* lay = IBottom(mat->GetLayer(i))) {
            // Each original layer starts its own pass, made up of itself and the three environment
            // entries after it.
            lay->SetMiscFlags(lay->GetMiscFlags() | crGMatState::kMiscRestartPassHere);
            lay->SetBlendFlags(crGMatState::kBlendAddColorTimesAlpha);
        }
        const bool firstPass = !env;
        if (firstPass) {
            // Created on the first round only. It is appended at the end, which on that round is
            // index i + 1. The blend set next replaces the signed add that the water material
            // uses.
            env = ICreateTotalEnvLayer(fEnvMap, mat, 3, "Dec");
            env->SetBlendFlags(kBlendAlpha);
        }
        // Three entries of the one environment layer follow each layer.
        for (size_t at : {i + 1, i + 2, i + 3}) {
            if (firstPass && at == i + 1)
                continue; // the new layer already sits there
            if (!mat->GetKey() || !env->GetKey())
                continue;
            // The insert flag makes room at the index instead of replacing the layer there.
            crgResMgr::ResMgr()->SendRef(
                env->GetKey(),
                new voMatRefMsg(mat->GetKey(), voRefMsg::kOnRequest, int32_t(at),
                                voMatRefMsg::kLayer | voMatRefMsg::kInsert),
                voRefFlags::kActiveRef);
        }
    }
}

// Chooses a vertex and a pixel shader from the layer setup, and can run again on a finished
// material without changing it. Setups that match no case keep the shaders they have, but their
// depth flags are still adjusted.
void voWaveSet7::IConvertDecalMaterial(crGMaterial* mat) {
    voLayerInterface* first = mat->GetLayer(0);
    auto isEnv = [&]() {
        voLayerInterface* l0 = mat->GetLayer(0);
        return l0 && (l0->GetShadeFlags() & crGMatState::kShadeEnvironMap) != 0;
    };

    // Vertex shader.
    int vType = -1;
    // The shade flag on the first layer marks an environment decal. A true result also means that
    // layer 0 exists, so first can be used inside.
    if (isEnv()) {
        voShader* envVS = fDecalVShaders[kDecalVEnv];
        // The shader on the first layer shows that the environment entries are already in place.
        // Without this test each check would insert another three after every layer.
        if (!(envVS && first->GetVertexShader() == envVS))
            ISetupDecalEnvLayers(mat);
        if (isEnv())
            vType = kDecalVEnv;
    }
    if (vType < 0) {
        // A second layer that reads UVW set 0 shares the first layer's coordinates, and one that
        // reads set 1 has its own. Other layer counts or sources get no vertex shader.
        const size_t n = mat->GetNumLayers();
        if (n == 1) {
            vType = kDecalV1Lay;
        } else if (n == 2 && mat->GetLayer(1)) {
            const uint32_t uvw = mat->GetLayer(1)->GetUVWSrc();
            if (uvw == 0)
                vType = kDecalV2Lay11;
            else if (uvw == 1)
                vType = kDecalV2Lay12;
        }
    }
    if (vType >= 0) {
        voShader* vs = ICreateDecalVShader(DecalVType(vType));
        // Only the first layer is compared; IAddShaderToLayers skips any other layer that already
        // has the shader.
        if (vs && mat->GetLayer(0) && mat->GetLayer(0)->GetVertexShader() != vs)
            IAddShaderToLayers(mat, 0, -1, voLayRefMsg::kVertexShader, vs);
    }

    // Decals lie on the water: drawn over it, never hiding what follows.
    for (size_t i = 0; i < mat->GetNumLayers(); ++i) {
        // ORed in, so the layer's other depth bits stay, and repeating it has no further effect.
        if (voLayer* lay = IBottom(mat->GetLayer(i)))
            lay->SetZFlags(lay->GetZFlags() | kZIncNoWrite);
    }

    // Pixel shader.
    int pType = -1;
    // Counted again, because the environment setup may have added layers.
    const size_t n = mat->GetNumLayers();
    if (isEnv()) {
        pType = kDecalPEnv;
    } else if (n == 1) {
        pType = kDecalPBB;
    } else if (n == 2 && mat->GetLayer(1)) {
        // The low bits say how the second layer's colour combines: 2 by alpha, 4 by multiplying, 8
        // by adding. 0x4000 and 0x8000 do the same for alpha, multiplied or added. So 0x4008 adds
        // colour and multiplies alpha. No blend bit at all counts as alpha, and a mix such as 2
        // with 8 finds no case.
        switch (mat->GetLayer(1)->GetBlendFlags() & kDecalBlendMask) {
        case 0:
        case 2:
            pType = kDecalPaB;
            break;
        case 4:
            pType = kDecalPMB;
            break;
        case 8:
            pType = kDecalPAB;
            break;
        case 0x4002:
            pType = kDecalPaM;
            break;
        case 0x4004:
            pType = kDecalPMM;
            break;
        case 0x4008:
            pType = kDecalPAM;
            break;
        case 0x8002:
            pType = kDecalPaA;
            break;
        case 0x8004:
            pType = kDecalPMA;
            break;
        case 0x8008:
            pType = kDecalPAA;
            break;
        default:
            break;
        }
    }
    // Types stay at -1 when nothing matched, and the material then keeps its pixel shader.
    if (pType >= 0) {
        voShader* ps = ICreateDecalPShader(DecalPType(pType));
        if (ps && mat->GetLayer(0) && mat->GetLayer(0)->GetPixelShader() != ps)
            IAddShaderToLayers(mat, 0, -1, voLayRefMsg::kPixelShader, ps);
    }
}

// ---- Ripples ----

bool voWaveSet7::SetupRippleMat(crGMaterial* mat, const voRipVSConsts& ripConsts) {
    // Returns true when the material carries the ripple shaders, now or from an earlier call, and
    // false when there is no material or nothing can be keyed.
    if (!mat)
        return false;
    voLayerInterface* first = mat->GetLayer(0);
    // Tested before the key, so a material that is already set up succeeds in any case.
    if (fRipVShader && first && first->GetVertexShader() == fRipVShader)
        return true;
    // Everything made here is keyed in the wave set's page.
    if (!GetKey() || !crgResMgr::ResMgr())
        return false;

    for (size_t i = 0; i < mat->GetNumLayers(); ++i) {
        if (voLayer* lay = IBottom(mat->GetLayer(i)))
            lay->SetZFlags(lay->GetZFlags() | kZIncNoWrite);
    }

    // The shader is shared by all ripple materials and made once, so the constants passed by the
    // first caller stay in it; later calls do not rewrite them here.
    if (!fRipVShader) {
        voShader* vs = INewShader(ST::format("{}_RipVS", GetKey()->GetName()), false,
                                  voShaderID::vs_WaveRip7, 36, 1, kRefRipVShader, 0);
        ISetRows(vs);
        // Fills registers 30 to 32; the ripple's own constants follow in 33 to 35.
        ISetDepthRows(vs, 30, fState);
        vs->SetVector(33, ripConsts.fC1U, ripConsts.fC2U, ripConsts.fC1V, ripConsts.fC2V);
        // The last value turns the time between decay and life into a 0 to 1 fade: a life of 8 and
        // a decay of 6 give 0.5. The two must differ.
        vs->SetVector(34, ripConsts.fInitAtten, 0.f, ripConsts.fLife,
                      1.f / (ripConsts.fLife - ripConsts.fDecay));
        // The ramp is stored with its inverse, so it must not be zero.
        vs->SetVector(35, ripConsts.fRamp, 1.f / ripConsts.fRamp, 0.1f, 0.f);
        vs->SetNumPipeConsts(4);
        vs->SetPipeConst(0, voPipeConst::kWorldToNDC, 0);
        vs->SetPipeConst(1, voPipeConst::kCamPosWorld, 17);
        vs->SetPipeConst(2, voPipeConst::kLocalToWorld, 25);
        vs->SetPipeConst(3, voPipeConst::kFogSet, 4);
    }
    // The member is passed rather than the local pointer, as the shader may stem from an earlier
    // call.
    IAddShaderToLayers(mat, 0, -1, voLayRefMsg::kVertexShader, fRipVShader);

    if (!fRipPShader)
        INewShader(ST::format("{}_RipPS", GetKey()->GetName()), true, voShaderID::ps_WaveRip, 0, 0,
                   kRefRipPShader, 0);
    IAddShaderToLayers(mat, 0, -1, voLayRefMsg::kPixelShader, fRipPShader);
    return true;
}
