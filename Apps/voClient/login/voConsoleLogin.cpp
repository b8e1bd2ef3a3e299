#include "Apps/voClient/login/voConsoleLogin.h"

#include "Apps/voClient/login/voConsoleInput.h"
#include "Apps/voClient/login/voServerStatus.h"

#include "CoreLib/crThread.h"
#include "CoreLib/crWipe.h"
#include "CoreLib/stFormat.h"
#include "vfPasswordStore/vfPasswordStore.h"
#include "vnAsyncCore/voNetError.h"
#include "vnNetProtocol/voNetServerSettings.h"
#include "voNetClientComm/voNetComm.h"
#include "voNetGameLib/voNetCliAuth.h"

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace {

void Print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

ST::string Text(const std::string& bytes) {
    return ST::string::from_utf8(bytes.c_str(), bytes.size(), ST::substitute_invalid);
}

// Woken by the status thread once the status text is out.
crSemaphore statusFlag;

void ShowServerStatus() {
    std::thread status = crThread::StartSimpleThread([] { FetchServerStatus(statusFlag); });
    statusFlag.Wait();
    status.join();
}

// The password: the one saved for the name when the user takes it, else
// one typed without echo (offered for saving). False when input ends first.
bool IAskPassword(voConsoleInput& input, const ST::string& username, std::string* out) {
    std::string& password = *out;
    {
        ST::string saved = vfPasswordStore::Instance()->GetPassword(username);
        password.assign(saved.c_str(), saved.size());
        crWipe(saved);
    }
    if (!password.empty()) {
        Print("Use saved password? [y/n] ");
        const std::optional<char> answer = input.ReadAnswer();
        if (answer == 'n' || answer == 'N')
            crWipe(password);
        Print("\n");
    }
    if (password.empty()) {
        std::optional<std::string> typed;
        {
            // Off before the prompt, so nothing typed after it is echoed.
            voTerminalEchoOff echoOff(stdin);
            Print("Password: ");
            typed = input.ReadWord();
        }
        Print("\n");
        // Input ended before a password: the log-in is cancelled.
        if (!typed)
            return false;
        password.assign(*typed);
        crWipe(*typed);

        Print("Save password? [y/n] ");
        const std::optional<char> answer = input.ReadAnswer();
        if (answer == 'y' || answer == 'Y') {
            ST::string text = Text(password);
            vfPasswordStore::Instance()->SetPassword(username, text);
            crWipe(text);
        }
        Print("\n");
    }
    return true;
}

} // namespace

void CalculateHash(const ST::string& username, const ST::string& password, ShaDigest hash) {
    NetCliAuthHashAccountPassword(username, password, hash);
}

bool ConsoleLoginScreen(const ST::string&, const std::function<voConsoleAccount()>& preset,
                        bool* failed, int endFd) {
    if (failed)
        *failed = false;
    ShowServerStatus();

    voConsoleInput input(stdin, endFd);
    voConsoleAccount given = preset ? preset() : voConsoleAccount();
    ST::string username;
    std::string password;
    if (!given.name.empty() && !given.password.empty()) {
        // Nothing to ask: the name is shown as if typed.
        Print(ST::format("Username or Email: {}\n", given.name).view());
        username = given.name;
        password.assign(given.password.c_str(), given.password.size());
        crWipe(given.password);
    } else {
        Print("[Use Ctrl+D to cancel]\nUsername or Email: ");
        const std::optional<std::string> typedName = input.ReadWord();
        if (!typedName)
            return false;
        username = Text(*typedName);
        if (!IAskPassword(input, username, &password))
            return false;
    }

    // Asked to end while the questions were answered (a signal at the save
    // question): nothing is sent.
    pollfd end = {endFd, POLLIN, 0};
    if (endFd >= 0 && poll(&end, 1, 0) > 0) {
        crWipe(password);
        return false;
    }

    ShaDigest hash;
    {
        ST::string text = Text(password);
        CalculateHash(username, text, hash);
        crWipe(text);
    }
    crWipe(password);
    NetCommSetAccountUsernamePassword(username, hash);
    crWipe(hash, sizeof(hash));
    NetCommSetAuthTokenAndOS(nullptr, u"linux");

    if (!NetCliAuthQueryConnected())
        NetCommConnect();
    NetCommAuthenticate(nullptr);
    // A server that never answers (one that closes every connection, as one
    // whose key-exchange constants differ from the client's does) would keep
    // the log-in waiting for a connection: it ends once no answer came in
    // the time a connection may stay unheard.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(NetGetConnectionDelays().silenceMs);
    bool answered = true;
    while (!NetCommIsLoginComplete()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            answered = false;
            break;
        }
        NetCommUpdate();
    }

    const ENetError result = answered ? NetCommGetAuthResult() : kNetErrTimeout;
    if (result != kNetSuccess) {
        const ST::string text = ST::string::from_wchar(NetErrorToString(result));
        Print(ST::format("{}\n", text).view());
        if (failed)
            *failed = true;
        return false;
    }
    return true;
}
