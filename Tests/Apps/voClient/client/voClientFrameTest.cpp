// The client's frames on the null pipeline after the real start-up, its
// render requests, the movies it plays, display changes and window
// activation.
#include "ClientTestSupport.h"

#include "support/AvatarDoubles.h"
#include "support/RecordingReceiver.h"
#include "support/TempDir.h"
#include "vfCamera/voVirtualCam1.h"
#include "vfMoviePlayer/voMoviePlayer.h"
#include "vnInputCore/voControlEventCodes.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnTimer/crTimer.h"
#include "voInputCore/voInputManager.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voMovieMsg.h"
#include "voMessage/voNetCommMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voPhysX/voPXSimulation.h"
#include "voPhysX/voSimulationMgr.h"
#include "voPipeline/voCaptureRender.h"
#include "voPipeline/voNullPipeline.h"
#include "voPipeline/voRenderRequest.h"
#include "voProgressMgr/voProgressMgr.h"
#include "voStatGather/voProfileManager.h"
#include "vogDispatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace clienttest;
namespace fs = std::filesystem;

// The null pipeline, noting the frame calls the client makes; it can be
// told that it cannot render now.
class FramePipeline : public voNullPipeline {
public:
    using voNullPipeline::voNullPipeline;

    bool BeginRender() override {
        fCalls.push_back("BeginRender");
        return fCannotRender;
    }
    bool EndRender() override {
        fCalls.push_back("EndRender");
        return voNullPipeline::EndRender();
    }
    void RenderScreenElements() override { fCalls.push_back("RenderScreenElements"); }
    void ClearRenderTarget(const crColorRGBA* col, const float* depth) override {
        fCalls.push_back(col ? "Clear(colour)" : "Clear");
        if (col)
            fLastClear = *col;
        (void)depth;
    }
    using voNullPipeline::ClearRenderTarget;

    std::vector<std::string> fCalls;
    crColorRGBA fLastClear{-1.f, -1.f, -1.f, -1.f};
    bool fCannotRender = false;
};

class FrameClient : public voClient {
public:
    voPipeline* ICreatePipeline(const crG3DDeviceModeRecord& devMode) override {
        return new FramePipeline(nullptr, 0, &devMode);
    }
    FramePipeline* Pipe() const { return static_cast<FramePipeline*>(GetPipeline()); }
};

// A request that notes its renders in a shared list by its label.
class LabelledRequest : public voRenderRequest {
public:
    LabelledRequest(std::string label, float priority, std::vector<std::string>& log)
        : fLabel(std::move(label)), fLog(&log) {
        SetPriority(priority);
    }
    int32_t Render(voPipeline*, voPageTreeMgr*) override {
        fLog->push_back(fLabel);
        return 0;
    }
    std::string fLabel;
    std::vector<std::string>* fLog;
};

class ClientFrame : public ClientTest {
protected:
    // Construction, pipeline and start-up as the loader runs them.
    FrameClient* MakeStarted() {
        FakeDevices() = {FakeDevice(true)};
        auto* client = MakeClientOf<FrameClient>();
        voPipeline::fInitialPipeParams.Windowed = true;
        voPipeline::fInitialPipeParams.Width = 800;
        voPipeline::fInitialPipeParams.Height = 600;
        EXPECT_FALSE(client->InitPipeline(0));
        EXPECT_TRUE(client->StartInit());
        return client;
    }

    // A receiver registered for exactly these classes, noting into fLog.
    test::RecordingReceiver* Listen(const std::vector<uint16_t>& classes) {
        auto* receiver = new test::RecordingReceiver("r", fLog);
        crgResMgr::ResMgr()->NewKey("FrameListener" + std::to_string(fListeners++), receiver,
                                    voLocation::kGlobalFixedLoc, voLoadMask::kAlways);
        for (uint16_t c : classes)
            vogDispatch::RegisterForExactType(c, receiver->GetKey(), true);
        return receiver;
    }

    test::ReceiveLog fLog;
    int fListeners = 0;
};

TEST_F(ClientFrame, TheUpdateHalfSendsThePerFrameMessagesInOrder) {
    FrameClient* client = MakeStarted();
    test::RecordingReceiver* r =
        Listen({voTimeMsg::Index(), voEvalMsg::Index(), voTransformMsg::Index(),
                voDelayedTransformMsg::Index(), voCameraMsg::Index()});
    fLog.Take();
    client->IUpdate();
    EXPECT_EQ(fLog.Take(),
              (std::vector<std::string>{"r:voTimeMsg", "r:voEvalMsg", "r:voTransformMsg",
                                        "r:voDelayedTransformMsg", "r:voCameraMsg"}));
    // The two transform messages are cleared after their broadcast.
    const std::vector<uint32_t> flags = r->FlagsSeen();
    ASSERT_EQ(flags.size(), 5u);
    for (size_t i : {2u, 3u})
        EXPECT_TRUE(flags[i] & voMessage::kClearAfterBCast) << i;
    for (size_t i : {0u, 1u, 4u})
        EXPECT_FALSE(flags[i] & voMessage::kClearAfterBCast) << i;
    EXPECT_EQ(voCoordinateInterface::fTransformPhase, kTransformPhaseNormal);
}

TEST_F(ClientFrame, PhysicsStepsOnlyWhenNotSuspended) {
    FrameClient* client = MakeStarted();
    ASSERT_TRUE(voSimulationMgr::Init());
    voSimulationMgr* sim = voSimulationMgr::GetInstance();
    ASSERT_NE(sim, nullptr);
    sim->Suspend();
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        client->IUpdate();
    }
    EXPECT_EQ(sim->GetPhysX()->GetAccumulator(), 0.f) << "suspended: no step";
    sim->Resume();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    client->IUpdate();
    ASSERT_GT(client->GetFrameDelSecs(), 0.f);
    EXPECT_NE(sim->GetPhysX()->GetAccumulator(), 0.f) << "resumed: the frame's step is owed";
}

TEST_F(ClientFrame, TheFirstFrameStepExcludesTheStartUp) {
    FrameClient* client = MakeStarted();
    // Start-up time the first frame must not count.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_EQ(crTimer::GetSysSeconds(), 0.0);
    client->IUpdate();
    EXPECT_LT(crTimer::GetDelSysSeconds(), 0.1f);
    EXPECT_LT(crTimer::GetSysSeconds(), 0.1);
}

TEST_F(ClientFrame, TheDrawHalfFollowsItsCases) {
    FrameClient* client = MakeStarted();
    FramePipeline* pipe = client->Pipe();
    test::RecordingReceiver* r = Listen({voRenderMsg::Index(), voPreResourceMsg::Index()});
    std::vector<std::string> rendered;
    auto queue = [&](const char* label, float priority) {
        auto* req = new LabelledRequest(label, priority, rendered);
        client->IAddRenderRequest(req);
        req->UnRef(); // the client's list holds it
    };

    // A plain frame: render and pre-resource messages, both request lists
    // around the scene.
    queue("pre", -1.f);
    queue("post", 1.f);
    pipe->fCalls.clear();
    EXPECT_FALSE(client->MainLoop());
    EXPECT_EQ(fLog.Take(), (std::vector<std::string>{"r:voRenderMsg", "r:voPreResourceMsg"}));
    EXPECT_EQ(rendered, (std::vector<std::string>{"pre", "post"}));
    EXPECT_EQ(pipe->fCalls, (std::vector<std::string>{"BeginRender", "Clear",
                                                      "RenderScreenElements", "EndRender"}));
    EXPECT_TRUE(client->GetPreRenderRequests().empty());
    EXPECT_TRUE(client->GetPostRenderRequests().empty());

    // Render disabled: the requests still run.
    rendered.clear();
    client->SetFlag(voClient::kFlagDBGDisableRender, true);
    queue("pre", -1.f);
    EXPECT_FALSE(client->MainLoop());
    EXPECT_EQ(rendered, std::vector<std::string>{"pre"});
    client->SetFlag(voClient::kFlagDBGDisableRender, false);

    // Requests disabled: none runs, and they wait.
    rendered.clear();
    client->SetFlag(voClient::kFlagDBGDisableRRequests, true);
    queue("pre", -1.f);
    queue("post", 1.f);
    EXPECT_FALSE(client->MainLoop());
    EXPECT_TRUE(rendered.empty());
    EXPECT_EQ(client->GetPreRenderRequests().size(), 1u);
    EXPECT_EQ(client->GetPostRenderRequests().size(), 1u);
    client->SetFlag(voClient::kFlagDBGDisableRRequests, false);

    // The pipeline cannot render: the requests go unrendered.
    pipe->fCannotRender = true;
    pipe->fCalls.clear();
    fLog.Take();
    EXPECT_FALSE(client->MainLoop());
    EXPECT_TRUE(rendered.empty());
    EXPECT_TRUE(client->GetPreRenderRequests().empty());
    EXPECT_TRUE(client->GetPostRenderRequests().empty());
    EXPECT_EQ(pipe->fCalls, std::vector<std::string>{"BeginRender"});
    pipe->fCannotRender = false;

    // A progress operation: the progress display alone, on black.
    {
        auto op = voProgressMgr::GetInstance()->RegisterOperation(10.f, "loading");
        pipe->fCalls.clear();
        fLog.Take();
        EXPECT_FALSE(client->MainLoop());
        EXPECT_TRUE(fLog.Take().empty()) << "no render or pre-resource message";
        EXPECT_EQ(pipe->fCalls, (std::vector<std::string>{"BeginRender", "Clear(colour)",
                                                          "RenderScreenElements", "EndRender"}));
        EXPECT_EQ(pipe->fLastClear, crColorRGBA(0.f, 0.f, 0.f, 1.f));
    }

    // Done: the update half runs, nothing is drawn, the loop ends.
    client->SetDone(true);
    pipe->fCalls.clear();
    EXPECT_TRUE(client->MainLoop());
    EXPECT_TRUE(pipe->fCalls.empty());
    (void)r;
}

TEST_F(ClientFrame, EveryProfilingFrameBegunIsEnded) {
    FrameClient* client = MakeStarted();
    // The engine frame timer holds minus the begin time until its frame
    // ends, and a frame ended twice holds the clock: either shows as more
    // than the frame took.
    gProfileEFPS.SetActive(true);
    gProfileEFPS.SetRunning(true);
    auto timedFrame = [&] {
        const uint64_t before = voProfileBase::GetTime();
        const bool ended = client->MainLoop();
        EXPECT_LE(gProfileEFPS.GetValue(), voProfileBase::GetTime() - before);
        return ended;
    };
    {
        // The progress display's own frame inside the main loop's, on a
        // pipeline that cannot render.
        auto op = voProgressMgr::GetInstance()->RegisterOperation(10.f, "loading");
        client->Pipe()->fCannotRender = true;
        EXPECT_FALSE(timedFrame());
        client->Pipe()->fCannotRender = false;
    }
    // A done client draws nothing, and its frame still ends.
    client->SetDone(true);
    EXPECT_TRUE(timedFrame());
    gProfileEFPS.SetActive(false);
}

TEST_F(ClientFrame, RenderRequestsQueueByPriorityInArrivalOrder) {
    FrameClient* client = MakeStarted();
    std::vector<std::string> rendered;
    const struct {
        const char* label;
        float priority;
    } arrivals[] = {{"a0", 0.f},   {"b-1", -1.f}, {"c2", 2.f},
                    {"d-1", -1.f}, {"e0", 0.f},   {"nan", std::numeric_limits<float>::quiet_NaN()}};
    std::vector<LabelledRequest*> made;
    for (const auto& a : arrivals) {
        auto* req = new LabelledRequest(a.label, a.priority, rendered);
        made.push_back(req);
        client->IAddRenderRequest(req);
        EXPECT_EQ(req->RefCnt(), 2) << "the list holds one reference";
    }
    auto labels = [](const std::vector<crRef<voRenderRequest>>& list) {
        std::vector<std::string> out;
        for (const auto& r : list)
            out.push_back(static_cast<LabelledRequest*>(r.Get())->fLabel);
        return out;
    };
    EXPECT_EQ(labels(client->GetPreRenderRequests()), (std::vector<std::string>{"b-1", "d-1"}));
    // Not a number goes after the scene; no priority is greater than it,
    // so it joins the end.
    EXPECT_EQ(labels(client->GetPostRenderRequests()),
              (std::vector<std::string>{"a0", "e0", "c2", "nan"}));

    client->IFlushRenderRequests();
    EXPECT_TRUE(client->GetPreRenderRequests().empty());
    EXPECT_TRUE(client->GetPostRenderRequests().empty());
    EXPECT_TRUE(rendered.empty()) << "flushed, not rendered";
    for (LabelledRequest* req : made) {
        EXPECT_EQ(req->RefCnt(), 1);
        req->UnRef();
    }
}

TEST_F(ClientFrame, MovieMessagesMakeAndAddressPlayers) {
    FrameClient* client = MakeStarted();
    auto send = [&](const char* name, uint16_t cmd) {
        crRef<voMovieMsg> msg(new voMovieMsg(name, cmd), crStealRef);
        msg->SetCenter(0.25f, 0.75f).SetScale(2.f, 3.f);
        EXPECT_TRUE(client->IHandleMovieMsg(msg.Get()));
    };
    send("avi/Intro.webm", voMovieMsg::kMake);
    send("avi/Intro.webm", voMovieMsg::kMake | voMovieMsg::kMove);
    ASSERT_EQ(client->GetMovies().size(), 2u);
    // Without kMake, in other letter case: the first of the two.
    send("AVI/intro.WEBM", voMovieMsg::kMove | voMovieMsg::kScale);
    ASSERT_EQ(client->GetMovies().size(), 2u);
    EXPECT_EQ(client->GetMovies()[0]->GetPosition().fX, 0.25f);
    EXPECT_EQ(client->GetMovies()[0]->GetPosition().fY, 0.75f);
    EXPECT_EQ(client->GetMovies()[0]->GetScale().fX, 2.f);
    EXPECT_EQ(client->GetMovies()[0]->GetScale().fY, 3.f);
    EXPECT_NE(client->GetMovies()[1]->GetScale().fX, 2.f) << "the second was only moved";
    // A name no player has makes one; an empty name does nothing.
    send("avi/Other.webm", voMovieMsg::kPause);
    EXPECT_EQ(client->GetMovies().size(), 3u);
    EXPECT_FALSE(client->GetMovies()[2]->IsPaused()) << "not playing: nothing to pause";
    send("", voMovieMsg::kMake);
    EXPECT_EQ(client->GetMovies().size(), 3u);
}

TEST_F(ClientFrame, MoviesEndingInOneFrameAllGo) {
    FrameClient* client = MakeStarted();
    // Players that were never started end at their first frame. Each gap is
    // filled by the last player, which must be advanced in the same pass.
    for (const char* name : {"a.webm", "b.webm", "c.webm"}) {
        crRef<voMovieMsg> msg(new voMovieMsg(name, voMovieMsg::kMake), crStealRef);
        client->IHandleMovieMsg(msg.Get());
    }
    ASSERT_EQ(client->GetMovies().size(), 3u);
    client->IServiceMovies();
    EXPECT_TRUE(client->GetMovies().empty());
}

TEST_F(ClientFrame, TheGameStartsWithTheAuthenticationBroadcastUnlessDone) {
    // A missing intro movie is skipped as SkipIntroMovies skips it; a done
    // client sends nothing.
    test::TempDir cwd;
    const fs::path old = fs::current_path();
    fs::current_path(cwd.Path());
    const struct {
        bool skipFlag;
        bool done;
        size_t auths;
    } cases[] = {{true, false, 1}, {false, false, 1}, {false, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.skipFlag << c.done);
        FrameClient* client = MakeStarted();
        test::RecordingReceiver* r = Listen({voNetCommAuthMsg::Index()});
        client->SetFlag(voClient::kFlagSkipIntroMovies, c.skipFlag);
        client->SetDone(c.done);
        // The client itself starts the update on the broadcast, whose
        // progress draws frames of its own; only the movie's passes count.
        vogDispatch::RegisterForExactType(voNetCommAuthMsg::Index(), client->GetKey(), false);
        client->Pipe()->fCalls.clear();
        client->BeginGame();
        EXPECT_EQ(r->Count(voNetCommAuthMsg::Index()), c.auths);
        EXPECT_TRUE(client->Pipe()->fCalls.empty())
            << "no movie pass: " << testing::PrintToString(client->Pipe()->fCalls);
        DropClient();
    }
    fs::current_path(old);
}

TEST_F(ClientFrame, CapturesRefreshTheVirtualCameraWhileItLives) {
    MakeStarted();
    EXPECT_EQ(voCaptureRender::GetCameraRefresh(), &voVirtualCam1::Refresh);
    EndClient();
    EXPECT_EQ(voCaptureRender::GetCameraRefresh(), nullptr);
}

TEST_F(ClientFrame, DisplayResetNeedsAPipelineAndActivationInformsOnce) {
    {
        // Before the pipeline exists: nothing, not even the activation.
        FakeDevices() = {FakeDevice(true)};
        voClient* bare = MakeClient();
        bare->ResetDisplayDevice(640, 480, 32, true, 0, 0, false);
        EXPECT_FALSE(bare->WindowActive());
        DropClient();
    }
    FrameClient* client = MakeStarted();
    voInputManager* input = client->GetInputManager();
    ASSERT_NE(input, nullptr);
    client->WindowActivate(true);
    EXPECT_TRUE(input->IsActive());
    // A second activation does not reach the manager again.
    input->Activate(false);
    client->WindowActivate(true);
    EXPECT_FALSE(input->IsActive());
    input->Activate(true);

    // Deactivation lets go of every movement key of the local avatar.
    voAvatarMgr* real = voAvatarMgr::GetInstance();
    {
        test::TestAvatarMgr avatars;
        test::TestAvatar avatar;
        avatars.fLocal = &avatar;
        avatar.SetInputFlag(B_CONTROL_MOVE_FORWARD, true);
        avatar.SetInputFlag(B_CONTROL_STRAFE_LEFT, true);
        client->WindowActivate(false);
        EXPECT_FALSE(input->IsActive());
        EXPECT_FALSE(avatar.ForwardKeyDown());
        EXPECT_FALSE(avatar.GetInputFlag(B_CONTROL_STRAFE_LEFT));
        // The reset goes through a deactivation and back.
        client->WindowActivate(true);
        avatar.SetInputFlag(B_CONTROL_MOVE_FORWARD, true);
        client->ResetDisplayDevice(640, 480, 32, true, 0, 0, false);
        EXPECT_FALSE(avatar.ForwardKeyDown());
        EXPECT_TRUE(client->WindowActive());
    }
    voAvatarMgr::SetInstance(real);
}

} // namespace
