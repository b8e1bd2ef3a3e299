// Wave sets: the target, shore, decal and ripple materials and the textures they use.
#include "WaveSetFixture.h"

#include <gtest/gtest.h>

namespace drawtest {
namespace {

// ---- Materials ----

class WaveMaterialTest : public WaveSetTest {
protected:
    // The base fixture is set up first, since the helpers and the wave set used below belong to
    // it. Every test of this class thus starts with one target already added but not yet
    // converted: its material still has a single layer until ICheckMaterials, a loaded message or
    // an evaluation tick builds the rest.
    void SetUp() override {
        WaveSetTest::SetUp();
        // The colour is chosen with four different components so that a swapped channel would
        // show. After conversion the wave set's water tint must equal it.
        fMat = Material("WaterMat", {{crColorRGBA(0.3f, 0.4f, 0.5f, 0.6f)}});
        // The box straddles the default water height of -10. Its x and y ranges reappear in the
        // target bounds, while its z range of -11 to -9 is replaced there by one derived from the
        // water height.
        fTarget = Object("Pond", {-10.f, -20.f, -11.f}, {30.f, 40.f, -9.f}, fMat);
        fWater->AddTarget(fTarget);
    }

    crGMaterial* fMat = nullptr;
    voSceneObject* fTarget = nullptr;
};

// Converts the target twice by different routes, first through ICheckMaterials and then through a
// loaded message, and requires the second to be a no-op.
TEST_F(WaveMaterialTest, TargetMaterialsBecomeFourLayerWaterMaterials) {
    // Taken before the conversion, because layer 0 has to survive as the same object while the
    // three layers above it are new.
    voLayerInterface* own = fMat->GetLayer(0);
    fWater->ICheckMaterials();

    ASSERT_EQ(fMat->GetNumLayers(), 4u);
    EXPECT_EQ(fMat->GetLayer(0), own);
    EXPECT_EQ(fMat->GetLayer(1)->GetKey()->GetName(), "Water_FixLayerPS_1");
    EXPECT_EQ(fMat->GetLayer(2)->GetKey()->GetName(), "Water_FixLayerPS_2");
    EXPECT_EQ(fMat->GetLayer(3)->GetKey()->GetName(), "Water_Fix_EnvLayerPS_3");
    EXPECT_EQ(fWater->GetWaterTint(), crColorRGBA(0.3f, 0.4f, 0.5f, 0.6f));
    ASSERT_NE(own->GetTexture(), nullptr);
    // The layer's texture is the render target of the bump composite. The request checked further
    // down draws into this same object, which is how the composite reaches the water surface.
    EXPECT_EQ(own->GetTexture()->GetKey()->GetName(), "Water_CompRT");
    EXPECT_EQ(own->GetBlendFlags(), 2u);
    EXPECT_EQ(fMat->GetLayer(2)->GetBlendFlags(), 0x400u);
    EXPECT_EQ(fMat->GetLayer(2)->GetUVWSrc(), 2u);
    EXPECT_EQ(fMat->GetLayer(3)->GetTexture(), fWater->GetEnvMap());
    // All four layers share one pair of shaders. Pointers are compared, so a separate but equal
    // shader for one layer would fail.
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
    // The x and y limits come from the Pond box. The z limits are the water height -10 less and
    // plus 5, giving -15 and -5, so the box's own height plays no part.
    EXPECT_EQ(fWater->GetTargBnds()[0].GetMins(), crPoint3(-10.f, -20.f, -15.f));
    EXPECT_EQ(fWater->GetTargBnds()[0].GetMaxs(), crPoint3(30.f, 40.f, -5.f));

    // A second notice changes nothing, and the request is not remade.
    voRenderRequest* req = fWater->GetBumpReq();
    // The layer pointers are kept because a rebuild that ended with four layers again would pass a
    // check of the count alone.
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
    // The client is registered under its fixed uoid, so requests addressed to that key arrive at
    // this recorder.
    client->SetKey(fMgr->AddKey(voUoid(kClient_KEY)));
    // Both pointers are kept: the request shows which composite was asked for and in what order,
    // and the message shows whether the same object is sent again.
    std::vector<std::pair<voMessage*, voRenderRequest*>> sent;
    // Other message kinds convert to null and are dropped, so the indices below count render
    // requests only. The callback holds sent by reference, so the vector must outlive the frames.
    client->fOnReceive = [&](voMessage* msg) {
        if (auto* r = voRenderRequestMsg::ConvertNoRef(msg))
            sent.emplace_back(msg, r->Request());
    };
    crGMaterial* sand = Material("Sand", {{}});
    Ref(Object("Beach", {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, sand), voWaveSet7::kRefShore);
    // The shore has to be referenced before this call, which converts its material and makes the
    // three pass requests the frames will send.
    fWater->ICheckMaterials();

    test::GameClock clock;
    Frame(clock, 0.25);
    Frame(clock, 0.25);
    // From here the pipeline reports the water as out of view. The third frame must add no
    // request, so the total stays at two frames of four, or 8.
    fPipe.fVisible = false;
    Frame(clock, 0.25);
    // The bump composite, then the three shore passes, on each visible frame.
    ASSERT_EQ(sent.size(), 8u);
    EXPECT_EQ(sent[0].second, fWater->GetBumpReq());
    for (uint32_t p = 0; p < 3; ++p)
        EXPECT_EQ(sent[1 + p].second, fWater->GetGraphReq(p));
    // The same messages go out again: the wave set keeps them.
    EXPECT_EQ(sent[4].first, sent[0].first);
    // Index 4 opens the second frame and index 7 closes it, so these two lines tie the resent
    // messages to the ones the wave set stores for the bump composite and for the last shore pass.
    EXPECT_EQ(sent[4].first, fWater->GetBumpReqMsg());
    EXPECT_EQ(sent[7].first, fWater->GetGraphReqMsg(2));
    // The recorded pointers own nothing. Reading the sender this late works because the wave set
    // still holds its messages after sending them.
    EXPECT_EQ(sent[0].first->GetSender(), fWaterKey);
}

// A material with more than four layers is cut down to four. Layer 0 stays the same object, and
// the UVW source of 3 on the last one shows that it was set up for water and is not merely a
// leftover default layer.
TEST_F(WaveMaterialTest, LongerMaterialsLoseTheirUpperLayersFirst) {
    crGMaterial* five = Material("Five", {{}, {}, {}, {}, {}});
    voLayerInterface* own = five->GetLayer(0);
    auto* lake = Object("Lake", {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, five);
    // The lake is a second target beside the pond, so one call converts two materials and the
    // sharing of the composite can be checked.
    fWater->AddTarget(lake);
    fWater->ICheckMaterials();
    ASSERT_EQ(five->GetNumLayers(), 4u);
    EXPECT_EQ(five->GetLayer(0), own);
    EXPECT_EQ(five->GetLayer(3)->GetUVWSrc(), 3u);
    // Both materials share the one composite and its request.
    EXPECT_EQ(own->GetTexture(), fMat->GetLayer(0)->GetTexture());
}

// Two routes lead to the build. A loaded message with its flag cleared must not take the first
// one, and the evaluation tick then takes the second without any further message.
TEST_F(WaveMaterialTest, AgeLoadedWithTheFlagClearBuildsNothing) {
    crRef<voAgeLoadedMsg> unloaded(new voAgeLoadedMsg, crStealRef);
    unloaded->fLoaded = false;
    fWater->MsgReceive(unloaded.Get());
    EXPECT_EQ(fWater->GetBumpMat(), nullptr);
    // The target material still has only its own layer, so the refusal covers the targets as well
    // as the bump material.
    EXPECT_EQ(fMat->GetNumLayers(), 1u);

    // The first evaluation tick builds what is missing.
    fWater->IOnEval(0.1f);
    EXPECT_NE(fWater->GetBumpMat(), nullptr);
    EXPECT_EQ(fMat->GetNumLayers(), 4u);
}

// The sixteen wave layers form four groups of four, each group with its own shader pair, and the
// two bias layers follow at indices 16 and 17. Code that indexes waves, layers or shaders relies
// on this order.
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
        // Only the first layer of each group carries the flag, so layers 0, 4, 8 and 12 have it.
        // Layer 6, for example, has misc flags 0, blend flags 8 and the shaders at index 6 / 4 =
        // 1.
        EXPECT_EQ(lay->GetMiscFlags(), i % 4 == 0 ? 0x8000u : 0u);
        EXPECT_EQ(lay->GetVertexShader(), fWater->GetBumpVShader(i / 4));
        EXPECT_EQ(lay->GetPixelShader(), fWater->GetBumpPShader(i / 4));
        // The wave's whole-number rotation and scale go into the first column of the layer's
        // transform, the second entry with its sign turned.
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
    // Building the material sets the rotation part. The phase changes with time, so it is compared
    // after a frame, in the translation slot of the first row.
    Frame(clock, 0.25);
    EXPECT_EQ(bump->GetLayer(5)->GetTransform().fMap[0][3], fWater->GetTexWave(5).fPhase);
}

// Pins the constants to their registers. Shaders address them by row number, so a table moved by
// one row would feed wrong numbers to the shader without any error at load.
TEST_F(WaveMaterialTest, ShaderConstantRowsAreAsTabled) {
    crGMaterial* sand = Material("Shoremat", {{}});
    Ref(Object("Beach", {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, sand), voWaveSet7::kRefShore);
    fWater->ICheckMaterials();
    crGMaterial* rip = Material("Rip", {{}});
    // The eight values end up spread over rows 33 to 35. The last entry of row 34 is one over the
    // sixth value less the seventh, here 1 / (6 - 2) = 0.25.
    ASSERT_TRUE(fWater->SetupRippleMat(rip, voRipVSConsts{1, 2, 3, 4, 5, 6, 2, 4}));

    // These are the series coefficients of the sine: 1, -1/3!, 1/5! and -1/7!. The next row holds
    // those of the cosine: 1, -1/2!, 1/4! and -1/6!.
    const std::vector<float> S{1.0f, -0.16666667f, 0.008333334f, -0.00019841270f};
    const std::vector<float> C{1.0f, -0.5f, 0.041666668f, -0.0013888889f};
    const std::vector<float> P{0.0024867959f, 1.5707964f, 3.1415927f, 6.2831855f};
    const std::vector<float> K{0.f, 0.5f, 1.f, 2.f};
    // The tolerance is very tight on purpose. Near 1 neighbouring floats lie about 6e-8 apart, so
    // 1e-9 demands the same float there.
    auto near = [](const std::vector<float>& a, const std::vector<float>& b) {
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(a[i], b[i], 1e-9f) << i;
    };
    // The fixed, shore and ripple shaders keep the common tables in the same four rows. The graph,
    // bump and bias shaders checked after the loop keep theirs elsewhere.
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
    // The first and third entries are one over the default depth falloffs of 4 and 6.
    near(Row(fWater->GetRipVShader(), 31), {0.25f, 0.25f, 1.f / 6.f, 1.f});
    // Register 17 is bound to the camera position as a pipeline constant, so it lies between the
    // tables of rows 13 to 16 and the wind in row 18.
    EXPECT_EQ(fWater->GetFixedVShader()->GetPipeConstType(1), voPipeConst::kCamPosWorld);
    EXPECT_EQ(fWater->GetFixedVShader()->GetPipeConstReg(1), 17u);

    // A render pass writes the waves into the shaders.
    test::GameClock clock;
    // The rows below depend on the moving waves and are compared only after a render pass has
    // written them.
    Frame(clock, 0.25);
    voShader* fixed = fWater->GetFixedVShader();
    // Each row holds one property and each column one wave, so wave i is found in column i of rows
    // 5, 6, 7 and 24.
    for (uint32_t i = 0; i < 4; ++i) {
        const voWorldWave7& w = fWater->GetWorldWave(i);
        EXPECT_EQ(fixed->GetFloat(5, int(i)), w.fFreq);
        EXPECT_EQ(fixed->GetFloat(6, int(i)), w.fPhase);
        EXPECT_EQ(fixed->GetFloat(7, int(i)), w.fAmplitude);
        EXPECT_EQ(fixed->GetFloat(24, int(i)), w.fLength);
    }
    const crVector3& wind = fWater->GetWindDirMember();
    near(Row(fixed, 18), {wind.fY, -wind.fX, wind.fX, 0.f});
    // The first entry is one over the default ripple scale of 25.
    near(Row(fixed, 10), {1.f / 25.f, 0.f, 0.f, 0.f});
    // The environment sphere seen from the camera at the origin.
    near(Row(fixed, 19), {0.f, 0.f, 0.f, -250000.f});
    near(Row(fWater->GetShoreVShader(), 30), {-7.f, -7.f, -10.f, -10.f});
    // Wave 6 is the third wave of the second group, since 6 / 4 = 1 and 6 % 4 = 2. Its direction
    // therefore belongs in row 2 of pixel shader 1.
    const auto& tw = fWater->GetTexWave(6);
    near(Row(fWater->GetBumpPShader(1), 2),
         {-tw.fDirX * fWater->GetTexWaveFade(6) * 0.25f,
          -tw.fDirY * fWater->GetTexWaveFade(6) * 0.25f, 1.f, 1.f});
    near(Row(fWater->GetBumpPShader(1), 4), {0.2f, 0.2f, 1.f, 1.f});
    // This entry was 0 after setup, and the render pass replaces it with the current game time.
    // The entry before it must still be the 5 given to SetupRippleMat.
    EXPECT_NEAR(fWater->GetRipVShader()->GetFloat(34, 1), float(test::GameClock::Now()), 1.f);
    EXPECT_FLOAT_EQ(fWater->GetRipVShader()->GetFloat(34, 0), 5.f);
}

// Texel i of a level with w texels stands for the angle 2 pi i / (w - 1), so both ends of a level
// fall on the same point of the wave.
TEST_F(WaveMaterialTest, CosineTextureSpansAWholeTurnOnEveryLevel) {
    voMipmap* lut = fWater->ICreateBumpMipmapPS();
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->GetKey()->GetName(), "Water_BumpBitPS");
    ASSERT_EQ(lut->GetNumLevels(), 8);
    // Returns one texel of a level as a 32-bit value. The bytes are copied out, which avoids
    // reading them through a pointer of another type.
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
    // The product 0.5 is mapped to 0.5 * 0.5 + 0.5 = 0.75, and 0.75 * 255.999 = 191.99 truncates
    // to 191, or 0xBF. The last texel equals the first because it lies a whole turn further on.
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
    // The mipmap is read again below through the old pointer, so a second call has to refill the
    // existing texture and not replace it.
    fWater->ICreateBumpMipmapPS();
    EXPECT_EQ(texel(0, 0) >> 8 & 0xFF, 255u);
    EXPECT_EQ(texel(7, 1) >> 8 & 0xFF, 255u);
    // The cosine of 4 pi / 3 is -0.5, so the value is 0.25 * 255.999, which truncates to 63.
    EXPECT_EQ(texel(6, 2) >> 8 & 0xFF, uint32_t((std::cos(4 * M_PI / 3) * 0.5 + 0.5) * 255.999));
}

// Draws the generator made: the number of uniform draws between two seeds.
uint32_t DrawsBetween(voRandom from, const voRandom& to) {
    uint32_t n = 0;
    // The generator is passed by copy and stepped until its seed matches, leaving the wave set's
    // own one alone. The cap ends the search when the seeds never meet. It lies well above the
    // 18000 draws expected at most.
    while (from.GetSeed() != to.GetSeed() && n < 100000) {
        from.RandZeroToOne();
        ++n;
    }
    return n;
}

TEST_F(WaveMaterialTest, ShoreTexturesFollowTheState) {
    // The test supplies both textures by reference, so it keeps pointers to them and can read the
    // pixels the refills write.
    auto* bubble = new voMipmap(128, 128, voMipmap::kARGB32Config, 1);
    fMgr->MakeKey("Bubbles", bubble);
    Ref(bubble, voWaveSet7::kRefBubbleShoreTex);
    // With a width of one texel, the index into the pixel data is simply the row number.
    auto* edge = new voMipmap(1, 512, voMipmap::kARGB32Config, 1);
    fMgr->MakeKey("Edge", edge);
    Ref(edge, voWaveSet7::kRefEdgeShoreTex);

    // Wispiness 0 and 1: 1024 and 6000 bubbles of three draws each.
    for (auto [wisp, bubbles] : {std::pair{0.f, 1024u}, std::pair{1.f, 6000u}}) {
        fWater->GetState().fWispiness.Set(wisp);
        // This is a copy, so it keeps the seed from before the refill while the wave set's
        // generator moves on.
        const voRandom before = fWater->GetRand();
        fWater->SetTrialUpdate(voWaveSet7::kRemakeBubble);
        fWater->IRefillBubbleShoreTex();
        // Three draws for each bubble make 3072 at wispiness 0 and 18000 at wispiness 1.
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
    // 127.95 truncates to 127, or 0x7F. Multiplying by 0x01010101 below repeats that byte in all
    // four channels.
    const uint32_t v = uint32_t(0.5f * 255.9f);
    EXPECT_EQ(rows[c], v * 0x01010101u);
    EXPECT_EQ(rows[c + b], 0u);
    EXPECT_EQ(rows[c - b], 0u);
    // Together with the zeros 12 rows away on either side, this shows a band that fades out and is
    // not a single bright row.
    EXPECT_NE(rows[c + 1], 0u);
    fWater->GetState().fEdgeRadius.Set(0.f);
    fWater->IRefillEdgeShoreTex();
    EXPECT_EQ(rows[c], 0u) << "no band at all";
    // Values beyond any sense in a record do not break the refills.
    fWater->GetState().fWispiness.Set(1e30f);
    // NaN compares false with everything, so it slips past a plain range check. The test asks only
    // that both refills return.
    fWater->GetState().fEdgeRadius.Set(std::nanf(""));
    fWater->IRefillBubbleShoreTex();
    fWater->IRefillEdgeShoreTex();
}

// Follows the chain of each shore pass: request k draws quad k into render target k, and that
// target is the texture of layer k of the beach's material.
TEST_F(WaveMaterialTest, ShoreMaterialsTakeTheThreeShorePasses) {
    crGMaterial* sand = Material("Sand", {{}});
    Ref(Object("Beach", {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, sand), voWaveSet7::kRefShore);
    fWater->ICheckMaterials();

    ASSERT_EQ(sand->GetNumLayers(), 3u);
    // Layers added to a shore take their names from its own material, not from the wave set as the
    // target layers do.
    EXPECT_EQ(sand->GetLayer(1)->GetKey()->GetName(), "Sand_lay_1");
    for (uint32_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_NE(fWater->GetGraphShoreRT(k), nullptr);
        EXPECT_EQ(fWater->GetGraphShoreRT(k)->GetKey()->GetName(), ST::format("Water_Graph_{}", k));
        EXPECT_EQ(sand->GetLayer(k)->GetTexture(), fWater->GetGraphShoreRT(k));
        EXPECT_EQ(sand->GetLayer(k)->GetZFlags(), k == 0 ? 0x11u : 0x10u);
        EXPECT_EQ(sand->GetLayer(k)->GetVertexShader(), fWater->GetShoreVShader());
        // The three pass materials show the same graph, bubble and edge textures. What sets them
        // apart is the vertex shader, one for each pass.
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
    // Only the top byte varies. It climbs from 0 at texel 4 to 253 at texel 208, is full at 300
    // and is back to 0 at 410, while the lower three bytes stay at full value.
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
    // A pass ends once its age times fInvLife goes beyond pi. Pi / fInvLife is thus enough from
    // any age, and the extra 0.01 carries it past the end.
    fWater->IUpdateGraphShader(3.1415927f / fWater->GetGraphState(0).fInvLife + 0.01f, 0);
    EXPECT_EQ(fWater->GetGraphState(0).fUOff, second.fUOff);
    EXPECT_EQ(fWater->GetGraphState(0).fInvLife, second.fInvLife);
    EXPECT_EQ(fWater->GetGraphState(1).fUOff, third.fUOff);
    EXPECT_EQ(fWater->GetGraphState(2).fAge, 0.f);
    // The shader constants have to move together with the state, so the first pass's shader now
    // holds the row the second one had.
    EXPECT_EQ(Row(fWater->GetGraphVShader(0), 2), secondRow);
}

// Runs a table of layer setups and checks which vertex and pixel shader each gets. The two choices
// are independent: the second layer's blend flags decide the pixel kind, its UVW source the vertex
// kind.
TEST_F(WaveMaterialTest, DecalShadersFollowTheLayerSetup) {
    using W = voWaveSet7;
    constexpr uint32_t kEnv = 0x4; // kShadeEnvironMap
    struct Case {
        const char* fName;
        std::vector<LayerSpec> fLayers;
        // A kind of -1 means that no shader fits, and the layer must then hold null. One can be
        // missing while the other is found, as the signed add and second set 2 cases show.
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
    // The number gives each case its own material and object. Decals of earlier cases stay listed,
    // so each later check also passes over materials that are already converted.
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
        // The other bits are masked out, since only these two are required on every layer.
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
            // One environment layer serves the whole material. Entries 1 to 3 and 5 to 7 stand for
            // it, with the decal's own layers at 0 and 4.
            EXPECT_EQ(mat->GetLayer(1), mat->GetLayer(7));
            EXPECT_EQ(mat->GetLayer(4)->GetMiscFlags() & 0x8000u, 0x8000u);
            EXPECT_EQ(mat->GetLayer(1)->GetBlendFlags(), 2u);
            EXPECT_EQ(mat->GetLayer(4)->GetBlendFlags(), 0x10u);
            // Building again changes nothing.
            fWater->ICheckMaterials();
            // A rebuild that took the shared entries for the decal's own layers would make the
            // material grow with each call.
            EXPECT_EQ(mat->GetNumLayers(), 8u);
        }
    }
    // The two-transform kinds give the pipeline two texture transforms.
    const voShader* two = fWater->GetDecalVShader(W::kDecalV2Lay12);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->GetInputFormat(), 2u);
    // The count is asserted first, because index 6 read below is the last of the seven.
    ASSERT_EQ(two->GetNumPipeConsts(), 7u);
    EXPECT_EQ(two->GetPipeConstType(6), voPipeConst::kTex2x4_1);
    EXPECT_EQ(two->GetPipeConstReg(6), 15u);
}

// There is one ripple shader for all ripple materials. It takes its constants when it is made, so
// the second call succeeds but its 9s and 20 are ignored.
TEST_F(WaveMaterialTest, RippleConstantsComeFromTheFirstMaterialOnly) {
    crGMaterial* a = Material("RipA", {{}, {}});
    crGMaterial* b = Material("RipB", {{}});
    EXPECT_TRUE(fWater->SetupRippleMat(a, voRipVSConsts{1, 2, 3, 4, 0.5f, 10, 4, 2}));
    EXPECT_TRUE(fWater->SetupRippleMat(b, voRipVSConsts{9, 9, 9, 9, 9, 20, 9, 9}));
    voShader* rip = fWater->GetRipVShader();
    ASSERT_NE(rip, nullptr);
    EXPECT_EQ(Row(rip, 33), (std::vector<float>{1, 2, 3, 4}));
    // The last entry is 1 / (10 - 4) = 1 / 6, from the first material's sixth and seventh values.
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
