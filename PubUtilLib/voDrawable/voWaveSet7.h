// voWaveSet7: one water surface - the waves, the buoys floating on them and
// the materials, textures and shaders that draw them.
//
// A multi-target modifier whose targets carry the water meshes. It keeps a
// tweakable water state (voFixedWaterState7), runs four geometric waves and
// sixteen texture (bump) waves from it, floats its buoys by impulse and
// damping messages to their physicals, and on the first evaluation (and on
// every age-loaded notice) turns its targets', shores' and decals' materials
// into water materials driven by its own shaders. Every frame the water is
// in view it advances the waves, moves the bump layers, sends its off-screen
// render requests and writes the wave parameters into the shaders'
// constant registers.
//
// Ownership: every material, layer, shader, texture, drawable and render
// target it makes is keyed in its own page and held by the resource
// manager; the pointers here are borrowed and filled by reference messages
// (a consumer tests each for null). The wave set owns its render requests
// (one reference each) and the request messages it sends again each frame.
// Buoys, shores, decals and the reference object are scene objects it does
// not hold.
//
// Main thread only: everything runs inside message delivery.
#pragma once

#include "CoreLib/crBounds.h"
#include "CoreLib/voRandom.h"
#include "vnKeyedObject/voKey.h"
#include "voDrawable/voFixedWaterState7.h"
#include "voDrawable/voWaveSetBase.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class crGMaterial;
class voBitmap;
class voDrawableSpans;
class voDynaDecalMgr;
class voGenRefMsg;
class voGraphPlate;
class voLayer;
class voMipmap;
class voPipeline;
class voRenderRequest;
class voRenderRequestMsg;
class voRenderTarget;
class voSceneObject;
class voShader;
class voStatusLog;

// One geometric wave.
struct voWorldWaveData7 {
    crPoint3 fDir; // x, y the unit direction, z 0
    float fLength = 0.f;
    float fFreq = 0.f;  // 2 pi / length
    float fPhase = 0.f; // radians, never wrapped
    float fAmplitude = 0.f;
};
struct voWorldWave7 : public voWorldWaveData7 {};

class voWaveSet7 : public voWaveSetBase {
    VO_CREATABLE(voWaveSet7, voWaveSetBase)
public:
    // ---- Sizes ----
    static constexpr uint32_t kNumWaves = 4;
    static constexpr uint32_t kNumTexWaves = 16;
    static constexpr uint32_t kNumWindDep = 5;
    static constexpr uint32_t kBumpPerPass = 4;
    static constexpr uint32_t kNumBumpShaders = 4;
    static constexpr uint32_t kCompositeSize = 256;
    static constexpr uint32_t kGraphShorePasses = 3;

    // Modifier flag bits.
    enum { kHasRefObject = 16, kHasBuoys = 17 };

    // fTrialUpdate bits: work for the next render pass or evaluation.
    enum : uint32_t {
        kUpdateWaveKs = 0x1,
        kRemakeBubble = 0x2,
        kRemakeEdge = 0x4,
        kReRenderEnvMap = 0x8,
        kReInitWaves = 0x10,
    };

    // Types of the generic reference messages it receives.
    enum RefType {
        kRefDynaDecalMgr = 0,
        kRefBuoy = 1,
        kRefBumpMat = 2,
        kRefBumpDraw = 3,
        kRefBumpVShader = 4,
        kRefBumpPShader = 5,
        kRefBiasVShader = 6,
        kRefBiasPShader = 7,
        kRefRipVShader = 8,
        kRefRipPShader = 9,
        kRefShoreVShader = 10,
        kRefShorePShader = 11,
        kRefFixedVShader = 12,
        kRefFixedPShader = 13,
        kRefGraphShoreTex = 14,
        kRefBubbleShoreTex = 15,
        kRefEdgeShoreTex = 16,
        kRefGraphShoreMat = 17,
        kRefGraphShoreDraw = 18,
        kRefGraphVShader = 19,
        kRefGraphPShader = 20,
        kRefGraphShoreRT = 21,
        kRefShore = 22,
        kRefDecal = 23,
        kRefDecVShader = 24,
        kRefDecPShader = 25,
        kRefEnvMap = 26,
        kRefCosineLUT = 27,
        kRefRefObj = 28,
    };

    enum voDrawProperties { kDisable = 0, kNumProps = 1 };

    // Decal shader kinds.
    enum DecalVType {
        kDecalV1Lay = 0,
        kDecalV2Lay11 = 1,
        kDecalV2Lay12 = 2,
        kDecalVEnv = 3,
        kNumDecalVShaders = 4
    };
    enum DecalPType {
        kDecalPBB = 0,
        kDecalPaB = 1,
        kDecalPaM = 2,
        kDecalPaA = 3,
        kDecalPAB = 4,
        kDecalPAM = 5,
        kDecalPAA = 6,
        kDecalPMB = 7,
        kDecalPMM = 8,
        kDecalPMA = 9,
        kDecalPEnv = 10,
        kNumDecalPShaders = 11
    };

    // One texture wave.
    struct TexWaveDesc {
        float fPhase = 0.f; // cycles, kept in (-1, 1)
        float fAmp = 0.f;
        float fLen = 0.f; // texels
        float fFreq = 0.f;
        float fDirX = 0.f;
        float fDirY = 0.f;
        float fRotScale00 = 0.f; // the whole-number wave vector
        float fRotScale01 = 0.f;
    };
    struct TexWaveWindDep {
        float fWindSpeed = 0.f;
        float fHeight = 0.f;
        float fSpecular = 0.f;
    };
    // One shore wave pass.
    struct GraphState {
        float fAge = 0.f;
        float fInvLife = 0.f;
        float fUOff = 0.f;
        float fFreq[4] = {};
        float fPhase[4] = {};
        float fAmp[4] = {};
    };

    // Defaults installed, waves initialised.
    voWaveSet7();
    ~voWaveSet7() override;

    // ---- voWaveSetBase ----
    int32_t IShoreRef() const override { return kRefShore; }
    int32_t IDecalRef() const override { return kRefDecal; }
    bool SetupRippleMat(crGMaterial* mat, const voRipVSConsts& ripConsts) override;
    float GetHeight() const override { return fState.fWaterHeight.Value(); }
    crVector3 GetWindDir() const override { return fState.fWindDir.Value(); }

    // ---- Modifier ----
    // All work is done on messages.
    bool IEval(double secs, float delSecs, uint32_t dirty) override;
    bool MsgReceive(voMessage* msg) override;

    // ---- Record ----
    // The multi-modifier record, the state, shore, decal and map keys, then
    // the reference object and the buoys when their flags say so. Counts
    // that the bytes left cannot hold refuse the rest of the record.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // ---- Buoys ----
    void AddBuoy(const voKey& key);
    void RemoveBuoy(const voKey& key);

    // ---- State setters: the new value and a blend time in seconds ----
    void SetGeoMaxLength(float v, float secs = 0.f) { fState.fGeoState.fMaxLength.Set(v, secs); }
    void SetGeoMinLength(float v, float secs = 0.f) { fState.fGeoState.fMinLength.Set(v, secs); }
    void SetGeoAmpOverLen(float v, float secs = 0.f) { fState.fGeoState.fAmpOverLen.Set(v, secs); }
    void SetGeoChop(float v, float secs = 0.f) { fState.fGeoState.fChop.Set(v, secs); }
    void SetGeoAngleDev(float v, float secs = 0.f) { fState.fGeoState.fAngleDev.Set(v, secs); }
    void SetTexMaxLength(float v, float secs = 0.f) { fState.fTexState.fMaxLength.Set(v, secs); }
    void SetTexMinLength(float v, float secs = 0.f) { fState.fTexState.fMinLength.Set(v, secs); }
    void SetTexAmpOverLen(float v, float secs = 0.f) { fState.fTexState.fAmpOverLen.Set(v, secs); }
    void SetTexChop(float v, float secs = 0.f) { fState.fTexState.fChop.Set(v, secs); }
    void SetTexAngleDev(float v, float secs = 0.f) { fState.fTexState.fAngleDev.Set(v, secs); }
    void SetRippleScale(float v, float secs = 0.f) { fState.fRippleScale.Set(v, secs); }
    void SetWindDir(const crVector3& v, float secs = 0.f) { fState.fWindDir.Set(v, secs); }
    void SetWaterHeight(float v, float secs = 0.f) { fState.fWaterHeight.Set(v, secs); }
    void SetWaterOffset(const crVector3& v, float secs = 0.f) { fState.fWaterOffset.Set(v, secs); }
    void SetDepthFalloff(const crVector3& v, float secs = 0.f) {
        fState.fDepthFalloff.Set(v, secs);
    }
    void SetMaxAtten(const crVector3& v, float secs = 0.f) { fState.fMaxAtten.Set(v, secs); }
    void SetMinAtten(const crVector3& v, float secs = 0.f) { fState.fMinAtten.Set(v, secs); }
    void SetWaterTint(const crColorRGBA& v, float secs = 0.f) { fState.fWaterTint.Set(v, secs); }
    void SetSpecularTint(const crColorRGBA& v, float secs = 0.f) {
        fState.fSpecularTint.Set(v, secs);
    }
    void SetEnvCenter(const crPoint3& v, float secs = 0.f) { fState.fEnvCenter.Set(v, secs); }
    void SetEnvRadius(float v, float secs = 0.f) { fState.fEnvRadius.Set(v, secs); }
    // One component each; the rest of the field keeps blending from where
    // it is now.
    void SetOpacOffset(float v, float secs = 0.f) { ISetX(fState.fWaterOffset, 0, v, secs); }
    void SetReflOffset(float v, float secs = 0.f) { ISetX(fState.fWaterOffset, 1, v, secs); }
    void SetWaveOffset(float v, float secs = 0.f) { ISetX(fState.fWaterOffset, 2, v, secs); }
    void SetOpacFalloff(float v, float secs = 0.f) { ISetX(fState.fDepthFalloff, 0, v, secs); }
    void SetReflFalloff(float v, float secs = 0.f) { ISetX(fState.fDepthFalloff, 1, v, secs); }
    void SetWaveFalloff(float v, float secs = 0.f) { ISetX(fState.fDepthFalloff, 2, v, secs); }
    void SetSpecularNoise(float v, float secs = 0.f) { ISetX(fState.fSpecVec, 0, v, secs); }
    void SetSpecularStart(float v, float secs = 0.f) { ISetX(fState.fSpecVec, 1, v, secs); }
    void SetSpecularEnd(float v, float secs = 0.f) { ISetX(fState.fSpecVec, 2, v, secs); }
    void SetWaterOpacity(float v, float secs = 0.f);
    void SetSpecularMute(float v, float secs = 0.f);

    // ---- State getters: the value of this moment ----
    float GetGeoMaxLength() const { return fState.fGeoState.fMaxLength.Value(); }
    float GetGeoMinLength() const { return fState.fGeoState.fMinLength.Value(); }
    float GetGeoAmpOverLen() const { return fState.fGeoState.fAmpOverLen.Value(); }
    float GetGeoChop() const { return fState.fGeoState.fChop.Value(); }
    float GetGeoAngleDev() const { return fState.fGeoState.fAngleDev.Value(); }
    float GetTexMaxLength() const { return fState.fTexState.fMaxLength.Value(); }
    float GetTexMinLength() const { return fState.fTexState.fMinLength.Value(); }
    float GetTexAmpOverLen() const { return fState.fTexState.fAmpOverLen.Value(); }
    float GetTexChop() const { return fState.fTexState.fChop.Value(); }
    float GetTexAngleDev() const { return fState.fTexState.fAngleDev.Value(); }
    float GetRippleScale() const { return fState.fRippleScale.Value(); }
    float GetWaterHeight() const { return fState.fWaterHeight.Value(); }
    crVector3 GetWaterOffset() const { return fState.fWaterOffset.Value(); }
    crVector3 GetDepthFalloff() const { return fState.fDepthFalloff.Value(); }
    crVector3 GetMaxAtten() const { return fState.fMaxAtten.Value(); }
    crVector3 GetMinAtten() const { return fState.fMinAtten.Value(); }
    crColorRGBA GetWaterTint() const { return fState.fWaterTint.Value(); }
    crColorRGBA GetSpecularTint() const { return fState.fSpecularTint.Value(); }
    crPoint3 GetEnvCenter() const { return fState.fEnvCenter.Value(); }
    float GetEnvRadius() const { return fState.fEnvRadius.Value(); }
    float GetOpacOffset() const { return GetWaterOffset().fX; }
    float GetReflOffset() const { return GetWaterOffset().fY; }
    float GetWaveOffset() const { return GetWaterOffset().fZ; }
    float GetOpacFalloff() const { return GetDepthFalloff().fX; }
    float GetReflFalloff() const { return GetDepthFalloff().fY; }
    float GetWaveFalloff() const { return GetDepthFalloff().fZ; }
    float GetSpecularNoise() const { return fState.fSpecVec.Value().fX; }
    float GetSpecularStart() const { return fState.fSpecVec.Value().fY; }
    float GetSpecularEnd() const { return fState.fSpecVec.Value().fZ; }
    float GetWaterOpacity() const { return GetWaterTint().a; }
    float GetSpecularMute() const { return GetSpecularTint().a; }

    // ---- Read-outs for the owner and the tests ----
    const voFixedWaterState7& GetState() const { return fState; }
    voFixedWaterState7& GetState() { return fState; }
    const crVector3& GetWindDirMember() const { return fWindDir; }
    const voWorldWave7& GetWorldWave(uint32_t i) const { return fWorldWaves[i]; }
    voWorldWave7& GetWorldWave(uint32_t i) { return fWorldWaves[i]; }
    const TexWaveDesc& GetTexWave(uint32_t i) const { return fTexWaves[i]; }
    TexWaveDesc& GetTexWave(uint32_t i) { return fTexWaves[i]; }
    const GraphState& GetGraphState(uint32_t p) const { return fGraphState[p]; }
    const TexWaveWindDep& GetWindDep(uint32_t i) const { return fWindDeps[i]; }
    float GetFreqMod(uint32_t i) const { return fFreqMod[i]; }
    void SetFreqMod(uint32_t i, float v) { fFreqMod[i] = v; }
    float GetTexWaveFade(uint32_t i) const { return fTexWaveFade[i]; }
    int32_t GetTransistor() const { return fTransistor; }
    float GetTransDel() const { return fTransDel; }
    float GetTransCountDown() const { return fTransCountDown; }
    void SetTransCountDown(float c) { fTransCountDown = c; }
    int32_t GetTexTrans() const { return fTexTrans; }
    float GetTexTransDel() const { return fTexTransDel; }
    float GetMaxLen() const { return fMaxLen; }
    uint32_t GetTrialUpdate() const { return fTrialUpdate; }
    void SetTrialUpdate(uint32_t bits) { fTrialUpdate |= bits; }
    double GetLastTime() const { return fLastTime; }
    voRandom& GetRand() { return fRand; }
    uint32_t GetEnvSize() const { return fEnvSize; }
    const std::vector<crBounds3Ext>& GetTargBnds() const { return fTargBnds; }
    std::vector<crBounds3Ext>& GetTargBnds() { return fTargBnds; }
    const std::vector<voSceneObject*>& GetBuoys() const { return fBuoys; }
    const std::vector<voSceneObject*>& GetShores() const { return fShores; }
    const std::vector<voSceneObject*>& GetDecals() const { return fDecals; }
    const std::vector<voDynaDecalMgr*>& GetDecalMgrs() const { return fDecalMgrs; }
    voSceneObject* GetRefObj() const { return fRefObj; }
    voBitmap* GetEnvMap() const { return fEnvMap; }
    crGMaterial* GetBumpMat() const { return fBumpMat; }
    voDrawableSpans* GetBumpDraw() const { return fBumpDraw; }
    voMipmap* GetCosineLUT() const { return fCosineLUT; }
    voLayer* GetBumpLayer(uint32_t i) const { return fBumpLayers[i]; }
    voLayer* GetBiasLayer(uint32_t i) const { return fBiasLayer[i]; }
    voShader* GetBumpVShader(uint32_t k) const { return fBumpVShader[k]; }
    voShader* GetBumpPShader(uint32_t k) const { return fBumpPShader[k]; }
    voShader* GetBiasVShader() const { return fBiasVShader; }
    voShader* GetBiasPShader() const { return fBiasPShader; }
    voShader* GetRipVShader() const { return fRipVShader; }
    voShader* GetRipPShader() const { return fRipPShader; }
    voShader* GetShoreVShader() const { return fShoreVShader; }
    voShader* GetFixedVShader() const { return fFixedVShader; }
    voShader* GetFixedPShader() const { return fFixedPShader; }
    voShader* GetDecalVShader(uint32_t t) const { return fDecalVShaders[t]; }
    voShader* GetDecalPShader(uint32_t t) const { return fDecalPShaders[t]; }
    voMipmap* GetGraphShoreTex() const { return fGraphShoreTex; }
    voMipmap* GetBubbleShoreTex() const { return fBubbleShoreTex; }
    voMipmap* GetEdgeShoreTex() const { return fEdgeShoreTex; }
    crGMaterial* GetGraphShoreMat(uint32_t p) const { return fGraphShoreMat[p]; }
    voDrawableSpans* GetGraphShoreDraw(uint32_t p) const { return fGraphShoreDraw[p]; }
    voRenderTarget* GetGraphShoreRT(uint32_t p) const { return fGraphShoreRT[p]; }
    voShader* GetGraphVShader(uint32_t p) const { return fGraphVShader[p]; }
    voRenderRequest* GetBumpReq() const { return fBumpReq; }
    voRenderRequestMsg* GetBumpReqMsg() const { return fBumpReqMsg; }
    voRenderRequest* GetGraphReq(uint32_t p) const { return fGraphReq[p]; }
    voRenderRequestMsg* GetGraphReqMsg(uint32_t p) const { return fGraphReqMsg[p]; }

    // ---- Work, public so that each step can be driven alone ----
    // Waves (simulation).
    void IInitWave(uint32_t i);
    void IInitTexWave(uint32_t i);
    void IInitState();
    // The evaluation tick and the render pass.
    void IOnEval(float delSecs);
    void IOnRender(voPipeline* pipe);
    // Floats one buoy for a step of dt seconds.
    void IFloatBuoy(voSceneObject* buoy, float dt);
    // Shader constants of one pass.
    void IUpdateBiasVShader();
    void IUpdateBumpPShader(uint32_t k);
    void IUpdateRipVShader();
    void IUpdateShoreVShader();
    void IUpdateFixedVShader(voPipeline* pipe);
    void IUpdateDecVShader(uint32_t t, voPipeline* pipe);
    // Shore wave passes.
    void IInitGraph(uint32_t p);
    void IUpdateGraphShader(float dt, uint32_t p);
    // Materials: target, shore, decal, in that order.
    void ICheckMaterials();
    void ICheckTargetMaterials();
    void ICheckShoreMaterials();
    void ICheckDecalMaterials();
    voMipmap* ICreateBumpMipmapPS();
    void IRefillBumpMipmapPS(voMipmap* mip);
    void IRefillBubbleShoreTex();
    void IRefillEdgeShoreTex();
    voShader* ICreateDecalVShader(DecalVType t);
    voShader* ICreateDecalPShader(DecalPType t);

    // The shared toggle of the shore passes (process-wide).
    static void ResetGraphToggle() { fGraphToggle = 0; }

protected:
    // The whole part of v within the int range, 0 for a NaN: texture values
    // come from state that records set to any float.
    static int32_t IWhole(double v);
    // The whole part of v as a texel channel, held to 0..255.
    static uint32_t IChannel(double v);
    // Replaces one component of a timed vector, blending the whole value.
    static void ISetX(voTimedValue<crVector3>& field, int comp, float v, float secs);
    // Recomputes fWindDir from the state's wind direction.
    void IUpdateWindDir();
    void IRegister(bool on);
    void IReInitWaves();
    bool IOnRef(voGenRefMsg* ref);
    void IUpdateLayers(float dt);
    void ITransition(float dt);
    void ITexTransition(float dt);
    void IUpdateWaves(float dt);
    void IUpdateShaders(voPipeline* pipe);

    // Object making (materials).
    voKey INewKey(const ST::string& name, crKeyedObject* obj) const;
    void IRef(crKeyedObject* obj, RefType type, int32_t which) const;
    voLayer* ICreateBlankLayer(const char* name, int which);
    voMipmap* ICreateBlankTex(const char* name, uint32_t width, uint32_t height, RefType type);
    void ISetAsTexture(voLayer* layer, voBitmap* tex) const;
    void IAddShaderToLayers(crGMaterial* mat, int first, int last, uint8_t type,
                            voShader* shader) const;
    voRenderTarget* ICreateTransferRenderTarget(const ST::string& name);
    voRenderRequest* ICreateRenderRequest(voRenderTarget* target, voDrawableSpans* draw) const;
    voLayer* ICreateTotalLayer(voBitmap* target, crGMaterial* mat, int which);
    voLayer* ICreateTotalEnvLayer(voBitmap* envMap, crGMaterial* mat, int which,
                                  const char* prefix);
    voShader* INewShader(const ST::string& name, bool pixel, uint32_t id, size_t numConsts,
                         uint8_t input, RefType type, int32_t which);
    void ICreateEnvMap();
    void ICreateBumpLayers();
    void ICreateBiasLayers();
    void ICreateBumpDrawable();
    void IConvertTargetMaterial(crGMaterial* mat, uint8_t numUVWs);
    void ICreateFixedShaders(uint8_t numUVWs);
    void ICreateGraphShore(uint32_t p);
    void IConvertShoreMaterial(crGMaterial* mat);
    void IConvertDecalMaterial(crGMaterial* mat);
    void ISetupDecalEnvLayers(crGMaterial* mat);
    voShader* ICreateGraphVShader(uint32_t p);
    voShader* ICreateGraphPShader(uint32_t p);
    voShader* ICreateShoreVShader();
    voShader* ICreateShorePShader();
    void ISetSendingRequest(voRenderRequest*& req, voRenderRequestMsg*& msg, voRenderTarget* target,
                            voDrawableSpans* draw);

    double fCurrTime = 0.0;
    double fLastTime = 0.0; // 0 until the first visible pass

    std::unique_ptr<voStatusLog> fStatusLog; // debug output; nothing makes it
    voGraphPlate* fStatusGraph = nullptr;    // debug output; nothing makes it

    uint32_t fTrialUpdate = 0;

    voFixedWaterState7 fState;

    float fScrunchLen = 8.f;
    float fScrunchScale = 2.f;

    crVector3 fWindDir; // minus the normalised state wind direction

    float fMinLen = 0.f;
    float fMaxLen = 0.f; // streamed only
    float fFreqScale = 1.f;

    float fTransCountDown = 30.f;
    int32_t fTransistor = -1;
    float fTransDel = 0.f;

    float fTexTransCountDown = 0.f;
    int32_t fTexTrans = 0;
    float fTexTransDel = 0.f;
    std::array<float, kNumTexWaves> fTexWaveFade{};

    std::array<voWorldWave7, kNumWaves> fWorldWaves{};
    std::array<float, kNumWaves> fFreqMod{};

    voRandom fRand{1};

    voKey fSceneNode;

    // Borrowed objects, filled by reference messages.
    std::vector<voDynaDecalMgr*> fDecalMgrs;
    std::vector<voSceneObject*> fBuoys;
    std::vector<voSceneObject*> fShores;
    std::vector<voSceneObject*> fDecals;
    voSceneObject* fRefObj = nullptr;

    std::vector<crBounds3Ext> fTargBnds; // tested for visibility each frame

    std::array<voLayer*, 2> fBiasLayer{};
    std::array<voLayer*, kNumTexWaves> fBumpLayers{};
    crGMaterial* fBumpMat = nullptr;
    voDrawableSpans* fBumpDraw = nullptr;
    voRenderRequest* fBumpReq = nullptr;       // one reference held
    voRenderRequestMsg* fBumpReqMsg = nullptr; // one reference held
    voMipmap* fCosineLUT = nullptr;

    std::array<voShader*, kNumBumpShaders> fBumpVShader{};
    std::array<voShader*, kNumBumpShaders> fBumpPShader{};
    voShader* fBiasVShader = nullptr;
    voShader* fBiasPShader = nullptr;

    voBitmap* fEnvMap = nullptr;
    uint32_t fEnvSize = 256; // no record carries it
    float fEnvRefresh = 0.f; // read by nothing; the state's is used

    std::array<voLayer*, 4> fFixedLayers{};

    voShader* fRipVShader = nullptr;
    voShader* fRipPShader = nullptr;
    voShader* fShoreVShader = nullptr;
    voShader* fShorePShader = nullptr;
    voShader* fFixedVShader = nullptr;
    voShader* fFixedPShader = nullptr;
    std::array<voShader*, kNumDecalVShaders> fDecalVShaders{};
    std::array<voShader*, kNumDecalPShaders> fDecalPShaders{};

    voMipmap* fGraphShoreTex = nullptr;
    voMipmap* fBubbleShoreTex = nullptr;
    voMipmap* fEdgeShoreTex = nullptr;

    std::array<crGMaterial*, kGraphShorePasses> fGraphShoreMat{};
    std::array<voDrawableSpans*, kGraphShorePasses> fGraphShoreDraw{};
    std::array<voRenderTarget*, kGraphShorePasses> fGraphShoreRT{};
    std::array<voRenderRequest*, kGraphShorePasses> fGraphReq{};       // one reference each
    std::array<voRenderRequestMsg*, kGraphShorePasses> fGraphReqMsg{}; // one reference each
    std::array<voShader*, kGraphShorePasses> fGraphVShader{};
    std::array<voShader*, kGraphShorePasses> fGraphPShader{};
    std::array<GraphState, kGraphShorePasses> fGraphState{};

    std::array<TexWaveDesc, kNumTexWaves> fTexWaves{};
    std::array<TexWaveWindDep, kNumWindDep> fWindDeps{};

    bool fRegistered = false; // registered with the dispatcher

    // Flips at every shore pass initialisation, shared by all wave sets.
    inline static int fGraphToggle = 0;
};
