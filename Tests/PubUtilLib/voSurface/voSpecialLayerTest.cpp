// The special layers: the depth layer's made state, and the OR, shadow and
// light layers rewriting the state of the layer below.
#include "SurfaceTestSupport.h"

#include "voSurface/voLayerDepth.h"
#include "voSurface/voLayerOr.h"
#include "voSurface/voLayerShadowBase.h"

#include <gtest/gtest.h>

using namespace surfacetest;

namespace {

using S = crGMatState;

// Layers are evaluated over a base layer whose state is known word by word, and the result is
// compared with the state expected on top. The tests then change the base or the OR layer's own
// flags between evaluations, to pin down when the shown state is rebuilt.
class SpecialLayerTest : public SurfaceFixture {
protected:
    // Only the blend word varies. The other four words each hold a nonzero flag, so a rewriting
    // layer that drops one of them fails the comparison.
    voLayer* Base(uint32_t blend) {
        voLayer* base = MakeLayer("Base");
        crGMatState state;
        state.fBlendFlags = blend;
        state.fClampFlags = S::kClampTextureU;
        state.fShadeFlags = S::kShadeSpecular;
        state.fZFlags = S::kZIncLayer;
        state.fMiscFlags = S::kMiscTwoSided;
        base->SetState(state);
        return base;
    }
};

TEST_F(SpecialLayerTest, DepthLayerIsMadeAdditiveWithoutDepth) {
    // Nothing is attached or set here: the values come from the constructor alone, and evaluating
    // the layer without an underlay reports no change.
    voLayerDepth depth;
    EXPECT_EQ(depth.GetOwnedChannels(), 0x3fffu);
    EXPECT_EQ(depth.GetBlendFlags(), 0x8u);
    EXPECT_EQ(depth.GetZFlags(), 0x18u);
    EXPECT_EQ(depth.GetMiscFlags(), 0x8080u);
    EXPECT_EQ(depth.GetClampFlags(), 0u);
    EXPECT_EQ(depth.GetShadeFlags(), 0u);
    EXPECT_EQ(depth.GetPreshadeColor(), crColorRGBA(0.f, 0.f, 0.f, 1.f));
    EXPECT_EQ(depth.GetRuntimeColor(), crColorRGBA(0.f, 0.f, 0.f, 1.f));
    EXPECT_EQ(depth.GetAmbientColor(), crColorRGBA(0.1f, 0.1f, 0.1f, 1.f));
    EXPECT_FLOAT_EQ(depth.GetOpacity(), 1.f);
    EXPECT_EQ(depth.GetTexture(), nullptr);
    EXPECT_EQ(depth.Eval(1.0, 0, 0), 0u);
    EXPECT_TRUE(depth.GetState().StartsPass());
}

// The state a rewriting layer shows over a base layer of the given blend
// word; the other words of the base are fixed.
struct RewriteCase {
    const char* what;
    int kind; // 0 shadow, 1 light, 2 OR
    uint32_t below;
    crGMatState oring; // OR layer only
    crGMatState expect;
    // The whole value the first evaluation after attaching must return, not just bits to look for.
    // The OR rows expect 0 even though their state is rebuilt.
    uint32_t extraDirty;
};

crGMatState State(uint32_t blend, uint32_t clamp, uint32_t shade, uint32_t z, uint32_t misc) {
    crGMatState s;
    s.fBlendFlags = blend;
    s.fClampFlags = clamp;
    s.fShadeFlags = shade;
    s.fZFlags = z;
    s.fMiscFlags = misc;
    return s;
}

TEST_F(SpecialLayerTest, RewritingLayersShowTheStateBelowChanged) {
    const uint32_t c = S::kClampTextureU, sh = S::kShadeSpecular, z = S::kZIncLayer,
                   m = S::kMiscTwoSided;
    // Shadow and light layers add these two flags to the base's shade and z words, whatever the
    // blend. Only the blend word depends on the case: light turns exactly alpha into
    // add-color-times-alpha, but alpha with alpha-mult becomes add with alpha-mult kept.
    const uint32_t shIgn = sh | S::kShadeIgnoreVtxIllum, zNoW = z | S::kZNoZWrite;
    const RewriteCase cases[] = {
        {"shadow over add|invert-alpha",
         0,
         S::kBlendAdd | S::kBlendInvertAlpha,
         {},
         State(S::kBlendAlpha | S::kBlendInvertAlpha, c, shIgn, zNoW, m),
         0x26},
        {"light over exactly alpha",
         1,
         S::kBlendAlpha,
         {},
         State(S::kBlendAddColorTimesAlpha, c, shIgn, zNoW, m),
         0x24},
        {"light over alpha|alpha-mult",
         1,
         S::kBlendAlpha | S::kBlendAlphaMult,
         {},
         State(S::kBlendAdd | S::kBlendAlphaMult, c, shIgn, zNoW, m),
         0x24},
        {"light over test|mult",
         1,
         S::kBlendTest | S::kBlendMult,
         {},
         State(S::kBlendTest | S::kBlendAdd, c, shIgn, zNoW, m),
         0x24},
        {"OR without a blend mode keeps the mode below", 2, S::kBlendMult | S::kBlendTest,
         State(S::kBlendNoVtxAlpha, S::kClampTextureV, S::kShadeWhite, S::kZNoZRead,
               S::kMiscBindNext),
         State(S::kBlendMult | S::kBlendTest | S::kBlendNoVtxAlpha, c | S::kClampTextureV,
               sh | S::kShadeWhite, z | S::kZNoZRead, m | S::kMiscBindNext),
         0},
        {"OR with a blend mode replaces the mode below", 2, S::kBlendMult | S::kBlendTest,
         State(S::kBlendAdd, 0, 0, 0, 0), State(S::kBlendAdd | S::kBlendTest, c, sh, z, m), 0},
    };
    for (const auto& k : cases) {
        voLayer* base = Base(k.below);
        voLayerInterface* top = nullptr;
        if (k.kind == 0)
            top = Make<voLayerShadowBase>("Shadow");
        else if (k.kind == 1)
            top = Make<voLayerLightBase>("Light");
        else {
            auto* orLayer = Make<voLayerOr>("Or");
            orLayer->SetState(k.oring);
            top = orLayer;
        }
        // Evaluating before there is an underlay must return 0 and must not use up the rebuild,
        // since the evaluation right after Attach has to produce the full state.
        EXPECT_EQ(top->Eval(1.0, 0, 0), 0u) << k.what << ": no underlay";
        top->Attach(base);
        EXPECT_EQ(top->Eval(1.0, 0, 0), k.extraDirty) << k.what;
        EXPECT_EQ(top->GetState(), k.expect) << k.what;
        // The rewritten state belongs to the top layer. Writing through to the base would change
        // it for its other users too.
        EXPECT_EQ(base->GetBlendFlags(), k.below) << k.what << ": the layer below keeps its own";
        // Shadow and light layers also show opaque black preshade and ambient colors; the OR layer
        // is not held to that.
        if (k.kind != 2) {
            EXPECT_EQ(top->GetPreshadeColor(), crColorRGBA(0.f, 0.f, 0.f, 1.f)) << k.what;
            EXPECT_EQ(top->GetAmbientColor(), crColorRGBA(0.f, 0.f, 0.f, 1.f)) << k.what;
        }
    }
}

// A layer whose evaluation reports a changed state on demand.
class StateReportingLayer : public voLayer {
public:
    // Returns the chosen report and does no evaluation, so a test can change the base's flags with
    // or without announcing it. With 0 the layers above see no change.
    uint32_t Eval(double, uint32_t, uint32_t) override { return fReport; }
    uint32_t fReport = 0;
};

TEST_F(SpecialLayerTest, StateIsRebuiltOnlyAfterAttachOrAChangeBelow) {
    for (int kind = 0; kind < 3; ++kind) {
        auto* base = Make<StateReportingLayer>("Base");
        base->InitToDefault();
        base->SetBlendFlags(S::kBlendMult);
        // The casts give the branches of the conditional a common pointer type, as the shadow and
        // light pointers do not convert to each other.
        voLayerInterface* top =
            kind == 0   ? static_cast<voLayerInterface*>(Make<voLayerShadowBase>("T"))
            : kind == 1 ? static_cast<voLayerInterface*>(Make<voLayerLightBase>("T"))
                        : Make<voLayerOr>("T");
        top->Attach(base);
        top->Eval(1.0, 0, 0);
        const crGMatState first = top->GetState();

        // The base changes but still reports 0, so the top layer must keep showing its earlier
        // state.
        base->SetZFlags(S::kZClearZ);
        EXPECT_EQ(top->Eval(2.0, 0, 0), 0u) << kind;
        EXPECT_EQ(top->GetState(), first) << kind << ": nothing reported below";

        base->fReport = voLayerInterface::kState;
        // Masked because a layer may report further bits of its own besides the state bit.
        EXPECT_NE(top->Eval(3.0, 0, 0) & voLayerInterface::kState, 0u) << kind;
        EXPECT_NE(top->GetZFlags() & S::kZClearZ, 0u) << kind;

        // With the report back at 0, only detaching and attaching again can make the top layer
        // drop the clear-z flag it picked up.
        base->fReport = 0;
        base->SetZFlags(0);
        top->Detach(base);
        top->Attach(base);
        top->Eval(4.0, 0, 0);
        EXPECT_EQ(top->GetZFlags() & S::kZClearZ, 0u) << kind << ": attach rebuilds";
    }
}

TEST_F(SpecialLayerTest, OrSettersApplyAtTheNextEvaluation) {
    voLayer* base = Base(S::kBlendAlpha);
    auto* orLayer = Make<voLayerOr>("Or");
    orLayer->Attach(base);
    // This evaluation uses up the rebuild that Attach caused. The wireframe flag can then reach
    // the shown state only if the setter itself asks for another rebuild.
    orLayer->Eval(1.0, 0, 0);
    orLayer->SetMiscFlags(S::kMiscWireFrame);
    orLayer->Eval(2.0, 0, 0);
    EXPECT_EQ(orLayer->GetMiscFlags(), uint32_t(S::kMiscTwoSided | S::kMiscWireFrame));
    // The layer keeps its own flags apart from the combined result: two-sided comes from the base
    // and shows in GetMiscFlags, but must not leak into the oring state, where it would outlast a
    // change of base.
    EXPECT_EQ(orLayer->GetOringState().fMiscFlags, uint32_t(S::kMiscWireFrame));
}

} // namespace
