// The shared frame of the protocol client tests: the network core started
// for each test with shortened delays, the net core's error reports
// collected, and a pump that runs the transaction list until a condition
// holds (callbacks run inside it, on the test's thread).
#pragma once

#include "support/PumpUntil.h"
#include "vnAsyncCore/voAsyncCore.h"
#include "vnNetBase/voNetCore.h"
#include "vnNetBase/voNetTrans.h"
#include "vnNetProtocol/voNetServerSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace test {

struct NetErrors {
    std::mutex mutex;
    std::vector<std::pair<ENetProtocol, ENetError>> list;
    size_t Count(ENetProtocol protocol, ENetError error) {
        std::lock_guard lock(mutex);
        size_t n = 0;
        for (auto& entry : list)
            n += entry.first == protocol && entry.second == error;
        return n;
    }
    size_t Size() {
        std::lock_guard lock(mutex);
        return list.size();
    }
};

class NetClientFixture : public testing::Test {
protected:
    // Start and Stop may be called again inside a test to change delays.
    void StartCore(NetConnectionDelays delays) {
        AsyncCoreInitialize();
        NetSetConnectionDelays(delays);
        NetClientInitialize();
        NetClientSetErrorHandler([this](ENetProtocol protocol, ENetError error) {
            std::lock_guard lock(fErrors.mutex);
            fErrors.list.emplace_back(protocol, error);
        });
    }
    void StopCore() {
        NetClientDestroy(true);
        AsyncCoreDestroy(30000);
        NetSetConnectionDelays({});
        Ngl::NetClientSetTransTimeoutMs(300000);
    }

    static NetConnectionDelays Fast() {
        NetConnectionDelays delays;
        delays.reconnectMs = 60;
        delays.reconnectTokenMs = 20;
        delays.silenceMs = 30000;
        delays.pingMs = 30000;
        return delays;
    }

    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        return test::PumpUntil(done, NetClientUpdate, timeout);
    }
    void PumpFor(std::chrono::milliseconds time) {
        PumpUntil([] { return false; }, time);
    }

    static ST::string Text(const std::string& text) {
        return ST::string::from_utf8(text.c_str(), text.size());
    }

    NetErrors fErrors;
};

} // namespace test
