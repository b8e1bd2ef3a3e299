// Water wave sets: the record and its refusals, the state's defaults and
// timed setters, reference bookkeeping, the render pass (steps, phases,
// replacements, shader constants), buoys floated by messages to their
// physicals, the target, shore, decal and ripple materials, and the
// cosine, bubble and edge textures.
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
namespace {

struct Rec : test::BasicKeyedBytes<Rec> {
    using BasicKeyedBytes::BasicKeyedBytes;
};

constexpr float kTwoPi = 6.2831855f;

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

// ---- Record and state ----

// The record of a wave set with every optional part; the state's 60 floats
// count up from 1.
Rec Record(test::TestResMgr* mgr, const voKey& key, std::vector<voKey> shores,
           std::vector<voKey> decals, const voKey& env, const voKey* refObj,
           const std::vector<voKey>* buoys) {
    Rec r(mgr);
    uint32_t flags = 0;
    if (refObj)
        flags |= 1u << voWaveSet7::kHasRefObject;
    if (buoys)
        flags |= 1u << voWaveSet7::kHasBuoys;
    r.Key(key).U32(0).U32(1).U32(flags).F32(12.5f);
    for (int i = 1; i <= voFixedWaterState7::kNumFloats; ++i)
        r.F32(float(i));
    r.U32(uint32_t(shores.size()));
    for (const voKey& k : shores)
        r.Key(k);
    r.U32(uint32_t(decals.size()));
    for (const voKey& k : decals)
        r.Key(k);
    r.Key(env);
    if (refObj)
        r.Key(*refObj);
    if (buoys) {
        r.U32(uint32_t(buoys->size()));
        for (const voKey& k : *buoys)
            r.Key(k);
    }
    return r;
}

TEST_F(WaveSetTest, RecordReadsAndWritesBackByteForByte) {
    auto* shore = fMgr->AddLoaded<voSceneObject>("Shore");
    auto* decal = fMgr->AddLoaded<voSceneObject>("Decal");
    auto* buoy = fMgr->AddLoaded<voSceneObject>("Float");
    auto* pole = fMgr->AddLoaded<voSceneObject>("Pole");
    auto* env = fMgr->AddLoaded<voMipmap>("Env");

    struct Case {
        const char* fName;
        bool fOptional;
    };
    for (const Case& c : {Case{"Plain", false}, Case{"Full", true}}) {
        SCOPED_TRACE(c.fName);
        const voKey key = fMgr->AddKey(c.fName, voWaveSet7::Index());
        const voKey pk = pole->GetKey();
        const std::vector<voKey> buoys{buoy->GetKey()};
        const Rec rec =
            Record(fMgr, key, {shore->GetKey(), shore->GetKey()}, {decal->GetKey()}, env->GetKey(),
                   c.fOptional ? &pk : nullptr, c.fOptional ? &buoys : nullptr);
        fMgr->SetRecord(key, rec.Get(), test::TestResMgr::FactoryMaker(voWaveSet7::Index()));
        ASSERT_TRUE(fMgr->Load(key));
        auto* ws = voWaveSet7::ConvertNoRef(key->ObjectIsLoaded());
        ASSERT_NE(ws, nullptr);

        // The state settles at the values read, in stream order.
        EXPECT_FLOAT_EQ(ws->GetMaxLen(), 12.5f);
        EXPECT_FLOAT_EQ(ws->GetGeoMaxLength(), 1.f);
        EXPECT_FLOAT_EQ(ws->GetTexAngleDev(), 10.f);
        EXPECT_FLOAT_EQ(ws->GetRippleScale(), 11.f);
        EXPECT_FLOAT_EQ(ws->GetWaterHeight(), 18.f);
        EXPECT_FLOAT_EQ(ws->GetWaterOpacity(), 51.f);
        EXPECT_FLOAT_EQ(ws->GetEnvRadius(), 60.f);
        EXPECT_EQ(ws->GetShores().size(), 2u) << "the same shore twice is kept twice";
        EXPECT_EQ(ws->GetDecals().size(), 1u);
        EXPECT_EQ(ws->GetEnvMap(), env);
        EXPECT_EQ(ws->GetRefObj(), c.fOptional ? pole : nullptr);
        EXPECT_EQ(ws->GetBuoys().size(), c.fOptional ? 1u : 0u);

        crRAMStream out;
        ws->Write(&out, fMgr);
        EXPECT_EQ(test::StreamBytes(out), rec.Get());
    }
}

// A wave set read from its page listens for the frame's messages: an
// evaluation broadcast floats the buoys the record named.
TEST_F(WaveSetTest, ReadWaveSetsFloatTheirBuoysOnEvaluation) {
    voSceneObject* obj = nullptr;
    // The record's water lies at height 18.
    BuoyPhysical* phys = Buoy("Float", {0.f, 0.f, 10.f}, {1.f, 2.f, 11.f}, &obj);
    const voKey key = fMgr->AddKey("Read", voWaveSet7::Index());
    const std::vector<voKey> buoys{obj->GetKey()};
    const voKey none;
    fMgr->SetRecord(key, Record(fMgr, key, {}, {}, voKey(), &none, &buoys).Get(),
                    test::TestResMgr::FactoryMaker(voWaveSet7::Index()));
    ASSERT_TRUE(fMgr->Load(key));
    auto* ws = voWaveSet7::ConvertNoRef(key->ObjectIsLoaded());
    ASSERT_NE(ws, nullptr);
    ASSERT_EQ(ws->GetBuoys().size(), 1u);

    const double now = crTimer::GetSysSeconds();
    const float step = 0.25f;
    (new voEvalMsg(voKey(), voKey(), &now, &step))->Send();
    ASSERT_EQ(phys->fImpulses.size(), 1u);
    EXPECT_FLOAT_EQ(phys->fImpulses[0].fZ, 0.25f * 2.f);
    EXPECT_EQ(phys->fSenders[0], key);
}

TEST_F(WaveSetTest, RecordsWithImpossibleCountsAreRefused) {
    auto* shore = fMgr->AddLoaded<voSceneObject>("Shore");
    // Where the shore count sits in a record without keys: before the
    // decal count and the null map key.
    auto shoreCountAt = [](const std::vector<uint8_t>& b) { return b.size() - 1 - 4 - 4; };

    struct Case {
        const char* fName;
        std::function<void(std::vector<uint8_t>&)> fDamage;
        bool fNoKeys;
    };
    const Case cases[] = {
        {"state cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }, false},
        {"huge shore count",
         [&](std::vector<uint8_t>& b) {
             const size_t at = shoreCountAt(b);
             b[at + 0] = 0x00;
             b[at + 1] = 0x94;
             b[at + 2] = 0x35;
             b[at + 3] = 0x77;
         },
         true},
        {"negative count",
         [&](std::vector<uint8_t>& b) {
             const size_t at = shoreCountAt(b);
             for (size_t i = 0; i < 4; ++i)
                 b[at + i] = 0xFF;
         },
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        const voKey key = fMgr->AddKey(ST::format("Bad{}", n++), voWaveSet7::Index());
        std::vector<voKey> shores;
        if (!c.fNoKeys)
            shores.push_back(shore->GetKey());
        std::vector<uint8_t> bytes = Record(fMgr, key, shores, {}, voKey(), nullptr, nullptr).Get();
        c.fDamage(bytes);
        fMgr->SetRecord(key, bytes, test::TestResMgr::FactoryMaker(voWaveSet7::Index()));
        ASSERT_TRUE(fMgr->Load(key));
        auto* ws = voWaveSet7::ConvertNoRef(key->ObjectIsLoaded());
        ASSERT_NE(ws, nullptr);
        EXPECT_TRUE(ws->GetShores().empty());
        // Whatever was refused, the waves are set up from the state.
        EXPECT_GT(ws->GetWorldWave(0).fLength, 0.f);
    }
}

TEST_F(WaveSetTest, NewWaveSetHasTheDefaults) {
    EXPECT_FLOAT_EQ(fWater->GetGeoAmpOverLen(), 0.1f);
    EXPECT_FLOAT_EQ(fWater->GetRippleScale(), 25.f);
    EXPECT_FLOAT_EQ(fWater->GetWaterHeight(), -10.f);
    EXPECT_FLOAT_EQ(fWater->GetHeight(), -10.f);
    EXPECT_EQ(fWater->GetWindDir(), crVector3(0.f, 1.f, 0.f));
    EXPECT_NEAR(fWater->GetWindDirMember().fX, 0.f, 1e-6f);
    EXPECT_NEAR(fWater->GetWindDirMember().fY, -1.f, 0.004f);
    EXPECT_EQ(fWater->GetEnvSize(), 256u) << "no record sets the map's edge";
    EXPECT_EQ(fWater->IShoreRef(), 22);
    EXPECT_EQ(fWater->IDecalRef(), 23);
    EXPECT_FLOAT_EQ(fWater->GetWindDep(3).fWindSpeed, 15.f);
    EXPECT_EQ(fWater->GetTransistor(), -1);
    EXPECT_FLOAT_EQ(fWater->GetTransCountDown(), 30.f);
    EXPECT_EQ(fWater->GetTrialUpdate(), 0u);

    // The factory makes the concrete kind only; both answer for the base.
    crRef<voCreatable> made(voFactory::Create(voWaveSet7::Index()), crStealRef);
    ASSERT_NE(voWaveSet7::ConvertNoRef(made.Get()), nullptr);
    EXPECT_STREQ(made->ClassName(), "voWaveSet7");
    EXPECT_EQ(voFactory::Create(voWaveSetBase::Index()), nullptr);
    for (uint16_t idx : {voWaveSetBase::Index(), voMultiModifier::Index(), voModifier::Index(),
                         voSynchedObject::Index(), crKeyedObject::Index(), uint16_t(voReceiverIDX)})
        EXPECT_NE(made->GetInterface(idx), nullptr) << idx;

    // The waves are made from the state: geometric lengths between 3 and 8,
    // texture waves whole-numbered and longest last.
    for (uint32_t i = 0; i < voWaveSet7::kNumWaves; ++i) {
        const voWorldWave7& w = fWater->GetWorldWave(i);
        EXPECT_GE(w.fLength, 3.f);
        EXPECT_LE(w.fLength, 8.f);
        EXPECT_FLOAT_EQ(w.fFreq, kTwoPi / w.fLength);
    }
    for (uint32_t i = 0; i < voWaveSet7::kNumTexWaves; ++i) {
        const auto& t = fWater->GetTexWave(i);
        EXPECT_EQ(t.fRotScale00, std::round(t.fRotScale00));
        EXPECT_EQ(t.fRotScale01, std::round(t.fRotScale01));
        EXPECT_GE(t.fPhase, 0.f);
        EXPECT_LT(t.fPhase, 1.f);
    }
    EXPECT_LT(fWater->GetTexWave(0).fLen, fWater->GetTexWave(15).fLen);
}

TEST_F(WaveSetTest, TimedSettersBlendFromWhereTheValueIsNow) {
    test::GameClock clock;
    fWater->SetWaterHeight(5.f);
    EXPECT_FLOAT_EQ(fWater->GetWaterHeight(), 5.f) << "no duration: at once";

    fWater->SetWaterHeight(15.f, 2.f);
    clock.Advance(1.0);
    EXPECT_FLOAT_EQ(fWater->GetWaterHeight(), 10.f);
    // A second call mid-blend starts from the blended value.
    fWater->SetWaterHeight(30.f, 2.f);
    EXPECT_FLOAT_EQ(fWater->GetWaterHeight(), 10.f);
    clock.Advance(1.0);
    EXPECT_FLOAT_EQ(fWater->GetWaterHeight(), 20.f);
    clock.Advance(1.0);
    EXPECT_EQ(fWater->GetWaterHeight(), 30.f) << "the goal exactly";
    clock.Advance(5.0);
    EXPECT_EQ(fWater->GetWaterHeight(), 30.f);

    // A component setter changes only its component.
    fWater->SetWaterTint(crColorRGBA(1.f, 1.f, 1.f, 1.f), 2.f);
    clock.Advance(1.0);
    const crColorRGBA mid = fWater->GetWaterTint();
    EXPECT_FLOAT_EQ(mid.r, 0.55f);
    fWater->SetWaterOpacity(0.5f, 2.f);
    clock.Advance(1.0);
    const crColorRGBA tint = fWater->GetWaterTint();
    EXPECT_FLOAT_EQ(tint.r, mid.r);
    EXPECT_FLOAT_EQ(tint.g, mid.g);
    EXPECT_FLOAT_EQ(tint.b, mid.b);
    EXPECT_FLOAT_EQ(tint.a, 0.75f);

    fWater->SetReflFalloff(9.f);
    EXPECT_EQ(fWater->GetDepthFalloff(), crVector3(4.f, 9.f, 6.f));
    fWater->SetSpecularEnd(77.f);
    EXPECT_FLOAT_EQ(fWater->GetSpecularEnd(), 77.f);
    EXPECT_FLOAT_EQ(fWater->GetSpecularStart(), 50.f);
}

TEST_F(WaveSetTest, ReferencesFillAndEmptyTheLists) {
    auto* shore = fMgr->AddLoaded<voSceneObject>("Shore");
    auto* buoy = fMgr->AddLoaded<voSceneObject>("Float");
    auto* shader = fMgr->AddLoaded<voShader>("Shader");
    auto* mip = fMgr->AddLoaded<voMipmap>("Mip");

    Ref(shore, voWaveSet7::kRefShore);
    Ref(shore, voWaveSet7::kRefShore);
    EXPECT_EQ(fWater->GetShores().size(), 2u);
    Ref(shore, voWaveSet7::kRefShore, voRefMsg::kOnRemove);
    EXPECT_EQ(fWater->GetShores().size(), 1u);

    Ref(buoy, voWaveSet7::kRefBuoy);
    Ref(buoy, voWaveSet7::kRefBuoy);
    EXPECT_EQ(fWater->GetBuoys().size(), 1u) << "a buoy is listed once";
    fWater->RemoveBuoy(buoy->GetKey());
    EXPECT_TRUE(fWater->GetBuoys().empty());
    fWater->AddBuoy(buoy->GetKey());
    EXPECT_EQ(fWater->GetBuoys().size(), 1u);

    // Decal managers, each once; other objects are not taken for one.
    auto* ripples = fMgr->AddLoaded<voDynaRippleMgr>("Ripples");
    Ref(ripples, voWaveSet7::kRefDynaDecalMgr);
    Ref(ripples, voWaveSet7::kRefDynaDecalMgr);
    Ref(shore, voWaveSet7::kRefDynaDecalMgr);
    ASSERT_EQ(fWater->GetDecalMgrs().size(), 1u);
    EXPECT_EQ(fWater->GetDecalMgrs()[0], ripples);
    Ref(ripples, voWaveSet7::kRefDynaDecalMgr, voRefMsg::kOnRemove);
    EXPECT_TRUE(fWater->GetDecalMgrs().empty());

    Ref(shader, voWaveSet7::kRefBumpPShader, voRefMsg::kOnRequest, 2);
    EXPECT_EQ(fWater->GetBumpPShader(2), shader);
    Ref(shader, voWaveSet7::kRefBumpPShader, voRefMsg::kOnRequest, 9); // no such slot
    Ref(mip, voWaveSet7::kRefRipVShader);
    EXPECT_EQ(fWater->GetRipVShader(), nullptr) << "the wrong class is stored as null";
    Ref(mip, voWaveSet7::kRefCosineLUT);
    EXPECT_EQ(fWater->GetCosineLUT(), mip);
    // A removal clears the slot whatever it names.
    Ref(shader, voWaveSet7::kRefCosineLUT, voRefMsg::kOnDestroy);
    EXPECT_EQ(fWater->GetCosineLUT(), nullptr);
}

// ---- Render pass ----

TEST_F(WaveSetTest, RenderPassStepsAreCappedAndTheFirstUsesTheFrameDelta) {
    test::GameClock clock;
    const float len = fWater->GetWorldWave(1).fLength;
    const float speed = crFastMath::InvSqrtAppr(len / 188.49556f);

    Frame(clock, 0.25);
    EXPECT_NEAR(fWater->GetWorldWave(1).fPhase, 0.25f * speed, 1e-5f);
    EXPECT_EQ(fWater->GetLastTime(), test::GameClock::Now());

    Frame(clock, 0.5);
    EXPECT_NEAR(fWater->GetWorldWave(1).fPhase, (0.25f + 0.3f) * speed, 1e-5f)
        << "half a second advances 0.3";
    EXPECT_FLOAT_EQ(fWater->GetWorldWave(1).fAmplitude, len * 0.1f * 0.25f);

    // Out of view nothing moves, and the next pass sees the gap, capped.
    fPipe.fVisible = false;
    Frame(clock, 0.5);
    EXPECT_NEAR(fWater->GetWorldWave(1).fPhase, 0.55f * speed, 1e-5f);
    fPipe.fVisible = true;
    Frame(clock, 0.25);
    EXPECT_NEAR(fWater->GetWorldWave(1).fPhase, 0.85f * speed, 1e-5f);
}

TEST_F(WaveSetTest, TexturePhasesWrapByTruncation) {
    test::GameClock clock;
    auto& slow = fWater->GetTexWave(3);
    slow.fLen = 1e12f; // barely moves
    slow.fPhase = -1.2f;
    auto& fast = fWater->GetTexWave(4);
    const float before = fast.fPhase;
    const float step = 0.3f / 3.f * crFastMath::InvSqrtAppr(fast.fLen / 188.49556f);
    Frame(clock, 0.5);
    EXPECT_NEAR(slow.fPhase, -0.2f, 1e-5f);
    EXPECT_NEAR(fast.fPhase, (before - step) - std::trunc(before - step), 1e-5f);
}

TEST_F(WaveSetTest, GeometricReplacementFadesOutAndInAgain) {
    test::GameClock clock;
    // Wave 0 fades out after the first 30 seconds.
    fWater->SetTransCountDown(0.1f);
    Frame(clock, 0.25);
    EXPECT_EQ(fWater->GetTransistor(), 0);
    EXPECT_FLOAT_EQ(fWater->GetTransDel(), -0.5f);
    // Texture waves are replaced from the first pass on, one after another.
    EXPECT_EQ(fWater->GetTexTrans(), 1);
    EXPECT_FLOAT_EQ(fWater->GetTexTransDel(), -4.f);

    // A step that overshoots zero turns round within the same pass.
    fWater->SetFreqMod(0, 0.1f);
    Frame(clock, 0.5);
    EXPECT_FLOAT_EQ(fWater->GetFreqMod(0), 0.15f);
    EXPECT_FLOAT_EQ(fWater->GetTransDel(), 0.5f);
    const voWorldWave7& w = fWater->GetWorldWave(0);
    EXPECT_NEAR(w.fPhase, 0.3f * crFastMath::InvSqrtAppr(w.fLength / 188.49556f), 1e-5f)
        << "the fresh wave starts from phase 0";
    EXPECT_FLOAT_EQ(w.fAmplitude, 0.15f * w.fLength * 0.1f * 0.25f);

    // Fully in again: the next wave waits 2 s.
    fWater->SetFreqMod(0, 0.9f);
    Frame(clock, 0.5);
    EXPECT_EQ(fWater->GetFreqMod(0), 1.f);
    EXPECT_EQ(fWater->GetTransDel(), 0.f);
    EXPECT_FLOAT_EQ(fWater->GetTransCountDown(), 2.f);
}

TEST_F(WaveSetTest, BuoysBelowTheWaterArePushedUp) {
    Calm();
    BuoyPhysical* under = Buoy("Under", {0.f, 0.f, -13.f}, {2.f, 3.f, -12.f});
    BuoyPhysical* above = Buoy("Above", {5.f, 5.f, -9.f}, {6.f, 6.f, -8.f});
    BuoyPhysical* half = Buoy("Half", {-4.f, -4.f, -10.5f}, {-2.f, -2.f, -9.5f});

    fWater->IOnEval(0.5f);

    EXPECT_TRUE(above->fImpulses.empty());
    EXPECT_TRUE(above->fDamps.empty());

    // Wholly under: the whole box volume, over the capped step of 0.3 s.
    ASSERT_EQ(under->fImpulses.size(), 1u);
    EXPECT_EQ(under->fImpulses[0].fX, 0.f);
    EXPECT_EQ(under->fImpulses[0].fY, 0.f);
    EXPECT_FLOAT_EQ(under->fImpulses[0].fZ, 0.3f * 6.f);
    EXPECT_EQ(under->fSenders[0], fWaterKey);
    ASSERT_EQ(under->fDamps.size(), 1u);
    EXPECT_FLOAT_EQ(under->fDamps[0], 0.2f);

    // Half under: half the volume (within the approximate normal's error).
    ASSERT_EQ(half->fImpulses.size(), 1u);
    EXPECT_NEAR(half->fImpulses[0].fZ, 0.3f * 4.f * 0.5f, 0.01f);
    ASSERT_EQ(half->fDamps.size(), 1u);
    EXPECT_NEAR(half->fDamps[0], 0.15f, 0.001f);

    // Without a physical a buoy is passed over.
    auto* bare = Object("Bare", {0.f, 0.f, -13.f}, {1.f, 1.f, -12.f});
    Ref(bare, voWaveSet7::kRefBuoy);
    fWater->IOnEval(0.1f);
    EXPECT_EQ(under->fImpulses.size(), 2u);
    EXPECT_FLOAT_EQ(under->fImpulses[1].fZ, 0.1f * 6.f);
}

// ---- Materials ----

class WaveMaterialTest : public WaveSetTest {
protected:
    void SetUp() override {
        WaveSetTest::SetUp();
        fMat = Material("WaterMat", {{crColorRGBA(0.3f, 0.4f, 0.5f, 0.6f)}});
        fTarget = Object("Pond", {-10.f, -20.f, -11.f}, {30.f, 40.f, -9.f}, fMat);
        fWater->AddTarget(fTarget);
    }

    crGMaterial* fMat = nullptr;
    voSceneObject* fTarget = nullptr;
};

TEST_F(WaveMaterialTest, TargetMaterialsBecomeFourLayerWaterMaterials) {
    voLayerInterface* own = fMat->GetLayer(0);
    fWater->ICheckMaterials();

    ASSERT_EQ(fMat->GetNumLayers(), 4u);
    EXPECT_EQ(fMat->GetLayer(0), own);
    EXPECT_EQ(fMat->GetLayer(1)->GetKey()->GetName(), "Water_FixLayerPS_1");
    EXPECT_EQ(fMat->GetLayer(2)->GetKey()->GetName(), "Water_FixLayerPS_2");
    EXPECT_EQ(fMat->GetLayer(3)->GetKey()->GetName(), "Water_Fix_EnvLayerPS_3");
    EXPECT_EQ(fWater->GetWaterTint(), crColorRGBA(0.3f, 0.4f, 0.5f, 0.6f));
    ASSERT_NE(own->GetTexture(), nullptr);
    EXPECT_EQ(own->GetTexture()->GetKey()->GetName(), "Water_CompRT");
    EXPECT_EQ(own->GetBlendFlags(), 2u);
    EXPECT_EQ(fMat->GetLayer(2)->GetBlendFlags(), 0x400u);
    EXPECT_EQ(fMat->GetLayer(2)->GetUVWSrc(), 2u);
    EXPECT_EQ(fMat->GetLayer(3)->GetTexture(), fWater->GetEnvMap());
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(fMat->GetLayer(i)->GetVertexShader(), fWater->GetFixedVShader());
        EXPECT_EQ(fMat->GetLayer(i)->GetPixelShader(), fWater->GetFixedPShader());
    }
    ASSERT_NE(fWater->GetFixedVShader(), nullptr);
    EXPECT_EQ(fWater->GetFixedVShader()->GetNumConsts(), 37u);
    ASSERT_NE(fWater->GetEnvMap(), nullptr);
    EXPECT_EQ(fWater->GetEnvMap()->GetKey()->GetName(), "Water");

    // The bump composite and its request.
    ASSERT_NE(fWater->GetBumpReq(), nullptr);
    EXPECT_EQ(fWater->GetBumpReq()->GetRenderTarget(), own->GetTexture());
    EXPECT_EQ(fWater->GetBumpReq()->GetClearDrawable(), fWater->GetBumpDraw());
    EXPECT_FLOAT_EQ(fWater->GetBumpReq()->GetPriority(), -100.f);
    EXPECT_TRUE(fWater->GetBumpReq()->GetViewTransform().GetOrthogonal());

    // The bounds tested each frame: the targets' box, 5 units about the water.
    ASSERT_EQ(fWater->GetTargBnds().size(), 1u);
    EXPECT_EQ(fWater->GetTargBnds()[0].GetMins(), crPoint3(-10.f, -20.f, -15.f));
    EXPECT_EQ(fWater->GetTargBnds()[0].GetMaxs(), crPoint3(30.f, 40.f, -5.f));

    // A second notice changes nothing, and the request is not remade.
    voRenderRequest* req = fWater->GetBumpReq();
    std::vector<voLayerInterface*> layers;
    for (size_t i = 0; i < 4; ++i)
        layers.push_back(fMat->GetLayer(i));
    crRef<voAgeLoadedMsg> loaded(new voAgeLoadedMsg, crStealRef);
    fWater->MsgReceive(loaded.Get());
    ASSERT_EQ(fMat->GetNumLayers(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(fMat->GetLayer(i), layers[i]);
    EXPECT_EQ(fWater->GetBumpReq(), req);
}

TEST_F(WaveMaterialTest, CompositesAreRequestedAgainEveryVisibleFrame) {
    // The client object, which receives the render requests.
    auto* client = new test::RecordingReceiver; // the key takes the reference
    client->SetKey(fMgr->AddKey(voUoid(kClient_KEY)));
    std::vector<std::pair<voMessage*, voRenderRequest*>> sent;
    client->fOnReceive = [&](voMessage* msg) {
        if (auto* r = voRenderRequestMsg::ConvertNoRef(msg))
            sent.emplace_back(msg, r->Request());
    };
    crGMaterial* sand = Material("Sand", {{}});
    Ref(Object("Beach", {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, sand), voWaveSet7::kRefShore);
    fWater->ICheckMaterials();

    test::GameClock clock;
    Frame(clock, 0.25);
    Frame(clock, 0.25);
    fPipe.fVisible = false;
    Frame(clock, 0.25);
    // The bump composite, then the three shore passes, on each visible frame.
    ASSERT_EQ(sent.size(), 8u);
    EXPECT_EQ(sent[0].second, fWater->GetBumpReq());
    for (uint32_t p = 0; p < 3; ++p)
        EXPECT_EQ(sent[1 + p].second, fWater->GetGraphReq(p));
    // The same messages go out again: the wave set keeps them.
    EXPECT_EQ(sent[4].first, sent[0].first);
    EXPECT_EQ(sent[4].first, fWater->GetBumpReqMsg());
    EXPECT_EQ(sent[7].first, fWater->GetGraphReqMsg(2));
    EXPECT_EQ(sent[0].first->GetSender(), fWaterKey);
}

TEST_F(WaveMaterialTest, LongerMaterialsLoseTheirUpperLayersFirst) {
    crGMaterial* five = Material("Five", {{}, {}, {}, {}, {}});
    voLayerInterface* own = five->GetLayer(0);
    auto* lake = Object("Lake", {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, five);
    fWater->AddTarget(lake);
    fWater->ICheckMaterials();
    ASSERT_EQ(five->GetNumLayers(), 4u);
    EXPECT_EQ(five->GetLayer(0), own);
    EXPECT_EQ(five->GetLayer(3)->GetUVWSrc(), 3u);
    // Both materials share the one composite and its request.
    EXPECT_EQ(own->GetTexture(), fMat->GetLayer(0)->GetTexture());
}

TEST_F(WaveMaterialTest, AgeLoadedWithTheFlagClearBuildsNothing) {
    crRef<voAgeLoadedMsg> unloaded(new voAgeLoadedMsg, crStealRef);
    unloaded->fLoaded = false;
    fWater->MsgReceive(unloaded.Get());
    EXPECT_EQ(fWater->GetBumpMat(), nullptr);
    EXPECT_EQ(fMat->GetNumLayers(), 1u);

    // The first evaluation tick builds what is missing.
    fWater->IOnEval(0.1f);
    EXPECT_NE(fWater->GetBumpMat(), nullptr);
    EXPECT_EQ(fMat->GetNumLayers(), 4u);
}

TEST_F(WaveMaterialTest, BumpCompositeHoldsSixteenCosineLayersAndTwoBiasLayers) {
    fWater->ICheckMaterials();
    crGMaterial* bump = fWater->GetBumpMat();
    ASSERT_NE(bump, nullptr);
    ASSERT_EQ(bump->GetNumLayers(), 18u);
    for (uint32_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        voLayerInterface* lay = bump->GetLayer(i);
        EXPECT_EQ(lay, fWater->GetBumpLayer(i));
        EXPECT_EQ(lay->GetKey()->GetName(), ST::format("Water_BumpLayerPS_{}", i));
        EXPECT_EQ(lay->GetTexture(), fWater->GetCosineLUT());
        EXPECT_EQ(lay->GetBlendFlags(), i == 0 ? 0u : 8u);
        EXPECT_EQ(lay->GetMiscFlags(), i % 4 == 0 ? 0x8000u : 0u);
        EXPECT_EQ(lay->GetVertexShader(), fWater->GetBumpVShader(i / 4));
        EXPECT_EQ(lay->GetPixelShader(), fWater->GetBumpPShader(i / 4));
        EXPECT_EQ(lay->GetTransform().fMap[0][0], fWater->GetTexWave(i).fRotScale00);
        EXPECT_EQ(lay->GetTransform().fMap[1][0], -fWater->GetTexWave(i).fRotScale01);
    }
    EXPECT_EQ(bump->GetLayer(16), fWater->GetBiasLayer(0));
    EXPECT_EQ(bump->GetLayer(17), fWater->GetBiasLayer(1));
    EXPECT_EQ(bump->GetLayer(16)->GetVertexShader(), fWater->GetBiasVShader());
    EXPECT_EQ(bump->GetLayer(17)->GetPixelShader(), fWater->GetBiasPShader());
    EXPECT_EQ(bump->GetLayer(17)->GetMiscFlags(), 0u);

    // The bump quad.
    ASSERT_NE(fWater->GetBumpDraw(), nullptr);
    EXPECT_EQ(fWater->GetBumpDraw()->GetKey()->GetName(), "Water_BumpDraw");
    EXPECT_EQ(fWater->GetBumpDraw()->GetNumSpans(), 1u);

    // The pass's layer moves with its wave every frame.
    test::GameClock clock;
    Frame(clock, 0.25);
    EXPECT_EQ(bump->GetLayer(5)->GetTransform().fMap[0][3], fWater->GetTexWave(5).fPhase);
}

TEST_F(WaveMaterialTest, ShaderConstantRowsAreAsTabled) {
    crGMaterial* sand = Material("Shoremat", {{}});
    Ref(Object("Beach", {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, sand), voWaveSet7::kRefShore);
    fWater->ICheckMaterials();
    crGMaterial* rip = Material("Rip", {{}});
    ASSERT_TRUE(fWater->SetupRippleMat(rip, voRipVSConsts{1, 2, 3, 4, 5, 6, 2, 4}));

    const std::vector<float> S{1.0f, -0.16666667f, 0.008333334f, -0.00019841270f};
    const std::vector<float> C{1.0f, -0.5f, 0.041666668f, -0.0013888889f};
    const std::vector<float> P{0.0024867959f, 1.5707964f, 3.1415927f, 6.2831855f};
    const std::vector<float> K{0.f, 0.5f, 1.f, 2.f};
    auto near = [](const std::vector<float>& a, const std::vector<float>& b) {
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(a[i], b[i], 1e-9f) << i;
    };
    for (voShader* sh :
         {fWater->GetFixedVShader(), fWater->GetShoreVShader(), fWater->GetRipVShader()}) {
        ASSERT_NE(sh, nullptr);
        SCOPED_TRACE(sh->GetKey()->GetName().c_str());
        near(Row(sh, 13), S);
        near(Row(sh, 14), C);
        near(Row(sh, 15), P);
        near(Row(sh, 16), K);
    }
    near(Row(fWater->GetGraphVShader(1), 0), K);
    near(Row(fWater->GetGraphVShader(1), 5), C);
    near(Row(fWater->GetBumpVShader(2), 4), K);
    near(Row(fWater->GetBiasVShader(), 4), K);
    near(Row(fWater->GetRipVShader(), 33), {1, 2, 3, 4});
    near(Row(fWater->GetRipVShader(), 34), {5, 0, 6, 0.25f});
    near(Row(fWater->GetRipVShader(), 35), {4, 0.25f, 0.1f, 0});
    // Heights, slopes and minimum attenuation from the default state.
    near(Row(fWater->GetRipVShader(), 30), {-7.f, -7.f, -10.f, -10.f});
    near(Row(fWater->GetRipVShader(), 31), {0.25f, 0.25f, 1.f / 6.f, 1.f});
    EXPECT_EQ(fWater->GetFixedVShader()->GetPipeConstType(1), voPipeConst::kCamPosWorld);
    EXPECT_EQ(fWater->GetFixedVShader()->GetPipeConstReg(1), 17u);

    // A render pass writes the waves into the shaders.
    test::GameClock clock;
    Frame(clock, 0.25);
    voShader* fixed = fWater->GetFixedVShader();
    for (uint32_t i = 0; i < 4; ++i) {
        const voWorldWave7& w = fWater->GetWorldWave(i);
        EXPECT_EQ(fixed->GetFloat(5, int(i)), w.fFreq);
        EXPECT_EQ(fixed->GetFloat(6, int(i)), w.fPhase);
        EXPECT_EQ(fixed->GetFloat(7, int(i)), w.fAmplitude);
        EXPECT_EQ(fixed->GetFloat(24, int(i)), w.fLength);
    }
    const crVector3& wind = fWater->GetWindDirMember();
    near(Row(fixed, 18), {wind.fY, -wind.fX, wind.fX, 0.f});
    near(Row(fixed, 10), {1.f / 25.f, 0.f, 0.f, 0.f});
    // The environment sphere seen from the camera at the origin.
    near(Row(fixed, 19), {0.f, 0.f, 0.f, -250000.f});
    near(Row(fWater->GetShoreVShader(), 30), {-7.f, -7.f, -10.f, -10.f});
    const auto& tw = fWater->GetTexWave(6);
    near(Row(fWater->GetBumpPShader(1), 2),
         {-tw.fDirX * fWater->GetTexWaveFade(6) * 0.25f,
          -tw.fDirY * fWater->GetTexWaveFade(6) * 0.25f, 1.f, 1.f});
    near(Row(fWater->GetBumpPShader(1), 4), {0.2f, 0.2f, 1.f, 1.f});
    EXPECT_NEAR(fWater->GetRipVShader()->GetFloat(34, 1), float(test::GameClock::Now()), 1.f);
    EXPECT_FLOAT_EQ(fWater->GetRipVShader()->GetFloat(34, 0), 5.f);
}

TEST_F(WaveMaterialTest, CosineTextureSpansAWholeTurnOnEveryLevel) {
    voMipmap* lut = fWater->ICreateBumpMipmapPS();
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->GetKey()->GetName(), "Water_BumpBitPS");
    ASSERT_EQ(lut->GetNumLevels(), 8);
    auto texel = [&](uint8_t level, uint32_t i) {
        uint32_t width = 0;
        const uint8_t* p = lut->GetLevelPtr(level, &width);
        EXPECT_LT(i, width);
        uint32_t v = 0;
        std::memcpy(&v, p + 4 * i, 4);
        return v;
    };
    // Level 7 holds two texels, a = 0 and a = 2 pi: both (0.5^1 x 1) -> 191.
    EXPECT_EQ(texel(7, 0), 0xFFBFBFFFu);
    EXPECT_EQ(texel(7, 1), 0xFFBFBFFFu);
    // Level 6, texel 2 of 4: a = 4 pi / 3.
    EXPECT_EQ(
        texel(6, 2) >> 16 & 0xFF,
        uint32_t(
            ((std::pow(std::sin(4 * M_PI / 3) * 0.5 + 0.5, 1.0) * std::cos(4 * M_PI / 3)) * 0.5 +
             0.5) *
            255.999));

    // Chop 0: the plain cosine.
    fWater->SetTexChop(0.f);
    fWater->ICreateBumpMipmapPS();
    EXPECT_EQ(texel(0, 0) >> 8 & 0xFF, 255u);
    EXPECT_EQ(texel(7, 1) >> 8 & 0xFF, 255u);
    EXPECT_EQ(texel(6, 2) >> 8 & 0xFF, uint32_t((std::cos(4 * M_PI / 3) * 0.5 + 0.5) * 255.999));
}

// Draws the generator made: the number of uniform draws between two seeds.
uint32_t DrawsBetween(voRandom from, const voRandom& to) {
    uint32_t n = 0;
    while (from.GetSeed() != to.GetSeed() && n < 100000) {
        from.RandZeroToOne();
        ++n;
    }
    return n;
}

TEST_F(WaveMaterialTest, ShoreTexturesFollowTheState) {
    auto* bubble = new voMipmap(128, 128, voMipmap::kARGB32Config, 1);
    fMgr->MakeKey("Bubbles", bubble);
    Ref(bubble, voWaveSet7::kRefBubbleShoreTex);
    auto* edge = new voMipmap(1, 512, voMipmap::kARGB32Config, 1);
    fMgr->MakeKey("Edge", edge);
    Ref(edge, voWaveSet7::kRefEdgeShoreTex);

    // Wispiness 0 and 1: 1024 and 6000 bubbles of three draws each.
    for (auto [wisp, bubbles] : {std::pair{0.f, 1024u}, std::pair{1.f, 6000u}}) {
        fWater->GetState().fWispiness.Set(wisp);
        const voRandom before = fWater->GetRand();
        fWater->SetTrialUpdate(voWaveSet7::kRemakeBubble);
        fWater->IRefillBubbleShoreTex();
        EXPECT_EQ(DrawsBetween(before, fWater->GetRand()), 3 * bubbles) << wisp;
        EXPECT_EQ(fWater->GetTrialUpdate() & voWaveSet7::kRemakeBubble, 0u);
    }
    // Where no bubble is, the texture holds the foam-free colour (white).
    uint32_t white = 0;
    const auto* px = reinterpret_cast<const uint32_t*>(bubble->GetLevelPtr(0));
    for (uint32_t i = 0; i < 128 * 128; ++i)
        white += px[i] == 0xFFFFFFFFu;
    EXPECT_LT(white, 128u * 128u) << "bubbles darken the texture";

    // Edge: full value on the centre row, zero from b rows away.
    fWater->GetState().fEdgeOpac.Set(0.5f);
    fWater->IRefillEdgeShoreTex();
    const auto* rows = reinterpret_cast<const uint32_t*>(edge->GetLevelPtr(0));
    const uint32_t c = uint32_t(512 * 0.8f);   // 409
    const uint32_t b = uint32_t(512 * 0.025f); // 12
    const uint32_t v = uint32_t(0.5f * 255.9f);
    EXPECT_EQ(rows[c], v * 0x01010101u);
    EXPECT_EQ(rows[c + b], 0u);
    EXPECT_EQ(rows[c - b], 0u);
    EXPECT_NE(rows[c + 1], 0u);
    fWater->GetState().fEdgeRadius.Set(0.f);
    fWater->IRefillEdgeShoreTex();
    EXPECT_EQ(rows[c], 0u) << "no band at all";
    // Values beyond any sense in a record do not break the refills.
    fWater->GetState().fWispiness.Set(1e30f);
    fWater->GetState().fEdgeRadius.Set(std::nanf(""));
    fWater->IRefillBubbleShoreTex();
    fWater->IRefillEdgeShoreTex();
}

TEST_F(WaveMaterialTest, ShoreMaterialsTakeTheThreeShorePasses) {
    crGMaterial* sand = Material("Sand", {{}});
    Ref(Object("Beach", {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, sand), voWaveSet7::kRefShore);
    fWater->ICheckMaterials();

    ASSERT_EQ(sand->GetNumLayers(), 3u);
    EXPECT_EQ(sand->GetLayer(1)->GetKey()->GetName(), "Sand_lay_1");
    for (uint32_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_NE(fWater->GetGraphShoreRT(k), nullptr);
        EXPECT_EQ(fWater->GetGraphShoreRT(k)->GetKey()->GetName(), ST::format("Water_Graph_{}", k));
        EXPECT_EQ(sand->GetLayer(k)->GetTexture(), fWater->GetGraphShoreRT(k));
        EXPECT_EQ(sand->GetLayer(k)->GetZFlags(), k == 0 ? 0x11u : 0x10u);
        EXPECT_EQ(sand->GetLayer(k)->GetVertexShader(), fWater->GetShoreVShader());
        crGMaterial* pass = fWater->GetGraphShoreMat(k);
        ASSERT_NE(pass, nullptr);
        ASSERT_EQ(pass->GetNumLayers(), 3u);
        EXPECT_EQ(pass->GetLayer(0)->GetTexture(), fWater->GetGraphShoreTex());
        EXPECT_EQ(pass->GetLayer(1)->GetTexture(), fWater->GetBubbleShoreTex());
        EXPECT_EQ(pass->GetLayer(2)->GetTexture(), fWater->GetEdgeShoreTex());
        EXPECT_EQ(pass->GetLayer(2)->GetVertexShader(), fWater->GetGraphVShader(k));
        ASSERT_NE(fWater->GetGraphShoreDraw(k), nullptr);
        EXPECT_EQ(fWater->GetGraphReq(k)->GetRenderTarget(), fWater->GetGraphShoreRT(k));
        EXPECT_EQ(fWater->GetGraphReq(k)->GetClearDrawable(), fWater->GetGraphShoreDraw(k));
    }
    // The graph texture's ramp.
    const auto* graph =
        reinterpret_cast<const uint32_t*>(fWater->GetGraphShoreTex()->GetLevelPtr(0));
    EXPECT_EQ(graph[4], 0x00FFFFFFu);
    EXPECT_EQ(graph[5], 0x01FFFFFFu);
    EXPECT_EQ(graph[208], 0xFDFFFFFFu);
    EXPECT_EQ(graph[300], 0xFFFFFFFFu);
    EXPECT_EQ(graph[410], 0x00FFFFFFu);

    // A second notice leaves the converted material alone.
    fWater->ICheckMaterials();
    EXPECT_EQ(sand->GetNumLayers(), 3u);

    // A pass that runs its course makes room: the later ones move down and
    // the last starts afresh.
    const voWaveSet7::GraphState second = fWater->GetGraphState(1);
    const voWaveSet7::GraphState third = fWater->GetGraphState(2);
    const std::vector<float> secondRow = Row(fWater->GetGraphVShader(1), 2);
    fWater->IUpdateGraphShader(3.1415927f / fWater->GetGraphState(0).fInvLife + 0.01f, 0);
    EXPECT_EQ(fWater->GetGraphState(0).fUOff, second.fUOff);
    EXPECT_EQ(fWater->GetGraphState(0).fInvLife, second.fInvLife);
    EXPECT_EQ(fWater->GetGraphState(1).fUOff, third.fUOff);
    EXPECT_EQ(fWater->GetGraphState(2).fAge, 0.f);
    EXPECT_EQ(Row(fWater->GetGraphVShader(0), 2), secondRow);
}

TEST_F(WaveMaterialTest, DecalShadersFollowTheLayerSetup) {
    using W = voWaveSet7;
    constexpr uint32_t kEnv = 0x4; // kShadeEnvironMap
    struct Case {
        const char* fName;
        std::vector<LayerSpec> fLayers;
        int fVType;
        int fPType;
        size_t fEndLayers;
    };
    const Case cases[] = {
        {"one layer", {{}}, W::kDecalV1Lay, W::kDecalPBB, 1},
        {"alpha over mult", {{}, {{}, 0x4002}}, W::kDecalV2Lay11, W::kDecalPaM, 2},
        {"alpha and test", {{}, {{}, 0x3, 0, 1}}, W::kDecalV2Lay12, W::kDecalPaB, 2},
        {"add", {{}, {{}, 0x8}}, W::kDecalV2Lay11, W::kDecalPAB, 2},
        {"mult over add", {{}, {{}, 0x8004}}, W::kDecalV2Lay11, W::kDecalPMA, 2},
        {"signed add", {{}, {{}, 0x400}}, W::kDecalV2Lay11, -1, 2},
        {"second set 2", {{}, {{}, 0, 0, 2}}, -1, W::kDecalPaB, 2},
        {"three layers", {{}, {}, {}}, -1, -1, 3},
        {"environment", {{{}, 0, kEnv}}, W::kDecalVEnv, W::kDecalPEnv, 4},
        {"environment, two", {{{}, 0, kEnv}, {}}, W::kDecalVEnv, W::kDecalPEnv, 8},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        crGMaterial* mat = Material(ST::format("Dec{}", n).c_str(), c.fLayers);
        Ref(Object(ST::format("Decal{}", n).c_str(), {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, mat),
            W::kRefDecal);
        ++n;
        fWater->ICheckMaterials();
        ASSERT_EQ(mat->GetNumLayers(), c.fEndLayers);
        voLayerInterface* first = mat->GetLayer(0);
        EXPECT_EQ(first->GetVertexShader(),
                  c.fVType < 0 ? nullptr : fWater->GetDecalVShader(uint32_t(c.fVType)));
        EXPECT_EQ(first->GetPixelShader(),
                  c.fPType < 0 ? nullptr : fWater->GetDecalPShader(uint32_t(c.fPType)));
        for (size_t i = 0; i < mat->GetNumLayers(); ++i)
            EXPECT_EQ(mat->GetLayer(i)->GetZFlags() & 0x11u, 0x11u) << i;
        if (c.fVType >= 0) {
            const voShader* vs = fWater->GetDecalVShader(uint32_t(c.fVType));
            EXPECT_EQ(vs->GetNumConsts(), 38u);
            EXPECT_FLOAT_EQ(vs->GetFloat(25, 0), 0.1f);
        }
        if (c.fEndLayers == 8) {
            // Each own layer is followed by three entries of one env layer.
            EXPECT_EQ(mat->GetLayer(1), mat->GetLayer(2));
            EXPECT_EQ(mat->GetLayer(1), mat->GetLayer(7));
            EXPECT_EQ(mat->GetLayer(4)->GetMiscFlags() & 0x8000u, 0x8000u);
            EXPECT_EQ(mat->GetLayer(1)->GetBlendFlags(), 2u);
            EXPECT_EQ(mat->GetLayer(4)->GetBlendFlags(), 0x10u);
            // Building again changes nothing.
            fWater->ICheckMaterials();
            EXPECT_EQ(mat->GetNumLayers(), 8u);
        }
    }
    // The two-transform kinds give the pipeline two texture transforms.
    const voShader* two = fWater->GetDecalVShader(W::kDecalV2Lay12);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->GetInputFormat(), 2u);
    ASSERT_EQ(two->GetNumPipeConsts(), 7u);
    EXPECT_EQ(two->GetPipeConstType(6), voPipeConst::kTex2x4_1);
    EXPECT_EQ(two->GetPipeConstReg(6), 15u);
}

TEST_F(WaveMaterialTest, RippleConstantsComeFromTheFirstMaterialOnly) {
    crGMaterial* a = Material("RipA", {{}, {}});
    crGMaterial* b = Material("RipB", {{}});
    EXPECT_TRUE(fWater->SetupRippleMat(a, voRipVSConsts{1, 2, 3, 4, 0.5f, 10, 4, 2}));
    EXPECT_TRUE(fWater->SetupRippleMat(b, voRipVSConsts{9, 9, 9, 9, 9, 20, 9, 9}));
    voShader* rip = fWater->GetRipVShader();
    ASSERT_NE(rip, nullptr);
    EXPECT_EQ(Row(rip, 33), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(Row(rip, 34), (std::vector<float>{0.5f, 0, 10, 1.f / 6.f}));
    for (crGMaterial* m : {a, b}) {
        for (size_t i = 0; i < m->GetNumLayers(); ++i) {
            EXPECT_EQ(m->GetLayer(i)->GetVertexShader(), rip);
            EXPECT_EQ(m->GetLayer(i)->GetPixelShader(), fWater->GetRipPShader());
            EXPECT_EQ(m->GetLayer(i)->GetZFlags(), 0x11u);
        }
    }
    // A material already set up is left at once.
    static_cast<voLayer*>(a->GetLayer(0))->SetZFlags(0);
    EXPECT_TRUE(fWater->SetupRippleMat(a, voRipVSConsts{}));
    EXPECT_EQ(a->GetLayer(0)->GetZFlags(), 0u);
}

} // namespace
} // namespace drawtest
