// voClientLoader: builds the engine on a thread of its own ("voClientLoader")
// while the main thread starts the network and runs the console log-in, and
// holds the two halves of the client's shutdown, which run on the main
// thread.
//
// The program has one loader, a static object of the entry. The entry gives
// it the window handle and the server settings before the thread starts;
// the loader writes its client pointer and the client's done flag, which the
// main thread reads only once IsInited (the thread's quit flag, set as the
// loader's last act) is true or the thread was joined. The resource manager
// it installs has no lock: the loader creates and starts it, the main thread
// uses it afterwards.
#pragma once

#include "Apps/voClient/login/voConsoleLogin.h"
#include "CoreLib/crThread.h"
#include "CoreLib/crWindowHndl.h"
#include "vfConsoleCore/vfServerIni.h"

#include <cstdint>

class voClient;

class voClientLoader : public crThread {
public:
    voClientLoader() = default;
    // Waits for a thread that still runs.
    ~voClientLoader() override;

    // ---- Before the thread starts (main thread) ----
    void SetClientWindow(crWindowHndl hndl) { fWindow = hndl; }
    // Starts the thread.
    void Init() { Start(); }

    // ---- While and after it runs (main thread) ----
    // True once the thread has finished its whole build.
    bool IsInited() const { return GetQuit(); }
    // Waits for the thread to end (it is never interrupted).
    void Wait() { Stop(); }
    // A client was made and is not done.
    explicit operator bool() const;
    // The account the init folder's console files gave the network client
    // manager (empty when none, or when no client is made); waits until the
    // client's construction has run them.
    voConsoleAccount WaitForConsoleAccount();
    voClient* GetClient() const { return fClient; }

    // The game start: display size, window, then the client's BeginGame.
    void StartClient();
    // Stops the thread, marks the client done, disables the network.
    void ShutdownStart();
    // Shuts the client down and lets the resource manager go.
    void ShutdownEnd();

    // ---- The thread ----
    void Run() override;
    void OnQuit() override;

    // Server settings, filled by the entry before the thread starts.
    vfServerIni fServerIni;

private:
    // Hands the console files' account to the main thread, once.
    void IHandOverAccount();

    voClient* fClient = nullptr; // one reference (the maker's) until ShutdownEnd
    // Written by the loader before fAccountReady is signalled, read by the
    // main thread after waiting for it.
    voConsoleAccount fAccount;
    crSemaphore fAccountReady;
    bool fAccountHandedOver = false; // loader thread only
    crWindowHndl fWindow = 0;
    uint32_t fDevType = 0; // kDevTypeUnknown: any device
};
