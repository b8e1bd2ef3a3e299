// voNCAgeJoiner: carries out one join of the linking manager.
//
// It brings the age's files up to date (not for the offline start age),
// has the comm layer name the instance and join the game server, downloads
// the age's vault, loads the rooms, loads and announces the player's
// avatar, waits for the age's game state, removes the load progress,
// enables clickables and starts the link-in effects. It is a step machine:
// the messages the linking manager forwards choose the next step, and each
// network client manager update executes one. It reports through its
// callback when done or when a step fails, and deletes itself then.
//
// Its lines go to the network client manager's log as "AgeJoiner: ...".
// Main thread only; one joiner at a time (the linking manager's queue).
#pragma once

#include "CoreLib/stString.h"
#include "voNetCommon/voNetCommRecords.h"

#include <memory>

class voMessage;
class voOperationProgress;

struct voNCAgeJoiner {
    enum NextOp {
        kNoOp = 0,
        kLoadAge,
        kLoadPlayer,
        kRequestAgeState,
        kPropagatePlayer,
        kDestroyProgressBar,
        kEnableClickables,
        kSimStateRcvd,
        kNotifyAgeLoaded,
    };
    enum Notify { kAgeJoinerComplete = 0, kNumAgeJoinerNotifications };
    struct CompleteNotify {
        bool success = false;
        ST::string msg;
    };
    using Callback = void (*)(voNCAgeJoiner* joiner, int type, void* notify, void* userState);

    voNCAgeJoiner(const NetCommAge& age, bool muteSfx, Callback callback, void* userState);
    ~voNCAgeJoiner();
    voNCAgeJoiner(const voNCAgeJoiner&) = delete;
    voNCAgeJoiner& operator=(const voNCAgeJoiner&) = delete;

    void Start();
    // Reports once and deletes the joiner.
    void Complete(bool success, const ST::string& msg);
    bool MsgReceive(voMessage* msg);
    void ExecNextOp();

    // Numbers the joiners of the process, so that a completion that outlives
    // its joiner can tell it from a later one made at the same address.
    const uint32_t joinerId;
    NextOp nextOp = kNoOp;
    NetCommAge age;
    Callback callback = nullptr;
    void* userState = nullptr;
    bool complete = false;
    bool muteLinkSfx = false;
    std::unique_ptr<voOperationProgress> progressBar;

    // The running joiner, for the progress callback.
    static voNCAgeJoiner* s_instance;

private:
    void IHandleLinkIn();
    // The load display moves on by one for every key read and every
    // message delivered while the rooms load.
    static void IResMgrProgressBarCallback();
    static void IDispatchMsgReceiveCallback();
    static void IRemoveProgressCallbacks();
};

// Makes the joiner, stores it through out and starts it.
void NCAgeJoinerCreate(voNCAgeJoiner** out, const NetCommAge& age, bool muteSfx,
                       voNCAgeJoiner::Callback callback, void* userState);
bool NCAgeJoinerMsgReceive(voNCAgeJoiner* joiner, voMessage* msg);
void NCAgeJoinerUpdate(voNCAgeJoiner* joiner);
