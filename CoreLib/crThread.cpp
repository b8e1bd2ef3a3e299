/*
 * Runs a subclass's work on a system thread and builds the semaphore, event and reader-writer lock
 * that threads block on. Waiters sleep on a condition variable until state guarded by its mutex
 * lets them through. The reader-writer lock combines a mutex as entry gate with a one-unit
 * semaphore as ownership.
 */
#include "CoreLib/crThread.h"

#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

crThread::~crThread() = default;

void crThread::Start() {
    fThread = StartSimpleThread([this]() {
        Run();
        OnQuit();
    });
}

void crThread::Stop() {
    fQuit.exchange(true);
    // Before Start or after an earlier Stop there is nothing to join, and join would throw.
    if (fThread.joinable())
        fThread.join();
}

void crThread::SetThisThreadName(std::string_view name) {
    // The kernel keeps 15 bytes plus the terminator and refuses longer names.
    char buffer[16];
    size_t length = name.size() < 15 ? name.size() : 15;
    std::memcpy(buffer, name.data(), length);
    buffer[length] = '\0';
    pthread_setname_np(pthread_self(), buffer);
}

size_t crThread::ThisThreadHash() {
    return std::hash<std::thread::id>()(std::this_thread::get_id());
}

void crSemaphore::Wait() {
    std::unique_lock<std::mutex> lock(fMutex);
    // The condition is rechecked under the mutex, so a spurious wakeup, or a unit another thread
    // took first, sends the waiter back to sleep.
    fCondition.wait(lock, [this]() { return fValue > 0; });
    --fValue;
}

void crSemaphore::Signal() {
    {
        std::lock_guard<std::mutex> lock(fMutex);
        ++fValue;
    }
    fCondition.notify_one();
}

void crEvent::Wait() {
    std::unique_lock<std::mutex> lock(fMutex);
    fCondition.wait(lock, [this]() { return fEvent; });
    fEvent = false;
}

void crEvent::Signal() {
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fEvent = true;
    }
    fCondition.notify_one();
}

void crReaderWriterLock::LockForReading() {
    // Taking fReaderLock first is what queues readers behind a waiting
    // writer, which holds it until it is done.
    std::lock_guard<std::mutex> lock(fReaderLock);
    if (fReaderCount.fetch_add(1) + 1 == 1)
        fWriterSem.Wait();
}

void crReaderWriterLock::UnlockForReading() {
    // The last reader out may not be the first one in; a semaphore, unlike a mutex, may be
    // released by another thread.
    if (fReaderCount.fetch_sub(1) - 1 == 0)
        fWriterSem.Signal();
}

void crReaderWriterLock::LockForWriting() {
    fReaderLock.lock();
    fWriterSem.Wait();
}

void crReaderWriterLock::UnlockForWriting() {
    fWriterSem.Signal();
    fReaderLock.unlock();
}

bool crIsDebuggerAttached() {
    // A traced process shows its tracer's pid in /proc/self/status.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The label is 10 characters long and strtol skips the blank after it, so a value of 0
        // means no tracer.
        if (line.compare(0, 10, "TracerPid:") == 0)
            return std::strtol(line.c_str() + 10, nullptr, 10) != 0;
    }
    return false;
}

void crDebugBreak() {
    if (crIsDebuggerAttached())
        std::raise(SIGTRAP);
}
