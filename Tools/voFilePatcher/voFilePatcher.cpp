#include "voFilePatcher.h"

#include "CoreLib/stFormat.h"
#include "vfConsoleCore/vfServerIni.h"
#include "vfPatcher/vfPatcher.h"
#include "vnAsyncCore/voAsyncCore.h"
#include "vnNetBase/voNetCore.h"
#include "vnNetBase/voNetTrans.h"
#include "vnNetProtocol/voNetServerSettings.h"
#include "voNetGameLib/voNetCliFile.h"
#include "voNetGameLib/voNetCliGateKeeper.h"

#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kNetTransTimeout = 300000; // ms, one network request
constexpr auto kNetCoreUpdateSleepTime = std::chrono::milliseconds(10);
constexpr uint32_t kAsyncCoreShutdownTime = 2000; // ms, the core's threads at shutdown

// The file list of the client's own files.
const char* const kClientImageManifest = "External";

ST::string ErrorName(ENetError error) {
    return ST::string::from_wchar(NetErrorAsString(error));
}

} // namespace

voFilePatcher::voFilePatcher(const voFileName& serverIni) : fServerIni(serverIni) {}

ST::string voFilePatcher::GetError() const {
    std::lock_guard lock(fErrorLock);
    return fError;
}

bool voFilePatcher::Patch() {
    if (!ILoadServerIni())
        return false;
    IInitNetCore();
    IRequestFileSrvInfo();
    IRunNetCore();
    IFiniNetCore();
    return GetError().empty();
}

bool voFilePatcher::ILoadServerIni() {
    try {
        vfServerIni::Load(fServerIni);
    } catch (const vfServerIniParseException& exc) {
        ISetNetError(ST::format("Error in server config file {}: {}", fServerIni, exc.what()));
        return false;
    }
    return true;
}

void voFilePatcher::IInitNetCore() {
    NetCliGateKeeperInstall();
    NetCliFileInstall();
    AsyncCoreInitialize();
    NetClientInitialize();
    NetClientSetErrorHandler(
        [this](ENetProtocol protocol, ENetError error) { IHandleNetError(protocol, error); });
    fNetCoreState.store(kNetCoreActive, std::memory_order_release);
    Ngl::NetClientSetTransTimeoutMs(kNetTransTimeout);
}

void voFilePatcher::IRequestFileSrvInfo() {
    const std::vector<ST::string> hosts = GetGateKeeperSrvHostnames();
    NetCliGateKeeperStartConnect(hosts.data(), hosts.empty() ? 0 : 1);
    NetCliGateKeeperFileSrvIpAddressRequest(true, [this](ENetError result, const ST::string& addr) {
        IHandleFileSrvInfo(result, addr);
    });
}

void voFilePatcher::IRunNetCore() {
    for (;;) {
        const NetCoreState state = fNetCoreState.load(std::memory_order_acquire);
        if (state == kNetCoreShutdown)
            break;
        if (state == kNetCoreActive)
            NetClientUpdate();
        std::this_thread::sleep_for(kNetCoreUpdateSleepTime);
    }
}

void voFilePatcher::IFiniNetCore() {
    NetCliGateKeeperDisconnect();
    NetCliFileDisconnect();
    // An updater still at work may be about to make its next request: one
    // made after the network is gone would never complete, and the updater
    // would never end. The network is pumped a bounded while first, so that
    // such a request exists when the shutdown below cancels what is left.
    IAwaitPatcher(true);
    NetClientDestroy(true);
    AsyncCoreDestroy(kAsyncCoreShutdownTime);
    // The cancellations end the updater; its completion calls back into
    // this object and is awaited so that it does not run after it has gone.
    IAwaitPatcher(false);
}

void voFilePatcher::IAwaitPatcher(bool pump) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kAsyncCoreShutdownTime);
    while (fPatcherRunning.load(std::memory_order_acquire) &&
           std::chrono::steady_clock::now() < end) {
        if (pump)
            NetClientUpdate();
        std::this_thread::sleep_for(kNetCoreUpdateSleepTime);
    }
}

void voFilePatcher::IHandleFileSrvInfo(ENetError result, const ST::string& addr) {
    NetCliGateKeeperDisconnect();
    if (result != kNetSuccess) {
        ISetNetError(ST::format("Patching failed: {}", ErrorName(result)));
        ISignalNetCoreShutdown();
        return;
    }
    NetCliFileStartConnect(&addr, 1, true);
    IRunPatcher();
}

void voFilePatcher::IRunPatcher() {
    // The updater runs on its own thread from Start and lets go of itself
    // at its end; the tool hears of that only through the completion.
    vfPatcher patcher;
    patcher.AllowPlainNames(true); // the client's programs sit at the top of the folder
    patcher.OnFileDownloadDesired(
        [this](const voFileName& file) { return IApproveDownload(file); });
    patcher.OnCompletion(
        [this](ENetError result, const ST::string& msg) { IOnPatchComplete(result, msg); });
    if (fDownloadFunc)
        patcher.OnFileDownloadBegin(fDownloadFunc);
    if (fProgressFunc)
        patcher.OnProgressTick(fProgressFunc);
    patcher.RequestManifest(kClientImageManifest);
    fPatcherRunning.store(true, std::memory_order_release);
    patcher.Start();
}

bool voFilePatcher::IApproveDownload(const voFileName& file) const {
    if ((fFlags & kPatchEverything) == kPatchEverything)
        return true;
    const bool isData = !file.StripFileName().AsString().empty();
    return isData ? (fFlags & kPatchData) != 0 : (fFlags & kPatchClient) != 0;
}

void voFilePatcher::IOnPatchComplete(ENetError result, const ST::string& msg) {
    // The updater names what failed: the file list or file it was fetching,
    // or the file it could not store and why.
    if (result != kNetSuccess && msg.empty())
        ISetNetError(ST::format("Patching failed: {}", ErrorName(result)));
    else if (result != kNetSuccess)
        ISetNetError(ST::format("Patching failed: {} ({})", ErrorName(result), msg));
    ISignalNetCoreShutdown();
    fPatcherRunning.store(false, std::memory_order_release);
}

void voFilePatcher::IHandleNetError(ENetProtocol protocol, ENetError error) {
    ISetNetError(
        ST::format("Patching failed: {} - {}", NetProtocolToString(protocol), ErrorName(error)));
    ISignalNetCoreShutdown();
}

void voFilePatcher::ISetNetError(const ST::string& error) {
    // The first failure is the cause; what follows it (the shutdown's
    // cancellations) is its consequence.
    std::lock_guard lock(fErrorLock);
    if (fError.empty())
        fError = error;
}

void voFilePatcher::ISignalNetCoreShutdown() {
    fNetCoreState.store(kNetCoreShutdown, std::memory_order_release);
}
