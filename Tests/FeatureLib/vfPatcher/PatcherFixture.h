// The frame of the updater tests: the network core with the file client
// connected to a loopback file server, a fresh game folder as the working
// directory, and an update run to its end while the transactions are
// pumped on the test's thread.
#pragma once

#include "NetClientFixture.h"
#include "support/TempDir.h"
#include "support/UserData.h"
#include "support/servers/FilePeer.h"
#include "vfPatcher/vfPatcher.h"
#include "voNetGameLib/voNetCliFile.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace test {

class PatcherFixture : public NetClientFixture {
protected:
    void SetUp() override {
        NetCliFileInstall();
        StartCore(Fast());
        fOldDir = std::filesystem::current_path();
        std::filesystem::current_path(fDir.Path());
        fLogStart = ReadLog("patcher.0.log").size();
    }
    void TearDown() override {
        std::filesystem::current_path(fOldDir);
        StopCore();
    }

    bool ConnectFile() {
        const ST::string addr = Text(fPeer.Address());
        NetCliFileStartConnect(&addr, 1, true);
        return PumpUntil([] { return NetCliFileQueryConnected(); });
    }

    // What one update reported.
    struct Outcome {
        std::atomic<bool> done{false};
        std::mutex mutex;
        ENetError result = kNetPending;
        ST::string msg;
        std::vector<std::string> downloaded;
        uint64_t lastDone = 0, lastTotal = 0;
        std::string lastStatus;
    };

    // A patcher whose completion, download and progress reports land in
    // fOutcome.
    std::unique_ptr<vfPatcher> MakePatcher() {
        auto patcher = std::make_unique<vfPatcher>();
        patcher->OnCompletion([this](ENetError result, const ST::string& msg) {
            std::lock_guard lock(fOutcome.mutex);
            fOutcome.result = result;
            fOutcome.msg = msg;
            fOutcome.done = true;
        });
        patcher->OnFileDownloaded([this](const voFileName& file) {
            std::lock_guard lock(fOutcome.mutex);
            fOutcome.downloaded.push_back(file.AsString().c_str());
        });
        patcher->OnProgressTick([this](uint64_t done, uint64_t total, const ST::string& status) {
            std::lock_guard lock(fOutcome.mutex);
            fOutcome.lastDone = done;
            fOutcome.lastTotal = total;
            fOutcome.lastStatus = status.c_str();
        });
        return patcher;
    }

    // Starts the patcher and pumps until it completed and logged its end.
    ENetError Run(std::unique_ptr<vfPatcher> patcher) {
        patcher->Start();
        patcher.reset();
        EXPECT_TRUE(PumpUntil([this] { return fOutcome.done.load(); }));
        EXPECT_TRUE(PumpUntil([this] {
            const std::string log = Log();
            return log.find("--- Patch Complete ---") != std::string::npos ||
                   log.find("--- Patch Killed by Error ---") != std::string::npos;
        }));
        std::lock_guard lock(fOutcome.mutex);
        return fOutcome.result;
    }

    // What this test wrote to "patcher.log" (its newest generation).
    std::string Log() const { return ReadLog("patcher.0.log").substr(fLogStart); }
    bool Logged(const std::string& line) const { return Log().find(line) != std::string::npos; }

    static std::string Read(const std::string& path) { return TempDir::ReadFile(path); }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

    TempDir fDir;
    FilePeer fPeer;
    Outcome fOutcome;
    std::filesystem::path fOldDir;
    size_t fLogStart = 0;
};

} // namespace test
