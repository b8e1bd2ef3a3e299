// Receivers and messages that tests read back what was delivered from.
//
// RecordingReceiver is a keyed object that notes every message it receives
// (class, sender, broadcast flags and, for reference messages, context and
// referenced object at delivery time), runs an optional hook inside its
// handler (to send from a handler, for instance), and then lets the keyed
// object's own handling run (a self-destruct message deletes it). Given a
// name and a ReceiveLog it also writes "<name>:<label>" into that log, so
// that several receivers show one delivery order; a second receipt while one
// runs is written as "<name>:NESTED", since delivery never nests. Its key
// usually owns it; gLive counts the ones alive in the process.
//
// TestMsg is a plain message with a label (it answers as voMessage) that
// counts how many of its kind are alive and released.
#pragma once

#include "vnKeyedObject/crKeyedObject.h"
#include "vnMessage/voMessage.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class crStream;
class crResMgr;

namespace test {

class TestMsg : public voMessage {
public:
    explicit TestMsg(std::string label) : fLabel(std::move(label)) { ++sAlive; }
    ~TestMsg() override;

    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }

    const std::string& Label() const { return fLabel; }
    // Runs in the destructor, on the thread that releases the last reference.
    void SetOnRelease(std::function<void()> hook) { fOnRelease = std::move(hook); }

    inline static std::atomic<int> sAlive{0};
    inline static std::atomic<int> sReleased{0};

private:
    std::string fLabel;
    std::function<void()> fOnRelease;
};

// The label a receiver notes for a message: a TestMsg's label, otherwise
// the class name.
std::string LabelOf(voMessage* msg);

// The log that named receivers write to; guarded for the cross-thread tests.
class ReceiveLog {
public:
    void Add(std::string entry);
    // Everything logged so far, emptying the log.
    std::vector<std::string> Take();

private:
    std::mutex fMutex;
    std::vector<std::string> fEntries;
};

class RecordingReceiver : public crKeyedObject {
public:
    struct Received {
        uint16_t fClass;
        uint8_t fContext;    // reference messages only
        crKeyedObject* fRef; // reference messages only
        voKey fSender;
        voMessage* fMsg; // identity only; may be gone later
        uint32_t fFlags; // broadcast flags
    };

    RecordingReceiver() { ++gLive; }
    RecordingReceiver(std::string name, ReceiveLog& log) : fName(std::move(name)), fLog(&log) {
        ++gLive;
    }
    ~RecordingReceiver() override { --gLive; }

    bool MsgReceive(voMessage* msg) override;

    // Messages of one class received so far.
    size_t Count(uint16_t classIndex) const;
    // The broadcast flags of each message received, in order.
    std::vector<uint32_t> FlagsSeen() const;
    const std::string& Name() const { return fName; }

    std::vector<Received> fReceived;
    // Runs inside the handler, after the message is noted.
    std::function<void(voMessage*)> fOnReceive;

    inline static int gLive = 0;

private:
    std::string fName;
    ReceiveLog* fLog = nullptr; // not owned; null for an unnamed receiver
    int fDepth = 0;             // deliveries running on this receiver
};

} // namespace test
