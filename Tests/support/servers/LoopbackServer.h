// The socket loop every loopback test server stands on.
//
// A LoopbackServer listens on 127.0.0.1 on a port the system chooses and
// serves any number of connections on one thread of its own (plain sockets
// and poll, so it shares nothing with the engine's network code it tests).
// Subclasses see bytes through the On* hooks, which run on that thread only;
// tests talk to it from their own thread through the public methods, which
// post work to the loop. Stop (also run by the destructor) closes every
// connection and joins the thread, whether or not clients are connected.
//
// State that tests read is guarded by fMutex; WaitFor checks a condition
// under it each time the loop reports a change. Subclasses keep their own
// recorded state under the same mutex and call Changed after updating it.
// A subclass calls Stop in its own destructor, so that the thread never runs
// a hook of an object half destroyed.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace test {

class LoopbackServer {
public:
    using ConnId = uint32_t;

    // What happens to a connection the moment it is accepted.
    enum class AcceptAction {
        kKeep,  // served normally
        kClose, // closed at once in order: the client reads the end of the stream
        kReset, // refused with a reset: the client's next read or write fails
    };

    static constexpr std::chrono::milliseconds kDefaultWait{5000};

    virtual ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Life cycle. Start binds 127.0.0.1 on a system-chosen port and starts
    // the thread; receiveBuffer, when not 0, is the kernel receive buffer of
    // every accepted socket (small values make a client's writes back up
    // sooner). Stop may be called any number of times.
    bool Start(int receiveBuffer = 0);
    void Stop();
    bool Running() const { return fThread.joinable(); }
    uint16_t Port() const { return fPort; }
    // "127.0.0.1:port", the form the servers hand to clients.
    std::string Address() const;
    // Closes the listening socket: new connections are refused by the system
    // while those already open go on.
    void StopListening();

    // Connections
    void SetAcceptAction(AcceptAction action);
    std::vector<ConnId> Connections() const;
    size_t AcceptedCount() const;
    size_t OpenCount() const;
    // Queues bytes for a connection (unsolicited data); ignored when closed.
    void Send(ConnId id, std::string bytes);
    // Closes in order once the bytes queued so far are written.
    void Close(ConnId id);
    // Aborts with a reset, dropping anything queued.
    void Reset(ConnId id);
    void CloseAll();

    // Reading pace. Paused: nothing is read, so the client's writes fill the
    // socket buffers and then block. Paced: at most chunkBytes are read per
    // interval from each connection. A chunk of 0 restores normal reading.
    void PauseReading(bool paused);
    void SetReadPace(size_t chunkBytes, std::chrono::milliseconds interval);

    // Record: one line per event worth knowing (accepts, closes, refused
    // input), in order; whether one holds the text.
    bool RecordHas(std::string_view text) const;

    // Waits until condition (called with fMutex held) holds; false on timeout.
    bool WaitFor(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = kDefaultWait) const;
    bool WaitForAccepted(size_t count, std::chrono::milliseconds timeout = kDefaultWait) const;
    bool WaitForOpen(size_t count, std::chrono::milliseconds timeout = kDefaultWait) const;
    bool WaitForRecord(std::string_view text,
                       std::chrono::milliseconds timeout = kDefaultWait) const;

    // A loopback port nothing listens on at the moment of the call.
    static uint16_t UnusedPort();

    // The kernel's id of the server's thread, 0 until it runs: for reading
    // its user time apart from the kernel's.
    pid_t ThreadId() const { return fThreadId.load(); }

protected:
    LoopbackServer();

    // Hooks, on the server thread only.
    virtual void OnAccepted(ConnId) {}
    virtual void OnReceived(ConnId, std::string_view) {}
    // The connection is gone (client closed, reset, or closed by the server);
    // called once per accepted connection kept, before Stop returns or not at
    // all when Stop ends it.
    virtual void OnClosed(ConnId) {}

    // Server thread only.
    void SendNow(ConnId id, std::string_view bytes);
    void CloseNow(ConnId id, bool reset);
    bool IsOpen(ConnId id) const; // call on the server thread

    // Runs task on the server thread after delay (server thread only).
    void RunAfter(std::chrono::milliseconds delay, std::function<void()> task);
    // Runs task on the server thread (from any thread); RunAndWait also
    // waits for it to have run (not from the server thread).
    void Post(std::function<void()> task);
    void RunAndWait(std::function<void()> task);
    // Adds a record line and wakes waiters (any thread, fMutex not held).
    void AddRecord(std::string line);
    // Wakes waiters after a subclass changed recorded state.
    void Changed() const { fChanged.notify_all(); }

    mutable std::mutex fMutex; // guards recorded state here and in subclasses

private:
    struct Connection {
        int fd = -1;
        std::string out;                                // bytes waiting to be written
        bool closing = false;                           // close once out is written
        bool hungUp = false;                            // peer gone while reading was held
        std::chrono::steady_clock::time_point nextRead; // paced reading
    };

    void Loop();
    void AcceptAll();
    void ReadFrom(ConnId id, Connection& conn);
    void WriteTo(ConnId id, Connection& conn);
    void Finish(ConnId id, bool reset, const char* why);
    void RunPosted();
    void Wake();

    // Loop-thread state
    int fListenFd = -1;
    int fWakeRead = -1, fWakeWrite = -1; // self-pipe that interrupts poll
    std::map<ConnId, Connection> fConnections;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> fTimed;
    ConnId fNextId = 1;
    std::thread fThread;
    std::atomic<pid_t> fThreadId{0};
    uint16_t fPort = 0;

    // Shared with other threads, under fMutex
    mutable std::condition_variable fChanged;
    std::vector<std::function<void()>> fPosted;
    bool fQuit = false;
    AcceptAction fAcceptAction = AcceptAction::kKeep;
    bool fPaused = false;
    size_t fPaceChunk = 0;
    std::chrono::milliseconds fPaceInterval{0};
    size_t fAccepted = 0;
    std::set<ConnId> fOpen;
    std::vector<std::string> fRecord;
};

} // namespace test
