// What the tests of the built client program share: the log-in prompt, the
// check that the sanitizers reported nothing, a connection to an X server
// that finds the client's window and types at it, and one client of a run
// as scripts/run starts it (its working folder with the run's "server.ini"
// and "resource.dat", its user data under a home of its own, the program on
// a terminal of its own with its logs read back).
#pragma once

#include "support/TempDir.h"
#include "support/TerminalProcess.h"
#include "support/XvfbServer.h"
#include "support/run/RunDataSet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Last: the X headers define names (None, Bool) that the others use.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "support/XOtherWindows.h"

namespace test {

inline constexpr const char* kPrompt = "[Use Ctrl+D to cancel]\nUsername or Email: ";
// The loader builds the whole engine under the sanitizers: give it time.
inline constexpr std::chrono::milliseconds kLong = std::chrono::seconds(120);

// Whether the sanitizers or the run-time reported anything.
inline bool Clean(const std::string& err) {
    return err.find("Sanitizer") == std::string::npos &&
           err.find("runtime error") == std::string::npos;
}

inline std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The test's own connection to the X server, to find the client's window
// and type at it.
class XDriver {
public:
    explicit XDriver(const std::string& display) : fX(OpenDisplayForOtherWindows(display)) {}
    ~XDriver() {
        if (fX)
            XCloseDisplay(fX);
    }
    XDriver(const XDriver&) = delete;
    XDriver& operator=(const XDriver&) = delete;
    bool Open() const { return fX != nullptr; }

    // Whether window is on screen (false for a window that has gone).
    bool Shows(Window window) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(fX, window, &attributes) && attributes.map_state == IsViewable;
    }

    // The first viewable top-level window larger than the loading splash
    // screen (315 x 52), or 0.
    Window FindViewable() {
        Window root = DefaultRootWindow(fX), parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree(fX, root, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                XWindowAttributes attributes{};
                if (XGetWindowAttributes(fX, children[i], &attributes) &&
                    attributes.map_state == IsViewable &&
                    attributes.width * attributes.height > 315 * 52)
                    found = children[i];
            }
            if (children)
                XFree(children);
        }
        return found;
    }

    // A key pressed (down true) or let go in the window.
    void Key(Window window, KeySym keysym, bool down) {
        XSetInputFocus(fX, window, RevertToParent, CurrentTime);
        XTestFakeKeyEvent(fX, XKeysymToKeycode(fX, keysym), down ? True : False, CurrentTime);
        XSync(fX, False);
    }
    void TapKey(Window window, KeySym keysym) {
        Key(window, keysym, true);
        Key(window, keysym, false);
    }

private:
    Display* fX;
};

// One client of a run: its folders, its X server and the program.
class RunClient {
public:
    RunClient() {
        std::filesystem::create_directory(fHome / "run");
        std::filesystem::permissions(fHome / "run", std::filesystem::perms::owner_all);
    }

    // Starts the program against the servers, on an X server of its own,
    // with OpenAL Soft's null back-end; extra variables are added to its
    // environment. False when something of it did not start.
    bool Start(const runset::RunServerSet& set, const std::filesystem::path& servers,
               std::vector<std::pair<std::string, std::optional<std::string>>> env = {}) {
        fWork.WriteFile("server.ini", set.ServerIni());
        std::filesystem::copy_file(servers / "resource.dat", fWork / "resource.dat",
                                   std::filesystem::copy_options::overwrite_existing);
        fX = std::make_unique<XvfbServer>("1024x768x24");
        if (!fX->Running())
            return false;
        TerminalProcess::Options options;
        options.workingDir = fWork.Path().string();
        options.env = {
            {"HOME", fHome.Path().string()},    {"XDG_CONFIG_HOME", fHome.Path().string()},
            {"XDG_RUNTIME_DIR", fHome / "run"}, {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
            {"DISPLAY", fX->DisplayName()},     {"ALSOFT_DRIVERS", "null"}};
        for (auto& variable : env)
            options.env.push_back(std::move(variable));
        fProgram = std::make_unique<TerminalProcess>(
            VOCLIENT_PATH, std::vector<std::string>{"-SkipIntroMovies"}, options);
        return fProgram->Started();
    }

    // Types the account at the questions, the save question declined.
    void TypeAccount(const char* account, const char* password) {
        ASSERT_TRUE(fProgram->WaitForText(kPrompt, kLong))
            << fProgram->Output() << fProgram->ErrorOutput();
        fProgram->Type(std::string(account) + "\n");
        ASSERT_TRUE(fProgram->WaitForText("Password: ")) << fProgram->Output();
        fProgram->Type(std::string(password) + "\n");
        ASSERT_TRUE(fProgram->WaitForText("Save password? [y/n] ")) << fProgram->Output();
        fProgram->Type("n\n");
    }

    // A file of the user data's init folder, written before the start.
    void WriteInitFile(const std::string& name, const std::string& text) {
        fHome.WriteFile("Zel Live/Init/" + name, text);
    }

    // The text of one of its logs ("network" for "network.0.log").
    std::string Log(const std::string& name) const {
        return ReadWhole(std::filesystem::path(fHome / "Zel Live") / "Log" / (name + ".0.log"));
    }

    // Reads what the program printed, for at most the time given: a
    // program whose terminal is not read may block on it.
    void Drain(std::chrono::milliseconds time) {
        if (fProgram)
            fProgram->WaitForText("\x01", time);
    }

    TerminalProcess& Program() { return *fProgram; }
    XvfbServer& X() { return *fX; }
    TempDir& Work() { return fWork; }

private:
    TempDir fWork, fHome;
    std::unique_ptr<XvfbServer> fX;
    std::unique_ptr<TerminalProcess> fProgram;
};

// The lines a program printed after the answer to the save question (the
// terminal echoes the answer), without the echo and empty lines.
inline std::vector<std::string> LinesAfterTheSaveQuestion(const std::string& out) {
    static const std::string kQuestion = "Save password? [y/n] ";
    std::vector<std::string> said;
    const size_t asked = out.find(kQuestion);
    if (asked == std::string::npos)
        return said;
    std::istringstream rest(out.substr(asked + kQuestion.size()));
    for (std::string line; std::getline(rest, line);) {
        std::erase(line, '\r');
        if (!line.empty() && line != "n")
            said.push_back(line);
    }
    return said;
}

// Waits until the log of a client holds text, reading every client's output
// meanwhile; false once the deadline passes.
inline bool WaitForLog(RunClient& client, const std::string& log, const std::string& text,
                       std::chrono::milliseconds timeout, std::vector<RunClient*> others = {}) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (client.Log(log).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        client.Drain(std::chrono::milliseconds(100));
        for (RunClient* other : others)
            other->Drain(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace test
