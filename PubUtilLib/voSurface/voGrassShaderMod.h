// voGrassShaderMod: makes a grass material sway.
//
// The modifier holds four waves. When the age has loaded it makes, once, a
// vertex and a pixel shader of the built-in grass programs, puts the waves
// into the vertex shader's constants and hands both shaders to the bottom
// layer of its material's first layer chain; from then on every evaluation
// writes the current time into the vertex shader. Scripts change the waves
// at run time through the wave setters, which copy them into the shader at
// once.
//
// The material and both shaders are held by active references through their
// keys (the shaders' keys own them); the pointers here are set and cleared
// by the reference messages. The target is a plain pointer, as for every
// modifier. Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnModifier/voModifier.h"

#include <cstdint>

class crGMaterial;
class voShader;

// One wave: distortion along x, y and z, direction in the plane, speed.
struct voGrassWave {
    float fDistX = 0.f;
    float fDistY = 0.f;
    float fDistZ = 0.f;
    float fDirX = 0.f;
    float fDirY = 0.f;
    float fSpeed = 0.f;

    // The six values in record order (0 fDistX ... 5 fSpeed); i must be 0
    // to 5.
    float Get(int i) const;
    float& Get(int i);
};

class voGrassShaderMod : public voModifier {
    VO_CREATABLE(voGrassShaderMod, voModifier)
public:
    enum { kNumWaves = 4 };

    // Types of the modifier's voGenRefMsg references.
    enum RefType : int8_t { kRefGrassVS = 0, kRefGrassPS = 1, kRefMaterial = 2 };

    // Constant registers of the grass vertex program.
    enum : uint32_t {
        kLocalToNDC = 0,    // 0 to 3, filled by the pipeline
        kNumericConsts = 4, // (0, 0.5, 1, 2)
        kAppConsts = 5,     // (time in seconds, 0, 0, 0)
        kPiConsts = 6,      // (1/(128 pi), pi/2, pi, 2 pi)
        kSinConsts = 7,     // sine series terms -1/3!, 1/5!, -1/7!, 1/9!
        kWaveDistX = 8,     // then one register per wave value, waves 0 to 3 across
        kWaveDistY = 9,
        kWaveDistZ = 10,
        kWaveDirX = 11,
        kWaveDirY = 12,
        kWaveSpeed = 13,
        kNumConsts = 14
    };

    voGrassShaderMod() = default;
    ~voGrassShaderMod() override;

    // Targets: one object or none.
    size_t GetNumTargets() const override { return fTarget ? 1 : 0; }
    voSceneObject* GetTarget(size_t index) const override {
        (void)index;
        return fTarget;
    }
    void AddTarget(voSceneObject* so) override { fTarget = so; }
    // Clears the target whichever object is named.
    void RemoveTarget(voSceneObject* so) override {
        (void)so;
        fTarget = nullptr;
    }

    // Waves. Each setter copies the waves into the vertex shader (when there
    // is one); a wave index outside 0 to 3 changes nothing.
    const voGrassWave& GetWave(int wave) const { return fWaves[wave]; }
    void SetWaveDistortion(int wave, const crScalarTriple& dist);
    void SetWaveDirection(int wave, float dirX, float dirY);
    void SetWaveSpeed(int wave, float speed);
    void ResetWaves();
    void RefreshWaves() { IRefreshWaves(fVShader); }

    // What the references delivered.
    crGMaterial* GetMaterial() const { return fMaterial; }
    voShader* GetVertexShader() const { return fVShader; }
    voShader* GetPixelShader() const { return fPShader; }

    // Writes the time into the vertex shader; always true.
    bool IEval(double secs, float delSecs, uint32_t dirty) override;

    // Reference messages, the age's loaded messages (shader set-up), then
    // the modifier base.
    bool MsgReceive(voMessage* msg) override;

    // Record: the synchronised-object record, the material's key, then the
    // four waves (six floats each, wave 0 first). Reading registers the
    // modifier for evaluation and age-loaded messages.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    // Registers 8 to 13 of the shader from the waves.
    void IRefreshWaves(voShader* vShader) const;
    // Makes the shaders that are missing and hands them to the material's
    // bottom layer.
    void ISetupShaders();
    voShader* IMakeShader(const char* suffix, bool pixel, RefType type);
    void ISendShadersToLayer();
    void IRegisterForMessages(bool on);

    voGrassWave fWaves[kNumWaves];
    voSceneObject* fTarget = nullptr; // not counted
    crGMaterial* fMaterial = nullptr; // by reference
    voShader* fVShader = nullptr;     // by reference
    voShader* fPShader = nullptr;     // by reference
    bool fRegistered = false;         // for the three message classes
};
