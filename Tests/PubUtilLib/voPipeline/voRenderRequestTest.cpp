// Render requests drawn on the recording pipeline over a page tree of real
// scene nodes and drawables: the order of the pipeline calls, which page
// tree is drawn, the acknowledgement and the forced visibility; and the
// request's record.
#include "voPipeline/voRenderRequest.h"

#include "CoreLib/crStream.h"
#include "PubUtilLib/voScene/SceneTestSupport.h"
#include "support/RecordingPipeline.h"
#include "support/RecordingReceiver.h"
#include "voMessage/voRenderRequestMsg.h"
#include "voScene/voPageTreeMgr.h"
#include "voScene/voVisMgr.h"

namespace scenetest {
namespace {

// Notes the request calls among the traversal's.
class RequestPipeline : public test::RecordingPipeline {
public:
    void PushRenderRequest(voRenderRequest* req) override {
        fCalls.push_back({"Push", nullptr, {}});
        fPushed = req;
    }
    void PopRenderRequest(voRenderRequest*) override { fCalls.push_back({"Pop", nullptr, {}}); }
    void ClearRenderTarget(voDrawable* d) override { fCalls.push_back({"Clear", d, {}}); }
    voRenderRequest* fPushed = nullptr;
};

class RenderRequestTest : public SceneTest {
protected:
    // A page tree of one node with a drawable of the given spans.
    voSceneNode* MakeScene(voPageTreeMgr& mgr, const std::string& name, std::vector<float> tags) {
        voSceneNode* node = MakeNode(name);
        MakeDrawable(name + "D", std::move(tags))->SetSceneNode(node->GetKey());
        mgr.AddNode(node);
        return node;
    }
    // The acknowledgements that reached the receiver: (user data, drawn).
    std::vector<std::pair<uint32_t, uint32_t>> TakeAcks() {
        crgResMgr::Dispatch()->MsgQueueProcess();
        auto out = fAcks;
        fAcks.clear();
        return out;
    }
    void SetUp() override {
        SceneTest::SetUp();
        fAck = Make<test::RecordingReceiver>("Ack");
        fAck->fOnReceive = [this](voMessage* msg) {
            if (auto* ack = voRenderRequestAck::ConvertNoRef(msg))
                fAcks.emplace_back(ack->UserData(), ack->NumDrawn());
        };
    }

    RequestPipeline fPipe;
    test::RecordingReceiver* fAck = nullptr;
    std::vector<std::pair<uint32_t, uint32_t>> fAcks;
};

TEST_F(RenderRequestTest, DrawsItsOwnPageTreeOrTheCallersBetweenPushAndPop) {
    voPageTreeMgr callers, own;
    MakeScene(callers, "Callers", {1, 2, 3});
    MakeScene(own, "Own", {1});

    crRef<voRenderRequest> req(new voRenderRequest, crStealRef);
    const std::vector<std::string> want = {"Push",          "Clear",  "BeginVisMgr", "PreRender",
                                           "PrepForRender", "Render", "EndVisMgr",   "Pop"};
    struct Case {
        voPageTreeMgr* fOwn;
        int32_t fDrawn;
    } cases[] = {{nullptr, 3}, {&own, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fDrawn);
        fPipe.fCalls.clear();
        req->SetPageTreeMgr(c.fOwn);
        EXPECT_EQ(req->Render(&fPipe, &callers), c.fDrawn);
        EXPECT_EQ(fPipe.Sequence(), want);
        EXPECT_EQ(fPipe.fPushed, req.Get());
        EXPECT_EQ(fPipe.Only("Clear")[0].fDrawable, nullptr);
    }
    // Without a request for one, nothing answers.
    EXPECT_TRUE(TakeAcks().empty());
}

TEST_F(RenderRequestTest, AcknowledgesOncePerRenderWithTheSpanCount) {
    voPageTreeMgr scene, empty;
    MakeScene(scene, "Scene", {1, 2});
    crRef<voRenderRequest> req(new voRenderRequest, crStealRef);
    req->RequestAck(fAck->GetKey());
    req->SetUserData(0xBEEF);
    req->Render(&fPipe, &scene);
    req->Render(&fPipe, &scene);
    req->Render(&fPipe, &empty); // nothing drawn still answers
    EXPECT_EQ(TakeAcks(),
              (std::vector<std::pair<uint32_t, uint32_t>>{{0xBEEF, 2}, {0xBEEF, 2}, {0xBEEF, 0}}));
}

TEST_F(RenderRequestTest, ForcedVisibilityHoldsUntilTheNextEvaluation) {
    voGlobalVisMgr::Init();
    voVisMgr* vis = voGlobalVisMgr::Instance();
    ASSERT_NE(vis, nullptr);
    vis->ResetNormal();
    const crBitVector before = vis->GetOnBitSet();

    voPageTreeMgr empty;
    crRef<voRenderRequest> req(new voRenderRequest, crStealRef);
    req->Render(&fPipe, &empty);
    EXPECT_EQ(vis->GetOnBitSet(), before) << "no forced bits: untouched";

    crBitVector force;
    force.SetBit(1);
    req->SetVisForce(force);
    // No nodes: the traversal returns without evaluating, so the forced
    // bits stay for the next evaluation.
    req->Render(&fPipe, &empty);
    EXPECT_EQ(vis->GetOnBitSet(), force);
    for (int32_t i = 0; i <= vis->GetMaxSet(); ++i)
        EXPECT_EQ(vis->GetOffBitSet().IsBitSet(i), i != 1) << i;
    EXPECT_TRUE(vis->GetOnBitNot().Empty());

    // The evaluation gives the forced set and then drops the forcing.
    vis->Eval(crPoint3(0.f, 0.f, 0.f));
    EXPECT_TRUE(vis->GetVisSet().IsBitSet(1));
    EXPECT_FALSE(vis->GetVisSet().IsBitSet(0)) << "the normal set is forced off";
    EXPECT_TRUE(vis->GetVisNot().Empty());
    EXPECT_FALSE(vis->GetOnBitSet().IsBitSet(1));
    voGlobalVisMgr::DeInit();
}

TEST_F(RenderRequestTest, RecordRoundTripsAndForgetsTheUnstreamedPointers) {
    voRenderRequest req;
    req.SetDrawableMask(0x5);
    req.SetSubDrawableMask(0x30);
    req.SetRenderState(0x1A0);
    req.SetPriority(2.5f);
    crMatrix44 l2w, w2l;
    l2w.SetTranslate(crVector3(1.f, 2.f, 3.f));
    w2l.SetTranslate(crVector3(-1.f, -2.f, -3.f));
    req.SetLocalTransform(l2w, w2l);
    crRAMStream s;
    req.Write(&s, nullptr);

    voPageTreeMgr mgr;
    voRenderRequest back;
    back.SetPageTreeMgr(&mgr);
    back.SetClearColor(crColorRGBA(1.f, 0.f, 0.f, 1.f));
    s.Rewind();
    back.Read(&s, nullptr);
    EXPECT_EQ(back.GetDrawableMask(), 0x5u);
    EXPECT_EQ(back.GetSubDrawableMask(), 0x30u);
    EXPECT_EQ(back.GetRenderState(), 0x1A0u);
    EXPECT_EQ(back.GetPriority(), 2.5f);
    EXPECT_TRUE(back.GetLocalToWorld().Compare(l2w, 1e-6f));
    EXPECT_TRUE(back.GetWorldToLocal().Compare(w2l, 1e-6f));
    EXPECT_EQ(back.GetPageTreeMgr(), nullptr);
    EXPECT_EQ(back.GetClearColor().r, 1.f) << "fields outside the record keep their values";
}

TEST(RenderRequestRefs, AQueuedRequestOutlivesItsOwnersRelease) {
    auto* req = new voRenderRequest; // the owner's reference
    {
        voRenderRequestMsg msg(voKey(), req); // the queue's reference
        req->UnRef();                         // the owner lets go
        EXPECT_EQ(msg.Request(), req);
        EXPECT_EQ(msg.Request()->GetPriority(), -1.e6f);
    }
}

} // namespace
} // namespace scenetest
