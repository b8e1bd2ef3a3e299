// The project's loopback servers for a run of the client by hand:
//   RunServers SERVER_FOLDER CLIENT_FOLDER
// writes the server side's data set into SERVER_FOLDER when missing, starts
// the gatekeeper, auth, file, game and status servers on 127.0.0.1 on ports
// the system chooses, writes CLIENT_FOLDER/server.ini naming them and
// SERVER_FOLDER/second-player.ini, the console file that logs a second
// client in as the data set's second player, and serves until it is
// stopped (SIGINT or SIGTERM). Each change of the online age's members or
// of the member that holds the age is printed as one line.
#include "RunDataSet.h"
#include "voFile/voFileReplacer.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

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
    const struct {
        fs::path path;
        std::string text;
    } files[] = {{servers / "second-player.ini", runset::SecondPlayerConsoleFile()},
                 {client / "server.ini", set.ServerIni()}};
    // "server.ini" last: a run waits for it. Each goes under its name whole
    // (written beside it, then renamed), so that a run never reads one cut.
    for (const auto& file : files) {
        voFileReplacer replacer(file.path.string().c_str());
        bool written = replacer.Create();
        if (written) {
            std::ofstream out(replacer.GetTempName().AsString().c_str(), std::ios::binary);
            out << file.text;
            written = static_cast<bool>(out.flush());
        }
        if (!written || !replacer.Commit()) {
            std::fprintf(stderr, "RunServers: %s cannot be written\n", file.path.c_str());
            return 1;
        }
    }
    std::printf("RunServers: gatekeeper %s, auth %s, file %s, game port %u, status %s\n",
                set.fGate.Address().c_str(), set.fAuth.Address().c_str(),
                set.fFile.Address().c_str(), unsigned(set.fGame.Port()),
                set.fStatus.Url("/status").c_str());
    std::fflush(stdout);
    std::string members;
    const timespec tick{0, 250 * 1000 * 1000};
    while (sigtimedwait(&stops, nullptr, &tick) < 0) {
        const std::string owner = set.OwnerName();
        const std::string now =
            set.MemberNames() + (owner.empty() ? "" : " (" + owner + " holds the age)");
        if (now != members) {
            members = now;
            std::printf("RunServers: members of %s: %s\n", runset::kOnlineAge,
                        members.empty() ? "none" : members.c_str());
            std::fflush(stdout);
        }
    }
    return 0;
}
