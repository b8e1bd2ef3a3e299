#include "voStatusLog/voStatusLog.h"

#include "CoreLib/crAscii.h"
#include "CoreLib/crThread.h"
#include "CoreLib/voFileSystem.h"
#include "vnTimer/crTimer.h"
#include "voUnifiedTime/voUnifiedTime.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <type_traits>

namespace {

// Locking. Each log has a lock of its own (voStatusLog::fLock) for its lines,
// its file and its size, held across the blocking file lock and the rotation
// copies, so a log whose file another process holds stalls only its own
// writers. gListLock guards the manager's list, the current display and the
// bounce; a bounce takes it and then each log's lock in turn. A writer never
// takes gListLock while it holds its log's lock (a write that crosses the size
// limit bounces after letting go of its log), so the order list -> log -> path
// is never reversed. gPathLock guards only the log folder's path and is
// always taken last.
//
// Both are constant-initialised and have no destructor, so logs that are
// written or destroyed while static objects are being torn down can still
// take them. The list lock is re-entrant: finding a log by name may make one.
constinit std::recursive_mutex gListLock;
constinit std::mutex gPathLock;
static_assert(std::is_trivially_destructible_v<std::recursive_mutex>);
static_assert(std::is_trivially_destructible_v<std::mutex>);

constexpr const char* kBounceLine = "--------- Bounced Log ---------";

// An exclusive advisory lock on the whole of an open file, shared by every
// process that writes the same log. Closing the file also releases it.
class crFILELock {
public:
    explicit crFILELock(FILE* ref) : fRef(ref) {}

    void lock() {
        while (flock(fileno(fRef), LOCK_EX) != 0) {
            if (errno != EINTR)
                throw std::system_error(errno, std::system_category(), "flock() LOCK_EX failed");
        }
    }
    void unlock() { flock(fileno(fRef), LOCK_UN); }

private:
    FILE* fRef;
};

// The list's order: bytes compared with A-Z folded to a-z, as signed 8-bit
// values (so bytes of 0x80 and above sort before all ASCII bytes).
signed char IFoldForSort(char c) {
    return static_cast<signed char>(crAscii::ToLower(c));
}

// True when a new log named `name` goes before the existing log `existing`;
// a new log goes before existing ones of the same name.
bool IGoesBefore(const ST::string& name, const ST::string& existing) {
    size_t common = std::min(name.size(), existing.size());
    for (size_t i = 0; i < common; ++i) {
        signed char a = IFoldForSort(name[i]);
        signed char b = IFoldForSort(existing[i]);
        if (a != b)
            return a < b;
    }
    return name.size() <= existing.size();
}

// A log name or dump folder names one entry of the log folder: no separator,
// no "." or "..", and (for a folder) not empty. Scripts pass these names, and
// nothing may be written outside "Log".
bool IIsPlainName(const ST::string& name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name.view()) {
        if (c == '/' || c == '\\')
            return false;
    }
    return true;
}

voFileName IGeneration(const voFileName& stem, int generation, const ST::string& ext) {
    return ST::format("{}.{}.{}", stem, generation, ext);
}

} // namespace

std::atomic<uint32_t> voStatusLog::fLoggingOff = 0;

// ---------------------------------------------------------------- voStatusLog

voStatusLog::voStatusLog(uint8_t numDisplayLines, const voFileName& name, uint32_t flags)
    : fFlags(flags), fOrigFlags(flags), fMaxNumLines(numDisplayLines), fFilename(name),
      fLines(numDisplayLines), fColors(numDisplayLines, kWhite) {}

voStatusLog::~voStatusLog() {
    {
        std::lock_guard<std::recursive_mutex> guard(gListLock);
        if (fDisplayPointer && *fDisplayPointer == this)
            *fDisplayPointer = nullptr;
        if (fBack) {
            *fBack = fNext;
            if (fNext)
                fNext->fBack = fBack;
        }
        fNext = nullptr;
        fBack = nullptr;
    }
    // Out of the list nobody finds it by name any more; a line written by
    // name that found it just before finishes first.
    while (fUsers.load(std::memory_order_acquire) > 0)
        std::this_thread::yield();
    std::lock_guard<std::mutex> guard(fLock);
    ICloseFile();
}

void voStatusLog::Adopt() {
    // The manager checks the flags when it goes, under the list lock.
    std::lock_guard<std::recursive_mutex> guard(gListLock);
    fOrigFlags &= ~kDeleteForMe;
}

void voStatusLog::AddLine(const ST::string& line) {
    AddLine(kWhite, line);
}

void voStatusLog::AddLine(const char* line) {
    AddLine(kWhite, line);
}

void voStatusLog::AddLine(uint32_t color, const char* line) {
    // A log call never fails on its text: bad bytes are shown, not thrown.
    AddLine(color, ST::string(line, ST::substitute_invalid));
}

void voStatusLog::AddLine(uint32_t color, const ST::string& line) {
    if ((fLoggingOff && !fForceLog) || line.empty())
        return;
    bool bounce = false;
    {
        std::lock_guard<std::mutex> guard(fLock);
        bounce = IAddLines(line, color);
    }
    // Outside this log's lock: the bounce takes every log's lock.
    if (bounce)
        voStatusLogMgr::GetInstance().BounceLogs();
}

bool voStatusLog::IAddLines(const ST::string& line, uint32_t color) {
    bool bounce = false;
    size_t start = 0;
    for (;;) {
        ptrdiff_t feed = line.find(start, '\n');
        if (feed < 0) {
            // The usual line holds no line feed at all: it is added as it
            // is, without a copy of its text.
            if (start == 0)
                bounce |= IAddLine(line, color);
            else
                bounce |= IAddLine(line.substr(static_cast<ptrdiff_t>(start)), color);
            break;
        }
        bounce |= IAddLine(
            line.substr(static_cast<ptrdiff_t>(start), static_cast<size_t>(feed) - start), color);
        start = static_cast<size_t>(feed) + 1;
        if (start == line.size())
            break; // nothing after a final line feed
    }
    return bounce;
}

void voStatusLog::AddLineS(const voFileName& name, const ST::string& line) {
    AddLineS(name, kWhite, line);
}

void voStatusLog::AddLineS(const voFileName& name, uint32_t color, const ST::string& line) {
    voStatusLog* log = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(gListLock);
        log = IFindLog(name);
        log->fUsers.fetch_add(1, std::memory_order_acq_rel);
    }
    // The list lock is not held while writing: a log whose file lock is held
    // elsewhere must not stall the other logs. The count drops also when the
    // write throws (a failed file lock).
    struct Release {
        voStatusLog* log;
        ~Release() { log->fUsers.fetch_sub(1, std::memory_order_acq_rel); }
    } release{log};
    log->AddLine(color, line);
}

namespace {
thread_local uint32_t tRefusals = 0;
} // namespace

uint32_t voStatusLog::RefusalsOnThisThread() {
    return tRefusals;
}

void voStatusLog::RefuseRecord(const char* className, const ST::string& reason) {
    ++tRefusals;
    AddLineS("resources.log", kRed, ST::format("{}: record dropped: {}", className, reason));
}

voStatusLog* voStatusLog::IFindLog(const voFileName& name) {
    std::lock_guard<std::recursive_mutex> guard(gListLock);
    voStatusLogMgr& mgr = voStatusLogMgr::GetInstance();
    for (voStatusLog* log = mgr.fDisplays; log; log = log->fNext) {
        if (crAscii::EqualFolded(log->fFilename.AsString().view(), name.AsString().view()))
            return log;
    }
    return mgr.CreateStatusLog(voStatusLogMgr::kDefaultNumLines, name,
                               kFilledBackground | kDeleteForMe);
}

void voStatusLog::Clear() {
    std::lock_guard<std::mutex> guard(fLock);
    IClear();
}

void voStatusLog::IClear() {
    for (ST::string& line : fLines)
        line = ST::string();
    fFirstLine = 0;
}

void voStatusLog::IInOrder() const {
    if (fFirstLine == 0)
        return;
    std::rotate(fLines.begin(), fLines.begin() + fFirstLine, fLines.end());
    std::rotate(fColors.begin(), fColors.begin() + fFirstLine, fColors.end());
    fFirstLine = 0;
}

bool voStatusLog::IAddLine(const ST::string& line, uint32_t color) {
    if (fLoggingOff && !fForceLog)
        return false;
    if (fMaxNumLines > 0) {
        // The oldest line goes; the new one is the newest.
        fLines[fFirstLine] = line;
        fColors[fFirstLine] = color;
        fFirstLine = fFirstLine + 1 == fMaxNumLines ? 0 : fFirstLine + 1;
    }
    return IPrintLineToFile(line);
}

ST::string voStatusLog::IStamps() const {
    ST::string_stream text;
    if (fFlags & kTimestamp)
        text << "(" << voUnifiedTime::GetCurrent(voUnifiedTime::kLocal).Format("%Y-%m-%d %H:%M:%S")
             << ") ";
    if (fFlags & kTimestampGMT)
        text << "("
             << voUnifiedTime::GetCurrent(voUnifiedTime::kGmt).Format("%Y-%m-%d %H:%M:%S UTC")
             << ") ";
    if (fFlags & kTimeInSeconds)
        text << "(" << voUnifiedTime::GetCurrent(voUnifiedTime::kGmt).GetSecs() << ") ";
    if (fFlags & kTimeAsDouble) {
        char number[64];
        snprintf(number, sizeof(number), "%g",
                 voUnifiedTime::GetCurrent(voUnifiedTime::kGmt).GetSecsDouble());
        text << "(" << number << ") ";
    }
    if (fFlags & kRawTimeStamp)
        text << ST::format("[t={10f}] ", crTimer::GetSeconds<double>());
    if (fFlags & kThreadID)
        text << ST::format("[t={}] ", crThread::ThisThreadHash());
    return text.to_string(ST::assume_valid);
}

voFileName voStatusLog::GetWrittenFile() const {
    if (!fFilename.IsValid())
        return voFileName();
    const voFileName full = voFileName::Join(voStatusLogMgr::GetInstance().GetLogPath(), fFilename);
    return IGeneration(full.StripFileExt(), 0, full.GetFileExt());
}

bool voStatusLog::IOpenFile(bool rotate) {
    voFileName full = voFileName::Join(voStatusLogMgr::GetInstance().GetLogPath(), fFilename);
    voFileName folder = full.StripFileName();
    if (folder.IsValid())
        voFileSystem::CreateDir(folder, true);
    voFileName stem = full.StripFileExt();
    ST::string ext = full.GetFileExt();

    if (rotate && !(fFlags & kDontRotateLogs)) {
        voFileSystem::Unlink(IGeneration(stem, 3, ext));
        for (int generation = 2; generation >= 0; --generation) {
            voFileName from = IGeneration(stem, generation, ext);
            // A missing generation is skipped outright, so that no empty
            // file takes its place further up.
            if (!voFileInfo(from).Exists())
                continue;
            if (voFileSystem::Copy(from, IGeneration(stem, generation + 1, ext)))
                voFileSystem::Unlink(from);
        }
    }

    const char* mode = (fFlags & kAppendToLast) ? "at" : "wt";
    fFileHandle = voFileSystem::Open(IGeneration(stem, 0, ext), mode);
    // Only the first opening of a log truncates; every later one appends.
    fFlags |= kAppendToLast;
    if (!fFileHandle) {
        fSize = 0;
        return false;
    }
    struct stat info;
    fSize = fstat(fileno(fFileHandle), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    return true;
}

bool voStatusLog::IFileWasMovedAway() const {
    // Two log objects may write one file (a manager's own log and the one a
    // line by name made before it). The newer one's rotation unlinks the
    // older one's file; its lines would go into a file nobody can read.
    struct stat info;
    return fFileHandle && fstat(fileno(fFileHandle), &info) == 0 && info.st_nlink == 0;
}

void voStatusLog::ICloseFile() {
    if (fFileHandle) {
        fclose(fFileHandle);
        fFileHandle = nullptr;
    }
}

bool voStatusLog::IPrintLineToFile(const ST::string& line) {
    if (fFlags & kDontWriteFile)
        return false;

    bool bounce = false;
    if (IFileWasMovedAway()) {
        // The file the other object made in its place is written on, not
        // rotated again.
        ICloseFile();
        IOpenFile(false);
    }
    bool open = fFileHandle || IOpenFile();
    if (open && !line.empty()) {
        std::string text = IStamps().to_std_string();
        text.append(line.c_str(), line.size());
        text.push_back('\n');

        crFILELock lock(fFileHandle);
        lock.lock();
        size_t written = fwrite(text.data(), 1, text.size(), fFileHandle);
        if (written == text.size() && !ferror(fFileHandle)) {
            fSize += written;
            if (!(fFlags & kNonFlushedLog))
                fflush(fFileHandle);
        } else {
            clearerr(fFileHandle); // the line is lost; the next one tries again
        }
        lock.unlock();

        bounce = fSize > kMaxFileSize;
    }

    if (fFlags & kDebugOutput) {
        fwrite(line.c_str(), 1, line.size(), stderr);
        fputc('\n', stderr);
    }
    if (fFlags & kStdout) {
        fwrite(line.c_str(), 1, line.size(), stdout);
        fputc('\n', stdout);
    }
    return bounce;
}

// ------------------------------------------------------------- voStatusLogMgr

voStatusLogMgr& voStatusLogMgr::GetInstance() {
    static voStatusLogMgr instance;
    return instance;
}

voStatusLogMgr::~voStatusLogMgr() {
    std::vector<std::unique_ptr<voStatusLog>> ours;
    std::lock_guard<std::recursive_mutex> guard(gListLock);
    while (voStatusLog* log = fDisplays) {
        fDisplays = log->fNext;
        log->fNext = nullptr;
        log->fBack = nullptr;
        log->fDisplayPointer = nullptr;
        if (log->fOrigFlags & voStatusLog::kDeleteForMe)
            ours.emplace_back(log);
    }
    fCurrDisplay = nullptr;
    // `ours` deletes the manager's logs here, after they left the list.
}

voFileName voStatusLogMgr::GetLogPath() {
    std::lock_guard<std::mutex> guard(gPathLock);
    if (!fLogPath.IsValid()) {
        fLogPath = voFileSystem::GetLogPath();
        if (fLogPath.IsValid())
            voFileSystem::CreateDir(fLogPath, true);
    }
    return fLogPath;
}

voStatusLog* voStatusLogMgr::CreateStatusLog(uint8_t numDisplayLines, const voFileName& name,
                                             uint32_t flags) {
    std::lock_guard<std::recursive_mutex> guard(gListLock);
    GetLogPath();
    // An empty name writes nothing by design; a name that would reach outside
    // the log folder is refused the same way.
    if (!IIsPlainName(name.AsString()))
        flags |= voStatusLog::kDontWriteFile;
    std::unique_ptr<voStatusLog> log(new voStatusLog(numDisplayLines, name, flags));

    voStatusLog** link = &fDisplays;
    while (*link && !IGoesBefore(name.AsString(), (*link)->fFilename.AsString()))
        link = &(*link)->fNext;
    log->fNext = *link;
    log->fBack = link;
    if (*link)
        (*link)->fBack = &log->fNext;
    *link = log.get();
    log->fDisplayPointer = &fCurrDisplay;
    // From here the list refers to it; the caller or the manager owns it.
    return log.release();
}

void voStatusLogMgr::BounceLogs() {
    std::lock_guard<std::recursive_mutex> guard(gListLock);
    // A log that cannot leave the limit behind (its file reopens as large as
    // before) would start the next bounce from inside this one, without end.
    if (fBouncing)
        return;
    fBouncing = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{fBouncing};

    for (voStatusLog* log = fDisplays; log; log = log->fNext) {
        std::lock_guard<std::mutex> logGuard(log->fLock);
        log->IClear();
        log->ICloseFile();
        // A log that reopens past the limit again does not start another
        // bounce from inside this one: what IAddLines asks for is dropped.
        (void)log->IAddLines(ST::string(kBounceLine), voStatusLog::kWhite);
    }
}

bool voStatusLogMgr::DumpLogs(const voFileName& folder) {
    // The folder is one new entry of the log folder, never the log folder
    // itself or a place outside it.
    if (!IIsPlainName(folder.AsString()))
        return false;
    voFileName logPath = GetLogPath();
    voFileName target = voFileName::Join(logPath, folder);
    voFileSystem::CreateDir(target, true);
    bool result = true;
    for (const voFileName& file : voFileSystem::ListDir(logPath))
        result = voFileSystem::Copy(file, voFileName::Join(target, file.GetFileName()));
    return result;
}

void voStatusLogMgr::Draw() {
    std::lock_guard<std::recursive_mutex> guard(gListLock);
    if (!fCurrDisplay || !fDrawer)
        return;
    bool showList = crTimer::GetSysSeconds() - fLastLogChangeTime < 1.0;
    // The shown log's lines stay still while they are drawn; of the others
    // only the names (fixed at creation) are read.
    std::lock_guard<std::mutex> logGuard(fCurrDisplay->fLock);
    fDrawer->Draw(fCurrDisplay, showList ? fDisplays : nullptr);
}

void voStatusLogMgr::SetDrawer(voStatusLogDrawerStub* drawer) {
    std::lock_guard<std::recursive_mutex> guard(gListLock);
    fDrawer = drawer;
}

void voStatusLogMgr::SetCurrentDisplay(voStatusLog* log) {
    std::lock_guard<std::recursive_mutex> guard(gListLock);
    fCurrDisplay = log;
    fLastLogChangeTime = crTimer::GetSysSeconds();
}

voStatusLog* voStatusLogMgr::GetCurrentDisplay() const {
    std::lock_guard<std::recursive_mutex> guard(gListLock);
    return fCurrDisplay;
}
