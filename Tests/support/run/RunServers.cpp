// The project's loopback servers for a run of the client by hand:
//   RunServers SERVER_FOLDER CLIENT_FOLDER
// writes the server side's data set into SERVER_FOLDER when missing, starts
// the gatekeeper, auth, file, game and status servers on 127.0.0.1 on ports
// the system chooses, writes CLIENT_FOLDER/server.ini naming them and serves
// until it is stopped (SIGINT or SIGTERM).
#include "RunDataSet.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: RunServers SERVER_FOLDER CLIENT_FOLDER\n");
        return 2;
    }
    const fs::path servers = argv[1], client = argv[2];
    if (!runset::WriteRunDataSet(servers)) {
        std::fprintf(stderr, "RunServers: the data set under %s cannot be written\n", argv[1]);
        return 1;
    }
    // Blocked before the servers' threads start, so that only the wait
    // below takes the stop signals.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);

    runset::RunServerSet set(servers);
    std::error_code ec;
    fs::create_directories(client, ec);
    {
        std::ofstream ini(client / "server.ini", std::ios::binary);
        ini << set.ServerIni();
        if (!ini.flush()) {
            std::fprintf(stderr, "RunServers: %s/server.ini cannot be written\n", argv[2]);
            return 1;
        }
    }
    std::printf("RunServers: gatekeeper %s, auth %s, file %s, game port %u, status %s\n",
                set.fGate.Address().c_str(), set.fAuth.Address().c_str(),
                set.fFile.Address().c_str(), unsigned(set.fGame.Port()),
                set.fStatus.Url("/status").c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stops, &signal);
    return 0;
}
