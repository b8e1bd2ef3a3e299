// voParticleSystem: a modifier that owns a fixed array of emitters and steps
// them, with the effects it lists by key, for its one target.
//
// Emitters live in slots 0 .. fNumValidEmitters - 1 of an array of
// fMaxEmitters; effects are keyed objects of their own, listed in three
// ordered lists and never owned. The five controllers give colour, opacity
// and size over a particle's life; each may be absent.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnKeyedObject/voKey.h"
#include "vnModifier/voModifier.h"
#include "voParticleSystem/voParticle.h"

#include <cstdint>
#include <memory>
#include <vector>

class crGMaterial;
class voDrawInterface;
class voPipeline;
class voController;
class voParticleEffect;
class voParticleEmitter;
class voParticleSDLMod;

class voParticleSystem : public voModifier {
    VO_CREATABLE(voParticleSystem, voModifier)
public:
    enum effectType { kEffectForce = 1, kEffectMisc = 2, kEffectConstraint = 4 };
    enum { kParticleSystemAlwaysUpdate = 0x1 };
    // What one particle set of the drawable holds.
    static constexpr uint32_t kMaxParticlesPerSet = 5333;
    // Most emitter slots a record may ask for; the decal manager, the one
    // user of spare slots, needs a few dozen.
    static constexpr uint32_t kMaxEmitterSlots = 4096;

    voParticleSystem();
    ~voParticleSystem() override;

    // Takes the controllers (each may be null).
    void Init(uint32_t xTiles, uint32_t yTiles, uint32_t maxTotalParticles, uint32_t maxEmitters,
              voController* ambient, voController* diffuse, voController* opacity,
              voController* width, voController* height);
    // Puts an emitter into the next free slot; false when all are used.
    bool AddEmitter(voParticleEmitter* emitter);
    // An emitter for a burst (decal hits): it borrows the first emitter's
    // generator and capacity and takes its colour from the bottom layer of
    // the system's material. Null, nothing changed, without a first emitter,
    // a free slot or room in the particle budget (which never wraps).
    voParticleEmitter* IAddBurstEmitter();

    // Modifier
    bool IEval(double secs, float delSecs, uint32_t dirty) override;
    size_t GetNumTargets() const override { return fTarget ? 1 : 0; }
    voSceneObject* GetTarget(size_t index) const override {
        (void)index;
        return fTarget;
    }
    void AddTarget(voSceneObject* so) override;
    void RemoveTarget(voSceneObject* so) override;
    bool MsgReceive(voMessage* msg) override;

    // Operations asked of the system by messages, the avatar and scripts.
    void GenerateParticles(uint32_t num, float dt = 0.f);
    void KillParticles(float num, float timeLeft, uint8_t flags);
    void UpdateGenerator(uint32_t paramID, float value);
    void TranslateAllParticles(const crVector3& offset);
    voParticleEffect* GetEffect(uint16_t classIndex) const;
    uint32_t GetNumValidParticles(bool immortalOnly = false) const;
    void SetAttachedToAvatar(bool b);
    bool GetAttachedToAvatar() const { return fAttachedToAvatar; }

    // Effects
    void IAddEffect(voParticleEffect* effect, uint32_t type);
    void IRemoveEffect(voParticleEffect* effect);
    const std::vector<voParticleEffect*>& GetForces() const { return fForces; }
    const std::vector<voParticleEffect*>& GetEffects() const { return fEffects; }
    const std::vector<voParticleEffect*>& GetConstraints() const { return fConstraints; }

    // Accessors used by emitters, generators and effects.
    const crVector3& GetAccel() const { return fAccel; }
    void SetAccel(const crVector3& a) { fAccel = a; }
    float GetDrag() const { return fDrag; }
    void SetDrag(float d) { fDrag = d; }
    float GetWindMult() const { return fWindMult; }
    void SetWindMult(float m) { fWindMult = m; }
    float GetPreSim() const { return fPreSim; }
    void SetPreSim(float s) { fPreSim = s; }
    uint32_t GetXTiles() const { return fXTiles; }
    uint32_t GetYTiles() const { return fYTiles; }
    uint32_t GetMaxTotalParticles() const { return fMaxTotalParticles; }
    uint32_t GetMaxTotalParticlesLeft() const { return fMaxTotalParticlesLeft; }
    uint32_t GetNumValidEmitters() const { return fNumValidEmitters; }
    uint32_t GetMaxEmitters() const { return fMaxEmitters; }
    voParticleEmitter* GetEmitter(uint32_t i) const {
        return i < fNumValidEmitters ? fEmitters[i] : nullptr;
    }
    voController* GetAmbientCtl() const { return fAmbientCtl; }
    voController* GetDiffuseCtl() const { return fDiffuseCtl; }
    voController* GetOpacityCtl() const { return fOpacityCtl; }
    voController* GetWidthCtl() const { return fWidthCtl; }
    voController* GetHeightCtl() const { return fHeightCtl; }
    const voParticleContext& GetContext() const { return fContext; }
    void SetContext(const voParticleContext& c) { fContext = c; }
    crGMaterial* GetTexture() const { return fTexture; }
    voParticleSDLMod* GetParticleSDLMod() const { return fParticleSDLMod; }
    uint8_t GetMiscFlags() const { return fMiscFlags; }
    void SetMiscFlags(uint8_t f) { fMiscFlags = f; }

    // Record: synched header, material key, five controllers, tiles, sizes,
    // pre-simulation, acceleration, drag, wind, emitters, three effect key
    // lists and the permanent light keys.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // The target's draw interface with the drawable's particle set made, or
    // null when there is nowhere to draw.
    voDrawInterface* ICheckDrawInterface();
    void IHandleRenderMsg(voPipeline* pipe);

private:
    void IPreSim();
    // Lets go of every emitter, after the drawable that draws them has been
    // told to forget them.
    void IClearEmitters();
    // The drawable's particle spans point at the emitters: they are reset
    // before any emitter goes, while the drawable is still there.
    void IForgetDrawnEmitters();
    void IClearControllers();
    // Lets go of a state modifier that no object lists any more.
    static void IReleaseSDLMod(voParticleSDLMod*& mod);

    voSceneObject* fTarget = nullptr;
    crGMaterial* fTexture = nullptr;
    uint32_t fXTiles = 0, fYTiles = 0;
    double fCurrTime = 0.0, fLastTime = 0.0;
    crVector3 fAccel;
    float fPreSim = 0.f;
    float fDrag = 0.f;
    float fWindMult = 0.f;
    bool fAttachedToAvatar = false;
    uint32_t fMaxTotalParticles = 0;
    uint32_t fMaxTotalParticlesLeft = 0;
    uint32_t fNumValidEmitters = 0;
    uint32_t fMaxEmitters = 0;
    uint32_t fNextEmitterToGo = 0;
    std::unique_ptr<voParticleEmitter*[]> fEmitters; // each holds one reference
    // The drawable last handed emitters, by key because it may go first, and
    // the index of its particle set.
    voKey fDrawnBy;
    uint32_t fDrawnIndex = 0;
    std::vector<voParticleEffect*> fForces, fEffects, fConstraints;
    voParticleContext fContext;
    std::vector<voKey> fPermaLights;
    voController* fAmbientCtl = nullptr; // each holds one reference
    voController* fDiffuseCtl = nullptr;
    voController* fOpacityCtl = nullptr;
    voController* fWidthCtl = nullptr;
    voController* fHeightCtl = nullptr;
    voParticleSDLMod* fParticleSDLMod = nullptr; // one reference while there is a target
    voParticleSDLMod* fRetiredSDLMod = nullptr;  // one reference; see RemoveTarget
    uint8_t fMiscFlags = 0;
};
