// voWaveSet7: the water materials of the targets - the environment map,
// the off-screen bump composite with its cosine texture and normal-bias
// noise, the four-layer water material and their shaders - and the object
// making helpers that the shore and decal builders share.
#include "voDrawable/voWaveSet7.h"

#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDrawable/voAccessGeometry.h"
#include "voDrawable/voDrawableGenerator.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voSpan.h"
#include "voGImage/voMipmap.h"
#include "voMessage/voDynamicEnvMapMsg.h"
#include "voMessage/voMatRefMsg.h"
#include "voMessage/voRenderRequestMsg.h"
#include "voPipeline/voDynamicEnvMap.h"
#include "voPipeline/voRenderRequest.h"
#include "voPipeline/voRenderTarget.h"
#include "voScene/voPageTreeMgr.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"
#include "voSurface/voShader.h"

#include <cmath>

namespace {

// Upper end of the angle range that the cosine texture covers along its width.
constexpr float kTwoPi = 6.2831855f;

// Layer words used by the builders.
constexpr uint32_t kShadeWhiteNoFog = 0x20242; // ReallyNoFog | White | NoShade | NoProjectors
// Used by the bias layers, which set their ambient and runtime colours themselves.
constexpr uint32_t kShadeNoFog = 0x20042;      // the same without White
constexpr uint32_t kShadeNoShade = 0x42;       // NoShade | NoProjectors
// Holds kZNoWrite (0x10) plus bit 0x08. The off-screen layers use it, because a flat composite
// quad has no depth to test or keep.
constexpr uint32_t kZNoReadWrite = 0x18;
constexpr uint32_t kZNoWrite = 0x10;
constexpr uint32_t kMiscRestart = 0x8000;
constexpr uint32_t kMiscTwoSided = 4;
constexpr uint32_t kBlendAlpha = 2;
constexpr uint32_t kBlendAdd = 8;
constexpr uint32_t kBlendAddSigned = 0x400;

// Native span properties of a water target: run-time lit, reverse sorted,
// not preshaded, no projectors, no shadows.
constexpr int kWaterSpanProps = 0xC0460;

// Replaces all five flag words whole, so bits that a reused layer carried before are gone
// afterwards. ICreateTotalLayer counts on this when it takes over a material's own first layer.
void ISetState(voLayer* lay, uint32_t blend, uint32_t clamp, uint32_t shade, uint32_t z,
               uint32_t misc) {
    lay->SetBlendFlags(blend);
    lay->SetClampFlags(clamp);
    lay->SetShadeFlags(shade);
    lay->SetZFlags(z);
    lay->SetMiscFlags(misc);
}

// The shared page tree of the off-screen composites: it holds no scene
// nodes, so a request over it draws only its clear drawable.
voPageTreeMgr* IEmptyPageTree() {
    // A function static is built on the first call and then shared by the requests of every wave
    // set, so nothing may be added to it.
    static voPageTreeMgr empty;
    return &empty;
}

// The channels are not masked here. A value above 255 would spill into the channel above it, so
// callers pass 0 to 255. For example (255, 0x80, 0x40, 255) gives 0xFF8040FF.
uint32_t IARGB(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

} // namespace

// ---- Making objects ----

voKey voWaveSet7::INewKey(const ST::string& name, crKeyedObject* obj) const {
    // The new object lands in the same location as the wave set's own key. GetKey() is used
    // unchecked, which is why the public paths test the key and the resource manager before they
    // build anything.
    return crgResMgr::ResMgr()->NewKey(name, obj, GetKey()->GetUoid().GetLocation(),
                                       voLoadMask::kAlways);
}

// Asks for an active reference from the wave set to the object, tagged with the member kind and
// its array index. Callers such as ICreateBumpMipmapPS read the member straight after this call,
// so the code counts on the notification having stored the object by then. The type must fit in a
// signed byte.
void voWaveSet7::IRef(crKeyedObject* obj, RefType type, int32_t which) const {
    crgResMgr::ResMgr()->SendRef(
        obj->GetKey(),
        new voGenRefMsg(GetKey(), voRefMsg::kOnRequest, which, static_cast<int8_t>(type)),
        voRefFlags::kActiveRef);
}

// The key name joins the set's name, the given name and the index, so "Graph" and 1 in a set named
// Sea give Sea_Graph_1. No reference from the wave set is requested; the layer is held by the
// material that it is added to.
voLayer* voWaveSet7::ICreateBlankLayer(const char* name, int which) {
    auto* lay = new voLayer; // its one reference goes to the key
    INewKey(ST::format("{}_{}_{}", GetKey()->GetName(), name, which), lay);
    return lay;
}

// Makes a single-level 32-bit texture and hands it to the member that the type names. The texels
// are not written here: the caller fills them through the member and then calls MakeDirty. There
// is no index in the name, so a name serves one texture per set.
voMipmap* voWaveSet7::ICreateBlankTex(const char* name, uint32_t width, uint32_t height,
                                      RefType type) {
    auto* mip = new voMipmap(width, height, voMipmap::kARGB32Config, 1, voBitmap::kUncompressed,
                             voBitmap::kRGB8888);
    INewKey(ST::format("{}_{}", GetKey()->GetName(), name), mip);
    IRef(mip, type, 0);
    return mip;
}

// Attaches the bitmap by a reference message addressed to the layer rather than by a direct
// setter. A missing layer, bitmap or key leaves the layer as it was, so a texture that does not
// exist yet must be attached later by another call.
void voWaveSet7::ISetAsTexture(voLayer* lay, voBitmap* tex) const {
    if (!lay || !tex || !tex->GetKey())
        return;
    crgResMgr::ResMgr()->SendRef(
        tex->GetKey(),
        new voLayRefMsg(lay->GetKey(), voRefMsg::kOnRequest, 0, voLayRefMsg::kTexture),
        voRefFlags::kActiveRef);
}

// Gives the shader to layers first to last, both included. A last of -1 means up to the end: on a
// four-layer material (0, -1) covers 0 to 3. On an empty material last becomes -1 and the loop
// does not run.
void voWaveSet7::IAddShaderToLayers(crGMaterial* mat, int first, int last, uint8_t type,
                                    voShader* shader) const {
    if (!mat || !shader || !shader->GetKey())
        return;
    const int count = static_cast<int>(mat->GetNumLayers());
    if (last < 0 || last > count - 1)
        last = count - 1;
    if (first < 0)
        first = 0;
    for (int i = first; i <= last; ++i) {
        voLayerInterface* top = mat->GetLayer(size_t(i));
        // The shader belongs on the plain layer at the bottom of the chain, beneath anything
        // stacked on it.
        voLayer* lay = top ? voLayer::ConvertNoRef(top->BottomOfStack()) : nullptr;
        if (!lay || !lay->GetKey())
            continue;
        // Prevents a second reference to the same shader. It matters for decals, where one
        // environment layer sits at several indices and the loop meets it again and again.
        if (lay->GetVertexShader() == shader || lay->GetPixelShader() == shader)
            continue;
        crgResMgr::ResMgr()->SendRef(
            shader->GetKey(),
            new voLayRefMsg(lay->GetKey(), voRefMsg::kOnCreate, 0, static_cast<int8_t>(type)),
            voRefFlags::kActiveRef);
    }
}

// Keys the shader first, since IRef needs its key, and sends the reference last. Callers then set
// constants on the returned pointer or use the member that the reference filled. numConsts must
// cover the highest register in use: the bump vertex shader asks for 5 and uses registers 0 to 4.
voShader* voWaveSet7::INewShader(const ST::string& name, bool pixel, uint32_t id, size_t numConsts,
                                 uint8_t input, RefType type, int32_t which) {
    auto* sh = new voShader;
    INewKey(name, sh);
    sh->SetIsPixelShader(pixel);
    sh->SetNumConsts(numConsts);
    sh->SetDecl(id);
    sh->SetInputFormat(input);
    sh->SetOutputFormat(0);
    IRef(sh, type, which);
    return sh;
}

// Makes a square 32-bit target that can be sampled as a texture, with a viewport over its whole
// area. It sends no reference from the wave set: the shore code adds one itself, while the bump
// composite is found again through its request.
voRenderTarget* voWaveSet7::ICreateTransferRenderTarget(const ST::string& name) {
    auto* rt = new voRenderTarget(voBitmap::kIsTexture | voBitmap::kIsOrtho, kCompositeSize,
                                  kCompositeSize, 32, 0, 0);
    rt->SetViewport(uint16_t(0), uint16_t(0), uint16_t(kCompositeSize), uint16_t(kCompositeSize));
    INewKey(ST::format("{}_{}", GetKey()->GetName(), name), rt);
    return rt;
}

// Builds a request that draws one flat drawable into the target. The page tree is empty, so the
// clear drawable is the whole picture, and the identity transforms leave its vertices in the
// coordinates of the view box.
voRenderRequest* voWaveSet7::ICreateRenderRequest(voRenderTarget* target,
                                                  voDrawableSpans* draw) const {
    auto* req = new voRenderRequest;
    req->SetPageTreeMgr(IEmptyPageTree());
    req->SetClearDrawable(draw);
    req->SetRenderTarget(target);
    // The screen size must follow the target, or the picture would not cover it exactly.
    req->GetViewTransform().SetScreenSize(uint16_t(target->GetWidth()),
                                          uint16_t(target->GetHeight()));
    req->SetPriority(-100.f);
    const crMatrix44 ident;
    req->SetLocalTransform(ident, ident);
    req->SetCameraTransform(ident, ident);
    req->SetOrthogonal(true);
    // The box spans -1 to 1 in x and y and 0 to 2 in z. The composite quad and the shore strips
    // span the same x and y at z = 0.5, so they fill the target and lie inside the depth range.
    req->GetViewTransform().SetView(crPoint3(-1.f, -1.f, 0.f), crPoint3(1.f, 1.f, 2.f));
    return req;
}

// Request and message are replaced as a pair, because the message is built around one particular
// request. The old ones are released first; null slots simply receive their first pair. The set
// owns one reference to each.
void voWaveSet7::ISetSendingRequest(voRenderRequest*& req, voRenderRequestMsg*& msg,
                                    voRenderTarget* target, voDrawableSpans* draw) {
    if (req)
        req->UnRef();
    if (msg)
        msg->UnRef();
    req = ICreateRenderRequest(target, draw);
    msg = new voRenderRequestMsg(GetKey(), req);
}

// ---- Building ----

void voWaveSet7::ICheckMaterials() {
    // Everything made here is keyed in the wave set's page.
    if (!GetKey() || !crgResMgr::ResMgr())
        return;
    // Targets go first because they create the environment map, which the decal conversion then
    // puts on its environment layers.
    ICheckTargetMaterials();
    ICheckShoreMaterials();
    ICheckDecalMaterials();
}

// Walks the spans of every target, builds the shared objects when the first material turns up,
// converts each material and gathers the world bounds. It can run repeatedly: the shared objects
// are made once, and a material that already has the water layers is passed over.
void voWaveSet7::ICheckTargetMaterials() {
    voAccessGeometry* access = voAccessGeometry::Instance();
    if (!access || !GetKey() || !crgResMgr::ResMgr())
        return;

    // Starting from empty bounds lets the first span define them, and lets the code below tell
    // whether any span contributed.
    crBounds3Ext bounds;
    bounds.MakeEmpty();
    for (size_t t = 0; t < GetNumTargets(); ++t) {
        voSceneObject* so = GetTarget(t);
        voDrawInterface* di = so ? so->GetVolatileDrawInterface() : nullptr;
        if (!di)
            continue;
        // The spans stay open while their materials are converted and are closed together below.
        std::vector<voAccessSpan> spans;
        access->OpenRO(di, spans);
        for (voAccessSpan& acc : spans) {
            if (crGMaterial* mat = acc.fMaterial) {
                // Created on the first span that has a material, so a set whose targets have none
                // builds neither the map nor the composite.
                if (!fEnvMap)
                    ICreateEnvMap();
                // The order matters here. The material needs its key and its place in fBumpMat
                // before layers can be added, the cosine texture must exist before the bump layers
                // take it, the bias layers must follow the bump layers, and the drawable comes
                // last because it is generated with the finished material.
                if (!fBumpMat) {
                    auto* bump = new crGMaterial;
                    INewKey(ST::format("{}_BumpMatPS", GetKey()->GetName()), bump);
                    fBumpMat = bump;
                    ICreateBumpMipmapPS();
                    ICreateBumpLayers();
                    if (!fBiasLayer[0])
                        ICreateBiasLayers();
                    IRef(bump, kRefBumpMat, 0);
                    ICreateBumpDrawable();
                }
                // The UVW count counts only for the first material converted, since it becomes the
                // input format of a vertex shader that is made once and shared.
                IConvertTargetMaterial(mat, uint8_t(acc.AccessVtx().fNumUVWsPerVert));
            }
            if (acc.fWorldBounds)
                bounds.Union(acc.fWorldBounds);
        }
        for (voAccessSpan& acc : spans)
            access->Close(acc);

        // Marks each mesh in every drawable that is a span drawable, whether or not its spans had
        // a material.
        for (size_t d = 0; d < di->GetNumDrawables(); ++d) {
            if (auto* spansDraw = voDrawableSpans::ConvertNoRef(di->GetDrawable(d)))
                spansDraw->SetNativeProperty(di->GetDrawableMeshIndex(d), kWaterSpanProps, true);
        }
    }

    // Only x and y come from the meshes. The z range is the water height plus and minus 5, so a
    // height of 20 gives 15 to 25 however flat or tall the mesh is. Without any bounds the
    // previous entry stays.
    if (bounds.GetType() == kBoundsNormal) {
        const float h = GetHeight();
        const crPoint3 lo(bounds.GetMins().fX, bounds.GetMins().fY, h - 5.f);
        const crPoint3 hi(bounds.GetMaxs().fX, bounds.GetMaxs().fY, h + 5.f);
        if (fTargBnds.empty())
            fTargBnds.emplace_back();
        fTargBnds[0].Reset(&lo);
        fTargBnds[0].Union(&hi);
    }
}

// The map takes the wave set's own name and is stored in fEnvMap directly. Centre, far distance
// and refresh rate are all set before Init.
void voWaveSet7::ICreateEnvMap() {
    auto* env = new voDynamicEnvMap(uint16_t(fEnvSize), uint16_t(fEnvSize), 32, 24, 0);
    INewKey(GetKey()->GetName(), env);
    fEnvMap = env;
    env->SetPosition(fState.fEnvCenter.Value());
    // The far distance is set by a message handed straight to the map. It is not sent through a
    // dispatcher, so the reference made by new has to be dropped here.
    auto* cmd = new voDynamicEnvMapMsg;
    cmd->fCmd = voDynamicEnvMapMsg::kSetYon;
    cmd->fYon = 10000.f;
    env->MsgReceive(cmd);
    cmd->UnRef();
    // The state's value is divided by six, so 3 becomes a rate of 0.5.
    env->SetRefreshRate(fState.fEnvRefresh.Value() / 6.f);
    // Registers for the render message and sets the requests up; the map
    // submits them on its first render message.
    env->Init();
}

// Makes one layer per texture wave, grouped into passes that each have their own shader pair.
// Layer index and wave index are the same number: with four layers a pass, pass 1 owns layers and
// waves 4 to 7.
void voWaveSet7::ICreateBumpLayers() {
    const ST::string name = GetKey()->GetName();
    for (uint32_t k = 0; k < kNumBumpShaders; ++k) {
        for (uint32_t i = k * kBumpPerPass; i < (k + 1) * kBumpPerPass; ++i) {
            auto* lay = new voLayer;
            INewKey(ST::format("{}_BumpLayerPS_{}", name, i), lay);
            // The very first layer overwrites what the target held, and every later one adds to
            // it, so the composite becomes the sum of the waves.
            const uint32_t blend = i == 0 ? 0 : kBlendAdd;
            // The first layer of each group starts a new pass, which keeps the groups in step with
            // their shaders.
            const uint32_t misc = i % kBumpPerPass == 0 ? kMiscRestart : 0;
            ISetState(lay, blend, 0, kShadeWhiteNoFog, kZNoReadWrite, misc);
            lay->SetAmbientColor(crColorRGBA(0.f, 0.f, 0.f, 1.f));
            lay->SetRuntimeColor(crColorRGBA(1.f, 1.f, 1.f, 1.f));
            lay->SetOpacity(1.f);
            lay->SetUVWSrc(0);
            // The rows (a, b) and (-b, a) turn and scale the texture coordinates evenly, so the
            // cosine runs along the wave's direction at its length.
            const TexWaveDesc& w = fTexWaves[i];
            crMatrix44 xfm;
            xfm.fMap[0][0] = w.fRotScale00;
            xfm.fMap[0][1] = w.fRotScale01;
            xfm.fMap[1][0] = -w.fRotScale01;
            xfm.fMap[1][1] = w.fRotScale00;
            // The phase goes into row 0, column 3 every frame.
            lay->SetTransform(xfm, false);
            ISetAsTexture(lay, fCosineLUT);
            // Layers must be added in wave order, because the shaders are given out by layer index
            // below.
            fBumpMat->AddLayerViaNotify(lay);
            fBumpLayers[i] = lay;
        }

        if (!fBumpVShader[k]) {
            voShader* vs =
                INewShader(ST::format("{}_BumpVS_{}", name, k), false, voShaderID::vs_CompCosines,
                           5, 1, kRefBumpVShader, int32_t(k));
            // Register 4 holds handy numbers for the shader. Registers 0 to 3 are left to the
            // pipeline, which fills them from the transforms of the pass's four layers, so the
            // moving phase gets through without new constants.
            vs->SetVector(4, 0.f, 0.5f, 1.f, 2.f);
            vs->SetNumPipeConsts(4);
            vs->SetPipeConst(0, voPipeConst::kTex1x4_0, 0);
            vs->SetPipeConst(1, voPipeConst::kTex1x4_1, 1);
            vs->SetPipeConst(2, voPipeConst::kTex1x4_2, 2);
            vs->SetPipeConst(3, voPipeConst::kTex1x4_3, 3);
        }
        if (!fBumpPShader[k]) {
            voShader* ps =
                INewShader(ST::format("{}_BumpPS_{}", name, k), true, voShaderID::ps_MoreCosines, 6,
                           0, kRefBumpPShader, int32_t(k));
            // Each wave is weighted by a quarter of its direction, negated, so four waves with
            // unit directions cannot add up to more than 1. A direction of (0.6, 0.8) gives -0.15
            // and -0.2.
            for (uint32_t r = 0; r < kBumpPerPass; ++r) {
                const TexWaveDesc& w = fTexWaves[k * kBumpPerPass + r];
                ps->SetVector(r, -0.25f * w.fDirX, -0.25f * w.fDirY, 1.f, 1.f);
            }
            ps->SetVector(4, 0.25f, 0.25f, 0.25f, 1.f);
        }
        // The shaders are attached outside the creation tests, so new layers get them even when
        // the shaders already existed.
        const int first = int(k * kBumpPerPass);
        const int last = first + int(kBumpPerPass) - 1;
        IAddShaderToLayers(fBumpMat, first, last, voLayRefMsg::kVertexShader, fBumpVShader[k]);
        IAddShaderToLayers(fBumpMat, first, last, voLayRefMsg::kPixelShader, fBumpPShader[k]);
    }
}

// Fills a texture with random red and green values and lays it twice over the finished bump sum as
// one more pass. Appending to fBumpMat puts that pass after the wave passes.
void voWaveSet7::ICreateBiasLayers() {
    const ST::string name = GetKey()->GetName();
    auto* noise = new voMipmap(64, 64, voMipmap::kARGB32Config, 1, voBitmap::kUncompressed,
                               voBitmap::kRGB8888);
    INewKey(ST::format("{}_BiasBitPS", name), noise);
    uint32_t rowBytes = 0;
    uint8_t* base = noise->GetLevelPtr(0, nullptr, nullptr, &rowBytes);
    for (uint32_t x = 0; x < 64; ++x) {
        // The test on base leaves the texture unfilled when the level has no memory.
        for (uint32_t y = 0; y < 64 && base; ++y) {
            const float r1 = fRand.RandMinusOneToOne();
            const float r2 = fRand.RandMinusOneToOne();
            // Maps -1..1 to 0..255: -1 gives 0, 0 gives 127 and 1 gives 255. The factor just below
            // 256 makes the steps equally wide without ever reaching 256.
            const auto red = static_cast<uint32_t>((r1 + 1.f) / 2.f * 255.999f);
            const auto green = static_cast<uint32_t>((r2 + 1.f) / 2.f * 255.999f);
            // Rows are found by the byte stride, which need not equal 64 texels.
            auto* texel = reinterpret_cast<uint32_t*>(base + y * rowBytes) + x;
            *texel = IARGB(255, red & 0xFF, green & 0xFF, 255);
        }
    }
    noise->MakeDirty();

    for (int i = 0; i < 2; ++i) {
        auto* lay = new voLayer;
        INewKey(ST::format("{}_Bias_{}", name, i), lay);
        // The first of the two layers starts the pass and the second shares it; both add to what
        // the wave passes left.
        ISetState(lay, kBlendAdd, 0, kShadeNoFog, kZNoReadWrite, i == 0 ? kMiscRestart : 0);
        lay->SetAmbientColor(crColorRGBA(0.25f, 0.25f, 0.f, 0.f));
        lay->SetRuntimeColor(crColorRGBA(0.f, 0.f, 0.f, 0.f));
        lay->SetOpacity(0.f);
        lay->SetUVWSrc(0);
        ISetAsTexture(lay, noise);
        fBiasLayer[size_t(i)] = lay;
    }
    if (!fBiasVShader) {
        voShader* vs = INewShader(ST::format("{}_BiasVS", name), false, voShaderID::vs_BiasNormals,
                                  6, 1, kRefBiasVShader, 0);
        vs->SetVector(0, 1.f, 0.f, 0.f, 0.f);
        vs->SetVector(1, 0.f, 1.f, 0.f, 0.f);
        vs->SetVector(2, 1.f, 0.f, 0.f, 0.f);
        vs->SetVector(3, 0.f, 1.f, 0.f, 0.f);
        vs->SetVector(4, 0.f, 0.5f, 1.f, 2.f);
        // Scales the noise by n * 0.5 / (n + 4), which levels off: n = 4 gives 0.25, and large
        // values approach 0.5.
        const float n = fState.fSpecVec.Value().fX;
        const float k = n * 0.5f / (n + 4.f);
        vs->SetVector(5, k, k, 0.f, 1.f);
    }
    if (!fBiasPShader)
        INewShader(ST::format("{}_BiasPS", name), true, voShaderID::ps_BiasNormals, 0, 0,
                   kRefBiasPShader, 0);
    // The layers are not in a material yet, so IAddShaderToLayers cannot be used. The same checks
    // are repeated here, and each layer joins the material with its shaders attached.
    for (voLayer* lay : fBiasLayer) {
        for (auto [type, shader] :
             {std::pair<uint8_t, voShader*>{voLayRefMsg::kVertexShader, fBiasVShader},
              {voLayRefMsg::kPixelShader, fBiasPShader}}) {
            if (shader && shader->GetKey() && lay->GetVertexShader() != shader &&
                lay->GetPixelShader() != shader) {
                crgResMgr::ResMgr()->SendRef(
                    shader->GetKey(),
                    new voLayRefMsg(lay->GetKey(), voRefMsg::kOnCreate, 0, int8_t(type)),
                    voRefFlags::kActiveRef);
            }
        }
        fBumpMat->AddLayerViaNotify(lay);
    }
}

// Makes the quad that the composite request draws. fBumpMat must already hold its layers, because
// the drawable is generated with it.
void voWaveSet7::ICreateBumpDrawable() {
    auto* draw = new voDrawableSpans;
    INewKey(ST::format("{}_BumpDraw", GetKey()->GetName()), draw);
    const crPoint3 pos[4] = {
        {-1.f, -1.f, 0.5f}, {-1.f, 1.f, 0.5f}, {1.f, 1.f, 0.5f}, {1.f, -1.f, 0.5f}};
    const crVector3 norm[4] = {
        {0.f, 0.f, -1.f}, {0.f, 0.f, -1.f}, {0.f, 0.f, -1.f}, {0.f, 0.f, -1.f}};
    // Half a texel in, so that the composite samples texel centres.
    constexpr float kHalf = 1.f / 512.f;
    // The offset is added at both ends, so u and v still span exactly one repeat. Half of 1/256 is
    // 1/512.
    const crPoint3 uvw[4] = {{kHalf, kHalf, 0.f},
                             {kHalf, 1.f + kHalf, 0.f},
                             {1.f + kHalf, 1.f + kHalf, 0.f},
                             {1.f + kHalf, kHalf, 0.f}};
    // Two triangles, 1-0-2 and 2-0-3, share the diagonal and wind the same way.
    const uint16_t idx[6] = {1, 0, 2, 2, 0, 3};
    voDrawableGenerator::GenerateDrawable(4, pos, norm, uvw, 1, nullptr, false, nullptr, 6, idx,
                                          fBumpMat, crMatrix44(), false, nullptr, draw);
    IRef(draw, kRefBumpDraw, 0);
}

// Turns a target's material into the water material: three layers that sample the bump composite,
// then one environment layer. The first layer is kept, as its colour is the water tint.
// fFixedLayers holds the layers of the material converted last.
void voWaveSet7::IConvertTargetMaterial(crGMaterial* mat, uint8_t numUVWs) {
    if (fFixedLayers[3] && mat->GetNumLayers() == 4 && mat->GetLayer(3) == fFixedLayers[3])
        return; // already a water material

    // Down to the first layer, last first; the material drops each at once.
    for (size_t i = mat->GetNumLayers(); i-- > 1;) {
        // With four layers i takes 3, 2 and 1. Going from the end keeps the lower indices right
        // while layers drop out.
        voLayerInterface* lay = mat->GetLayer(i);
        if (!lay || !lay->GetKey() || !mat->GetKey())
            continue;
        crgResMgr::ResMgr()->SendRef(
            lay->GetKey(),
            new voMatRefMsg(mat->GetKey(), voRefMsg::kOnRemove, int32_t(i), voMatRefMsg::kLayer),
            voRefFlags::kActiveRef);
    }

    // One composite target and one request serve every water material: the
    // bump composite is the same for all of them.
    voRenderTarget* comp = fBumpReq ? fBumpReq->GetRenderTarget() : nullptr;
    if (!comp)
        comp = ICreateTransferRenderTarget("CompRT");

    // Read before the new layers are made, since ICreateTotalLayer gives them this tint.
    if (voLayerInterface* first = mat->GetLayer(0))
        fState.fWaterTint.Set(first->GetRuntimeColor());

    // The first call reuses the layer that was kept, and the next two append at 1 and 2. The
    // environment layer must then come fourth, because the test at the top looks for it at index
    // 3.
    for (int w = 0; w < 3; ++w)
        fFixedLayers[size_t(w)] = ICreateTotalLayer(comp, mat, w);
    fFixedLayers[3] = ICreateTotalEnvLayer(fEnvMap, mat, 3, "Fix");

    // Made once, after the composite target exists. Later materials find the same target through
    // this request.
    if (!fBumpReq)
        ISetSendingRequest(fBumpReq, fBumpReqMsg, comp, fBumpDraw);

    // Shaders come after the layers, so that the range 0 to -1 reaches all four.
    ICreateFixedShaders(numUVWs);
    IAddShaderToLayers(mat, 0, -1, voLayRefMsg::kVertexShader, fFixedVShader);
    IAddShaderToLayers(mat, 0, -1, voLayRefMsg::kPixelShader, fFixedPShader);
}

void voWaveSet7::ICreateFixedShaders(uint8_t numUVWs) {
    const ST::string name = GetKey()->GetName();
    if (!fFixedVShader) {
        voShader* vs = INewShader(ST::format("{}_FixedVS", name), false,
                                  voShaderID::vs_WaveFixedFin7, 37, numUVWs, kRefFixedVShader, 0);
        // Taylor coefficients, for sine here and for cosine in the next register: sin x = x -
        // x^3/6 + x^5/120 - x^7/5040. The last three values of register 15 are pi/2, pi and 2 pi.
        vs->SetVector(13, 1.f, -1.f / 6.f, 1.f / 120.f, -1.f / 5040.f);
        vs->SetVector(14, 1.f, -0.5f, 1.f / 24.f, -1.f / 720.f);
        vs->SetVector(15, 0.0024867959f, 1.5707964f, 3.1415927f, 6.2831855f);
        vs->SetVector(16, 0.f, 0.5f, 1.f, 2.f);
        // The pipe constants below name the registers that the pipeline fills. They must stay
        // clear of 13 to 16, which are written once here.
        vs->SetNumPipeConsts(5);
        vs->SetPipeConst(0, voPipeConst::kWorldToNDC, 0);
        vs->SetPipeConst(1, voPipeConst::kCamPosWorld, 17);
        vs->SetPipeConst(2, voPipeConst::kLocalToWorld, 21);
        vs->SetPipeConst(3, voPipeConst::kLayRuntime, 4);
        vs->SetPipeConst(4, voPipeConst::kFogSet, 28);
    }
    if (!fFixedPShader)
        INewShader(ST::format("{}_FixedPS", name), true, voShaderID::ps_WaveFixed, 0, 0,
                   kRefFixedPShader, 0);
}

// Returns layer number which of the material, reusing the plain layer that is there or appending a
// new one. Calls must therefore go in rising order.
voLayer* voWaveSet7::ICreateTotalLayer(voBitmap* target, crGMaterial* mat, int which) {
    voLayer* lay = nullptr;
    if (voLayerInterface* top = mat->GetLayer(size_t(which)))
        lay = voLayer::ConvertNoRef(top->BottomOfStack());
    // Only a new layer gets colours; a reused one keeps its own, while flags, transform and
    // texture are set in both cases.
    if (!lay) {
        lay = new voLayer;
        INewKey(ST::format("{}_{}LayerPS_{}", GetKey()->GetName(), "Fix", which), lay);
        lay->SetAmbientColor(crColorRGBA(0.f, 0.f, 0.f, 1.f));
        lay->SetRuntimeColor(fState.fWaterTint.Value());
        lay->SetOpacity(1.f);
        mat->AddLayerViaNotify(lay);
    }
    // The first layer blends over the scene with default depth handling. The later ones add signed
    // values on top and leave the depth that it wrote alone.
    if (which == 0)
        ISetState(lay, kBlendAlpha, 0, kShadeNoShade, 0, kMiscTwoSided);
    else
        ISetState(lay, kBlendAddSigned, 0, kShadeNoShade, kZNoWrite, kMiscTwoSided);
    lay->SetUVWSrc(uint32_t(which));
    lay->SetTransform(crMatrix44(), true);
    ISetAsTexture(lay, target);
    return lay;
}

// Always appends at the end. The argument which sets only the name and the UVW source, not the
// position: decals pass 3 whatever their layer count.
voLayer* voWaveSet7::ICreateTotalEnvLayer(voBitmap* envMap, crGMaterial* mat, int which,
                                          const char* prefix) {
    auto* lay = new voLayer;
    INewKey(ST::format("{}_{}_EnvLayerPS_{}", GetKey()->GetName(), prefix, which), lay);
    ISetState(lay, kBlendAddSigned, 0, kShadeNoShade, kZNoWrite, 0);
    lay->SetAmbientColor(crColorRGBA(0.f, 0.f, 0.f, 1.f));
    lay->SetRuntimeColor(crColorRGBA(1.f, 1.f, 1.f, 1.f));
    lay->SetOpacity(1.f);
    lay->SetUVWSrc(uint32_t(which));
    lay->SetTransform(crMatrix44(), true);
    ISetAsTexture(lay, envMap);
    mat->AddLayerViaNotify(lay);
    return lay;
}

// ---- The cosine texture ----

voMipmap* voWaveSet7::ICreateBumpMipmapPS() {
    // The texture is made once but refilled on every call, so a changed chop value takes effect.
    if (!fCosineLUT && GetKey() && crgResMgr::ResMgr()) {
        auto* mip = new voMipmap(kCompositeSize, 1, voMipmap::kARGB32Config, 8,
                                 voBitmap::kUncompressed, voBitmap::kRGB8888);
        INewKey(ST::format("{}_BumpBitPS", GetKey()->GetName()), mip);
        IRef(mip, kRefCosineLUT, 0);
    }
    if (fCosineLUT)
        IRefillBumpMipmapPS(fCosineLUT);
    return fCosineLUT;
}

// Each level is computed from the formula at its own width rather than averaged from the level
// above.
void voWaveSet7::IRefillBumpMipmapPS(voMipmap* mip) {
    const double chop = fState.fTexState.fChop.Value();
    for (uint8_t k = 0; k < mip->GetNumLevels() && k < 8; ++k) {
        uint32_t width = 0;
        uint8_t* row = mip->GetLevelPtr(k, &width);
        // A width of 1 would divide by zero when the angle is worked out.
        if (!row || width < 2)
            continue;
        auto* texels = reinterpret_cast<uint32_t*>(row);
        for (uint32_t i = 0; i < width; ++i) {
            // The first and last texels both stand for the same angle. A width of 4 gives 0, 2
            // pi/3, 4 pi/3 and 2 pi.
            const float a = float(i) / float(width - 1) * kTwoPi;
            const double s = std::sin(double(a));
            const double c = std::cos(double(a));
            // The power of the raised sine narrows the slope around the crest. A chop of 0 leaves
            // a plain cosine; a chop of 1 at angle 0 gives 0.5, stored as about 192.
            const double v = std::pow(s * 0.5 + 0.5, chop) * c;
            // Only the lowest 8 bits are kept; a chop of any float must not
            // turn the conversion undefined.
            const auto b = static_cast<uint32_t>(IWhole((v * 0.5 + 0.5) * 255.999));
            texels[i] = IARGB(255, b & 0xFF, b & 0xFF, 255);
        }
    }
    mip->MakeDirty();
}
