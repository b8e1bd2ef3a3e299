// The part of the client's start-up around the console log-in, as a
// program the tests run on a terminal: it reads "server.ini" from its
// working directory, starts the network core and libcurl, runs the log-in
// and reports the outcome ("logged in" and the account's players, or
// "log-in ended"). Exit status 0 after a log-in, 3 when it was cancelled or
// refused, 2 when "server.ini" is refused. "--silence-ms N" shortens how
// long the connections try before they report a server that never answers
// (and how long the log-in waits for an answer); "--account NAME PASSWORD"
// hands the log-in an account as the client's console files would.
#include "Apps/voClient/login/voConsoleLogin.h"

#include "vfConsoleCore/vfServerIni.h"
#include "vnNetProtocol/voNetServerSettings.h"
#include "voNetClientComm/voNetComm.h"
#include "voNetGameLib/voNetCliAuth.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    voConsoleAccount account;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--silence-ms") == 0 && i + 1 < argc) {
            NetConnectionDelays delays;
            delays.silenceMs = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
            NetSetConnectionDelays(delays);
        } else if (std::strcmp(argv[i], "--account") == 0 && i + 2 < argc) {
            account.name = argv[++i];
            account.password = argv[++i];
        }
    }
    try {
        vfServerIni::Load(voFileName("server.ini"));
    } catch (const vfServerIniParseException& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    NetCliAuthAutoReconnectEnable(false);
    NetCommStartup();
    curl_global_init(CURL_GLOBAL_ALL);
    const bool loggedIn = ConsoleLoginScreen("", [&account] { return account; });
    curl_global_cleanup();
    if (loggedIn) {
        std::printf("logged in\n");
        for (const NetCommPlayer& player : NetCommGetPlayerList())
            std::printf("player %u %s\n", player.playerInt, player.playerName.c_str());
    } else {
        std::printf("log-in ended\n");
    }
    std::fflush(stdout);
    NetCliAuthAutoReconnectEnable(true);
    NetCommShutdown();
    return loggedIn ? 0 : 3;
}
