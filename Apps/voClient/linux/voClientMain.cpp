// The client program's entry: the command line, the X11 window, the two
// start-up configuration files, the loader thread, the network core and the
// console log-in, the game start, the frame loop and the shutdown, in that
// order. Everything here runs on the main thread; the loader thread builds
// the engine between the window's creation and the end of the log-in.
//
// A start-up failure before the loader exists (no X11 libraries, no display,
// a missing or refused server configuration file) ends the program with
// status 1 and one line on standard error that says why, and so does a
// log-in that the servers refused or never answered (its line is the
// log-in's own). SIGINT (a terminal's Ctrl-C) and SIGTERM end the run as
// its quit does, the whole shutdown and its logs included, and give 130 and
// 143. Every other end, a cancelled log-in and a failed engine build
// included, gives 0.
#include "Apps/voClient/linux/voX11ClientWindow.h"
#include "Apps/voClient/login/voConsoleLogin.h"
#include "Apps/voClient/voClient.h"
#include "Apps/voClient/voClientLoader.h"
#include "CoreLib/crCmdParser.h"
#include "CoreLib/voFileSystem.h"
#include "vfConsoleCore/vfConsoleEngine.h"
#include "vfConsoleCore/vfServerIni.h"
#include "vfPatcher/vfPatcher.h"
#include "voNetClientComm/voNetComm.h"
#include "voNetGameLib/voNetCliAuth.h"

#include <curl/curl.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

enum {
    kArgSkipLoginDialog,
    kArgServerIni,
    kArgLocalData,
    kArgLocalPython,
    kArgLocalSDL,
    kArgPlayerId,
    kArgStartUpAgeName,
    kArgPvdFile,
    kArgSkipIntroMovies,
    kArgRenderer,
    kArgUsername,
};

// Every option is named, never positional, and matched without regard to
// case. Only ServerIni and SkipIntroMovies have an effect; the others are
// accepted so that launchers that pass them keep working.
const voCmdArgDef s_cmdLineArgs[] = {
    {kCmdArgFlagged | kCmdTypeBool, "SkipLoginDialog", kArgSkipLoginDialog},
    {kCmdArgFlagged | kCmdTypeString, "ServerIni", kArgServerIni},
    {kCmdArgFlagged | kCmdTypeBool, "LocalData", kArgLocalData},
    {kCmdArgFlagged | kCmdTypeBool, "LocalPython", kArgLocalPython},
    {kCmdArgFlagged | kCmdTypeBool, "LocalSDL", kArgLocalSDL},
    {kCmdArgFlagged | kCmdTypeInt, "PlayerId", kArgPlayerId},
    {kCmdArgFlagged | kCmdTypeString, "Age", kArgStartUpAgeName},
    {kCmdArgFlagged | kCmdTypeString, "PvdFile", kArgPvdFile},
    {kCmdArgFlagged | kCmdTypeBool, "SkipIntroMovies", kArgSkipIntroMovies},
    {kCmdArgFlagged | kCmdTypeString, "Renderer", kArgRenderer},
    {kCmdArgFlagged | kCmdTypeString, "Username", kArgUsername},
};

// The loader: its destructor runs at process exit and waits for a thread
// that still runs.
voClientLoader gClient;

// Runs a console file through an engine of its own, which goes with it.
void IRunConsoleFile(const voFileName& fileName) {
    auto engine = std::make_unique<vfConsoleEngine>();
    engine->ExecuteFile(fileName);
}

bool ICanRead(const voFileName& fileName) {
    FILE* file = std::fopen(fileName.AsString().c_str(), "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

// The signal that asked the run to end, 0 while none did; read by the main
// thread between frames.
volatile std::sig_atomic_t gEndSignal = 0;
// A pipe the handler writes to, which ends the log-in's questions whether
// their read waits already or has yet to begin; -1 without one.
int gEndPipe[2] = {-1, -1};

// Whichever thread takes the signal only notes it: the main thread ends the
// run where it looks (before and after the log-in, between frames).
void IOnEndSignal(int sig) {
    const int savedErrno = errno;
    gEndSignal = sig;
    if (gEndPipe[1] >= 0) {
        const char note = 1;
        [[maybe_unused]] const ssize_t written = write(gEndPipe[1], &note, 1);
    }
    errno = savedErrno;
}

void IHandleEndSignals() {
    if (pipe2(gEndPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        gEndPipe[0] = gEndPipe[1] = -1;
    struct sigaction action = {};
    action.sa_handler = IOnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int IFail(const char* what) {
    std::fprintf(stderr, "voClient: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    IHandleEndSignals();

    // An argument that is not UTF-8 is read with replacement characters:
    // the options that matter are plain ASCII names.
    std::vector<ST::string> args;
    args.reserve(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i], ST::substitute_invalid);
    voCmdParser cmdParser(s_cmdLineArgs, std::size(s_cmdLineArgs));
    cmdParser.Parse(args); // what it refuses is dropped; the rest counts

    voFileName serverIni("server.ini");
    if (cmdParser.IsSpecified(kArgServerIni))
        serverIni = voFileName(cmdParser.GetString(kArgServerIni));

    gWindow = new voX11ClientWindow; // lives for the whole run
    if (!gWindow->PreInit())
        return IFail("the X11 libraries cannot be loaded or cannot run threads");

    const voFileName generalIni = voFileName::Join(voFileSystem::GetInitPath(), "general.ini");
    if (ICanRead(generalIni))
        IRunConsoleFile(generalIni);

    if (!ICanRead(serverIni)) {
        const ST::string line =
            ST::format("the server configuration file \"{}\" cannot be read", serverIni.AsString());
        return IFail(line.c_str());
    }
    IRunConsoleFile(serverIni);
    // The same file as data: the network's settings and the loader's two.
    try {
        gClient.fServerIni.Parse(serverIni);
    } catch (const vfServerIniParseException& e) {
        const ST::string line = ST::format("\"{}\": {}", serverIni.AsString(), e.what());
        return IFail(line.c_str());
    }

    if (!gWindow->CreateClientWindow()) {
        const char* display = std::getenv("DISPLAY");
        const ST::string line =
            ST::format("cannot open a window on the display \"{}\"", display ? display : "");
        return IFail(line.c_str());
    }

    // The updater of the ages is the feature layer's: without it every
    // update ends at once in "no file updater".
    vfPatcher::InstallFactory();
    gClient.SetClientWindow(gWindow->GetWindowHandle());
    gClient.Init();

    NetCliAuthAutoReconnectEnable(false);
    gClient.fServerIni.Apply();
    NetCommStartup();
    curl_global_init(CURL_GLOBAL_ALL);

    // An account the init folder's console files set is logged in without a
    // question; those files run while the loader makes the client.
    bool loginFailed = false;
    const bool loggedIn = !gEndSignal && ConsoleLoginScreen(
                                             "", [] { return gClient.WaitForConsoleAccount(); },
                                             &loginFailed, gEndPipe[0]);
    if (loggedIn && !gEndSignal) {
        curl_global_cleanup();
        NetCliAuthAutoReconnectEnable(true);

        if (!gClient.IsInited()) {
            gWindow->ShowLoadingSplashScreen();
            gClient.Wait();
            gWindow->HideLoadingSplashScreen();
        }

        if (gClient) {
            voClient* client = gClient.GetClient();
            if (cmdParser.IsSpecified(kArgSkipIntroMovies))
                client->SetFlag(voClient::kFlagSkipIntroMovies, true);
            client->SetMessagePumpProc(PumpMessageQueueProc);
            gWindow->SetHost(client);
            gClient.StartClient();

            while (!client->MainLoop()) {
                if (gWindow->ProcessEvents())
                    break;
                if (gEndSignal) {
                    client->WindowQuitRequested();
                    break;
                }
            }
            gClient.ShutdownStart();
        }
    } else {
        // The loader is never interrupted: ShutdownStart waits for its whole
        // build before the client goes.
        gClient.ShutdownStart();
    }

    if (gWindow->GetHost())
        gWindow->SetHost(nullptr);
    gClient.ShutdownEnd();
    NetCommShutdown();
    // Everything that used the window is gone: it goes too (it clears
    // gWindow), closing its display connections while the X libraries are
    // still loaded, so that nothing of them outlives the run.
    delete gWindow;
    // A refused log-in is no success, even though everything shut down
    // in order; nor is an end a signal asked for.
    if (gEndSignal)
        return 128 + gEndSignal;
    return loginFailed ? 1 : 0;
}
