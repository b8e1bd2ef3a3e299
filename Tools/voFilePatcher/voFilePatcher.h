// voFilePatcher: the update driver of the file updater tool.
//
// Patch reads the server configuration, asks the gatekeeper for a file
// server, connects to it and runs the updater over the client's file list,
// pumping the network on the calling thread until the updater (or a network
// error) ends the run. The first failure is the one kept: callbacks that
// still arrive while the network shuts down (a cancelled download's
// completion, say) do not hide the cause.
#pragma once

#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"
#include "vnAsyncCore/voNetError.h"
#include "vnNetBase/voNetProtocol.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

class voFilePatcher {
public:
    enum Flags : uint32_t {
        kPatchData = 1 << 0,   // files in a folder: the game data
        kPatchClient = 1 << 1, // files at the top of the folder: the client's programs
        kPatchEverything = kPatchData | kPatchClient,
    };

    using ProgressFunc =
        std::function<void(uint64_t bytesDone, uint64_t bytesTotal, const ST::string& status)>;
    using DownloadFunc = std::function<void(const voFileName& file)>;

    explicit voFilePatcher(const voFileName& serverIni);

    void SetPatcherFlags(uint32_t flags) { fFlags = flags; }
    void SetProgressCallback(ProgressFunc func) { fProgressFunc = std::move(func); }
    void SetDownloadBeginCallback(DownloadFunc func) { fDownloadFunc = std::move(func); }

    // Runs the whole update; true when it succeeded.
    bool Patch();
    ST::string GetError() const;

    // Whether the updater may fetch this file under the flags.
    bool IApproveDownload(const voFileName& file) const;

private:
    enum NetCoreState { kNetCoreInactive, kNetCoreActive, kNetCoreShutdown };

    bool ILoadServerIni();
    void IInitNetCore();
    void IRequestFileSrvInfo();
    void IRunNetCore();
    void IFiniNetCore();
    // Waits at most the shutdown time for the updater's completion, pumping
    // the network meanwhile when asked.
    void IAwaitPatcher(bool pump);

    void IHandleFileSrvInfo(ENetError result, const ST::string& addr);
    void IRunPatcher();
    void IHandleNetError(ENetProtocol protocol, ENetError error);
    void IOnPatchComplete(ENetError result, const ST::string& msg);

    void ISetNetError(const ST::string& error);
    void ISignalNetCoreShutdown();

    uint32_t fFlags = kPatchEverything;
    voFileName fServerIni;
    mutable std::mutex fErrorLock;
    ST::string fError; // under fErrorLock
    std::atomic<NetCoreState> fNetCoreState{kNetCoreInactive};
    // From the updater's start to its completion, which may come from the
    // updater's thread while the network shuts down.
    std::atomic<bool> fPatcherRunning{false};
    ProgressFunc fProgressFunc;
    DownloadFunc fDownloadFunc;
};
