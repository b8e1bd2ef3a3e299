/*
 * Starts and stops the client modules around the transaction list and carries network errors to
 * one handler. A start count lets several callers share the core: the first start opens the list
 * before it runs the hooks, and the last shutdown empties the handler before it stops the modules.
 * Errors travel as transactions, so a report raised on another thread reaches the handler through
 * the pump.
 */
#include "vnNetBase/voNetCore.h"

#include "vnNetBase/voNetTrans.h"

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

std::atomic<int> gStartCount{0};

std::mutex gHandlerLock;
NetClientErrorFunc gErrorHandler; // under gHandlerLock

// Under gModuleLock; indexed by protocol.
std::mutex gModuleLock;
std::array<Ngl::NetClientModuleHooks, kNetProtocolCli2File + 1> gModules;

constexpr ENetProtocol kStartOrder[] = {kNetProtocolCli2Auth, kNetProtocolCli2Game,
                                        kNetProtocolCli2File, kNetProtocolCli2GateKeeper};
constexpr ENetProtocol kStopOrder[] = {kNetProtocolCli2GateKeeper, kNetProtocolCli2File,
                                       kNetProtocolCli2Game, kNetProtocolCli2Auth};

// Returns a copy, so a hook runs with gModuleLock released and may itself call NetClientSetModule.
Ngl::NetClientModuleHooks HooksOf(ENetProtocol protocol) {
    std::lock_guard lock(gModuleLock);
    return gModules[protocol];
}

void DestroyModules(bool wait) {
    for (ENetProtocol protocol : kStopOrder) {
        if (auto hooks = HooksOf(protocol); hooks.destroy)
            hooks.destroy(wait);
    }
}

void StopTransactions() {
    // The flag goes down first: a transaction queued between the two calls is then completed by
    // NetTransSend instead of being left waiting.
    Ngl::NetTransSetRunning(false);
    Ngl::NetTransCancelAll(kNetErrRemoteShutdown);
}

} // namespace

void NetClientInitialize() {
    if (gStartCount.fetch_add(1) != 0)
        return;
    Ngl::NetTransSetRunning(true);
    for (ENetProtocol protocol : kStartOrder) {
        if (auto hooks = HooksOf(protocol); hooks.initialize)
            hooks.initialize();
    }
}

void NetClientDestroy(bool wait) {
    // A shutdown without a start (an early exit's clean-up) counts nothing,
    // or the count would go below zero and no later start would run.
    int count = gStartCount.load();
    do {
        if (count <= 0)
            return;
    } while (!gStartCount.compare_exchange_weak(count, count - 1));
    // count holds the value before the decrement: 2 leaves one start outstanding and returns here,
    // while 1 goes on to shut down.
    if (count != 1)
        return;
    NetClientSetErrorHandler(nullptr);
    DestroyModules(false);
    StopTransactions();
    if (!wait)
        return;
    DestroyModules(true);
    StopTransactions();
    // Cancelling only marks transactions complete; the pump posts them and drops the list's
    // reference. A reference kept elsewhere prolongs this wait.
    while (Ngl::NetTransLiveCount() != 0) {
        Ngl::NetTransUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void NetClientSetErrorHandler(NetClientErrorFunc handler) {
    std::lock_guard lock(gHandlerLock);
    gErrorHandler = std::move(handler);
}

void NetClientUpdate() {
    Ngl::NetTransUpdate();
}

namespace Ngl {

void NetClientSetModule(ENetProtocol protocol, NetClientModuleHooks hooks) {
    std::lock_guard lock(gModuleLock);
    if (protocol < gModules.size())
        gModules[protocol] = std::move(hooks);
}

// A network error, carried to the pumping thread for the error handler.
class ReportNetErrorTrans : public NetNotifyTrans {
public:
    ReportNetErrorTrans(ENetProtocol protocol, ENetError error)
        : NetNotifyTrans(kReportNetErrorTrans), m_errProtocol(protocol), m_errError(error) {}

    void Post() override {
        NetClientErrorFunc handler;
        {
            std::lock_guard lock(gHandlerLock);
            handler = gErrorHandler;
        }
        // The lock is released by now, so the handler may call NetClientSetErrorHandler; the local
        // copy stays valid meanwhile.
        if (handler)
            handler(m_errProtocol, m_errError);
    }

    ENetProtocol m_errProtocol;
    ENetError m_errError;
};

void ReportNetError(ENetProtocol protocol, ENetError error) {
    NetTransSend(new ReportNetErrorTrans(protocol, error));
}

} // namespace Ngl
