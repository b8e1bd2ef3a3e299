// System threads and the small synchronisation objects built on the
// platform's mutexes and condition variables.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

// A system thread with a cooperative quit flag.
//
// Subclasses supply Run (the thread's body, which polls GetQuit) and may
// override OnQuit (called on the thread after Run returns). The owner starts
// the thread with Start and ends it with Stop, which raises the quit flag and
// joins. The object must not be destroyed while its thread runs: Stop first.
// Start does not clear the quit flag, so a restarted thread is first given
// SetQuit(false) by its owner.
class crThread {
public:
    crThread() : fQuit(false) {}
    virtual ~crThread();
    crThread(const crThread&) = delete;
    crThread& operator=(const crThread&) = delete;

    // The thread's work
    virtual void Run() = 0;
    virtual void OnQuit() {}

    // Life cycle. Start must not be called while a previous thread has not
    // been joined; Stop must not be called from the thread itself.
    void Start();
    void Stop();

    // Quit flag, polled by Run
    bool GetQuit() const { return fQuit.load(); }
    void SetQuit(bool quit) { fQuit.store(quit); }

    // Gives the calling thread a name that system tools show: the first 15
    // bytes of name (the platform limit).
    static void SetThisThreadName(std::string_view name);

    // A number that identifies the calling thread (the status logs print it).
    static size_t ThisThreadHash();

    // Starts a system thread that names itself "crNoNameThread" and then runs
    // function; the returned thread is the caller's to join.
    template <class F>
    static std::thread StartSimpleThread(F&& function) {
        return std::thread([fn = std::forward<F>(function)]() mutable {
            SetThisThreadName("crNoNameThread");
            fn();
        });
    }

private:
    std::atomic<bool> fQuit; // raised by Stop; Run polls it
    std::thread fThread;     // empty until Start, and again after Stop
};

// Counting semaphore. Wait takes one unit, blocking while there is none;
// Signal adds one and wakes one waiter. Safe for any number of threads.
class crSemaphore {
public:
    explicit crSemaphore(uint32_t initialValue = 0) : fValue(initialValue) {}
    crSemaphore(const crSemaphore&) = delete;
    crSemaphore& operator=(const crSemaphore&) = delete;

    void Wait();
    void Signal();

private:
    std::mutex fMutex;
    std::condition_variable fCondition;
    uint32_t fValue; // units available; guarded by fMutex
};

// Auto-reset event. A Signal with nobody waiting stays set until the next
// Wait, which clears it; several Signals before a Wait count as one.
class crEvent {
public:
    crEvent() : fEvent(false) {}
    crEvent(const crEvent&) = delete;
    crEvent& operator=(const crEvent&) = delete;

    void Wait();
    void Signal();

private:
    std::mutex fMutex;
    std::condition_variable fCondition;
    bool fEvent; // set by Signal, cleared by the Wait that consumes it
};

// Readers share, a writer excludes readers and other writers. A writer that
// is waiting holds fReaderLock, so new readers queue behind it: writers are
// preferred and cannot be starved by a stream of readers.
class crReaderWriterLock {
public:
    crReaderWriterLock() : fReaderCount(0), fWriterSem(1) {}
    crReaderWriterLock(const crReaderWriterLock&) = delete;
    crReaderWriterLock& operator=(const crReaderWriterLock&) = delete;

    void LockForReading();
    void UnlockForReading();
    void LockForWriting();
    void UnlockForWriting();

private:
    std::atomic<int32_t> fReaderCount; // readers inside
    std::mutex fReaderLock;            // held by a writer from lock to unlock
    crSemaphore fWriterSem;            // one unit: held by the writer or by the readers as a group
};

// Scope guards: take the lock for their lifetime.
class crLockForReading {
public:
    explicit crLockForReading(crReaderWriterLock& lock) : fLock(lock) { fLock.LockForReading(); }
    ~crLockForReading() { fLock.UnlockForReading(); }
    crLockForReading(const crLockForReading&) = delete;
    crLockForReading& operator=(const crLockForReading&) = delete;

private:
    crReaderWriterLock& fLock;
};

class crLockForWriting {
public:
    explicit crLockForWriting(crReaderWriterLock& lock) : fLock(lock) { fLock.LockForWriting(); }
    ~crLockForWriting() { fLock.UnlockForWriting(); }
    crLockForWriting(const crLockForWriting&) = delete;
    crLockForWriting& operator=(const crLockForWriting&) = delete;

private:
    crReaderWriterLock& fLock;
};

// Debugging aids. crIsDebuggerAttached tells whether a debugger traces this
// process; crDebugBreak stops in that debugger and does nothing without one.
bool crIsDebuggerAttached();
void crDebugBreak();
