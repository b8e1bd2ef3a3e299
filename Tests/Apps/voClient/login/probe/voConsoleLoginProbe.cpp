// The part of the client's start-up around the console log-in, as a
// program the tests run on a terminal: it reads "server.ini" from its
// working directory, starts the network core and libcurl, runs the log-in
// and reports the outcome ("logged in" and the account's players, or
// "log-in ended"). Exit status 0 after a log-in, 3 when it was cancelled or
// refused, 2 when "server.ini" is refused. "--silence-ms N" shortens how
// long the connections try before they report a server that never answers
// (and how long the log-in waits for an answer); "--account NAME PASSWORD"
// hands the log-in an account as the client's console files would.
// "--secret-file PATH" names a file holding a password of more than 16
// characters: once the log-in is over, the program looks for that password
// (as UTF-8 and as UTF-16) in its heap and anonymous memory, freed blocks
// included, and prints "secret left in memory" for each form it finds.
#include "Apps/voClient/login/voConsoleLogin.h"

#include "vfConsoleCore/vfServerIni.h"
#include "vnNetProtocol/voNetServerSettings.h"
#include "voNetClientComm/voNetComm.h"
#include "voNetGameLib/voNetCliAuth.h"

#include <curl/curl.h>

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Everything here keeps the secret on the real stack only (the scan leaves
// the stack out; uninstrumented, so the sanitizer moves no array of these
// functions to memory of its own), and reads memory through /proc/self/mem,
// so that freed and poisoned blocks are read without the sanitizer's checks.
__attribute__((no_sanitize_address)) bool InMemory(const char* form, size_t size) {
    const int maps = open("/proc/self/maps", O_RDONLY);
    const int mem = open("/proc/self/mem", O_RDONLY);
    if (maps < 0 || mem < 0)
        return false;
    // The map list is read whole first: reading memory while reading it
    // would see the list change under it.
    static char list[1 << 20];
    size_t used = 0;
    for (ssize_t n;
         used < sizeof(list) - 1 && (n = read(maps, list + used, sizeof(list) - 1 - used)) > 0;)
        used += static_cast<size_t>(n);
    list[used] = '\0';
    close(maps);

    bool found = false;
    char chunk[1 << 16];
    for (char* line = list; line && *line && !found;) {
        char* next = std::strchr(line, '\n');
        if (next)
            *next++ = '\0';
        uintptr_t start = 0, end = 0;
        char perms[5] = {};
        int pathAt = 0;
        if (std::sscanf(line, "%lx-%lx %4s %*s %*s %*s %n", &start, &end, perms, &pathAt) >= 3) {
            const char* path = line + pathAt;
            const bool anonymous = *path == '\0' || std::strcmp(path, "[heap]") == 0;
            // The sanitizer's shadow memory is reserved by the terabyte and
            // holds no data of the program.
            if (perms[0] == 'r' && perms[1] == 'w' && anonymous && end - start < (1ul << 30)) {
                for (uintptr_t at = start; at < end && !found;) {
                    const size_t want = std::min<uintptr_t>(sizeof(chunk), end - at);
                    const ssize_t got = pread(mem, chunk, want, static_cast<off_t>(at));
                    if (got <= 0)
                        break;
                    found = memmem(chunk, static_cast<size_t>(got), form, size) != nullptr;
                    // Overlapping reads, so that a form across two chunks is seen.
                    at += static_cast<size_t>(got) > size ? static_cast<size_t>(got) - size + 1
                                                          : static_cast<size_t>(got);
                }
            }
        }
        line = next;
    }
    close(mem);
    return found;
}

__attribute__((no_sanitize_address)) void ReportSecretLeft(const char* secretFile) {
    char secret[128] = {};
    const int fd = open(secretFile, O_RDONLY);
    if (fd < 0)
        return;
    const ssize_t size = read(fd, secret, sizeof(secret) - 1);
    close(fd);
    if (size <= 0)
        return;
    // The password is ASCII: its UTF-16 form is each byte and a zero.
    char wide[2 * sizeof(secret)] = {};
    for (ssize_t i = 0; i < size; ++i)
        wide[2 * i] = secret[i];
    // The sanitizer's allocator writes into the first bytes of a block it
    // takes back, so a freed copy is looked for by all but the first eight
    // characters of the secret; the UTF-16 text that the e-mail form hashes
    // ends the password one character early.
    const size_t skip = size > 16 ? 8 : 0;
    const size_t tail = static_cast<size_t>(size) - skip;
    if (InMemory(secret + skip, tail))
        std::printf("secret left in memory as UTF-8\n");
    if (InMemory(wide + 2 * skip, 2 * (tail - 1)))
        std::printf("secret left in memory as UTF-16\n");
    explicit_bzero(secret, sizeof(secret));
    explicit_bzero(wide, sizeof(wide));
}

} // namespace

int main(int argc, char** argv) {
    voConsoleAccount account;
    const char* secretFile = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--silence-ms") == 0 && i + 1 < argc) {
            NetConnectionDelays delays;
            delays.silenceMs = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
            NetSetConnectionDelays(delays);
        } else if (std::strcmp(argv[i], "--account") == 0 && i + 2 < argc) {
            account.name = argv[++i];
            account.password = argv[++i];
        } else if (std::strcmp(argv[i], "--secret-file") == 0 && i + 1 < argc) {
            secretFile = argv[++i];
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
    if (secretFile)
        ReportSecretLeft(secretFile);
    std::fflush(stdout);
    NetCliAuthAutoReconnectEnable(true);
    NetCommShutdown();
    return loggedIn ? 0 : 3;
}
