/*
 * Feeds four waves and a running time to a pair of grass shaders and gets those shaders onto a
 * material's layer. Read takes the waves from the record and then registers for evaluation and
 * loaded messages; a loaded message makes the shaders and offers them to the layer. The material
 * and shader pointers are set only in MsgReceive, when a reference is delivered, so every user of
 * them copes with null. The waves live in fWaves and are copied to the vertex shader, so they can
 * be changed before it exists.
 */
#include "voSurface/voGrassShaderMod.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnTimer/crTimer.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voMatRefMsg.h"
#include "voStatusLog/voStatusLog.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"
#include "voSurface/voShader.h"
#include "vogDispatch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Must match the entries of kWaveFields and the registers kWaveDistX to kWaveSpeed, since the same
// index runs through all three.
constexpr int kWaveValues = 6; // floats of one wave in the record

// The message classes the modifier listens to once it is read.
constexpr uint16_t kMessageClasses[] = {voEvalMsgIDX, voInitialAgeStateLoadedMsgIDX,
                                        voAgeLoadedMsgIDX};

// The six values of a wave in record and register order.
constexpr float voGrassWave::*kWaveFields[] = {&voGrassWave::fDistX, &voGrassWave::fDistY,
                                               &voGrassWave::fDistZ, &voGrassWave::fDirX,
                                               &voGrassWave::fDirY,  &voGrassWave::fSpeed};

} // namespace

// The index goes into the table unchecked; Get(4), for example, is fDirY.
float voGrassWave::Get(int i) const {
    return this->*kWaveFields[i];
}

float& voGrassWave::Get(int i) {
    return this->*kWaveFields[i];
}

voGrassShaderMod::~voGrassShaderMod() {
    // Takes the key back out of the dispatcher; does nothing if the modifier never registered.
    IRegisterForMessages(false);
}

void voGrassShaderMod::IRegisterForMessages(bool on) {
    // The flag keeps registering and unregistering in pairs. It changes only after the loop, so a
    // call made without a key or dispatcher leaves it alone and a later call can still do the
    // work.
    if (on == fRegistered || !GetKey())
        return;
    voDispatchBase* dispatch = vogDispatch::Dispatch();
    if (!dispatch)
        return;
    for (uint16_t hClass : kMessageClasses) {
        if (on)
            dispatch->RegisterForExactType(hClass, GetKey());
        else
            dispatch->UnRegisterForExactType(hClass, GetKey());
    }
    fRegistered = on;
}

// ---- Waves ----

void voGrassShaderMod::SetWaveDistortion(int wave, const crScalarTriple& dist) {
    if (wave < 0 || wave >= kNumWaves)
        return;
    fWaves[wave].fDistX = dist.fX;
    fWaves[wave].fDistY = dist.fY;
    fWaves[wave].fDistZ = dist.fZ;
    RefreshWaves();
}

void voGrassShaderMod::SetWaveDirection(int wave, float dirX, float dirY) {
    if (wave < 0 || wave >= kNumWaves)
        return;
    fWaves[wave].fDirX = dirX;
    fWaves[wave].fDirY = dirY;
    RefreshWaves();
}

void voGrassShaderMod::SetWaveSpeed(int wave, float speed) {
    if (wave < 0 || wave >= kNumWaves)
        return;
    fWaves[wave].fSpeed = speed;
    RefreshWaves();
}

void voGrassShaderMod::ResetWaves() {
    for (voGrassWave& wave : fWaves)
        wave = voGrassWave();
    RefreshWaves();
}

void voGrassShaderMod::IRefreshWaves(voShader* vShader) const {
    if (!vShader)
        return;
    // The waves lie across the registers: register 8 + i takes value i of all four waves. A new
    // speed for wave 2 thus changes the third component of register 13, which is why a change to
    // one wave rewrites the whole block.
    for (int i = 0; i < kWaveValues; ++i) {
        vShader->SetVector(kWaveDistX + static_cast<uint32_t>(i), fWaves[0].Get(i),
                           fWaves[1].Get(i), fWaves[2].Get(i), fWaves[3].Get(i));
    }
}

// ---- Evaluation ----

bool voGrassShaderMod::IEval(double secs, float delSecs, uint32_t dirty) {
    (void)secs;
    (void)delSecs;
    (void)dirty;
    if (fVShader) {
        // Clamped while still a double: converting a double beyond the float
        // range is undefined, and the program must never see an infinity.
        constexpr double kMax = std::numeric_limits<float>::max();
        // The time comes from crTimer; the secs argument is not used.
        const double now = crTimer::GetSysSeconds();
        // NaN has no place in the ordering that clamp relies on, so it is converted by itself. A
        // time of 1e39 becomes the largest float, about 3.4e38.
        const float time = std::isnan(now) ? static_cast<float>(now)
                                           : static_cast<float>(std::clamp(now, -kMax, kMax));
        fVShader->SetVector(kAppConsts, time, 0.f, 0.f, 0.f);
    }
    return true;
}

// ---- Messages ----

bool voGrassShaderMod::MsgReceive(voMessage* msg) {
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        // In these contexts the message brings an object to keep. In any other, obj is null and
        // the matching pointer is cleared.
        const bool here = (ref->GetContext() & (voRefMsg::kOnCreate | voRefMsg::kOnRequest |
                                                voRefMsg::kOnReplace)) != 0;
        crKeyedObject* obj = here ? ref->GetRef() : nullptr;
        switch (ref->GetType()) {
        case kRefGrassVS:
            fVShader = voShader::ConvertNoRef(obj);
            break;
        case kRefGrassPS:
            fPShader = voShader::ConvertNoRef(obj);
            break;
        case kRefMaterial:
            fMaterial = crGMaterial::ConvertNoRef(obj);
            break;
        default:
            break;
        }
        return true;
    }
    if (const voAgeLoadedMsg* loaded = voAgeLoadedMsg::ConvertNoRef(msg)) {
        // A message with fLoaded false is not used here and goes on to the base class.
        if (loaded->fLoaded) {
            ISetupShaders();
            return true;
        }
    } else if (voInitialAgeStateLoadedMsg::ConvertNoRef(msg)) {
        ISetupShaders();
        return true;
    }
    return voModifier::MsgReceive(msg);
}

// ---- Shader set-up ----

void voGrassShaderMod::ISetupShaders() {
    // Can run once per loaded message, as only missing shaders are made. IMakeShader's result is
    // ignored because the pointers are set by the reference message; if that has not come yet, the
    // hand-over skips the null shader until the next loaded message.
    if (!fVShader)
        IMakeShader("_GrassVS", false, kRefGrassVS);
    if (!fPShader)
        IMakeShader("_GrassPS", true, kRefGrassPS);
    ISendShadersToLayer();
}

voShader* voGrassShaderMod::IMakeShader(const char* suffix, bool pixel, RefType type) {
    crResMgr* mgr = crgResMgr::ResMgr();
    // The shaders are keyed after the modifier and live in its page: without
    // a key there is neither name nor page to give them.
    if (!mgr || !GetKey())
        return nullptr;

    auto* shader = new voShader; // its one reference goes to the key
    // A modifier named Field gives Field_GrassVS and Field_GrassPS. The key must exist before
    // SendRef below, which addresses the shader by it.
    const ST::string name = GetKey()->GetName() + suffix;
    mgr->NewKey(name, shader, GetKey()->GetUoid().GetLocation(), voLoadMask::kAlways);
    shader->SetIsPixelShader(pixel);
    if (pixel) {
        shader->SetInputFormat(0);
        shader->SetOutputFormat(0);
        shader->SetDecl(voShaderID::ps_GrassShader);
    } else {
        shader->SetInputFormat(1);
        shader->SetOutputFormat(0);
        // The count of 14 covers registers 0 to 13. Registers 0 to 3 get no vector here, as the
        // pipe constant set below fills them.
        shader->SetNumConsts(kNumConsts);
        shader->SetVector(kNumericConsts, 0.f, 0.5f, 1.f, 2.f);
        constexpr float kPi = std::numbers::pi_v<float>;
        shader->SetVector(kPiConsts, 1.f / (128.f * kPi), kPi / 2.f, kPi, 2.f * kPi);
        // Factors of x^3, x^5, x^7 and x^9 in the sine series; added to x at pi/2 they give about
        // 1.000004.
        shader->SetVector(kSinConsts, -1.f / 6.f, 1.f / 120.f, -1.f / 5040.f, 1.f / 362880.f);
        // Passed explicitly because fVShader is not set until the reference is delivered.
        IRefreshWaves(shader);
        shader->SetNumPipeConsts(1);
        shader->SetPipeConst(0, voPipeConst::kLocalToNDC, kLocalToNDC);
        shader->SetDecl(voShaderID::vs_GrassShader);
    }
    // Delivery of the reference sets fVShader or fPShader.
    mgr->SendRef(shader->GetKey(), new voGenRefMsg(GetKey(), voRefMsg::kOnRequest, 0, type),
                 voRefFlags::kActiveRef);
    return shader;
}

void voGrassShaderMod::ISendShadersToLayer() {
    // The material may not have arrived yet, or have no layers: then there
    // is no layer to take the shaders, and a later loaded message tries again.
    if (!fMaterial || fMaterial->GetNumLayers() == 0)
        return;
    voLayerInterface* top = fMaterial->GetLayer(0);
    // Only the first chain is used, and its entry 0 may still be empty.
    voLayer* bottom = top ? voLayer::ConvertNoRef(top->BottomOfStack()) : nullptr;
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!bottom || !bottom->GetKey() || !mgr)
        return;
    // The layer's own reference handling stores the shaders in its channels.
    const struct {
        voShader* fShader;
        voShader* fCurrent;
        int8_t fType;
    } handOver[] = {{fVShader, bottom->GetVertexShader(), voLayRefMsg::kVertexShader},
                    {fPShader, bottom->GetPixelShader(), voLayRefMsg::kPixelShader}};
    for (const auto& h : handOver) {
        // Comparing with the layer's current shader stops a repeated loaded message from sending
        // the same reference again.
        if (h.fShader && h.fShader->GetKey() && h.fCurrent != h.fShader) {
            mgr->SendRef(h.fShader->GetKey(),
                         new voLayRefMsg(bottom->GetKey(), voRefMsg::kOnCreate, 0, h.fType),
                         voRefFlags::kActiveRef);
        }
    }
}

// ---- Record ----

void voGrassShaderMod::Read(crStream* stream, crResMgr* mgr) {
    voModifier::Read(stream, mgr);
    mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnRequest, 0, kRefMaterial),
                         voRefFlags::kActiveRef);

    crCheckedReader in(stream);
    // The check covers 4 waves of 6 floats, 96 bytes, before any is read, so a short record leaves
    // all the waves as they were instead of half replaced. It also returns before the registration
    // below.
    if (!in.Fits(kNumWaves * kWaveValues, 4)) {
        voStatusLog::RefuseRecord(ClassName(),
                                  ST::format("record ends {} bytes into the waves", in.Left()));
        return;
    }
    for (voGrassWave& wave : fWaves) {
        for (int i = 0; i < kWaveValues; ++i)
            in.Float(&wave.Get(i)); // cannot fail: the bytes were checked
    }
    IRegisterForMessages(true);
}

void voGrassShaderMod::Write(crStream* stream, crResMgr* mgr) {
    voModifier::Write(stream, mgr);
    // Without a material an empty key is written, so the waves still follow a key as Read expects.
    mgr->WriteKey(stream, fMaterial ? fMaterial->GetKey() : voKey());
    for (const voGrassWave& wave : fWaves) {
        for (int i = 0; i < kWaveValues; ++i)
            stream->WriteLEFloat(wave.Get(i));
    }
}
