// The data set of a run against the project's own loopback servers, and the
// five servers serving it.
//
// WriteRunDataSet writes the server side's folder with the engine's own
// writers: "dat" holds the ages (a ".age" and its pages), "resource.dat" the
// client's resource file. RunServerSet starts the gatekeeper, auth, file,
// game and status servers on 127.0.0.1, serves the folder (one manifest per
// ".age" with its pages, gzip bodies; the other global ages empty) and the
// one account, and writes the client's "server.ini". The run program and the
// end-to-end test share both, so the test runs what a newcomer runs.
#pragma once

#include "support/servers/AuthPeer.h"
#include "support/servers/FilePeer.h"
#include "support/servers/GamePeer.h"
#include "support/servers/GateKeeperPeer.h"
#include "support/servers/KeyExchange.h"
#include "support/servers/StatusPeer.h"

#include <filesystem>
#include <string>

namespace runset {

inline constexpr const char* kAccount = "demo@example.org";
inline constexpr const char* kPassword = "zel-live";
inline constexpr const char* kPlayer = "Demo";

// Writes what is missing of the data set under folder; false when a file
// could not be written.
bool WriteRunDataSet(const std::filesystem::path& folder);

class RunServerSet {
public:
    // With keyExchange false the servers and "server.ini" carry zero
    // constants: the client refuses to send credentials.
    RunServerSet(const std::filesystem::path& folder, bool keyExchange = true);

    // "server.ini" text naming the servers, their ports and the constants.
    std::string ServerIni() const;
    // The status text the client prints before the log-in.
    std::string StatusText() const;

    test::GateKeeperPeer fGate;
    test::AuthPeer fAuth;
    test::FilePeer fFile;
    test::GamePeer fGame;
    test::StatusPeer fStatus;

private:
    void IServeFolder(const std::filesystem::path& folder);

    test::KeyExchange fAuthKex, fGameKex, fGateKex;
};

} // namespace runset
