// Test support for the client window tests.
//
// HostDouble stands in for the client object: it owns an input manager with
// a RecordingDevice (which writes every key event and raw pointer message
// into a log) followed by the real mouse device, and counts quit requests,
// intro quits and resizes. WindowFixture starts a private Xvfb, points
// DISPLAY at it, pre-initialises and creates the window, and opens a
// connection of its own through which the test drives the server (XTest)
// and inspects what the window made.
#pragma once

#include "Apps/voClient/linux/voX11ClientWindow.h"
#include "CoreLib/crRefCnt.h"
#include "support/XvfbServer.h"
#include "voInputCore/voInputManager.h"
#include "voInputCore/voMouseDevice.h"
#include "voMessage/voInputEventMsg.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Last: the X headers define plain macros (None, Bool, Status...).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace windowtest {

// Keys as "code v|^", characters as "code 'c'" (or "code #n" when not
// printable); raw pointer messages as "x 400 0.5", "y ...", "b 1".
class RecordingDevice : public voInputDevice {
public:
    explicit RecordingDevice(std::vector<std::string>* log) : fLog(log) {}

    void HandleKeyEvent(voKeyDef key, bool down, bool repeat, char32_t character) override {
        std::string entry = std::to_string(key);
        if (character == 0)
            entry += down ? "v" : "^";
        else if (character >= 0x20 && character < 0x7F)
            entry += std::string(" '") + static_cast<char>(character) + "'";
        else
            entry += " #" + std::to_string(static_cast<uint32_t>(character));
        if (repeat)
            entry += " repeat";
        fLog->push_back(entry);
    }

    bool MsgReceive(voMessage* msg) override {
        if (auto* x = voIMouseXEventMsg::ConvertNoRef(msg))
            fLog->push_back("x " + std::to_string(x->GetWx()) + " " + Fraction(x->GetX()) +
                            Event(x));
        else if (auto* y = voIMouseYEventMsg::ConvertNoRef(msg))
            fLog->push_back("y " + std::to_string(y->GetWy()) + " " + Fraction(y->GetY()) +
                            Event(y));
        else if (auto* b = voIMouseBEventMsg::ConvertNoRef(msg))
            fLog->push_back("b " + std::to_string(b->GetButton()) + Event(b));
        return false; // the mouse device behind sees them too
    }

private:
    static std::string Fraction(float value) {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
        return text;
    }
    static std::string Event(voInputEventMsg* msg) {
        return msg->GetEvent() == -1 ? "" : " event " + std::to_string(msg->GetEvent());
    }

    std::vector<std::string>* fLog;
};

class HostDouble : public voClientWindowHost {
public:
    HostDouble() : fInput(new voInputManager, crStealRef) {
        fInput->AddInputDevice(std::make_unique<RecordingDevice>(&fLog));
        auto mouse = std::make_unique<voMouseDevice>();
        fMouse = mouse.get();
        fInput->AddInputDevice(std::move(mouse));
    }

    voInputManager* GetWindowInputManager() override { return fInput.Get(); }
    void WindowQuitRequested() override { ++fQuits; }
    void WindowQuitIntro() override { ++fIntroQuits; }
    void WindowResized(uint32_t width, uint32_t height) override {
        fResizes.emplace_back(width, height);
    }

    std::vector<std::string> TakeLog() {
        std::vector<std::string> out;
        out.swap(fLog);
        return out;
    }

    std::vector<std::string> fLog;
    crRef<voInputManager> fInput;
    voMouseDevice* fMouse = nullptr; // owned by fInput
    int fQuits = 0;
    int fIntroQuits = 0;
    std::vector<std::pair<uint32_t, uint32_t>> fResizes;
};

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        fServer = std::make_unique<test::XvfbServer>();
        ASSERT_TRUE(fServer->Running());
        fServer->Export();

        fWindow = std::make_unique<voX11ClientWindow>();
        ASSERT_TRUE(fWindow->PreInit());
        ASSERT_TRUE(fWindow->CreateClientWindow());
        ASSERT_NE(fWindow->GetWindowHandle(), 0u);
        fWindow->SetHost(&fHost);

        fX = XOpenDisplay(fServer->DisplayName().c_str());
        ASSERT_NE(fX, nullptr);
    }

    void TearDown() override {
        fWindow.reset();
        if (fX)
            XCloseDisplay(fX);
        fServer.reset();
    }

    Window Win() const { return static_cast<Window>(fWindow->GetWindowHandle()); }
    Display* WindowDisplay() const { return static_cast<Display*>(fWindow->GetDisplayHandle()); }

    // Calls ProcessEvents until done() holds, waiting on the window's
    // connection in between; false after the time-out. *quit collects
    // whether any call reported a quit.
    bool PumpUntil(const std::function<bool()>& done, bool* quit = nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            const bool q = fWindow->ProcessEvents();
            if (quit)
                *quit = *quit || q;
            if (done())
                return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{ConnectionNumber(WindowDisplay()), POLLIN, 0};
            poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 50)));
        }
    }
    bool PumpUntilLogHas(size_t entries) {
        return PumpUntil([&] { return fHost.fLog.size() >= entries; });
    }

    // Waits until the events the server sent have reached the window's
    // queue, without handling them.
    bool WaitQueued(int count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (XEventsQueued(WindowDisplay(), QueuedAfterReading) < count) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            pollfd p{ConnectionNumber(WindowDisplay()), POLLIN, 0};
            poll(&p, 1, 50);
        }
        return true;
    }

    // Sends a marker event after everything the test sent so far and waits
    // until it reaches the window's queue, then takes it out: the events
    // before it are all queued and still unhandled.
    bool WaitForMarker() {
        const Atom marker = XInternAtom(fX, "TEST_MARKER", False);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = Win();
        event.xclient.message_type = marker;
        event.xclient.format = 32;
        XSendEvent(fX, Win(), False, NoEventMask, &event);
        Sync();
        auto isMarker = [](Display*, XEvent* e, XPointer arg) -> Bool {
            return e->type == ClientMessage &&
                   e->xclient.message_type == *reinterpret_cast<Atom*>(arg);
        };
        Atom wanted = marker;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            XEventsQueued(WindowDisplay(), QueuedAfterReading);
            XEvent found{};
            if (XCheckIfEvent(WindowDisplay(), &found, isMarker,
                              reinterpret_cast<XPointer>(&wanted)))
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            pollfd p{ConnectionNumber(WindowDisplay()), POLLIN, 0};
            poll(&p, 1, 50);
        }
    }

    // Shows the window, waits until the server has mapped it and gives it
    // the keyboard focus.
    void ShowAndFocus() {
        fWindow->ShowClientWindow();
        ASSERT_TRUE(WaitViewable(Win()));
        XSetInputFocus(fX, Win(), RevertToParent, CurrentTime);
        XSync(fX, False);
    }

    bool WaitViewable(Window window) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(fX, window, &attributes) && attributes.map_state == IsViewable)
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
        }
    }

    KeyCode Code(KeySym keysym) const { return XKeysymToKeycode(fX, keysym); }
    void Key(KeySym keysym, bool down) {
        XTestFakeKeyEvent(fX, Code(keysym), down ? True : False, CurrentTime);
    }
    void Tap(KeySym keysym) {
        Key(keysym, true);
        Key(keysym, false);
    }
    void Sync() { XSync(fX, False); }

    std::unique_ptr<test::XvfbServer> fServer;
    std::unique_ptr<voX11ClientWindow> fWindow;
    HostDouble fHost;
    Display* fX = nullptr; // the test's own connection
};

} // namespace windowtest
