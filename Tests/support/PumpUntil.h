// Waiting in tests for work that a pump function moves on (the network
// core's transactions, the comm layer's callbacks): the pump runs with short
// pauses until the condition holds or the time is up.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace test {

// True once done() holds; false when the timeout passes first.
inline bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& pump,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace test
