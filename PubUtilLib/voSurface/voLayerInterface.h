// voLayerInterface: the abstract base of every material layer.
//
// A layer describes one texturing stage of a material: transform, colours,
// opacity, texture, render state, texture-coordinate source, mip bias,
// specular power, shaders and a bump-environment transform. Each of these is
// a channel: a pointer to storage. Layers form chains, each lying over an
// underlay; a layer owns some channels (its pointer leads to its own
// storage) and for the rest points at the storage of the nearest layer below
// that owns them, so reading any layer of a chain gives the value the chain
// shows at that level, and writing through a shared pointer writes the
// owner's value.
//
// Ownership: a layer owns its storage and nothing else. Layers are keyed
// objects held by the resource manager; the underlay and overlay pointers
// are borrowed links that Attach, Detach, Remove and the underlay reference
// messages keep consistent in both directions. A chain never closes into a
// loop and never grows deeper than kMaxChainDepth: Attach refuses both,
// because chains are built from page records.
//
// Main thread only.
#pragma once

#include "CoreLib/crColor.h"
#include "CoreLib/crMatrix44.h"
#include "CoreLib/stString.h"
#include "crGMatState.h"
#include "vnNetCommon/voSynchedObject.h"

#include <cstdint>
#include <memory>

class voBitmap;
class voShader;

class voLayerInterface : public voSynchedObject {
    VO_CREATABLE(voLayerInterface, voSynchedObject)
public:
    // Channel bits, used in owned, pass-through and ignore masks and in the
    // results of Eval.
    enum voLayerDirtyBits : uint32_t {
        kTransform = 0x1,
        kPreshadeColor = 0x2,
        kAmbientColor = 0x4,
        kOpacity = 0x8,
        kTexture = 0x10,
        kState = 0x20,
        kUVWSrc = 0x40,
        kLODBias = 0x80,
        kSpecularColor = 0x100,
        kSpecularPower = 0x200,
        kRuntimeColor = 0x400,
        kVertexShader = 0x800,
        kPixelShader = 0x1000,
        kBumpEnvXfm = 0x2000,
        kAllChannels = 0x3fff,
        kAllDirty = 0xffffffff,
    };

    // The UVW source word: the low 16 bits index a texture-coordinate set,
    // the upper bits choose generated coordinates.
    enum voUVWSrcModifiers : uint32_t {
        kUVWPassThru = 0,
        kUVWIdxMask = 0xffff,
        kUVWNormal = 0x10000,
        kUVWPosition = 0x20000,
        kUVWReflect = 0x30000,
    };

    // The state description that layers synchronise.
    static constexpr const char* kSDLName = "Layer";

    // The deepest chain that Attach builds.
    static constexpr int kMaxChainDepth = 64;

    voLayerInterface();
    ~voLayerInterface() override;
    voLayerInterface(const voLayerInterface&) = delete;
    voLayerInterface& operator=(const voLayerInterface&) = delete;

    // ---- Chain ----

    // Evaluates the chain from this layer down at world time `secs` and
    // returns the bits of every channel that changed in this call. Channels
    // in `ignore` are not recomputed. The base evaluates the underlay.
    virtual uint32_t Eval(double secs, uint32_t frame, uint32_t ignore);
    // Puts a layer (or chain) under the bottom of this layer's chain; returns
    // this layer.
    virtual voLayerInterface* Attach(voLayerInterface* underLay);
    // Takes a layer and everything under it out of the chain; returns the
    // new top (none when `layer` is this one).
    virtual voLayerInterface* Detach(voLayerInterface* layer);
    // Takes one layer out of the chain and closes the gap; returns the new
    // top.
    virtual voLayerInterface* Remove(voLayerInterface* layer);

    // Attaches by reference: the resource manager delivers an underlay
    // reference message, whose handling attaches the layer.
    void AttachViaNotify(voLayerInterface* underLay);
    // Called by a layer that starts driving the channels of `chans`: every
    // layer above passes them through at its next evaluation.
    void ClaimChannels(uint32_t chans);
    // True when every bit of `chans` is owned.
    bool OwnChannel(uint32_t chans) const { return (fOwnedChannels & chans) == chans; }
    uint32_t GetOwnedChannels() const { return fOwnedChannels; }
    uint32_t GetPassThruChannels() const { return fPassThruChannels; }

    voLayerInterface* GetUnderLay() const { return fUnderLay; }
    voLayerInterface* GetOverLay() const { return fOverLay; }
    voLayerInterface* TopOfStack();
    voLayerInterface* BottomOfStack();

    // ---- Channel values, as the chain shows them at this layer ----
    // A channel that neither this layer nor any layer below owns reads as
    // the plain layer's default.

    const crMatrix44& GetTransform() const;
    const crColorRGBA& GetPreshadeColor() const;
    const crColorRGBA& GetRuntimeColor() const;
    const crColorRGBA& GetAmbientColor() const;
    const crColorRGBA& GetSpecularColor() const;
    float GetOpacity() const;
    voBitmap* GetTexture() const;
    const crGMatState& GetState() const;
    uint32_t GetBlendFlags() const { return GetState().fBlendFlags; }
    uint32_t GetClampFlags() const { return GetState().fClampFlags; }
    uint32_t GetShadeFlags() const { return GetState().fShadeFlags; }
    uint32_t GetZFlags() const { return GetState().fZFlags; }
    uint32_t GetMiscFlags() const { return GetState().fMiscFlags; }
    uint32_t GetUVWSrc() const;
    float GetLODBias() const;
    float GetSpecularPower() const;
    voShader* GetVertexShader() const;
    voShader* GetPixelShader() const;
    const crMatrix44& GetBumpEnvMatrix() const;

    // ---- Record and messages ----

    // Record: the synchronised-object record, then the underlay key.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // Underlay reference messages; the rest goes to the synchronised object.
    bool MsgReceive(voMessage* msg) override;

protected:
    // The layer-interface record for the subclasses' readers: false when it
    // was refused (the line is logged), and the rest must not be read.
    bool IReadLayerRecord(crStream* stream, crResMgr* mgr);

    // Own storage of every channel; a layer's owned channels point here.
    struct Storage {
        crMatrix44 fTransform;
        crColorRGBA fPreshadeColor;
        crColorRGBA fRuntimeColor;
        crColorRGBA fAmbientColor;
        crColorRGBA fSpecularColor;
        float fOpacity = 0.f;
        voBitmap* fTexture = nullptr; // borrowed: held by its key
        crGMatState fState;
        uint32_t fUVWSrc = 0;
        float fLODBias = 0.f;
        float fSpecularPower = 0.f;
        voShader* fVertexShader = nullptr; // borrowed
        voShader* fPixelShader = nullptr;  // borrowed
        crMatrix44 fBumpEnvXfm;
    };

    // Makes the channels of `chans` owned, each pointing at fresh storage
    // of its own (zeros, no texture or shader; a transform is a matrix not
    // flagged as identity, since its owner is about to compute it).
    void IOwnChannels(uint32_t chans);
    // Points every channel that this layer does not own at the same storage
    // as `from` (none for every one of them when `from` is null).
    void ICopyUnownedChannels(const voLayerInterface* from);
    // Lets go of the underlay: clears the unowned channels and both links.
    void IUnthread();
    // The pass-through half of ClaimChannels, for the layers above.
    void IAddPassThru(uint32_t chans);

    voLayerInterface* fUnderLay = nullptr; // borrowed
    voLayerInterface* fOverLay = nullptr;  // borrowed
    uint32_t fOwnedChannels = 0;
    uint32_t fPassThruChannels = 0;

    // The channels, in the order of the layer's declaration; null until
    // owned or attached.
    crMatrix44* fTransform = nullptr;
    crColorRGBA* fPreshadeColor = nullptr;
    crColorRGBA* fRuntimeColor = nullptr;
    crColorRGBA* fAmbientColor = nullptr;
    crColorRGBA* fSpecularColor = nullptr;
    float* fOpacity = nullptr;
    voBitmap** fTexture = nullptr;
    crGMatState* fState = nullptr;
    uint32_t* fUVWSrc = nullptr;
    float* fLODBias = nullptr;
    float* fSpecularPower = nullptr;
    voShader** fVertexShader = nullptr;
    voShader** fPixelShader = nullptr;
    crMatrix44* fBumpEnvXfm = nullptr;

private:
    // Whether attaching `layer` under this chain would close a loop or make
    // the chain deeper than kMaxChainDepth.
    bool ICanAttach(const voLayerInterface* layer) const;
    // The plain layer's defaults, read by channels that nobody owns.
    static const Storage& NoValue();

    std::unique_ptr<Storage> fStorage; // the owned channels' values
};
