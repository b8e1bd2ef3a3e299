// Screen capture through the client's path, played by the test: Capture
// queues a request with the client object, the test renders what the
// client got on a pipeline that extracts an image, and Update delivers the
// pictures to the asker. The GUI manager is a double that notes its aspect
// ratios and offers one dialog's post effect.
#include "voPipeline/voCaptureRender.h"

#include "support/RecordingPipeline.h"
#include "support/RecordingReceiver.h"
#include "support/TestResMgr.h"
#include "vfGameGUIMgr/vfGameGUIMgrView.h"
#include "vnDispatch/voDispatch.h"
#include "vnKeyedObject/voFixedKey.h"
#include "voGImage/voMipmap.h"
#include "voMessage/voRenderMsg.h"
#include "voMessage/voRenderRequestMsg.h"
#include "voPipeline/voPipelineCreatable.h"
#include "voPipeline/voPostEffectMod.h"
#include "voPipeline/voRenderTarget.h"
#include "voScene/voPageTreeMgr.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Extracts a picture of the target's size, or none when told so, and notes
// the request pushes.
class ExtractingPipeline : public test::RecordingPipeline {
public:
    ExtractingPipeline() {
        voViewTransform v;
        v.SetViewPort(0.f, 0.f, 800.f, 600.f, false);
        SetViewTransform(v);
    }
    voMipmap* ExtractMipMap(voRenderTarget* target) override {
        if (!fExtract)
            return nullptr;
        return new voMipmap(target->GetWidth(), target->GetHeight(), voMipmap::kARGB32Config, 1);
    }
    void PushRenderRequest(voRenderRequest* req) override {
        ++fPushes;
        fTargets.push_back(req->GetRenderTarget());
    }
    bool fExtract = true;
    int fPushes = 0;
    std::vector<voRenderTarget*> fTargets;
};

class GUIDouble : public vfGameGUIMgrView {
public:
    void SetAspectRatio(float aspect) override { fAspects.push_back(aspect); }
    std::vector<voPostEffectMod*> GetActivePostEffects() const override { return fMods; }
    void ShowDialog(vfGUIDialogMod*, bool) override {}
    void HideDialog(vfGUIDialogMod*) override {}
    void ForgetDialog(vfGUIDialogMod*) override {}
    std::vector<float> fAspects;
    std::vector<voPostEffectMod*> fMods;
};

class CaptureTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        TestResMgrFixture::SetUp();
        voCaptureRender::ResetCounters();
        fClient = new test::RecordingReceiver;
        fClient->SetKey(fMgr->AddKey(voUoid(kClient_KEY)));
        fClient->fOnReceive = [this](voMessage* msg) {
            if (auto* r = voRenderRequestMsg::ConvertNoRef(msg))
                fQueued.emplace_back(r->Request());
        };
        fAsker = fMgr->AddLoaded<test::RecordingReceiver>("Asker");
        fAsker->fOnReceive = [this](voMessage* msg) {
            if (auto* c = voCaptureRenderMsg::ConvertNoRef(msg)) {
                voMipmap* mip = c->GetMipmap();
                fPictures.push_back(mip->GetKey() ? mip->GetKeyName() : ST::string("?"));
            }
        };
        vfGameGUIMgrView::SetInstance(&fGUI);
    }
    void TearDown() override {
        vfGameGUIMgrView::SetInstance(nullptr);
        fQueued.clear();
        fMgr->GetDispatch()->MsgQueueProcess();
        TestResMgrFixture::TearDown();
    }
    // The client's part of a frame: render every queued request once, in
    // order, then deliver.
    void ClientFrame() {
        fMgr->GetDispatch()->MsgQueueProcess();
        for (auto& req : fQueued)
            req->Render(&fPipe, &fScene);
        fQueued.clear();
        voCaptureRender::Update();
        fMgr->GetDispatch()->MsgQueueProcess();
    }

    ExtractingPipeline fPipe;
    voPageTreeMgr fScene;
    GUIDouble fGUI;
    test::RecordingReceiver* fClient = nullptr;
    test::RecordingReceiver* fAsker = nullptr;
    std::vector<crRef<voRenderRequest>> fQueued;
    std::vector<ST::string> fPictures;
};

TEST_F(CaptureTest, TwoCapturesInAFrameAreNamedAndDeliveredInOrder) {
    ASSERT_TRUE(voCaptureRender::Capture(fAsker->GetKey(), 320, 240));
    ASSERT_TRUE(voCaptureRender::Capture(fAsker->GetKey(), 64, 64));
    fMgr->GetDispatch()->MsgQueueProcess();
    ASSERT_EQ(fQueued.size(), 2u);
    EXPECT_EQ(fQueued[0]->GetRenderTarget()->GetKeyName(), "tRT0");
    EXPECT_EQ(fQueued[1]->GetRenderTarget()->GetKeyName(), "tRT1");
    EXPECT_EQ(fQueued[0]->GetPriority(), -100.f);
    EXPECT_EQ(fQueued[0]->GetRenderTarget()->GetFlags(), voBitmap::kIsOffscreen);
    EXPECT_EQ(fQueued[1]->GetRenderTarget()->GetTotalSize(), 64u * 64 * 4);
    const voKey firstTarget = fQueued[0]->GetRenderTarget()->GetKey();

    ClientFrame();
    EXPECT_EQ(fPictures, (std::vector<ST::string>{"CaptureRender_0", "CaptureRender_1"}));
    // The aspect follows each capture and goes back to the window's.
    EXPECT_EQ(fGUI.fAspects,
              (std::vector<float>{320.f / 240.f, 800.f / 600.f, 1.f, 800.f / 600.f}));
    EXPECT_EQ(firstTarget->ObjectIsLoaded(), nullptr) << "the target is gone";
    EXPECT_EQ(voCaptureRender::NumProcessed(), 0u);
}

TEST_F(CaptureTest, WithoutAPictureNothingIsSentAndARequestRendersOnce) {
    fPipe.fExtract = false;
    voCaptureRender::Capture(fAsker->GetKey(), 32, 32);
    fMgr->GetDispatch()->MsgQueueProcess();
    ASSERT_EQ(fQueued.size(), 1u);
    crRef<voRenderRequest> req = fQueued[0];
    ClientFrame();
    EXPECT_TRUE(fPictures.empty());
    EXPECT_EQ(req->GetRenderTarget(), nullptr);
    const int pushes = fPipe.fPushes;
    EXPECT_EQ(req->Render(&fPipe, &fScene), 0);
    EXPECT_EQ(fPipe.fPushes, pushes) << "a second Render does nothing";
}

// A capture of no height (or no width) gives the dialogs no aspect that is
// not a number: only the window's comes back.
TEST_F(CaptureTest, ACaptureOfNoHeightGivesNoAspect) {
    fPipe.fExtract = false; // the aspect is the point here, not the picture
    voCaptureRender::Capture(fAsker->GetKey(), 64, 0);
    voCaptureRender::Capture(fAsker->GetKey(), 0, 0);
    ClientFrame();
    for (float aspect : fGUI.fAspects)
        EXPECT_TRUE(std::isfinite(aspect)) << aspect;
    EXPECT_EQ(fGUI.fAspects, (std::vector<float>{800.f / 600.f, 800.f / 600.f}));
}

TEST_F(CaptureTest, DialogsAreDrawnOverTheScene) {
    auto* a = fMgr->AddLoaded<voPostEffectMod>("DialogA");
    auto* b = fMgr->AddLoaded<voPostEffectMod>("DialogB");
    fGUI.fMods = {a, b};
    voCaptureRender::Capture(fAsker->GetKey(), 100, 50);
    ClientFrame();
    // Scene pass, then one pass per dialog, all into the capture's target.
    EXPECT_EQ(fPipe.fPushes, 3);
    ASSERT_EQ(fPipe.fTargets.size(), 3u);
    EXPECT_EQ(fPipe.fTargets[0], fPipe.fTargets[2]);
    EXPECT_EQ(fPictures, (std::vector<ST::string>{"CaptureRender_0"}));
    EXPECT_EQ(fGUI.fAspects, (std::vector<float>{2.f, 800.f / 600.f}));
}

} // namespace

namespace {

// The installed camera refresh runs right after the scene pass's push and
// again after its pop, so that the camera's field of view follows the
// capture and then the window.
std::vector<std::string>* gRefreshLog = nullptr;
void NoteRefresh() {
    gRefreshLog->push_back("refresh");
}

class RefreshNotingPipeline : public ExtractingPipeline {
public:
    void PushRenderRequest(voRenderRequest* req) override {
        fLog.push_back("push");
        ExtractingPipeline::PushRenderRequest(req);
    }
    void PopRenderRequest(voRenderRequest* req) override {
        fLog.push_back("pop");
        ExtractingPipeline::PopRenderRequest(req);
    }
    std::vector<std::string> fLog;
};

TEST_F(CaptureTest, TheCameraRefreshBracketsTheScenePass) {
    RefreshNotingPipeline pipe;
    gRefreshLog = &pipe.fLog;
    voCaptureRender::SetCameraRefresh(NoteRefresh);
    voCaptureRender::Capture(fAsker->GetKey(), 32, 32);
    fMgr->GetDispatch()->MsgQueueProcess();
    ASSERT_EQ(fQueued.size(), 1u);
    fQueued[0]->Render(&pipe, &fScene);
    fQueued.clear();
    voCaptureRender::Update(); // the picture goes to the asker
    fMgr->GetDispatch()->MsgQueueProcess();
    voCaptureRender::SetCameraRefresh(nullptr);
    gRefreshLog = nullptr;
    ASSERT_GE(pipe.fLog.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(pipe.fLog.begin(), pipe.fLog.begin() + 4),
              (std::vector<std::string>{"push", "refresh", "pop", "refresh"}));
}

} // namespace
