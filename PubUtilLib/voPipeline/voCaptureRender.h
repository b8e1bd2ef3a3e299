// Screen capture: renders the current view, with the GUI dialogs on screen,
// into an off-screen target of a requested size and hands the picture as a
// mipmap, by message, to the key that asked for it.
//
// voCaptureRender::Capture queues a voCaptureRenderRequest with the client;
// when the client renders it, the request draws the scene and the dialogs
// into its own target, has the pipeline extract the picture and files the
// answer in a process-wide list that Update (once a frame, from the client)
// sends. The request owns its target until it has been rendered once; the
// receiver owns the message's reference to the mipmap. Main thread only.
#pragma once

#include "voPipeline/voRenderRequest.h"

#include <cstdint>
#include <vector>

class voCaptureRenderMsg;

class voCaptureRenderRequest : public voRenderRequest {
public:
    ~voCaptureRenderRequest() override;
    // Does nothing once the target is gone (a second Render).
    int32_t Render(voPipeline* pipe, voPageTreeMgr* pageMgr) override;
};

class voCaptureRender {
public:
    // Queues a capture of width x height answered to ack.
    static bool Capture(const voKey& ack, uint16_t width, uint16_t height);
    // Sends the finished captures, oldest first.
    static void Update();

    // The refresh of the virtual camera's field of view around the scene
    // pass, installed by the client (the camera lives in a higher layer);
    // null: none.
    using CameraRefreshProc = void (*)();
    static void SetCameraRefresh(CameraRefreshProc proc) { fCameraRefresh = proc; }
    static CameraRefreshProc GetCameraRefresh() { return fCameraRefresh; }

    // For tests: the captures waiting for Update, and the name counters.
    static size_t NumProcessed() { return fProcessed.size(); }
    static void ResetCounters() {
        fTargetCount = 0;
        fCaptureCount = 0;
    }

private:
    friend class voCaptureRenderRequest;
    static void IProcess(voCaptureRenderMsg* msg) { fProcessed.push_back(msg); }

    inline static std::vector<voCaptureRenderMsg*> fProcessed; // one reference each
    inline static uint32_t fTargetCount = 0;                   // "tRT{}"
    inline static uint32_t fCaptureCount = 0;                  // "CaptureRender_{}"
    inline static CameraRefreshProc fCameraRefresh = nullptr;
};
