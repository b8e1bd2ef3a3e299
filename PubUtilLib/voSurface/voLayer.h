// voLayer: the plain, streamed material layer. It owns all fourteen
// channels, so it is the bottom of most layer chains, and offers setters
// that write its own storage.
//
// Its texture and shaders are borrowed from their keys and arrive by layer
// reference messages; while it has a texture it is registered for the
// renderer's texture-remake broadcast, so that the renderer can check the
// texture's device object again.
//
// DefaultLayer is one process-wide layer, reset on every call, that layers
// lie over while their real underlay has not loaded, and that materials put
// in place of a layer whose reference went in an unknown way.
#pragma once

#include "voSurface/voLayerInterface.h"

class voLayer : public voLayerInterface {
    VO_CREATABLE(voLayer, voLayerInterface)
public:
    voLayer();
    ~voLayer() override;

    // Resets every channel to the defaults: identity transforms, preshade
    // and runtime colour (0.5, 0.5, 0.5, 1), ambient and specular colour
    // (0, 0, 0, 1), opacity 1, no texture, all state words 0, UVW source 0,
    // LOD bias -1, specular power 1, no shaders.
    void InitToDefault();
    // The process-wide default layer, reset with InitToDefault.
    static voLayer* DefaultLayer();
    // Whether `layer` is that layer (without resetting it).
    static bool IsDefaultLayer(const voLayerInterface* layer);

    // A plain layer is its own bottom: it does not evaluate below itself.
    uint32_t Eval(double secs, uint32_t frame, uint32_t ignore) override;

    // ---- Setters of the own storage ----
    // The identity flag says whether the renderer may skip the matrix; it
    // is set as told, whatever the elements are.
    void SetTransform(const crMatrix44& xfm, bool isIdentity = false);
    void SetPreshadeColor(const crColorRGBA& col) { *fPreshadeColor = col; }
    void SetRuntimeColor(const crColorRGBA& col) { *fRuntimeColor = col; }
    void SetAmbientColor(const crColorRGBA& col) { *fAmbientColor = col; }
    void SetSpecularColor(const crColorRGBA& col) { *fSpecularColor = col; }
    void SetOpacity(float opacity) { *fOpacity = opacity; }
    // Changes the storage only; texture references keep the dispatcher
    // registration in step.
    void SetTexture(voBitmap* tex) { *fTexture = tex; }
    void SetState(const crGMatState& state) { *fState = state; }
    void SetBlendFlags(uint32_t flags) { fState->fBlendFlags = flags; }
    void SetClampFlags(uint32_t flags) { fState->fClampFlags = flags; }
    void SetShadeFlags(uint32_t flags) { fState->fShadeFlags = flags; }
    void SetZFlags(uint32_t flags) { fState->fZFlags = flags; }
    void SetMiscFlags(uint32_t flags) { fState->fMiscFlags = flags; }
    void SetUVWSrc(uint32_t src) { *fUVWSrc = src; }
    void SetLODBias(float bias) { *fLODBias = bias; }
    void SetSpecularPower(float power) { *fSpecularPower = power; }
    void SetVertexShader(voShader* shader) { *fVertexShader = shader; }
    void SetPixelShader(voShader* shader) { *fPixelShader = shader; }
    void SetBumpEnvMatrix(const crMatrix44& xfm) { *fBumpEnvXfm = xfm; }

    // ---- Record and messages ----

    // Record: the layer-interface record; the five state words; transform;
    // preshade, runtime, ambient and specular colours (4 floats each); u32
    // UVW source; opacity, LOD bias and specular power (floats); texture,
    // vertex-shader and pixel-shader keys; bump-environment transform.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // Texture and shader references and the texture-remake broadcast, then
    // the layer interface's messages.
    bool MsgReceive(voMessage* msg) override;

private:
    void IRegisterForTexMake(bool on);

    bool fTexMakeRegistered = false; // registered for voPipeTexMakeMsg
};
