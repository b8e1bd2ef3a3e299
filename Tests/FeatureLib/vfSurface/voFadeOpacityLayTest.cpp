// The fade layer: scaling the opacity (or, over additive layers, the runtime
// colour) of the layer below, and its record.
#include "PubUtilLib/voSurface/SurfaceTestSupport.h"

#include "vfSurface/voFadeOpacityLay.h"

#include <gtest/gtest.h>

using namespace surfacetest;

namespace {

// A fade layer has two opacities: GetOpacity on the layer itself gives the scale that was set,
// while the call qualified with voLayerInterface gives the result of the last Eval. The tests
// therefore set a scale, evaluate, then read the qualified one.
class FadeLayerTest : public SurfaceFixture {};

TEST_F(FadeLayerTest, ScalesTheOpacityBelowWithoutChangingIt) {
    voLayer* base = MakeLayer("Base");
    base->SetOpacity(0.8f);
    auto* fade = Make<voFadeOpacityLay>("Fade");
    EXPECT_EQ(fade->GetOwnedChannels(), uint32_t(voLayerInterface::kOpacity));
    EXPECT_FLOAT_EQ(fade->GetOpacity(), 1.f);
    EXPECT_EQ(fade->Eval(1.0, 0, 0), 0u) << "no underlay";

    fade->Attach(base);
    fade->SetOpacity(0.5f);
    EXPECT_EQ(fade->Eval(1.0, 0, 0), 0u);
    // 0.8 below times the scale 0.5 gives 0.4.
    EXPECT_FLOAT_EQ(fade->voLayerInterface::GetOpacity(), 0.4f);
    EXPECT_FLOAT_EQ(base->GetOpacity(), 0.8f);
    // Scales of two fade layers multiply.
    auto* outer = Make<voFadeOpacityLay>("Outer");
    outer->Attach(fade);
    outer->SetOpacity(0.5f);
    // The outer layer scales the inner one's result, not its scale: 0.4 times 0.5 is 0.2.
    outer->Eval(2.0, 0, 0);
    EXPECT_FLOAT_EQ(outer->voLayerInterface::GetOpacity(), 0.2f);
}

TEST_F(FadeLayerTest, OverAdditiveLayersScalesTheRuntimeColourWithoutFeedback) {
    voLayer* base = MakeLayer("Base");
    base->SetBlendFlags(crGMatState::kBlendAdd);
    base->SetRuntimeColor(crColorRGBA(0.8f, 0.6f, 0.4f, 1.f));
    base->SetOpacity(0.9f);
    auto* fade = Make<voFadeOpacityLay>("Fade");
    fade->Attach(base);
    fade->SetOpacity(0.5f);
    // Repeated evaluations would expose a product fed back into its own input: red would go 0.4,
    // 0.2, 0.1 instead of staying at 0.4.
    for (double t : {1.0, 2.0, 3.0}) {
        fade->Eval(t, 0, 0);
        EXPECT_EQ(fade->GetRuntimeColor(), crColorRGBA(0.4f, 0.3f, 0.2f, 0.5f)) << t;
        EXPECT_EQ(base->GetRuntimeColor(), crColorRGBA(0.8f, 0.6f, 0.4f, 1.f)) << t;
        // In additive mode the opacity passes through unscaled, since the colour, alpha included,
        // has taken the scale.
        EXPECT_FLOAT_EQ(fade->voLayerInterface::GetOpacity(), 0.9f) << t;
    }
    // Back to an ordinary blend: the colour below shows again.
    base->SetBlendFlags(crGMatState::kBlendAlpha);
    fade->Eval(4.0, 0, 0);
    EXPECT_EQ(fade->GetRuntimeColor(), crColorRGBA(0.8f, 0.6f, 0.4f, 1.f));
    EXPECT_FLOAT_EQ(fade->voLayerInterface::GetOpacity(), 0.45f);
}

TEST_F(FadeLayerTest, RecordCarriesTheScale) {
    voLayer* base = MakeLayer("Base");
    auto* fade = Make<voFadeOpacityLay>("Fade");
    fade->AttachViaNotify(base); // as the opacity modifiers do
    ASSERT_EQ(fade->GetUnderLay(), base);
    fade->SetOpacity(0.25f);
    // The key is kept because records are built again after UnloadAll, when base must not be used.
    const voKey baseKey = base->GetKey();
    auto body = [&](const voKey& key) {
        Rec rec(fMgr);
        // The order is the record's layout: the synched part, the underlay's key, then the scale.
        rec.Synched(key).Key(baseKey).F32(0.25f);
        return rec;
    };
    EXPECT_EQ(test::Hex(Record(fade)), test::Hex(body(fade->GetKey()).Get()));

    const voKey key = fMgr->AddKey("Read", voFadeOpacityLayIDX);
    auto* read = LoadFrom<voFadeOpacityLay>(key, body(key).Get());
    ASSERT_NE(read, nullptr);
    EXPECT_FLOAT_EQ(read->GetOpacity(), 0.25f);
    EXPECT_EQ(read->GetUnderLay(), base);

    // Refusal lines accumulate, so only the difference from this count matters.
    const size_t before = test::RefusalLines().size();
    fMgr->UnloadAll();
    std::vector<uint8_t> cut = body(key).Get();
    // This cuts into the four-byte scale at the end and leaves the underlay's key whole, so the
    // layer still loads but keeps the scale of 1 it was made with.
    cut.resize(cut.size() - 2);
    read = LoadFrom<voFadeOpacityLay>(key, cut);
    ASSERT_NE(read, nullptr);
    EXPECT_FLOAT_EQ(read->GetOpacity(), 1.f);
    EXPECT_EQ(test::RefusalLines().size(), before + 1);
    // The underlay named by the record has not loaded: the layer lies over
    // the default layer meanwhile.
    EXPECT_EQ(read->GetUnderLay(), voLayer::DefaultLayer());
}

} // namespace
