// voResponderModifier: the level logic's action list.
//
// A responder holds a few states; each state is an ordered list of message
// commands (animation, sound, camera, link, notification, enable messages
// and the like) with waits on callbacks between them. A notification starts
// the current state's commands: they are sent in order, the run pauses at a
// command whose awaited callback has not come back yet, and once every
// command is sent and every callback of the state is in, the responder
// switches to the state's follow-on state.
//
// The responder owns its command messages (one reference each, kept after
// sending so that a later run sends them again) and its state glue
// (voResponderSDLModifier), which carries the run position in the
// "Responder" state and restores it on load. Every change of run state is
// reported with DirtySynchState. The run lines go to the display-only status
// log "Responder". Main thread only, inside message handling.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crRefCnt.h"
#include "vnModifier/voModifier.h"

#include <cstdint>
#include <map>
#include <vector>

class voMessage;
class voNotifyMsg;
class voResponderSDLModifier;
class voStatusLog;

class voResponderModifier : public voSingleModifier {
    VO_CREATABLE(voResponderModifier, voSingleModifier)
public:
    // Bits of fFlags.
    enum {
        kDetectTrigger = 0x1,
        kDetectUnTrigger = 0x2,
        kSkipFFSound = 0x4,
    };

    // One command: a message and the callback id it waits for (-1: none).
    struct voResponderCmd {
        crRef<voMessage> fMsg; // may be null: the command is passed over
        int8_t fWaitOn = -1;
    };

    // One state: its commands, its callback count (ids 0 .. n-1 belong to
    // it), the state that follows it and which command owns each callback.
    struct voResponderState {
        std::vector<voResponderCmd> fCmds;
        int8_t fNumCallbacks = 0;
        int8_t fSwitchToState = 0;
        std::map<int8_t, int8_t> fWaitToCmd; // callback id -> command index
    };

    // The state description the glue follows.
    static constexpr const char* kSDLName = "Responder";
    // A state's command index is signed 8-bit.
    static constexpr int kMaxCommands = 127;

    voResponderModifier();
    ~voResponderModifier() override;

    // Notifications, enable messages, callbacks and state-description
    // messages; the rest goes to the modifier.
    bool MsgReceive(voMessage* msg) override;
    // No per-frame work.
    bool IEval(double secs, float delSecs, uint32_t dirty) override;

    // The run state
    int8_t GetState() const { return fCurState; }
    int8_t GetCurCommand() const { return fCurCommand; }
    bool IsEnabled() const { return fEnabled; }
    uint8_t GetFlags() const { return fFlags; }
    void SetFlags(uint8_t flags) { fFlags = flags; }
    const crBitVector& GetCompletedEvents() const { return fCompletedEvents; }
    const voKey& GetPlayerKey() const { return fPlayerKey; }
    const voKey& GetTriggerer() const { return fTriggerer; }
    bool GetGotFirstLoad() const { return fGotFirstLoad; }

    // The states; building them is for tools and tests (a page read
    // replaces them wholesale).
    size_t GetNumStates() const { return fStates.size(); }
    const voResponderState& GetResponderState(size_t i) const { return fStates[i]; }
    void AddState(voResponderState state) { fStates.push_back(std::move(state)); }

    voResponderSDLModifier* GetSDLModifier() const { return fResponderSDLMod.Get(); }

    // Brings the current state's effects to their end without waiting;
    // the argument has no effect.
    void IFastForward(bool python);

    // Writes one line to the "Responder" display log, prefixed with this
    // responder's name; printf conversions %d and %s, at most 255 bytes.
    void ILog(uint32_t color, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The display log, or null before the first line.
    static voStatusLog* GetLog() { return fDebugLog; }

    // Record: the single-modifier record, u8 state count, per state u8
    // callback count, u8 switch-to state, u8 command count, per command a
    // creatable and u8 wait-on id, u8 wait count and u8 pairs (callback
    // id, command index), then u8 current state, u8 enabled, u8 flags. A
    // state of more than 127 commands, a switch to a missing state and a
    // wait pair naming a missing command refuse the record (no states kept).
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    friend class voResponderSDLModifier;

    // A notification that starts a run; the caller has checked it may.
    void Trigger(voNotifyMsg* msg);
    // Sends commands of the current state from fCurCommand on.
    void IContinueSending();
    // The first responder-state event of msg chooses the state.
    void ISetResponderStateFromNotify(voNotifyMsg* msg);
    // Makes state the current one, or logs it as invalid.
    void ISetResponderState(int8_t state);
    bool IValidState(int state) const { return state >= 0 && state < int(fStates.size()); }
    bool IHasCompleted(int id) const { return id >= 0 && fCompletedEvents.IsBitSet(uint32_t(id)); }
    // The 1-based number of the command that owns callback id, 0 for none.
    int IOwnerNumber(const voResponderState& state, int8_t id) const;
    // Whether a command sent on behalf of another client is for this one
    // alone (links, cameras, subworlds, local-only sounds).
    static bool IIsLocalOnlyCmd(voMessage* msg);
    // Sets up receivers and the player key of a command about to go out.
    void IPrepareCmd(voMessage* msg);
    // Reports a change of run state to the state glue.
    void IDirty() { DirtySynchState(kSDLName, 0); }
    // Makes a fresh state glue bound to this responder.
    void IMakeSDLModifier();

    std::vector<voResponderState> fStates;
    int8_t fCurState = 0;
    int8_t fCurCommand = -1; // next command to send; -1 when idle
    bool fNetRequest = false;
    crBitVector fCompletedEvents; // callback ids back during this run
    bool fEnabled = true;
    voKey fPlayerKey; // avatar of the triggering notification
    voKey fTriggerer; // sender of the triggering notification
    bool fEnter = false;
    bool fGotFirstLoad = false;
    crRef<voResponderSDLModifier> fResponderSDLMod; // owned; its back pointer leads here
    uint8_t fFlags = 0;                             // kDetectTrigger ... (not the modifier flags)
    uint32_t fNotifyMsgFlags = 0; // broadcast flags of the triggering notification

    inline static voStatusLog* fDebugLog = nullptr; // made on first use; the log manager deletes it
};
