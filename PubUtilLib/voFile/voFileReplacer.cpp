#include "voFile/voFileReplacer.h"

#include "CoreLib/crUNIXStream.h"
#include "CoreLib/stFormat.h"
#include "CoreLib/voFileSystem.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A replaced symbolic link would lose its link; write through it instead,
// as opening the name for writing would have done.
voFileName ResolveLink(const voFileName& target) {
    struct stat st;
    if (lstat(target.AsString().c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return target;
    char resolved[PATH_MAX];
    if (!realpath(target.AsString().c_str(), resolved))
        return target;
    return voFileName(ST::string(resolved, ST::assume_valid));
}

std::atomic<unsigned> sTempCounter{0};

// The signals that end a process which does not handle them and that a user
// or the system sends to stop a tool: Ctrl-C, kill, a closed terminal, and
// Ctrl-\. Each takes the same clean-up path.
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void AddInterrupts(sigset_t* set) {
    for (int sig : kInterrupts)
        sigaddset(set, sig);
}

// ---- The table the interrupt handler reads ----
//
// A slot is claimed (kFilling) while its name is written and read by the
// handler only once it is kNoted; nothing here locks or allocates, so the
// handler may run in the middle of any of it, on any thread.
enum SlotState : int { kFree, kFilling, kNoted };

struct NotedFile {
    std::atomic<int> fState{kFree};
    char fPath[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free);

NotedFile sNoted[voTempFileNote::kMaxNoted];
std::atomic<bool> sHandlerInstalled{false};

extern "C" void RemoveNotedFilesAndEnd(int sig) {
    // The interrupted code may be about to read errno; the handler gives it
    // back as it found it, whatever its own calls leave there.
    const int savedErrno = errno;
    for (NotedFile& file : sNoted) {
        if (file.fState.load(std::memory_order_acquire) == kNoted)
            unlink(file.fPath);
    }
    // The signal is blocked while this handler runs: raised again with the
    // default action, it ends the process as soon as the handler returns.
    signal(sig, SIG_DFL);
    raise(sig);
    errno = savedErrno;
}

// Signals that end a process through the handler stay out while a
// temporary file is made and noted, so none is made without its note.
class InterruptsHeld {
public:
    InterruptsHeld() {
        sigset_t held;
        sigemptyset(&held);
        AddInterrupts(&held);
        pthread_sigmask(SIG_BLOCK, &held, &fBefore);
    }
    ~InterruptsHeld() { pthread_sigmask(SIG_SETMASK, &fBefore, nullptr); }
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t fBefore;
};

} // namespace

// ---- voTempFileNote ----

void voTempFileNote::Note(const voFileName& name) {
    Forget();
    std::string path = name.AsString().to_std_string();
    if (path.empty())
        return;
    // The handler cannot ask where the process is: a relative name is made
    // whole now.
    if (path.front() != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof(cwd)))
            return;
        path = std::string(cwd) + "/" + path;
    }
    if (path.size() >= PATH_MAX)
        return;
    for (int i = 0; i < kMaxNoted; ++i) {
        int expected = kFree;
        if (!sNoted[i].fState.compare_exchange_strong(expected, kFilling,
                                                      std::memory_order_acquire))
            continue;
        std::memcpy(sNoted[i].fPath, path.c_str(), path.size() + 1);
        sNoted[i].fState.store(kNoted, std::memory_order_release);
        fSlot = i;
        return;
    }
}

void voTempFileNote::Forget() {
    if (fSlot < 0)
        return;
    sNoted[fSlot].fState.store(kFree, std::memory_order_release);
    fSlot = -1;
}

void voTempFileNote::RemoveNotedFilesOnInterrupt() {
    if (sHandlerInstalled.exchange(true))
        return;
    struct sigaction action = {};
    action.sa_handler = RemoveNotedFilesAndEnd;
    sigemptyset(&action.sa_mask);
    // All held while the handler runs, so it never runs twice at once.
    AddInterrupts(&action.sa_mask);
    for (int sig : kInterrupts) {
        struct sigaction before = {};
        if (sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(sig, &action, nullptr);
    }
}

// ---- voFileReplacer ----

voFileReplacer::voFileReplacer(const voFileName& target) : fTarget(ResolveLink(target)) {}

voFileReplacer::~voFileReplacer() {
    Discard();
}

bool voFileReplacer::Create(int mode) {
    Discard();
    if (!fTarget.IsValid()) {
        errno = EINVAL;
        return false;
    }

    struct stat targetStat;
    const bool targetExists = stat(fTarget.AsString().c_str(), &targetStat) == 0;

    for (int attempt = 0; attempt < 100; ++attempt) {
        const ST::string name = ST::format("{}.{}.{}.tmp", fTarget.AsString(),
                                           static_cast<long>(getpid()), sTempCounter++);
        const InterruptsHeld held;
        // O_EXCL: never reuse a file that is already there, whoever made it.
        const int fd =
            open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode >= 0 ? mode : 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        fNote.Note(voFileName(name));
        if (mode >= 0)
            fchmod(fd, static_cast<mode_t>(mode));
        else if (targetExists)
            fchmod(fd, targetStat.st_mode & 07777);
        close(fd);
        fTempName = voFileName(name);
        return true;
    }
    return false;
}

bool voFileReplacer::Commit() {
    if (!fTempName.IsValid())
        return false;
    if (std::rename(fTempName.AsString().c_str(), fTarget.AsString().c_str()) != 0) {
        Discard();
        return false;
    }
    fTempName = voFileName();
    fNote.Forget();
    return true;
}

void voFileReplacer::Discard() {
    if (!fTempName.IsValid())
        return;
    const int error = errno;
    std::remove(fTempName.AsString().c_str());
    fTempName = voFileName();
    fNote.Forget();
    errno = error;
}

bool voFileReplacer::ReplaceWithCopy(const voFileName& target, const voFileName& source) {
    voFileReplacer replacer(target);
    return replacer.Create() && voFileSystem::Copy(source, replacer.GetTempName()) &&
           replacer.Commit();
}

bool voFileReplacer::WriteFileReplacing(const voFileName& target,
                                        const std::function<bool(crStream*)>& writer, int mode) {
    voFileReplacer replacer(target);
    if (!replacer.Create(mode))
        return false;

    crUNIXStream file;
    if (!file.Open(replacer.GetTempName(), "wb"))
        return false;
    bool ok = writer(&file);

    // Closed here rather than in the stream's destructor, so that a failure
    // to write out the last buffered bytes is seen.
    FILE* handle = file.GetFILE();
    file.SetFILE(nullptr);
    ok = (std::fflush(handle) == 0) && !std::ferror(handle) && ok;
    ok = (std::fclose(handle) == 0) && ok;

    return ok && replacer.Commit(); // the replacer removes the file otherwise
}
