// voX11ClientWindow: the client window on an X11 server.
//
// Opens the default display, creates the main window ("Zel Live", 800 x 600
// at first) and, while the loader thread builds the engine, a small loading
// splash. ProcessEvents pumps the X events on the main thread: key presses
// and releases go straight to the input devices as HID key codes, followed by
// the characters a press typed; pointer motion and buttons become raw mouse
// messages for the input manager; geometry changes resize the pipeline; the
// window manager's close request or a press of Q ends the run.
//
// No X library is linked: every X function is a run-time binding, and a call
// whose library or function is missing is skipped. PreInit creates the
// display-mode helper and installs it as the current one; the window owns it.
// The window owns its display connection and closes it in DeInit (or when it
// is destroyed without one). Main thread only, apart from the handles it
// gives out.
#pragma once

#include "Apps/voClient/linux/voClientWindow.h"
#include "vfDisplayHelpers/voX11Types.h"

#include <cstdint>
#include <memory>

class voX11DisplayHelper;

class voX11ClientWindow : public voClientWindow {
public:
    voX11ClientWindow();
    ~voX11ClientWindow() override;

    // Start-up and shutdown
    // Fails when the X library is missing or its thread support cannot be
    // switched on; needs no display.
    bool PreInit() override;
    // Fails when no display can be opened.
    bool CreateClientWindow() override;
    void ShowClientWindow() override;
    bool ProcessEvents() override;
    // Destroys the main window and closes the display.
    void DeInit() override;

    // Appearance
    // Only asks the server: fWindowSize follows the resulting configure event.
    void ResizeClientWindow(uint16_t width, uint16_t height, bool windowed) override;
    // Shows the splash and waits until the server has exposed it.
    void ShowLoadingSplashScreen() override;
    void HideLoadingSplashScreen() override;

    crWindowHndl GetWindowHandle() const override { return fXWindow; }
    crDisplayHndl GetDisplayHandle() const override { return fXDisplay; }
    uint32_t GetSplashScreen() const { return fSplashScreen; }

    // Handles one event; true when it asks the client to quit.
    bool HandleEvent(voX11::XEvent& event);

    // The splash's size in pixels and its text.
    static constexpr int kSplashWidth = 315;
    static constexpr int kSplashHeight = 52;
    static constexpr const char* kSplashText = "Starting ZEL. Please wait...";

private:
    bool IHandleKey(voX11::XKeyEvent& event);
    void ISendMouse(int x, int y, const int16_t* button);
    void IDrawSplash(unsigned long grayPixel, unsigned long blackPixel);

    voX11::Display* fXDisplay = nullptr; // owned from CreateClientWindow on
    uint32_t fXWindow = 0;               // main window; 0 while there is none
    uint32_t fSplashScreen = 0;          // splash window; 0 while none is shown
    bool fClosed = false;                // DeInit has closed the display

    // Interned on the first client message (0 when they do not exist yet).
    bool fHaveProtocolAtoms = false;
    voX11::Atom fWMProtocols = 0;
    voX11::Atom fWMDeleteWindow = 0;

    std::unique_ptr<voX11DisplayHelper> fDisplayHelper; // installed as the current helper
};
