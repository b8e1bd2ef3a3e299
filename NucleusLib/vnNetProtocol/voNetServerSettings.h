// The server settings of the network layer: the gatekeeper, auth and file
// server addresses, the client port, the server's status and sign-up
// addresses and display name, and the key-exchange constants of the three
// channel protocols.
//
// Each starts with its default (empty texts, port 14617, each protocol's
// built-in generator with a zero modulus and public value). Whoever
// configures the client sets them before the connections start ("server.ini"
// through vfServerIni); the connections read them when they connect, the
// key-exchange constants when NetClientInitialize makes the channels.
// The setters and getters may be called from any thread.
#pragma once

#include "CoreLib/stString.h"
#include "vnNetCli/voNetMsg.h"

#include <cstdint>
#include <vector>

constexpr uint32_t kDefaultClientPort = 14617;

// The built-in generators; a server must be configured with the same.
constexpr uint32_t kNetAuthDefaultDhGValue = 41;
constexpr uint32_t kNetGameDefaultDhGValue = 73;
constexpr uint32_t kNetGateKeeperDefaultDhGValue = 4;

// Read by NetClientInitialize; written only before it.
extern NetDhConstants gNetAuthDhConstants;
extern NetDhConstants gNetGameDhConstants;
extern NetDhConstants gNetGateKeeperDhConstants;

// Server addresses ("host" or "host:port"; a port in the text wins over the
// client port). A setter makes the name the only host of that kind; the
// getters give the list (one text).
void SetAuthSrvHostname(const ST::string& name);
void SetFileSrvHostname(const ST::string& name);
void SetGateKeeperSrvHostname(const ST::string& name);
std::vector<ST::string> GetAuthSrvHostnames();
std::vector<ST::string> GetFileSrvHostnames();
std::vector<ST::string> GetGateKeeperSrvHostnames();

void SetClientPort(uint32_t port);
uint32_t GetClientPort();

void SetServerStatusUrl(const ST::string& url);
void SetServerSignupUrl(const ST::string& url);
void SetServerDisplayName(const ST::string& name);
ST::string GetServerStatusUrl();
ST::string GetServerDisplayName();

// The delays of the server connections in milliseconds, each defaulting to
// its protocol's fixed value; tests shorten them. Read when a connection
// acts, so set them before the connections start.
struct NetConnectionDelays {
    uint32_t reconnectMs = 5000;        // after a lost auth connection
    uint32_t reconnectTokenMs = 500;    // the same, once the server gave a token
    uint32_t silenceMs = 30000;         // no reconnect after this long unheard
    uint32_t pingMs = 30000;            // between pings
    uint32_t shortConnectionMs = 25000; // a connection shorter than this failed early
};
void NetSetConnectionDelays(const NetConnectionDelays& delays);
NetConnectionDelays NetGetConnectionDelays();
