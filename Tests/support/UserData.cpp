#include "support/UserData.h"

#include "support/TempDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace test {

namespace {

class UserDataEnvironment : public testing::Environment {
public:
    // Once: the engine keeps the path it worked out for the whole process,
    // also when --gtest_repeat sets the environment up again.
    void SetUp() override {
        if (fDir)
            return;
        fDir = std::make_unique<TempDir>();
        setenv("XDG_CONFIG_HOME", fDir->Path().c_str(), 1);
        sLogDir = (fDir->Path() / "Zel Live" / "Log").string();
    }

    inline static std::string sLogDir;

private:
    std::unique_ptr<TempDir> fDir; // goes with the environment, after the last test
};

// One log as the running test has read it: the file, how far into it the
// test has read, and what it read. The file is held open until the next
// test starts, so that its inode number cannot pass to a log made new
// meanwhile (a rotation unlinks the old file and creates another).
class LogView {
public:
    LogView() = default;
    LogView(const LogView&) = delete;
    LogView& operator=(const LogView&) = delete;
    ~LogView() { Close(); }

    // Where the log stands as the test starts: what it holds is not the
    // test's.
    bool OpenAtEnd(const std::string& path) {
        if (!Open(path))
            return false;
        struct stat info;
        if (fstat(fFd, &info) != 0)
            return false;
        fOffset = info.st_size;
        fChanged = info.st_mtim;
        const off_t from = std::max<off_t>(0, fOffset - static_cast<off_t>(kAnchorBytes));
        fAnchor = ReadAt(from, static_cast<size_t>(fOffset - from));
        return fAnchor.size() == static_cast<size_t>(fOffset - from);
    }

    // The running test's part of the log at path: what it added since the
    // test began, or all of it when the log was made new (another file) or
    // truncated in place since. A truncation shows as a file shorter than
    // what was read, as other bytes before that point (a log truncated and
    // written again to its old size or beyond), or as a file written to
    // that has not grown (written again with the same bytes, as a rotation
    // copies a generation over the next). What follows the stored offset is
    // read, never the whole file again.
    const std::string& Read(const std::string& path) {
        struct stat info;
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            fText.clear();
            return fText;
        }
        if (fFd < 0 || info.st_ino != fFile) {
            Close();
            if (!Open(path))
                return fText;
        } else if (!StillHolds()) {
            Restart();
        }
        struct stat now;
        if (fstat(fFd, &now) == 0)
            fChanged = now.st_mtim;
        std::string added = ReadAt(fOffset, std::string::npos);
        fOffset += static_cast<off_t>(added.size());
        fText += added;
        fAnchor += added;
        if (fAnchor.size() > kAnchorBytes)
            fAnchor.erase(0, fAnchor.size() - kAnchorBytes);
        return fText;
    }

    // The file's modification time when last read.
    const timespec& Changed() const { return fChanged; }

private:
    // How much of what was read is kept to tell a rewritten file.
    static constexpr size_t kAnchorBytes = 4096;

    bool Open(const std::string& path) {
        Restart();
        fFd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info;
        if (fFd < 0 || fstat(fFd, &info) != 0 || !S_ISREG(info.st_mode)) {
            Close();
            return false;
        }
        fFile = info.st_ino;
        return true;
    }
    void Close() {
        if (fFd >= 0)
            close(fFd);
        fFd = -1;
        Restart();
    }
    void Restart() {
        fOffset = 0;
        fChanged = {};
        fAnchor.clear();
        fText.clear();
    }

    // The file still holds what was read before the stored offset.
    bool StillHolds() const {
        struct stat info;
        if (fstat(fFd, &info) != 0 || info.st_size < fOffset)
            return false;
        const bool written =
            info.st_mtim.tv_sec != fChanged.tv_sec || info.st_mtim.tv_nsec != fChanged.tv_nsec;
        if (written && info.st_size == fOffset && fOffset != 0) {
            // A write that only appended would have grown the file; the
            // system stamps the time before it adds the bytes, so a write
            // still under way is given a moment to show.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (fstat(fFd, &info) != 0 || info.st_size <= fOffset)
                return false;
        }
        const off_t from = fOffset - static_cast<off_t>(fAnchor.size());
        return ReadAt(from, fAnchor.size()) == fAnchor;
    }

    // Up to `bytes` bytes from `offset` on (to the end for npos).
    std::string ReadAt(off_t offset, size_t bytes) const {
        std::string out;
        char buffer[65536];
        while (out.size() < bytes) {
            const size_t want = std::min(sizeof buffer, bytes - out.size());
            const ssize_t got = pread(fFd, buffer, want, offset + static_cast<off_t>(out.size()));
            if (got <= 0)
                break;
            out.append(buffer, static_cast<size_t>(got));
        }
        return out;
    }

    int fFd = -1;
    ino_t fFile = 0;
    off_t fOffset = 0;   // bytes of the file read so far
    timespec fChanged{}; // the file's modification time when last read
    std::string fAnchor; // the last bytes before fOffset, as read
    std::string fText;   // what the running test wrote, as read so far
};

class LogStarts : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        std::lock_guard lock(sMutex);
        sViews.clear();
        timespec latest{};
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(LogDir(), ec)) {
            auto view = std::make_unique<LogView>();
            if (!view->OpenAtEnd(entry.path().string()))
                continue;
            if (Later(view->Changed(), latest))
                latest = view->Changed();
            sViews[entry.path().filename().string()] = std::move(view);
        }
        // The system stamps files with a clock of coarse ticks: a log the
        // last test wrote in the tick now running, written again by this
        // test with the same bytes, would keep its time. The test starts in
        // a later tick, so that every write it makes changes the time.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        timespec now{};
        while (clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 && !Later(now, latest) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    static std::string Read(const std::string& name) {
        std::lock_guard lock(sMutex);
        std::unique_ptr<LogView>& view = sViews[name];
        if (!view)
            view = std::make_unique<LogView>(); // made since the test began
        return view->Read(LogFile(name));
    }

private:
    static bool Later(const timespec& a, const timespec& b) {
        return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
    }

    inline static std::mutex sMutex; // the views are read from any of the test's threads
    inline static std::map<std::string, std::unique_ptr<LogView>> sViews;
};

} // namespace

testing::Environment* UseTemporaryUserData() {
    static testing::Environment* const environment = [] {
        testing::UnitTest::GetInstance()->listeners().Append(new LogStarts);
        return testing::AddGlobalTestEnvironment(new UserDataEnvironment);
    }();
    return environment;
}

std::string LogDir() {
    return UserDataEnvironment::sLogDir;
}

std::string LogFile(const std::string& name) {
    return LogDir() + "/" + name;
}

std::string ReadLog(const std::string& name) {
    return LogStarts::Read(name);
}

std::string ResourcesLog() {
    return ReadLog("resources.0.log");
}

std::vector<std::string> RefusalLines() {
    std::vector<std::string> lines;
    std::istringstream in(ResourcesLog());
    for (std::string line; std::getline(in, line);) {
        if (line.find("record dropped") != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

} // namespace test
