// voSoundMsg: commands for the sounds of one scene object, and the status
// replies of those sounds.
//
// A scene object hands it to its audio interface, which turns the command
// bits into calls on its audible; fIndex picks one sound of the audible (-1
// for all of them). A sound answers kGetStatus with a message of its own that
// carries kStatusReply and its looping and playing state. The callbacks of
// the base class are the events the sound fires back (end of play and the
// like); the message holds one reference on each.
#pragma once

#include "CoreLib/crBitVector.h"
#include "vnMessage/voMessageWithCallbacks.h"

#include <cstdint>

class voSoundMsg : public voMessageWithCallbacks {
    VO_CREATABLE(voSoundMsg, voMessageWithCallbacks)
public:
    // Bit numbers of fCmd. The last three lie above kNumCmds; the vector
    // grows to hold them.
    enum ModCmds {
        kPlay = 0,
        kStop = 1,
        kSetLooping = 2,
        kUnSetLooping = 3,
        kSetBegin = 4,
        kToggleState = 5,
        kAddCallbacks = 6,
        kRemoveCallbacks = 7,
        kGetStatus = 8,
        kGetNumSounds = 9,
        kStatusReply = 10,
        kGoToTime = 11,
        kSetVolume = 12,
        kSetTalkIcon = 13,
        kClearTalkIcon = 14,
        kSetFadeIn = 15,
        kSetFadeOut = 16,
        kIsLocalOnly = 17,
        kSelectFromGroup = 18,
        kNumCmds = 19,
        kFastForwardPlay = 20,
        kFastForwardToggle = 21,
        kSynchedPlay = 22,
    };

    // Curve of a fade; one byte on the stream.
    enum FadeType : uint8_t {
        kLinear = 0,
        kLogarithmic = 1,
        kExponential = 2,
    };

    // Stamped with the current system seconds; no sender or receivers; the
    // field defaults below.
    voSoundMsg() : voMessageWithCallbacks(voKey(), voKey(), nullptr) { IInit(); }
    voSoundMsg(const voKey& sender, const voKey& receiver, const double* timeStamp)
        : voMessageWithCallbacks(sender, receiver, timeStamp) {
        IInit();
    }

    // Command bits
    bool Cmd(int n) const { return fCmd.IsBitSet(static_cast<uint32_t>(n)); }
    void SetCmd(int n) { fCmd.SetBit(static_cast<uint32_t>(n)); }
    void ClearCmd() { fCmd.Clear(); }

    // Record: the callback-message record, fCmd, f64 begin, f64 end, bool
    // loop, bool playing, f32 speed, f64 time, i32 index, i32 repeats, u32
    // name id, f32 volume, u8 fade type. fPlaying follows fLoop directly on
    // the stream. The versioned record is the base class's alone.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // Arguments of the commands and the state of a reply; plain fields that
    // senders fill in directly.
    double fBegin;      // start of the range to play, seconds
    double fEnd;        // end of the range, seconds
    bool fLoop;         // loop flag, or the looping state of a reply
    float fSpeed;       // playback speed
    double fTime;       // time to go to (kGoToTime)
    int32_t fIndex;     // sound within the audible; -1 for all
    int32_t fRepeats;   // repeat count
    bool fPlaying;      // playing state of a reply
    uint32_t fNameStr;  // name id carried with some commands (talk icon)
    float fVolume;      // volume (kSetVolume), or a fade's length
    FadeType fFadeType; // curve of a fade

private:
    void IInit();

    crBitVector fCmd; // ModCmds bits
};
