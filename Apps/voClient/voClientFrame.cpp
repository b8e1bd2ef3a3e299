// The client's frame loop, the game start, the movies it plays, the render
// requests it draws and the display changes. Everything here runs on the
// main thread, after the loader thread has finished.
#include "Apps/voClient/voClient.h"

#include "vfAnimation/voAnimDebugList.h"
#include "vfGameGUIMgr/vfGameGUIMgrView.h"
#include "vfMoviePlayer/voMoviePlayer.h"
#include "vfPython/pyAlarmMgr.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnTimer/crTimer.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"
#include "voInputCore/voInputManager.h"
#include "voInputCore/voMouseDevice.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voMovieMsg.h"
#include "voMessage/voNetCommMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetCommon/voNetCommRecords.h"
#include "voNetGameLib/voNetCliAuth.h"
#include "voPhysX/voSimulationMgr.h"
#include "voPipeline.h"
#include "voPipeline/voCaptureRender.h"
#include "voPipeline/voRenderRequest.h"
#include "voPipeline/voRenderTarget.h"
#include "voProgressMgr/voProgressMgr.h"
#include "voScene/voPageTreeMgr.h"
#include "voScene/voVisMgr.h"
#include "voStatGather/voProfileManager.h"
#include "voStatGather/voProfileManagerFull.h"
#include "voStatusLog/voStatusLog.h"
#include "voUnifiedTime/voClientUnifiedTime.h"
#include "vogDispatch.h"

#include <algorithm>
#include <cmath>

namespace {

// Sends a per-frame time message of class T at once to the receivers
// registered for exactly that class, with no sender and no receivers.
template <class T>
void IBroadcastTime(double seconds, float delSecs, bool clearAfter) {
    auto* msg = new T(voKey(), voKey(), &seconds, &delSecs);
    if (clearAfter)
        msg->SetBCastFlag(voMessage::kClearAfterBCast);
    msg->Send();
}

// Whether two movie paths name the same movie: equal ignoring ASCII case.
bool ISameMovie(const voFileName& path, const ST::string& name) {
    return path.AsString().compare_i(name) == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Frame loop

bool voClient::MainLoop() {
    // By the auth connection's rule this sends nothing unless a debugger is
    // attached.
    NetCliAuthLogClientDebuggerConnect();

    voProfileManager::Instance().BeginFrame();
    IUpdate();
    const bool ended = IDraw();

    // Every profiling frame begun is ended, also when the client was done
    // and drew nothing: an open frame would leave its timers running.
    const uint64_t now = voProfileBase::GetTime();
    gProfileRFPS.Set(fLastFrameClock ? now - fLastFrameClock : 0);
    fLastFrameClock = now;
    voProfileManager::Instance().EndFrame();
    voProfileManagerFull::Instance().Update();
    if (ended)
        return true;
    return fDone;
}

void voClient::IUpdate() {
    // The timer's real-time origin was taken when the client was made, on
    // the loader thread: the first frame's step must not hold the start-up.
    if (crTimer::GetSysSeconds() == 0 && crTimer::IsRealTime() && crTimer::GetTimeClamp() == 0)
        crTimer::SetRealTime(true);

    if (voDispatchBase* dispatch = vogDispatch::Dispatch())
        dispatch->MsgQueueProcess();

    crTimer::IncSysSeconds();
    voClientUnifiedTime::SetSysTime();
    fFrameDelSecs = crTimer::GetDelSysSeconds();

    if (voNetClientMgr* net = voNetClientMgr::GetInstance())
        net->Update(crTimer::GetSysSeconds());

    voCaptureRender::Update();
    pyAlarmMgr::GetInstance().Update(crTimer::GetSysSeconds());

    const double seconds = crTimer::GetSysSeconds();
    const float delSecs = crTimer::GetDelSysSeconds();
    IBroadcastTime<voTimeMsg>(seconds, delSecs, false);
    IBroadcastTime<voEvalMsg>(seconds, delSecs, false);
    IBroadcastTime<voTransformMsg>(seconds, delSecs, true);

    voCoordinateInterface::fTransformPhase = kTransformPhaseDelayed;
    if (fAnimDebugList)
        fAnimDebugList->ShowReport();
    if (voSimulationMgr* sim = voSimulationMgr::GetInstance(); sim && !sim->IsSuspended())
        sim->Advance(fFrameDelSecs);
    IBroadcastTime<voDelayedTransformMsg>(seconds, delSecs, true);
    voCoordinateInterface::fTransformPhase = kTransformPhaseNormal;

    auto* camera = new voCameraMsg;
    camera->SetCmd(voCameraMsg::kUpdateCameras);
    camera->SetBCastFlag(voMessage::kBCastByExactType);
    camera->Send();
}

bool voClient::IDraw() {
    if (fDone)
        return true;

    voProgressMgr* progress = voProgressMgr::GetInstance();
    if (progress && progress->IsActive()) {
        IDrawProgress();
        return false;
    }
    // Without a pipeline there is nothing to draw on (a client whose start-up
    // never made one).
    if (!fPipeline)
        return false;

    if (voVisMgr* vis = voGlobalVisMgr::Instance())
        vis->Eval(fPipeline->GetViewPositionWorld());

    (new voRenderMsg(fPipeline))->Send();
    (new voPreResourceMsg(fPipeline))->Send();

    if (voPipeResReq::Check() || fPipeline->CheckResources()) {
        voPipeResReq::Clear();
        fPipeline->LoadResources();
    }

    if (fPipeline->BeginRender()) {
        IFlushRenderRequests();
        return false;
    }

    fPipeline->ClearRenderTarget(static_cast<const crColorRGBA*>(nullptr), nullptr);
    if (!HasFlag(kFlagDBGDisableRRequests))
        IProcessRenderRequests(fPreRenderRequests);
    if (!HasFlag(kFlagDBGDisableRender) && fPageMgr)
        fPageMgr->Render(fPipeline);
    if (!HasFlag(kFlagDBGDisableRRequests))
        IProcessRenderRequests(fPostRenderRequests);

    IServiceMovies();

    voStatusLogMgr::GetInstance().Draw();
    if (progress)
        progress->Draw(fPipeline);
    fLastProgressUpdate = crTimer::GetSeconds<double>();

    fPipeline->RenderScreenElements();
    fPipeline->EndRender();
    return false;
}

void voClient::IDrawProgress() {
    voProfileManager::Instance().BeginFrame();
    if (fPipeline) {
        if (fPipeline->BeginRender()) {
            IFlushRenderRequests();
        } else {
            const crColorRGBA black(0.f, 0.f, 0.f, 1.f);
            fPipeline->ClearRenderTarget(&black, nullptr);
            voStatusLogMgr::GetInstance().Draw();
            if (voProgressMgr* progress = voProgressMgr::GetInstance())
                progress->Draw(fPipeline);
            fPipeline->RenderScreenElements();
            fPipeline->EndRender();
        }
    }
    // Ended on every road, the one that could not render included.
    voProfileManager::Instance().EndFrame();
}

// ---------------------------------------------------------------------------
// Game start

void voClient::BeginGame() {
    if (voNetClientMgr* net = voNetClientMgr::GetInstance())
        net->Init();
    IPlayIntroMovie();

    if (fDone)
        return;
    ST::string startAge = NetCommGetStartupAge().ageDatasetName;
    if (startAge.empty())
        startAge = "StartUp";
    if (startAge.compare_i("StartUp") != 0)
        return;
    // Starts the updater road of the client's messages.
    auto* auth = new voNetCommAuthMsg;
    auth->result = kNetSuccess;
    auth->SetBCastFlag(voMessage::kBCastByExactType);
    auth->Send();
}

void voClient::IPlayIntroMovie() {
    if (HasFlag(kFlagSkipIntroMovies))
        return;

    fQuitIntro = false;
    auto movie = std::make_unique<voMoviePlayer>();
    movie->SetFileName(voFileName("avi/Veskaworks.webm"));
    const float scale = fPipeline ? fPipeline->GetBackingScale() : 1.f;
    movie->SetScale(scale, scale);
    if (!movie->Start())
        return; // no movie file, or one that cannot be played: skipped

    bool firstPass = true;
    while (true) {
        if (fMessagePumpProc)
            fMessagePumpProc();
        if (fDone)
            break;
        // A key already pressed while the first frame is prepared does not
        // count; any later one ends the movie after this pass.
        if (firstPass) {
            fQuitIntro = false;
            firstPass = false;
        } else if (fQuitIntro) {
            break;
        }
        if (!fPipeline || fPipeline->BeginRender())
            continue;
        fPipeline->ClearRenderTarget(static_cast<const crColorRGBA*>(nullptr), nullptr);
        const bool more = movie->NextFrame();
        fPipeline->RenderScreenElements();
        fPipeline->EndRender();
        if (!more)
            break;
    }
}

// ---------------------------------------------------------------------------
// Movies

bool voClient::IHandleMovieMsg(voMovieMsg* msg) {
    if (!msg || msg->GetFileName().empty())
        return true;

    const uint16_t cmd = msg->GetCmd();
    voMoviePlayer* player = nullptr;
    if (!(cmd & voMovieMsg::kMake)) {
        for (const auto& movie : fMovies) {
            if (ISameMovie(movie->GetFileName(), msg->GetFileName())) {
                player = movie.get();
                break;
            }
        }
    }
    if (!player) {
        fMovies.push_back(std::make_unique<voMoviePlayer>());
        player = fMovies.back().get();
        player->SetFileName(voFileName(msg->GetFileName()));
    }

    if (cmd & voMovieMsg::kAddCallbacks)
        for (size_t i = 0; i < msg->GetNumCallbacks(); ++i)
            player->AddCallback(msg->GetCallback(i));
    if (cmd & voMovieMsg::kMove)
        player->SetPosition(msg->GetCenter());
    if (cmd & voMovieMsg::kScale)
        player->SetScale(msg->GetScale());
    if (cmd & voMovieMsg::kStart)
        player->Start();
    // Pause and resume act only on a playing movie (Pause refuses any
    // other).
    if (cmd & voMovieMsg::kPause)
        player->Pause(true);
    if (cmd & voMovieMsg::kResume)
        player->Pause(false);
    if (cmd & voMovieMsg::kStop)
        player->Stop();
    return true;
}

void voClient::IServiceMovies() {
    // A finished movie is replaced by the last of the list, which is then
    // advanced in the same pass: two movies ending in one frame both go.
    size_t i = 0;
    while (i < fMovies.size()) {
        if (fMovies[i]->NextFrame()) {
            ++i;
            continue;
        }
        fMovies[i] = std::move(fMovies.back());
        fMovies.pop_back();
    }
}

void voClient::IDeleteMovies() {
    fMovies.clear();
}

// ---------------------------------------------------------------------------
// Render requests

void voClient::IAddRenderRequest(voRenderRequest* req) {
    if (!req)
        return;
    const float priority = req->GetPriority();
    // Not a number compares false with 0 and so goes after the scene.
    std::vector<crRef<voRenderRequest>>& list =
        priority < 0 ? fPreRenderRequests : fPostRenderRequests;
    // Before the first strictly greater one: equals keep their order.
    auto pos = std::find_if(list.begin(), list.end(), [priority](const crRef<voRenderRequest>& r) {
        return r->GetPriority() > priority;
    });
    list.insert(pos, crRef<voRenderRequest>(req));
}

void voClient::IProcessRenderRequests(std::vector<crRef<voRenderRequest>>& reqs) {
    // A request may queue another while it renders: that one waits for the
    // next frame.
    std::vector<crRef<voRenderRequest>> taken;
    taken.swap(reqs);
    for (crRef<voRenderRequest>& req : taken)
        req->Render(fPipeline, fPageMgr);
}

void voClient::IFlushRenderRequests() {
    fPreRenderRequests.clear();
    fPostRenderRequests.clear();
}

// ---------------------------------------------------------------------------
// Display changes

void voClient::ResizeDisplayDevice(int32_t width, int32_t height, bool windowed) {
    if (voMouseDevice::GetInstance())
        voMouseDevice::SetDisplayResolution(float(width), float(height));
    if (vfGameGUIMgrView* gui = vfGameGUIMgrView::Instance(); gui && height != 0)
        gui->SetAspectRatio(float(width) / float(height));
    if (gWindow)
        gWindow->ResizeClientWindow(static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                                    windowed);
}

void voClient::ResetDisplayDevice(int width, int height, int colorDepth, bool windowed,
                                  int antiAliasing, int maxAnisotropicSamples, bool vSync) {
    if (!fPipeline)
        return;
    WindowActivate(false);
    fPipeline->ResetDisplayDevice(width, height, colorDepth, windowed, antiAliasing,
                                  maxAnisotropicSamples, vSync);
    ResizeDisplayDevice(width, height, windowed);
    WindowActivate(true);
}

void voClient::WindowActivate(bool active) {
    if (fDone)
        return;
    if (active != fWindowActive) {
        if (fInputManager)
            fInputManager->Activate(active);
        if (!active) {
            // No movement key may stay held while the window is away.
            if (voAvatarMgr* avatars = voAvatarMgr::GetInstance())
                if (voArmatureMod* avatar = avatars->GetLocalAvatar())
                    avatar->ClearInputFlags(true, true);
        }
    }
    fWindowActive = active;
}
