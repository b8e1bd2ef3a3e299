// The post-effect modifier: its camera from the record's fields of view and
// from its target, switching on and off by animation commands, and the
// request it sends on the render message only while enabled and holding a
// scene node.
#include "voPipeline/voPostEffectMod.h"

#include "support/RecordingReceiver.h"
#include "support/TestResMgr.h"
#include "vnDispatch/voDispatch.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/vnSceneObjectCreatable.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voMessage/voRenderRequestMsg.h"
#include "voPipeline.h"
#include "voPipeline/voPipelineCreatable.h"
#include "voPipeline/voRenderRequest.h"
#include "voScene/voPageTreeMgr.h"
#include "voScene/voSceneCreatable.h"
#include "voScene/voSceneNode.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Feeds one voPostEffectMod hand-made messages and reads back its render request, its enabled
// state and what it sends. Command and NodeRef call the modifier directly, so a change has taken
// effect when they return. Render does the same with a render message, then empties the
// dispatcher's queue so that the receiver under the client key can be counted. The base SetUp must
// run first, because everything here is made through fMgr.
class PostEffectTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        TestResMgrFixture::SetUp();
        fClient = new test::RecordingReceiver;
        fClient->SetKey(fMgr->AddKey(voUoid(kClient_KEY)));
        fMod = fMgr->AddLoaded<voPostEffectMod>("PostFX");
    }
    void Command(int cmd) {
        crRef<voAnimCmdMsg> msg(new voAnimCmdMsg, crStealRef);
        msg->SetCmd(cmd);
        EXPECT_TRUE(fMod->MsgReceive(msg.Get()));
    }
    void NodeRef(voSceneNode* node, uint8_t context) {
        crRef<voGenRefMsg> msg(
            new voGenRefMsg(fMod->GetKey(), context, -1, voPostEffectMod::kNodeRef), crStealRef);
        msg->SetRef(node);
        EXPECT_TRUE(fMod->MsgReceive(msg.Get()));
    }
    // One render message; the requests that reached the client.
    size_t Render() {
        // The receiver's count grows over the whole test, so one render is measured as a
        // difference: 1 before and 2 after gives 1.
        const size_t before = fClient->Count(voRenderRequestMsg::Index());
        crRef<voRenderMsg> msg(new voRenderMsg(nullptr), crStealRef);
        fMod->MsgReceive(msg.Get());
        fMgr->GetDispatch()->MsgQueueProcess();
        return fClient->Count(voRenderRequestMsg::Index()) - before;
    }

    test::RecordingReceiver* fClient = nullptr;
    voPostEffectMod* fMod = nullptr;
};

TEST_F(PostEffectTest, RequestDrawsThePrivateSceneAfterTheMainView) {
    // The pointer is fetched once and stays good: later updates change this same request in place.
    const voRenderRequest* req = fMod->GetRenderRequest();
    EXPECT_EQ(req->GetPriority(), 1.f);
    EXPECT_EQ(req->GetPageTreeMgr(), fMod->GetPageMgr());
    EXPECT_EQ(req->GetRenderTarget(), nullptr);
    EXPECT_EQ(req->GetRenderState(), 0x1A0u);
    EXPECT_FALSE(req->GetViewTransform().GetOrthogonal());

    // A field of view of 90 gives extents of +-1.
    fMod->SetFovX(90.f);
    fMod->SetFovY(90.f);
    fMod->SetHither(2.f);
    fMod->SetYon(50.f);
    fMod->IUpdateRenderRequest();
    // Half of 90 degrees is 45, whose tangent is 1. The hither of 2 does not scale the extents.
    EXPECT_NEAR(req->GetViewTransform().GetViewMax().fX, 1.f, 1e-6f);
    EXPECT_NEAR(req->GetViewTransform().GetViewMin().fY, -1.f, 1e-6f);
    EXPECT_EQ(req->GetHither(), 2.f);
    EXPECT_EQ(req->GetYon(), 50.f);
}

TEST_F(PostEffectTest, ATargetAtTheIdentityLooksDownTheReversedDepthAxis) {
    fMod->AddTarget(fMgr->AddLoaded<voSceneObject>("Cam"));
    fMod->IUpdateRenderRequest();
    crMatrix44 want;
    // The identity with its depth axis negated is its own inverse, since -1 times -1 is 1, so one
    // matrix serves for both directions below.
    want.fMap[2][2] = -1.f;
    // fMap was written directly, so the matrix has to be told that it is no longer the identity.
    want.NotIdentity();
    const voRenderRequest* req = fMod->GetRenderRequest();
    EXPECT_TRUE(req->GetCameraToWorld().Compare(want, 1e-7f));
    EXPECT_TRUE(req->GetWorldToCamera().Compare(want, 1e-7f));
    crMatrix44 c2wCopy = req->GetCameraToWorld();
    EXPECT_FALSE(c2wCopy.IsIdentity());

    // Without a target the default matrices are used.
    fMod->RemoveTarget(nullptr);
    crMatrix44 c2w;
    c2w.SetTranslate(crVector3(0.f, 0.f, 9.f));
    fMod->SetDefaultC2W(c2w);
    // With the target gone the default's translation of 9 comes through.
    fMod->IUpdateRenderRequest();
    EXPECT_EQ(req->GetCameraToWorld().GetTranslate(), crVector3(0.f, 0.f, 9.f));
}

TEST_F(PostEffectTest, SendsOnlyWhileEnabledAndHoldingANode) {
    // The steps share one modifier that is never reset, so each starts from the state the one
    // before left and their order matters.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool enabled;
        size_t sent;
    };
    voSceneNode* node = fMgr->AddLoaded<voSceneNode>("Node");
    const Step steps[] = {
        {"loaded: off", [] {}, false, 0},
        {"continue, no node", [&] { Command(voAnimCmdMsg::kContinue); }, true, 0},
        {"node arrives", [&] { NodeRef(node, voRefMsg::kOnCreate); }, true, 1},
        {"toggle off", [&] { Command(voAnimCmdMsg::kToggleState); }, false, 0},
        {"toggle on", [&] { Command(voAnimCmdMsg::kToggleState); }, true, 1},
        {"node removed", [&] { NodeRef(node, voRefMsg::kOnRemove); }, true, 0},
        {"node back, stop",
         [&] {
             // The node returns before the stop, so the missing request is due to the stop and not
             // to a missing node.
             NodeRef(node, voRefMsg::kOnRequest);
             Command(voAnimCmdMsg::kStop);
         },
         false, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(fMod->IsEnabled(), s.enabled);
        // Registration follows the enabled state alone: it holds without a node too, when nothing
        // is sent.
        EXPECT_EQ(fMod->IsRegistered(), s.enabled);
        // Render bypasses the registration, so a zero while disabled shows that the modifier
        // checks its own state.
        EXPECT_EQ(Render(), s.sent);
    }
}

} // namespace
