// A private X server (Xvfb) for one test, and the DISPLAY that points at it.
//
// The constructor starts Xvfb with one screen of the given geometry, lets the
// server pick a free display number (-displayfd) and waits until the server
// says it accepts connections; Running() tells whether that worked. The
// server listens on its local socket only and does not reset when its last
// client goes. The destructor stops the server (SIGTERM, SIGKILL when it
// lingers), reaps it and puts the process's DISPLAY back as it was.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace test {

class XvfbServer {
public:
    // screen: "WIDTHxHEIGHTxDEPTH".
    explicit XvfbServer(const std::string& screen = "1024x768x24");
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool Running() const { return fPid > 0 && !fDisplay.empty(); }
    // ":N"
    const std::string& DisplayName() const { return fDisplay; }
    // Points DISPLAY at this server for the rest of the object's life.
    void Export();

private:
    void IStop();

    pid_t fPid = -1;
    std::string fDisplay;
    bool fExported = false;
    std::optional<std::string> fOldDisplay; // DISPLAY before Export
};

} // namespace test
