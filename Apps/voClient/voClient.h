// voClient: the game client's application object.
//
// One keyed object per process. The loader thread constructs it (console
// engine, network client manager, age loader, default settings files, the
// init folder's "*.ini" run), creates its pipeline (InitPipeline) and runs
// the start-up sequence (StartInit); the main thread runs the frame loop and
// finally Shutdown, which takes every manager down in a fixed order.
//
// Ownership: the client owns its pipeline, console engine, progress display
// and page tree manager outright; every manager it registers under a fixed
// key is held by that key, and the client's field only points at it until
// Shutdown unregisters the key and clears the field. Anything that borrows
// the pipeline (line-of-sight manager, geometry access, camera, console) is
// detached before the pipeline is deleted.
//
// It is what the window calls back (voClientWindowHost) and what console
// commands reach (vfConsoleClient); both views are installed while the
// object lives. The factory knows the class (index 91) but never makes one.
#pragma once

#include "Apps/voClient/linux/voClientWindow.h"
#include "CoreLib/crBitVector.h"
#include "CoreLib/crColor.h"
#include "CoreLib/crRefCnt.h"
#include "CoreLib/crWindowHndl.h"
#include "CoreLib/voFileName.h"
#include "vfConsole/vfConsoleClient.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voQuality.h"
#include "vnKeyedObject/voUoid.h"

#include <cstdint>
#include <memory>
#include <vector>

class crStream;
class crG3DDeviceModeRecord;
class vfConsole;
class vfConsoleEngine;
class vfGameGUIMgr;
class voAgeLoader;
class voAnimDebugList;
class voClientMsg;
class voClientRefMsg;
class voDisplayScaleChangedMsg;
class voEventCallbackMsg;
class voMessage;
class voDTProgressMgr;
class voFontCache;
class voInputManager;
class voLinkEffectsMgr;
class voNetClientMgr;
class voOperationProgress;
class voPageTreeMgr;
class voPipeline;
class voSceneNode;
class voTransitionMgr;
class voVirtualCam1;
class voAnimDebugList;
class voMovieMsg;
class voMoviePlayer;
class voRenderRequest;

class voClient : public crKeyedObject, public voClientWindowHost, public vfConsoleClient {
    VO_CREATABLE(voClient, crKeyedObject)
public:
    // Bits of fFlags.
    enum {
        kFlagIniting = 0,
        kFlagDBGDisableRender,
        kFlagDBGDisableRRequests,
        kFlagAsyncInitComplete,
        kFlagGlobalDataLoaded,
        kFlagSkipIntroMovies,
    };

    // A loaded room: its scene node, held by the client's key.
    struct voRoomRec {
        enum { kHeld = 1 };
        voSceneNode* fNode = nullptr;
        uint32_t fFlags = 0;
    };
    // A room asked for while loads are held.
    struct LoadRequest {
        voLocation loc;
        bool hold = false;
    };

    using voMessagePumpProc = void (*)();

    // Runs on the loader thread: see the file comment.
    voClient();
    ~voClient() override;

    static voClient* GetInstance() { return fInstance; }
    static void SetInstance(voClient* client) { fInstance = client; }

    // ---- Start-up ----
    // True means failure: no device of the requested type (0: any), or both
    // the chosen and the default pipeline reported an error.
    bool InitPipeline(uint32_t devType);
    // The second stage of construction; always true.
    virtual bool StartInit();
    // Creates the input manager, the input interface manager and the
    // client's input layers, and the keyboard and mouse devices.
    void InitInputs();
    // Loads every "*.so" of "ModDLL"; on this platform there are none.
    void InitDLLs();

    // ---- Shutdown ----
    // Takes the engine down; always false.
    virtual bool Shutdown();

    // ---- Window ----
    virtual voClient* SetWindowHandle(crWindowHndl hndl) {
        fWindowHndl = hndl;
        return this;
    }
    virtual bool WindowActive() const { return fWindowActive; }
    voInputManager* GetWindowInputManager() override { return fInputManager; }
    void WindowQuitRequested() override { fDone = true; }
    void WindowQuitIntro() override { fQuitIntro = true; }
    void WindowResized(uint32_t width, uint32_t height) override;

    // ---- Console view ----
    crColorRGBA GetClearColor() const override { return fClearColor; }
    void SetClearColor(const crColorRGBA& color) override { fClearColor = color; }
    int32_t GetQuality() const override { return fQuality; }
    void SetQuality(int32_t quality) override { fQuality = quality; }
    int32_t GetClampCap() const override { return fClampCap; }
    void SetClampCap(int32_t cap) override { fClampCap = cap; }
    voKey GetClientKey() const override { return GetKey(); }
    voPipeline* GetPipeline() const override { return fPipeline; }

    // ---- State ----
    bool GetDone() const { return fDone; }
    void SetDone(bool done) { fDone = done; }
    bool HasFlag(int flag) const { return fFlags.IsBitSet(flag); }
    void SetMessagePumpProc(voMessagePumpProc proc) { fMessagePumpProc = proc; }
    voInputManager* GetInputManager() const { return fInputManager; }
    voPageTreeMgr* GetPageMgr() const { return fPageMgr; }
    vfConsoleEngine* GetConsoleEngine() const { return fConsoleEngine.get(); }
    voTransitionMgr* GetTransitionMgr() const { return fTransitionMgr; }
    voLinkEffectsMgr* GetLinkEffectsMgr() const { return fLinkEffectsMgr; }
    voFontCache* GetFontCache() const { return fFontCache; }
    voVirtualCam1* GetCamera() const { return fNewCamera; }
    vfConsole* GetConsole() const { return fConsole; }
    vfGameGUIMgr* GetGameGUIMgr() const { return fGameGUIMgr; }
    const std::vector<voRoomRec>& GetRooms() const { return fRooms; }
    const std::vector<voLocation>& GetRoomsLoading() const { return fRoomsLoading; }
    const std::vector<void*>& GetLoadedDLLs() const { return fLoadedDLLs; }

    // ---- Default settings files (graphics defaults also on a fallback) ----
    static void WriteBool(crStream* stream, const char* name, bool value);
    static void WriteInt(crStream* stream, const char* name, int value);
    void IDetectAudioVideoSettings();
    void IWriteDefaultAudioSettings(const voFileName& fileName);
    void IWriteDefaultGraphicsSettings(const voFileName& fileName);
    void ISetGraphicsDefaults();

    // The new pipeline for a device-mode record; the caller owns it.
    virtual voPipeline* ICreatePipeline(const crG3DDeviceModeRecord& devMode);

    // The progress manager's callback; the room loading reacts to it.
    static void IProgressMgrCallbackProc(voOperationProgress* progress);

    // ==== Client messages, room loading and the end of start-up ====
    // (voClientMsgs.cpp, voClientRooms.cpp, voClientInit.cpp)

    // Messages: client commands, room references, the log-in and updater
    // results, display-scale changes and event callbacks.
    bool MsgReceive(voMessage* msg) override;

    // ---- Room loading: one room at a time, through the resource manager ----
    // Queues the registered pages of locs that are neither loaded nor loading.
    void IQueueRoomLoad(const std::vector<voLocation>& locs, bool hold);
    // Starts the page-in of the first queued room, if any.
    void ILoadNextRoom();
    // A room's scene node arrived; the caller passes one reference to it.
    void IRoomLoaded(voSceneNode* node, bool hold);
    void IRoomUnloaded(voSceneNode* node);
    void IUnloadRooms(const std::vector<voLocation>& locs);
    // Index into fRooms of the room at loc, or -1.
    int IFindRoomByLoc(const voLocation& loc) const;
    bool IIsRoomLoading(const voLocation& loc) const;
    // Ends the progress operation, if any, and completes start-up when due.
    void IStopProgress();
    // Progress callbacks while a progress operation runs.
    static void IReadKeyedObjCallback(const voKey& key);
    static void IDispatchMsgReceiveCallback();
    // The post-load message count of an age title's row (the title without
    // its last three characters, compared exactly), or 0 for none.
    static int32_t IAgeMsgCount(const ST::string& title);

    // ---- Completing start-up (main thread) ----
    void IOnAsyncInitComplete();
    void ICompleteInit();
    voOperationProgress* IStartProgress(const char* title, float length);
    void SetHoldLoadRequests(bool hold);

    // ---- Inspection ----
    bool GetHoldLoadRequests() const { return fHoldLoadRequests; }
    int32_t GetNumLoadingRooms() const { return fNumLoadingRooms; }
    size_t GetNumQueuedRooms() const { return fLoadRooms.size(); }
    voOperationProgress* GetProgressBar() const { return fProgressBar.get(); }
    int32_t GetNumPostLoadMsgs() const { return fNumPostLoadMsgs; }
    float GetPostLoadMsgInc() const { return fPostLoadMsgInc; }
    voSceneNode* GetCurrentNode() const { return fCurrentNode; }
    voAnimDebugList* GetAnimDebugList() const { return fAnimDebugList.get(); }

private:
    void IHandleClientMsg(voClientMsg* msg);
    void IHandleClientRefMsg(voClientRefMsg* msg);
    void IHandleDisplayScaleChanged(voDisplayScaleChangedMsg* msg);
    void IHandleEventCallback(voEventCallbackMsg* msg);

    // The animation debug list, made at the end of start-up.
    std::unique_ptr<voAnimDebugList> fAnimDebugList;

public:
    // ==== end of client messages, room loading and the end of start-up ====
    // ---- Frame loop, movies, render requests and display changes ----
    // (voClientFrame.cpp; main thread only.)
    // One frame: the update half, then the draw half, inside one profiling
    // frame. True when the client is done and the run must end.
    virtual bool MainLoop();
    // Time, queued messages, network, per-frame broadcasts and physics.
    void IUpdate();
    // Draws the frame; true only when the client was done on entry.
    bool IDraw();
    // While a progress operation runs: the progress display alone.
    void IDrawProgress();

    // The game start on the main thread, after the loader: the network
    // client manager, the intro movie, the authentication broadcast.
    void BeginGame();
    void IPlayIntroMovie();

    // Movies the client plays on screen; always true.
    bool IHandleMovieMsg(voMovieMsg* msg);
    // Advances every movie one frame and drops the finished ones.
    void IServiceMovies();
    const std::vector<std::unique_ptr<voMoviePlayer>>& GetMovies() const { return fMovies; }

    // Render requests: queued by priority (below 0 before the scene, the
    // rest after it), each list holding one reference per request.
    void IAddRenderRequest(voRenderRequest* req);
    void IProcessRenderRequests(std::vector<crRef<voRenderRequest>>& reqs);
    void IFlushRenderRequests();
    const std::vector<crRef<voRenderRequest>>& GetPreRenderRequests() const {
        return fPreRenderRequests;
    }
    const std::vector<crRef<voRenderRequest>>& GetPostRenderRequests() const {
        return fPostRenderRequests;
    }

    // Display changes and window activation.
    void ResizeDisplayDevice(int32_t width, int32_t height, bool windowed);
    void ResetDisplayDevice(int width, int height, int colorDepth, bool windowed, int antiAliasing,
                            int maxAnisotropicSamples, bool vSync);
    virtual void WindowActivate(bool active);

    void SetFlag(int flag, bool on) {
        if (on)
            fFlags.SetBit(flag);
        else
            fFlags.ClearBit(flag);
    }
    // Shutdown's step for the movies: every player goes, unsent callbacks
    // with it.
    void IDeleteMovies();
    // The seconds the last update half advanced the physics by.
    float GetFrameDelSecs() const { return fFrameDelSecs; }

private:
    std::vector<std::unique_ptr<voMoviePlayer>> fMovies;
    std::vector<crRef<voRenderRequest>> fPreRenderRequests;  // ascending priority
    std::vector<crRef<voRenderRequest>> fPostRenderRequests; // ascending priority
    float fFrameDelSecs = 0.f;                               // this frame's step, for the physics
    uint64_t fLastFrameClock = 0; // clock of the last "RFPS" measurement; 0: none yet

    void IDeletePipeline();
    void IReleaseSessionMgrs();
    void IShutdownDLLs();

    crBitVector fFlags;                      // kFlag* bits
    voInputManager* fInputManager = nullptr; // held by kInput_KEY
    voPageTreeMgr* fPageMgr = nullptr;       // owned
    std::vector<voRoomRec> fRooms;
    voSceneNode* fCurrentNode = nullptr;
    voPipeline* fPipeline = nullptr; // owned (one reference)
    crColorRGBA fClearColor{0.f, 0.f, 0.f, 1.f};
    voTransitionMgr* fTransitionMgr = nullptr;   // held by kTransitionMgr_KEY
    voLinkEffectsMgr* fLinkEffectsMgr = nullptr; // held by kLinkEffectsMgr_KEY
    voFontCache* fFontCache = nullptr;           // held by kFontCache_KEY
    vfGameGUIMgr* fGameGUIMgr = nullptr;         // held by kGameGUIMgr_KEY
    vfConsole* fConsole = nullptr;               // held by kConsoleObject_KEY
    std::unique_ptr<vfConsoleEngine> fConsoleEngine;
    bool fDone = false;
    bool fWindowActive = false;
    crWindowHndl fWindowHndl = 0;
    double fLastProgressUpdate = 0;
    std::unique_ptr<voOperationProgress> fProgressBar;
    voVirtualCam1* fNewCamera = nullptr; // held by kVirtualCamera1_KEY
    voFileName fpAuxInitDir;
    int32_t fClampCap = -1;
    int32_t fQuality = 0;
    bool fQuitIntro = false;
    voMessagePumpProc fMessagePumpProc = nullptr;
    bool fHoldLoadRequests = false;
    std::vector<LoadRequest> fLoadRooms;
    int32_t fNumLoadingRooms = 0;
    std::vector<voLocation> fRoomsLoading;
    int32_t fNumPostLoadMsgs = 0;
    float fPostLoadMsgInc = 0.f;
    std::vector<void*> fLoadedDLLs; // library handles, closed at shutdown

    // Made by the constructor. The client holds the maker's reference until
    // the fixed key takes it over (StartInit); a manager that never reached
    // its key is released by Shutdown.
    voNetClientMgr* fNetClientMgr = nullptr;
    voAgeLoader* fAgeLoader = nullptr;
    bool fNetClientMgrKeyed = false;
    bool fAgeLoaderKeyed = false;
    // The process-wide progress display, made by StartInit.
    std::unique_ptr<voDTProgressMgr> fProgressMgr;

    inline static voClient* fInstance = nullptr;
};
