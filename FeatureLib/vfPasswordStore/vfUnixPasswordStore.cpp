#include "vfPasswordStore/vfUnixPasswordStore.h"
#include "vfPasswordStore/vfUnixPasswordSchema.h"

#include "CoreLib/crSanitizer.h"
#include "CoreLib/stFormat.h"
#include "vnNetProtocol/voNetServerSettings.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <string_view>

// Saved items are found through this name: it must never change. The
// attribute "address" came later: items saved before it have none, and a
// lookup that names one never finds them.
const SecretSchema* vfUnixPasswordSchema() {
    static const SecretSchema schema = {
        "org.tarnonline.Password",
        SECRET_SCHEMA_NONE,
        {
            {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"address", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

namespace {

// An address list whose every entry GLib would connect to without spawning
// anything: "autolaunch:" runs dbus-launch, so a list holding it is refused.
bool IsPlainBusAddress(std::string_view addresses) {
    if (addresses.empty())
        return false;
    while (!addresses.empty()) {
        const size_t end = addresses.find(';');
        std::string_view entry = addresses.substr(0, end);
        while (!entry.empty() && entry.front() == ' ')
            entry.remove_prefix(1);
        if (entry.starts_with("autolaunch:"))
            return false;
        if (end == std::string_view::npos)
            break;
        addresses.remove_prefix(end + 1);
    }
    return true;
}

// "host:port", the client port filled in as the connection does when the
// text names none.
ST::string WithPort(const ST::string& host) {
    if (host.contains(':'))
        return host;
    return ST::format("{}:{}", host, GetClientPort());
}

// A text as the secret library takes it. The library copies it where the
// thread sanitizer does not look (the GLib family is ignored in the test
// pass), so the read is announced here: a caller's string that another
// thread writes meanwhile is reported at this call.
const char* Handed(const ST::string& text) {
    crSanitizerReadRange(text.c_str(), text.size() + 1);
    return text.c_str();
}

} // namespace

ST::string vfUnixPasswordStore::ServerAddress() {
    // The auth server the password will go to: the configured one, or the
    // one the configured gatekeeper names when none is (it is not known
    // before the connection, so the gatekeeper's address stands for it).
    for (const ST::string& auth : GetAuthSrvHostnames())
        if (!auth.empty())
            return "auth " + WithPort(auth);
    for (const ST::string& gateKeeper : GetGateKeeperSrvHostnames())
        if (!gateKeeper.empty())
            return "gatekeeper " + WithPort(gateKeeper);
    return {};
}

bool vfUnixPasswordStore::HasSessionBus() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return IsPlainBusAddress(address);
    // Without an address GLib tries the runtime folder's bus socket, and
    // after that launches a bus: only the socket is acceptable.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return false;
    const std::string socketPath = std::string(runtime) + "/bus";
    struct stat info {};
    return stat(socketPath.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

ST::string vfUnixPasswordStore::GetPassword(const ST::string& username) {
    const ST::string address = ServerAddress();
    if (address.empty() || !HasSessionBus())
        return {};
    const ST::string server = GetServerDisplayName();
    GError* error = nullptr;
    gchar* password = secret_password_lookup_sync(
        vfUnixPasswordSchema(), nullptr, &error, "username", Handed(username), "server",
        Handed(server), "address", Handed(address), nullptr);
    if (error) {
        // The reason stays unshown: the log-in simply asks for the password.
        g_error_free(error);
        if (password)
            secret_password_free(password);
        return {};
    }
    if (!password)
        return {};
    // An item written by another program may hold bytes that are not UTF-8;
    // those become U+FFFD rather than failing the log-in.
    ST::string result = ST::string::from_utf8(password, ST::string::npos, ST::substitute_invalid);
    secret_password_free(password);
    return result;
}

bool vfUnixPasswordStore::SetPassword(const ST::string& username, const ST::string& password) {
    const ST::string address = ServerAddress();
    if (address.empty() || !HasSessionBus())
        return false;
    const ST::string server = GetServerDisplayName();
    const ST::string label = "Tarn Online Password for " + server;
    GError* error = nullptr;
    const gboolean stored =
        secret_password_store_sync(vfUnixPasswordSchema(), SECRET_COLLECTION_DEFAULT, Handed(label),
                                   Handed(password), nullptr, &error, "username", Handed(username),
                                   "server", Handed(server), "address", Handed(address), nullptr);
    if (error) {
        g_error_free(error);
        return false;
    }
    return stored != FALSE;
}
