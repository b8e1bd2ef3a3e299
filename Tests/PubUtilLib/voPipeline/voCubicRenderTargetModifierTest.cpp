// The cube modifier: targets and cube arriving by reference messages, the
// six face requests it keeps, and the six render-request messages each
// evaluation tick sends to the client object.
#include "voPipeline/voCubicRenderTargetModifier.h"

#include "CoreLib/crStream.h"
#include "support/RecordBytes.h"
#include "support/RecordingReceiver.h"
#include "support/TestResMgr.h"
#include "vnDispatch/voDispatch.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/vnSceneObjectCreatable.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voRenderRequestMsg.h"
#include "voPipeline.h"
#include "voPipeline/voPipelineCreatable.h"
#include "voPipeline/voRenderRequest.h"

#include <gtest/gtest.h>

namespace {

// Unloads scene objects before their parts, as unloading a page does.
class SceneResMgr : public test::TestResMgr {
public:
    void UnloadAll() override {
        // The unsigned index is tested before it is decremented, so the body runs from size - 1
        // down to 0 and an empty list is skipped without wrapping round.
        for (size_t i = Records().size(); i-- > 0;) {
            if (voSceneObject::ConvertNoRef(Records()[i]->ObjectIsLoaded()))
                Records()[i]->UnRegister();
        }
        // The base class unloads what is left. It has to come last: run first, it would take the
        // parts away while scene objects still refer to them.
        test::TestResMgr::UnloadAll();
    }
    // Destroys the object of one key and keeps its record.
    void UnloadOne(const voKey& key) {
        for (auto& rec : Records()) {
            if (voKey(rec.get()) == key)
                rec->UnRegister();
        }
    }
};

class CubeModTest : public test::BasicResMgrFixture<SceneResMgr> {
protected:
    void SetUp() override {
        BasicResMgrFixture::SetUp();
        fClient = new test::RecordingReceiver; // the key takes the reference
        fClient->SetKey(fMgr->AddKey(voUoid(kClient_KEY)));
        // Keeps plain pointers and takes no reference, so the entries are good only while the
        // modifier or a test holds the requests.
        fClient->fOnReceive = [this](voMessage* msg) {
            if (auto* r = voRenderRequestMsg::ConvertNoRef(msg))
                fSent.push_back(r->Request());
        };
        fMod = fMgr->AddLoaded<voCubicRenderTargetModifier>("CubeMod");
        fCube = new voCubicRenderTarget(voBitmap::kIsTexture, 64, 64, 32, 24, 0);
        fMgr->MakeKey("Cube", fCube);
    }
    // The message carries no hint whether obj is a target or a cube, as its last two arguments are
    // always 0; the modifier has to tell from the object's class. It must report the message as
    // handled even when obj is null.
    void Ref(crKeyedObject* obj, uint8_t context) {
        crRef<voGenRefMsg> msg(new voGenRefMsg(fMod->GetKey(), context, 0, 0), crStealRef);
        msg->SetRef(obj);
        EXPECT_TRUE(fMod->MsgReceive(msg.Get()));
    }
    // One evaluation tick; the requests that reached the client.
    std::vector<voRenderRequest*> Tick() {
        fSent.clear();
        double secs = 1.0;
        float del = 0.1f;
        crRef<voEvalMsg> eval(new voEvalMsg(voKey(), fMod->GetKey(), &secs, &del), crStealRef);
        EXPECT_TRUE(fMod->MsgReceive(eval.Get()));
        // Runs the queue so that requests which were posted rather than delivered at once reach
        // the client before fSent is read.
        fMgr->GetDispatch()->MsgQueueProcess();
        return fSent;
    }
    // A scene object placed at pos through a coordinate interface.
    voSceneObject* Placed(const char* name, const crVector3& pos) {
        auto* so = fMgr->AddLoaded<voSceneObject>(name);
        auto* ci = fMgr->AddLoaded<voCoordinateInterface>(ST::format("{}CI", name));
        // The coordinate interface is attached by the same kind of reference message that loading
        // would send, so the scene object takes it by its normal path.
        crRef<voObjRefMsg> ref(
            new voObjRefMsg(so->GetKey(), voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
            crStealRef);
        ref->SetRef(ci);
        so->MsgReceive(ref.Get());
        crMatrix44 l2w, w2l;
        l2w.SetTranslate(pos);
        w2l.SetTranslate(crVector3(-pos.fX, -pos.fY, -pos.fZ));
        ci->SetTransform(l2w, w2l);
        // Puts the new transform into effect now, so the object already has its position when the
        // next tick asks for it.
        ci->FlushTransform();
        return so;
    }

    test::RecordingReceiver* fClient = nullptr;
    voCubicRenderTargetModifier* fMod = nullptr;
    voCubicRenderTarget* fCube = nullptr;
    std::vector<voRenderRequest*> fSent;
};

TEST_F(CubeModTest, OneTargetAtATime) {
    auto* a = fMgr->AddLoaded<voSceneObject>("A");
    auto* b = fMgr->AddLoaded<voSceneObject>("B");
    EXPECT_EQ(fMod->GetNumTargets(), 0u);
    Ref(a, voRefMsg::kOnCreate);
    // kOnRequest works like kOnCreate here: B replaces A instead of joining it, and the count
    // stays 1.
    Ref(b, voRefMsg::kOnRequest);
    EXPECT_EQ(fMod->GetNumTargets(), 1u);
    // The index is not looked at: 1 and 7 lie past the single target and still give B.
    for (size_t i : {0u, 1u, 7u})
        EXPECT_EQ(fMod->GetTarget(i), b);
    Ref(b, voRefMsg::kOnRemove);
    EXPECT_EQ(fMod->GetNumTargets(), 0u);
    // Reference messages without an object are ignored.
    Ref(nullptr, voRefMsg::kOnCreate);
    EXPECT_EQ(fMod->GetNumTargets(), 0u);
}

TEST_F(CubeModTest, EachTickRendersTheSixFacesFromTheTarget) {
    EXPECT_TRUE(Tick().empty()) << "no cube, no target";
    Ref(fCube, voRefMsg::kOnCreate);
    // The requests exist as soon as the cube arrives, before there is a target or a tick, and each
    // one is bound to the cube's face of the same index.
    for (int i = 0; i < 6; ++i) {
        voRenderRequest* req = fMod->GetRequest(i);
        ASSERT_NE(req, nullptr);
        EXPECT_EQ(req->GetRenderTarget(), fCube->GetFace(i));
        EXPECT_EQ(req->GetRenderState(),
                  uint32_t(voPipeline::kRenderClearColor | voPipeline::kRenderClearDepth));
        EXPECT_EQ(req->GetDrawableMask(), 1u);
        EXPECT_EQ(req->GetHither(), 0.3f);
        EXPECT_EQ(req->GetYon(), 1000.f);
        EXPECT_EQ(req->GetScreenWidth(), 64);
    }
    EXPECT_TRUE(Tick().empty()) << "no target yet";

    Ref(Placed("Obj", crVector3(5.f, 6.f, 7.f)), voRefMsg::kOnCreate);
    const auto sent = Tick();
    ASSERT_EQ(sent.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i], fMod->GetRequest(i));
        // Request and cube must agree face by face, so a tick has to update the cube's own cameras
        // as well as the matrices it hands to the requests.
        EXPECT_TRUE(sent[i]->GetCameraToWorld().Compare(fCube->GetCameraToWorld(i), 1e-6f));
        EXPECT_EQ(sent[i]->GetCameraToWorld().GetTranslate(), crVector3(5.f, 6.f, 7.f));
    }

    // A target with neither placement nor drawing gives no position: the
    // frame is skipped.
    Ref(fMgr->AddLoaded<voSceneObject>("Bare"), voRefMsg::kOnCreate);
    // The bare object has replaced the placed one. Had the old target or its last position been
    // kept, six requests would arrive here.
    EXPECT_TRUE(Tick().empty());
}

TEST_F(CubeModTest, RemovingTheCubeReleasesItsRequests) {
    Ref(fCube, voRefMsg::kOnCreate);
    // The client still has one queued.
    crRef<voRenderRequest> queued(fMod->GetRequest(2));
    // The local crRef and the modifier both hold request 2 at this point. Removal drops the
    // modifier's reference, which leaves the count of 1 checked below.
    Ref(fCube, voRefMsg::kOnRemove);
    EXPECT_EQ(fMod->GetCubic(), nullptr);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(fMod->GetRequest(i), nullptr);
    EXPECT_EQ(queued->RefCnt(), 1) << "the queued request stays valid";
    EXPECT_EQ(queued->GetRenderTarget(), fCube->GetFace(2));

    Ref(fCube, voRefMsg::kOnCreate);
    for (int i = 0; i < 6; ++i)
        EXPECT_NE(fMod->GetRequest(i), nullptr);
    // The old request is still held by queued, so its address cannot have been reused; a different
    // pointer proves that a new request was made.
    EXPECT_NE(fMod->GetRequest(2), queued.Get());
}

} // namespace

namespace {

TEST_F(CubeModTest, RecordBringsTargetAndCubeBackByReference) {
    auto* obj = Placed("Obj", crVector3(1.f, 0.f, 0.f));
    Ref(obj, voRefMsg::kOnCreate);
    Ref(fCube, voRefMsg::kOnCreate);
    crRAMStream s;
    fMod->Write(&s, fMgr);
    const voKey key = fMod->GetKey();
    // Destroys the modifier, so fMod dangles from here until it is looked up again. The record
    // bytes and a copy of the key were taken beforehand for that reason.
    fMgr->UnloadOne(key);
    fMgr->GetDispatch()->MsgQueueProcess();

    fMgr->SetRecord(key, test::StreamBytes(s),
                    test::TestResMgr::FactoryMaker(voCubicRenderTargetModifier::Index()));
    ASSERT_TRUE(fMgr->Load(key));
    // The restored modifier gets its target and cube through reference messages, so the queue must
    // run before either can be checked.
    fMgr->GetDispatch()->MsgQueueProcess();
    fMod = voCubicRenderTargetModifier::ConvertNoRef(key->ObjectIsLoaded());
    ASSERT_NE(fMod, nullptr);
    EXPECT_EQ(fMod->GetTarget(0), obj);
    EXPECT_EQ(fMod->GetCubic(), fCube);
    // A full tick shows that the cube's arrival also rebuilt the six requests, which must find
    // both the client and the target's position.
    EXPECT_EQ(Tick().size(), 6u);
}

} // namespace
