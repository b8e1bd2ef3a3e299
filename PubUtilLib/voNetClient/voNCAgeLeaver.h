// voNCAgeLeaver: carries out one leave of the linking manager.
//
// It plays the local player's link-out effects; once they have finished it
// disconnects from the game server, drops the age's vault nodes, unloads
// the rooms and the other players' avatars, and reports completion when
// the age loader says the age is unloaded. Like the joiner it is a step
// machine driven by forwarded messages and one step per network client
// manager update; it always completes with success, and deletes itself
// after reporting. Main thread only.
#pragma once

#include "CoreLib/stString.h"

class voMessage;

struct voNCAgeLeaver {
    enum NextOp { kNoOp = 0, kDisableClickables, kLinkOutFX, kUnloadAge, kNotifyAgeUnloaded };
    enum Notify { kAgeLeaveComplete = 0, kNumAgeLeaverNotifications };
    struct CompleteNotify {
        bool success = false;
        ST::string msg;
    };
    using Callback = void (*)(voNCAgeLeaver* leaver, int type, void* notify, void* userState);

    voNCAgeLeaver(bool muteSfx, Callback callback, void* userState);

    void Start() { nextOp = kLinkOutFX; }
    // Reports once and deletes the leaver.
    void Complete(bool success, const ST::string& msg);
    bool MsgReceive(voMessage* msg);
    void ExecNextOp();

    NextOp nextOp = kNoOp;
    bool muteLinkSfx = false;
    bool complete = false;
    Callback callback = nullptr;
    void* userState = nullptr;
};

// Makes the leaver, stores it through out and starts it.
void NCAgeLeaverCreate(voNCAgeLeaver** out, bool muteSfx, voNCAgeLeaver::Callback callback,
                       void* userState);
bool NCAgeLeaverMsgReceive(voNCAgeLeaver* leaver, voMessage* msg);
void NCAgeLeaverUpdate(voNCAgeLeaver* leaver);
