// The fixture of the wave set tests: a wave set, its buoys and a pipeline on a test page.
#pragma once

#include "DrawableTestSupport.h"
#include "NucleusLib/vnSceneObject/SceneTestSupport.h"

#include "CoreLib/crFastMath.h"
#include "CoreLib/crStream.h"
#include "support/GameClock.h"
#include "support/RecordBytes.h"
#include "support/RecordingPipeline.h"
#include "support/RecordingReceiver.h"
#include "support/TestResMgr.h"
#include "vnFactory/voFactory.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnSceneObject/voSimulationInterface.h"
#include "vnTimer/crTimer.h"
#include "voDrawable/voAccessGeometry.h"
#include "voDrawable/voDrawableGenerator.h"
#include "voDrawable/voDynaRippleMgr.h"
#include "voDrawable/voWaveSet7.h"
#include "voGImage/voMipmap.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voImpulseMsg.h"
#include "voMessage/voRenderRequestMsg.h"
#include "voPhysical.h"
#include "voPipeline/voRenderRequest.h"
#include "voPipeline/voRenderTarget.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"
#include "voSurface/voShader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace drawtest {

// Water wave sets: the record and its refusals, the state's defaults and
// timed setters, reference bookkeeping, the render pass (steps, phases,
// replacements, shader constants), buoys floated by messages to their
// physicals, the target, shore, decal and ripple materials, and the
// cosine, bubble and edge textures.
struct Rec : test::BasicKeyedBytes<Rec> {
    using BasicKeyedBytes::BasicKeyedBytes;
};

inline constexpr float kTwoPi = 6.2831855f;

// A body that keeps the simulation messages it is sent: the buoys' physics
// runs elsewhere, only what the wave set asks of it matters here.
class BuoyPhysical : public scenetest::TestPhysical {
public:
    bool MsgReceive(voMessage* msg) override {
        if (const auto* imp = voImpulseMsg::ConvertNoRef(msg)) {
            fImpulses.push_back(imp->Impulse());
            fSenders.push_back(msg->GetSender());
        } else if (const auto* damp = voDampMsg::ConvertNoRef(msg)) {
            fDamps.push_back(damp->Damp());
        }
        return TestPhysical::MsgReceive(msg);
    }

    std::vector<crVector3> fImpulses;
    std::vector<voKey> fSenders;
    std::vector<float> fDamps;
};

// A pipeline that sees whatever it is told to.
class ViewPipeline : public test::RecordingPipeline {
public:
    bool TestVisibleWorld(const crBounds3Ext&) override { return fVisible; }
    using RecordingPipeline::TestVisibleWorld;
    bool fVisible = true;
};

class WaveSetTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        test::TestResMgrFixture::SetUp();
        voAccessGeometry::Init(nullptr);
        voWaveSet7::ResetGraphToggle();
        fWater = fMgr->AddLoaded<voWaveSet7>("Water", &fWaterKey);
    }
    void TearDown() override {
        voAccessGeometry::DeInit();
        fWaterKey = nullptr;
        test::TestResMgrFixture::TearDown();
    }

    // Hands the wave set a reference message at once.
    void Ref(crKeyedObject* obj, int type, uint8_t context = voRefMsg::kOnCreate,
             int32_t which = -1) {
        crRef<voGenRefMsg> msg(new voGenRefMsg(fWaterKey, context, which, int8_t(type)),
                               crStealRef);
        msg->SetRef(obj);
        fWater->MsgReceive(msg.Get());
    }

    // A material of one layer per runtime colour; each layer's blend,
    // shade and UVW source words may be given.
    struct LayerSpec {
        crColorRGBA fRuntime{0.5f, 0.5f, 0.5f, 1.f};
        uint32_t fBlend = 0;
        uint32_t fShade = 0;
        uint32_t fUVW = 0;
    };
    crGMaterial* Material(const char* name, std::vector<LayerSpec> layers) {
        auto* mat = fMgr->AddLoaded<crGMaterial>(name);
        for (size_t i = 0; i < layers.size(); ++i) {
            auto* lay = fMgr->AddLoaded<voLayer>(ST::format("{}_L{}", name, i));
            lay->SetRuntimeColor(layers[i].fRuntime);
            lay->SetBlendFlags(layers[i].fBlend);
            lay->SetShadeFlags(layers[i].fShade);
            lay->SetUVWSrc(layers[i].fUVW);
            mat->AddLayerViaNotify(lay);
        }
        return mat;
    }

    // A scene object drawn as a box from lo to hi with the material.
    // Parts are made before their object: unloading goes newest first, and
    // an object lets go of its parts as it goes.
    voSceneObject* Object(const char* name, const crPoint3& lo, const crPoint3& hi,
                          crGMaterial* mat = nullptr, voObjInterface* extra = nullptr) {
        auto* draw = fMgr->AddLoaded<voDrawableSpans>(ST::format("{}Draw", name));
        std::vector<uint32_t> idx;
        voDrawableGenerator::GenerateBoxDrawable(
            lo, crVector3(hi.fX - lo.fX, 0.f, 0.f), crVector3(0.f, hi.fY - lo.fY, 0.f),
            crVector3(0.f, 0.f, hi.fZ - lo.fZ), mat, crMatrix44(), false, nullptr, &idx, draw);
        auto* di = fMgr->AddLoaded<voDrawInterface>(ST::format("{}DI", name));
        di->ICheckDrawableIndex(0);
        di->ISetDrawableIndex(0, idx.empty() ? 0 : idx[0]);
        di->ISetDrawable(0, draw);
        auto* so = fMgr->AddLoaded<voSceneObject>(name);
        so->ISetInterface(di);
        if (extra)
            so->ISetInterface(extra);
        return so;
    }

    // A floating object: a box with a physical body.
    BuoyPhysical* Buoy(const char* name, const crPoint3& lo, const crPoint3& hi,
                       voSceneObject** objOut = nullptr) {
        auto* phys = new BuoyPhysical; // its one reference goes to the key
        phys->SetKey(fMgr->AddKey(ST::format("{}Phys", name), voPhysical::Index()));
        auto* sim = fMgr->AddLoaded<voSimulationInterface>(ST::format("{}Sim", name));
        sim->SetPhysical(phys);
        voSceneObject* so = Object(name, lo, hi, nullptr, sim);
        if (objOut)
            *objOut = so;
        else
            Ref(so, voWaveSet7::kRefBuoy);
        return phys;
    }

    // Flat water: every geometric wave without amplitude.
    void Calm() {
        fWater->SetGeoAmpOverLen(0.f);
        for (uint32_t i = 0; i < voWaveSet7::kNumWaves; ++i)
            fWater->GetWorldWave(i).fAmplitude = 0.f;
    }

    // A render pass over a visible water, dt seconds after the last one.
    void Frame(test::GameClock& clock, double dt) {
        clock.Advance(dt);
        if (fWater->GetTargBnds().empty())
            fWater->GetTargBnds().emplace_back();
        fWater->IOnRender(&fPipe);
    }

    static std::vector<float> Row(const voShader* sh, size_t reg) {
        return {sh->GetFloat(reg, 0), sh->GetFloat(reg, 1), sh->GetFloat(reg, 2),
                sh->GetFloat(reg, 3)};
    }

    voWaveSet7* fWater = nullptr;
    voKey fWaterKey;
    ViewPipeline fPipe;
};

} // namespace drawtest
