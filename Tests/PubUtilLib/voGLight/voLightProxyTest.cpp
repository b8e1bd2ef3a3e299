// Light proxies: every light shows its own shape through the debug proxy
// generator, in its scene node, when light proxies are switched on.
#include "voGLight/voLightProxy.h"

#include "LightTestSupport.h"
#include "vnFactory/voFactory.h"
#include "vnMessage/voProxyDrawMsg.h"
#include "voDrawable/voDrawableSpans.h"
#include "voGLight/voLightInfo.h"
#include "voScene/voSceneNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using lighttest::LightTest;
using lighttest::PlaceAt;

TEST(voLightProxy, WithoutAnOwnerShowsNothing) {
    voLightProxy proxy;
    EXPECT_EQ(proxy.GetAmbient(), crColorRGBA(0, 0, 0, 0.2f));
    EXPECT_EQ(proxy.GetColor(), crColorRGBA(0.5f, 1, 0.5f, 1));
    EXPECT_EQ(proxy.GetProxyMsgType(), 0u);
    EXPECT_EQ(proxy.GetProxyDraw(), nullptr);
    EXPECT_EQ(proxy.GetOwner(), nullptr);
    std::vector<uint32_t> idx;
    EXPECT_EQ(proxy.ICreateProxy(nullptr, idx, nullptr), nullptr);
    EXPECT_TRUE(idx.empty());
    EXPECT_FALSE(proxy.IGetNode());
    // The base light adds nothing to what it is given.
    voDirectionalLightInfo light;
    EXPECT_EQ(light.CreateProxy(nullptr, idx, nullptr), nullptr);
    EXPECT_TRUE(idx.empty());
}

struct ShapeCase {
    std::string fName;
    uint16_t fClass;
    std::function<void(voLightInfo*)> fConfigure;
    crPoint3 fMins, fMaxs; // outline of the proxy, relative to the light
    float fFill;           // how much of the outline the polygon fills across the axis
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.fName;
}

class LightProxyTest : public LightTest, public testing::WithParamInterface<ShapeCase> {};

// A proxy-draw message for lights makes each light's shape around it in its
// scene node; switching the light off hides the shape, and a destroy
// message takes it away.
TEST_P(LightProxyTest, ShowsTheLightsShapeInItsNode) {
    const ShapeCase& c = GetParam();
    voKey nodeKey;
    fMgr->AddLoaded<voSceneNode>("Node", &nodeKey);
    voKey key = fMgr->AddKey("Lamp", c.fClass);
    auto* light = voLightInfo::ConvertNoRef(voFactory::Create(c.fClass));
    ASSERT_NE(light, nullptr);
    light->SetKey(key);
    light->SetDiffuse(crColorRGBA(1, 1, 1, 1));
    c.fConfigure(light);
    light->ISetSceneNode(nodeKey);
    PlaceAt(light, crVector3(100, 0, 0));

    voLightProxy* proxy = light->GetProxyGen();
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->GetOwner(), light);
    EXPECT_EQ(proxy->GetProxyMsgType(), uint32_t(voProxyDrawMsg::kLight));
    ASSERT_TRUE(proxy->GetKey());
    EXPECT_EQ(proxy->IGetNode(), nodeKey);

    (new voProxyDrawMsg(voProxyDrawMsg::kCreate | voProxyDrawMsg::kLight))->Send();
    Drain();
    voDrawableSpans* draw = proxy->GetProxyDraw();
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->GetType(), uint32_t(voDrawable::kLightProxy));
    EXPECT_EQ(draw->GetSceneNode(), nodeKey);
    ASSERT_EQ(proxy->GetProxyIndices().size(), 1u);
    const uint32_t entry = proxy->GetProxyIndices()[0];
    const crBounds3Ext& bnd = draw->GetWorldBounds(entry);
    const crVector3 at(100, 0, 0);
    // Along the light's axis the shapes reach exactly as far as expected
    // (sphere poles, cone apex and base, box faces); across it the rings
    // are polygons inside the round outline (give or take the generator's
    // own sine approximation).
    EXPECT_NEAR(bnd.GetMins().fZ, c.fMins.fZ, 1e-3f);
    EXPECT_NEAR(bnd.GetMaxs().fZ, c.fMaxs.fZ, 1e-3f);
    for (int axis = 0; axis < 2; ++axis) {
        const float lo = bnd.GetMins()[axis] - at[axis];
        const float hi = bnd.GetMaxs()[axis] - at[axis];
        EXPECT_GE(lo, c.fMins[axis] * 1.01f - 1e-3f) << axis;
        EXPECT_LE(lo, c.fMins[axis] * c.fFill) << axis;
        EXPECT_LE(hi, c.fMaxs[axis] * 1.01f + 1e-3f) << axis;
        EXPECT_GE(hi, c.fMaxs[axis] * c.fFill) << axis;
    }

    light->SetProperty(voLightInfo::kDisable, true);
    EXPECT_TRUE(draw->GetNativeProperty(entry, voDrawable::kPropNoDraw));
    light->SetProperty(voLightInfo::kDisable, false);
    EXPECT_FALSE(draw->GetNativeProperty(entry, voDrawable::kPropNoDraw));

    (new voProxyDrawMsg(voProxyDrawMsg::kDestroy | voProxyDrawMsg::kLight))->Send();
    Drain();
    EXPECT_EQ(proxy->GetProxyDraw(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LightProxyTest,
    testing::Values(
        // C = 0: no reach, so a sphere of 50.
        ShapeCase{
            "OmniWithoutReach", voOmniLightInfo::Index(),
            [](voLightInfo* l) { voOmniLightInfo::ConvertNoRef(l)->SetConstantAttenuation(0); },
            crPoint3(-50, -50, -50), crPoint3(50, 50, 50), 0.7f},
        ShapeCase{
            "OmniOf14", voOmniLightInfo::Index(),
            [](voLightInfo* l) { voOmniLightInfo::ConvertNoRef(l)->SetConstantAttenuation(1); },
            crPoint3(-14, -14, -14), crPoint3(14, 14, 14), 0.7f},
        // Reach 14 down -Z, outer half-angle 45 degrees: base radius 14.
        ShapeCase{
            "SpotOf14", voSpotLightInfo::Index(),
            [](voLightInfo* l) { voOmniLightInfo::ConvertNoRef(l)->SetConstantAttenuation(1); },
            crPoint3(-14, -14, -14), crPoint3(14, 14, 0), 0.7f},
        // Unattenuated: a cone 80 long.
        ShapeCase{"SpotWithoutReach", voSpotLightInfo::Index(),
                  [](voLightInfo* l) {
                      auto* s = voSpotLightInfo::ConvertNoRef(l);
                      s->SetConstantAttenuation(1);
                      s->SetLinearAttenuation(0);
                  },
                  crPoint3(-80, -80, -80), crPoint3(80, 80, 0), 0.7f},
        ShapeCase{"LimitedDirectional", voLimitedDirLightInfo::Index(),
                  [](voLightInfo* l) {
                      auto* d = voLimitedDirLightInfo::ConvertNoRef(l);
                      d->SetWidth(2);
                      d->SetHeight(4);
                      d->SetDepth(8);
                  },
                  crPoint3(-1, -2, -8), crPoint3(1, 2, 0), 1.f}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return info.param.fName; });

} // namespace
