// Real pointer and key input for the tests of the windowed tools: events
// sent to the test's X server with XTest reach a window as they would from a
// person, through the server and Qt's own event handling.
//
// No window manager runs under the test's Xvfb, so the keyboard follows the
// pointer: a key meant for a window is sent with the pointer over it. A modal
// box or dialog runs an event loop of its own; WhenModalShown answers it from
// inside that loop once it is on screen and has the keyboard.
//
// Header-only: only the Qt tools' test programs use it. Include it last: the
// X headers define plain macros (None, Bool, Status).
#pragma once

#include "support/QtTestApp.h"

#include <QApplication>
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "support/XOtherWindows.h"

namespace test {

class XTestInput {
public:
    explicit XTestInput(const std::string& display) : fX(OpenDisplayForOtherWindows(display)) {
        int event = 0, error = 0, major = 0, minor = 0;
        if (fX && !XTestQueryExtension(fX, &event, &error, &major, &minor)) {
            XCloseDisplay(fX);
            fX = nullptr;
        }
    }
    ~XTestInput() {
        fPolls.clear(); // a wait that never came true ends with the test
        if (fX)
            XCloseDisplay(fX);
    }
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;

    // False when the display or its XTest extension is missing.
    bool Valid() const { return fX != nullptr; }
    Display* X() const { return fX; }

    // ---- The pointer ----
    void MoveTo(const QPoint& global) {
        XTestFakeMotionEvent(fX, DefaultScreen(fX), global.x(), global.y(), CurrentTime);
        XFlush(fX);
    }
    void Click(const QPoint& global) {
        MoveTo(global);
        XTestFakeButtonEvent(fX, 1, True, CurrentTime);
        XTestFakeButtonEvent(fX, 1, False, CurrentTime);
        XFlush(fX);
    }
    static QPoint CentreOf(const QWidget* widget) {
        return widget->mapToGlobal(widget->rect().center());
    }
    // Gives a shown window the keyboard: the keyboard follows the pointer
    // while no window manager runs. False when it never became active.
    bool GiveKeyboardTo(QWidget* window) {
        MoveTo(CentreOf(window));
        window->activateWindow();
        return WaitFor([window] { return window->isActiveWindow(); });
    }

    // ---- The keyboard ----
    // One key, with a modifier key held around it when one is given.
    void Key(KeySym sym, KeySym modifier = 0) {
        const KeyCode code = XKeysymToKeycode(fX, sym);
        if (modifier)
            XTestFakeKeyEvent(fX, XKeysymToKeycode(fX, modifier), True, CurrentTime);
        XTestFakeKeyEvent(fX, code, True, CurrentTime);
        XTestFakeKeyEvent(fX, code, False, CurrentTime);
        if (modifier)
            XTestFakeKeyEvent(fX, XKeysymToKeycode(fX, modifier), False, CurrentTime);
        XFlush(fX);
    }
    // ASCII letters, digits and blanks.
    void Type(const std::string& text) {
        for (char c : text) {
            if (c == ' ') {
                Key(XK_space);
                continue;
            }
            const bool upper = c >= 'A' && c <= 'Z';
            const char lower = upper ? char(c - 'A' + 'a') : c;
            Key(XStringToKeysym(std::string(1, lower).c_str()), upper ? XK_Shift_L : 0);
        }
    }
    // Opens a menu of the window's menu bar by its mnemonic (Alt and the
    // letter), then picks an entry by its mnemonic letter once the menu is up.
    void PickMenuEntry(QWidget* window, KeySym menuLetter, KeySym entryLetter) {
        MoveTo(CentreOf(window));
        Key(menuLetter, XK_Alt_L);
        Poll([this, entryLetter] {
            QWidget* popup = QApplication::activePopupWidget();
            if (!popup || !popup->windowHandle() || !popup->windowHandle()->isExposed())
                return false;
            Key(entryLetter);
            return true;
        });
    }

    // ---- Modal windows ----
    // Runs act with the next modal window once it is on screen and active,
    // from inside the window's own event loop. The pointer is moved over it
    // first, so that keys reach it.
    void WhenModalShown(std::function<void(QWidget*)> act) {
        Poll([this, act] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isActiveWindow() || !modal->windowHandle() ||
                !modal->windowHandle()->isExposed())
                return false;
            MoveTo(CentreOf(modal));
            act(modal);
            return true;
        });
    }

    // Runs step on the event loop (a modal window's own loop included) every
    // 10 ms until it gives true once.
    void Poll(std::function<bool()> step) {
        auto poll = std::make_unique<QTimer>();
        QTimer* timer = poll.get();
        QObject::connect(timer, &QTimer::timeout, [timer, step] {
            if (step())
                timer->stop();
        });
        timer->start(10);
        fPolls.push_back(std::move(poll));
    }

private:
    Display* fX = nullptr;
    std::vector<std::unique_ptr<QTimer>> fPolls; // stopped once done, deleted with the object
};

} // namespace test
