// The pipeline's chain of lights: lights join it on the render message, each
// once, newest first; they leave it when unregistered, destroyed, or when
// the pipeline goes; and each traversal lists the lights that take part.
#include "voGLight/voLightInfo.h"

#include "LightTestSupport.h"
#include "support/RecordingPipeline.h"
#include "vnMessage/voPipeResMakeMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voScene/voSceneNode.h"
#include "voScene/voVisMgr.h"
#include "voScene/voVisRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using lighttest::LightTest;

std::vector<voLightInfo*> Chain(const vo3DPipelineBase& pipe) {
    std::vector<voLightInfo*> out;
    for (voLightInfo* l = pipe.GetActiveLights(); l; l = l->GetNext())
        out.push_back(l);
    return out;
}

// A visibility manager whose current sets a test chooses.
class FixedVisMgr : public voVisMgr {
public:
    FixedVisMgr(std::vector<uint32_t> set, std::vector<uint32_t> notSet) {
        fVisSet.Clear();
        fVisNot.Clear();
        for (uint32_t b : set)
            fVisSet.SetBit(b);
        for (uint32_t b : notSet)
            fVisNot.SetBit(b);
    }
};

TEST(vo3DPipelineLights, ChainKeepsEachLightOnceNewestFirst) {
    test::RecordingPipeline pipe;
    voOmniLightInfo a, b, c;
    pipe.RegisterLight(&a);
    pipe.RegisterLight(&b);
    pipe.RegisterLight(&a);
    pipe.RegisterLight(nullptr);
    EXPECT_EQ(Chain(pipe), (std::vector<voLightInfo*>{&b, &a}));
    pipe.RegisterLight(&c);
    EXPECT_EQ(Chain(pipe), (std::vector<voLightInfo*>{&c, &b, &a}));

    // Unregistering joins the neighbours and drops the device handle.
    b.SetDeviceRef(crRef<crGDeviceRef>(new crGDeviceRef, crStealRef).Get());
    pipe.UnRegisterLight(&b);
    EXPECT_EQ(Chain(pipe), (std::vector<voLightInfo*>{&c, &a}));
    EXPECT_FALSE(b.IsLinked());
    EXPECT_EQ(b.GetDeviceRef(), nullptr);
    pipe.UnRegisterLight(&c); // the head
    EXPECT_EQ(Chain(pipe), (std::vector<voLightInfo*>{&a}));
    pipe.RegisterLight(&b);
    EXPECT_EQ(Chain(pipe), (std::vector<voLightInfo*>{&b, &a}));
}

// A light that goes leaves the chain whole; a pipeline that goes leaves no
// light linked to it.
TEST(vo3DPipelineLights, LightsAndPipelineOutliveEachOther) {
    auto pipe = std::make_unique<test::RecordingPipeline>();
    voOmniLightInfo a, c;
    pipe->RegisterLight(&a);
    {
        voSpotLightInfo b;
        pipe->RegisterLight(&b);
        pipe->RegisterLight(&c);
    }
    EXPECT_EQ(Chain(*pipe), (std::vector<voLightInfo*>{&c, &a}));
    pipe.reset();
    EXPECT_FALSE(a.IsLinked());
    EXPECT_FALSE(c.IsLinked());
}

// Lights with a scene node register for the render messages and join the
// pipeline that the first one names, unless they only cast shadows or
// already have a device handle. The render message also brings the light's
// strength up to date.
TEST_F(LightTest, LightsJoinOnTheRenderMessage) {
    voKey nodeKey;
    voSceneNode* node = fMgr->AddLoaded<voSceneNode>("Node", &nodeKey);
    auto* a = fMgr->AddLoaded<voOmniLightInfo>("A");
    auto* b = fMgr->AddLoaded<voSpotLightInfo>("B");
    auto* shadowOnly = fMgr->AddLoaded<voOmniLightInfo>("ShadowOnly");
    auto* handled = fMgr->AddLoaded<voOmniLightInfo>("Handled");
    auto* nodeless = fMgr->AddLoaded<voOmniLightInfo>("Nodeless");
    shadowOnly->SetProperty(voLightInfo::kLPShadowOnly, true);
    crRef<crGDeviceRef> handle(new crGDeviceRef, crStealRef);
    handled->SetDeviceRef(handle.Get());
    for (voLightInfo* l : std::vector<voLightInfo*>{a, b, shadowOnly, handled}) {
        l->SetDiffuse(crColorRGBA(1, 1, 1, 1));
        l->ISetSceneNode(nodeKey);
        EXPECT_TRUE(l->IsRegisteredForRenderMsg());
    }
    EXPECT_FALSE(nodeless->IsRegisteredForRenderMsg());
    fMgr->GetDispatch()->MsgQueueProcess();
    EXPECT_EQ(node->GetLightPool().size(), 4u);

    test::RecordingPipeline pipe;
    fMgr->GetDispatch()->MsgSend(new voRenderMsg(&pipe));
    const std::vector<voLightInfo*> chain = Chain(pipe);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_TRUE(
        (chain == std::vector<voLightInfo*>{a, b} || chain == std::vector<voLightInfo*>{b, a}));
    EXPECT_FLOAT_EQ(a->GetMaxStrength(), 1.f);
    fMgr->GetDispatch()->MsgSend(new voRenderMsg(&pipe));
    EXPECT_EQ(Chain(pipe), chain);

    // The render-target message joins a light as well.
    pipe.UnRegisterLight(a);
    fMgr->GetDispatch()->MsgSend(new voPipeRTMakeMsg(&pipe));
    EXPECT_EQ(Chain(pipe).size(), 2u);
    EXPECT_TRUE(a->IsLinked());

    // Leaving the node ends the registration.
    b->ISetSceneNode(voKey());
    EXPECT_FALSE(b->IsRegisteredForRenderMsg());
    for (voLightInfo* l : Chain(pipe))
        pipe.UnRegisterLight(l);
}

// Which registered lights one traversal lists, for every light and character
// list, with and without a visibility manager. Region bits are named by the
// region: kIn is a region the light belongs to (not replacing the normal
// set), kOut one that excludes it, kElse an excluding region of nobody.
TEST_F(LightTest, TraversalListsTheLightsThatTakePart) {
    enum Lists { kNone = 0, kVis = 1, kChar = 2, kBoth = 3 };
    enum Bit : uint32_t { kNormal = 0, kCharacter = 1, kIn = 100, kOut = 101, kElse = 102 };
    struct Case {
        const char* fName;
        std::vector<int> fProps;
        float fStrength;
        std::vector<Bit> fRegions; // the light's regions (kIn, kOut)
        bool fWithMgr;
        std::vector<Bit> fMgrSet, fMgrNot;
        int fLists;
    };
    const Case cases[] = {
        {"plain", {}, 1, {}, false, {}, {}, kBoth},
        {"disabled", {voLightInfo::kDisable}, 1, {}, false, {}, {}, kNone},
        {"too weak", {}, 0.005f, {}, false, {}, {}, kNone},
        {"includes, with characters",
         {voLightInfo::kLPHasIncludes, voLightInfo::kLPIncludesChars},
         1,
         {},
         false,
         {},
         {},
         kChar},
        {"includes alone", {voLightInfo::kLPHasIncludes}, 1, {}, false, {}, {}, kNone},
        {"manager with the normal set", {}, 1, {}, true, {kNormal}, {}, kBoth},
        {"manager with an empty set", {}, 1, {}, true, {}, {}, kNone},
        {"manager with characters only", {}, 1, {}, true, {kCharacter}, {}, kNone},
        {"region the viewer is in", {}, 1, {kIn}, true, {kCharacter, kIn}, {}, kBoth},
        {"excluded where the viewer is", {}, 1, {kOut}, true, {kNormal}, {kOut}, kNone},
        {"exclusion elsewhere", {}, 1, {kOut}, true, {kNormal}, {kElse}, kBoth},
        {"exclusion without a manager", {}, 1, {kOut}, false, {}, {}, kBoth},
    };

    voVisMgr regions;
    auto* in = fMgr->AddLoaded<voVisRegion>("In");
    in->SetProperty(voVisRegion::kReplaceNormal, false);
    auto* out = fMgr->AddLoaded<voVisRegion>("Out");
    out->SetProperty(voVisRegion::kIsNot, true);
    auto* other = fMgr->AddLoaded<voVisRegion>("Else");
    other->SetProperty(voVisRegion::kIsNot, true);
    for (voVisRegion* r : {in, out, other})
        r->SetVisMgr(&regions);
    auto bitOf = [&](Bit b) {
        switch (b) {
        case kIn:
            return static_cast<uint32_t>(in->GetIndex());
        case kOut:
            return static_cast<uint32_t>(out->GetIndex());
        case kElse:
            return static_cast<uint32_t>(other->GetIndex());
        default:
            return static_cast<uint32_t>(b);
        }
    };

    for (const Case& c : cases) {
        test::RecordingPipeline pipe;
        voOmniLightInfo first, light;
        first.SetDiffuse(crColorRGBA(1, 1, 1, 1));
        light.SetDiffuse(crColorRGBA(c.fStrength, 0, 0, 1));
        for (int p : c.fProps)
            light.SetProperty(p, true);
        for (Bit b : c.fRegions)
            Ref(&light, b == kIn ? in : out, voLightInfo::kVisRegion);
        pipe.RegisterLight(&first);
        pipe.RegisterLight(&light);

        std::vector<uint32_t> set, notSet;
        for (Bit b : c.fMgrSet)
            set.push_back(bitOf(b));
        for (Bit b : c.fMgrNot)
            notSet.push_back(bitOf(b));
        FixedVisMgr mgr(set, notSet);
        pipe.BeginVisMgr(c.fWithMgr ? &mgr : nullptr);
        auto listed = [&](const std::vector<voLightInfo*>& list) {
            return std::find(list.begin(), list.end(), &light) != list.end();
        };
        EXPECT_EQ(listed(pipe.GetVisLights()), (c.fLists & kVis) != 0) << c.fName;
        EXPECT_EQ(listed(pipe.GetCharLights()), (c.fLists & kChar) != 0) << c.fName;
        // Lists keep the chain's order, newest first.
        if (c.fLists & kVis) {
            EXPECT_EQ(pipe.GetVisLights().front(), &light) << c.fName;
        }
        pipe.EndVisMgr(nullptr);
        EXPECT_TRUE(pipe.GetVisLights().empty());
        EXPECT_TRUE(pipe.GetCharLights().empty());
        pipe.UnRegisterLight(&light);
        pipe.UnRegisterLight(&first);
    }
    for (voVisRegion* r : {in, out, other})
        r->SetVisMgr(nullptr);
}

} // namespace
