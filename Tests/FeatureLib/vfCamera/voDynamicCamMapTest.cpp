// Dynamic camera maps: the view box from the fields of view, the mirrored
// viewer for planar reflections, and the swap of the showing layers to the
// fallback texture while reflections are off, with render messages carrying
// a pipeline that sees the targets.
#include "vfCamera/voDynamicCamMap.h"

#include "support/RecordingPipeline.h"
#include "support/RecordingReceiver.h"
#include "support/TestResMgr.h"
#include "vfCamera/vfCameraCreatable.h"
#include "vfCamera/voVirtualCam1.h"
#include "vnDispatch/voDispatch.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voPipeResMakeMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voGImage/voMipmap.h"
#include "voMessage/voRenderMsg.h"
#include "voMessage/voRenderRequestMsg.h"
#include "voPipeline/voRenderRequest.h"
#include "voSurface/voLayer.h"
#include "voSurface/voSurfaceCreatable.h"

#include <gtest/gtest.h>

namespace {

// Drives a dynamic camera map by hand: the fixture passes it reference, make and render messages
// directly and counts the render requests that reach a recording receiver keyed as the client. The
// pipeline answers the visibility test with fSees, so a test chooses whether the map's target is
// in view. A map that has rendered needs Reset before it is due again, so the order of Reset and
// Render matters. The fields of view and the reflections switch are static, so the fixture puts
// them back after each test.
class SeeingPipeline : public test::RecordingPipeline {
public:
    SeeingPipeline() { SetViewTransform(voViewTransform()); }
    // Declaring this one overload hides the base's others of the same name, which the
    // using-declaration brings back.
    bool TestVisibleWorld(const voSceneObject*) override { return fSees; }
    using vo3DPipelineBase::TestVisibleWorld;
    bool fSees = true;
};

class CamMapTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        TestResMgrFixture::SetUp();
        fClient = new test::RecordingReceiver;
        fClient->SetKey(fMgr->AddKey(voUoid(kClient_KEY)));
        fMap = new voDynamicCamMap(64, 64, 32);
        fMgr->MakeKey("CamMap", fMap);
        fSavedW = voVirtualCam1::fFOVw;
        fSavedH = voVirtualCam1::fFOVh;
    }
    // Runs after a failed assertion too, so a test that stops with reflections off or changed
    // angles does not pass them on to the next.
    void TearDown() override {
        voVirtualCam1::fFOVw = fSavedW;
        voVirtualCam1::fFOVh = fSavedH;
        voDynamicCamMap::SetReflectionsEnabled(true);
        TestResMgrFixture::TearDown();
    }
    void Ref(crKeyedObject* obj, int type) {
        crRef<voGenRefMsg> msg(
            new voGenRefMsg(fMap->GetKey(), voRefMsg::kOnCreate, 0, int8_t(type)), crStealRef);
        msg->SetRef(obj);
        EXPECT_TRUE(fMap->MsgReceive(msg.Get()));
    }
    // The pipeline's make message: the map is due again.
    void Reset() {
        crRef<voPipeRTMakeMsg> make(new voPipeRTMakeMsg(&fPipe), crStealRef);
        EXPECT_TRUE(fMap->MsgReceive(make.Get()));
    }
    // One render message; the requests sent to the client.
    size_t Render() {
        const size_t before = fClient->Count(voRenderRequestMsg::Index());
        crRef<voRenderMsg> msg(new voRenderMsg(&fPipe), crStealRef);
        EXPECT_TRUE(fMap->MsgReceive(msg.Get()));
        // Requests may still be queued when the map returns; counting before this could miss them.
        fMgr->GetDispatch()->MsgQueueProcess();
        return fClient->Count(voRenderRequestMsg::Index()) - before;
    }

    SeeingPipeline fPipe;
    test::RecordingReceiver* fClient = nullptr;
    voDynamicCamMap* fMap = nullptr;
    float fSavedW = 0.f, fSavedH = 0.f;
};

TEST_F(CamMapTest, ViewBoxFollowsTheVirtualCamerasFieldOfView) {
    voVirtualCam1::fFOVw = 90.f;
    voVirtualCam1::fFOVh = 67.5f;
    fMap->ISetupRenderRequest(&fPipe);
    const voViewTransform& v = fMap->GetRequest()->GetViewTransform();
    // Each side is the tangent of half the angle: 90 degrees gives tan 45 = 1, and 67.5 gives tan
    // 33.75, about 0.668.
    EXPECT_NEAR(v.GetViewMax().fX, 1.f, 1e-5f);
    EXPECT_NEAR(v.GetViewMin().fX, -1.f, 1e-5f);
    EXPECT_NEAR(v.GetViewMax().fY, 0.668f, 1e-3f);
    EXPECT_NEAR(v.GetViewMin().fY, -0.668f, 1e-3f);
    EXPECT_EQ(fMap->GetRequest()->GetRenderTarget(), fMap);
    EXPECT_TRUE(fMap->GetRequest()->GetIgnoreOccluders());
    EXPECT_EQ(fMap->GetRequest()->GetAck(), fMap->GetKey());
}

TEST_F(CamMapTest, WithoutACameraTheViewerIsMirroredInTheRootsPlane) {
    crMatrix44 w2c, c2w;
    // The two matrices must stay inverses of each other: the camera stands at z = 5, so world
    // points move by -5.
    w2c.SetTranslate(crVector3(0.f, 0.f, -5.f));
    c2w.SetTranslate(crVector3(0.f, 0.f, 5.f));
    fPipe.SetWorldToCamera(w2c, c2w);
    Ref(fMgr->AddLoaded<voSceneObject>("Water"), voDynamicCamMap::kRefRootNode);
    fMap->ISetupRenderRequest(&fPipe);
    // The viewer 5 above the water plane looks from 5 below it.
    EXPECT_EQ(fMap->GetRequest()->GetCameraToWorld().GetTranslate(), crVector3(0.f, 0.f, -5.f));
    // Mirroring turns the z axis over as well as moving the viewer, so this entry goes from 1 to
    // -1.
    EXPECT_NEAR(fMap->GetRequest()->GetCameraToWorld().fMap[2][2], -1.f, 1e-6f);
}

TEST_F(CamMapTest, ReflectionsOffShowTheFallbackAndRenderNothing) {
    auto* layer = fMgr->AddLoaded<voLayer>("Layer");
    auto* fallback = fMgr->AddLoaded<voMipmap>("Fallback");
    Ref(layer, voDynamicCamMap::kRefMatLayer);
    Ref(fMgr->AddLoaded<voSceneObject>("Pond"), voDynamicCamMap::kRefTargetNode);

    // Off without a fallback: rendered as if on.
    voDynamicCamMap::SetReflectionsEnabled(false);
    EXPECT_EQ(Render(), 1u);

    Ref(fallback, voDynamicCamMap::kRefDisableTexture);
    Reset(); // due again
    EXPECT_EQ(Render(), 0u);
    fMgr->GetDispatch()->MsgQueueProcess();
    EXPECT_EQ(layer->GetTexture(), fallback);
    // The UVW source has to change along with the texture: 0 for the fallback, kUVWPosition for
    // the map.
    EXPECT_EQ(layer->GetUVWSrc(), 0u);

    voDynamicCamMap::SetReflectionsEnabled(true);
    // No Reset comes first: the render skipped above must leave the map due, so switching
    // reflections on is enough to get a request.
    EXPECT_EQ(Render(), 1u);
    fMgr->GetDispatch()->MsgQueueProcess();
    EXPECT_EQ(layer->GetTexture(), fMap);
    EXPECT_EQ(layer->GetUVWSrc(), uint32_t(voLayerInterface::kUVWPosition));

    // Out of view: nothing, and the last refresh is kept.
    Reset();
    fPipe.fSees = false;
    EXPECT_EQ(Render(), 0u);
    EXPECT_EQ(fMap->GetLastRefresh(), 0.0);
}

} // namespace
