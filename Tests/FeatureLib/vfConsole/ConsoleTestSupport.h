// Test support for the console overlay and its command groups.
//
// ConsoleFixture sets the client's input side up as the client does: a
// resource manager with a real dispatcher, the input interface manager
// (registered under its fixed key), a keyboard device, then the overlay
// created, registered under kConsoleObject_KEY and initialised with an
// engine of the test's own. Keys are typed through the keyboard device as
// the window gives them: a press without a character, then each typed
// character as an event of its own, then the release. The mode control is
// queued in the overlay's layer's name and handed over by the manager's
// frame, as a key binding would queue it.
#pragma once

#include "support/TestResMgr.h"
#include "vfConsole/vfConsole.h"
#include "vfConsole/vfConsoleCreatable.h"
#include "vfConsole/vfConsoleInputInterface.h"
#include "vfConsoleCore/vfConsoleEngine.h"
#include "vnDispatch/vnDispatchCreatable.h"
#include "vnInputCore/voKeyDef.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnMessage/voTimeMsg.h"
#include "voInputCore/voInputCoreCreatable.h"
#include "voInputCore/voInputInterfaceMgr.h"
#include "voInputCore/voKeyboardDevice.h"
#include "voMessage/voMessageCreatable.h"
#include "voNetApp.h"
#include "vogDispatch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace contest {

// The key that types a character (the console acts on key codes only for
// its editing keys, so an approximation does for the rest).
inline voKeyDef KeyOf(char c) {
    if (c >= 'a' && c <= 'z')
        return static_cast<voKeyDef>(KEY_A + (c - 'a'));
    if (c >= 'A' && c <= 'Z')
        return static_cast<voKeyDef>(KEY_A + (c - 'A'));
    if (c >= '1' && c <= '9')
        return static_cast<voKeyDef>(KEY_1 + (c - '1'));
    switch (c) {
    case '0':
        return KEY_0;
    case ' ':
        return KEY_SPACE;
    case '.':
        return KEY_PERIOD;
    case '/':
    case '?':
        return KEY_SLASH;
    case '\\':
        return KEY_BACKSLASH;
    case ':':
        return KEY_SEMICOLON;
    default:
        return KEY_UNMAPPED;
    }
}

class ConsoleFixture : public testing::Test {
protected:
    void SetUp() override {
        fInputMgr = new voInputInterfaceMgr; // its fixed key holds it after Init
        fInputMgr->Init();
        fKeyboard = std::make_unique<voKeyboardDevice>();
        fConsole = new vfConsole; // the fixed key holds it
        fConsole->RegisterAs(kConsoleObject_KEY);
        fConsole->Init(&fEngine);
    }
    void TearDown() override {
        if (vfConsole* console = vfConsole::GetInstance())
            console->UnRegisterAs(kConsoleObject_KEY);
        if (voInputInterfaceMgr* mgr = voInputInterfaceMgr::GetInstance())
            mgr->Shutdown();
        voNetApp::SetInstance(nullptr);
        vfConsole::SetPipeline(nullptr);
    }

    static void SendEval() {
        vogDispatch::MsgSend(new voEvalMsg(voKey(), voKey(), nullptr, nullptr));
    }

    // The mode control, pressed and released.
    void ModeControl() {
        voInputInterface* layer = fConsole->GetInputInterface();
        ASSERT_NE(layer->GetMessageQueue(), nullptr) << "the layer is in the manager's stack";
        for (bool activated : {true, false}) {
            auto cmd = std::make_unique<voCtrlCmd>(layer);
            cmd->fControlCode = B_SET_CONSOLE_MODE;
            cmd->fControlActivated = activated;
            layer->GetMessageQueue()->push_back(std::move(cmd));
        }
        SendEval();
    }
    void Show() {
        while (fConsole->GetMode() == vfConsole::kModeHidden)
            ModeControl();
    }

    // One keystroke as the window gives it.
    void Press(voKeyDef key, char32_t ch = 0) {
        fKeyboard->HandleKeyEvent(key, true, false, 0);
        if (ch != 0)
            fKeyboard->HandleKeyEvent(key, true, false, ch);
        fKeyboard->HandleKeyEvent(key, false, false, 0);
    }
    void Ctrl(voKeyDef key, char32_t ch) {
        fKeyboard->HandleKeyEvent(KEY_CTRL, true, false, 0);
        Press(key, ch);
        fKeyboard->HandleKeyEvent(KEY_CTRL, false, false, 0);
    }
    void Type(const std::string& text) {
        for (char c : text)
            Press(KeyOf(c), static_cast<unsigned char>(c));
    }
    void Enter() { Press(KEY_ENTER, U'\r'); }
    void TypeLine(const std::string& text) {
        Type(text);
        Enter();
    }

    // The last n rows of the output buffer, oldest first.
    std::vector<std::string> Last(size_t n) const {
        std::vector<std::string> rows;
        const uint32_t total = fConsole->GetNumDisplayLines();
        for (uint32_t row = total - static_cast<uint32_t>(n); row < total; ++row)
            rows.push_back(fConsole->GetDisplayLine(row));
        return rows;
    }
    std::string LastRow() const {
        return fConsole->GetDisplayLine(fConsole->GetNumDisplayLines() - 1);
    }

    test::TestResMgrScope fScope;
    voInputInterfaceMgr* fInputMgr = nullptr;
    std::unique_ptr<voKeyboardDevice> fKeyboard;
    vfConsoleEngine fEngine;
    vfConsole* fConsole = nullptr;
};

} // namespace contest
