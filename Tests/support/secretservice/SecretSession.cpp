#include "support/secretservice/SecretSession.h"

#include "support/ChildLine.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <libsecret/secret.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace test {

namespace {

// The descriptor the bus writes its address to.
constexpr int kAddressFd = 3;
// Generous: a loaded machine running many tests at once starts daemons slowly.
constexpr int kStartTimeoutMs = 20000;
// Made up here, never the machine's: it only unlocks the throw-away keyring.
constexpr const char* kKeyringPassword = "fixture-keyring";

// SIGTERM, then SIGKILL when the process lingers; always reaped.
void StopProcess(pid_t& pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// Spawns args[0] from PATH with exactly the given environment.
pid_t Spawn(std::vector<std::string> args, std::vector<std::string> env,
            posix_spawn_file_actions_t* actions) {
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return pid;
}

} // namespace

SecretSession::SecretSession(bool withKeyring) : fWithKeyring(withKeyring) {
    namespace fs = std::filesystem;
    fRuntimeDir = fHome / "run";
    for (const char* dir : {"run", ".local/share/keyrings", ".config", ".cache"})
        fs::create_directories(fHome.Path() / dir);
    chmod(fRuntimeDir.c_str(), 0700);
    // The keyring made on unlock is "login"; naming it the default collection
    // lets items go to "default" without a prompt to create one.
    fHome.WriteFile(".local/share/keyrings/default", "login\n");
    const bool started =
        IStartBus() && (!fWithKeyring || (IStartKeyring() && IWaitForSecretService()));
    if (!started) {
        StopProcess(fKeyringPid);
        StopProcess(fBusPid);
        fBusAddress.clear();
    }
}

SecretSession::~SecretSession() {
    IReleaseProcessConnection();
    StopProcess(fKeyringPid);
    StopProcess(fBusPid);
    if (fExported) {
        if (fOldAddress)
            setenv("DBUS_SESSION_BUS_ADDRESS", fOldAddress->c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
}

bool SecretSession::IStartBus() {
    // Only this socket, any user of it allowed (it lives in a 0700 folder),
    // and no service folders: nothing is activated through this bus.
    const std::string config = fHome.WriteFile(
        "session.conf",
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>session</type>\n"
        "  <listen>unix:path=" +
            fRuntimeDir +
            "/bus</listen>\n"
            "  <auth>EXTERNAL</auth>\n"
            "  <policy context=\"default\">\n"
            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
            "    <allow eavesdrop=\"true\"/>\n"
            "    <allow own=\"*\"/>\n"
            "  </policy>\n"
            "</busconfig>\n");

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], kAddressFd);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* path = std::getenv("PATH");
    fBusPid = Spawn({"dbus-daemon", "--nofork", "--nosyslog", "--config-file=" + config,
                     "--print-address=" + std::to_string(kAddressFd)},
                    {"PATH=" + std::string(path ? path : "/usr/bin:/bin"),
                     "HOME=" + fHome.Path().string(), "XDG_RUNTIME_DIR=" + fRuntimeDir},
                    &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (fBusPid <= 0) {
        close(pipeFds[0]);
        return false;
    }
    fBusAddress = ReadChildLine(pipeFds[0], kStartTimeoutMs, 4096);
    close(pipeFds[0]);
    return !fBusAddress.empty();
}

bool SecretSession::IStartKeyring() {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string home = fHome.Path().string();
    const char* path = std::getenv("PATH");
    fKeyringPid =
        Spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
              {"PATH=" + std::string(path ? path : "/usr/bin:/bin"), "HOME=" + home,
               "XDG_RUNTIME_DIR=" + fRuntimeDir, "XDG_DATA_HOME=" + home + "/.local/share",
               "XDG_CONFIG_HOME=" + home + "/.config", "XDG_CACHE_HOME=" + home + "/.cache",
               "DBUS_SESSION_BUS_ADDRESS=" + fBusAddress, "LANG=C.UTF-8"},
              &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[0]);
    if (fKeyringPid <= 0) {
        close(pipeFds[1]);
        return false;
    }
    // The daemon reads the unlock password up to the end of its input.
    const std::string password = kKeyringPassword;
    const ssize_t wrote = write(pipeFds[1], password.data(), password.size());
    close(pipeFds[1]);
    return wrote == static_cast<ssize_t>(password.size());
}

bool SecretSession::IWaitForSecretService() {
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        fBusAddress.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    bool owned = false;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (!owned && std::chrono::steady_clock::now() < deadline) {
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        if (reply) {
            gboolean has = FALSE;
            g_variant_get(reply, "(b)", &has);
            g_variant_unref(reply);
            owned = has != FALSE;
        } else {
            g_clear_error(&error);
        }
        if (!owned) {
            if (waitpid(fKeyringPid, nullptr, WNOHANG) == fKeyringPid) {
                fKeyringPid = -1; // the daemon gave up
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return owned;
}

bool SecretSession::Export() {
    if (!Running())
        return false;
    if (!fExported) {
        const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (old)
            fOldAddress = old;
        fExported = true;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", fBusAddress.c_str(), 1);
    if (!fProcessBus) {
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!bus)
            return false;
        fProcessBus = bus;
        if (g_dbus_connection_is_closed(bus))
            return false; // an earlier session's connection, still held
        // GLib ends the process when its session connection closes; this bus
        // stops while the process goes on, so that must not happen.
        g_dbus_connection_set_exit_on_close(bus, FALSE);
    }
    return !g_dbus_connection_is_closed(static_cast<GDBusConnection*>(fProcessBus));
}

void SecretSession::IReleaseProcessConnection() {
    // Let go of what the secret library lets go of, run the callbacks GLib
    // queued on the process's main context (nothing else runs it), and close
    // the connection before its bus stops, so the process sees a closed
    // connection rather than a bus that vanished under it.
    secret_service_disconnect();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (fProcessBus) {
        auto* bus = static_cast<GDBusConnection*>(fProcessBus);
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
        fProcessBus = nullptr;
    }
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

} // namespace test
