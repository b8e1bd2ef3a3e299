// A private D-Bus session bus with an unlocked gnome-keyring for one test.
//
// The constructor makes a temporary home (with its own runtime, data and
// config folders), starts a session bus on a socket inside it with a
// configuration of its own (no service activation, so nothing else of the
// machine is started through it), then starts gnome-keyring-daemon with only
// its secrets component on that bus, unlocking a fresh "login" keyring that
// is the default collection. It waits until the daemon owns the secret
// service's bus name; Running() tells whether all that worked. Neither
// process sees the machine's own session: their environment is built here
// from nothing but the temporary folders and PATH.
//
// Made without the keyring, it is a bus on which no secret service runs.
//
// Export() points this process's session bus address at the private bus and
// stops the process from ending when that bus goes.
//
// One session a process: GLib keeps the process's session connection while
// anything of it is still referenced (the secret library's backend object keeps
// it, and no call lets that go), so a second session in the same
// process would meet the first one's closed connection. Export() says so by
// returning false; ctest runs every test in a process of its own. The destructor makes the
// secret library and GLib let go of the bus, stops the daemon and the bus
// (SIGTERM, SIGKILL when they linger), reaps them, restores the process's
// environment and removes the home.
#pragma once

#include "support/TempDir.h"

#include <sys/types.h>

#include <optional>
#include <string>

namespace test {

class SecretSession {
public:
    // withKeyring false: the bus alone, with no secret service on it.
    explicit SecretSession(bool withKeyring = true);
    ~SecretSession();
    SecretSession(const SecretSession&) = delete;
    SecretSession& operator=(const SecretSession&) = delete;

    bool Running() const { return !fBusAddress.empty() && (!fWithKeyring || fKeyringPid > 0); }
    const std::string& BusAddress() const { return fBusAddress; }
    // Sets DBUS_SESSION_BUS_ADDRESS for the rest of the object's life; true
    // when this process's session connection is the one to this bus.
    bool Export();

private:
    bool IStartBus();
    bool IStartKeyring();
    bool IWaitForSecretService();
    void IReleaseProcessConnection();

    bool fWithKeyring;
    TempDir fHome;
    std::string fRuntimeDir;
    pid_t fBusPid = -1;
    pid_t fKeyringPid = -1;
    std::string fBusAddress;
    bool fExported = false;
    std::optional<std::string> fOldAddress; // DBUS_SESSION_BUS_ADDRESS before Export
    void* fProcessBus = nullptr;            // this process's session connection, once exported
};

} // namespace test
