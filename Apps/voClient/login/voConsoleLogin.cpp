#include "Apps/voClient/login/voConsoleLogin.h"

#include "Apps/voClient/login/voConsoleInput.h"
#include "Apps/voClient/login/voServerStatus.h"

#include "CoreLib/crThread.h"
#include "CoreLib/crWipe.h"
#include "CoreLib/stFormat.h"
#include "vfPasswordStore/vfPasswordStore.h"
#include "vnAsyncCore/voNetError.h"
#include "voNetClientComm/voNetComm.h"
#include "voNetGameLib/voNetCliAuth.h"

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

} // namespace

void CalculateHash(const ST::string& username, const ST::string& password, ShaDigest hash) {
    NetCliAuthHashAccountPassword(username, password, hash);
}

bool ConsoleLoginScreen(const ST::string&) {
    ShowServerStatus();

    voConsoleInput input(stdin);
    Print("[Use Ctrl+D to cancel]\nUsername or Email: ");
    const std::optional<std::string> typedName = input.ReadWord();
    if (!typedName)
        return false;
    const ST::string username = Text(*typedName);

    // Every copy of the password, in either string type, is wiped before
    // it goes.
    std::string password;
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
    while (!NetCommIsLoginComplete())
        NetCommUpdate();

    const ENetError result = NetCommGetAuthResult();
    if (result != kNetSuccess) {
        const ST::string text = ST::string::from_wchar(NetErrorToString(result));
        Print(ST::format("{}\n", text).view());
        return false;
    }
    return true;
}
