/*
 * Keeps one process-wide record of server settings behind a single mutex and copies values in and
 * out of it. The text settings go through Set and Get, which take a pointer to the member, lock
 * the record and assign or copy that one text; the port and the delays follow the same pattern by
 * hand. The key-exchange constants are plain globals outside the lock, so they must be in place
 * before another thread reads them.
 */
#include "vnNetProtocol/voNetServerSettings.h"

#include <mutex>

namespace {

NetDhConstants DefaultConstants(uint32_t g) {
    NetDhConstants constants;
    constants.g = g;
    return constants;
}

struct ServerSettings {
    std::mutex fLock;
    ST::string fAuthHost, fFileHost, fGateKeeperHost;
    uint32_t fClientPort = kDefaultClientPort;
    ST::string fStatusUrl, fSignupUrl, fDisplayName;
    NetConnectionDelays fDelays;
};

// The record is built on the first call, so a setter run during another file's static
// initialization still finds it constructed.
ServerSettings& Settings() {
    static ServerSettings settings;
    return settings;
}

void Set(ST::string ServerSettings::*field, const ST::string& value) {
    ServerSettings& settings = Settings();
    std::lock_guard lock(settings.fLock);
    settings.*field = value;
}

// The copy is made while the lock is held; a returned reference could change under the caller when
// another thread calls Set.
ST::string Get(ST::string ServerSettings::*field) {
    ServerSettings& settings = Settings();
    std::lock_guard lock(settings.fLock);
    return settings.*field;
}

} // namespace

NetDhConstants gNetAuthDhConstants = DefaultConstants(kNetAuthDefaultDhGValue);
NetDhConstants gNetGameDhConstants = DefaultConstants(kNetGameDefaultDhGValue);
NetDhConstants gNetGateKeeperDhConstants = DefaultConstants(kNetGateKeeperDefaultDhGValue);

void SetAuthSrvHostname(const ST::string& name) {
    Set(&ServerSettings::fAuthHost, name);
}
void SetFileSrvHostname(const ST::string& name) {
    Set(&ServerSettings::fFileHost, name);
}
void SetGateKeeperSrvHostname(const ST::string& name) {
    Set(&ServerSettings::fGateKeeperHost, name);
}
// A host that was never set gives a list of one empty text, not an empty list, so callers must
// test the text and not the size.
std::vector<ST::string> GetAuthSrvHostnames() {
    return {Get(&ServerSettings::fAuthHost)};
}
std::vector<ST::string> GetFileSrvHostnames() {
    return {Get(&ServerSettings::fFileHost)};
}
std::vector<ST::string> GetGateKeeperSrvHostnames() {
    return {Get(&ServerSettings::fGateKeeperHost)};
}

void SetClientPort(uint32_t port) {
    ServerSettings& settings = Settings();
    std::lock_guard lock(settings.fLock);
    settings.fClientPort = port;
}
uint32_t GetClientPort() {
    ServerSettings& settings = Settings();
    std::lock_guard lock(settings.fLock);
    return settings.fClientPort;
}

void SetServerStatusUrl(const ST::string& url) {
    Set(&ServerSettings::fStatusUrl, url);
}
void SetServerSignupUrl(const ST::string& url) {
    Set(&ServerSettings::fSignupUrl, url);
}
void SetServerDisplayName(const ST::string& name) {
    Set(&ServerSettings::fDisplayName, name);
}
ST::string GetServerStatusUrl() {
    return Get(&ServerSettings::fStatusUrl);
}
ST::string GetServerDisplayName() {
    return Get(&ServerSettings::fDisplayName);
}

void NetSetConnectionDelays(const NetConnectionDelays& delays) {
    ServerSettings& settings = Settings();
    std::lock_guard lock(settings.fLock);
    settings.fDelays = delays;
}

// The whole struct is copied under one lock, so the delays a caller gets all come from the same
// NetSetConnectionDelays call.
NetConnectionDelays NetGetConnectionDelays() {
    ServerSettings& settings = Settings();
    std::lock_guard lock(settings.fLock);
    return settings.fDelays;
}
