// voRandomCommandMod: the abstract base of modifiers that play one of
// several numbered commands again and again, in random or sequential order,
// with random pauses between them.
//
// The base owns the play state, the pick of the next command, the pause
// lengths and the wake-up protocol: pauses are carried by time-stamped
// animation command messages the modifier sends itself, which the
// dispatcher holds until they are due. The subclass knows how many commands
// there are, plays the picked one (IPlayNext) and stops it. Only the client
// that owns the target picks and plays. The random fractions come from a
// replaceable source (the C library's rand() by default), so that tests
// repeat.
//
// Main thread only.
#pragma once

#include "CoreLib/crBitVector.h"
#include "vnModifier/voModifier.h"

#include <cstdint>
#include <functional>
#include <vector>

class voRandomCommandMod : public voSingleModifier {
    VO_CREATABLE(voRandomCommandMod, voSingleModifier)
public:
    // Mode bits (fMode).
    enum {
        kNormal = 0x0,        // random pick among the commands not still playing
        kNoRepeats = 0x1,     // never the same command twice in a row
        kCoverall = 0x2,      // every command once before any repeats
        kOneCycle = 0x4,      // stop after one pass (with kCoverall or kSequential)
        kOneCmd = 0x8,        // stop after playing one command
        kDelayFromEnd = 0x10, // the pause counts from the end of the command
        kSequential = 0x20,   // commands in order 0, 1, 2, ...
    };
    // State bits (fState).
    enum { kStopped = 0x1 };

    voRandomCommandMod();

    bool IEval(double secs, float delSecs, uint32_t dirty) override {
        (void)secs;
        (void)delSecs;
        (void)dirty;
        return false;
    }
    bool MsgReceive(voMessage* msg) override;

    // Record: the single-modifier record, u8 mode, u8 state, f32 minimum and
    // maximum delay. Reading resets the pick and, unless stopped, asks for
    // the first pick at once.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // Settings and state
    uint8_t GetMode() const { return fMode; }
    void SetMode(uint8_t mode) { fMode = mode; }
    uint8_t GetState() const { return fState; }
    bool IsStopped() const { return (fState & kStopped) != 0; }
    int32_t GetCurrent() const { return fCurrent; }
    void SetDelays(float minDelay, float maxDelay) {
        fMinDelay = minDelay;
        fMaxDelay = maxDelay;
    }
    // Gives fractions in [0, 1]; null restores rand() / RAND_MAX.
    void SetRandomSource(std::function<float()> source);

    // Picking and pausing, for the subclass.
    // The next command among n, or -1 (kStopped then set).
    int ISelectNext(int n);
    // The pause after a command of len seconds.
    float IGetDelay(float len);
    // Stops, then wakes the modifier again after secs (system time).
    void IRetry(float secs);
    // Wakes the modifier after the pause that follows a command of len
    // seconds, the subclass's last step after playing one.
    void ISendWakeUp(float len);

protected:
    virtual void IStop();
    virtual void IPlayNextIfMaster();
    virtual void IPlayNext() = 0;

    float IRandom() const { return fRandom(); }

    uint8_t fState = 0;
    crBitVector fExcluded; // commands left out of the next random pick
    int32_t fCurrent = -1; // the command last picked, -1 for none
    uint8_t fMode = kNormal;
    std::vector<double> fEndTimes; // per command, when its last play ends
    float fMinDelay = 0.f;
    float fMaxDelay = 0.f;

private:
    std::function<float()> fRandom;
};
