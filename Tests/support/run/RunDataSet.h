// The data set of a run against the project's own loopback servers, and the
// five servers serving it.
//
// WriteRunDataSet writes the server side's folder with the engine's own
// writers: "dat" holds the ages (a ".age" and its pages: the start-up age
// and the online age "Plaza", each a room with its link-in point and a
// scene object running the age's script, and the avatars' age),
// "resource.dat" the client's resource file, "SDL" and "python" the game
// code (state descriptions and the script pack made by the engine's packer
// from the scripts beside this file, all secured under the data set's key).
// RunServerSet starts the gatekeeper, auth, file, game and status servers
// on 127.0.0.1, serves the folder (one manifest per ".age" with its pages,
// gzip bodies, the other global ages empty; the game code through the auth
// server's file lists) and the two accounts, and writes the client's
// "server.ini". Its game server keeps the age's and the avatars' state
// records whole, merged with the game code's state descriptions, which it
// parses into this process's state-description manager: a process that
// runs no client of its own. The run program and the end-to-end tests share both, so the
// tests run what a newcomer runs.
#pragma once

#include "support/servers/AuthPeer.h"
#include "support/servers/AuthVaultStore.h"
#include "support/servers/FilePeer.h"
#include "support/servers/GamePeer.h"
#include "support/servers/GateKeeperPeer.h"
#include "support/servers/KeyExchange.h"
#include "support/servers/StatusPeer.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace runset {

// The three accounts of the data set, each with one player.
inline constexpr const char* kAccount = "demo@example.org";
inline constexpr const char* kPassword = "zel-live";
inline constexpr const char* kPlayer = "Demo";
inline constexpr uint32_t kPlayerId = 1001;
inline constexpr const char* kSecondAccount = "guest@example.org";
inline constexpr const char* kSecondPassword = "zel-live-2";
inline constexpr const char* kSecondPlayer = "Guest";
inline constexpr uint32_t kSecondPlayerId = 1002;
inline constexpr const char* kThirdAccount = "visitor@example.org";
inline constexpr const char* kThirdPassword = "zel-live-3";
inline constexpr const char* kThirdPlayer = "Visitor";
inline constexpr uint32_t kThirdPlayerId = 1003;

// The online age the start-up script links to, and its id at the auth
// server.
inline constexpr const char* kOnlineAge = "Plaza";
inline constexpr uint32_t kOnlineAgeMcpId = 92;

// Writes what is missing of the data set under folder; false when a file
// could not be written.
bool WriteRunDataSet(const std::filesystem::path& folder);

// The console file that logs a client in as the account without a
// question (its name and password in clear text, as such a file holds
// them), and the one for the second player.
std::string ConsoleLoginFile(const char* account, const char* password);
std::string SecondPlayerConsoleFile();

class RunServerSet {
public:
    // With keyExchange false the servers and "server.ini" carry zero
    // constants: the client refuses to send credentials.
    RunServerSet(const std::filesystem::path& folder, bool keyExchange = true);

    // "server.ini" text naming the servers, their ports and the constants.
    std::string ServerIni() const;
    // The status text the client prints before the log-in.
    std::string StatusText() const;
    // The names of the online age's members, in join order, joined by ", ".
    std::string MemberNames() const;
    // The name of the member that owns the online age's group ("": none).
    std::string OwnerName() const;

    test::GateKeeperPeer fGate;
    test::AuthPeer fAuth;
    test::FilePeer fFile;
    test::GamePeer fGame;
    test::StatusPeer fStatus;
    // The players' vaults: a player node and its player info each. Goes
    // before the auth server it answers for.
    test::AuthVaultStore fVault{fAuth};

private:
    void IServeFolder(const std::filesystem::path& folder);
    void IAddPlayer(const char* account, const char* password, uint32_t id, const char* name);

    test::KeyExchange fAuthKex, fGameKex, fGateKex;
};

} // namespace runset
