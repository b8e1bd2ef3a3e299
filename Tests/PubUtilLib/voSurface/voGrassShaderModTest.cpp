// The grass modifier: its record, the shaders it makes when the age has
// loaded, the wave registers and the time it writes on every evaluation.
#include "voSurface/voGrassShaderMod.h"
#include "voSurface/voShader.h"

#include "CoreLib/crStream.h"
#include "support/GameClock.h"
#include "support/RecordBytes.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"
#include "voSurface/voLayerOr.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

constexpr float kMax = std::numeric_limits<float>::max();

class Rec : public test::BasicKeyedBytes<Rec> {
public:
    using BasicKeyedBytes::BasicKeyedBytes;
    // Six floats per wave, wave by wave.
    Rec& Waves(const std::vector<float>& values) {
        for (float v : values)
            F32(v);
        return *this;
    }
};

// 24 distinct wave values: wave w, value i is (w + 1) * 10 + i.
std::vector<float> SomeWaves() {
    std::vector<float> v;
    for (int w = 0; w < 4; ++w)
        for (int i = 0; i < 6; ++i)
            v.push_back(static_cast<float>((w + 1) * 10 + i));
    return v;
}

class GrassShaderModTest : public test::TestResMgrFixture {
protected:
    // A modifier read from its record under a key of that name; the key
    // holds it.
    voGrassShaderMod* ReadMod(const char* name, const voKey& material,
                              const std::vector<float>& waves) {
        const voKey key = fMgr->AddKey(name, voGrassShaderMod::Index());
        return ReadMod(Rec(fMgr).Key(key).U32(0).Key(material).Waves(waves).Get());
    }
    voGrassShaderMod* ReadMod(const std::vector<uint8_t>& bytes) {
        crRAMStream stream;
        test::Fill(stream, bytes);
        auto* mod = new voGrassShaderMod; // the key takes its reference
        mod->Read(&stream, fMgr);
        EXPECT_TRUE(stream.AtEnd());
        return mod;
    }

    static void AgeLoaded(bool loaded) {
        auto* msg = new voAgeLoadedMsg;
        msg->fLoaded = loaded;
        msg->Send();
    }

    size_t Registered(uint16_t hClass) const {
        return fMgr->GetDispatch()->GetNumRegistered(hClass);
    }
};

TEST_F(GrassShaderModTest, RecordRoundTripsAndRegistersForItsMessages) {
    const voKey modKey = fMgr->AddKey("Meadow", voGrassShaderMod::Index());
    const std::vector<uint8_t> record =
        Rec(fMgr).Key(modKey).U32(0).NoKey().Waves(SomeWaves()).Get();
    voGrassShaderMod* mod = ReadMod(record);
    EXPECT_EQ(mod->GetKey(), modKey);
    EXPECT_EQ(mod->GetMaterial(), nullptr);
    for (int w = 0; w < 4; ++w) {
        EXPECT_EQ(mod->GetWave(w).fDistX, (w + 1) * 10.f);
        EXPECT_EQ(mod->GetWave(w).fSpeed, (w + 1) * 10.f + 5.f);
    }
    for (uint16_t hClass :
         {voEvalMsg::Index(), voInitialAgeStateLoadedMsg::Index(), voAgeLoadedMsg::Index()})
        EXPECT_EQ(Registered(hClass), 1u) << hClass;

    crRAMStream out;
    mod->Write(&out, fMgr);
    EXPECT_EQ(test::Hex(test::StreamBytes(out)), test::Hex(record));

    // The material's key is requested, and written back once it is there.
    auto* material = fMgr->AddLoaded<crGMaterial>("Grass");
    voGrassShaderMod* withMat = ReadMod("Lawn", material->GetKey(), SomeWaves());
    EXPECT_EQ(withMat->GetMaterial(), material);
    crRAMStream matOut;
    withMat->Write(&matOut, fMgr);
    EXPECT_EQ(test::Hex(test::StreamBytes(matOut)), test::Hex(Rec(fMgr)
                                                                  .Key(withMat->GetKey())
                                                                  .U32(0)
                                                                  .Key(material->GetKey())
                                                                  .Waves(SomeWaves())
                                                                  .Get()));

    // Unloading the modifiers ends their registrations.
    fMgr->UnloadAll();
    for (uint16_t hClass :
         {voEvalMsg::Index(), voInitialAgeStateLoadedMsg::Index(), voAgeLoadedMsg::Index()})
        EXPECT_EQ(Registered(hClass), 0u) << hClass;
}

// Waves cut short: the record is refused with a log line, and the modifier
// neither takes the values nor listens for messages.
TEST_F(GrassShaderModTest, RefusesARecordWithTooFewWaveValues) {
    const voKey key = fMgr->AddKey("Short", voGrassShaderMod::Index());
    for (size_t floats : {0u, 1u, 23u}) {
        const size_t refusals = test::RefusalLines().size();
        std::vector<float> waves(floats, 7.f);
        crRAMStream stream;
        test::Fill(stream, Rec(fMgr).Key(key).U32(0).NoKey().Waves(waves).Get());
        crRef<voGrassShaderMod> mod(new voGrassShaderMod, crStealRef);
        mod->Ref(); // for the key
        mod->Read(&stream, fMgr);
        ASSERT_EQ(test::RefusalLines().size(), refusals + 1) << floats;
        EXPECT_NE(test::RefusalLines().back().find("voGrassShaderMod"), std::string::npos);
        EXPECT_EQ(mod->GetWave(0).fDistX, 0.f);
        EXPECT_EQ(Registered(voAgeLoadedMsg::Index()), 0u);
        mod->SetKey(voKey());
    }
}

// The age-loaded message makes both shaders, keyed after the modifier in
// its page, with the grass programs and the constant registers tabled for
// them.
TEST_F(GrassShaderModTest, AgeLoadedMakesTheGrassShaders) {
    voGrassShaderMod* mod = ReadMod("Meadow", voKey(), SomeWaves());
    EXPECT_EQ(mod->GetVertexShader(), nullptr);
    AgeLoaded(true);

    voShader* vs = mod->GetVertexShader();
    voShader* ps = mod->GetPixelShader();
    ASSERT_NE(vs, nullptr);
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(vs->GetKeyName(), "Meadow_GrassVS");
    EXPECT_EQ(ps->GetKeyName(), "Meadow_GrassPS");
    for (voShader* sh : {vs, ps}) {
        const voUoid& uoid = sh->GetKey()->GetUoid();
        EXPECT_EQ(uoid.GetLocation(), mod->GetKey()->GetUoid().GetLocation());
        EXPECT_EQ(uoid.GetLoadMask(), voLoadMask::kAlways);
        EXPECT_EQ(uoid.GetClassType(), voShader::Index());
    }

    EXPECT_TRUE(vs->IsVertexShader());
    EXPECT_EQ(vs->GetDecl(), voShaderTable::Decl(voShaderID::vs_GrassShader));
    EXPECT_EQ(vs->GetInputFormat(), 1);
    EXPECT_EQ(vs->GetOutputFormat(), 0);
    ASSERT_EQ(vs->GetNumPipeConsts(), 1u);
    EXPECT_EQ(vs->GetPipeConstType(0), voPipeConst::kLocalToNDC);
    EXPECT_EQ(vs->GetPipeConstReg(0), 0u);
    ASSERT_EQ(vs->GetNumConsts(), 14u);

    struct Reg {
        uint32_t fReg;
        voShaderConst fValue;
    };
    const Reg regs[] = {
        {0, {}},
        {3, {}},
        {4, {0.f, 0.5f, 1.f, 2.f}},
        {5, {}},
        {6, {0.0024867959f, 1.5707964f, 3.1415927f, 6.2831855f}},
        {7, {-1.f / 6.f, 1.f / 120.f, -1.f / 5040.f, 1.f / 362880.f}},
        {8, {10.f, 20.f, 30.f, 40.f}},  // fDistX of waves 0 to 3
        {9, {11.f, 21.f, 31.f, 41.f}},  // fDistY
        {10, {12.f, 22.f, 32.f, 42.f}}, // fDistZ
        {11, {13.f, 23.f, 33.f, 43.f}}, // fDirX
        {12, {14.f, 24.f, 34.f, 44.f}}, // fDirY
        {13, {15.f, 25.f, 35.f, 45.f}}, // fSpeed
    };
    for (const Reg& r : regs) {
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(vs->GetFloat(r.fReg, i), r.fValue[i]) << r.fReg << "." << i;
    }

    EXPECT_TRUE(ps->IsPixelShader());
    EXPECT_EQ(ps->GetDecl(), voShaderTable::Decl(voShaderID::ps_GrassShader));
    EXPECT_EQ(ps->GetNumConsts(), 0u);
    EXPECT_EQ(ps->GetNumPipeConsts(), 0u);
    EXPECT_EQ(ps->GetInputFormat(), 0);
    EXPECT_EQ(ps->GetOutputFormat(), 0);

    // A second loaded message and the initial-state message keep the shaders.
    AgeLoaded(true);
    (new voInitialAgeStateLoadedMsg)->Send();
    EXPECT_EQ(mod->GetVertexShader(), vs);
    EXPECT_EQ(mod->GetPixelShader(), ps);
}

struct SetupCase {
    const char* fWhat;
    bool fLoadedMsg; // a voAgeLoadedMsg (else the initial-state message)
    bool fLoaded;
    bool fMakes;
};

class GrassSetupMessageTest : public GrassShaderModTest,
                              public testing::WithParamInterface<SetupCase> {};

// Which messages set the shaders up; an unload does nothing.
TEST_P(GrassSetupMessageTest, SetsUpOnLoadOnly) {
    const SetupCase& c = GetParam();
    voGrassShaderMod* mod = ReadMod("Lawn", voKey(), SomeWaves());
    if (c.fLoadedMsg)
        AgeLoaded(c.fLoaded);
    else
        (new voInitialAgeStateLoadedMsg)->Send();
    EXPECT_EQ(mod->GetVertexShader() != nullptr, c.fMakes);
    EXPECT_EQ(mod->GetPixelShader() != nullptr, c.fMakes);
}

INSTANTIATE_TEST_SUITE_P(Messages, GrassSetupMessageTest,
                         testing::Values(SetupCase{"Loaded", true, true, true},
                                         SetupCase{"Unloaded", true, false, false},
                                         SetupCase{"InitialState", false, false, true}),
                         [](const auto& info) { return std::string(info.param.fWhat); });

// Without a key the shaders have neither name nor page: the set-up makes
// nothing instead of keying them under an empty name.
TEST_F(GrassShaderModTest, WithoutAKeyMakesNoShaders) {
    crRef<voGrassShaderMod> mod(new voGrassShaderMod, crStealRef);
    crRef<voAgeLoadedMsg> msg(new voAgeLoadedMsg, crStealRef);
    EXPECT_TRUE(mod->MsgReceive(msg.Get()));
    EXPECT_EQ(mod->GetVertexShader(), nullptr);
    EXPECT_EQ(mod->GetPixelShader(), nullptr);
}

TEST_F(GrassShaderModTest, EvaluationWritesTheSystemTime) {
    test::GameClock clock;
    voGrassShaderMod* mod = ReadMod("Meadow", voKey(), SomeWaves());
    const double secs = 1.0;
    const float delta = 0.f;
    // Without a vertex shader there is nothing to write, and still true.
    EXPECT_TRUE(mod->IEval(secs, delta, 0));

    AgeLoaded(true);
    voShader* vs = mod->GetVertexShader();
    ASSERT_NE(vs, nullptr);
    const double now = clock.Advance(0.5);
    (new voEvalMsg(voKey(), voKey(), &secs, &delta))->Send();
    EXPECT_EQ(vs->GetConst(voGrassShaderMod::kAppConsts),
              voShaderConst(static_cast<float>(now), 0.f, 0.f, 0.f));
    // The evaluation's own seconds are not what is written.
    EXPECT_NE(vs->GetFloat(voGrassShaderMod::kAppConsts, 0), 1.f);
    // The rest of the registers stay.
    EXPECT_EQ(vs->GetConst(voGrassShaderMod::kWaveDistX), voShaderConst(10.f, 20.f, 30.f, 40.f));
}

TEST_F(GrassShaderModTest, WaveSettersAndResetReachTheShader) {
    voGrassShaderMod* mod = ReadMod("Meadow", voKey(), SomeWaves());
    // Before the shader exists the waves change on their own.
    mod->SetWaveSpeed(1, 99.f);
    EXPECT_EQ(mod->GetWave(1).fSpeed, 99.f);
    AgeLoaded(true);
    voShader* vs = mod->GetVertexShader();
    ASSERT_NE(vs, nullptr);
    EXPECT_EQ(vs->GetConst(13), voShaderConst(15.f, 99.f, 35.f, 45.f));

    mod->SetWaveDistortion(2, crVector3(-1.f, -2.f, -3.f));
    mod->SetWaveDirection(3, 0.25f, std::numeric_limits<float>::infinity());
    mod->SetWaveSpeed(4, 1.f);  // no such wave
    mod->SetWaveSpeed(-1, 1.f); // no such wave
    EXPECT_EQ(vs->GetConst(8), voShaderConst(10.f, 20.f, -1.f, 40.f));
    EXPECT_EQ(vs->GetConst(9), voShaderConst(11.f, 21.f, -2.f, 41.f));
    EXPECT_EQ(vs->GetConst(10), voShaderConst(12.f, 22.f, -3.f, 42.f));
    EXPECT_EQ(vs->GetConst(11), voShaderConst(13.f, 23.f, 33.f, 0.25f));
    EXPECT_EQ(vs->GetConst(12), voShaderConst(14.f, 24.f, 34.f, kMax)); // clamped in the register
    EXPECT_EQ(vs->GetConst(13), voShaderConst(15.f, 99.f, 35.f, 45.f));

    mod->ResetWaves();
    for (uint32_t reg = 8; reg < 14; ++reg)
        EXPECT_EQ(vs->GetConst(reg), voShaderConst()) << reg;
    EXPECT_EQ(vs->GetConst(4), voShaderConst(0.f, 0.5f, 1.f, 2.f)); // untouched
    EXPECT_EQ(mod->GetWave(0).fSpeed, 0.f);
}

// Reference messages fill and clear the three slots by type; an unknown type
// is consumed and changes nothing.
TEST_F(GrassShaderModTest, ReferenceMessagesFillAndClearTheSlots) {
    auto* mod = fMgr->AddLoaded<voGrassShaderMod>("Meadow");
    auto* vs = fMgr->AddLoaded<voShader>("VS");
    auto* ps = fMgr->AddLoaded<voShader>("PS");
    auto* other = fMgr->AddLoaded<crKeyedObject>("NotAShader");

    auto send = [&](int8_t type, uint8_t context, crKeyedObject* obj) {
        crRef<voGenRefMsg> msg(new voGenRefMsg(mod->GetKey(), context, 0, type), crStealRef);
        msg->SetRef(obj);
        EXPECT_TRUE(mod->MsgReceive(msg.Get()));
    };
    send(voGrassShaderMod::kRefGrassVS, voRefMsg::kOnCreate, vs);
    send(voGrassShaderMod::kRefGrassPS, voRefMsg::kOnReplace, ps);
    EXPECT_EQ(mod->GetVertexShader(), vs);
    EXPECT_EQ(mod->GetPixelShader(), ps);
    send(7, voRefMsg::kOnCreate, other);
    EXPECT_EQ(mod->GetVertexShader(), vs);
    // An object of the wrong class fills the slot with none.
    send(voGrassShaderMod::kRefGrassPS, voRefMsg::kOnRequest, other);
    EXPECT_EQ(mod->GetPixelShader(), nullptr);
    auto* material = fMgr->AddLoaded<crGMaterial>("Grass");
    send(voGrassShaderMod::kRefMaterial, voRefMsg::kOnRequest, material);
    EXPECT_EQ(mod->GetMaterial(), material);
    send(voGrassShaderMod::kRefMaterial, voRefMsg::kOnRequest, other);
    EXPECT_EQ(mod->GetMaterial(), nullptr);
    for (uint8_t context : {voRefMsg::kOnDestroy, voRefMsg::kOnRemove}) {
        send(voGrassShaderMod::kRefGrassVS, voRefMsg::kOnCreate, vs);
        send(voGrassShaderMod::kRefGrassVS, context, vs);
        EXPECT_EQ(mod->GetVertexShader(), nullptr) << int(context);
    }
}

// The shaders go to the bottom layer of the material's first chain, through
// the layer's own reference handling; layers above it are not given them.
TEST_F(GrassShaderModTest, HandsTheShadersToTheBottomLayer) {
    auto* material = fMgr->AddLoaded<crGMaterial>("Grass");
    auto* top = fMgr->AddLoaded<voLayerOr>("Top");
    auto* bottom = fMgr->AddLoaded<voLayer>("Bottom");
    auto* second = fMgr->AddLoaded<voLayer>("Second");
    top->Attach(bottom);
    material->SetLayer(top, 0);
    material->SetLayer(second, 1);
    voGrassShaderMod* mod = ReadMod("Meadow", material->GetKey(), SomeWaves());
    ASSERT_EQ(mod->GetMaterial(), material);

    AgeLoaded(true);
    voShader* vs = mod->GetVertexShader();
    voShader* ps = mod->GetPixelShader();
    ASSERT_NE(vs, nullptr);
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(bottom->GetVertexShader(), vs);
    EXPECT_EQ(bottom->GetPixelShader(), ps);
    EXPECT_EQ(second->GetVertexShader(), nullptr); // only the first chain

    // A later loaded message makes no new shaders but gives the layer back
    // the ones it lost.
    bottom->SetVertexShader(nullptr);
    bottom->SetPixelShader(nullptr);
    (new voInitialAgeStateLoadedMsg)->Send();
    EXPECT_EQ(mod->GetVertexShader(), vs);
    EXPECT_EQ(bottom->GetVertexShader(), vs);
    EXPECT_EQ(bottom->GetPixelShader(), ps);

    // A shader the layer already has is not sent again.
    const int refs = vs->RefCnt();
    AgeLoaded(true);
    EXPECT_EQ(vs->RefCnt(), refs);
    EXPECT_EQ(bottom->GetVertexShader(), vs);
}

struct NoLayerCase {
    const char* fWhat;
    bool fMaterial;  // the modifier has a material
    bool fLayer;     // the material has a layer
    bool fPlainLast; // the bottom of its chain is a plain layer
};

class GrassNoLayerTest : public GrassShaderModTest,
                         public testing::WithParamInterface<NoLayerCase> {};

// Without a material, without layers, or with a chain whose bottom is not a
// plain layer, the shaders are still made and nothing is handed over.
TEST_P(GrassNoLayerTest, MakesTheShadersAndHandsNothingOver) {
    const NoLayerCase& c = GetParam();
    voKey matKey;
    if (c.fMaterial) {
        auto* material = fMgr->AddLoaded<crGMaterial>("Grass");
        matKey = material->GetKey();
        if (c.fLayer) {
            auto* top = fMgr->AddLoaded<voLayerOr>("Top");
            if (c.fPlainLast)
                top->Attach(fMgr->AddLoaded<voLayer>("Bottom"));
            material->SetLayer(top, 0);
        }
    }
    voGrassShaderMod* mod = ReadMod("Meadow", matKey, SomeWaves());
    AgeLoaded(true);
    EXPECT_NE(mod->GetVertexShader(), nullptr);
    EXPECT_NE(mod->GetPixelShader(), nullptr);
    if (voLayerInterface* layer = c.fLayer ? mod->GetMaterial()->GetLayer(0) : nullptr) {
        EXPECT_EQ(layer->GetVertexShader(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Guards, GrassNoLayerTest,
                         testing::Values(NoLayerCase{"NoMaterial", false, false, false},
                                         NoLayerCase{"NoLayers", true, false, false},
                                         NoLayerCase{"BottomNotPlain", true, true, false}),
                         [](const auto& info) { return std::string(info.param.fWhat); });

TEST_F(GrassShaderModTest, HasOneTargetOrNone) {
    auto* mod = fMgr->AddLoaded<voGrassShaderMod>("Meadow");
    auto* a = fMgr->AddLoaded<voSceneObject>("A");
    auto* b = fMgr->AddLoaded<voSceneObject>("B");
    EXPECT_EQ(mod->GetNumTargets(), 0u);
    EXPECT_EQ(mod->GetTarget(0), nullptr);
    mod->AddTarget(a);
    mod->AddTarget(b);
    EXPECT_EQ(mod->GetNumTargets(), 1u);
    EXPECT_EQ(mod->GetTarget(0), b);
    EXPECT_EQ(mod->GetTarget(5), b);
    mod->RemoveTarget(a); // whatever object is named
    EXPECT_EQ(mod->GetNumTargets(), 0u);
    EXPECT_EQ(mod->GetTarget(0), nullptr);
}

} // namespace
