// voSoundEvent: the callback messages a device sound sends when it starts,
// stops, reaches a time or loops.
//
// The event holds one reference on each callback. A callback fires until its
// repeat count is used up; its last firing also asks the owning sound (by a
// queued remove-callbacks message) to drop it, and the sound deletes the
// event once it holds no callback. Everything is queued to the dispatcher,
// never delivered inside SendCallbacks. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class voEventCallbackMsg;
class voSound;

class voSoundEvent {
public:
    enum Types : uint8_t { kStart = 0, kStop = 1, kTime = 2, kLoop = 3 };

    voSoundEvent() = default;
    voSoundEvent(Types type, voSound* owner) : fType(type), fOwner(owner) {}
    voSoundEvent(Types type, uint32_t bytePos, voSound* owner)
        : fType(type), fBytePosTime(bytePos), fOwner(owner) {}
    ~voSoundEvent();
    voSoundEvent(const voSoundEvent&) = delete;
    voSoundEvent& operator=(const voSoundEvent&) = delete;

    void AddCallback(voEventCallbackMsg* msg);
    // Drops the first entry of the callback with its reference; false when
    // the event does not hold it.
    bool RemoveCallback(voEventCallbackMsg* msg);
    size_t GetNumCallbacks() const { return fCallbacks.size(); }
    Types GetType() const { return fType; }
    void SetType(Types type) { fType = type; }
    uint32_t GetTime() const { return fBytePosTime; }

    void SendCallbacks();

    static Types GetTypeFromCallbackMsg(const voEventCallbackMsg* msg);

private:
    Types fType = kStart;
    uint32_t fBytePosTime = 0;
    voSound* fOwner = nullptr;
    std::vector<voEventCallbackMsg*> fCallbacks;
    std::vector<uint8_t> fCallbackEndingFlags; // 0xFF once the last firing was sent
};
