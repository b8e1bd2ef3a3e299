// A light written into a page with its scene node, read back by the resource
// manager: it joins its node, joins the pipeline on the render message, takes
// part in a traversal, and leaves the pipeline when its page goes.
#include "voGLight/voLightInfo.h"

#include "PubUtilLib/voScene/SceneTestSupport.h"
#include "support/RecordingPipeline.h"
#include "voMessage/voRenderMsg.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class LightPageTest : public scenetest::SceneTest {};

TEST_F(LightPageTest, LightFromAPageJoinsItsNodeAndThePipeline) {
    voSceneNode* node = MakeNode("Node");
    auto* light = Make<voSpotLightInfo>("Lamp");
    light->SetDiffuse(crColorRGBA(1.f, 0.5f, 0.f, 1.f));
    light->SetSpotOuter(0.6f);
    light->ISetSceneNode(node->GetKey());
    crgResMgr::Dispatch()->MsgQueueProcess();
    ASSERT_TRUE(WritePage({node->GetKey(), light->GetKey()}, kLoc, "Room"));

    node = Load<voSceneNode>(kLoc, "Node");
    ASSERT_NE(node, nullptr);
    light = Load<voSpotLightInfo>(kLoc, "Lamp");
    ASSERT_NE(light, nullptr);
    EXPECT_FLOAT_EQ(light->GetSpotOuter(), 0.6f);
    EXPECT_EQ(light->GetSceneNode(), node->GetKey());
    EXPECT_TRUE(light->IsRegisteredForRenderMsg());
    ASSERT_EQ(node->GetLightPool().size(), 1u);
    EXPECT_EQ(node->GetLightPool()[0], light);

    test::RecordingPipeline pipe;
    crgResMgr::Dispatch()->MsgSend(new voRenderMsg(&pipe));
    EXPECT_EQ(pipe.GetActiveLights(), light);
    EXPECT_EQ(light->GetNext(), nullptr);
    pipe.BeginVisMgr(nullptr);
    EXPECT_EQ(pipe.GetVisLights(), std::vector<voLightInfo*>{light});
    pipe.EndVisMgr(nullptr);

    // Unloading the light's page takes it out of the chain.
    const voKey key = light->GetKey();
    fMgr->Unload(key);
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(pipe.GetActiveLights(), nullptr);
    EXPECT_TRUE(node->GetLightPool().empty());
}

} // namespace
