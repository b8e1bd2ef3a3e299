// voClientWindow: the client's native window, as the rest of the client
// sees it, and what the window needs from the client in return.
//
// The program entry makes the one window, keeps it in gWindow for the whole
// run and drives it on the main thread: pre-initialise, create, (splash
// while the loader works), resize, show, then process events once per
// frame. The window turns window-system events into engine input and tells
// its host (the client object) when the player asked to quit, pressed a key
// or button during the intro, or resized the window.
#pragma once

#include "vfDisplayHelpers/voDisplayHelper.h"
#include "voInputCore/voInputDevice.h"

#include <cstdint>

class voInputManager;

// A window rectangle in pixels.
struct pcSmallRect {
    int16_t fX = 0;
    int16_t fY = 0;
    int16_t fWidth = 0;
    int16_t fHeight = 0;
};

// What the window calls on the client object. The client implements it and
// hands itself over with SetHost once it exists; until then the window
// delivers input to nobody. Main thread only.
class voClientWindowHost {
public:
    virtual ~voClientWindowHost() = default;

    // The input manager whose devices receive keys and pointer messages;
    // null while there is none.
    virtual voInputManager* GetWindowInputManager() = 0;
    // The close request or the Q key: the client is done.
    virtual void WindowQuitRequested() = 0;
    // Any key press or mouse button: the intro movie ends.
    virtual void WindowQuitIntro() = 0;
    // The window's geometry changed (moves included): resize the pipeline.
    virtual void WindowResized(uint32_t width, uint32_t height) = 0;
};

class voClientWindow {
public:
    voClientWindow() = default;
    virtual ~voClientWindow() = default;
    voClientWindow(const voClientWindow&) = delete;
    voClientWindow& operator=(const voClientWindow&) = delete;

    // Start-up and shutdown
    virtual bool PreInit() = 0;
    virtual bool CreateClientWindow() = 0;
    virtual void ShowClientWindow() = 0;
    // True when a quit was requested by one of the events handled.
    virtual bool ProcessEvents() = 0;
    virtual void DeInit() = 0;

    // Appearance
    virtual void ResizeClientWindow(uint16_t width, uint16_t height, bool windowed) = 0;
    virtual void FlashWindow() {}
    virtual void UpdateProgressIndicator() {}
    virtual void ShowLoadingSplashScreen() = 0;
    virtual void HideLoadingSplashScreen() = 0;

    // Handles for the pipeline and the loader
    virtual crWindowHndl GetWindowHandle() const = 0;
    virtual crDisplayHndl GetDisplayHandle() const = 0;

    // The client; not owned.
    void SetHost(voClientWindowHost* host) { fHost = host; }
    voClientWindowHost* GetHost() const { return fHost; }

    const pcSmallRect& GetWindowSize() const { return fWindowSize; }

protected:
    pcSmallRect fWindowSize{0, 0, 800, 600}; // follows the window system's reports
    voClientWindowHost* fHost = nullptr;
};

// The one client window; the program entry owns it and sets this pointer.
extern voClientWindow* gWindow;

// Processes gWindow's pending events and ignores whether a quit was asked
// for (the caller watches the client's done flag). The program entry
// installs it as the client's message pump.
void PumpMessageQueueProc();
