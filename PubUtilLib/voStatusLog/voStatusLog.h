// Status logs: the named diagnostic logs of every component.
//
// voStatusLog is one log: a text file "{stem}.0.{ext}" in the folder "Log" of
// the user data directory, one line per message with the stamps its flags
// ask for, optional copies on the standard streams, and the last few lines
// with a colour each for an on-screen display. A log opens its file lazily on
// its first line, rotating the older generations ".0." -> ".1." -> ".2." ->
// ".3." first, and every line is written under an exclusive advisory lock on
// the file, so several processes may share a log.
//
// voStatusLogMgr is the process-wide registry: it makes logs, keeps them in a
// list sorted by name (ASCII case folded), finds them by name, bounces them
// all when one file grows past the size limit, and at exit deletes the logs
// flagged kDeleteForMe; every other log belongs to whoever made it.
//
// Logs may be written from any thread. Each log has a lock of its own for its
// lines and its file, held across the file lock and the rotation, so a log
// whose file another process holds stalls only that log. The manager's list
// has its own lock; a bounce, which closes and reopens every file, takes it
// and then each log's lock in turn, so it never runs beside a write.
//
// Names are plain file names inside the log folder: a log name with a path
// separator, or "." or "..", writes no file, and such a dump folder (or an
// empty one) is refused.
#pragma once

#include "CoreLib/stFormat.h"
#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"
#include "voStatusLog/voLog.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

class voStatusLogMgr;
class voStatusLogDrawerStub;

class voStatusLog : public voLog {
public:
    enum StatusFlagType : uint32_t {
        kFilledBackground = 0x0001, // display attribute only
        kAppendToLast = 0x0002,     // append instead of truncating; set by the first opening
        kDontWriteFile = 0x0004,    // no file and no standard-stream copies
        kDeleteForMe = 0x0008,      // the manager deletes the log at exit
        kAlignToTop = 0x0010,       // display attribute only
        kDebugOutput = 0x0020,      // copy each line to standard error
        kTimestamp = 0x0040,        // "(%Y-%m-%d %H:%M:%S) ", local time
        kStdout = 0x0080,           // copy each line to standard output
        kTimeInSeconds = 0x0100,    // "(seconds since the epoch) "
        kTimeAsDouble = 0x0200,     // "(seconds.fraction, %g) "
        kDontRotateLogs = 0x0400,   // no rotation when the file opens
        kServerTimestamp = 0x0800,  // no effect
        kRawTimeStamp = 0x1000,     // "[t=raw timer seconds] "
        kThreadID = 0x2000,         // "[t=thread hash] "
        kTimestampGMT = 0x4000,     // "(%Y-%m-%d %H:%M:%S UTC) "
        kNonFlushedLog = 0x8000,    // no flush after each line
    };

    // Line colours, 0xAARRGGBB.
    enum : uint32_t {
        kRed = 0xFFFF0000,
        kGreen = 0xFF00FF00,
        kBlue = 0xFF0000FF,
        kYellow = 0xFFFFFF00,
        kWhite = 0xFFFFFFFF,
    };

    // A file that grows past this many bytes bounces every log.
    static constexpr uint64_t kMaxFileSize = 299999999;

    // While non-zero, logs without the force flag drop every line; the console
    // commands that switch logging off and on set it.
    static std::atomic<uint32_t> fLoggingOff;

    // Closes the file, leaves the manager's list and clears the manager's
    // current display when it is this log.
    ~voStatusLog() override;

    // The caller becomes the only owner: a log made with kDeleteForMe is no
    // longer deleted by the manager at exit (the loggable that made it
    // deletes it).
    void Adopt() override;
    voStatusLog(const voStatusLog&) = delete;
    voStatusLog& operator=(const voStatusLog&) = delete;

    // Adding lines. A text is split at every line feed into lines of its own
    // (nothing after a final line feed); an empty text adds nothing. A failed
    // file lock raises std::system_error.
    void AddLine(const ST::string& line) override;
    void AddLine(uint32_t color, const ST::string& line);
    void AddLine(const char* line);
    void AddLine(uint32_t color, const char* line);
    // The formatted forms format nothing while the line would be dropped:
    // a loop that logs each of its items pays no formatting with logging off.
    template <typename... Args>
    void AddLineF(const char* fmt, const Args&... args) {
        AddLineF(kWhite, fmt, args...);
    }
    template <typename... Args>
    void AddLineF(uint32_t color, const char* fmt, const Args&... args) {
        if (DropsLines())
            return;
        AddLine(color, ST::format(fmt, args...));
    }
    // Whether a line added now is dropped (logging off, and no force flag).
    bool DropsLines() const { return fLoggingOff && !fForceLog; }

    // The same into the log of that name, made when there is none.
    static void AddLineS(const voFileName& name, const ST::string& line);
    static void AddLineS(const voFileName& name, uint32_t color, const ST::string& line);
    template <typename... Args>
    static void AddLineSF(const voFileName& name, const char* fmt, const Args&... args) {
        AddLineS(name, kWhite, ST::format(fmt, args...));
    }

    // The one line that a record of outside data (a page, a message, a
    // state record) leaves in "resources.log" when it is refused.
    static void RefuseRecord(const char* className, const ST::string& reason);
    // How many records this thread has refused so far: a reader that builds
    // on a base class's reader compares it before and after, so that a
    // record the base refused gets no second line.
    static uint32_t RefusalsOnThisThread();
    template <typename... Args>
    static void AddLineSF(const voFileName& name, uint32_t color, const char* fmt,
                          const Args&... args) {
        AddLineS(name, color, ST::format(fmt, args...));
    }

    // The first log whose name equals `name` (ASCII case folded); when there
    // is none, a new one with 40 display lines that the manager deletes at
    // exit.
    static voStatusLog* IFindLog(const voFileName& name);

    // State.
    void Clear(); // empties the display lines, colours stay
    void SetForceLog(bool force) { fForceLog = force; }
    bool GetForceLog() const { return fForceLog; }
    const voFileName& GetFileName() const { return fFilename; }
    // The file this run's lines go to ("<log folder>/Python.0.log" for
    // "Python.log"), for a program that tells its user where to look; empty
    // for a log without a file.
    voFileName GetWrittenFile() const;

private:
    friend class voStatusLogMgr;
    friend class voStatusLogDrawerStub;

    voStatusLog(uint8_t numDisplayLines, const voFileName& name, uint32_t flags);

    // Under fLock. Each returns true when the file has grown past the size
    // limit, so that the caller bounces once it has let go of fLock.
    bool IAddLines(const ST::string& text, uint32_t color); // split at line feeds
    bool IAddLine(const ST::string& line, uint32_t color);  // one line, no line feeds
    bool IPrintLineToFile(const ST::string& line);
    void IClear();
    // Rotates (unless asked not to), then opens; false when the file cannot
    // be opened.
    bool IOpenFile(bool rotate = true);
    // Another log object of the same name rotated this one's file away.
    bool IFileWasMovedAway() const;
    void ICloseFile(); // also releases the file's lock
    ST::string IStamps() const;

    uint32_t fFlags;       // StatusFlagType bits, may change (kAppendToLast)
    uint32_t fOrigFlags;   // the flags given at creation
    uint32_t fMaxNumLines; // display lines kept, 0 to 255
    voFileName fFilename;  // as the creator named it; empty: no file
    // The last lines and their colours, a ring whose oldest line is at
    // fFirstLine: a new line takes the oldest one's place instead of moving
    // every other. Put back in order (oldest at 0) when they are read.
    mutable std::vector<ST::string> fLines;
    mutable std::vector<uint32_t> fColors;
    mutable uint32_t fFirstLine = 0;
    void IInOrder() const;               // under fLock, as every reader of the lines is
    FILE* fFileHandle = nullptr;         // null until the first line and after a bounce
    uint64_t fSize = 0;                  // length at opening plus every byte written since
    std::atomic<bool> fForceLog = false; // write even while logging is off
    std::mutex fLock;                    // guards the lines, the file and fSize
    std::atomic<int> fUsers = 0;         // writers that found the log by name

    voStatusLog* fNext = nullptr;            // next log of the manager's list
    voStatusLog** fBack = nullptr;           // the pointer that points to this log
    voStatusLog** fDisplayPointer = nullptr; // the manager's current display
};

// Draws a log on screen. Nothing installs one; it is the hook for a display.
class voStatusLogDrawerStub {
public:
    virtual ~voStatusLogDrawerStub() = default;

    // `list` is the head of the manager's list during the first second after
    // the shown log changed, otherwise null. Called under the list lock and
    // the shown log's lock; of the other logs only their names may be read.
    virtual void Draw(voStatusLog* current, voStatusLog* list) = 0;

protected:
    static uint32_t IGetMaxNumLines(const voStatusLog* log) { return log->fMaxNumLines; }
    static const std::vector<ST::string>& IGetLines(const voStatusLog* log) {
        log->IInOrder();
        return log->fLines;
    }
    static const voFileName& IGetFilename(const voStatusLog* log) { return log->fFilename; }
    static const std::vector<uint32_t>& IGetColors(const voStatusLog* log) {
        log->IInOrder();
        return log->fColors;
    }
    static uint32_t IGetFlags(const voStatusLog* log) { return log->fFlags; }
    static const voStatusLog* IGetNext(const voStatusLog* log) { return log->fNext; }
};

class voStatusLogMgr {
public:
    enum { kDefaultNumLines = 40 };

    static voStatusLogMgr& GetInstance();

    // A new log, inserted into the sorted list. It belongs to the caller
    // unless `flags` holds kDeleteForMe; an empty name adds kDontWriteFile.
    voStatusLog* CreateStatusLog(uint8_t numDisplayLines, const voFileName& name,
                                 uint32_t flags = voStatusLog::kFilledBackground |
                                                  voStatusLog::kDeleteForMe);

    // Closes every log's file and restarts it with the bounce line; the
    // console command that bounces logs calls it, and so does a log whose file
    // has grown past the limit.
    void BounceLogs();

    // Copies every file of the log folder into the sub-folder `folder` of it
    // (created); the result of the last copy, true when there was nothing to
    // copy. A folder that is empty, "." or "..", or holds a path separator
    // is refused (false, nothing copied).
    bool DumpLogs(const voFileName& folder);

    // On-screen display hooks; the client calls Draw once per frame.
    void Draw();
    void SetDrawer(voStatusLogDrawerStub* drawer);
    void SetCurrentDisplay(voStatusLog* log);
    voStatusLog* GetCurrentDisplay() const;

    // The folder "Log" of the user data directory, created on first use.
    voFileName GetLogPath();

private:
    friend class voStatusLog;

    voStatusLogMgr() = default;
    ~voStatusLogMgr();
    voStatusLogMgr(const voStatusLogMgr&) = delete;
    voStatusLogMgr& operator=(const voStatusLogMgr&) = delete;

    voStatusLog* fDisplays = nullptr;         // head of the sorted list
    voStatusLog* fCurrDisplay = nullptr;      // the log shown on screen
    voStatusLogDrawerStub* fDrawer = nullptr; // not owned
    double fLastLogChangeTime = 0;            // system seconds
    voFileName fLogPath;                      // valid once worked out
    bool fBouncing = false;                   // a bounce is running
};
