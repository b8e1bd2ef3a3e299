// voPlayerPageMsg: a player's avatar was paged in or out. The client, the
// network client manager and the scripts receive it. Carries the avatar's
// key and the id of the client that owns the avatar.
#pragma once

#include "vnMessage/voMessage.h"

#include <cstdint>

class voPlayerPageMsg : public voMessage {
    VO_CREATABLE(voPlayerPageMsg, voMessage)
public:
    voPlayerPageMsg() = default;
    voPlayerPageMsg(const voKey& sender, const voKey& receiver, const double* timeStamp)
        : voMessage(sender, receiver, timeStamp) {}

    // Record: base record, avatar key, locally originated, last out, unload
    // (one byte each: last out comes before unload), i32 client id.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    voKey fPlayer;                   // the avatar's key
    bool fLocallyOriginated = false; // the local client made this page
    bool fUnload = false;            // paged out (true) or in
    int32_t fClientID = -1;          // player id of the owning client
    bool fLastOut = false;           // the last avatar to page out
};
