// ConsoleTestClient: what the console commands reach of the client, as the
// console tests install it for their lifetime: plain fields for the clear
// colour, quality and capability clamp, a key the test chooses and a
// pipeline it may lend. Main thread only.
#pragma once

#include "vfConsole/vfConsoleClient.h"

namespace test {

class ConsoleTestClient : public vfConsoleClient {
public:
    ConsoleTestClient() { SetInstance(this); }
    ~ConsoleTestClient() override { SetInstance(nullptr); }
    ConsoleTestClient(const ConsoleTestClient&) = delete;
    ConsoleTestClient& operator=(const ConsoleTestClient&) = delete;

    crColorRGBA GetClearColor() const override { return fClearColor; }
    void SetClearColor(const crColorRGBA& color) override { fClearColor = color; }
    int32_t GetQuality() const override { return fQuality; }
    void SetQuality(int32_t quality) override { fQuality = quality; }
    int32_t GetClampCap() const override { return fClampCap; }
    void SetClampCap(int32_t cap) override { fClampCap = cap; }
    voKey GetClientKey() const override { return fKey; }
    voPipeline* GetPipeline() const override { return fPipeline; }

    crColorRGBA fClearColor{0.f, 0.f, 0.f, 1.f};
    int32_t fQuality = 2;
    int32_t fClampCap = -1;
    voKey fKey;                      // cleared by the test before its manager goes
    voPipeline* fPipeline = nullptr; // borrowed
};

} // namespace test
