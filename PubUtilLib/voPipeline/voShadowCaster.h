// voShadowCaster: the modifier that makes its target objects cast shadows.
//
// Once a frame, on the render message, it gathers the spans of its targets'
// drawables and, when any of them is not fully transparent, broadcasts a
// shadow-cast message that every shadow master of the scene receives. The
// span list lives for the frame only; the drawables and spans are borrowed
// from the targets' draw interfaces. Casting can be switched off for the
// whole process (the graphics settings, the console and the scripts do).
// Main thread only.
#pragma once

#include "vnModifier/voModifier.h"

#include <cstdint>
#include <vector>

class voDrawableSpans;
class voPipeline;
class voSpan;

class voShadowCaster : public voMultiModifier {
    VO_CREATABLE(voShadowCaster, voMultiModifier)
public:
    enum CastFlags : uint8_t {
        kNone = 0x0,
        kSelfShadow = 0x1,
        kPerspective = 0x2,
        kLimitRes = 0x4, // halve the map size
    };

    // One span of a target that casts this frame.
    struct DrawSpan {
        voDrawableSpans* fDraw = nullptr;
        voSpan* fSpan = nullptr;
        uint32_t fIndex = 0;
    };

    voShadowCaster() = default;
    ~voShadowCaster() override;

    // ---- Process-wide switches ----
    static void DisableShadowCast() { fShadowCastDisabled = true; }
    static void EnableShadowCast() { fShadowCastDisabled = false; }
    static void ToggleShadowCast() { fShadowCastDisabled = !fShadowCastDisabled; }
    static bool ShadowCastDisabled() { return fShadowCastDisabled; }
    static bool CanShadowCast() { return fCanShadowCast; }
    static void SetCanShadowCast(bool can) { fCanShadowCast = can; }

    // ---- Settings ----
    uint8_t GetCastFlags() const { return fCastFlags; }
    bool GetSelfShadow() const { return (fCastFlags & kSelfShadow) != 0; }
    void SetSelfShadow(bool on) { ISetCastFlag(kSelfShadow, on); }
    bool GetPerspective() const { return (fCastFlags & kPerspective) != 0; }
    void SetPerspective(bool on) { ISetCastFlag(kPerspective, on); }
    bool GetLimitRes() const { return (fCastFlags & kLimitRes) != 0; }
    void SetLimitRes(bool on) { ISetCastFlag(kLimitRes, on); }
    float GetAttenScale() const { return fAttenScale; }
    void SetAttenScale(float scale) { fAttenScale = scale; }
    float GetBlurScale() const { return fBlurScale; }
    void SetBlurScale(float scale) { fBlurScale = scale; }
    float GetBoost() const { return fBoost; }
    void SetBoost(float boost) { fBoost = boost; }

    // ---- This frame ----
    float MaxOpacity() const { return fMaxOpacity; }
    const std::vector<DrawSpan>& Spans() const { return fSpans; }

    // The render message casts; the rest goes to the modifier.
    bool MsgReceive(voMessage* msg) override;
    bool IEval(double, float, uint32_t) override { return false; }

    // Record: the modifier record, cast flags (u8, kPerspective dropped),
    // boost, attenuation scale and blur scale (f32 each). Reading registers
    // the caster for the render message.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    void ISetCastFlag(uint8_t flag, bool on) {
        fCastFlags = on ? uint8_t(fCastFlags | flag) : uint8_t(fCastFlags & ~flag);
    }
    // One frame's cast (the render message).
    void IOnRender(voPipeline* pipe);
    // Collects the spans of the targets' enabled draw interfaces.
    void ICollectSpans();

    uint8_t fCastFlags = kNone;
    float fBoost = 1.f;
    float fAttenScale = 1.f;
    float fBlurScale = 0.f;
    float fMaxOpacity = 0.f;
    std::vector<DrawSpan> fSpans;
    bool fRegistered = false; // hears the render message

    static inline bool fShadowCastDisabled = false;
    static inline bool fCanShadowCast = true;
};
